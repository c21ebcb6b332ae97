// NPC animation records, the animation type table with its substitute
// chains, and the reader of a creature's animation list.
#include "Support/NPC/AI/NPCAnimInfo.h"

#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Support/NPC/AI/NPCAnimSet.h"
#include "q_debug.h"
#include "q_context.h"
#include "q_plus.h"

#include <cstring>

namespace
{
// Names the animation types, lists which types may stand in for another, and reads a creature's
// animation list into an NPCAnimSet. The reader takes the tables in file order: each animation row
// becomes a record whose type name is turned into an index through this table, and transition rows
// then look up the records by name. Animations must therefore come before the transitions that use
// them. The position of a name here is its enum value (RUN is 8, SPAWN is 65), so both lists must
// change together; a missing entry would leave a null pointer that the name search compares.
const char* const s_NPCAnimTypeNames[NPCANIM_TYPE_COUNT] = {
    "NONE", "IDLE", "IDLEANIM", "COMBAT_IDLE", "COMBAT_IDLEANIM", "TAUNT", "WALK", "JOG", "RUN", "STRAFE_BACK",
    "STRAFE_BACK_FAST", "STRAFE_LEFT", "STRAFE_RIGHT", "JUMP", "SWING", "FALL", "LAND", "EVADE_BACK",
    "EVADE_FORWARD", "EVADE_LEFT", "EVADE_RIGHT", "BLOCK", "BLOCK_HIT", "SHIELD_BLOCK", "SHIELD_BLOCK_HIT", "SHOVE",
    "ATTACK", "JUMP_ATTACK", "RANGED_ATTACK", "FLINCH_BACK", "FLINCH_FORWARD", "STRONG_FLINCH", "DEATH_BACK",
    "DEATH_FORWARD", "CAST_HEAL", "CAST_ATTACK", "DRAW_MELEE_WEAPON", "DRAW_RANGED_WEAPON", "ALERT_LISTEN", "TALK",
    "STAND_UP", "SIT_DOWN", "RUN_TRANS", "SLEEP", "ALERT_IDLE", "ALERT_IDLEANIM", "ATTACH_TO_TARGET",
    "ATTACK_HIT_RECOVER", "ATTACK_MISS_RECOVER", "FLY", "ATTACH_TO_CEILING", "CEILING_IDLE", "SPECIAL", "ALERT_HALF",
    "ALERT_WALK", "FLINCH_FLINCH", "RANGED_IDLE", "ARMORED_FLINCH", "ARMORED_STRONG_FLINCH", "TURN", "TRANSITION",
    "BLOCK_JUMP", "GET_ANGRY", "LIP_SYNC", "HEAD_TRACKING", "SPAWN"};

// Unused places in List are zero, which is also NPCANIM_NONE, so only Count tells where the
// substitutes end. A row can hold four at most.
struct npcanim_subst
{
    s32 Type;
    s32 Count;
    s32 List[4];
};

// Within a row the order is the preference. Rows refer to each other, as IDLE and COMBAT_IDLE do,
// so each row spells out its full list; following substitutes of substitutes would go round in
// circles. The search stops at the first row of a type, so a second row for it would have no
// effect. A type without a row, such as ATTACK, has no substitutes.
const npcanim_subst s_NPCAnimSubstitutes[] = {
    {NPCANIM_IDLE, 1, {NPCANIM_COMBAT_IDLE}},
    {NPCANIM_IDLEANIM, 3, {NPCANIM_IDLE, NPCANIM_COMBAT_IDLEANIM, NPCANIM_COMBAT_IDLE}},
    {NPCANIM_COMBAT_IDLE, 2, {NPCANIM_ALERT_IDLE, NPCANIM_IDLE}},
    {NPCANIM_WALK, 3, {NPCANIM_JOG, NPCANIM_RUN, NPCANIM_FLY}},
    {NPCANIM_JOG, 3, {NPCANIM_RUN, NPCANIM_WALK, NPCANIM_FLY}},
    {NPCANIM_RUN, 3, {NPCANIM_JOG, NPCANIM_WALK, NPCANIM_FLY}},
    {NPCANIM_STRAFE_BACK, 1, {NPCANIM_STRAFE_BACK_FAST}},
    {NPCANIM_STRAFE_BACK_FAST, 1, {NPCANIM_STRAFE_BACK}},
    {NPCANIM_FALL, 1, {NPCANIM_IDLE}},
    {NPCANIM_EVADE_BACK, 3, {NPCANIM_EVADE_LEFT, NPCANIM_EVADE_RIGHT, NPCANIM_EVADE_FORWARD}},
    {NPCANIM_EVADE_FORWARD, 3, {NPCANIM_EVADE_RIGHT, NPCANIM_EVADE_LEFT, NPCANIM_EVADE_BACK}},
    {NPCANIM_EVADE_LEFT, 3, {NPCANIM_EVADE_FORWARD, NPCANIM_EVADE_BACK, NPCANIM_EVADE_RIGHT}},
    {NPCANIM_EVADE_RIGHT, 3, {NPCANIM_EVADE_BACK, NPCANIM_EVADE_FORWARD, NPCANIM_EVADE_LEFT}},
    {NPCANIM_FLINCH_BACK, 1, {NPCANIM_FLINCH_FORWARD}},
    {NPCANIM_FLINCH_FORWARD, 1, {NPCANIM_FLINCH_BACK}},
    {NPCANIM_STRONG_FLINCH, 2, {NPCANIM_FLINCH_FORWARD, NPCANIM_FLINCH_BACK}},
    {NPCANIM_DEATH_BACK, 1, {NPCANIM_DEATH_FORWARD}},
    {NPCANIM_DEATH_FORWARD, 1, {NPCANIM_DEATH_BACK}},
    {NPCANIM_ALERT_IDLE, 3, {NPCANIM_ALERT_HALF, NPCANIM_COMBAT_IDLE, NPCANIM_IDLE}},
    {NPCANIM_ATTACK_HIT_RECOVER, 4, {NPCANIM_RUN, NPCANIM_JOG, NPCANIM_WALK, NPCANIM_FLY}},
    {NPCANIM_ATTACK_MISS_RECOVER, 4, {NPCANIM_RUN, NPCANIM_JOG, NPCANIM_WALK, NPCANIM_FLY}},
    {NPCANIM_ALERT_HALF, 3, {NPCANIM_ALERT_IDLE, NPCANIM_COMBAT_IDLE, NPCANIM_IDLE}},
    {NPCANIM_ALERT_WALK, 4, {NPCANIM_JOG, NPCANIM_WALK, NPCANIM_RUN, NPCANIM_FLY}},
    {NPCANIM_RANGED_IDLE, 3, {NPCANIM_COMBAT_IDLE, NPCANIM_ALERT_IDLE, NPCANIM_IDLE}},
    {NPCANIM_ARMORED_STRONG_FLINCH, 2, {NPCANIM_STRONG_FLINCH, NPCANIM_ARMORED_FLINCH}},
};

// Upper bound of records read from one table.
constexpr s32 NPCANIM_MAX_ROWS = 1 << 16;
} // namespace

// These are the values a record keeps for columns its table lacks, which is why the two scalars
// start at 1 and the rest at 0.
NPCAnimInfo::NPCAnimInfo()
    : m_AnimType(0), m_NoiseLevel(0.0f), m_YawRate(0.0f), m_BlendFactor(0.0f), m_AnimRotation(0.0f),
      m_SpeedScalar(1.0f), m_DistanceScalar(1.0f), m_JumpOffset(0.0f, 0.0f, 0.0f), m_AnimMode(0), m_Flags(0)
{
    m_Name[0] = 0;
}

void NPCAnimInfo::SetName(const char* pName)
{
    // A null name becomes an empty one. The terminator is set by hand because a bounded copy need
    // not write one when the source fills the space: a name of 80 characters keeps its first 63.
    q_strncpy(m_Name, pName ? pName : "", NPCANIM_NAME_SIZE - 1);
    m_Name[NPCANIM_NAME_SIZE - 1] = 0;
}

const char* npcanim_GetTypeName(s32 Type)
{
    // An index out of range gives an empty string instead of null, so the result can be printed or
    // compared directly.
    if (Type < 0 || Type >= NPCANIM_TYPE_COUNT)
        return "";
    return s_NPCAnimTypeNames[Type];
}

s32 npcanim_GetTypeIndex(const char* pName)
{
    if (!pName)
        return 0;
    // Zero is also the index of NONE, so a caller can't tell an unknown name from a real "NONE".
    // Case counts here, unlike in table names: "RUN" gives 8, "run" gives 0.
    s32 Found = 0;
    for (s32 i = 0; i < NPCANIM_TYPE_COUNT; i++)
        if (std::strcmp(s_NPCAnimTypeNames[i], pName) == 0)
            Found = i;
    return Found;
}

// The result points into the static table: it is not to be freed, and only the first *pCount
// entries mean anything. EVADE_LEFT, for example, gives 3 with forward, back and right in that
// order. A type without a row gives null and a count of 0; pCount itself may be null.
const s32* npcanim_GetSubstitutes(s32 Type, s32* pCount)
{
    for (const npcanim_subst& S : s_NPCAnimSubstitutes)
        if (S.Type == Type)
        {
            if (pCount)
                *pCount = S.Count;
            return S.List;
        }
    if (pCount)
        *pCount = 0;
    return nullptr;
}

//------------------------------------------------------------------ the list file
//
// "%sAnims.Info" is a typed text property file of any number of tables (names
// compared without regard to case; other tables are skipped):
//   "AnimList": AnimName:s AnimType:s YawRate:f BlendFactor:f SpeedScalar:f
//               DistanceScalar:f AnimRotation:f NoiseLevel:f Flags:d AnimMode:d
//               one animation per row, appended in order (several tables append);
//               names are cut to 63 characters, unknown type names give NONE.
//   "AnimFileName": FileName:s, first row only: the animation group's name.
//   "AnimTransitionTable": CurrentAnim:s Transition1:s Transition2:s NextAnim:s
//               Flags:d; names are looked up among the animations read so far
//               (exact case); a name that matches none means none.
// A column missing from a table is not read: the record keeps its default.

namespace
{
// The typed reader insists that every record of a table makes the same calls:
// the columns present are decided once per table.
void npcanim_FindColumns(text_in& In, const char* const* pNames, s32 Count, bool* pPresent)
{
    // A negative field index means the column is missing. The flags follow the order of pNames,
    // and pPresent must have room for Count of them.
    for (s32 i = 0; i < Count; i++)
        pPresent[i] = In.FindField(pNames[i]) >= 0;
}
} // namespace

s32 npcanim_RecordCount(text_in& In)
{
    // A negative count stands for a header that declares none, which means a single record. The
    // declared count is not relied on alone: 5000 records declared with room for 12 gives 12.
    s32 n = In.GetHeaderCount();
    if (n < 0)
        n = 1;
    return n < In.GetRecordRoom() ? n : In.GetRecordRoom();
}

// Adds to whatever Set already holds. The result counts animation rows only, so a list with
// nothing but a file name or transitions returns 0.
s32 npcanim_ReadList(text_in& In, NPCAnimSet& Set, const char* pWhere)
{
    qcontext Scope("npcanim_ReadList");
    s32 Added = 0;
    static const char* const s_ListCols[10] = {"AnimName", "AnimType", "YawRate", "BlendFactor", "SpeedScalar",
                                               "DistanceScalar", "AnimRotation", "NoiseLevel", "Flags", "AnimMode"};
    static const char* const s_TransCols[5] = {"CurrentAnim", "Transition1", "Transition2", "NextAnim", "Flags"};
    while (In.ReadHeader())
    {
        const char* pTable = In.GetHeaderName();
        // A table without fields would read empty records without end.
        if (In.GetFieldCount() <= 0)
            continue;
        if (q_stricmp(pTable, "AnimList") == 0)
        {
            // Each flag belongs to the column at the same place in s_ListCols, so P[8] is Flags.
            // Reordering the names means renumbering the tests below.
            bool P[10];
            npcanim_FindColumns(In, s_ListCols, 10, P);
            const s32 Rows = npcanim_RecordCount(In);
            // Reading stops at the first of three limits: the bounded record count, 65536 rows, or
            // a record that can't be read.
            for (s32 r = 0; r < Rows && r < NPCANIM_MAX_ROWS && In.ReadFields(); r++)
            {
                // Both buffers are cleared for each row, so a missing column gives an empty string
                // and not the text of the row before. An empty type name matches no entry and
                // becomes NONE.
                char Name[TEXTIN_MAX_STRING + 1] = {};
                char Type[TEXTIN_MAX_STRING + 1] = {};
                // The record is allocated on its own because the set keeps it: AddAnim takes it
                // over, and nothing between here and there leaves the loop.
                NPCAnimInfo* pInfo = new NPCAnimInfo;
                if (P[0])
                    In.GetString("AnimName", Name, sizeof(Name));
                if (P[1])
                    In.GetString("AnimType", Type, sizeof(Type));
                if (P[2])
                    In.GetF32("YawRate", pInfo->m_YawRate);
                if (P[3])
                    In.GetF32("BlendFactor", pInfo->m_BlendFactor);
                if (P[4])
                    In.GetF32("SpeedScalar", pInfo->m_SpeedScalar);
                if (P[5])
                    In.GetF32("DistanceScalar", pInfo->m_DistanceScalar);
                if (P[6])
                    In.GetF32("AnimRotation", pInfo->m_AnimRotation);
                if (P[7])
                    In.GetF32("NoiseLevel", pInfo->m_NoiseLevel);
                if (P[8])
                    In.GetS32("Flags", pInfo->m_Flags);
                if (P[9])
                    In.GetS32("AnimMode", pInfo->m_AnimMode);
                pInfo->SetName(Name);
                // A row with an unknown type is still added and counted, as NONE, so its animation
                // can be found by name for the transitions.
                pInfo->m_AnimType = npcanim_GetTypeIndex(Type);
                Set.AddAnim(pInfo);
                Added++;
            }
        }
        else if (q_stricmp(pTable, "AnimFileName") == 0)
        {
            if (In.FindField("FileName") < 0)
                continue;
            // With no records, or a first one that can't be read, the set keeps the file name it
            // had.
            if (npcanim_RecordCount(In) > 0 && In.ReadFields())
            {
                char File[TEXTIN_MAX_STRING + 1] = {};
                if (In.GetString("FileName", File, sizeof(File)))
                    Set.SetFileName(File);
            }
        }
        else if (q_stricmp(pTable, "AnimTransitionTable") == 0)
        {
            bool P[5];
            npcanim_FindColumns(In, s_TransCols, 5, P);
            const s32 Rows = npcanim_RecordCount(In);
            for (s32 r = 0; r < Rows && r < NPCANIM_MAX_ROWS && In.ReadFields(); r++)
            {
                // All four start as null, so a column that is missing, empty or names an unknown
                // animation passes null to AddTransition; the row itself is added all the same.
                NPCAnimInfo* pAnims[4] = {};
                // The loop depends on the first four entries of s_TransCols being the animation
                // names in the order AddTransition takes them; Flags, the fifth, is read
                // separately.
                for (s32 c = 0; c < 4; c++)
                {
                    char Name[TEXTIN_MAX_STRING + 1] = {};
                    // The order of the tests matters: an absent column is never asked for, and an
                    // empty name is not looked up, so it can't match a record that has no name.
                    if (P[c] && In.GetString(s_TransCols[c], Name, sizeof(Name)) && Name[0])
                        pAnims[c] = Set.FindAnimByName(Name);
                }
                s32 Flags = 0;
                if (P[4])
                    In.GetS32("Flags", Flags);
                Set.AddTransition(pAnims[0], pAnims[1], pAnims[2], pAnims[3], Flags);
            }
        }
    }
    // Problems neither stop the reading nor change the result; they are reported once at the end
    // with their number and the last message. A positive return therefore does not mean that the
    // list was free of errors.
    if (In.GetErrorCount() > 0)
        q_DebugMsg("npcanim_ReadList: \"%s\": %d problems in the animation list (last: %s)\n", pWhere ? pWhere : "",
                   In.GetErrorCount(), In.GetLastError());
    return Added;
}
