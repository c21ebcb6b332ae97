// Non-player character data: typed text tables and the NPC level object.
#include "level_npc.h"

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

std::vector<npcdata_table> npcdata_StateTables(const std::vector<std::string>& States, s32 Team, f32 MaxHitPoints)
{
    npcdata_table S;
    S.Name = "StateList";
    S.Fields = {"StateName:s"};
    for (const std::string& Name : States)
        S.Rows.push_back({Name});
    npcdata_table D;
    D.Name = "Defaults";
    D.Fields = {"LocalBBox:ffffff", "DoesNotCollide:d", "RunAI:d"};
    std::vector<std::string> Row = {"-40 -90 -40 40 90 40", "0", "1"};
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
