// The Wilds sample level's creatures and objects.
#include "level_wilds.h"

#include "anim_kit_beasts.h"
#include "anim_kit_npc.h"
#include "anim_kit_player.h"
#include "anim_writer.h"
#include "level_interact2.h"
#include "level_npc_bosses.h"
#include "level_world2.h"

#include <algorithm>
#include <array>
#include <strings.h>

namespace
{
constexpr u64 WILDS_GUID_BASE = 0x0000104700000000ull;

// One clip of a creature group: its name, kind, frames, the root's travel (a
// walk's per loop; a leap's or a hop's over the clip, + ahead; a turn's
// degrees, + to the left), how far ahead the centre of its bite lies (a pain
// volume late in the clip; 0 when it does not bite), what the shape does in
// it, and whether an idle sway plays once instead of looping (a goal that
// plays it then ends, so the state waiting on it decides again).
struct wilds_clip
{
    const char* pName;
    animkit_kind Kind;
    s32 nFrames;
    f32 Travel;
    f32 Bite;
    animkit_beast_motion Motion = ANIMKIT_B_NONE;
    bool bOnce = false;
};
// The turns on the spot that a creature facing something plays (by the
// heading each ends at: a quarter and a half turn either way).
const wilds_clip s_Turns[] = {
    {"turn_left", ANIMKIT_TURN, 15, 90.0f, 0.0f, ANIMKIT_B_TURN},
    {"turn_right", ANIMKIT_TURN, 15, -90.0f, 0.0f, ANIMKIT_B_TURN},
    {"turn_left_180", ANIMKIT_TURN, 21, 180.0f, 0.0f, ANIMKIT_B_TURN},
    {"turn_right_180", ANIMKIT_TURN, 21, -180.0f, 0.0f, ANIMKIT_B_TURN},
};
// The four-legged creatures (the badger, the leapers, the cave guardian and
// its badgers), as the kit's creature moves them.
const wilds_clip s_FourLegClips[] = {
    {"run", ANIMKIT_WALK, 21, 120.0f, 0.0f},        {"jog", ANIMKIT_WALK, 25, 90.0f, 0.0f},
    {"run_close", ANIMKIT_WALK, 21, 120.0f, 0.0f},  {"idle", ANIMKIT_IDLE, 31, 0.0f, 0.0f},
    {"combat_idle", ANIMKIT_ONESHOT, 25, 0.0f, 0.0f}, {"alert", ANIMKIT_IDLE, 31, 0.0f, 0.0f},
    {"look", ANIMKIT_ONESHOT, 31, 0.0f, 0.0f},      {"taunt", ANIMKIT_ONESHOT, 25, 0.0f, 0.0f},
    {"attack", ANIMKIT_ONESHOT, 21, 80.0f, 70.0f},  {"claw", ANIMKIT_ONESHOT, 21, 0.0f, 70.0f},
    {"bite", ANIMKIT_ONESHOT, 21, 0.0f, 70.0f},     {"jumpattack", ANIMKIT_ONESHOT, 25, 220.0f, 70.0f},
    {"strafe_back", ANIMKIT_ONESHOT, 21, -60.0f, 0.0f}, {"run_med", ANIMKIT_ONESHOT, 21, 300.0f, 0.0f},
    {"leapattack", ANIMKIT_ONESHOT, 25, 220.0f, 70.0f}, {"back_med", ANIMKIT_ONESHOT, 15, -120.0f, 0.0f},
    {"back_close", ANIMKIT_ONESHOT, 21, -60.0f, 0.0f}, {"flinch", ANIMKIT_ONESHOT, 15, 0.0f, 0.0f},
};
// The bats: flying, hovering while they wait, the swoop and its recoveries.
const wilds_clip s_BatClips[] = {
    {"IDLE", ANIMKIT_IDLE, 31, 0.0f, 0.0f, ANIMKIT_B_IDLE},
    {"WALK", ANIMKIT_WALK, 33, 60.0f, 0.0f, ANIMKIT_B_FLY},
    {"DIE", ANIMKIT_ONESHOT, 40, 0.0f, 0.0f, ANIMKIT_B_DIE},
    {"flinch", ANIMKIT_ONESHOT, 15, 0.0f, 0.0f, ANIMKIT_B_FLINCH},
    {"Fly", ANIMKIT_WALK, 25, 90.0f, 0.0f, ANIMKIT_B_FLY},
    {"combat_idle", ANIMKIT_ONESHOT, 25, 0.0f, 0.0f, ANIMKIT_B_IDLE},
    {"attack", ANIMKIT_ONESHOT, 21, 80.0f, 70.0f, ANIMKIT_B_LUNGE},
    {"attack_recover", ANIMKIT_ONESHOT, 15, 0.0f, 0.0f, ANIMKIT_B_RECOVER},
    {"miss_recover", ANIMKIT_ONESHOT, 21, 0.0f, 0.0f, ANIMKIT_B_RECOVER},
};
// What the birds and the spiders do alike: stand, walk, die, flinch, wait
// alert and look round.
const wilds_clip s_GroundClips[] = {
    {"IDLE", ANIMKIT_IDLE, 31, 0.0f, 0.0f, ANIMKIT_B_IDLE},
    {"WALK", ANIMKIT_WALK, 33, 60.0f, 0.0f, ANIMKIT_B_WALK},
    {"DIE", ANIMKIT_ONESHOT, 40, 0.0f, 0.0f, ANIMKIT_B_DIE},
    {"flinch", ANIMKIT_ONESHOT, 15, 0.0f, 0.0f, ANIMKIT_B_FLINCH},
    {"alert", ANIMKIT_IDLE, 31, 0.0f, 0.0f, ANIMKIT_B_ALERT},
    {"look", ANIMKIT_ONESHOT, 31, 0.0f, 0.0f, ANIMKIT_B_LOOK},
};
// The birds: the chickens pecking, walking, running off and squawking; the
// crows hopping back and flying away.
const wilds_clip s_BirdClips[] = {
    {"flee", ANIMKIT_WALK, 17, 150.0f, 0.0f, ANIMKIT_B_RUN},
    {"sidestep", ANIMKIT_ONESHOT, 21, 0.0f, 0.0f, ANIMKIT_B_WALK},
    {"Squawk1", ANIMKIT_ONESHOT, 21, 0.0f, 0.0f, ANIMKIT_B_CALL},
    {"Squawk2", ANIMKIT_ONESHOT, 25, 0.0f, 0.0f, ANIMKIT_B_CALL},
    {"hop", ANIMKIT_ONESHOT, 31, -40.0f, 0.0f, ANIMKIT_B_HOP},
    {"flyoff", ANIMKIT_ONESHOT, 25, 150.0f, 0.0f, ANIMKIT_B_FLYOFF},
};
// The spiders, the nest's boss among them: hanging from its web and cutting it.
const wilds_clip s_SpiderClips[] = {
    {"run", ANIMKIT_WALK, 21, 120.0f, 0.0f, ANIMKIT_B_RUN},
    {"jog", ANIMKIT_WALK, 25, 90.0f, 0.0f, ANIMKIT_B_WALK},
    {"attack", ANIMKIT_ONESHOT, 21, 80.0f, 70.0f, ANIMKIT_B_LUNGE},
    {"combat_idle", ANIMKIT_ONESHOT, 25, 0.0f, 0.0f, ANIMKIT_B_IDLE},
    {"taunt", ANIMKIT_ONESHOT, 25, 0.0f, 0.0f, ANIMKIT_B_TAUNT},
    {"claw", ANIMKIT_ONESHOT, 21, 0.0f, 70.0f, ANIMKIT_B_STRIKE},
    {"HangingIdle", ANIMKIT_IDLE, 31, 0.0f, 0.0f, ANIMKIT_B_HANG},
    {"CutWeb", ANIMKIT_ONESHOT, 25, 0.0f, 0.0f, ANIMKIT_B_FLAIL},
};
// The eels: swaying out of a hole, looking round, bursting out and going
// back in, and lashing out of their holes farther than the others bite.
const wilds_clip s_EelClips[] = {
    {"idle", ANIMKIT_IDLE, 31, 0.0f, 0.0f, ANIMKIT_B_IDLE},
    {"look", ANIMKIT_ONESHOT, 31, 0.0f, 0.0f, ANIMKIT_B_LOOK},
    {"retract", ANIMKIT_ONESHOT, 15, 0.0f, 0.0f, ANIMKIT_B_SINK},
    {"burst", ANIMKIT_ONESHOT, 15, 0.0f, 0.0f, ANIMKIT_B_RISE},
    {"whip", ANIMKIT_ONESHOT, 21, 0.0f, 110.0f, ANIMKIT_B_STRIKE},
    {"strike", ANIMKIT_ONESHOT, 21, 0.0f, 110.0f, ANIMKIT_B_LUNGE},
    {"flinch", ANIMKIT_ONESHOT, 15, 0.0f, 0.0f, ANIMKIT_B_FLINCH},
    {"DIE", ANIMKIT_ONESHOT, 40, 0.0f, 0.0f, ANIMKIT_B_DIE},
};
// The wisp: its hover (its follow state looks again how far it is from
// what it follows each time the hover ends), its flight and a start.
const wilds_clip s_WispClips[] = {
    {"hover", ANIMKIT_IDLE, 31, 0.0f, 0.0f, ANIMKIT_B_IDLE, true},
    {"Fly", ANIMKIT_WALK, 25, 90.0f, 0.0f, ANIMKIT_B_FLY},
    {"flinch", ANIMKIT_ONESHOT, 15, 0.0f, 0.0f, ANIMKIT_B_FLINCH},
};

// A creature of the table and its lists: the animation rows and the states.
struct wilds_kind
{
    npcdata_creature Row;
    std::vector<npcdata_anim> Anims;
    std::vector<std::string> States;
    s32 Team;
    f32 HitPoints;
    const char* pGroup; // a creature group of the Wilds or the guard's humanoid "GoblinGuard"
};

// The rows every four-legged creature's list begins with.
std::vector<npcdata_anim> wilds_Base()
{
    std::vector<npcdata_anim> A = {{"IDLE", "IDLE"},
                                   {"WALK", "WALK"},
                                   {"flinch", "FLINCH_BACK"},
                                   {"flinch", "FLINCH_FORWARD"},
                                   {"DIE", "DEATH_BACK", 0, 0x200}};
    const std::vector<npcdata_anim> Turns = level_WildsTurnAnims();
    A.insert(A.end(), Turns.begin(), Turns.end());
    return A;
}
std::vector<npcdata_anim> wilds_With(std::vector<npcdata_anim> A, const std::vector<npcdata_anim>& More)
{
    A.insert(A.end(), More.begin(), More.end());
    return A;
}
const std::vector<npcdata_anim> s_Alert = {{"alert", "ALERT_HALF"}, {"alert", "ALERT_IDLE"}, {"WALK", "ALERT_WALK"},
                                           {"look", "ALERT_LISTEN"}};

npcdata_creature wilds_Row(const char* pName, const char* pList, f32 Scale, f32 HitPoints)
{
    npcdata_creature C;
    C.Name = pName;
    C.StateList = C.AnimList = pList;
    C.Scale = Scale;
    C.MaxHitPoints = HitPoints;
    C.PersonalSpace = 30.0f * Scale;
    return C;
}

// The guard's humanoid clips that the elves, soldiers and the scarecrow take.
std::vector<npcdata_anim> wilds_Humanoid(const std::vector<std::string>& Types)
{
    animw_group G;
    animkit_Humanoid(G, "GoblinGuard");
    const std::vector<animkit_npc_clip> Clips = animkit_NpcAlertCombatSet(G, "GG_", true);
    std::vector<npcdata_anim> Out = {{"GG_Idle", "IDLE"}, {"GG_Walk", "WALK"}, {"GG_Run", "RUN"},
                                     {"GG_Turn", "TURN"}, {"GG_FlinchBack", "FLINCH_BACK"},
                                     {"GG_Death", "DEATH_BACK", 0, 0x200}};
    for (const animkit_npc_clip& C : Clips)
        if (std::find(Types.begin(), Types.end(), C.Type) != Types.end() &&
            (C.Type != "STRAFE_LEFT" || C.Name == "GG_SideStep"))
            Out.push_back({C.Name, C.Type});
    return Out;
}

std::vector<wilds_kind> wilds_Kinds()
{
    const std::vector<npcdata_anim> Base = wilds_Base();
    std::vector<wilds_kind> K;
    K.push_back({wilds_Row("Bat", "WildsBat", 0.6f, 8.0f),
                 wilds_With(Base, {{"Fly", "FLY"}, {"combat_idle", "COMBAT_IDLE"}, {"attack", "ATTACK"},
                                   {"attack_recover", "ATTACK_HIT_RECOVER"}, {"miss_recover", "ATTACK_MISS_RECOVER"}}),
                 {"BatIdle", "BatAttack"}, 2, 8.0f, "WildBat"});
    const std::vector<npcdata_anim> Spider = level_WildsSpiderAnims();
    K.push_back({wilds_Row("WolfSpider", "WildsSpider", 1.1f, 12.0f), Spider, {"Idle", "Alert", "SpiderAttack"}, 2,
                 12.0f, "WildSpider"});
    K.push_back({wilds_Row("RedSpider", "WildsRedSpider", 1.2f, 12.0f), Spider,
                 {"Idle", "SpiderAlert", "SpiderAttack"}, 2, 12.0f, "WildSpider"});
    K.push_back({wilds_Row("LittleRockBadger", "WildsBadger", 1.4f, 15.0f),
                 wilds_With(wilds_With(Base, s_Alert),
                            {{"run", "RUN"}, {"combat_idle", "COMBAT_IDLE"}, {"claw", "ATTACK"}, {"bite", "SPECIAL"},
                             {"jumpattack", "JUMP_ATTACK"}, {"strafe_back", "STRAFE_BACK"}}),
                 {"Idle", "Alert", "RockBadgerAttack"}, 2, 15.0f, "WildCreature"});
    K.push_back({wilds_Row("WaterLeaper", "WildsLeaper", 1.2f, 12.0f),
                 wilds_With(Base, {{"run_close", "RUN"}, {"run_med", "JUMP"}, {"attack", "ATTACK"},
                                   {"leapattack", "JUMP_ATTACK"}, {"back_med", "EVADE_BACK"},
                                   {"back_close", "STRAFE_BACK"}, {"combat_idle", "COMBAT_IDLE"}}),
                 {"Idle", "WaterLeaperAttack"}, 2, 12.0f, "WildCreature"});
    K.push_back({wilds_Row("EelNPC", "WildsEel", 1.3f, 10.0f),
                 {{"idle", "IDLE"}, {"look", "ALERT_IDLEANIM"}, {"retract", "SPECIAL"}, {"burst", "SPAWN"},
                  {"whip", "ATTACK"}, {"strike", "JUMP_ATTACK"}, {"flinch", "FLINCH_BACK"}, {"flinch", "FLINCH_FORWARD"},
                  {"DIE", "DEATH_BACK", 0, 0x200}},
                 {"EelIdle", "EelAttack"}, 2, 10.0f, "WildEel"});
    K.push_back({wilds_Row("Chicken", "WildsChicken", 0.8f, 3.0f),
                 wilds_With(Base, {{"flee", "RUN"}, {"sidestep", "STRAFE_LEFT"}, {"Squawk1", "COMBAT_IDLEANIM"},
                                   {"Squawk2", "TAUNT"}}),
                 {"ChickenIdleState"}, 0, 3.0f, "WildBird"});
    K.push_back({wilds_Row("SleepingChicken", "WildsSleepingChicken", 0.8f, 3.0f),
                 wilds_With(wilds_With(Base, s_Alert), {{"Squawk1", "SPECIAL"}, {"Squawk2", "SPECIAL"}}),
                 {"Idle", "SleepingChickenAlert"}, 2, 3.0f, "WildBird"});
    K.push_back({wilds_Row("Crow", "WildsCrow", 0.7f, 2.0f),
                 {{"IDLE", "IDLE"}, {"hop", "EVADE_BACK"}, {"flyoff", "FLY"}, {"DIE", "DEATH_BACK", 0, 0x200}},
                 {"CrowIdle"}, 0, 2.0f, "WildBird"});
    K.push_back({wilds_Row("Wisp", "WildsWisp", 0.3f, 5.0f),
                 {{"hover", "IDLE"}, {"Fly", "FLY"}, {"Fly", "WALK"}, {"flinch", "FLINCH_BACK"}, {"flinch", "FLINCH_FORWARD"}},
                 {"WispIdle", "WispFollow"}, 2, 5.0f,
                 "WildWisp"});
    K.push_back({wilds_Row("ElfCommon", "WildsElf", 1.0f, 20.0f),
                 wilds_With(wilds_Humanoid({"ALERT_HALF", "ALERT_IDLE", "ALERT_WALK", "ALERT_LISTEN", "COMBAT_IDLE",
                                            "DRAW_MELEE_WEAPON", "JOG"}),
                            {{"GG_Attack", "ATTACK", 0, 0x200}, {"GG_Taunt", "TAUNT"}}),
                 {"Idle", "Alert", "ElfCommonAttackState"}, 2, 20.0f, "GoblinGuard"});
    const std::vector<npcdata_anim> Soldier =
        wilds_With(wilds_Humanoid({"RANGED_IDLE", "RANGED_ATTACK", "DRAW_RANGED_WEAPON", "STRAFE_LEFT",
                                   "COMBAT_IDLEANIM"}),
                   {{"GG_Taunt", "TAUNT"}});
    K.push_back({wilds_Row("WarElf", "WildsArcher", 1.0f, 20.0f), Soldier, {"WarIdle"}, 0, 20.0f, "GoblinGuard"});
    K.push_back({wilds_Row("WarHuman", "WildsSoldier", 1.1f, 20.0f), Soldier, {"WarIdle"}, 0, 20.0f, "GoblinGuard"});
    K.push_back({wilds_Row("Scarecrow", "WildsScarecrow", 1.0f, 100.0f),
                 {{"GG_Idle", "IDLE"}, {"GG_FlinchBack", "FLINCH_BACK"}, {"GG_FlinchBack", "FLINCH_FORWARD"},
                  {"GG_Taunt", "STRONG_FLINCH"}},
                 {"ScarecrowIdle"}, 2, 100.0f, "GoblinGuard"});
    return K;
}

// Appends the clips to the group: a named clip takes the place of one of
// that name already there (the game matches names ignoring case: the kit's
// "ATTACK" would hide the biting "attack").
void wilds_AddClips(animw_group& G, animkit_shape Shape, const wilds_clip* pClips, size_t n)
{
    for (size_t c = 0; c < n; c++)
    {
        const wilds_clip& C = pClips[c];
        std::erase_if(G.Anims, [&C](const animw_anim& A) { return strcasecmp(A.Name.c_str(), C.pName) == 0; });
        const bool bRoot = C.Kind == ANIMKIT_WALK || C.Kind == ANIMKIT_TURN;
        const s32 i = animkit_ShapeClip(G, Shape, C.pName, C.Kind, C.nFrames, bRoot ? C.Travel : 0.0f, C.Motion);
        animw_anim& A = G.Anims[static_cast<size_t>(i)];
        if (C.bOnce)
            A.bLoop = false;
        if (!bRoot && C.Travel != 0.0f)
        {
            // A leap or a hop: the root's travel, evenly over the clip, on what the shape's motion added.
            const size_t nChannels = static_cast<size_t>(G.Channels(A));
            for (s32 f = 0; f < A.nFrames; f++)
                A.Keys[static_cast<size_t>(f) * nChannels].Translation.z +=
                    C.Travel * static_cast<f32>(f) / static_cast<f32>(A.nFrames - 1);
        }
        if (C.Bite > 0.0f)
            // A pain volume of 60 round a point that far ahead of the creature,
            // 40 up, over the clip's second half: a pain event named "Bite",
            // whose damage is the pain table's row of the creature's bite
            // (not an attack volume, whose flat damage is the same for every
            // creature).
            A.Events.push_back({"Pain",
                                "Bite",
                                {C.nFrames / 2, C.nFrames - 2, 0},
                                {60.0f},
                                {vector3(0.0f, 40.0f, C.Bite)},
                                {},
                                {"Bite"}});
    }
}

// One creature group, written as "Characters/<Name>Anims.charanim".
bool wilds_Group(level_wilds_sample& Out, animkit_shape Shape, const char* pName,
                 std::initializer_list<std::pair<const wilds_clip*, size_t>> Tables, std::string& Error)
{
    animw_group G;
    animkit_ShapeSkeleton(G, Shape, pName);
    if (Shape == ANIMKIT_SHAPE_FOURLEGS)
        // The kit creature's own set first: IDLE, WALK, ATTACK, DIE.
        animkit_Creature(G, pName);
    for (const auto& T : Tables)
        wilds_AddClips(G, Shape, T.first, T.second);
    level_wilds_sample::file F{std::string("Characters/") + pName + "Anims.charanim", {}};
    if (!animw_Write(G, F.Bytes, Error))
    {
        Error = std::string(pName) + " animations: " + Error;
        return false;
    }
    Out.Files.push_back(std::move(F));
    return true;
}
#define WILDS_TABLE(t) std::make_pair(t, sizeof(t) / sizeof(t[0]))

bool wilds_Groups(level_wilds_sample& Out, std::string& Error)
{
    // The cave guardian's named clips join the four-legged group's; a
    // striking clip bites 70 ahead, as the creatures' own striking clips do.
    std::vector<wilds_clip> Guardian;
    for (const level_npc_beast_clip& C : level_NpcGuardianClips())
        Guardian.push_back({C.pName, ANIMKIT_ONESHOT, C.nFrames, 0.0f, C.bStrikes ? 70.0f : 0.0f});
    return wilds_Group(Out, ANIMKIT_SHAPE_FOURLEGS, "WildCreature",
                       {WILDS_TABLE(s_FourLegClips), std::make_pair(Guardian.data(), Guardian.size()),
                        WILDS_TABLE(s_Turns)},
                       Error) &&
           wilds_Group(Out, ANIMKIT_SHAPE_BAT, "WildBat", {WILDS_TABLE(s_BatClips), WILDS_TABLE(s_Turns)}, Error) &&
           wilds_Group(Out, ANIMKIT_SHAPE_BIRD, "WildBird",
                       {WILDS_TABLE(s_GroundClips), WILDS_TABLE(s_BirdClips), WILDS_TABLE(s_Turns)}, Error) &&
           wilds_Group(Out, ANIMKIT_SHAPE_SPIDER, "WildSpider",
                       {WILDS_TABLE(s_GroundClips), WILDS_TABLE(s_SpiderClips), WILDS_TABLE(s_Turns)}, Error) &&
           wilds_Group(Out, ANIMKIT_SHAPE_EEL, "WildEel", {WILDS_TABLE(s_EelClips)}, Error) &&
           wilds_Group(Out, ANIMKIT_SHAPE_WISP, "WildWisp", {WILDS_TABLE(s_WispClips)}, Error);
}
#undef WILDS_TABLE

} // namespace

std::vector<npcdata_anim> level_WildsSpiderAnims()
{
    return wilds_With(wilds_With(wilds_Base(), s_Alert), {{"run", "RUN"}, {"jog", "JOG"}, {"attack", "ATTACK"},
                                                          {"combat_idle", "COMBAT_IDLE"}, {"taunt", "TAUNT"}});
}

std::vector<npcdata_creature> level_WildsCreatures()
{
    std::vector<npcdata_creature> Out;
    for (const wilds_kind& K : wilds_Kinds())
        Out.push_back(K.Row);
    return Out;
}

std::vector<npcdata_anim> level_WildsTurnAnims()
{
    std::vector<npcdata_anim> Out;
    for (const wilds_clip& C : s_Turns)
        Out.push_back({C.pName, "TURN"});
    return Out;
}

bool level_WildsSample(level_wilds_sample& Out, std::string& Error)
{
    Out = level_wilds_sample();
    const std::vector<wilds_kind> Kinds = wilds_Kinds();
    auto Text = [&Out](const std::string& Name, const std::string& Body) {
        Out.Files.push_back({Name, std::vector<u8>(Body.begin(), Body.end())});
    };
    if (!wilds_Groups(Out, Error))
        return false;
    for (const wilds_kind& K : Kinds)
    {
        Text("AI/" + K.Row.AnimList + "Anims.Info", npcdata_TextFile(npcdata_AnimTables(K.pGroup, K.Anims)));
        const bool bHumanoid = std::string(K.pGroup) == "GoblinGuard";
        Text("AI/" + K.Row.StateList + "States.Info",
             npcdata_TextFile(npcdata_StateTables(K.States, K.Team, K.HitPoints,
                                                  bHumanoid ? "-40 0 -40 40 175 40" : "-30 0 -30 30 60 30")));
    }
    // A body for each kind (the two chickens share one, the archer and the soldier another).
    Out.Bodies = {{"wilds_bat.npcgeom", "wilds_bat.qbmp", 0x5A3066u, ANIMKIT_LOOK_BAT},
                  {"wilds_spider.npcgeom", "wilds_spider.qbmp", 0x5C4A36u, ANIMKIT_LOOK_SPIDER},
                  {"wilds_redspider.npcgeom", "wilds_redspider.qbmp", 0x902C22u, ANIMKIT_LOOK_SPIDER},
                  {"wilds_badger.npcgeom", "wilds_badger.qbmp", 0x80786Au, ANIMKIT_LOOK_BADGER},
                  {"wilds_leaper.npcgeom", "wilds_leaper.qbmp", 0x4E7E3Au, ANIMKIT_LOOK_LEAPER},
                  {"wilds_eel.npcgeom", "wilds_eel.qbmp", 0xB0A030u, ANIMKIT_LOOK_EEL},
                  {"wilds_chicken.npcgeom", "wilds_chicken.qbmp", 0xE8E0CCu, ANIMKIT_LOOK_CHICKEN},
                  {"wilds_crow.npcgeom", "wilds_crow.qbmp", 0x2A262Cu, ANIMKIT_LOOK_CROW},
                  {"wilds_wisp.npcgeom", "wilds_wisp.qbmp", 0xB0E0FFu, ANIMKIT_LOOK_WISP},
                  {"wilds_elf.npcgeom", "wilds_elf.qbmp", 0x4C8A3Cu, ANIMKIT_LOOK_ELF},
                  {"wilds_soldier.npcgeom", "wilds_soldier.qbmp", 0x8A8A96u, ANIMKIT_LOOK_SOLDIER},
                  {"wilds_scarecrow.npcgeom", "wilds_scarecrow.qbmp", 0xC8A860u, ANIMKIT_LOOK_SCARECROW}};

    std::vector<level_fixture_object>& O = Out.Objects;
    u64 Next = WILDS_GUID_BASE;
    level_NavGrid(O, Next);

    // The eel colony: five holes east of the middle, three eels.
    const u64 Colony = ++Next;
    const std::array<f64, 3> HolesAt[5] = {{350, 0, 0}, {500, 0, -50}, {600, 0, 100}, {450, 0, 180}, {300, 0, 150}};
    level_eel_colony_desc D;
    D.Pos = {450, 0, 60};
    D.HalfSize = 300;
    D.nEels = 3;
    D.MaxActive = 3;
    for (const auto& At : HolesAt)
    {
        level_fixture_object H;
        const u64 g = ++Next;
        if (!level_EelHole(g, Colony, "wilds_hole.rgeom", At, H, Error))
            return false;
        D.Holes.push_back(g);
        O.push_back(H);
    }
    O.push_back(level_EelColony(Colony, D));
    Out.Resources.push_back("wilds_hole.rgeom");

    // Way-point volumes: the chickens' three, the soldier's two; the archery target.
    const u64 Hen[3] = {++Next, ++Next, ++Next};
    const std::array<f64, 3> HenAt[3] = {{250, 0, -330}, {420, 0, -450}, {260, 0, -560}};
    for (s32 i = 0; i < 3; i++)
        O.push_back(level_Volume(Hen[i], "HenWay" + std::to_string(i), HenAt[i], {30, 50, 30}, {0, 0, 0}, ""));
    const u64 Beat[2] = {++Next, ++Next};
    O.push_back(level_Volume(Beat[0], "SoldierWay0", {700, 0, -300}, {30, 50, 30}, {0, 0, 0}, ""));
    O.push_back(level_Volume(Beat[1], "SoldierWay1", {700, 0, 450}, {30, 50, 30}, {0, 0, 0}, ""));
    const u64 Butt = ++Next;
    O.push_back(level_Volume(Butt, "ArcheryTarget", {-700, 80, -100}, {40, 40, 10}, {0, 0, 0}, ""));

    auto Body = [](const wilds_kind& K) -> std::string {
        static const std::pair<const char*, const char*> s_Bodies[] = {
            {"Bat", "wilds_bat"},         {"WolfSpider", "wilds_spider"},   {"RedSpider", "wilds_redspider"},
            {"LittleRockBadger", "wilds_badger"}, {"WaterLeaper", "wilds_leaper"}, {"EelNPC", "wilds_eel"},
            {"Chicken", "wilds_chicken"}, {"SleepingChicken", "wilds_chicken"}, {"Crow", "wilds_crow"},
            {"Wisp", "wilds_wisp"},       {"ElfCommon", "wilds_elf"},       {"WarElf", "wilds_soldier"},
            {"WarHuman", "wilds_soldier"}, {"Scarecrow", "wilds_scarecrow"}};
        for (const auto& B : s_Bodies)
            if (K.Row.Name == B.first)
                return std::string(B.second) + ".npcgeom";
        return "wilds_badger.npcgeom";
    };
    auto Kind = [&Kinds](const char* pName) -> const wilds_kind& {
        for (const wilds_kind& K : Kinds)
            if (K.Row.Name == pName)
                return K;
        return Kinds[0];
    };
    auto Place = [&](const char* pType, const char* pName, const std::array<f64, 3>& At, f64 Yaw) {
        const wilds_kind& K = Kind(pType);
        return level_NpcPlaced(++Next, pType, pName, At, Yaw, K.Team, K.HitPoints, Body(K));
    };

    // Senses that reach Range only: a creature notices the player once he comes that near.
    auto Senses = [](level_npc& N, f64 Range) {
        N.SenseFields = {level_FieldInt("ObjectFlags", 1), level_FieldFloat("SightRange", Range),
                         level_FieldFloat("HearingRange", Range), level_FieldFloat("LoudHearingRange", Range)};
    };
    // The same, and wandering only a little about its place till then.
    auto Waits = [&Senses](level_npc& N, f64 Range) {
        Senses(N, Range);
        N.StateFields.push_back(level_FieldFloat("IdleLeashRadius", 80.0));
    };
    // The generic attack state's keys: a strike every 2 seconds within Radius, no leap.
    auto Strikes = [](level_npc& N, f64 Radius, f64 IdleRadius) {
        level_npc_attack_keys A;
        A.AttackDelay = 2.0;
        A.AttackRadius = Radius;
        A.AttackIdleRadius = IdleRadius;
        A.DoJumpAttack = 0;
        level_NpcAttackKeys(N, A);
    };

    // The fighters, in two bands of at most three melee attackers, since a
    // fourth waits for a free turn. The bats and the wolf spider roost
    // north-west of the training scarecrow and come for a player who stands
    // there; the rock badger and the water leapers wait south of the eels'
    // colony, facing it, and come for one who stands by the holes. From the
    // start neither band notices him: they wander only a little about their
    // places (a leaper wandering the whole room would come upon him there).
    level_npc Bat1 = Place("Bat", "WildsBat1", {-450, 160, -350}, 90), Bat2 = Place("Bat", "WildsBat2", {-350, 180, -250}, 90);
    for (level_npc* b : {&Bat1, &Bat2})
    {
        // The keep-away point lies between 0.75 and 1.25 times the striking
        // distance: a bat ready to strike there swoops at once instead of
        // flying back to the same point again and again.
        b->StateFields = {level_FieldFloat("AttackDelay", 3.0), level_FieldFloat("AttackIdleRadius", 100.0),
                          level_FieldFloat("AttackRadius", 120.0)};
        Waits(*b, 450.0);
        O.push_back(level_Npc(*b));
    }
    level_npc Spider1 = Place("WolfSpider", "WildsSpider", {-480, 0, -600}, 90);
    level_npc Spider2 = Place("RedSpider", "WildsShootingSpider", {560, 0, 420}, 180);
    for (level_npc* s : {&Spider1, &Spider2})
    {
        Strikes(*s, 100.0, 250.0);
        if (s == &Spider1)
            Waits(*s, 450.0);
        O.push_back(level_Npc(*s));
    }
    level_npc Badger = Place("LittleRockBadger", "WildsBadger", {300, 0, -250}, 0);
    Badger.StateFields = {level_FieldFloat("AttackDelay", 2.5), level_FieldFloat("RockBadgerAttackIdleRadius", 250.0),
                          level_FieldFloat("RockBadgerAttackRadius", 100.0)};
    Waits(Badger, 400.0);
    O.push_back(level_Npc(Badger));
    for (const auto& L : {std::make_pair("WildsLeaper1", std::array<f64, 3>{200, 0, -200}),
                          std::make_pair("WildsLeaper2", std::array<f64, 3>{420, 0, -180})})
    {
        level_npc N = Place("WaterLeaper", L.first, L.second, 0);
        N.StateFields = {level_FieldFloat("WaterLeaperAttackIdleRadius", 250.0),
                         level_FieldFloat("WaterLeaperAttackRadius", 100.0)};
        Waits(N, 400.0);
        O.push_back(level_Npc(N));
    }
    for (s32 i : {0, 2, 4})
    {
        level_npc N = Place("EelNPC", ("WildsEel" + std::to_string(i)).c_str(), HolesAt[i], 0);
        N.StateFields = {level_FieldGuid("EelColony", Colony), level_FieldFloat("EelAttackRadius", 220.0),
                         level_FieldFloat("AnimDelay", 4.0), level_FieldFloat("WanderDelay", 3.0)};
        Senses(N, 500.0);
        O.push_back(level_Npc(N));
    }
    // The elf guards of the north-west post, each listing the other.
    level_npc Elf1 = Place("ElfCommon", "WildsElf1", {-650, 0, 650}, 135), Elf2 = Place("ElfCommon", "WildsElf2", {-480, 0, 690}, 135);
    Elf1.StateFields = {level_FieldInt("GuardElfCount", 1), level_FieldGuid("GuardElf0", Elf2.Guid)};
    Elf2.StateFields = {level_FieldInt("GuardElfCount", 1), level_FieldGuid("GuardElf0", Elf1.Guid)};
    for (level_npc* e : {&Elf1, &Elf2})
    {
        Strikes(*e, 90.0, 150.0);
        Senses(*e, 600.0);
        O.push_back(level_Npc(*e));
    }

    // The ambient folk.
    for (const auto& C : {std::make_pair("WildsHen1", std::array<f64, 3>{300, 0, -400}),
                          std::make_pair("WildsHen2", std::array<f64, 3>{380, 0, -520})})
    {
        level_npc N = Place("Chicken", C.first, C.second, 0);
        level_NpcPatrolIdleKeys(N, {{Hen[0], "NONE", 1, {}}, {Hen[1], "NONE", 2, {}}, {Hen[2], "NONE", -1, {0, 1}}});
        N.StateFields.push_back(level_FieldFloat("RunAwayRange", 350.0));
        O.push_back(level_Npc(N));
    }
    O.push_back(level_Npc(Place("SleepingChicken", "WildsSleepingHen", {650, 0, -400}, 270)));
    level_npc Archer = Place("WarElf", "WildsArcher", {-700, 0, -450}, 0);
    Archer.StateFields = {level_FieldGuid("ArcheryTarget", Butt), level_FieldFloat("IdleRangedAttackDelay", 3.0)};
    O.push_back(level_Npc(Archer));
    level_npc Soldier = Place("WarHuman", "WildsSoldier", {700, 0, -300}, 0);
    level_NpcPatrolIdleKeys(Soldier, {{Beat[0], "NONE", 1, {}}, {Beat[1], "NONE", 0, {}}}, "WarCount");
    O.push_back(level_Npc(Soldier));
    // The wisp drifts about its place until the player comes within 400,
    // then follows him.
    level_npc Wisp = Place("Wisp", "WildsWisp", {0, 120, -100}, 0);
    Senses(Wisp, 400.0);
    O.push_back(level_Npc(Wisp));
    level_npc Scarecrow = Place("Scarecrow", "WildsScarecrow", {-250, 0, -550}, 180);
    Out.ScarecrowGuid = Scarecrow.Guid;
    O.push_back(level_Npc(Scarecrow));
    for (const auto& C : {std::make_pair("WildsCrow1", std::array<f64, 3>{-180, 0, -500}),
                          std::make_pair("WildsCrow2", std::array<f64, 3>{-320, 0, -500})})
    {
        level_npc N = Place("Crow", C.first, C.second, 180);
        N.StateFields = {level_FieldGuid("Scarecrow", Scarecrow.Guid)};
        O.push_back(level_Npc(N));
    }
    return true;
}
