// Non-player character data: typed text tables and the NPC level object.
#include "level_npc.h"

#include "anim_kit_events.h"
#include "anim_kit_npc.h"
#include "anim_kit_player.h"
#include "anim_kit_pose.h"
#include "anim_writer.h"
#include "level_interact2.h"
#include "level_npc_bosses.h"
#include "level_lair.h"
#include "level_wilds.h"
#include "level_world2.h"

#include <algorithm>
#include <array>
#include <cstdio>

std::string npcdata_TextFile(const std::vector<npcdata_table>& Tables)
{
    std::string Out;
    for (const npcdata_table& T : Tables)
    {
        Out += "[ " + T.Name + " : " + std::to_string(T.Rows.size()) + " ]\n{";
        for (const std::string& F : T.Fields)
            Out += " " + F;
        Out += " }\n";
        for (const std::vector<std::string>& Row : T.Rows)
        {
            for (size_t i = 0; i < Row.size(); i++)
            {
                const bool bString = i < T.Fields.size() && !T.Fields[i].empty() && T.Fields[i].back() == 's';
                Out += bString ? " \"" + Row[i] + "\"" : " " + Row[i];
            }
            Out += "\n";
        }
    }
    return Out;
}

namespace
{
std::string npcdata_Num(f64 v)
{
    char Buf[64];
    std::snprintf(Buf, sizeof(Buf), "%g", v);
    return Buf;
}
} // namespace

npcdata_table npcdata_CreatureTable(const std::vector<npcdata_creature>& Rows)
{
    npcdata_table T;
    T.Name = "CreatureList";
    T.Fields = {"CreatureName:s", "StateList:s",     "AnimList:s",      "DeathFx:s",      "DeathAudio:s",
                "StatInfo:s",     "MaxHitPoints:f",  "HitsTillAngry:d", "WeaponGeom:s",   "RangedGeom:s",
                "ShieldGeom:s",   "ThrownGeom:s",    "HeldAmmoGeom:s",  "Scale:f",        "MinCameraDist:f",
                "ArmorFactor:f",  "SkidFactor:f",    "PersonalSpace:f", "DefaultCP:d"};
    for (const npcdata_creature& C : Rows)
        T.Rows.push_back({C.Name, C.StateList, C.AnimList, "DeathEffect", "EnemyDeathFade", "NONE",
                          npcdata_Num(C.MaxHitPoints), std::to_string(C.HitsTillAngry), "NONE", "NONE", "NONE",
                          C.ThrownGeom, "NONE", npcdata_Num(C.Scale), "300", npcdata_Num(C.ArmorFactor),
                          npcdata_Num(C.SkidFactor), npcdata_Num(C.PersonalSpace), std::to_string(C.DefaultCP)});
    return T;
}

std::vector<npcdata_table> npcdata_AnimTables(const std::string& FileName, const std::vector<npcdata_anim>& Anims,
                                              const std::vector<std::vector<std::string>>& Transitions)
{
    std::vector<npcdata_table> Out;
    if (!FileName.empty())
        Out.push_back({"AnimFileName", {"FileName:s"}, {{FileName}}});
    npcdata_table L;
    L.Name = "AnimList";
    L.Fields = {"AnimName:s",       "AnimType:s",     "YawRate:f",    "BlendFactor:f", "SpeedScalar:f",
                "DistanceScalar:f", "AnimRotation:f", "NoiseLevel:f", "Flags:d",       "AnimMode:d"};
    for (const npcdata_anim& A : Anims)
        L.Rows.push_back({A.Name, A.Type, npcdata_Num(A.YawRate), "0.2", "1", "1", "0", "0", std::to_string(A.Flags),
                          std::to_string(A.Mode)});
    Out.push_back(L);
    if (!Transitions.empty())
    {
        npcdata_table T;
        T.Name = "AnimTransitionTable";
        T.Fields = {"CurrentAnim:s", "Transition1:s", "Transition2:s", "NextAnim:s", "Flags:d"};
        T.Rows = Transitions;
        Out.push_back(T);
    }
    return Out;
}

std::vector<npcdata_table> npcdata_StateTables(const std::vector<std::string>& States, s32 Team, f32 MaxHitPoints,
                                               const std::string& LocalBBox)
{
    npcdata_table S;
    S.Name = "StateList";
    S.Fields = {"StateName:s"};
    for (const std::string& Name : States)
        S.Rows.push_back({Name});
    npcdata_table D;
    D.Name = "Defaults";
    D.Fields = {"LocalBBox:ffffff", "DoesNotCollide:d", "RunAI:d"};
    std::vector<std::string> Row = {LocalBBox, "0", "1"};
    if (MaxHitPoints > 0.0f)
    {
        D.Fields.push_back("MaxHitPoints:f");
        Row.push_back(npcdata_Num(MaxHitPoints));
    }
    if (Team >= 0)
    {
        D.Fields.push_back("Team:d");
        Row.push_back(std::to_string(Team));
    }
    D.Rows.push_back(Row);
    return {S, D};
}

level_fixture_object level_Npc(const level_npc& N)
{
    level_fixture_object O;
    O.Type = "NPC";
    O.Guid = N.Guid;
    O.Fields.push_back(level_FieldString("CreatureType", N.CreatureType));
    O.Fields.push_back(level_FieldFloats("Position", {N.Position[0], N.Position[1], N.Position[2]}));
    if (!N.Name.empty())
        O.Fields.push_back(level_FieldString("Name", N.Name));
    for (const level_fixture_field& F : N.Fields)
        O.Fields.push_back(F);
    const struct
    {
        const char* pName;
        const std::vector<level_fixture_field>* pFields;
    } Records[3] = {{"PhysController", &N.PhysFields},
                    {"StateController", &N.StateFields},
                    {"SenseController", &N.SenseFields}};
    for (const auto& R : Records)
    {
        level_fixture_table T;
        T.Name = R.pName;
        std::vector<level_fixture_field> Fields = *R.pFields;
        // The object base reads its name from the last record.
        if (R.pFields == &N.SenseFields && !N.Name.empty())
            Fields.push_back(level_FieldString("ObjName", N.Name));
        // A record needs at least one field to be a record.
        if (Fields.empty())
            Fields.push_back(level_FieldInt("Unused", 0));
        T.Records.push_back(Fields);
        O.Tables.push_back(T);
    }
    return O;
}

void level_NpcAddGoalList(level_npc& N, const std::string& Name, bool bLooping,
                          const std::vector<level_npc_goal>& Goals)
{
    s32 L = 0;
    std::vector<level_fixture_field>& F = N.StateFields;
    for (level_fixture_field& Existing : F)
        if (Existing.Text == "GoalListCount:d")
            L = Existing.Int;
    bool bFound = false;
    for (level_fixture_field& Existing : F)
        if (Existing.Text == "GoalListCount:d")
        {
            Existing.Int = L + 1;
            bFound = true;
        }
    if (!bFound)
        F.push_back(level_FieldInt("GoalListCount", 1));
    const std::string l = std::to_string(L);
    F.push_back(level_FieldString("GoalListName" + l, Name));
    F.push_back(level_FieldInt("GoalListLooping" + l, bLooping ? 1 : 0));
    F.push_back(level_FieldInt("GoalListGoalCount" + l, static_cast<s32>(Goals.size())));
    for (size_t g = 0; g < Goals.size(); g++)
    {
        const std::string Prefix = "List" + l + "Goal" + std::to_string(g);
        F.push_back(level_FieldInt("GoalList" + l + "Goal" + std::to_string(g), Goals[g].Type));
        for (level_fixture_field Extra : Goals[g].Fields)
        {
            Extra.Text = Prefix + Extra.Text;
            F.push_back(Extra);
        }
    }
}

void level_NpcIdleKeys(level_npc& N, const level_npc_idle_keys& K)
{
    std::vector<level_fixture_field>& F = N.StateFields;
    F.push_back(level_FieldFloat("IdleLeashRadius", K.IdleLeashRadius));
    F.push_back(level_FieldFloat("IdleAnimDelay", K.IdleAnimDelay));
    F.push_back(level_FieldFloat("WanderDelay", K.WanderDelay));
    F.push_back(level_FieldInt("PatrolCount", static_cast<s32>(K.Patrol.size())));
    for (size_t i = 0; i < K.Patrol.size(); i++)
    {
        F.push_back(level_FieldGuid("PatrolPoint" + std::to_string(i), K.Patrol[i].Target));
        F.push_back(level_FieldFloat("PatrolPause" + std::to_string(i), K.Patrol[i].Pause));
    }
}

void level_NpcAlertKeys(level_npc& N, const level_npc_alert_keys& K)
{
    N.StateFields.push_back(level_FieldFloat("AlertDuration1", K.AlertDuration1));
    N.StateFields.push_back(level_FieldFloat("AlertDuration2", K.AlertDuration2));
    N.StateFields.push_back(level_FieldInt("GotoSound", K.bGotoSound ? 1 : 0));
}

void level_NpcAttackKeys(level_npc& N, const level_npc_attack_keys& K)
{
    std::vector<level_fixture_field>& F = N.StateFields;
    F.push_back(level_FieldFloat("AttackDelay", K.AttackDelay));
    F.push_back(level_FieldFloat("AttackRadius", K.AttackRadius));
    F.push_back(level_FieldFloat("AttackIdleRadius", K.AttackIdleRadius));
    F.push_back(level_FieldFloat("AttackHeight", K.AttackHeight));
    F.push_back(level_FieldInt("DoJumpAttack", K.DoJumpAttack));
    F.push_back(level_FieldFloat("JumpAttackRadius", K.JumpAttackRadius));
    F.push_back(level_FieldFloat("MinJumpAttackRadius", K.MinJumpAttackRadius));
}

void level_NpcRangedKeys(level_npc& N, const level_npc_ranged_keys& K)
{
    std::vector<level_fixture_field>& F = N.StateFields;
    if (K.RangedAttackNavPoint)
        F.push_back(level_FieldGuid("RangedAttackNavPoint", K.RangedAttackNavPoint));
    F.push_back(level_FieldFloat("MeleeRadius", K.MeleeRadius));
    F.push_back(level_FieldFloat("RangedAttackDelay", K.RangedAttackDelay));
    F.push_back(level_FieldFloat("RangedAttackRange", K.RangedAttackRange));
    F.push_back(level_FieldFloat("RangedAttackTimeoutDuration", K.RangedAttackTimeoutDuration));
}

void level_NpcPatrolIdleKeys(level_npc& N, const std::vector<level_npc_way_point>& WayPoints, const char* pCountKey)
{
    std::vector<level_fixture_field>& F = N.StateFields;
    F.push_back(level_FieldInt(pCountKey, static_cast<s32>(WayPoints.size())));
    for (size_t i = 0; i < WayPoints.size(); i++)
    {
        const level_npc_way_point& W = WayPoints[i];
        const std::string n = std::to_string(i);
        F.push_back(level_FieldGuid("WayPointVolume" + n, W.Volume));
        F.push_back(level_FieldString("GoalListSet" + n, W.GoalListSet));
        F.push_back(level_FieldInt("NextWayPointID" + n, W.Next));
        F.push_back(level_FieldInt("NextWayPointCount" + n, static_cast<s32>(W.Successors.size())));
        for (size_t j = 0; j < W.Successors.size(); j++)
            F.push_back(level_FieldInt("NextWayPoint" + n + "-" + std::to_string(j), W.Successors[j]));
    }
}

void level_NpcCastKeys(level_npc& N, const level_npc_cast_keys& K)
{
    std::vector<level_fixture_field>& F = N.StateFields;
    F.push_back(level_FieldFloat("CastDelay", K.CastDelay));
    F.push_back(level_FieldFloat("CastRange", K.CastRange));
    F.push_back(level_FieldFloat("MeleeAttackRadius", K.MeleeAttackRadius));
    F.push_back(level_FieldFloat("CastAttackTimeoutDuration", K.CastAttackTimeoutDuration));
}

void level_NpcTakeCoverKeys(level_npc& N, u64 CoverNavPoint, f64 MinCoverTime)
{
    N.StateFields.push_back(level_FieldGuid("CoverNavPoint", CoverNavPoint));
    N.StateFields.push_back(level_FieldFloat("MinCoverTime", MinCoverTime));
}

void level_NpcFleeKeys(level_npc& N, u64 FleeNavPoint)
{
    N.StateFields.push_back(level_FieldGuid("FleeNavPoint", FleeNavPoint));
}

void level_NpcAddGoalListSet(level_npc& N, const std::string& Name,
                             const std::vector<std::pair<std::string, s32>>& Entries)
{
    std::vector<level_fixture_field>& F = N.StateFields;
    s32 S = 0;
    for (level_fixture_field& Existing : F)
        if (Existing.Text == "GoalListSetCount:d")
            S = Existing.Int++;
    if (S == 0)
        F.push_back(level_FieldInt("GoalListSetCount", 1));
    const std::string n = std::to_string(S);
    F.push_back(level_FieldString("GoalListSetName" + n, Name));
    // The set's entry count shares its key with goal list n's goal count.
    bool bShared = false;
    for (level_fixture_field& Existing : F)
        if (Existing.Text == "GoalListGoalCount" + n + ":d")
            bShared = true;
    if (!bShared)
        F.push_back(level_FieldInt("GoalListGoalCount" + n, static_cast<s32>(Entries.size())));
    for (size_t e = 0; e < Entries.size(); e++)
    {
        F.push_back(level_FieldString("GoalListSet" + n + "GoalListName" + std::to_string(e), Entries[e].first));
        F.push_back(level_FieldInt("GoalListSet" + n + "GoalListWeight" + std::to_string(e), Entries[e].second));
    }
}

tool_geom npcdata_GuardBody() { return npcdata_GuardBody(NPCDATA_GUARD_BODY_TEXTURE); }

tool_geom npcdata_GuardBody(const char* pTexture) { return animkit_LookBody(ANIMKIT_LOOK_GOBLIN, pTexture); }

std::vector<uint32_t> npcdata_GuardBodyTexture(int Side)
{
    return std::vector<uint32_t>(static_cast<size_t>(Side * Side), 0xFF000000u | NPCDATA_GUARD_BODY_RGB);
}

namespace
{
// The archer, the shaman and the villager of the caves layer, with their way
// points, cover and flee points.
bool level_NpcHamletFolk(level_npc_guard_sample& Out, std::string& Error)
{
    (void)Error;
    u64 Next = 0x0000100100000300ull;
    std::vector<level_fixture_object>& O = Out.CaveObjects;
    // Three way points of the archer's round (volumes) in the south-east corner;
    // at the first it looks about (a goal list drawn from its set).
    const std::array<f64, 3> Way[3] = {{470, 0, -470}, {640, 0, -430}, {600, 0, -580}};
    u64 WayGuids[3];
    for (s32 i = 0; i < 3; i++)
    {
        WayGuids[i] = ++Next;
        O.push_back(level_Volume(WayGuids[i], "ArcherWay" + std::to_string(i), Way[i], {30, 50, 30}, {0, 0, 0}, ""));
    }
    // A nav point to take cover at, and one the villager flees to.
    const u64 Cover = ++Next, Refuge = ++Next;
    O.push_back(level_NavPoint(Cover, {690, 0, -560}, 60.0, 0, 0));
    O.push_back(level_NavPoint(Refuge, {700, 0, -700}, 60.0, 0, 0));

    // The archer: a war goblin with a bow, 15 hit points. It sees 700 ahead
    // and hears 450 round it; it shoots from up to 900 every 2.5 s and comes
    // to blows only with a foe within 150.
    level_npc A;
    A.Guid = Out.ArcherGuid = ++Next;
    A.CreatureType = "War Goblin";
    A.Position[0] = Way[0][0];
    A.Position[2] = Way[0][2];
    A.Name = "SampleGoblinArcher";
    A.Fields = {level_FieldFloats("Rotation", {0, -45, 0}), level_FieldInt("Team", 2), level_FieldInt("Sleeps", 0),
                level_FieldFloat("MaxHitPoints", 15.0), level_FieldInt("CouragePts", 3),
                level_FieldString("GeometryResource", "goblinarcher.npcgeom")};
    A.SenseFields = {level_FieldInt("ObjectFlags", 1), level_FieldFloat("SightRange", 700.0),
                     level_FieldFloat("HearingRange", 450.0), level_FieldFloat("LoudHearingRange", 450.0)};
    level_NpcAddGoalList(A, "LookAbout", false,
                         {{2, {level_FieldString("ActionName", "GG_AlertListen"), level_FieldFloat("PlayTime", 2.0)}}});
    level_NpcAddGoalListSet(A, "AtTheFirstWayPoint", {{"LookAbout", 100}});
    level_NpcPatrolIdleKeys(A, {{WayGuids[0], "AtTheFirstWayPoint", 1, {}},
                                {WayGuids[1], "NONE", 2, {}},
                                {WayGuids[2], "NONE", 0, {}}});
    level_npc_alert_keys ArcherAlert;
    ArcherAlert.bGotoSound = false;
    level_NpcAlertKeys(A, ArcherAlert);
    level_npc_ranged_keys Ranged;
    Ranged.MeleeRadius = 150.0;
    Ranged.RangedAttackDelay = 2.5;
    Ranged.RangedAttackRange = 900.0;
    level_NpcRangedKeys(A, Ranged);
    level_npc_attack_keys Melee;
    Melee.AttackRadius = 90.0;
    Melee.AttackIdleRadius = 130.0;
    Melee.DoJumpAttack = 0;
    level_NpcAttackKeys(A, Melee);
    level_NpcTakeCoverKeys(A, Cover, 10.0);
    O.push_back(level_Npc(A));

    // The shaman: casts at a foe it sees within 800 every 4 s, stands its ground otherwise.
    level_npc S;
    S.Guid = Out.ShamanGuid = ++Next;
    S.CreatureType = "Goblin Shaman";
    S.Position[0] = 690;
    S.Position[2] = -380;
    S.Name = "SampleGoblinShaman";
    S.Fields = {level_FieldFloats("Rotation", {0, -60, 0}), level_FieldInt("Team", 2), level_FieldInt("Sleeps", 0),
                level_FieldFloat("MaxHitPoints", 12.0), level_FieldInt("CouragePts", 3),
                level_FieldString("GeometryResource", "goblinshaman.npcgeom")};
    S.SenseFields = {level_FieldInt("ObjectFlags", 1), level_FieldFloat("SightRange", 600.0),
                     level_FieldFloat("HearingRange", 400.0), level_FieldFloat("LoudHearingRange", 400.0)};
    level_npc_idle_keys ShamanIdle;
    ShamanIdle.WanderDelay = 0.0; // it keeps to its spot
    level_NpcIdleKeys(S, ShamanIdle);
    level_npc_cast_keys Cast;
    Cast.CastDelay = 4.0;
    Cast.CastRange = 800.0;
    Cast.MeleeAttackRadius = 150.0;
    level_NpcCastKeys(S, Cast);
    O.push_back(level_Npc(S));

    // The villager: of no team, it wanders a little about its place.
    level_npc V;
    V.Guid = Out.VillagerGuid = ++Next;
    V.CreatureType = "Dumkin";
    V.Position[0] = 560;
    V.Position[2] = -660;
    V.Name = "SampleVillager";
    V.Fields = {level_FieldFloats("Rotation", {0, 0, 0}), level_FieldInt("Team", 0), level_FieldInt("Sleeps", 0),
                level_FieldFloat("MaxHitPoints", 10.0), level_FieldInt("CouragePts", 0),
                level_FieldString("GeometryResource", "villager.npcgeom")};
    V.SenseFields = {level_FieldInt("ObjectFlags", 1)};
    level_npc_idle_keys VillagerIdle;
    VillagerIdle.IdleLeashRadius = 60.0;
    VillagerIdle.WanderDelay = 6.0;
    level_NpcIdleKeys(V, VillagerIdle);
    level_NpcFleeKeys(V, Refuge);
    O.push_back(level_Npc(V));

    Out.Bodies = {{"goblinarcher.npcgeom", "goblinarcherbody.qbmp", 0x4F6B2Au, ANIMKIT_LOOK_ARCHER},
                  {"goblinshaman.npcgeom", "goblinshamanbody.qbmp", 0x5A3C8Cu, ANIMKIT_LOOK_SHAMAN},
                  {"villager.npcgeom", "villagerbody.qbmp", 0xB08A5Cu, ANIMKIT_LOOK_VILLAGER}};
    return true;
}
} // namespace

bool level_NpcGuardSample(level_npc_guard_sample& Out, std::string& Error)
{
    Out = level_npc_guard_sample();
    npcdata_creature Guard;
    Guard.Name = "Goblin Guard";
    Guard.StateList = "GoblinGuard";
    Guard.AnimList = "GoblinGuard";
    Guard.MaxHitPoints = 20.0f;
    Guard.HitsTillAngry = 3;
    Guard.PersonalSpace = 45.0f;
    Guard.DefaultCP = 5;
    // The guard's animations: the character kit's humanoid with its own clips
    // and the kit's alert and fighting clips its behaviour states ask for.
    animw_group G;
    animkit_GuardSet(G);
    const std::vector<animkit_npc_clip> Fighting = animkit_NpcAlertCombatSet(G, "GG_", true);
    // The bite: a pain event (on the root) of 60 round a point 70 in front
    // at chest height, open on frames 10 to 14, named "Bite": the pain
    // table's row of the biter's bite is its damage (not an attack volume,
    // whose flat damage is the same for every creature).
    for (animw_anim& A : G.Anims)
        if (A.Name == "GG_Attack")
            A.Events.push_back({"Pain", "Bite", {10, 14, 0}, {60.0f}, {vector3(0.0f, 90.0f, 70.0f)}, {}, {"Bite"}});
    // Footsteps, the snarl, the taunt's glow and line, the shot's arrow and the cast's lightning.
    animkit_AddCreatureEvents(G, "GG_");
    // The humanoid bosses' clips their states ask for by name.
    level_NpcBossClips(G);
    level_npc_guard_sample::file Anim{"Characters/GoblinGuardAnims.charanim", {}};
    if (!animw_Write(G, Anim.Bytes, Error))
    {
        Error = "goblin guard animations: " + Error;
        return false;
    }
    std::vector<npcdata_anim> Anims = {
        {"GG_Idle", "IDLE"},          {"GG_Idle_Look", "IDLE"},       {"GG_Walk", "WALK"},
        {"GG_Run", "RUN"},            {"GG_Turn", "TURN"},            {"GG_Attack", "ATTACK", 0, 0x200},
        {"GG_Block", "BLOCK"},        {"GG_Block", "BLOCK_HIT"},      {"GG_FlinchBack", "FLINCH_BACK"},
        {"GG_Death", "DEATH_BACK", 0, 0x200},
        {"GG_Taunt", "TAUNT"},
    };
    // Of the fighting clips the guard takes the stances, the draw, the jog and
    // the steps round and back from its foe: no evades, shots, casts or leaps.
    for (const animkit_npc_clip& C : Fighting)
        if (C.Type.rfind("EVADE_", 0) != 0 && C.Type != "RANGED_ATTACK" && C.Type != "RANGED_IDLE" &&
            C.Type != "CAST_ATTACK" && C.Type != "JUMP_ATTACK" && C.Type != "SHIELD_BLOCK" &&
            C.Type != "DRAW_RANGED_WEAPON" && C.Name != "GG_SideStep")
            Anims.push_back({C.Name, C.Type});
    auto Text = [&Out](const char* pName, const std::string& Body) {
        Out.Files.push_back({pName, std::vector<u8>(Body.begin(), Body.end())});
    };
    // The other folk share the guard's skeleton and animations.
    npcdata_creature Archer = Guard, Shaman = Guard, Villager = Guard;
    Archer.Name = "War Goblin";
    Archer.StateList = Archer.AnimList = "GoblinArcher";
    Archer.MaxHitPoints = 15.0f;
    Shaman.Name = "Goblin Shaman";
    Shaman.StateList = Shaman.AnimList = "GoblinShaman";
    Shaman.MaxHitPoints = 12.0f;
    Villager.Name = "Dumkin";
    Villager.StateList = Villager.AnimList = "Villager";
    Villager.DefaultCP = 0;
    // One creature table for every level: the Wilds' creatures follow the hamlet's folk.
    std::vector<npcdata_creature> Rows = {Guard, Archer, Shaman, Villager};
    for (const npcdata_creature& C : level_WildsCreatures())
        Rows.push_back(C);
    // The boss spider: a big dark spider of the Wilds' spiders' group.
    npcdata_creature Spider;
    Spider.Name = "BossSpiderWild";
    Spider.StateList = Spider.AnimList = "BossSpider";
    Spider.MaxHitPoints = 20.0f;
    Spider.HitsTillAngry = 1;
    Spider.Scale = NPCDATA_SPIDER_SCALE;
    Spider.PersonalSpace = 30.0f * NPCDATA_SPIDER_SCALE;
    Spider.DefaultCP = 10;
    Rows.push_back(Spider);
    // The other fights' bosses and their followers.
    level_NpcBossFiles(Rows, Out, Anims);
    // The dragon of the lair.
    Rows.push_back(level_LairCreature());
    Text("AI/CreatureList.Info", npcdata_TextFile({npcdata_CreatureTable(Rows)}));
    // Each one's list: the guard's own clips it needs, then the kit's of the types it needs.
    auto List = [&](const char* pName, std::vector<npcdata_anim> Own, const std::vector<std::string>& Types,
                    const char* pSideStep) {
        for (const animkit_npc_clip& C : Fighting)
            if (std::find(Types.begin(), Types.end(), C.Type) != Types.end() &&
                (C.Type != "STRAFE_LEFT" || C.Name == pSideStep))
                Own.push_back({C.Name, C.Type});
        Text((std::string("AI/") + pName + "Anims.Info").c_str(),
             npcdata_TextFile(npcdata_AnimTables("GoblinGuard", Own)));
    };
    const std::vector<npcdata_anim> Walker = {{"GG_Idle", "IDLE"},  {"GG_Walk", "WALK"}, {"GG_Run", "RUN"},
                                              {"GG_Turn", "TURN"},  {"GG_FlinchBack", "FLINCH_BACK"},
                                              {"GG_Death", "DEATH_BACK", 0, 0x200}};
    std::vector<npcdata_anim> ArcherOwn = Walker;
    ArcherOwn.push_back({"GG_Attack", "ATTACK", 0, 0x200});
    ArcherOwn.push_back({"GG_Taunt", "TAUNT"});
    List("GoblinArcher", ArcherOwn,
         {"ALERT_HALF", "ALERT_IDLE", "ALERT_WALK", "ALERT_LISTEN", "STRAFE_LEFT", "COMBAT_IDLE", "COMBAT_IDLEANIM",
          "RANGED_ATTACK", "RANGED_IDLE", "DRAW_RANGED_WEAPON", "DRAW_MELEE_WEAPON", "SHIELD_BLOCK"},
         "GG_SideStep");
    List("GoblinShaman", Walker, {"IDLEANIM", "COMBAT_IDLE", "CAST_ATTACK", "EVADE_FORWARD"}, "");
    List("Villager", Walker, {"IDLEANIM"}, "");
    Text("AI/GoblinArcherStates.Info",
         npcdata_TextFile(npcdata_StateTables({"PatrolIdleState", "Alert", "RangedAttack", "Attack", "TakeCover"}, 2,
                                              15.0f, "-40 0 -40 40 175 40")));
    Text("AI/GoblinShamanStates.Info",
         npcdata_TextFile(npcdata_StateTables({"Idle", "Cast", "Retreat"}, 2, 12.0f, "-40 0 -40 40 175 40")));
    Text("AI/VillagerStates.Info",
         npcdata_TextFile(npcdata_StateTables({"Idle", "Flee"}, 0, 10.0f, "-40 0 -40 40 175 40")));
    Text("AI/GoblinGuardAnims.Info",
         npcdata_TextFile(npcdata_AnimTables("GoblinGuard", Anims, {{"NONE", "GG_Taunt", "", "GG_Attack", "1"}})));
    // Its box stands on its feet and covers its body (171 tall), so the lock-on marker sits on its head.
    Text("AI/GoblinGuardStates.Info",
         npcdata_TextFile(npcdata_StateTables({"Idle", "Alert", "Attack"}, 2, 20.0f, "-40 0 -40 40 175 40")));
    // The boss spider: the Wilds spiders' clips, its two named ones, and the
    // flinch its forms force on a refused hit.
    std::vector<npcdata_anim> SpiderAnims = level_WildsSpiderAnims();
    // Its strike: the bite that stays in place (the spiders' "attack" lunges,
    // too far for the boss's size), not cut short.
    for (npcdata_anim& A : SpiderAnims)
        if (A.Type == "ATTACK")
            A = {"claw", "ATTACK", 0, 0x200};
    SpiderAnims.push_back({"HangingIdle", "NONE"});
    SpiderAnims.push_back({"CutWeb", "NONE"});
    SpiderAnims.push_back({"flinch", "ARMORED_FLINCH"});
    Text("AI/BossSpiderAnims.Info", npcdata_TextFile(npcdata_AnimTables("WildSpider", SpiderAnims)));
    Text("AI/BossSpiderStates.Info", npcdata_TextFile(npcdata_StateTables({"BossSpiderIdle", "BossSpiderWildAttack"},
                                                                          2, 20.0f, "-30 0 -30 30 60 30")));
    Out.Files.push_back(Anim);
    std::vector<level_lair_file> Dragon;
    if (!level_LairCommonFiles(Dragon, Error))
        return false;
    for (level_lair_file& F : Dragon)
        Out.Files.push_back({F.Name, std::move(F.Bytes)});

    // Four posts on a small square round the ring's north point, which they
    // overlap, short of the wall at the room's far edge (z 560): the camera
    // at the level's start sees the guard right of the crate on the left, and
    // the player's course in the +x half stays out of its sight.
    const f64 Posts[4][2] = {{120, 380}, {0, 380}, {0, 500}, {120, 500}};
    for (s32 i = 0; i < 4; i++)
    {
        Out.PostGuids[i] = 0x0000100100000290ull + static_cast<u64>(i);
        Out.Posts[i][0] = Posts[i][0];
        Out.Posts[i][2] = Posts[i][1];
        Out.Objects.push_back(level_NavPoint(Out.PostGuids[i], {Posts[i][0], 0, Posts[i][1]}, 120.0, 0, 0));
    }
    // The ground before the posts, as far as the guard sees from them (250):
    // a player who stops there in its sight can be reached, so it comes and
    // bites rather than running back to its posts.
    Out.Objects.push_back(level_NavPoint(0x0000100100000294ull, {60, 0, 200}, 150.0, 0, 0));
    // The rest of the ground it sees from its posts, each touching a post's
    // or the ring's point: north-east to the lift, north to the far wall,
    // the shrine's west side and the pit, west short of the crate, and the
    // strip between the ground before the posts and the ring. A player who
    // stops there in its sight is on the network, so the guard, which would
    // otherwise run back to its start beside him, comes and bites.
    const f64 Around[5][3] = {{270, 580, 180}, {60, 680, 130}, {-150, 620, 150}, {-190, 450, 110}, {-110, 210, 70}};
    for (s32 i = 0; i < 5; i++)
        Out.Objects.push_back(level_NavPoint(0x0000100100000295ull + static_cast<u64>(i),
                                             {Around[i][0], 0, Around[i][1]}, Around[i][2], 0, 0));

    // Walking from post to post, pausing at each (and now and then scratching
    // itself while it stands). It hears the player only near by (600), so it
    // grows alert and turns toward him before it sees him (250 ahead), but it
    // keeps to its posts until it does; then it fights: it closes to 90
    // to bite, keeps within 130 between bites (stepping round the player or
    // back from him), bites every 1.5 s. 20 hit points, 5 courage. It starts on
    // post 0 facing post 1.
    level_npc N;
    N.Guid = Out.GuardGuid = 0x0000100100000280ull;
    N.CreatureType = "Goblin Guard";
    N.Position[0] = Posts[0][0];
    N.Position[2] = Posts[0][1];
    N.Name = "SampleGoblinGuard";
    N.Fields = {level_FieldFloats("Rotation", {0, -90, 0}), level_FieldInt("Team", 2), level_FieldInt("Sleeps", 0),
                level_FieldFloat("MaxHitPoints", 20.0), level_FieldInt("CouragePts", 5),
                level_FieldString("GeometryResource", NPCDATA_GUARD_BODY)};
    N.SenseFields = {level_FieldInt("ObjectFlags", 1), level_FieldFloat("SightRange", 250.0),
                     level_FieldFloat("HearingRange", 600.0), level_FieldFloat("LoudHearingRange", 600.0)};
    level_npc_idle_keys Idle;
    Idle.Patrol = {{Out.PostGuids[0], 1.0}, {Out.PostGuids[1], 2.0}, {Out.PostGuids[2], 0.5}, {Out.PostGuids[3], 3.0}};
    level_NpcIdleKeys(N, Idle);
    // A sound turns it toward the player but never draws it from its posts.
    level_npc_alert_keys Alert;
    Alert.bGotoSound = false;
    level_NpcAlertKeys(N, Alert);
    level_npc_attack_keys Attack;
    Attack.AttackDelay = 1.5;
    Attack.AttackRadius = 90.0;
    Attack.AttackIdleRadius = 130.0;
    Attack.DoJumpAttack = 0;
    level_NpcAttackKeys(N, Attack);
    // It never blocks, evades or shoves: which blows land in a recorded fight
    // does not hang on the shared random generator's draws (every creature
    // of the level draws from it).
    for (const char* pKey : {"BlockPercent", "EvadePercent", "ShovePercent"})
        N.StateFields.push_back(level_FieldInt(pKey, 0));
    Out.Objects.push_back(level_Npc(N));
    return level_NpcHamletFolk(Out, Error);
}

level_npc_nest level_NpcNestObjects()
{
    level_npc_nest Out;
    // Three minions between the player's start (0, -300) and the spider: the
    // Wilds' wolf spiders, that see him at once and come at him, the
    // nearest first (150, 185 and 215 away). Each bites at a pace of its
    // own (a strike every 1.65, 2 or 2.35 s): a pack of one pace, come from
    // as far, would bite as one, the player's moment of grace after a bite
    // swallowing the other two.
    const f64 Minions[3][2] = {{-90, -180}, {0, -115}, {130, -130}};
    const f64 Delays[3] = {1.65, 2.0, 2.35};
    for (s32 i = 0; i < 3; i++)
    {
        Out.MinionGuids[i] = 0x0000104A00000010ull + static_cast<u64>(i);
        level_npc M = level_NpcArenaFighter(Out.MinionGuids[i], "WolfSpider", "NestMinion" + std::to_string(i),
                                            Minions[i][0], Minions[i][1], 180.0, 12.0, 1,
                                            NPCDATA_NEST_MINION_BODY, 700.0);
        level_npc_idle_keys Idle;
        Idle.WanderDelay = 0.0;
        level_NpcIdleKeys(M, Idle);
        level_NpcMeleeKeys(M, Delays[i], 100.0, 250.0);
        Out.Objects.push_back(level_Npc(M));
    }
    // The spider hangs 5 m ahead of the player's start (its web line runs up
    // from there) while a minion lives, then cuts its web, drops and fights:
    // struck by the staff (its wild form's bane), it answers every other
    // melee hit with a stun. From a camera lowered behind the player at the
    // start, that far ahead the whole strand up to the ceiling is in view.
    Out.SpiderGuid = 0x0000104A00000001ull;
    level_npc S = level_NpcArenaFighter(Out.SpiderGuid, "BossSpiderWild", "NestBossSpider", 0, NPCDATA_SPIDER_Z, 180.0, 20.0, 10,
                                        NPCDATA_SPIDER_BODY, 1500.0);
    S.StateFields.push_back(level_FieldFloat("IdleAnimDelay", 3.0));
    S.StateFields.push_back(level_FieldInt("MinionCount", 3));
    for (s32 i = 0; i < 3; i++)
        S.StateFields.push_back(level_FieldGuid("Minion" + std::to_string(i), Out.MinionGuids[i]));
    level_NpcMeleeKeys(S, 1.5, 110.0, 180.0);
    Out.Objects.push_back(level_Npc(S));
    // Its web: a strand from the ceiling (765 up) down to its back as it
    // hangs, drawn with the player's web strand's picture. It stays when the
    // spider cuts itself free.
    level_rope_desc Web;
    Web.RopeType = 1;
    Web.Anchor0 = {0, 765, NPCDATA_SPIDER_Z};
    Web.Length = 765 - NPCDATA_SPIDER_HANG_HEIGHT - 60;
    Web.SegLength = 25;
    Web.BotTex = NPCDATA_SPIDER_WEB_TEXTURE;
    Out.Objects.push_back(level_Rope(0x0000104A00000020ull, Web));
    Out.Resources.push_back(NPCDATA_SPIDER_WEB_TEXTURE);
    return Out;
}

level_npc level_NpcPlaced(u64 Guid, const char* pType, const char* pName, const std::array<f64, 3>& At, f64 Yaw,
                          s32 Team, f32 HitPoints, const std::string& Body)
{
    level_npc N;
    N.Guid = Guid;
    N.CreatureType = pType;
    N.Position[0] = At[0];
    N.Position[1] = At[1];
    N.Position[2] = At[2];
    N.Name = pName;
    N.Fields = {level_FieldFloats("Rotation", {0, Yaw, 0}), level_FieldInt("Team", Team), level_FieldInt("Sleeps", 0),
                level_FieldFloat("MaxHitPoints", HitPoints), level_FieldInt("CouragePts", 2),
                level_FieldString("GeometryResource", Body)};
    N.SenseFields = {level_FieldInt("ObjectFlags", 1), level_FieldFloat("SightRange", 1200.0),
                     level_FieldFloat("HearingRange", 900.0), level_FieldFloat("LoudHearingRange", 900.0)};
    return N;
}
