// rigid_instance level data and editor properties.
//
// Level data: one record of the "RigidInstance" table (or a derived type's)
// with the keys below, then, when the record says so, a "Color" table
// ("HasPrivData": one "Color:dddd" record per geometry vertex) and a "Flags"
// table ("HasSurfaceFlags": one "Flags:d" record per collision triangle).
//   "GeometryResource" s, "Pos" fff, "Ambient" dddd, "Name" s, "Orient" fff
//   (degrees), "Scale" fff, "BBox" ffffff, "HasLOD" "IsLadder" "IsVine"
//   "IsHoistable" "IsLeafPile" "IsAnimating" "IsMovingPlatform"
//   "IsAutoEdgeGrabbable" "Destructible" "DestructibleByNPC"
//   "DestructibleByWemble" d, "ContentType" "DestructGeom" "DestructAnim" s,
//   "IsPlant" d, "PlantGeom" "PlantAnim" s, "PainOnDestroy" "DoesNotCollide"
//   "DoesFloat" d, "FloatYTweak" f, "LightingType" d, "AnimationResource" s,
//   "AnimSpeed_" "AnimOffset_" "LoopDelay" f, "Looping" "Interpolate"
//   "HasPrivData" "HasSurfaceFlags" d, then the object's and the surface keys.
// Names go into fixed buffers by bounded copies and reach the resource layer,
// which refuses absolute names and "..".
#include "Support/World/RigidInstance/RigidInstance.h"

#include <cstdio>

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/Base/Animation/AnimGroup.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "q_context.h"
#include "q_plus.h"
#include "q_debug.h"
#include "q_string.h"

namespace
{
// Both lists are null until BuildChoiceLists fills them and become null again when it finds no
// live instance. That method owns them, so a pointer taken from the getters must not be kept
// across a call that may free them.
qarray<qstring>* s_pRigidLightingTypes = nullptr;
qarray<qstring>* s_pRigidContentTypes = nullptr;

// The position in this table is the value held in m_LightingType. SetProperty walks these three
// names to turn text into that number, so reordering them changes the meaning of stored levels,
// and adding one needs the loop there widened as well.
const char* const s_RigidLightingNames[3] = {"Basic - Ambient only", "Simple - Statics as single",
                                             "Complex - Statics as multiple"};

// Item type by name (any letter case), 0 ("NONE") when unknown.
s32 rigiddata_FindItem(const char* pName)
{
    // A null or empty name is settled here, before the search. The search is linear and the first
    // match wins, so item names that differ by letter case alone resolve to the lowest type
    // number.
    if (!pName || !pName[0])
        return 0;
    for (s32 i = 0; i < wembleInventory::GetItemTypeCount(); i++)
        if (q_stricmp(wembleInventory::GetItemName(i), pName) == 0)
            return i;
    return 0;
}

// Gives text for a handle and never null: an unset handle, a resource manager that is not up, or a
// missing name all come back as "". The exporter and GetProperty can therefore pass the result
// straight on without a check.
const char* rigiddata_HandleName(rhandle& h)
{
    if (h.IsNone() || !g_RscMgr.IsInitialised())
        return "";
    const char* p = g_RscMgr.GetRHandleName(&h);
    return p ? p : "";
}

// Without an initialised resource manager this does nothing and the handle keeps its former value,
// so import and property edits can run before the manager is up, though the names are then
// dropped.
void rigiddata_SetHandle(rhandle& h, const char* pName)
{
    if (g_RscMgr.IsInitialised())
        g_RscMgr.SetRHandleName(&h, pName);
}

// One flag property and its bit.
struct rigid_flag_prop
{
    const char* pName;
    u16 Bit;
};
// SetProperty and GetProperty both walk this table, so a plain flag added here becomes readable
// and writable at once; EnumerateProperties lists its entries by hand and needs its own line. "Is
// Moving Platform" is handled apart because setting it also changes a second flag.
const rigid_flag_prop s_RigidFlagProps[] = {
    {"Has LOD", RIGID_FLAG_LOD},
    {"Is Ladder", RIGID_FLAG_LADDER},
    {"Is Vine", RIGID_FLAG_VINE},
    {"Is Hoistable", RIGID_FLAG_HOISTABLE},
    {"Is Leaf Pile", RIGID_FLAG_LEAF_PILE},
    {"Is Animating", RIGID_FLAG_ANIMATING},
    {"Is Auto Edge Grabbable", RIGID_FLAG_AUTO_EDGE_GRAB},
    {"Does Float", RIGID_FLAG_FLOATS},
    {"Pain On Destroy", RIGID_FLAG_PAIN_ON_DESTROY},
    {"Show Path", RIGID_FLAG_SHOW_PATH},
};

// The level keys of the flag word, in export order.
struct rigid_flag_key
{
    const char* pKey;
    u16 Bit;
};
} // namespace

// May return null when no list has been built yet. BuildChoiceLists has to run first, as
// EnumerateProperties does before it dereferences the pointers.
const qarray<qstring>* rigid_instance::GetLightingTypeList() { return s_pRigidLightingTypes; }
const qarray<qstring>* rigid_instance::GetContentTypeList() { return s_pRigidContentTypes; }

// Builds both lists while rigid instances live; frees them when none does.
void rigid_instance::BuildChoiceLists()
{
    // Call this after the live count changes as well as before using the lists, since the count
    // alone decides between building and freeing. Deleting a null pointer is harmless, so a
    // repeated call at zero is fine.
    if (GetLiveCount() <= 0)
    {
        delete s_pRigidLightingTypes;
        delete s_pRigidContentTypes;
        // Clearing the pointers matters: the null tests below are what let the lists be built
        // again when the next instance appears, and the getters would otherwise hand out freed
        // memory.
        s_pRigidLightingTypes = nullptr;
        s_pRigidContentTypes = nullptr;
        return;
    }
    if (!s_pRigidLightingTypes)
    {
        s_pRigidLightingTypes = new qarray<qstring>;
        for (const char* p : s_RigidLightingNames)
            if (qstring* pS = s_pRigidLightingTypes->Append())
                *pS = p;
    }
    if (!s_pRigidContentTypes)
    {
        s_pRigidContentTypes = new qarray<qstring>;
        // Names are appended in item type order, so a list position matches the type number as
        // long as each Append succeeds. The property code does not rely on that: it passes the
        // name and looks the type up again with rigiddata_FindItem.
        for (s32 i = 0; i < wembleInventory::GetItemTypeCount(); i++)
            if (qstring* pS = s_pRigidContentTypes->Append())
                *pS = wembleInventory::GetItemName(i);
    }
}

//------------------------------------------------------------------------------
// Level data.

void rigid_instance::OnImport(bin_in& In)
{
    // Reads the record into locals first and hands them to Setup in one go, then applies what must
    // come after it: animation, geometry, the two tables and the bounds. Position, scale,
    // orientation, colour and box start from the current members, so a missing key keeps the
    // current value. The flags start cleared instead, except bAnimating, which defaults to TRUE.
    qcontext Scope("rigid_instance::OnImport");
    char Geometry[BININ_STRING_SIZE] = "";
    vector3 Pos = m_Position, Scale = m_Scale;
    radian3 Orient = m_Orientation;
    qcolor Ambient = m_MinLightColor;
    bbox Box = m_WorldBBox;
    bool bBox = false;
    qbool bLOD = FALSE, bLadder = FALSE, bVine = FALSE, bHoist = FALSE, bLeaf = FALSE, bAnimating = TRUE;
    qbool bMoving = FALSE, bEdge = FALSE;
    qbool bNoCollide = FALSE;
    bool bNoCollideKey = false;
    {
        qcontext Part("rigid_instance::OnImport--part 0");
        // A failed read empties the buffer, so SetGeometryName later gets an empty name and not
        // leftover text.
        if (!In.GetString("GeometryResource", Geometry, sizeof(Geometry)))
            Geometry[0] = 0;
        In.GetVector3("Pos", Pos);
        In.GetColor("Ambient", Ambient);
        char Name[OBJECT_NAME_SIZE];
        if (In.GetString("Name", Name, sizeof(Name)))
            SetName(Name);
        In.GetRadian3("Orient", Orient);
        In.GetVector3("Scale", Scale);
        // Whether the box was present is remembered separately, because Box already holds the old
        // world bounds and its contents cannot tell. The end of the method chooses between stored
        // and computed bounds with it.
        bBox = In.GetBBox("BBox", Box);
        In.GetBool("HasLOD", bLOD);
        In.GetBool("IsLadder", bLadder);
        In.GetBool("IsVine", bVine);
        In.GetBool("IsHoistable", bHoist);
        In.GetBool("IsLeafPile", bLeaf);
        In.GetBool("IsAnimating", bAnimating);
        In.GetBool("IsMovingPlatform", bMoving);
        SetInstanceFlag(RIGID_FLAG_MOVING_PLATFORM, bMoving);
        // Setup has no argument for edge grabbing, so this flag has to be set directly. A missing
        // key clears it.
        In.GetBool("IsAutoEdgeGrabbable", bEdge);
        SetInstanceFlag(RIGID_FLAG_AUTO_EDGE_GRAB, bEdge);
    }
    {
        qcontext Part("rigid_instance::OnImport--part 1");
        qbool b = FALSE;
        // The general key sets both who-can-destroy bits, and the two narrower keys below then
        // override them one at a time. With Destructible 1, DestructibleByNPC 0 and no
        // DestructibleByWemble, the NPC bit ends off and the player bit stays on. Reading the keys
        // in another order would undo the narrower choice.
        if (In.GetBool("Destructible", b))
        {
            SetInstanceFlag(RIGID_FLAG_DESTRUCTIBLE, b);
            SetInstanceBit(RIGID_BIT_BY_NPC, b);
            SetInstanceBit(RIGID_BIT_BY_PLAYER, b);
            if (b && !m_pDestruct)
                m_pDestruct = new rigid_destruct;
        }
        if (In.GetBool("DestructibleByNPC", b))
            SetInstanceBit(RIGID_BIT_BY_NPC, b);
        if (In.GetBool("DestructibleByWemble", b))
            SetInstanceBit(RIGID_BIT_BY_PLAYER, b);
        char Text[BININ_STRING_SIZE];
        // The destruct keys are looked at when a record exists, either from before or allocated
        // just above. Testing the pointer keeps an object without one from writing through null.
        if (m_pDestruct)
        {
            if (In.GetString("ContentType", Text, sizeof(Text)))
                m_pDestruct->ContentType = rigiddata_FindItem(Text);
            if (In.GetString("DestructGeom", Text, sizeof(Text)))
                rigiddata_SetHandle(m_pDestruct->hGeom, Text);
            if (In.GetString("DestructAnim", Text, sizeof(Text)))
                rigiddata_SetHandle(m_pDestruct->hAnim, Text);
        }
        qbool bPlant = FALSE;
        In.GetBool("IsPlant", bPlant);
        SetInstanceBit(RIGID_BIT_PLANT, bPlant);
        if (bPlant)
        {
            // An existing plant record is reused, so a second import neither leaks it nor loses a
            // handle whose key is absent.
            if (!m_pPlant)
                m_pPlant = new rigid_plant;
            m_AttrBits |= SURFACE_ATTR_PLANT;
            if (In.GetString("PlantGeom", Text, sizeof(Text)))
                rigiddata_SetHandle(m_pPlant->hGeom, Text);
            if (In.GetString("PlantAnim", Text, sizeof(Text)))
                rigiddata_SetHandle(m_pPlant->hAnim, Text);
        }
        if (In.GetBool("PainOnDestroy", b))
            SetInstanceFlag(RIGID_FLAG_PAIN_ON_DESTROY, b);
        bNoCollideKey = In.GetBool("DoesNotCollide", bNoCollide);
        if (In.GetBool("DoesFloat", b))
            SetInstanceFlag(RIGID_FLAG_FLOATS, b);
        f32 Tweak = 0.0f;
        if (In.GetF32("FloatYTweak", Tweak))
        {
            // The offset is kept in a signed byte, and converting a float outside that range is
            // undefined, so it is clamped first. The cast then drops the fraction: 200 becomes
            // 127, and -3.7 becomes -3.
            Tweak = Tweak < -128.0f ? -128.0f : (Tweak > 127.0f ? 127.0f : Tweak);
            m_FloatOffset = static_cast<s8>(Tweak);
        }
        s32 Lighting = m_LightingType;
        if (In.GetS32("LightingType", Lighting))
            m_LightingType = static_cast<u8>(Lighting);
    }

    qcontext Part2("rigid_instance::OnImport--part 2");
    special_surfaces::OnImport(In);
    // The base import sets the whole object-flag word: "DoesNotCollide" is
    // applied after it, or it would never take effect.
    if (bNoCollideKey)
        SetDoesNotCollide(bNoCollide, -1);
    Setup(Pos, Orient, Scale, Box, Ambient, bLOD, bLadder, bVine, bHoist, bLeaf, bAnimating, bMoving);

    char Anim[BININ_STRING_SIZE];
    if (In.GetString("AnimationResource", Anim, sizeof(Anim)))
    {
        // The animation resource goes in before the speed, offset and delay keys, because those
        // are stored in m_pAnim and skipped while it is null. An empty name is still passed on,
        // but does not mark the object for saving.
        SetAnimationResource(Anim);
        if (Anim[0])
            SetSaveFlag();
    }
    // Objects that can be destroyed or hoisted are marked for saving too. The test has to follow
    // Setup, since this method passes the hoistable flag on through Setup and sets it nowhere
    // else.
    if (IsDestructible() || (m_InstanceBits & (RIGID_BIT_BY_NPC | RIGID_BIT_BY_PLAYER)) ||
        (m_InstanceFlags & RIGID_FLAG_HOISTABLE))
        SetSaveFlag();
    f32 f = 0.0f;
    if (m_pAnim)
    {
        if (In.GetF32("AnimSpeed_", f))
            m_pAnim->Rate = f;
        if (In.GetF32("AnimOffset_", f))
            m_pAnim->StartOffset = f;
        if (In.GetF32("LoopDelay", f))
            m_pAnim->LoopDelay = f;
    }
    qbool bLoop = FALSE;
    if (In.GetBool("Looping", bLoop))
        SetLooping(bLoop);
    if (m_pAnim)
    {
        // Starting from the present setting means a record without this key leaves interpolation
        // as it was.
        qbool bInterp = m_pAnim->bInterpolate;
        if (In.GetBool("Interpolate", bInterp))
            m_pAnim->bInterpolate = bInterp ? 1 : 0;
    }
    // The geometry is set before the tables are read because their records are counted per vertex
    // and per triangle of that geometry.
    SetGeometryName(Geometry);

    qbool bPriv = FALSE, bFlags = FALSE;
    // Both markers belong to the main record and are read before either table. The colour table
    // comes before the flag table, the same order ExportRecord writes them; the two sides must
    // change together.
    In.GetBool("HasPrivData", bPriv);
    In.GetBool("HasSurfaceFlags", bFlags);
    if (bPriv)
    {
        qcontext Vb("rigid_instance::OnImport--WriteVertBuffer");
        ImportVertexColors(In, "rigid_instance::OnImport");
    }
    if (bFlags)
        ImportSurfaceFlags(In);

    // By now flags, animation settings and geometry are all in place, so the logic switch and the
    // first animation are set up from the final values.
    RefreshLogicSwitch();
    if (AnimDataAvailable())
        SetCurrAnim(0);

    if (!bBox)
    {
        // Without a stored box the bounds come from the geometry.
        UpdateL2W();
        UpdateBBoxAndMove();
        return;
    }
    // The object leaves the spatial database before its bounds change and is entered again
    // afterwards with the new ones. The local box is the stored world box moved by the position,
    // with no rotation undone: with the object at x = 100, a box from 90 to 115 becomes -10 to 15.
    RemoveFromSpatialDBase();
    m_WorldBBox = Box;
    m_LocalBBox.Set(Box.Min - m_Position, Box.Max - m_Position);
    UpdateSpatialDBase();
}

void rigid_instance::OnExport(bin_out& Out)
{
    // The names are passed as arguments, so ExportRecord can write the same record under names
    // other than the ones this object holds.
    ExportRecord(Out, GetGeometryName(), rigiddata_HandleName(m_hAnim));
}

void rigid_instance::ExportRecord(bin_out& Out, const char* pGeometryName, const char* pAnimationName)
{
    // Refreshing the bounds first makes the exported "BBox" match the current position and
    // geometry, which counts because the importer takes a stored box as it is. It also means that
    // exporting touches the object. Null names are written as empty strings.
    UpdateBBoxAndMove();
    Out.AddString("Name", GetName());
    Out.AddString("AnimationResource", pAnimationName ? pAnimationName : "");
    Out.AddString("GeometryResource", pGeometryName ? pGeometryName : "");
    Out.AddVector3("Pos", m_Position);
    Out.AddColor("Ambient", m_MinLightColor);
    Out.AddRadian3("Orient", m_Orientation);
    Out.AddVector3("Scale", m_Scale);
    Out.AddBBox("BBox", m_WorldBBox);
    static const rigid_flag_key s_Keys[] = {
        {"HasLOD", RIGID_FLAG_LOD},
        {"IsLadder", RIGID_FLAG_LADDER},
        {"IsVine", RIGID_FLAG_VINE},
        {"IsHoistable", RIGID_FLAG_HOISTABLE},
        {"IsLeafPile", RIGID_FLAG_LEAF_PILE},
        {"IsAnimating", RIGID_FLAG_ANIMATING},
        {"IsMovingPlatform", RIGID_FLAG_MOVING_PLATFORM},
        {"IsAutoEdgeGrabbable", RIGID_FLAG_AUTO_EDGE_GRAB},
    };
    for (const rigid_flag_key& K : s_Keys)
        Out.AddBool(K.pKey, (m_InstanceFlags & K.Bit) ? TRUE : FALSE);
    // This state lives in the object flag word and not in m_InstanceFlags, which is why it is
    // absent from the key table above.
    Out.AddBool("DoesNotCollide", (GetFlagsA() & OBJECT_FLAG_A_NO_COLLIDE) ? TRUE : FALSE);
    Out.AddBool("DoesFloat", (m_InstanceFlags & RIGID_FLAG_FLOATS) ? TRUE : FALSE);
    Out.AddF32("FloatYTweak", static_cast<f32>(m_FloatOffset));
    Out.AddS32("LightingType", m_LightingType);
    // Without an animation record the defaults are written: speed 1, offset 0, delay 0, not
    // looping, interpolating. GetProperty answers with the same values, so keep the two in step.
    Out.AddF32("AnimSpeed_", m_pAnim ? m_pAnim->Rate : 1.0f);
    Out.AddF32("AnimOffset_", m_pAnim ? m_pAnim->StartOffset : 0.0f);
    Out.AddF32("LoopDelay", m_pAnim ? m_pAnim->LoopDelay : 0.0f);
    Out.AddBool("Looping", (m_pAnim && m_pAnim->bLooping) ? TRUE : FALSE);
    Out.AddBool("Interpolate", m_pAnim ? (m_pAnim->bInterpolate ? TRUE : FALSE) : TRUE);
    Out.AddBool("Destructible", IsDestructible());
    Out.AddBool("DestructibleByNPC", (m_InstanceBits & RIGID_BIT_BY_NPC) ? TRUE : FALSE);
    Out.AddBool("DestructibleByWemble", (m_InstanceBits & RIGID_BIT_BY_PLAYER) ? TRUE : FALSE);
    // The pointer decides here, not IsDestructible(), so contents and debris names are written
    // even while destruction is switched off. The plant keys below follow the same rule.
    if (m_pDestruct)
    {
        Out.AddString("ContentType", wembleInventory::GetItemName(m_pDestruct->ContentType));
        Out.AddString("DestructGeom", rigiddata_HandleName(m_pDestruct->hGeom));
        Out.AddString("DestructAnim", rigiddata_HandleName(m_pDestruct->hAnim));
    }
    Out.AddBool("IsPlant", IsPlant());
    if (m_pPlant)
    {
        Out.AddString("PlantGeom", rigiddata_HandleName(m_pPlant->hGeom));
        Out.AddString("PlantAnim", rigiddata_HandleName(m_pPlant->hAnim));
    }
    Out.AddBool("PainOnDestroy", (m_InstanceFlags & RIGID_FLAG_PAIN_ON_DESTROY) ? TRUE : FALSE);
    // The tables the importer reads are written too, so export then import
    // gives the same object.
    const bool bPriv = m_pVertexColors && m_nVertexColors > 0 && HasVertexColors();
    // These markers tell the importer whether to expect a table, so each must rest on the same
    // condition as its write below. A marker without its table, or the reverse, would put the
    // reader out of step with the file.
    Out.AddBool("HasPrivData", bPriv ? TRUE : FALSE);
    Out.AddBool("HasSurfaceFlags", m_nFaceFlags > 0 ? TRUE : FALSE);
    special_surfaces::OnExport(Out);
    // Closes the main record, which has to be complete, surface keys included, before a table can
    // start.
    Out.AddEndLine();
    if (bPriv)
        ExportVertexColors(Out);
    if (m_nFaceFlags > 0)
        ExportSurfaceFlags(Out);
}

//------------------------------------------------------------------------------
// Editor properties.

void rigid_instance::EnumerateProperties(prop_enum& List)
{
    // The set of properties follows the object's state: animation, destruct and plant entries
    // appear only while the matching record or flag is there. After one of those changes, the list
    // has to be enumerated again. The choice lists are built first because they are dereferenced
    // further down.
    qcontext Scope("rigid_instance::EnumerateProperties");
    BuildChoiceLists();
    special_surfaces::EnumerateProperties(List);
    const bool bSavedOnly = prop_IsSavedOnly() != 0;
    const vector3 Lo(PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MIN_NORMAL);
    const vector3 Hi(PROP_FLOAT_MAX, PROP_FLOAT_MAX, PROP_FLOAT_MAX);
    if (!bSavedOnly)
    {
        // "Scale" and its components go right after "Position\Z".
        const s32 Before = List.GetCount();
        // The scale entries are appended at the end, and Before and Added mark their range so that
        // they can be given their own flags and then moved. The count is measured, so nothing here
        // depends on how many entries AddVector3 makes.
        List.AddVector3("Scale", 0x02, Lo, Hi);
        const s32 Added = List.GetCount() - Before;
        for (s32 i = Before; i < List.GetCount(); i++)
        {
            prop_enum_entry& E = List[i];
            if (q_strcmp(E.Name, "Scale") == 0)
                E.Flags = 0x03;
            else
                E.Flags = q_strcmp(E.Name, "Scale\\X") == 0 ? 0x12 : 0x16;
        }
        const s32 At = List.Find("Position\\Z");
        if (At >= 0 && Added > 0)
        {
            // Moves the block one entry at a time and keeps its order. With Position\Z at 5 and
            // four entries from 20, the first pass copies entry 20, shifts 6 to 19 up by one and
            // stores the copy at 6; the next takes 21 and stores it at 7. Moving must be a copy,
            // since the shift overwrites its slot. If the block already follows Position\Z,
            // nothing moves.
            for (s32 k = 0; k < Added; k++)
            {
                const prop_enum_entry Moving = List[Before + k];
                for (s32 i = Before + k; i > At + 1 + k; i--)
                    List[i] = List[i - 1];
                List[At + 1 + k] = Moving;
            }
        }
        List.AddResource("Geometry Resource", PROP_RESOURCE_GEOMETRY, 0, 0x02);
    }
    List.AddResource("Animation Resource", PROP_RESOURCE_ANIMATION, 0, 0x02);
    if (m_pAnim)
    {
        List.AddBool("** Reset Anim **", 0x12);
        List.AddFloat("AnimSpeed", 0x22, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
        List.AddFloat("AnimOffset", 0x22, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
        List.AddFloat("LoopDelay", 0x02, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
        List.AddBool("IsLooping", 0x22);
        List.AddBool("IsInterpolating", 0x02);
        List.AddBool("Show Path", 0x02);
        List.AddFloat("CurrAnimIndex", 0x34, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
        List.AddFloat("CurrentFrame", 0x34, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
        List.AddBool("SETUP_INITIAL_ANIM", 0x0A);
    }
    List.AddBool("Has LOD", 0x02);
    List.AddBool("Is Ladder", 0x02);
    List.AddBool("Is Vine", 0x02);
    List.AddBool("Is Leaf Pile", 0x02);
    List.AddBool("Is Hoistable", 0x02);
    List.AddBool("Is Animating", 0x22);
    List.AddBool("Is Moving Platform", 0x02);
    List.AddBool("Is Auto Edge Grabbable", 0x02);
    List.AddBool("Does Float", 0x02);
    // The range offered is wider than what can be held: SetProperty clamps the value to -128 to
    // 127 and drops the fraction.
    List.AddFloat("Float Y Tweak", 0x02, -PROP_FLOAT_MAX, PROP_FLOAT_MAX);
    List.AddBool("Is Destructible", 0x02);
    if (IsDestructible())
    {
        List.AddBool("Destructible By Wemble", 0x02);
        List.AddBool("Destructible By NPC", 0x02);
        List.AddBool("Pain On Destroy", 0x02);
        List.AddEnumByName("DestructContentType", *s_pRigidContentTypes, 0x02);
        List.AddResource("DestructGeometry", PROP_RESOURCE_GEOMETRY, 0, 0x02);
        List.AddResource("DestructAnimation", PROP_RESOURCE_ANIMATION, 0, 0x02);
        List.AddBool("Is Destroyed", 0x38);
    }
    List.AddBool("Is Plant", 0x02);
    if (IsPlant())
    {
        List.AddResource("Plant Geometry Resource", PROP_RESOURCE_GEOMETRY, 0, 0x02);
        List.AddResource("Plant Animation Resource", PROP_RESOURCE_ANIMATION, 0, 0x02);
    }
    List.AddBool("Is At Last Frame", 0x38);
    // This limits the listing alone. SetProperty and GetProperty handle "Lighting Type" with or
    // without animation data.
    if (m_pAnim && AnimDataAvailable())
        List.AddEnumByName("Lighting Type", *s_pRigidLightingTypes, 0x02);
    List.AddColor("Minimum Ambient", 0x02);
}

qbool rigid_instance::SetProperty(const char* pName, const prop_query& Query)
{
    // Tries the flag table, then the names with effects of their own, and passes unknown names to
    // special_surfaces. For nearly all names a query of the wrong kind returns FALSE before
    // anything is changed.
    if (!pName)
        return FALSE;
    const bool bBool = Query.Kind == PROP_TYPE_BOOL;
    const bool bFloat = Query.Kind == PROP_TYPE_FLOAT;
    const bool bText = Query.Kind == PROP_TYPE_STRING || Query.Kind == PROP_TYPE_RESOURCE;
    bool bAfterFloat = false; // names tried after "Does Float" refresh the logic switch
    qbool Result = FALSE;
    // Keeps a known name whose setter failed apart from a name that is not handled here. Result
    // alone is FALSE in both cases, and only the second may go on to the base class.
    bool bHandled = true;

    for (const rigid_flag_prop& P : s_RigidFlagProps)
    {
        if (q_strcmp(pName, P.pName) != 0)
            continue;
        if (!bBool)
            return FALSE;
        SetInstanceFlag(P.Bit, Query.Data.Bool);
        // Making the object a vine also turns its collision off. Clearing the flag does not turn
        // collision back on; that has to be done separately.
        if (P.Bit == RIGID_FLAG_VINE && Query.Data.Bool)
            SetDoesNotCollide(TRUE, -1);
        SyncAttributeBits();
        if (P.Bit == RIGID_FLAG_FLOATS)
            RefreshLogicSwitch();
        return TRUE;
    }
    if (q_strcmp(pName, "Is Moving Platform") == 0)
    {
        if (!bBool)
            return FALSE;
        SetInstanceFlag(RIGID_FLAG_MOVING_PLATFORM, Query.Data.Bool);
        // Switching the platform on forces edge grabbing on, and switching it off leaves that flag
        // alone. To get a platform without edge grabbing, set this property first and clear "Is
        // Auto Edge Grabbable" afterwards.
        if (Query.Data.Bool)
            SetInstanceFlag(RIGID_FLAG_AUTO_EDGE_GRAB, TRUE);
        RefreshLogicSwitch();
        return TRUE;
    }
    bAfterFloat = true;
    if (q_strcmp(pName, "AnimSpeed") == 0 || q_strcmp(pName, "LoopDelay") == 0 || q_strcmp(pName, "AnimOffset") == 0)
    {
        if (!bFloat)
            return FALSE;
        // One letter is enough to tell the three names apart: the fifth is 'S' in AnimSpeed alone,
        // and the first is 'L' in LoopDelay alone. What remains is AnimOffset, held to 0 to 1, so
        // 1.5 is stored as 1.
        if (pName[4] == 'S')
            SetAnimSpeed(Query.Data.Float);
        else if (pName[0] == 'L')
            SetLoopDelay(Query.Data.Float);
        else if (m_pAnim)
            m_pAnim->StartOffset = Query.Data.Float < 0.0f ? 0.0f : (Query.Data.Float > 1.0f ? 1.0f : Query.Data.Float);
        Result = TRUE;
    }
    else if (q_strcmp(pName, "IsLooping") == 0 || q_strcmp(pName, "IsInterpolating") == 0)
    {
        if (!bBool)
            return FALSE;
        if (pName[2] == 'L')
            SetLooping(Query.Data.Bool);
        else if (m_pAnim)
        {
            // The setting is kept twice, in the record that gets exported and in the player that
            // uses it, so both are written. With no animation record nothing is stored, yet the
            // call still returns TRUE.
            m_pAnim->bInterpolate = Query.Data.Bool ? 1 : 0;
            m_pAnim->Player.m_bInterpolate = m_pAnim->bInterpolate;
        }
        Result = TRUE;
    }
    else if (q_stricmp(pName, "CurrAnimIndex") == 0)
    {
        if (!bFloat)
            return FALSE;
        SetCurrAnim(static_cast<s32>(Query.Data.Float));
        Result = TRUE;
    }
    else if (q_stricmp(pName, "CurrentFrame") == 0)
    {
        if (!bFloat)
            return FALSE;
        SetFrame(Query.Data.Float);
        UpdateBBoxAndMove();
        Result = TRUE;
    }
    else if (q_strcmp(pName, "** Reset Anim **") == 0 || q_strcmp(pName, "SETUP_INITIAL_ANIM") == 0)
    {
        // These two names act as buttons: neither the kind nor the value of the query is looked
        // at, and setting either one restarts animation 0 and refreshes transform and bounds.
        SetCurrAnim(0);
        UpdateL2W();
        UpdateBBoxAndMove();
        Result = TRUE;
    }
    else if (q_strcmp(pName, "Is At Last Frame") == 0)
    {
        if (!bBool)
            return FALSE;
        SetInstanceBit(RIGID_BIT_LAST_FRAME, Query.Data.Bool);
        if (Query.Data.Bool)
            RewindAnim(TRUE);
        Result = TRUE;
    }
    else if (q_strncmp(pName, "Scale", 5) == 0 && (pName[5] == 0 || pName[5] == '\\'))
    {
        // Scale is kept uniform, so one number drives all three axes. The whole vector contributes
        // its x, Scale\X sets the value, and Scale\Y or Scale\Z fall back to the current x.
        // Setting Scale\X to 2 gives (2, 2, 2), and Scale\Y to 5 afterwards leaves it there. The
        // check on the sixth character keeps longer names that merely begin with "Scale" out.
        f32 s;
        if (pName[5] == 0)
        {
            if (Query.Kind != PROP_TYPE_VECTOR3)
                return FALSE;
            s = Query.Data.Vector.x;
        }
        else
        {
            if (!bFloat)
                return FALSE;
            s = q_strcmp(pName, "Scale\\X") == 0 ? Query.Data.Float : m_Scale.x;
        }
        // Written as a negated comparison so that NaN, for which each comparison is false, also
        // ends up at 0.001 together with zero and negative values.
        if (!(s >= 0.001f))
            s = 0.001f;
        m_Scale.Set(s, s, s);
        // m_Scale was assigned directly, so the rotate handler is run with the orientation
        // unchanged; this branch makes no other call to bring the transform up to date.
        OnRotate(&m_Orientation);
        Result = TRUE;
    }
    else if (q_strncmp(pName, "Position", 8) == 0 || q_strncmp(pName, "Rotation", 8) == 0 ||
             q_strncmp(pName, "LocalBBox", 9) == 0)
    {
        // Goes straight to object and bypasses special_surfaces. A successful position change then
        // refreshes transform and bounds here; rotation and local box changes get no extra step.
        Result = object::SetProperty(pName, Query);
        if (Result && pName[0] == 'P')
        {
            UpdateL2W();
            UpdateBBoxAndMove();
        }
    }
    else if (q_strcmp(pName, "Geometry Resource") == 0 || q_strcmp(pName, "Animation Resource") == 0)
    {
        if (!bText)
            return FALSE;
        if (pName[0] == 'G')
            SetGeometryName(Query.Data.Text);
        else
            SetAnimationResource(Query.Data.Text);
        UpdateL2W();
        UpdateBBoxAndMove();
        Result = TRUE;
    }
    else if (q_strcmp(pName, "Float Y Tweak") == 0)
    {
        if (!bFloat)
            return FALSE;
        f32 t = Query.Data.Float;
        t = t < -128.0f ? -128.0f : (t > 127.0f ? 127.0f : t);
        m_FloatOffset = static_cast<s8>(t);
        Result = TRUE;
    }
    else if (q_strcmp(pName, "Is Destructible") == 0)
    {
        if (!bBool)
            return FALSE;
        SetDestructible(Query.Data.Bool);
        Result = TRUE;
    }
    else if (q_strcmp(pName, "Destructible By Wemble") == 0 || q_strcmp(pName, "Destructible By NPC") == 0)
    {
        if (!bBool)
            return FALSE;
        // Character 16 is the first letter after "Destructible By ", 'W' or 'N'.
        SetInstanceBit(pName[16] == 'W' ? RIGID_BIT_BY_PLAYER : RIGID_BIT_BY_NPC, Query.Data.Bool);
        Result = TRUE;
    }
    else if (q_strcmp(pName, "Is Destroyed") == 0)
    {
        if (!bBool)
            return FALSE;
        SetDestroyed(Query.Data.Bool, FALSE);
        Result = TRUE;
    }
    else if (q_strcmp(pName, "Is Plant") == 0)
    {
        if (!bBool)
            return FALSE;
        SetInstanceBit(RIGID_BIT_PLANT, Query.Data.Bool);
        if (!Query.Data.Bool)
        {
            // Switching off drops the plant record with its handles, so switching on again starts
            // with a new one. Switching on also frees the vertex colours, and switching off does
            // not bring them back.
            FreePlantRecord();
            m_AttrBits &= ~SURFACE_ATTR_PLANT;
        }
        else
        {
            if (!m_pPlant)
                m_pPlant = new rigid_plant;
            FreeVertexColors();
            m_AttrBits |= SURFACE_ATTR_PLANT;
        }
        Result = TRUE;
    }
    else if (q_strcmp(pName, "Plant Geometry Resource") == 0 || q_strcmp(pName, "Plant Animation Resource") == 0)
    {
        if (!bText)
            return FALSE;
        // The record is made on demand, so the plant resources can be set before "Is Plant" is.
        // The plant bit itself is not touched here.
        if (!m_pPlant)
            m_pPlant = new rigid_plant;
        rigiddata_SetHandle(pName[6] == 'G' ? m_pPlant->hGeom : m_pPlant->hAnim, Query.Data.Text);
        Result = TRUE;
    }
    else if (q_strcmp(pName, "Lighting Type") == 0)
    {
        if (Query.Kind == PROP_TYPE_INT)
            m_LightingType = static_cast<u8>(Query.Data.Int);
        else if (Query.Kind == PROP_TYPE_ENUM_BY_NAME || Query.Kind == PROP_TYPE_STRING)
        {
            // The matching name's index is stored, so "Simple - Statics as single" gives 1. A name
            // that matches none leaves the current type alone and still counts as handled. The
            // integer form is there too because GetProperty answers with an integer.
            for (s32 i = 0; i < 3; i++)
                if (q_strcmp(Query.Data.Text, s_RigidLightingNames[i]) == 0)
                    m_LightingType = static_cast<u8>(i);
        }
        else
            return FALSE;
        Result = TRUE;
    }
    else if (q_strcmp(pName, "DestructContentType") == 0 || q_strcmp(pName, "Contents\\Type") == 0 ||
             q_strcmp(pName, "DestructGeometry") == 0 || q_strcmp(pName, "DestructAnimation") == 0)
    {
        // Unlike the plant resources, these need an existing destruct record and fail without one,
        // so "Is Destructible" has to be set first.
        if (!m_pDestruct)
            return FALSE;
        // Covers both names of the contents property: "Contents\Type" starts with 'C', and
        // "DestructContentType" has it at index 8, right after "Destruct". The same index holds
        // 'G' or 'A' for the two resources. An unknown item name becomes type 0.
        if (pName[0] == 'C' || pName[8] == 'C')
        {
            if (Query.Kind != PROP_TYPE_ENUM_BY_NAME && Query.Kind != PROP_TYPE_STRING)
                return FALSE;
            m_pDestruct->ContentType = rigiddata_FindItem(Query.Data.Text);
        }
        else
        {
            if (!bText)
                return FALSE;
            rigiddata_SetHandle(pName[8] == 'G' ? m_pDestruct->hGeom : m_pDestruct->hAnim, Query.Data.Text);
        }
        Result = TRUE;
    }
    else if (q_strncmp(pName, "Minimum Ambient", 15) == 0)
        Result = prop_query::ApplyColor(pName, Query, "Minimum Ambient", &m_MinLightColor);
    else
        bHandled = false;

    // Also runs for names not handled here, before the base class sees them. The early FALSE
    // returns above skip it.
    if (bAfterFloat)
        RefreshLogicSwitch();
    if (bHandled)
        return Result;
    return special_surfaces::SetProperty(pName, Query);
}

qbool rigid_instance::GetProperty(prop_query* pOut, const char* pName)
{
    qcontext Scope("rigid_instance::GetProperty");
    // Each branch fills pOut and falls through to the final TRUE; the base class answers names not
    // matched here. Missing animation, destruct or plant records give defaults instead of a
    // failure, so a property can be read even when EnumerateProperties would not list it.
    if (!pOut || !pName)
        return FALSE;
    for (const rigid_flag_prop& P : s_RigidFlagProps)
        if (q_strcmp(pName, P.pName) == 0)
        {
            pOut->SetBool((m_InstanceFlags & P.Bit) ? TRUE : FALSE);
            return TRUE;
        }
    // Can be null for an object without animation, in which case index and frame both read as 0.
    simple_anim_player* pPlayer = GetAnimPlayer();
    if (q_stricmp(pName, "CurrAnimIndex") == 0)
        pOut->SetFloat(pPlayer ? static_cast<f32>(pPlayer->m_iAnim) : 0.0f);
    else if (q_stricmp(pName, "CurrentFrame") == 0)
        pOut->SetFloat(pPlayer ? pPlayer->m_Frame : 0.0f);
    else if (q_strcmp(pName, "AnimSpeed") == 0)
        pOut->SetFloat(m_pAnim ? m_pAnim->Rate : 1.0f);
    else if (q_strcmp(pName, "AnimOffset") == 0)
        pOut->SetFloat(m_pAnim ? m_pAnim->StartOffset : 0.0f);
    else if (q_strcmp(pName, "LoopDelay") == 0)
        pOut->SetFloat(m_pAnim ? m_pAnim->LoopDelay : 0.0f);
    else if (q_strcmp(pName, "IsLooping") == 0)
        pOut->SetBool((m_pAnim && m_pAnim->bLooping) ? TRUE : FALSE);
    else if (q_strcmp(pName, "IsInterpolating") == 0)
        pOut->SetBool(m_pAnim ? (m_pAnim->bInterpolate ? TRUE : FALSE) : TRUE);
    else if (q_strcmp(pName, "Is Moving Platform") == 0)
        pOut->SetBool((m_InstanceFlags & RIGID_FLAG_MOVING_PLATFORM) ? TRUE : FALSE);
    else if (q_strcmp(pName, "Is Destructible") == 0)
        pOut->SetBool(IsDestructible());
    else if (q_strcmp(pName, "Destructible By Wemble") == 0)
        pOut->SetBool((m_InstanceBits & RIGID_BIT_BY_PLAYER) ? TRUE : FALSE);
    else if (q_strcmp(pName, "Destructible By NPC") == 0)
        pOut->SetBool((m_InstanceBits & RIGID_BIT_BY_NPC) ? TRUE : FALSE);
    else if (q_strcmp(pName, "Is Destroyed") == 0)
        pOut->SetBool(IsDestroyed());
    else if (q_strcmp(pName, "Is Plant") == 0)
        pOut->SetBool(IsPlant());
    else if (q_strcmp(pName, "Is At Last Frame") == 0)
        pOut->SetBool((m_InstanceBits & RIGID_BIT_LAST_FRAME) ? TRUE : FALSE);
    else if (q_strcmp(pName, "Geometry Resource") == 0)
        pOut->SetText(PROP_TYPE_RESOURCE, GetGeometryName());
    else if (q_strcmp(pName, "Animation Resource") == 0)
        pOut->SetText(PROP_TYPE_RESOURCE, rigiddata_HandleName(m_hAnim));
    else if (q_strncmp(pName, "Scale", 5) == 0 && (pName[5] == 0 || pName[5] == '\\'))
    {
        // The prefix test lets through any component name after the backslash, so the helper has
        // the last word and a part it does not answer makes the call fail.
        if (!prop_query::AnswerVector3(pName, *pOut, "Scale", m_Scale))
            return FALSE;
    }
    else if (q_strcmp(pName, "Float Y Tweak") == 0)
        pOut->SetFloat(static_cast<f32>(m_FloatOffset));
    else if (q_strcmp(pName, "DestructContentType") == 0 || q_strcmp(pName, "Contents\\Type") == 0)
        pOut->SetText(PROP_TYPE_ENUM_BY_NAME, wembleInventory::GetItemName(m_pDestruct ? m_pDestruct->ContentType : 0));
    else if (q_strcmp(pName, "DestructGeometry") == 0)
        pOut->SetText(PROP_TYPE_RESOURCE, m_pDestruct ? rigiddata_HandleName(m_pDestruct->hGeom) : "");
    else if (q_strcmp(pName, "DestructAnimation") == 0)
        pOut->SetText(PROP_TYPE_RESOURCE, m_pDestruct ? rigiddata_HandleName(m_pDestruct->hAnim) : "");
    else if (q_strcmp(pName, "Plant Geometry Resource") == 0)
        pOut->SetText(PROP_TYPE_RESOURCE, m_pPlant ? rigiddata_HandleName(m_pPlant->hGeom) : "");
    else if (q_strcmp(pName, "Plant Animation Resource") == 0)
        pOut->SetText(PROP_TYPE_RESOURCE, m_pPlant ? rigiddata_HandleName(m_pPlant->hAnim) : "");
    else if (q_strcmp(pName, "Lighting Type") == 0)
        pOut->SetInt(m_LightingType);
    else if (q_strncmp(pName, "Minimum Ambient", 15) == 0)
    {
        if (!prop_query::AnswerColor(pName, *pOut, "Minimum Ambient", m_MinLightColor))
            return FALSE;
    }
    else
        return special_surfaces::GetProperty(pOut, pName);
    return TRUE;
}
