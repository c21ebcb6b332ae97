// The mountain chapter's stand-in treasury wing (see level_cindercrag_treasury.h).
#include "level_cindercrag_treasury.h"

#include <cstdio>

#include "anim_writer.h"
#include "geom_writer.h"
#include "level_cindercrag.h"
#include "level_cinema.h"
#include "level_interact1.h"
#include "level_trigger.h"
#include "level_world1.h"
#include "q_matrix.h"

namespace
{
constexpr f64 WALL_X = -745.0; // the set pieces stand against the west wall
constexpr s32 ITEM_CHAIN = 141, ITEM_TREASURY_KEY = 145;
constexpr f32 DEGREES = 3.14159265f / 180.0f;

// A key turned by pitch and yaw (degrees) and moved by At.
animw_key ct_Key(f32 Pitch, f32 Yaw, const vector3& At = vector3(0.0f, 0.0f, 0.0f))
{
    matrix4 M;
    M.Setup(radian3(Pitch * DEGREES, Yaw * DEGREES, 0.0f));
    animw_key K;
    K.Rotation = M.GetQuaternion();
    K.Translation = At;
    return K;
}

// A smooth 0..1 over the frames of an animation.
f32 ct_Ease(s32 f, s32 nFrames)
{
    const f32 t = f32(f) / f32(nFrames - 1);
    return t * t * (3.0f - 2.0f * t);
}

struct ct_anim_file
{
    const char* pFile;
    animw_group Group;
};

// The wing's animation groups; a rigid instance plays its group's
// animations by number, so each group lists them in the level's order.
std::vector<ct_anim_file> ct_Animations()
{
    std::vector<ct_anim_file> Files;
    // The pillar: animation n lowers it through stage n, 30 cm a stage (its
    // model is scaled 3 high, and the keys move the model: 10 units a stage).
    animw_group Pillar;
    for (s32 n = 0; n < 4; n++)
    {
        char Name[16];
        std::snprintf(Name, sizeof(Name), "lower%d", n + 1);
        animw_group One = animw_OneBoneGroup("ct_pillar", Name, 30, false, [n](s32 f) {
            return ct_Key(0.0f, 0.0f, vector3(0.0f, -10.0f * (f32(n) + ct_Ease(f, 30)), 0.0f));
        });
        if (n == 0)
            Pillar = One;
        else
            Pillar.Anims.push_back(One.Anims[0]);
    }
    Files.push_back({"ct_pillar.anim", Pillar});
    // A chain arm swings down.
    Files.push_back({"ct_chain_arm.anim", animw_OneBoneGroup("ct_chain_arm", "lower", 24, false, [](s32 f) {
                         return ct_Key(-75.0f * ct_Ease(f, 24), 0.0f);
                     })});
    // A bucket tips (0), then pours out and rights itself (1).
    animw_group Bucket = animw_OneBoneGroup("ct_bucket", "tip", 20, false,
                                            [](s32 f) { return ct_Key(60.0f * ct_Ease(f, 20), 0.0f); });
    Bucket.Anims.push_back(animw_OneBoneGroup("ct_bucket", "pour", 20, false, [](s32 f) {
                               return ct_Key(60.0f + 60.0f * ct_Ease(f, 20), 0.0f);
                           }).Anims[0]);
    Files.push_back({"ct_bucket.anim", Bucket});
    // The vault doors slide apart.
    for (s32 Side = 0; Side < 2; Side++)
        Files.push_back({Side == 0 ? "ct_vault_door1.anim" : "ct_vault_door2.anim",
                         animw_OneBoneGroup("ct_vault_door", "open", 45, false, [Side](s32 f) {
                             const f32 x = (Side == 0 ? -70.0f : 70.0f) * ct_Ease(f, 45);
                             return ct_Key(0.0f, 0.0f, vector3(x, 0.0f, 0.0f));
                         })});
    // A throne arm sinks 40 cm (its model is scaled 0.3 high: 133 units).
    Files.push_back({"ct_throne_arm.anim", animw_OneBoneGroup("ct_throne_arm", "lower", 30, false, [](s32 f) {
                         return ct_Key(0.0f, 0.0f, vector3(0.0f, -133.0f * ct_Ease(f, 30), 0.0f));
                     })});
    return Files;
}

const char* const s_TreasuryScripts[] = {"cinder_plate_trigger", "cinder_arm_trigger", "cinder_treasury_sluice"};

bool ct_Rigid(std::vector<level_fixture_object>& Out, u64 Guid, const std::string& Name,
              const std::array<f64, 3>& Pos, const std::array<f64, 3>& Scale, const char* pAnim, bool bSolid,
              bool bHidden, std::string& Error)
{
    return level_CinderCragRigid(Out, Guid, Name, Pos, {0, 0, 0}, Scale, bSolid, bHidden, Error, pAnim);
}

// A flat plate on the floor and the player-only trigger over it that marks
// itself pressed when stepped on.
bool ct_Plate(u64& Next, std::vector<level_fixture_object>& Out, const std::string& Trigger,
              const std::string& Plate, f64 z, std::string& Error)
{
    level_trigger_desc T;
    T.Name = Trigger;
    T.Script = "cinder_plate_trigger.qsc";
    T.Pos = {CINDER_TREASURY_LANE_X, 100, z};
    T.Half = {70, 100, 25};
    T.PlayerOnly = true;
    Out.push_back(level_Trigger(++Next, T));
    return ct_Rigid(Out, ++Next, Plate, {CINDER_TREASURY_LANE_X, 0, z}, {2.2, 0.04, 0.8}, nullptr, false, false,
                    Error);
}

// An item trigger over the lane taking one item of the kind given.
level_fixture_object ct_ItemTrigger(u64 Guid, const std::string& Name, f64 z, f64 HalfZ, s32 Item)
{
    level_trigger_desc T;
    T.Name = Name;
    T.Pos = {CINDER_TREASURY_LANE_X, 100, z};
    T.Half = {70, 100, HalfZ};
    T.UsesInven = true;
    T.OneTimeShot = false;
    T.MaxItems = 1;
    T.nActivators = 1;
    T.Activators = {Item};
    T.ValidItems = {{Item}};
    return level_Trigger(Guid, T);
}

bool ct_Pickup(u64 Guid, std::vector<level_fixture_object>& Out, const std::string& Name, const std::string& Item,
               f64 z, std::string& Error)
{
    level_interact1_object O = level_Interact1Object("Pickup", Guid, Name, CINDER_CRATE_MODEL, {CINDER_TREASURY_LANE_X, 30, z},
                                                     {0, 0, 0}, {0.2, 0.2, 0.2});
    O.Values.push_back(level_W1Text("Type", Item));
    O.Values.push_back(level_W1("Amount", {1}));
    O.Values.push_back(level_W1("Regenerates", {0}));
    O.Values.push_back(level_W1("DoesVacuum", {1}));
    level_fixture_object Built;
    if (!level_Interact1Build(O, Built, Error))
        return false;
    Out.push_back(Built);
    return true;
}

// A view: one shot of a still camera on Target (the eye at Eye in the
// target's frame, looking Look cm above the target) for the seconds given;
// a repeatable one may play again. The player keeps the controls.
level_fixture_object ct_View(u64 Guid, const std::string& Name, bool bRepeatable, f64 Seconds, u64 Target,
                             const std::array<f64, 3>& Eye, f64 Look)
{
    level_cinema_desc Cinema =
        level_CinemaOneShot(Name, "View", Seconds,
                            level_CinemaStillCamera("Still", 0, 0, Seconds, Target, level_CinemaVec(0, Look, 0),
                                                    level_CinemaVec(Eye[0], Eye[1], Eye[2])));
    if (bRepeatable)
        Cinema.Flags["Repeatable"] = 1;
    Cinema.Intro = Cinema.Outro = level_CinemaTransition();
    return level_Cinema(Guid, Cinema);
}
} // namespace

bool level_CinderCragTreasuryFiles(const std::string& SourceRoot, const std::string& LevelDir,
                                   std::vector<std::string>& Resources, std::string& Error)
{
    for (const ct_anim_file& F : ct_Animations())
    {
        std::vector<u8> Bytes;
        if (!animw_Write(F.Group, Bytes, Error) || !level_WriteFileBytes(LevelDir + "/" + F.pFile, Bytes, Error))
            return false;
        Resources.push_back(F.pFile);
    }
    // The chain's and the key's models (the items' own names) and the stone
    // pile a pickup loads first: small crates the pickups load by name.
    const float Lo[3] = {-15, -15, -15}, Hi[3] = {15, 15, 15};
    for (const char* pModel : {"cinder_crg_chain.rgeom", "vesperine_key01.rgeom", "stonepile.rgeom"})
        if (!level_WriteFileBytes(LevelDir + "/" + pModel, tool_GeomWrite(tool_GeomBox(Lo, Hi, "room_crate.qbmp")),
                                  Error))
            return false;
    for (const char* pScript : s_TreasuryScripts)
    {
        if (!level_AssembleSampleScript(SourceRoot, LevelDir, pScript, Error))
            return false;
        Resources.push_back(std::string(pScript) + ".qsc");
    }
    return true;
}

bool level_CinderCragTreasury(u64& Next, std::vector<level_fixture_object>& Out, std::string& Error)
{
    const f64 X = CINDER_TREASURY_LANE_X;
    char Name[48];
    // The hall doors' four plates and their two views (over the plates).
    u64 HallPlates[4] = {};
    for (s32 i = 0; i < 4; i++)
    {
        char Plate[32];
        std::snprintf(Name, sizeof(Name), "AA Hall Door Trigger 00%d", i + 1);
        std::snprintf(Plate, sizeof(Plate), "AA Hall Plate 00%d", i + 1);
        if (!ct_Plate(Next, Out, Name, Plate, CINDER_HALL_PLATE_Z[i], Error))
            return false;
        HallPlates[i] = Next;
    }
    Out.push_back(ct_View(++Next, "View Doors Opening 001", false, 0.5, HallPlates[0], {350, 250, 0}, 0));
    Out.push_back(ct_View(++Next, "View Doors Opening 002", false, 0.5, HallPlates[3], {350, 250, 0}, 0));

    // The throne against the wall between its two plates, an arm each side.
    for (s32 k = 0; k < 2; k++)
    {
        char Plate[32];
        std::snprintf(Name, sizeof(Name), "ThroneTrigger0%d", k + 1);
        std::snprintf(Plate, sizeof(Plate), "AA Throne Plate 0%d", k + 1);
        if (!ct_Plate(Next, Out, Name, Plate, CINDER_THRONE_PLATE_Z[k], Error))
            return false;
    }
    const u64 Throne = ++Next;
    if (!ct_Rigid(Out, Throne, "AA Throne", {WALL_X, 0, 0}, {0.6, 2.0, 1.2}, nullptr, true, false, Error))
        return false;
    for (s32 k = 0; k < 2; k++)
    {
        std::snprintf(Name, sizeof(Name), "AA Throne Arm 00%d", k + 1);
        if (!ct_Rigid(Out, ++Next, Name, {WALL_X + 10.0, 80, k == 0 ? -50.0 : 50.0}, {0.6, 0.3, 0.3},
                      "ct_throne_arm.anim", false, false, Error))
            return false;
    }
    Out.push_back(ct_View(++Next, "View Throne Lowering", false, 0.5, Throne, {350, 150, 0}, 60));

    // The chain to pick up and its trigger (the cable's load trigger stands with the canals').
    if (!ct_Pickup(++Next, Out, "Chain 001", "Chain", 130.0, Error))
        return false;
    Out.push_back(ct_ItemTrigger(++Next, "TreasuryChainInvenTrigger", CINDER_CHAIN_TRIGGER_Z, 60, ITEM_CHAIN));
    if (!ct_Rigid(Out, ++Next, "AA Treasury Chain Hook", {WALL_X, 120, CINDER_CHAIN_TRIGGER_Z}, {0.3, 0.3, 0.3},
                  nullptr, false, false, Error))
        return false;

    // The four chain arms on the wall, each with the step that swings it down.
    for (s32 i = 0; i < 4; i++)
    {
        const u64 Arm = ++Next;
        std::snprintf(Name, sizeof(Name), "AA Chain Arm 00%d", i + 1);
        if (!ct_Rigid(Out, Arm, Name, {WALL_X, 150, CINDER_CHAIN_ARM_Z[i]}, {0.2, 1.2, 0.2}, "ct_chain_arm.anim",
                      false, false, Error))
            return false;
        level_trigger_desc T;
        std::snprintf(Name, sizeof(Name), "Chain Arm Trigger 00%d", i + 1);
        T.Name = Name;
        T.Script = "cinder_arm_trigger.qsc";
        T.Pos = {X, 100, CINDER_CHAIN_ARM_Z[i]};
        T.Half = {70, 100, 15};
        T.PlayerOnly = true;
        T.Targets = {Arm};
        Out.push_back(level_Trigger(++Next, T));
    }

    // The pillar, the key hole before it (disabled by the level until the
    // pillar is down) and the key shown once placed; the key to pick up.
    const u64 Pillar = ++Next;
    if (!ct_Rigid(Out, Pillar, "AA Treasury Pillar", {WALL_X, 90, CINDER_KEY_HOLE_Z}, {0.8, 3.0, 0.8},
                  "ct_pillar.anim", true, false, Error))
        return false;
    Out.push_back(ct_ItemTrigger(++Next, "Treasury Pillar Key Hole", CINDER_KEY_HOLE_Z, 40, ITEM_TREASURY_KEY));
    if (!ct_Rigid(Out, ++Next, "Treasruy Key Placed", {WALL_X + 30.0, 100, CINDER_KEY_HOLE_Z}, {0.3, 0.15, 0.15},
                  nullptr, false, true, Error) ||
        !ct_Pickup(++Next, Out, "Treasury Key 001", "Treasury Key", 480.0, Error))
        return false;

    // The sluice that sends the treasury canal its water.
    level_trigger_desc Sluice;
    Sluice.Name = "Treasury Sluice Trigger";
    Sluice.Script = "cinder_treasury_sluice.qsc";
    Sluice.Pos = {X, 100, CINDER_SLUICE_Z};
    Sluice.Half = {70, 100, 15};
    Sluice.PlayerOnly = true;
    Out.push_back(level_Trigger(++Next, Sluice));

    // The vault doors in the north wall with a bucket over each.
    u64 Door = 0, Bucket = 0;
    for (s32 j = 0; j < 2; j++)
    {
        const f64 DoorX = j == 0 ? -560.0 : -440.0;
        std::snprintf(Name, sizeof(Name), "AA Vesperine Door 00%d", j + 1);
        Door = Door ? Door : Next + 1;
        if (!ct_Rigid(Out, ++Next, Name, {DoorX, 100, 745}, {1.0, 3.4, 0.3},
                      j == 0 ? "ct_vault_door1.anim" : "ct_vault_door2.anim", true, false, Error))
            return false;
        std::snprintf(Name, sizeof(Name), "AA Bucket 00%d", j + 1);
        Bucket = Bucket ? Bucket : Next + 1;
        if (!ct_Rigid(Out, ++Next, Name, {DoorX, 300, 720}, {0.6, 0.6, 0.6}, "ct_bucket.anim", false, false, Error))
            return false;
    }
    Out.push_back(ct_View(++Next, "View Treasury Pillar Lowering", true, 0.5, Pillar, {200, 120, 160}, -40));
    Out.push_back(ct_View(++Next, "View Treasury Door Water", false, 0.5, Bucket, {60, 0, -400}, 0));
    Out.push_back(ct_View(++Next, "View Treasury Doors Opening", true, 2.0, Door, {60, 100, -450}, 100));

    // A save pedestal at the end of the walk.
    level_interact1_object Pedestal = level_Interact1Object("SavePedestal", ++Next, "SavePedestal Treasury", CINDER_CRATE_MODEL,
                                                            {X, 0, 745}, {0, 0, 0}, {0.5, 1.4, 0.5});
    level_fixture_object Built;
    if (!level_Interact1Build(Pedestal, Built, Error))
        return false;
    Out.push_back(Built);
    return true;
}
