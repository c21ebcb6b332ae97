// NPCObject: the creature definitions of "AI/CreatureList.Info" and how a
// creature's row is applied to the NPC and its controllers.
#include "Support/NPC/NPCObject/NPCObject.h"

#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Quendle/Auxiliary/Parsing/ValueRange.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/AI/StateController.h"
#include "q_debug.h"
#include "q_context.h"
#include "q_plus.h"

#include <cstddef>
#include <cstring>

// "CreatureList.Info" is a typed text property file. Every table named
// "CreatureList" (any letter case) is read; other tables are skipped. Columns,
// in order: CreatureName:s StateList:s AnimList:s DeathFx:s DeathAudio:s
// StatInfo:s MaxHitPoints:f HitsTillAngry:d WeaponGeom:s RangedGeom:s
// ShieldGeom:s ThrownGeom:s HeldAmmoGeom:s Scale:f MinCameraDist:f
// ArmorFactor:f SkidFactor:f PersonalSpace:f DefaultCP:d. Strings keep their
// first 63 characters. A column missing from a table leaves its value as the
// previous row (or the table's start) left it: at each table's start the
// geometry, effect and sound names are "NONE" and the two integers 0; the
// string buffers of the name, lists and statistics are cleared once per file,
// and the floats start at the NPC's constructor defaults. A row's hit points
// and courage points are held within an NPC's ranges (NPCObject.h) when the
// row is applied, or, without a creature name (the data tool), on every row.

namespace
{
constexpr s32 CREATURE_MAX_ROWS = 1 << 16;

struct creature_column
{
    const char* pName;
    char Type; // 's', 'f' or 'd'
    size_t Offset;
};

#define CREATURE_COL(Name, Type) {#Name, Type, offsetof(creature_def, Name)}
const creature_column s_CreatureColumns[] = {
    CREATURE_COL(CreatureName, 's'), CREATURE_COL(StateList, 's'),     CREATURE_COL(AnimList, 's'),
    CREATURE_COL(DeathFx, 's'),      CREATURE_COL(DeathAudio, 's'),    CREATURE_COL(StatInfo, 's'),
    CREATURE_COL(MaxHitPoints, 'f'), CREATURE_COL(HitsTillAngry, 'd'), CREATURE_COL(WeaponGeom, 's'),
    CREATURE_COL(RangedGeom, 's'),   CREATURE_COL(ShieldGeom, 's'),    CREATURE_COL(ThrownGeom, 's'),
    CREATURE_COL(HeldAmmoGeom, 's'), CREATURE_COL(Scale, 'f'),         CREATURE_COL(MinCameraDist, 'f'),
    CREATURE_COL(ArmorFactor, 'f'),  CREATURE_COL(SkidFactor, 'f'),    CREATURE_COL(PersonalSpace, 'f'),
    CREATURE_COL(DefaultCP, 'd'),
};
#undef CREATURE_COL
constexpr s32 CREATURE_COLUMN_COUNT = static_cast<s32>(sizeof(s_CreatureColumns) / sizeof(s_CreatureColumns[0]));
static_assert(CREATURE_COLUMN_COUNT == 19, "nineteen creature columns");

void creature_SetText(char* pOut, const char* pText)
{
    q_strncpy(pOut, pText, NPC_CREATURE_TEXT - 1);
    pOut[NPC_CREATURE_TEXT - 1] = 0;
}
} // namespace

s32 creature_ReadTable(text_in& In, const char* pName, creature_apply_fn Apply, void* pUser, const char* pWhere)
{
    qcontext Scope("creature_ReadTable");
    creature_def Row; // floats start at the constructor's defaults
    s32 Applied = 0;
    while (In.ReadHeader())
    {
        if (q_stricmp(In.GetHeaderName(), "CreatureList") != 0 || In.GetFieldCount() <= 0)
            continue;
        for (char* p : {Row.DeathFx, Row.DeathAudio, Row.WeaponGeom, Row.RangedGeom, Row.ShieldGeom, Row.ThrownGeom,
                        Row.HeldAmmoGeom})
            creature_SetText(p, "NONE");
        Row.HitsTillAngry = 0;
        Row.DefaultCP = 0;
        // The typed reader wants the same calls for every record: decide once per table.
        bool bPresent[CREATURE_COLUMN_COUNT];
        for (s32 c = 0; c < CREATURE_COLUMN_COUNT; c++)
            bPresent[c] = In.FindField(s_CreatureColumns[c].pName) >= 0;
        const s32 Rows = npcanim_RecordCount(In);
        for (s32 r = 0; r < Rows && r < CREATURE_MAX_ROWS && In.ReadFields(); r++)
        {
            for (s32 c = 0; c < CREATURE_COLUMN_COUNT; c++)
            {
                if (!bPresent[c])
                    continue;
                const creature_column& Col = s_CreatureColumns[c];
                u8* pField = reinterpret_cast<u8*>(&Row) + Col.Offset;
                if (Col.Type == 's')
                {
                    char Text[TEXTIN_MAX_STRING + 1] = {};
                    if (In.GetString(Col.pName, Text, sizeof(Text)))
                        creature_SetText(reinterpret_cast<char*>(pField), Text);
                }
                else if (Col.Type == 'f')
                    In.GetF32(Col.pName, *reinterpret_cast<f32*>(pField));
                else
                    In.GetS32(Col.pName, *reinterpret_cast<s32*>(pField));
            }
            const bool bApplied = pName && std::strcmp(Row.CreatureName, pName) == 0;
            if (bApplied || !pName)
            {
                qstring Who;
                Who.Format("creature \"%s\"", q_printable(Row.CreatureName).Get());
                const parse_value_source Where = {"creature_ReadTable", pWhere, Who.Get()};
                parse_HoldF32(Where, "MaxHitPoints", Row.MaxHitPoints, NPC_MIN_HIT_POINTS, NPC_MAX_HIT_POINTS);
                parse_HoldS32(Where, "DefaultCP", Row.DefaultCP, 0, NPC_MAX_COURAGE_POINTS);
            }
            if (bApplied)
            {
                Applied++;
                if (Apply)
                    Apply(Row, pUser);
            }
        }
    }
    if (In.GetErrorCount() > 0)
        q_DebugMsg("creature_ReadTable: \"%s\": %d problems in the creature table (last: %s)\n", pWhere ? pWhere : "",
                   In.GetErrorCount(), In.GetLastError());
    return Applied;
}

void NPCObject::ApplyCreatureRowThunk(const creature_def& Row, void* pUser)
{
    static_cast<NPCObject*>(pUser)->ApplyCreatureRow(Row);
}

void NPCObject::ApplyCreatureRow(const creature_def& Row)
{
    m_SkidFactor = Row.SkidFactor;
    m_PersonalSpace = Row.PersonalSpace;
    m_ArmorFactor = Row.ArmorFactor;
    SetProp(NPC_PROP_THROWN, Row.ThrownGeom);
    if (m_pStateController)
        m_pStateController->LoadStateList(Row.StateList);
    m_StateListName = Row.StateList;
    m_AnimListName = Row.AnimList;
    m_DeathFx = Row.DeathFx;
    m_DeathAudio = Row.DeathAudio;
    if (m_pStateController)
    {
        m_pStateController->SetMinCameraDist(Row.MinCameraDist);
        m_pStateController->SetHitsTillAngry(Row.HitsTillAngry);
    }
    m_Scale = Row.Scale;
    m_MaxHitPoints = Row.MaxHitPoints;
    m_CouragePoints = Row.DefaultCP;
}

void NPCObject::LoadCreatureDefinition()
{
    qcontext Scope("NPCObject::LoadCreatureDefinition");
    rhandle h;
    g_RscMgr.SetRHandleName(&h, "AI/CreatureList.Info");
    text_in* pIn = static_cast<text_in*>(g_RscMgr.LockRHandle(&h));
    if (pIn)
    {
        pIn->Rewind();
        creature_ReadTable(*pIn, GetCreatureTypeName(m_CreatureType), ApplyCreatureRowThunk, this,
                           "AI/CreatureList.Info");
        pIn->Rewind();
        g_RscMgr.UnlockRHandle(&h);
    }
    if (m_pPhysController)
    {
        const s32 C = m_CreatureCategory;
        m_pPhysController->m_MoveType = C == 11 ? 2 : ((C == 5 || C == 20) ? 1 : 0);
        m_pPhysController->SetupAnimations(m_AnimListName);
        char_anim_player* pPlayer = m_pPhysController->GetAnimPlayer();
        pPlayer->m_Scale = m_Scale;
        pPlayer->SetDirty();
    }
    g_RscMgr.ReleaseRHandle(&h);
}
