// globals: defaults, level data with the managers' blocks that follow it, the
// property table, the opening-cinema request and the AI event route.
#include "Support/Characters/Globals/Globals.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/Render/CameraMgr/CameraMgr.h"
#include "Support/Render/GameLib/LightingMgr.h"
#include "Support/World/AIManager/AIManager.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_plus.h"

#include <algorithm>

// Holds the settings of a level as a whole, such as fog, start position, quest count and opening
// cinema, and is the way in to the managers that hold the rest. Import restores the defaults,
// reads the object's own keys and hands the same reader to three managers in a fixed order.
// Property calls try the object's own names and offer the others to those managers in turn.
// Activation and reset both ask for the opening cinema, and a flag keeps activation from asking
// twice. The newest object publishes itself in g_pGlobals.
globals* g_pGlobals = nullptr;
s32 globals::s_LiveCount = 0;

namespace
{
// The index of a "<pBase>\Layer %d" name within Count, or -1.
s32 globals_LayerIndex(const char* pName, const char* pBase, s32 Count)
{
    // Compares with formatted numbers instead of parsing, so just the plain decimal form matches.
    // With a Count of 3, "Layer 2" gives 2, while "Layer 3", "Layer 02" and "Layer List Count"
    // give -1.
    const s32 n = q_strlen(pBase);
    if (q_strncmp(pName, pBase, n) != 0 || q_strncmp(pName + n, "\\Layer ", 7) != 0)
        return -1;
    for (s32 i = 0; i < Count; i++)
        if (q_strcmp(pName + n + 7, qfs("%d", i).Get()) == 0)
            return i;
    return -1;
}

// New entries are empty strings; when the list shrinks, the first Count entries are kept in order.
void globals_ResizeLayers(qarray<qstring>& List, s32 Count)
{
    while (List.GetCount() < Count)
        List.Append(qstring());
    if (List.GetCount() > Count)
    {
        qarray<qstring> Kept;
        for (s32 i = 0; i < Count; i++)
            Kept.Append(List[i]);
        List = Kept;
    }
}

// The channel of a "Lights\Channel %d\<pLeaf>" path (with an optional colour component after it), or -1.
s32 globals_Channel(const char* pName, const char* pLeaf, const char** ppBase)
{
    // "Lights\Channel 3\Ambient Light" returns 3 and points *ppBase at that path without any
    // component after it. On -1 *ppBase is left alone, so callers read it only after a channel was
    // found.
    if (q_strncmp(pName, "Lights\\Channel ", 15) != 0)
        return -1;
    for (s32 c = 0; c < 8; c++)
    {
        // Static because *ppBase still points into it after the return. A path is formatted when
        // first needed; an empty first character marks one not yet made.
        static char s_Base[8][3][64];
        const char* Leaves[3] = {"Ambient Light", "Shadow Ambient", "Shadow Alpha"};
        for (s32 l = 0; l < 3; l++)
        {
            if (q_strcmp(pLeaf, Leaves[l]) != 0)
                continue;
            if (s_Base[c][l][0] == 0)
                q_sprintf(s_Base[c][l], 64, "Lights\\Channel %d\\%s", c, Leaves[l]);
            const s32 n = q_strlen(s_Base[c][l]);
            if (q_strncmp(pName, s_Base[c][l], n) == 0 && (pName[n] == 0 || pName[n] == '\\'))
            {
                *ppBase = s_Base[c][l];
                return c;
            }
        }
    }
    return -1;
}

// A colour path: the whole colour or one of its components.
bool globals_IsColorPath(const char* pName, const char* pBase)
{
    // The character after the base must be the end or a backslash, so "View\Fog Colors" does not
    // pass for "View\Fog Color".
    const s32 n = q_strlen(pBase);
    return q_strncmp(pName, pBase, n) == 0 && (pName[n] == 0 || pName[n] == '\\');
}
} // namespace

// Sets neutral values; the working defaults come from SetDefaults. The object replaces any earlier
// one in g_pGlobals at once.
globals::globals()
    : m_StartPosition(0, 0, 0), m_StartYaw(0.0f), m_FogColor(0, 0, 0, 0), m_FogStart(0.0f), m_FogEnd(0.0f),
      m_bFogEnabled(TRUE), m_OpeningCinema(0), m_NumQuests(0), m_bOpeningCinemaRequested(FALSE)
{
    m_LevelName[0] = 0;
    m_FlagsA |= OBJECT_FLAG_A_MARKER;
    g_pGlobals = this;
    s_LiveCount++;
}

globals::~globals()
{
    // Another globals object may have been made since: only our own publication is withdrawn.
    if (g_pGlobals == this)
        g_pGlobals = nullptr;
    s_LiveCount--;
}

// A null name is stored as an empty one. The last byte is zeroed after the copy, so a name cut to
// fit still ends properly.
void globals::SetLevelName(const char* pName)
{
    q_strncpy(m_LevelName, pName ? pName : "", GLOBALS_OWN_LEVEL_NAME_SIZE - 1);
    m_LevelName[GLOBALS_OWN_LEVEL_NAME_SIZE - 1] = 0;
}

// Runs at init and again at each import, so a second import inherits none of these values from the
// first. The layer lists and the managers' settings are not reset here.
void globals::SetDefaults()
{
    SetName("GlobalsObject");
    m_StartPosition = vector3(0, 0, 0);
    m_StartYaw = 0.0f;
    m_FogColor = qcolor(90, 90, 170, 255);
    m_FogStart = 2000.0f;
    m_FogEnd = 130000.0f;
    m_bFogEnabled = TRUE;
    m_NumQuests = 0;
    SetLevelName("unnamed level");
    m_OpeningCinema = 0;
    // Lets the next activation ask for the cinema again.
    m_bOpeningCinemaRequested = FALSE;
}

void globals::OnInit()
{
    object::OnInit();
    SetDefaults();
    m_FlagsC |= OBJECT_FLAG_C_SAVE;
}

// The cinema may be deactivated, hence this kind of lock, and its logic is switched on before the
// start is requested. The flag is set only when the object was found, so after a failed attempt
// OnObjectActivate tries again.
void globals::RequestOpeningCinema()
{
    object* pCinema = g_ObjMgr.LockObjectEvenIfDeactivated(m_OpeningCinema);
    if (!pCinema)
        return;
    pCinema->SetLogicOff(FALSE);
    cinema::RequestStart(pCinema);
    m_bOpeningCinemaRequested = TRUE;
}

// Unlike activation, a reset requests the cinema whatever the flag says, so an opening already
// requested is requested anew.
void globals::OnReset()
{
    g_AIManager.Reset();
    g_CameraMgr.OnLevelReset();
    RequestOpeningCinema();
}

void globals::OnObjectActivate()
{
    if (!m_bOpeningCinemaRequested)
        RequestOpeningCinema();
    object::OnObjectActivate();
}

void globals::OnAdvanceLogic(f32) { qcontext Scope("globals::OnAdvanceLogic"); }
void globals::OnExport(bin_out&) {}
void globals::RenderDebug() {}
void globals::Render() {}

s32 globals::OnMessage(obj_message* pMessage) { return g_AIManager.SendEvent(pMessage) ? 1 : 0; }

// Record keys (absent keys keep the defaults): "WembleStartYaw" (f, radians),
// "WembleStartPos" (3 f), "FogColor" (4 d: R, G, B, A), "FogStart", "FogEnd"
// (f), "FogEnabled" (d), "LevelName" (s, 31 characters kept), "OpeningCinema"
// (g), "Number of Quests" (d), "Ambient0" .. "Ambient7" (4 d each, to the
// lighting manager's channels). Then the AI manager's, the conversations' and
// the camera manager's blocks follow, each behind its own header.
void globals::OnImport(bin_in& In)
{
    qcontext Scope("globals::OnImport");
    SetDefaults();
    In.GetF32("WembleStartYaw", m_StartYaw);
    In.GetVector3("WembleStartPos", m_StartPosition);
    In.GetColor("FogColor", m_FogColor);
    In.GetF32("FogStart", m_FogStart);
    In.GetF32("FogEnd", m_FogEnd);
    In.GetBool("FogEnabled", m_bFogEnabled);
    char Name[BININ_STRING_SIZE];
    if (In.GetString("LevelName", Name, BININ_STRING_SIZE))
        SetLevelName(Name);
    u64 Cinema = 0;
    if (In.GetGuid("OpeningCinema", Cinema))
        m_OpeningCinema = Cinema;
    In.GetS32("Number of Quests", m_NumQuests);
    for (s32 c = 0; c < 8; c++)
    {
        // A channel without a key keeps the ambient the lighting manager already holds, since
        // SetDefaults does not reset it.
        qcolor Ambient;
        if (In.GetColor(qfs("Ambient%d", c).Get(), Ambient))
            g_LightingMgr.SetChannelAmbient(Ambient, c);
    }
    // The blocks are read one after another from the same reader, so these calls must keep the
    // order the blocks have in the level data.
    g_AIManager.OnImport(In);
    g_ConversationMgr.OnImport(In);
    g_CameraMgr.OnImport(In);
}

namespace
{
// The level's objects as the checks see them: the player (made at the level's
// start, under its fixed GUID) is one of them.
s32 (*s_pGlobalsObjectType)(guid) = nullptr;
// The checks take a plain function pointer, which cannot carry the level's lookup with it, so that
// lookup is parked in s_pGlobalsObjectType during the call. The player is answered before the
// lookup is asked.
s32 globals_ObjectOrPlayer(guid G)
{
    if (G == PLAYER_GUID)
        return WEMBLE_TYPE;
    return s_pGlobalsObjectType ? s_pGlobalsObjectType(G) : 0;
}
} // namespace

// Runs the checks of the opening cinema, the managers and the cinema objects against one lookup,
// which gives an object's type or a negative number when the level lacks it.
void globals_CheckReferences(guid OpeningCinema, const char* pLevelName, s32 (*LevelObjectType)(guid))
{
    s_pGlobalsObjectType = LevelObjectType;
    // Without a lookup this stays null: the opening cinema and the cinema objects are then
    // skipped, while the two managers are still called and receive the null.
    s32 (*ObjectType)(guid) = LevelObjectType ? globals_ObjectOrPlayer : nullptr;
    if (OpeningCinema != 0 && ObjectType)
    {
        const s32 Type = ObjectType(OpeningCinema);
        if (Type != CINEMA_TYPE)
            q_DebugMsg("globals::OnImport: the opening cinema names object %08X_%08X, %s: no cinema opens the level\n",
                       guid_Hi(OpeningCinema), guid_Lo(OpeningCinema),
                       Type < 0 ? "which the level lacks" : "which is no cinema");
    }
    g_AIManager.CheckReferences(ObjectType, &g_ConversationMgr.GetConversationNameList());
    g_ConversationMgr.CheckReferences(ObjectType, pLevelName);
    // The condition does not change inside the loop; it skips the walk when there is no lookup.
    // The walk ends at the null result, and Slot++ moves the search past the cinema just checked.
    for (s32 Slot = 0; ObjectType;)
    {
        object* p = g_ObjMgr.FindNextOfType(&Slot, CINEMA_TYPE);
        if (!p)
            break;
        static_cast<cinema*>(p)->CheckParticipants(ObjectType);
        Slot++;
    }
    // The lookup is the caller's and is dropped here. Were ObjectType called later, it would give
    // 0 for everything but the player.
    s_pGlobalsObjectType = nullptr;
}

// Of its own names the object lists just the opening cinema here; fog, light and layer names are
// answered without being listed by it.
void globals::EnumerateProperties(prop_enum& List)
{
    g_AIManager.EnumerateProperties(List);
    if (!prop_IsSavedOnly())
        g_CameraMgr.EnumProperties(List);
    List.AddObjectRef("Opening Cinema", CINEMA_TYPE, 1, 0x00, 0);
}

qbool globals::SetProperty(const char* pName, const prop_query& Query)
{
    if (!pName)
        return FALSE;
    qarray<qstring>* Lists[2] = {&m_InitialLoadLayers, &m_InitialResourceLayers};
    const char* ListNames[2] = {"Initial Load Layers", "Initial Resource Layers"};
    for (s32 l = 0; l < 2; l++)
    {
        if (q_strcmp(pName, qfs("%s\\Layer List Count", ListNames[l]).Get()) == 0)
        {
            if (Query.Kind != PROP_TYPE_INT)
                return FALSE;
            // A negative count empties the list. The count must be set before the entries: while
            // the list holds 2, "Layer 2" is out of range for globals_LayerIndex and is not
            // stored.
            globals_ResizeLayers(*Lists[l], std::max(Query.Data.Int, 0));
            return TRUE;
        }
        const s32 i = globals_LayerIndex(pName, ListNames[l], Lists[l]->GetCount());
        if (i >= 0)
        {
            if (Query.Kind != PROP_TYPE_STRING && Query.Kind != PROP_TYPE_LAYER_NAME)
                return FALSE;
            (*Lists[l])[i] = Query.Data.Text;
            return TRUE;
        }
    }
    if (q_strcmp(pName, "Name") == 0)
        SetName(Query.Data.Text); // and on to the managers, whose answer stands
    else if (q_strcmp(pName, "View\\Fog Start") == 0 || q_strcmp(pName, "View\\Fog End") == 0)
    {
        // Index 9 is the S of Start or the E of End.
        if (Query.Kind != PROP_TYPE_FLOAT)
            return FALSE;
        (pName[9] == 'S' ? m_FogStart : m_FogEnd) = Query.Data.Float;
        return TRUE;
    }
    else if (globals_IsColorPath(pName, "View\\Fog Color"))
        return prop_query::ApplyColor(pName, Query, "View\\Fog Color", &m_FogColor);
    else if (q_strcmp(pName, "View\\Fog Enabled") == 0)
    {
        if (Query.Kind != PROP_TYPE_BOOL)
            return FALSE;
        m_bFogEnabled = Query.Data.Bool ? TRUE : FALSE;
        return TRUE;
    }
    else if (globals_IsColorPath(pName, "Lights\\Shadow Ambient"))
    {
        // The path may name a single component, so the present colour is fetched first and the
        // other components survive the write. A path without a channel number stands for channel
        // 0.
        qcolor C = g_LightingMgr.GetChannelShadowAmbient(0);
        if (!prop_query::ApplyColor(pName, Query, "Lights\\Shadow Ambient", &C))
            return FALSE;
        g_LightingMgr.SetChannelShadowAmbient(C, 0);
        return TRUE;
    }
    else
    {
        const char* pBase = nullptr;
        s32 c = globals_Channel(pName, "Ambient Light", &pBase);
        if (c >= 0)
        {
            qcolor C = g_LightingMgr.GetChannelAmbient(c);
            if (!prop_query::ApplyColor(pName, Query, pBase, &C))
                return FALSE;
            g_LightingMgr.SetChannelAmbient(C, c);
            return TRUE;
        }
        c = globals_Channel(pName, "Shadow Ambient", &pBase);
        if (c >= 0)
        {
            qcolor C = g_LightingMgr.GetChannelShadowAmbient(c);
            if (!prop_query::ApplyColor(pName, Query, pBase, &C))
                return FALSE;
            g_LightingMgr.SetChannelShadowAmbient(C, c);
            return TRUE;
        }
        c = globals_Channel(pName, "Shadow Alpha", &pBase);
        // globals_Channel accepts a component after the leaf, but an alpha is a single number, so
        // the name must end with the base.
        if (c >= 0 && pName[q_strlen(pBase)] == 0)
        {
            g_LightingMgr.SetChannelShadowAlpha(Query.Data.Float, c);
            return TRUE;
        }
        if (q_strcmp(pName, "Lights\\Intensity Offset") == 0)
        {
            if (Query.Kind != PROP_TYPE_FLOAT)
                return FALSE;
            // An offset of 5 is stored as 3.
            g_LightingMgr.SetIntensityOffset(std::clamp(Query.Data.Float, -3.0f, 3.0f));
            return TRUE;
        }
        if (q_strcmp(pName, "Level Name") == 0)
        {
            if (Query.Kind != PROP_TYPE_STRING && Query.Kind != PROP_TYPE_LAYER_NAME &&
                Query.Kind != PROP_TYPE_RESOURCE && Query.Kind != PROP_TYPE_ENUM_BY_NAME)
                return FALSE;
            SetLevelName(Query.Data.Text);
            return TRUE;
        }
        if (q_strcmp(pName, "Number of Quests") == 0)
        {
            if (Query.Kind != PROP_TYPE_INT)
                return FALSE;
            m_NumQuests = Query.Data.Int;
            return TRUE;
        }
    }
    // The first manager to take the name ends the search, so the later ones are not asked.
    if (g_AIManager.SetProperty(pName, Query) || g_ConversationMgr.SetProperty(pName, Query) ||
        g_CameraMgr.SetProperty(pName, Query))
        return TRUE;
    if (q_strcmp(pName, "Opening Cinema") == 0)
    {
        if (Query.Kind != PROP_TYPE_OBJECT_REF && Query.Kind != PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES)
            return FALSE;
        // Just the id is stored; the object is looked up when RequestOpeningCinema runs.
        m_OpeningCinema = Query.Data.Guid;
        return TRUE;
    }
    return FALSE;
}

qbool globals::GetProperty(prop_query* pOut, const char* pName)
{
    if (!pOut || !pName)
        return FALSE;
    const qarray<qstring>* Lists[2] = {&m_InitialLoadLayers, &m_InitialResourceLayers};
    const char* ListNames[2] = {"Initial Load Layers", "Initial Resource Layers"};
    for (s32 l = 0; l < 2; l++)
    {
        if (q_strcmp(pName, qfs("%s\\Layer List Count", ListNames[l]).Get()) == 0)
        {
            pOut->SetInt(Lists[l]->GetCount());
            return TRUE;
        }
        const s32 i = globals_LayerIndex(pName, ListNames[l], Lists[l]->GetCount());
        if (i >= 0)
        {
            pOut->SetText(PROP_TYPE_LAYER_NAME, (*Lists[l])[i].Get());
            return TRUE;
        }
    }
    // Nothing is stored under this name; it answers with a fixed enum value of 0.
    if (q_strcmp(pName, "Get Data From Current Wemble--->") == 0)
    {
        pOut->Kind = PROP_TYPE_ENUM;
        pOut->Data.Int = 0;
        return TRUE;
    }
    if (prop_query::AnswerVector3(pName, *pOut, "Wemble Start Position", m_StartPosition))
        return TRUE;
    if (q_strcmp(pName, "Wemble Start Yaw") == 0)
    {
        pOut->SetAngle(m_StartYaw);
        return TRUE;
    }
    if (q_strcmp(pName, "Name") == 0)
    {
        pOut->SetString(GetName());
        return TRUE;
    }
    if (q_strcmp(pName, "View\\Fog Start") == 0 || q_strcmp(pName, "View\\Fog End") == 0)
    {
        pOut->SetFloat(pName[9] == 'S' ? m_FogStart : m_FogEnd);
        return TRUE;
    }
    if (prop_query::AnswerColor(pName, *pOut, "View\\Fog Color", m_FogColor))
        return TRUE;
    if (q_strcmp(pName, "View\\Fog Enabled") == 0)
    {
        pOut->SetBool(m_bFogEnabled);
        return TRUE;
    }
    if (prop_query::AnswerColor(pName, *pOut, "Lights\\Ambient Light", g_LightingMgr.GetChannelAmbient(0)) ||
        prop_query::AnswerColor(pName, *pOut, "Lights\\Shadow Ambient", g_LightingMgr.GetChannelShadowAmbient(0)))
        return TRUE;
    const char* pBase = nullptr;
    s32 c = globals_Channel(pName, "Ambient Light", &pBase);
    // A matched channel path ends here either way, so a component that AnswerColor refuses is not
    // offered to the managers.
    if (c >= 0)
        return prop_query::AnswerColor(pName, *pOut, pBase, g_LightingMgr.GetChannelAmbient(c));
    c = globals_Channel(pName, "Shadow Ambient", &pBase);
    if (c >= 0)
        return prop_query::AnswerColor(pName, *pOut, pBase, g_LightingMgr.GetChannelShadowAmbient(c));
    c = globals_Channel(pName, "Shadow Alpha", &pBase);
    if (c >= 0 && pName[q_strlen(pBase)] == 0)
    {
        pOut->SetFloat(g_LightingMgr.GetChannelShadowAlpha(c));
        return TRUE;
    }
    if (q_strcmp(pName, "Lights\\Intensity Offset") == 0)
    {
        pOut->SetFloat(g_LightingMgr.GetIntensityOffset());
        return TRUE;
    }
    if (q_strcmp(pName, "Level Name") == 0)
    {
        pOut->SetString(m_LevelName);
        return TRUE;
    }
    if (q_strcmp(pName, "Number of Quests") == 0)
    {
        pOut->SetInt(m_NumQuests);
        return TRUE;
    }
    if (q_strcmp(pName, "Opening Cinema") == 0)
    {
        pOut->SetGuid(m_OpeningCinema);
        return TRUE;
    }
    // TRUE with the kind still NONE does not count as an answer. Before each further try pOut is
    // replaced by a fresh query, so nothing left by one candidate reaches the next.
    if (object::GetProperty(pOut, pName) && pOut->Kind != PROP_TYPE_NONE)
        return TRUE;
    *pOut = prop_query();
    if (g_AIManager.GetProperty(pOut, pName) && pOut->Kind != PROP_TYPE_NONE)
        return TRUE;
    *pOut = prop_query();
    if (g_ConversationMgr.GetProperty(pOut, pName) && pOut->Kind != PROP_TYPE_NONE)
        return TRUE;
    *pOut = prop_query();
    // The last to be asked, so its return value is not needed: the kind in the fresh query tells
    // whether it answered.
    g_CameraMgr.GetProperty(pOut, pName);
    return pOut->Kind != PROP_TYPE_NONE ? TRUE : FALSE;
}
