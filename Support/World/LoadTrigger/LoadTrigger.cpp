// load_trigger: the crossing test, the layer requests, the debug teleport,
// level data with its four layer-list blocks, and editor properties.
#include "Support/World/LoadTrigger/LoadTrigger.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_hooktable.h"
#include "q_matrix.h"
#include "q_plus.h"

#include <cmath>

namespace
{
// Zero-initialised, so each hook is null until load_trigger_SetLayerHooks runs; callers here test
// each pointer before using it.
load_trigger_layer_hooks s_LoadTriggerHooks = {};

// Growing appends empty names. Shrinking copies the first Count entries into a new array and
// assigns it back, so a list of five resized to two keeps entries 0 and 1.
void loadtrig_Resize(qarray<qstring>& List, s32 Count)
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

// The four lists by their property names and level-data blocks, in export order.
struct loadtrig_list
{
    const char* pProperty;  // "LoadObjects" ...
    const char* pHeader;    // level-data header
    const char* pField;     // field of each record
};
// The order must match the local Lists arrays in the methods below, which pair entry l here with
// list l there. Property and level-data names differ: "UnloadObjects" is stored under the header
// "UnloadLayer".
const loadtrig_list s_LoadTriggerLists[4] = {
    {"LoadObjects", "LoadLayers", "Layer"},
    {"UnloadObjects", "UnloadLayer", "UnloadLayer"},
    {"LoadResources", "LoadResources", "LoadResources"},
    {"UnloadResources", "UnloadResources", "UnloadResources"},
};
} // namespace

// Replaces the whole table by copy, so a member left null in Hooks drops the one installed before.
// To change a single hook, start from a copy of load_trigger_GetLayerHooks().
void load_trigger_SetLayerHooks(const load_trigger_layer_hooks& Hooks) { s_LoadTriggerHooks = Hooks; }
Q_HOOK_TABLE(load_trigger_layer_hooks);
const load_trigger_layer_hooks& load_trigger_GetLayerHooks() { return s_LoadTriggerHooks; }

load_trigger::load_trigger()
    : m_Teleport(FALSE), m_ApplyToResources(FALSE), m_ApplyToObjects(TRUE), m_Updated(TRUE)
{
}

load_trigger::~load_trigger() = default;

// Puts the flags back to the constructor's values and gives the volume a default box; the four
// layer lists are left as they are.
void load_trigger::OnInit()
{
    object::OnInit();
    m_Teleport = FALSE;
    m_ApplyToResources = FALSE;
    m_ApplyToObjects = TRUE;
    m_Updated = TRUE;
    SetDimensions(vector3(0, 0, 0), 100.0f, 100.0f, 100.0f);
}

// Nothing happens per frame: a crossing is noticed only when a caller passes a move to
// CheckCrossing.
void load_trigger::OnAdvanceLogic(f32) { qcontext Scope("load_trigger::OnAdvanceLogic"); }

// Removals are requested before additions, so a layer named in both an unload and a load list ends
// with the load request. A null hook skips only its own step. The teleport flag is not consulted
// here.
void load_trigger::ApplyLayers()
{
    const load_trigger_layer_hooks& H = s_LoadTriggerHooks;
    for (s32 i = 0; i < m_UnloadObjects.GetCount(); i++)
        if (H.pDeactivateLayer)
            H.pDeactivateLayer(m_UnloadObjects[i].Get());
    for (s32 i = 0; i < m_UnloadResources.GetCount(); i++)
        if (H.pUnloadResources)
            H.pUnloadResources(m_UnloadResources[i].Get());
    for (s32 i = 0; i < m_LoadResources.GetCount(); i++)
        if (H.pLoadResources)
            H.pLoadResources(m_LoadResources[i].Get());
    for (s32 i = 0; i < m_LoadObjects.GetCount(); i++)
        if (H.pActivateLayer)
            H.pActivateLayer(m_LoadObjects[i].Get());
}

// Works in the box's own space, where the middle planes are simply x = 0, y = 0 and z = 0. The
// direction of the move does not matter: crossing back applies the same lists again.
qbool load_trigger::CheckCrossing(const vector3& From, const vector3& To)
{
    // Teleport triggers ignore crossings; their lists go out through Teleport() instead.
    if (m_Teleport)
        return FALSE;
    matrix4 M;
    GetRotationMatrix(M, TRUE);
    // Inverts in place, turning M from local-to-world into world-to-local. A matrix without an
    // inverse, such as one with a zero scale, counts as no crossing.
    if (!M.InvertAffine())
        return FALSE;
    const vector3 A = M.Transform(From), B = M.Transform(To);
    const bbox Local(-m_HalfDimensions, m_HalfDimensions);
    bool bHit = false;
    // Stops at the first hit, so a move through several middle planes still applies the lists
    // once.
    for (s32 Axis = 0; Axis < 3 && !bHit; Axis++)
    {
        const f32 a = A[Axis], b = B[Axis];
        // Also keeps the division below from having a zero divisor.
        if (a == b)
            continue; // parallel to the middle plane (a zero-length move among them)
        // Fraction of the move at which this coordinate reaches zero: from a = -30 to b = 10, t =
        // 30 / 40 = 0.75. Outside 0 to 1 the plane lies before the start or beyond the end; both
        // end points count as crossing.
        const f32 t = -a / (b - a);
        if (t < 0.0f || t > 1.0f)
            continue;
        // The plane is endless but the trigger is not, so the crossing point must also lie within
        // the box on the other axes. A miss here still lets the next axis be tried.
        bHit = Local.Contains(A + (B - A) * t);
    }
    if (bHit)
        ApplyLayers();
    return bHit ? TRUE : FALSE;
}

// Only triggers flagged for teleport respond. Missing hooks skip the layer work, but the player is
// still moved.
void load_trigger::Teleport()
{
    if (!m_Teleport)
        return;
    if (s_LoadTriggerHooks.pApplyLayerLists)
        s_LoadTriggerHooks.pApplyLayerLists(m_LoadObjects, m_UnloadObjects, m_LoadResources, m_UnloadResources);
    // The flush comes before the move, so the layer requests are pushed through before the player
    // is placed at the destination.
    if (s_LoadTriggerHooks.pFlush)
        s_LoadTriggerHooks.pFlush();
    if (object* pPlayer = GetPlayer())
        pPlayer->Move(m_WorldBBox.GetCenter(), FALSE);
}

void load_trigger::OnExport(bin_out& Out)
{
    Out.AddS32("Teleport", m_Teleport ? 1 : 0);
    volume::OnExport(Out);
    const qarray<qstring>* Lists[4] = {&m_LoadObjects, &m_UnloadObjects, &m_LoadResources, &m_UnloadResources};
    for (s32 l = 0; l < 4; l++)
    {
        // A header is written even for an empty list, because OnImport expects four headers in
        // this order.
        Out.AddHeader(s_LoadTriggerLists[l].pHeader, Lists[l]->GetCount());
        for (s32 i = 0; i < Lists[l]->GetCount(); i++)
        {
            // One record per name, matching the single ReadFields call per name in OnImport.
            Out.AddString(s_LoadTriggerLists[l].pField, (*Lists[l])[i].Get());
            Out.AddEndLine();
        }
    }
}

// The record holds "Teleport" (d) and the volume's keys. Four blocks follow,
// each a header with its record count and one record per layer name (one
// string field, at most 511 characters kept): "LoadLayers" ("Layer"),
// "UnloadLayer" ("UnloadLayer"), "LoadResources" ("LoadResources"),
// "UnloadResources" ("UnloadResources"). A block under another name is
// consumed and leaves its list empty; the header's count is bounded by the
// bytes that follow it.
void load_trigger::OnImport(bin_in& In)
{
    qcontext Scope("load_trigger::OnImport");
    In.GetBool("Teleport", m_Teleport);
    volume::OnImport(In);
    qarray<qstring>* Lists[4] = {&m_LoadObjects, &m_UnloadObjects, &m_LoadResources, &m_UnloadResources};
    for (s32 l = 0; l < 4; l++)
    {
        // Cleared before the header is read, so importing again does not append to old names. A
        // missing header ends the import with this list empty and the later ones untouched.
        Lists[l]->Clear();
        if (!In.ReadHeader())
        {
            q_DebugMsg("load_trigger::OnImport: '%s' lacks its \"%s\" block\n", GetName(),
                       s_LoadTriggerLists[l].pHeader);
            return;
        }
        const char* pHeader = In.GetHeaderName();
        // Blocks are matched by position, ignoring case: block l is compared only with entry l,
        // not searched for among the others.
        if (!pHeader || q_stricmp(pHeader, s_LoadTriggerLists[l].pHeader) != 0)
            continue;
        const s32 Count = In.GetHeaderValue();
        for (s32 i = 0; i < Count; i++)
        {
            char Name[LOAD_TRIGGER_LAYER_NAME_SIZE];
            // If the records run out before the count is reached, the names read so far are kept.
            if (!In.ReadFields())
                break;
            // A record without the field still adds an empty name, so list indices stay in step
            // with the records.
            if (!In.GetString(s_LoadTriggerLists[l].pField, Name, LOAD_TRIGGER_LAYER_NAME_SIZE))
                Name[0] = 0;
            Lists[l]->Append(qstring(Name));
        }
    }
}

void load_trigger::EnumerateProperties(prop_enum& List)
{
    volume::EnumerateProperties(List);
    if (prop_IsSavedOnly())
        return;
    List.AddBool("Updated", 0x08);
    List.AddBool("Teleport Object", 0x00);
    const qarray<qstring>* Lists[4] = {&m_LoadObjects, &m_UnloadObjects, &m_LoadResources, &m_UnloadResources};
    for (s32 l = 0; l < 4; l++)
    {
        const char* pList = s_LoadTriggerLists[l].pProperty;
        List.AddHeader(pList, 0x15, 0);
        // The count is listed ahead of the names because SetProperty accepts "Layer n" only for
        // entries that already exist; replaying the properties in this order sizes the list first.
        List.AddInt(qfs("%s\\Layer List Count", pList).Get(), 0x00, 0, -1);
        for (s32 i = 0; i < Lists[l]->GetCount(); i++)
            List.AddLayerName(qfs("%s\\Layer %d", pList, i).Get(), 0x00, 1);
    }
}

qbool load_trigger::SetProperty(const char* pName, const prop_query& Query)
{
    if (!pName)
        return FALSE;
    struct loadtrig_bool
    {
        const char* pName;
        qbool* pValue;
    } Bools[] = {{"Teleport Object", &m_Teleport},
                 {"ApplyToObjects", &m_ApplyToObjects},
                 {"ApplyToResources", &m_ApplyToResources}};
    for (const loadtrig_bool& B : Bools)
        if (q_strcmp(pName, B.pName) == 0)
        {
            if (Query.Kind != PROP_TYPE_BOOL)
                return FALSE;
            *B.pValue = Query.Data.Bool ? TRUE : FALSE;
            return TRUE;
        }
    // Setting this property, whatever its value, clears m_Updated and so turns off the older names
    // below until OnInit sets it again.
    if (q_strcmp(pName, "Updated") == 0)
    {
        m_Updated = FALSE;
        return TRUE;
    }
    if (m_Updated)
    {
        // Names of the older editor: "Load\Layer n" and "Unload\Layer n" append to the lists the switches choose.
        const bool bLoad = q_strncmp(pName, "Load\\Layer ", 11) == 0 && q_stricmp(pName, "Load\\Layer List Count") != 0;
        // The count property shares the "Layer " prefix, so it is excluded by name. The number
        // after the prefix is not read: names are appended in the order they arrive.
        const bool bUnload =
            q_strncmp(pName, "Unload\\Layer ", 13) == 0 && q_stricmp(pName, "Unload\\Layer List Count") != 0;
        // Each name is routed by the switches as they stand when it arrives, so the switches must
        // be set first. Teleport takes precedence over the other two; with all three off, the name
        // is dropped.
        qarray<qstring>* pTarget = nullptr;
        if (m_Teleport)
            pTarget = bLoad ? &m_LoadObjects : (bUnload ? &m_UnloadObjects : nullptr);
        else if (m_ApplyToObjects && !m_ApplyToResources)
            pTarget = bLoad ? &m_LoadObjects : (bUnload ? &m_UnloadObjects : nullptr);
        else if (!m_ApplyToObjects && m_ApplyToResources)
            pTarget = bLoad ? &m_LoadResources : (bUnload ? &m_UnloadResources : nullptr);
        else if (m_ApplyToObjects && m_ApplyToResources)
            pTarget = bLoad ? &m_LoadObjects : (bUnload ? &m_UnloadResources : nullptr);
        if (pTarget)
            pTarget->Append(qstring(Query.Data.Text));
    }
    qarray<qstring>* Lists[4] = {&m_LoadObjects, &m_UnloadObjects, &m_LoadResources, &m_UnloadResources};
    for (s32 l = 0; l < 4; l++)
    {
        const char* pList = s_LoadTriggerLists[l].pProperty;
        if (q_strcmp(pName, qfs("%s\\Layer List Count", pList).Get()) == 0)
        {
            if (Query.Kind != PROP_TYPE_INT)
                return FALSE;
            // A negative count empties the list.
            loadtrig_Resize(*Lists[l], Query.Data.Int < 0 ? 0 : Query.Data.Int);
            return TRUE;
        }
        // Numbering starts at 0: with a count of 3, "LoadObjects\Layer 2" is the last accepted
        // name, and "Layer 3" falls through to the volume.
        for (s32 i = 0; i < Lists[l]->GetCount(); i++)
            if (q_strcmp(pName, qfs("%s\\Layer %d", pList, i).Get()) == 0)
            {
                if (Query.Kind != PROP_TYPE_STRING && Query.Kind != PROP_TYPE_LAYER_NAME)
                    return FALSE;
                (*Lists[l])[i] = Query.Data.Text;
                return TRUE;
            }
    }
    return volume::SetProperty(pName, Query);
}

qbool load_trigger::GetProperty(prop_query* pOut, const char* pName)
{
    if (!pOut || !pName)
        return FALSE;
    if (q_strcmp(pName, "Teleport Object") == 0)
    {
        pOut->SetBool(m_Teleport);
        return TRUE;
    }
    if (q_strcmp(pName, "Updated") == 0)
    {
        // Reads as FALSE whatever m_Updated holds.
        pOut->SetBool(FALSE);
        return TRUE;
    }
    const qarray<qstring>* Lists[4] = {&m_LoadObjects, &m_UnloadObjects, &m_LoadResources, &m_UnloadResources};
    for (s32 l = 0; l < 4; l++)
    {
        const char* pList = s_LoadTriggerLists[l].pProperty;
        if (q_strcmp(pName, qfs("%s\\Layer List Count", pList).Get()) == 0)
        {
            pOut->SetInt(Lists[l]->GetCount());
            return TRUE;
        }
        for (s32 i = 0; i < Lists[l]->GetCount(); i++)
            if (q_strcmp(pName, qfs("%s\\Layer %d", pList, i).Get()) == 0)
            {
                pOut->SetText(PROP_TYPE_LAYER_NAME, (*Lists[l])[i].Get());
                return TRUE;
            }
    }
    return volume::GetProperty(pOut, pName);
}

void load_trigger::RenderCustom()
{
    qcontext Scope("load_trigger::RenderCustom");
    vector3 Corners[8];
    // Corners are taken in world space, in the numbering that the g_VolumeEdges indices refer to.
    for (s32 n = 0; n < 8; n++)
        Corners[n] = GetCorner(n, TRUE);
    draw_Begin(DRAW_LINES, DRAW_USE_ALPHA);
    draw_Color(qcolor(255, 255, 0, 255));
    draw_Verts(Corners, 8);
    // 24 indices make 12 lines, one for each edge of the box.
    draw_Execute(g_VolumeEdges, 24);
    draw_End();
}

// An alpha of 64 out of 255 is about a quarter opaque, which needs the blending flag to show.
void load_trigger::RenderEditorShape() { DrawWorldBox(qcolor(0, 0, 255, 64), DRAW_USE_ALPHA); }

void load_trigger_Teleport(object* pTrigger)
{
    // The cast yields null for a null pointer as well as for another type, so both are ignored.
    if (load_trigger* p = dynamic_cast<load_trigger*>(pTrigger))
        p->Teleport();
}

qbool ActivateLoadTriggerByName(const char* pName)
{
    // A null or empty name is not looked up and takes the failure path.
    object* pFound = (pName && pName[0]) ? g_ObjMgr.LockObjectByNameEvenIfDeactivated(pName) : nullptr;
    if (!pFound)
    {
        q_DebugMsg("Lock Object %s failed!\n", pName ? pName : "");
        return FALSE;
    }
    // An object of that name but another type returns FALSE without a log line.
    load_trigger* p = dynamic_cast<load_trigger*>(pFound);
    if (!p)
        return FALSE;
    // Applied directly, with no crossing test, so this also works on a trigger flagged for
    // teleport.
    p->ApplyLayers();
    q_DebugMsg("Trigger: Activate Load Trigger %s\n", pName);
    return TRUE;
}
