// Level-object builders of the interactive objects of part 2.
#include "level_interact2.h"

#include "level_world1.h"
#include "level_world2.h"

// The rigid instance's record is built in a local object first, so a failure returns with Out
// unchanged. The push box's own fields then go ahead of the rigid ones, and the tables are taken
// over as they are.
bool level_PushBox(u64 Guid, const level_push_box_desc& D, level_fixture_object& Out, std::string& Error)
{
    level_world1_object R = level_RigidInstance(Guid, D.Name, D.Geometry, D.Pos, {0, D.YawDeg, 0}, {1, 1, 1});
    level_fixture_object Built;
    if (!level_World1Build(R, Built, Error))
        return false;
    // Clears whatever the caller's object held, so a reused Out can't carry old fields or tables
    // into the new record.
    Out = level_fixture_object{};
    Out.Type = "PushBox";
    Out.Guid = Guid;
    Out.Fields = {level_FieldGuid("SyncVolume", D.SyncVolume), level_FieldFloat("Radius", D.Radius),
                  level_FieldInt("PushBoxType", D.PushBoxType), level_FieldInt("CanFlip", D.bCanFlip ? 1 : 0)};
    Out.Fields.insert(Out.Fields.end(), Built.Fields.begin(), Built.Fields.end());
    Out.Tables = Built.Tables;
    return true;
}

// A rope has no rigid instance part and nothing here can fail, so the record is returned directly.
level_fixture_object level_Rope(u64 Guid, const level_rope_desc& D)
{
    level_fixture_object O;
    O.Type = "Rope";
    O.Guid = Guid;
    auto V = [](const std::string& Name, const std::array<f64, 3>& v) { return level_FieldFloats(Name, {v[0], v[1], v[2]}); };
    // BotTex is written twice, as "TextureName" and as "BotTex". The two Common flags follow from
    // the texture names: an empty TopTex gives "CommonTopTex" 1 beside an empty "TopTex", and a
    // named one gives 0. "Radius" is fixed at 5 and can't be set through the description.
    O.Fields = {level_FieldInt("RopeType", D.RopeType),
                V("AnchorPos0", D.Anchor0),
                V("AnchorPos1", D.Anchor1),
                level_FieldInt("LockPos0", D.bLockPos0 ? 1 : 0),
                level_FieldInt("LockPos1", D.bLockPos1 ? 1 : 0),
                level_FieldString("TextureName", D.BotTex),
                level_FieldFloat("Length", D.Length),
                level_FieldFloat("SegLength", D.SegLength),
                level_FieldFloat("Weight", D.Weight),
                level_FieldFloat("Radius", 5.0),
                level_FieldFloat("VTiling", D.VTiling),
                level_FieldFloat("SettleTime", D.SettleTime),
                level_FieldInt("IsFallaway", D.bFallaway ? 1 : 0),
                level_FieldInt("IsElevator", D.bElevator ? 1 : 0),
                level_FieldInt("PainAtTop", D.bPainAtTop ? 1 : 0),
                level_FieldFloat("PainDistAboveRope", D.PainDistAboveRope),
                level_FieldFloat("PainRadius", D.PainRadius),
                level_FieldFloat("PainAmount", D.PainAmount),
                level_FieldFloat("ElevatorLen", D.ElevatorLen),
                level_FieldInt("DoesRegenerate", D.bRegenerate ? 1 : 0),
                level_FieldFloat("RegenerateDelay", D.RegenerateDelay),
                level_FieldFloat("GrowRate", D.GrowRate),
                level_FieldFloat("ShrinkRate", D.ShrinkRate),
                level_FieldFloat("RenderHeight", D.RenderHeight),
                level_FieldGuid("AttachGuid", D.AttachGuid),
                level_FieldFloat("AttachWeight", D.AttachWeight),
                level_FieldInt("CommonTopTex", D.TopTex.empty() ? 1 : 0),
                level_FieldString("TopTex", D.TopTex),
                level_FieldInt("CommonBotTex", D.BotTex.empty() ? 1 : 0),
                level_FieldString("BotTex", D.BotTex)};
    return O;
}

// Joins two records: the web's own fields first, then the fields of an ordinary wall made from the
// same name, size, position, rotation and flags. Only the wall's fields are used; type and GUID
// are set here.
level_fixture_object level_WebWall(u64 Guid, const level_web_wall_desc& D)
{
    level_fixture_object Wall = level_Wall(Guid, D.Name, D.Size, D.Pos, D.RotDeg, D.WallFlags);
    level_fixture_object O;
    O.Type = "WebWall";
    O.Guid = Guid;
    // Unlike a rope's, an empty texture name is replaced, so "CommonTexture" 1 comes with the
    // common file's name rather than an empty string.
    O.Fields = {level_FieldInt("CommonTexture", D.Texture.empty() ? 1 : 0),
                level_FieldString("Texture", D.Texture.empty() ? "WebWall1.qbmp" : D.Texture),
                level_FieldInt("BlendMode", D.BlendMode),
                level_FieldInt("Width", D.Width),
                level_FieldInt("Height", D.Height),
                level_FieldFloat("UTile", D.UTile),
                level_FieldFloat("VTile", D.VTile),
                level_FieldFloat("FreezeDist", D.FreezeDist),
                level_FieldFloat("SleepTime", D.SleepTime),
                level_FieldFloat("CollScale", D.CollScale),
                level_FieldInt("GlinderBreak", D.bGlinder ? 1 : 0),
                level_FieldInt("StickBreak", D.bStick ? 1 : 0),
                level_FieldInt("StoneBreak", D.bStone ? 1 : 0),
                level_FieldInt("AnyPainBreak", D.bAnyPain ? 1 : 0)};
    O.Fields.insert(O.Fields.end(), Wall.Fields.begin(), Wall.Fields.end());
    level_fixture_table T;
    T.Name = "VertColors";
    // One record per colour, in the order given, since the records carry no index of their own.
    // Without colours the table is still added, with no records.
    for (const std::array<s32, 4>& C : D.Colors)
        T.Records.push_back({level_FieldInts4("Color", C)});
    O.Tables.push_back(T);
    return O;
}

// Works like level_PushBox, with Out left alone on failure. The hole names its colony here, while
// the colony lists its holes in level_EelColony; neither function checks the other side, so the
// caller has to keep the two in step.
bool level_EelHole(u64 Guid, u64 Colony, const std::string& Geometry, const std::array<f64, 3>& Pos,
                   level_fixture_object& Out, std::string& Error)
{
    level_world1_object R = level_RigidInstance(Guid, "EelHole", Geometry, Pos, {0, 0, 0}, {0.5, 0.5, 0.5});
    level_fixture_object Built;
    if (!level_World1Build(R, Built, Error))
        return false;
    Out = level_fixture_object{};
    Out.Type = "EelHole";
    Out.Guid = Guid;
    Out.Fields = {level_FieldGuid("ParentColony", Colony)};
    Out.Fields.insert(Out.Fields.end(), Built.Fields.begin(), Built.Fields.end());
    Out.Tables = Built.Tables;
    return true;
}

level_fixture_object level_EelColony(u64 Guid, const level_eel_colony_desc& D)
{
    level_fixture_object O;
    O.Type = "EelColony";
    O.Guid = Guid;
    const f64 h = D.HalfSize;
    const std::array<f64, 3>& p = D.Pos;
    // Both boxes are the same cube, once placed at Pos and once around the origin. With HalfSize
    // 500 and x at 100, the world box runs from -400 to 600 in x and the local one from -500 to
    // 500. A negative nHoles is replaced by the size of Holes, so three holes give 3; zero or more
    // is written as given, even when it differs from the table's length.
    O.Fields = {level_FieldFloats("Position", {p[0], p[1], p[2]}),
                level_FieldFloats("WorldBBox", {p[0] - h, p[1] - h, p[2] - h, p[0] + h, p[1] + h, p[2] + h}),
                level_FieldFloats("LocalBBox", {-h, -h, -h, h, h, h}),
                level_FieldInt("EelsRegen", D.bRegen ? 1 : 0),
                level_FieldInt("nEels", D.nEels),
                level_FieldInt("nHoles", D.nHoles >= 0 ? D.nHoles : static_cast<s32>(D.Holes.size())),
                level_FieldInt("Team", D.Team),
                level_FieldInt("MaxActive", D.MaxActive)};
    level_fixture_table T;
    T.Name = "Holes";
    // Every hole in Holes gets a record, whatever "nHoles" says.
    for (u64 H : D.Holes)
        T.Records.push_back({level_FieldGuid("Guid", H)});
    O.Tables.push_back(T);
    return O;
}

// There are no own keys to put in front, so the record is built straight into Out, with no local
// copy as in level_PushBox.
bool level_WebLine(u64 Guid, const std::array<f64, 3>& Pos, level_fixture_object& Out, std::string& Error)
{
    level_world1_object R = level_RigidInstance(Guid, "WebLine", "", Pos, {0, 0, 0}, {1, 1, 1});
    if (!level_World1Build(R, Out, Error))
        return false;
    // Set after the build, which is given a rigid instance and knows nothing of this type.
    Out.Type = "WebLine";
    return true;
}
