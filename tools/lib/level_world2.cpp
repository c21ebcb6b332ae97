// Level-object builders of the level's skeleton objects.
#include "level_world2.h"

namespace
{
level_fixture_field world2_Floats(const std::string& Name, const std::array<f64, 3>& V)
{
    return level_FieldFloats(Name, {V[0], V[1], V[2]});
}

level_fixture_table world2_OneRecordTable(const std::string& Name, const std::vector<level_fixture_field>& Fields)
{
    level_fixture_table T;
    T.Name = Name;
    T.Records.push_back(Fields);
    return T;
}

// Makes one record per name, each with a single field under the same key. Without names the table
// is still returned, with its header and no records.
level_fixture_table world2_NameTable(const std::string& Header, const std::string& Field,
                                     const std::vector<std::string>& Names)
{
    level_fixture_table T;
    T.Name = Header;
    for (const std::string& N : Names)
        T.Records.push_back({level_FieldString(Field, N)});
    return T;
}
} // namespace

// Splits the value into two 32-bit halves, the low one first: 0x0000000100000002 is stored as {2,
// 1}. An f64 holds any 32-bit number exactly, while a whole 64-bit GUID in one f64 could lose its
// low bits, as only integers up to 2^53 are all exact.
level_fixture_field level_FieldGuid(const std::string& Name, u64 Value)
{
    level_fixture_field F;
    F.Text = Name + ":g";
    F.Floats = {static_cast<f64>(static_cast<u32>(Value)), static_cast<f64>(static_cast<u32>(Value >> 32))};
    return F;
}

level_fixture_field level_FieldInts4(const std::string& Name, const std::array<s32, 4>& Values)
{
    level_fixture_field F;
    F.Text = Name + ":dddd";
    F.Floats = {f64(Values[0]), f64(Values[1]), f64(Values[2]), f64(Values[3])};
    return F;
}

// Puts the scalar settings into the record itself and hangs three tables on it: the AI section,
// the conversation section, and a CameraMgr table whose single record holds the chase offset.
level_fixture_object level_Globals(u64 Guid, const level_globals_desc& D)
{
    level_fixture_object O;
    O.Type = "Globals";
    O.Guid = Guid;
    O.Fields = {level_FieldFloat("WembleStartYaw", D.StartYaw),
                world2_Floats("WembleStartPos", D.StartPos),
                level_FieldInts4("FogColor", D.FogColor),
                level_FieldFloat("FogStart", D.FogStart),
                level_FieldFloat("FogEnd", D.FogEnd),
                level_FieldInt("FogEnabled", D.FogEnabled),
                level_FieldString("LevelName", D.LevelName),
                level_FieldGuid("OpeningCinema", D.OpeningCinema),
                level_FieldInt("Number of Quests", D.NumQuests)};
    // The first of the five numbers goes into the key and the other four are the value: {2, 10,
    // 20, 30, 255} becomes "Ambient2" with 10, 20, 30, 255. Entries are appended without a check
    // for repeats, so each needs a number of its own.
    for (const std::array<s32, 5>& A : D.Ambients)
        O.Fields.push_back(level_FieldInts4("Ambient" + std::to_string(A[0]), {A[1], A[2], A[3], A[4]}));
    O.Tables.push_back(level_AISection(D.AI));
    O.Tables.push_back(level_ConversationSection(D.Conversations));
    O.Tables.push_back(world2_OneRecordTable("CameraMgr", {world2_Floats("ChaseOffset", D.ChaseOffset)}));
    return O;
}

// Flicker is written as 2 when it is set and 0 when it is not, never as 1. The amplitude, jitter
// and speed are written in both cases.
level_fixture_object level_Light(u64 Guid, const level_light_desc& D)
{
    level_fixture_object O;
    O.Type = "Light";
    O.Guid = Guid;
    O.Fields = {level_FieldString("Name", D.Name),
                level_FieldInt("Kind", D.Kind),
                level_FieldInts4("Color", D.Color),
                level_FieldFloat("Intensity", D.Intensity),
                world2_Floats("Pos", D.Pos),
                level_FieldFloat("FlickerAmp", D.FlickerAmp),
                level_FieldFloat("FlickerJitter", D.FlickerJitter),
                level_FieldFloat("FlickerSpeed", D.FlickerSpeed),
                level_FieldFloat("AttenStart", D.AttenStart),
                level_FieldFloat("AttenEnd", D.AttenEnd),
                level_FieldInt("Dynamic", D.Dynamic),
                level_FieldInt("Flicker", D.Flicker ? 2 : 0),
                level_FieldInt("TargetAttr", D.TargetAttr),
                level_FieldInt("LightChannel", D.LightChannel)};
    return O;
}

// Spreads the LEVEL_WALL_ bits of Flags over separate 0 or 1 fields. With LEVEL_WALL_NPC and
// LEVEL_WALL_SIGHT set, ApplyToNPC and BlocksSight are 1 and the other fields taken from Flags are
// 0. PlaneNormal and PlaneD are constants that do not depend on the arguments.
level_fixture_object level_Wall(u64 Guid, const std::string& Name, const std::array<f64, 3>& Size,
                                const std::array<f64, 3>& Pos, const std::array<f64, 3>& RotDeg, u32 Flags,
                                const std::vector<u64>& ApplyTo)
{
    level_fixture_object O;
    O.Type = "Wall";
    O.Guid = Guid;
    // Reduces a masked bit to 1, as the fields would otherwise hold the value of the mask.
    auto Bit = [Flags](u32 b) { return (Flags & b) ? 1 : 0; };
    O.Fields = {level_FieldString("Name", Name),
                world2_Floats("Size", Size),
                world2_Floats("Pos", Pos),
                world2_Floats("Rot", RotDeg),
                level_FieldInt("ApplyToWemble", Bit(LEVEL_WALL_WEMBLE)),
                level_FieldInt("ApplyToNPC", Bit(LEVEL_WALL_NPC)),
                level_FieldInt("ApplyToPushBox", Bit(LEVEL_WALL_PUSH_BOX)),
                level_FieldInt("ApplyToHoisting", Bit(LEVEL_WALL_HOISTING)),
                level_FieldInt("BlocksSight", Bit(LEVEL_WALL_SIGHT)),
                level_FieldInt("Occluder", Bit(LEVEL_WALL_OCCLUDER)),
                level_FieldInt("CanClimb", Bit(LEVEL_WALL_CLIMB)),
                level_FieldInt("DeathFall", Bit(LEVEL_WALL_DEATH_FALL)),
                world2_Floats("PlaneNormal", {0, 0, 1}),
                level_FieldFloat("PlaneD", 0.0),
                level_FieldInt("ApplyToCamera", Bit(LEVEL_WALL_CAMERA)),
                level_FieldInt("ApplyToGuidsCount", static_cast<s32>(ApplyTo.size()))};
    // Writes as many keys as ApplyToGuidsCount announces, numbered from zero with at least two
    // digits: ApplyToGuid00, ApplyToGuid01 and so on. Count and keys both come from ApplyTo, so
    // they agree; an empty list gives a count of 0 and no keys.
    for (size_t i = 0; i < ApplyTo.size(); i++)
    {
        char Key[32];
        std::snprintf(Key, sizeof(Key), "ApplyToGuid%02d", static_cast<int>(i));
        O.Fields.push_back(level_FieldGuid(Key, ApplyTo[i]));
    }
    return O;
}

// Half holds half extents, and the box is the lowest corner followed by the highest. Pos {100, 0,
// 50} with Half {10, 20, 30} gives a BBox of 90, -20, 20, 110, 20, 80. The name is stored under
// both ObjName and Name.
level_fixture_object level_Volume(u64 Guid, const std::string& Name, const std::array<f64, 3>& Pos,
                                  const std::array<f64, 3>& Half, const std::array<f64, 3>& OrientDeg,
                                  const std::string& Pain)
{
    level_fixture_object O;
    O.Type = "Volume";
    O.Guid = Guid;
    O.Fields = {level_FieldString("ObjName", Name),
                level_FieldString("Name", Name),
                world2_Floats("Pos", Pos),
                level_FieldFloats("BBox", {Pos[0] - Half[0], Pos[1] - Half[1], Pos[2] - Half[2], Pos[0] + Half[0],
                                           Pos[1] + Half[1], Pos[2] + Half[2]}),
                world2_Floats("Orient", OrientDeg),
                world2_Floats("HalfDimensions", Half),
                level_FieldString("Pain", Pain)};
    return O;
}

// A load trigger is a volume with an empty Pain, one more field and four name tables, so a change
// to the fields of level_Volume shows up here as well.
level_fixture_object level_LoadTrigger(u64 Guid, const level_load_trigger_desc& D)
{
    level_fixture_object O = level_Volume(Guid, D.Name, D.Pos, D.Half, D.OrientDeg, "");
    // Has to follow the call above, which sets the type to "Volume".
    O.Type = "LoadTrigger";
    O.Fields.insert(O.Fields.begin(), level_FieldInt("Teleport", D.bTeleport ? 1 : 0));
    // The four tables are added even when their lists are empty, so every trigger has the same
    // tables in the same order.
    O.Tables.push_back(world2_NameTable("LoadLayers", "Layer", D.LoadObjects));
    O.Tables.push_back(world2_NameTable("UnloadLayer", "UnloadLayer", D.UnloadObjects));
    O.Tables.push_back(world2_NameTable("LoadResources", "LoadResources", D.LoadResources));
    O.Tables.push_back(world2_NameTable("UnloadResources", "UnloadResources", D.UnloadResources));
    return O;
}

// InitialPos repeats Pos. JumpToTarget is written for every point, whatever the value of JumpTo.
level_fixture_object level_NavPoint(u64 Guid, const std::array<f64, 3>& Pos, f64 Radius, s32 NavFlags, u64 JumpTo)
{
    level_fixture_object O;
    O.Type = "NavPoint";
    O.Guid = Guid;
    O.Fields = {level_FieldGuid("JumpToTarget", JumpTo), level_FieldInt("NavFlags", NavFlags), world2_Floats("Pos", Pos),
                level_FieldFloat("Radius", Radius), world2_Floats("InitialPos", Pos)};
    return O;
}

// Lays out 25 points, five by five, from -600 to 600 in x and z at height 0, with z running
// fastest. Points are 300 apart, or about 424 on the diagonal, and two radii of 220 make 440, so
// the circles of neighbours overlap both ways. Next is the last GUID in use and is raised before
// each point: passing 100 uses 101 to 125 and leaves Next at 125.
void level_NavGrid(std::vector<level_fixture_object>& Out, u64& Next)
{
    for (s32 i = -2; i <= 2; i++)
        for (s32 j = -2; j <= 2; j++)
            Out.push_back(level_NavPoint(++Next, {300.0 * i, 0, 300.0 * j}, 220.0, 0));
}

// Box is written as it is given; unlike in level_Volume it is not worked out from Pos, so the
// caller has to keep the two in step.
level_fixture_object level_Marker(u64 Guid, const std::string& Name, const std::string& Text,
                                  const std::array<f64, 3>& Pos, const std::array<f64, 3>& OrientDeg,
                                  const std::array<f64, 3>& Scale, const std::array<f64, 6>& Box)
{
    level_fixture_object O;
    O.Type = "Marker";
    O.Guid = Guid;
    O.Fields = {level_FieldString("Name", Name), level_FieldString("Text", Text), world2_Floats("Pos", Pos),
                world2_Floats("Orient", OrientDeg), world2_Floats("Scale", Scale),
                level_FieldFloats("BBox", {Box[0], Box[1], Box[2], Box[3], Box[4], Box[5]})};
    return O;
}

// The two end points are the whole record; no name is stored, so a beam can be told from another
// only by its GUID and position.
level_fixture_object level_LightBeam(u64 Guid, const std::array<f64, 3>& Head, const std::array<f64, 3>& Tail)
{
    level_fixture_object O;
    O.Type = "LightBeam";
    O.Guid = Guid;
    O.Fields = {world2_Floats("Head", Head), world2_Floats("Tail", Tail)};
    return O;
}
