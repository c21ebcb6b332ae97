// The object base class: defaults of the 60 virtual operations, base editor
// properties, level-data export and import, water splashes and fog stirring.
#include "Support/ObjectCore/ObjectMgr/Object.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vcache.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "Support/Base/ScriptVM/vm_core.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_memory.h"
#include "q_math.h"
#include "q_matrix.h"
#include "q_plus.h"
#include "q_random.h"
#include "q_string.h"

// Shared by every object without a stored name and recognised by its address, not its text. It
// must never be freed or written through m_pName.
const char g_ObjectNoName[] = "NONAME";

namespace
{
// Limit must not be negative. NaN fails both comparisons and comes back unchanged.
f32 obj_Clamp(f32 v, f32 Limit) { return v < -Limit ? -Limit : (v > Limit ? Limit : v); }

// The seven boolean editor properties and their bits.
struct object_bool_prop
{
    // The name is matched exactly, letter case included, by SetProperty and GetProperty.
    const char* pName;
    u32 EnumFlags;
    s32 Byte; // 0 flags A, 1 flags B
    u8 Bit;
};
// One table feeds the property listing, the setter and the getter, so a row added here appears in
// all three.
const object_bool_prop s_ObjectBoolProps[] = {
    {"Does Not Collide", 0x62, 0, OBJECT_FLAG_A_NO_COLLIDE},
    {"Wemble Does Not Collide", 0x22, 1, OBJECT_FLAG_B_PLAYER_NO_COLLIDE},
    {"NPC Does Not Collide", 0x02, 1, OBJECT_FLAG_B_NPC_NO_COLLIDE},
    {"Does Camera Collision", 0x02, 0, OBJECT_FLAG_A_CAMERA_COLLIDE},
    {"Does Camera Fade", 0x02, 0, OBJECT_FLAG_A_CAMERA_FADE},
    {"Does Lighting Use Normals", 0x42, 0, OBJECT_FLAG_A_LIGHT_NORMALS},
    {"Does Lighting Cast Shadows", 0x42, 1, OBJECT_FLAG_B_CAST_SHADOWS},
};
// Property names compared by their first character before the rest: most
// names asked about differ from most names tried at once.
inline bool obj_NameIs(const char* pName, const char* pKnown)
{
    return pName[0] == pKnown[0] && q_strcmp(pName, pKnown) == 0;
}
// True for longer names too, so "Position" followed by a component path also passes. Len must be
// the length of pKnown.
inline bool obj_NameStarts(const char* pName, const char* pKnown, s32 Len)
{
    return pName[0] == pKnown[0] && q_strncmp(pName, pKnown, Len) == 0;
}
} // namespace

// A new object has no slot and no spatial links, and its world box equals its local box because it
// stands at the origin. Mobility -1 matches no real value, so the first UpdateRenderPrimitives
// with a geometry builds.
object::object()
    : m_Guid(0), m_AttrBits(0), m_Slot(-1), m_FlagsA(0), m_FlagsB(0), m_TypeId(0), m_SpatialClass(0),
      m_LightChannels(1), m_FlagsC(0), m_Alpha(255), m_Shade(128), m_Position(0, 0, 0), m_InitialPosition(0, 0, 0),
      m_LocalBBox(vector3(-1, -1, -1), vector3(1, 1, 1)), m_WorldBBox(vector3(-1, -1, -1), vector3(1, 1, 1)),
      m_OcclusionCache(0), m_VisStamp(0), m_SpatialLink(SPATIAL_NONE), m_pNextVisible(nullptr),
      m_Orientation(0, 0, 0), m_pPrimitiveSource(nullptr), m_PrimitiveMobility(-1), m_PrimitiveTint(0),
      m_pName(const_cast<char*>(g_ObjectNoName))
{
    // The initialiser list has zeroed the flag bytes, so the defaults that are on must be set
    // afterwards.
    SetCameraCollision(TRUE);
    SetCameraFade(TRUE);
    SetLightingUsesNormals(TRUE);
    SetCastsShadows(TRUE);
}

object::~object()
{
    // Only a private copy made by SetName belongs to the object; the shared text must stay.
    if (m_pName != g_ObjectNoName)
        q_free(m_pName);
    m_pName = nullptr;
    ClearRenderPrimitives();
    // An object may outlive the resource manager, in which case the handle is only cleared.
    if (g_RscMgr.IsInitialised())
    {
        g_RscMgr.UnlockRHandle(&m_hScript);
        g_RscMgr.ReleaseRHandle(&m_hScript);
    }
    m_hScript.m_Handle = RHANDLE_NONE;
    // Script handles of this object resolve to nothing from now on.
    if (g_ScriptVM)
        g_ScriptVM->ForgetObject(this);
}

void object::OnInit() {}
void object::OnKill() {}
void object::OnReset() {}

void object::OnAdvanceLogic(f32)
{
    qcontext Scope("object::OnAdvanceLogic");
}

void object::Move(const vector3& Position, qbool bSetInitial)
{
    // A copy is needed: GetPosition returns a reference to m_Position in the base, which changes a
    // few lines below.
    vector3 Old = GetPosition();
    bbox OldBox = m_WorldBBox;

    // The limits apply to each axis separately, so an object pushed past one still slides along
    // the others.
    m_Position.x = obj_Clamp(Position.x, OBJECT_MOVE_LIMIT_XZ);
    m_Position.y = obj_Clamp(Position.y, OBJECT_MOVE_LIMIT_Y);
    m_Position.z = obj_Clamp(Position.z, OBJECT_MOVE_LIMIT_XZ);

    // The world box is the local box shifted by the position, without rotation: -1..1 at x = 10
    // becomes 9..11.
    m_WorldBBox = GetLocalBBox();
    m_WorldBBox.Min += m_Position;
    m_WorldBBox.Max += m_Position;

    // Taken after clamping, so an object held at the limit counts as not moved. The splash and fog
    // steps below read the new world box and must follow its update.
    vector3 Moved = m_Position - Old;
    if (m_AttrBits & OBJECT_ATTR_SPLASHES)
        MakeSplash(Moved);
    if (m_TypeId == NPC_TYPE_ID || m_TypeId == WEMBLE_TYPE)
        StirFogVolumes(Moved);

    // Needs the box from before the move as well as the new one, which is why OldBox was saved at
    // the top.
    g_SpatialDBase.UpdateLinks(OldBox, m_WorldBBox, m_SpatialClass, this, &m_SpatialLink);

    if (bSetInitial)
        m_InitialPosition = GetPosition();
}

// The initial position stays as it was.
void object::MoveRel(const vector3& Offset) { Move(m_Position + Offset, FALSE); }
void object::SetRotation(const radian3& Rotation) { m_Orientation = Rotation; }
void object::PostLoad() {}
qbool object::IsCharacter() { return FALSE; }
const vector3& object::GetPosition() { return m_Position; }
const vector3& object::GetInitialPosition() { return m_InitialPosition; }
const radian3& object::GetRotation() { return m_Orientation; }

// Rotation and position only, no scale: local points turn about the object's own origin and are
// then shifted.
void object::GetL2W(matrix4* pOut)
{
    pOut->Identity();
    pOut->Setup(m_Orientation);
    pOut->SetTranslation(m_Position);
}

const bbox& object::GetLocalBBox() { return m_LocalBBox; }
const qcolor* object::GetVertexColors() { return nullptr; }

void object::RemoveFromSpatialDBase() { g_SpatialDBase.ReleaseLinks(&m_SpatialLink); }

void object::UpdateSpatialDBase()
{
    g_SpatialDBase.AcquireLinks(m_WorldBBox, m_SpatialClass, this, &m_SpatialLink);
}

void object::SetName(const char* pName)
{
    // The old copy is freed before pName is read, so pName must not be the pointer GetName
    // returned.
    if (m_pName != g_ObjectNoName)
        q_free(m_pName);
    // Back to the shared text first, so that a failed copy still leaves a valid name.
    m_pName = const_cast<char*>(g_ObjectNoName);
    // Only objects that keep their name (flags A 0x01) store a copy; the rest share "NONAME".
    if ((m_FlagsA & OBJECT_FLAG_A_MARKER) && pName)
    {
        char* pCopy = q_strdup(pName);
        if (pCopy)
            m_pName = pCopy;
    }
}

const char* object::GetName() { return m_pName; }

void object::GetNameString(qstring* pOut)
{
    if (pOut)
        *pOut = GetName();
}

// The field names must stay the same as those in OnImport. The world box is not written, because
// the Move during import rebuilds it.
void object::OnExport(bin_out& Out)
{
    Out.AddField("DoesCameraColl:d", DoesCameraCollision() ? 1 : 0);
    Out.AddField("DoesCameraFade:d", DoesCameraFade() ? 1 : 0);
    Out.AddS32("LightChannels", m_LightChannels);
    Out.AddS32("ObjectFlags", GetObjectFlags());
    const char* pScript = g_RscMgr.IsInitialised() ? g_RscMgr.GetRHandleName(&m_hScript) : nullptr;
    Out.AddString("ScriptResource", pScript ? pScript : "");
    Out.AddVector3("InitialPos", m_InitialPosition);
    Out.AddRadian3("Orientation", m_Orientation);
    Out.AddBBox("LocalBoundingBox", m_LocalBBox);
    Out.AddBool("ObjSaveFlag", (m_FlagsC & OBJECT_FLAG_C_SAVE) ? TRUE : FALSE);
    Out.AddString("ObjName", GetName());
}

void object::OnImport(bin_in& In)
{
    qcontext Scope("object::OnImport");

    // An absent field keeps the constructor's value (every export writes them).
    s32 CameraColl = DoesCameraCollision();
    // The current settings serve as defaults and are read before SetObjectFlags replaces the
    // flags.
    s32 CameraFade = DoesCameraFade();
    In.GetField("DoesCameraColl:d", &CameraColl);
    In.GetField("DoesCameraFade:d", &CameraFade);
    s32 Channels = m_LightChannels;
    // Only the low eight bits are kept: 257 would be stored as 1.
    if (In.GetS32("LightChannels", Channels))
        m_LightChannels = static_cast<u8>(Channels);
    s32 Flags = 0;
    In.GetS32("ObjectFlags", Flags);
    SetObjectFlags(static_cast<u16>(Flags));
    // Applied after the flags word, so the two separate camera fields have the last say.
    SetCameraCollision(CameraColl ? TRUE : FALSE);
    SetCameraFade(CameraFade ? TRUE : FALSE);

    // Both texts go into fixed buffers: the copies are bounded by the buffer size.
    char ScriptName[OBJECT_SCRIPT_NAME_SIZE];
    ScriptName[0] = 0;
    if (!In.GetString("ScriptResource", ScriptName, OBJECT_SCRIPT_NAME_SIZE))
        ScriptName[0] = 0;
    // A missing field passes an empty name on, so no earlier text survives in the buffer.
    SetScriptName(ScriptName);

    In.GetVector3("InitialPos", m_InitialPosition);
    In.GetRadian3("Orientation", m_Orientation);
    In.GetBBox("LocalBoundingBox", m_LocalBBox);
    // Must follow the reading of the local box, from which Move builds the world box. TRUE stores
    // the position back as the initial one after clamping.
    Move(m_InitialPosition, TRUE);

    qbool bSave = (m_FlagsC & OBJECT_FLAG_C_SAVE) ? TRUE : FALSE;
    if (In.GetBool("ObjSaveFlag", bSave))
        SetBit(m_FlagsC, OBJECT_FLAG_C_SAVE, bSave);
    char Name[OBJECT_NAME_SIZE];
    Name[0] = 0;
    if (!In.GetString("ObjName", Name, OBJECT_NAME_SIZE))
        Name[0] = 0;
    // SetName keeps the text only if OBJECT_FLAG_A_MARKER is set by now, so the flags have to be
    // imported before the name.
    SetName(Name);
}

// The debug marker is drawn by the render code of the object's type; the
// base has no drawing of its own until immediate-mode drawing is linked here.
void object::RenderDebug() {}
void object::Render() {}
void object::RenderAlternate() {}
void object::RenderExtraPass() {}
qbool object::GetShadowsEnabled() { return FALSE; }
void object::CheckCollision() {}
void object::GatherTriangles() {}

qbool object::OnPain(guid, const vector3*, f32, f32, f32, s32, s32, s32) { return FALSE; }
void object::OnNoise(guid, const vector3*, f32, s32, f32) {}
qbool object::HasCollisionGeometry(qbool) { return FALSE; }
qbool object::HasSurfaceMaterials() { return FALSE; }
s32 object::GetSurfaceMaterial(s32) { return 15; }

// The type picks the bit: the player type and the NPC type each have their own, and any other
// value sets the general one.
void object::SetDoesNotCollide(qbool bValue, s32 TypeId)
{
    if (TypeId == WEMBLE_TYPE)
        SetBit(m_FlagsB, OBJECT_FLAG_B_PLAYER_NO_COLLIDE, bValue);
    else if (TypeId == NPC_TYPE_ID)
        SetBit(m_FlagsB, OBJECT_FLAG_B_NPC_NO_COLLIDE, bValue);
    else
        SetBit(m_FlagsA, OBJECT_FLAG_A_NO_COLLIDE, bValue);
}

// Adds 1 for NPCs, 2 for the player and 4 for the camera. The first two come from "does not
// collide" bits and are inverted, the third is not: an object that refuses only the player and has
// the camera bit gives 1 + 4 = 5. The general no-collide bit plays no part here.
u32 object::GetCollisionMask()
{
    u32 Mask = 0;
    if (!(m_FlagsB & OBJECT_FLAG_B_NPC_NO_COLLIDE))
        Mask += 1;
    if (!(m_FlagsB & OBJECT_FLAG_B_PLAYER_NO_COLLIDE))
        Mask += 2;
    if (m_FlagsA & OBJECT_FLAG_A_CAMERA_COLLIDE)
        Mask += 4;
    return Mask;
}

qbool object::HasVertexColors() { return (m_FlagsA & OBJECT_FLAG_A_VERTEX_COLORS) ? TRUE : FALSE; }
void object::SetHasVertexColors(qbool bHas) { SetBit(m_FlagsA, OBJECT_FLAG_A_VERTEX_COLORS, bHas); }

void object::InvalidateLighting(qbool bFull)
{
    // A request that is not full leaves an earlier full request standing.
    m_FlagsB |= OBJECT_FLAG_B_LIGHTING_DIRTY;
    if (bFull)
        m_FlagsB |= OBJECT_FLAG_B_FULL_RELIGHT;
}

qbool object::UsesLight(u16) { return FALSE; }
void object::OnToggle() {}
s32 object::OnMessage(obj_message*) { return 0; }

void object::ResetCollision()
{
    // -1 is meant as neither the player nor the NPC type, so the general bit is restored from its
    // stored copy in flags C.
    SetDoesNotCollide((m_FlagsC & OBJECT_FLAG_C_STORED_NO_COLLIDE) ? TRUE : FALSE, -1);
}

void object::EnumerateProperties(prop_enum& List)
{
    // These two entries are left out when only saved properties are asked for.
    if (!prop_IsSavedOnly())
    {
        // Append may give no entry, and the property is then simply not listed.
        if (prop_enum_entry* pE = List.Append())
        {
            q_strcpy(pE->Name, "SAVE");
            pE->Kind = PROP_TYPE_BOOL;
            pE->Flags = 0x02;
        }
        if (prop_enum_entry* pE = List.Append())
        {
            q_strcpy(pE->Name, "Name");
            pE->Kind = PROP_TYPE_STRING;
            pE->Flags = 0x04;
        }
    }

    // Range boxes: corners from 0 up to the smallest normal float for the
    // minima, the largest float for the maxima.
    bbox RangeMin, RangeMax;
    RangeMin.Min.Set(0, 0, 0);
    RangeMin.Max.Set(PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MIN_NORMAL);
    RangeMax.Min.Set(PROP_FLOAT_MAX, PROP_FLOAT_MAX, PROP_FLOAT_MAX);
    RangeMax.Max.Set(PROP_FLOAT_MAX, PROP_FLOAT_MAX, PROP_FLOAT_MAX);
    List.AddBBox("LocalBBox", 0x02, RangeMin, RangeMax);
    // Listed for display: SetProperty has no branch for it and answers FALSE, as the box follows
    // from the position and the local box.
    List.AddBBox("WorldBBox", 0x14, RangeMin, RangeMax);
    List.AddVector3("Position", 0x22, vector3(PROP_FLOAT_MAX, PROP_FLOAT_MAX, PROP_FLOAT_MAX),
                    vector3(PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MIN_NORMAL));
    // Angles are in radians, from 0 to one full turn.
    List.AddRotation("Rotation", 0x22, radian3(0, 0, 0), radian3(6.2831855f, 6.2831855f, 6.2831855f));
    List.AddHeader("System", 0x02, 0);
    List.AddResource("Script Resource", PROP_RESOURCE_SCRIPT, 1, 0x02);
    for (const object_bool_prop& P : s_ObjectBoolProps)
        List.AddBool(P.pName, P.EnumFlags);
}

// Finds the property by name and stores the value, going through Move or SetName where other state
// depends on it. FALSE means an unknown name or a query that does not fit, and the caller can then
// try properties of its own.
qbool object::SetProperty(const char* pName, const prop_query& Query)
{
    if (!pName)
        return FALSE;
    if (q_stricmp(pName, "SAVE") == 0)
    {
        SetBit(m_FlagsC, OBJECT_FLAG_C_SAVE, Query.Data.Bool);
        return TRUE;
    }
    if (obj_NameStarts(pName, "LocalBBox", 9))
    {
        if (!prop_query::ApplyBBox(pName, Query, "LocalBBox", &m_LocalBBox))
            return FALSE;
        // TRUE also makes the current position the initial one.
        Move(GetPosition(), TRUE); // the world box follows
        return TRUE;
    }
    if (obj_NameStarts(pName, "Position", 8))
    {
        // Works on a copy, so a query for one component keeps the other two, and a refused query
        // changes nothing.
        vector3 P = GetPosition();
        if (!prop_query::ApplyVector3(pName, Query, "Position", &P))
            return FALSE;
        // This is the property's own limit; Move applies its limits on top.
        P.x = obj_Clamp(P.x, OBJECT_PROPERTY_POSITION_LIMIT);
        P.y = obj_Clamp(P.y, OBJECT_PROPERTY_POSITION_LIMIT);
        P.z = obj_Clamp(P.z, OBJECT_PROPERTY_POSITION_LIMIT);
        Move(P, TRUE);
        return TRUE;
    }
    if (obj_NameStarts(pName, "Rotation", 8))
    {
        if (!prop_query::ApplyRotation(pName, Query, "Rotation", &m_Orientation))
            return FALSE;
        // Gives a derived type the chance to react to the new angles; the base does nothing here.
        OnRotate(&m_Orientation);
        return TRUE;
    }
    if (obj_NameIs(pName, "Name"))
    {
        if (Query.Kind != PROP_TYPE_STRING)
            return FALSE;
        const char* pText = Query.Data.Text;
        // Only the first character is tested, so "12b" is also joined to the type name. The text
        // must not be null.
        if (pText[0] >= '0' && pText[0] <= '9')
        {
            // A bare number names the object after its type ("Trigger" + "12").
            const char* pType = GetTypeName();
            qstring Name(pType ? pType : "");
            Name.AddFormat("%s", pText);
            SetName(Name.Get());
        }
        else
            SetName(pText);
        return TRUE;
    }
    for (const object_bool_prop& P : s_ObjectBoolProps)
    {
        if (obj_NameIs(pName, P.pName))
        {
            if (Query.Kind != PROP_TYPE_BOOL)
                return FALSE;
            // Byte selects which flag byte the bit belongs to; the other one is left alone.
            SetBit(P.Byte == 0 ? m_FlagsA : m_FlagsB, P.Bit, Query.Data.Bool);
            return TRUE;
        }
    }
    if (obj_NameIs(pName, "Script Resource"))
    {
        // Both kinds carry their value in Data.Text, so a plain string can name the script too.
        if (Query.Kind != PROP_TYPE_RESOURCE && Query.Kind != PROP_TYPE_STRING)
            return FALSE;
        SetScriptName(Query.Data.Text);
        return TRUE;
    }
    return FALSE;
}

namespace
{
// pOut made a new query (its value block as constructed), for an answer to
// go straight into: what answering into a new local query and copying that
// out leaves in it.
prop_query& obj_NewAnswer(prop_query* pOut)
{
    // Built once, on the first call, and then only copied from; it must stay unmodified.
    static const prop_query s_Blank;
    pOut->CopyFrom(s_Blank);
    return *pOut;
}
} // namespace

qbool object::GetProperty(prop_query* pOut, const char* pName)
{
    if (!pOut)
        return FALSE;
    // Cleared before the name is looked at, so a caller that ignores the FALSE still sees an
    // answer of no kind.
    pOut->Kind = PROP_TYPE_NONE;
    if (!pName)
        return FALSE;
    // Whole values by their exact names are answered in place; the
    // compounds' paths go through the matchers into a query of their own,
    // copied out when they answer.
    if (obj_NameStarts(pName, "Position", 8) && pName[8] == 0)
    {
        obj_NewAnswer(pOut).SetVector3(GetPosition());
        return TRUE;
    }
    if (obj_NameStarts(pName, "Rotation", 8) && pName[8] == 0)
    {
        obj_NewAnswer(pOut).SetRotation(m_Orientation);
        return TRUE;
    }
    // The branches below fill this query, and pOut receives it only after one of them has
    // answered.
    prop_query Q;
    if (obj_NameStarts(pName, "LocalBBox", 9))
        prop_query::AnswerBBox(pName, Q, "LocalBBox", m_LocalBBox);
    else if (obj_NameStarts(pName, "WorldBBox", 9))
        prop_query::AnswerBBox(pName, Q, "WorldBBox", m_WorldBBox);
    else if (obj_NameStarts(pName, "Position", 8))
        prop_query::AnswerVector3(pName, Q, "Position", GetPosition());
    else if (obj_NameStarts(pName, "Rotation", 8))
        prop_query::AnswerRotation(pName, Q, "Rotation", m_Orientation);
    else if (obj_NameIs(pName, "Name"))
        Q.SetString(GetName());
    else if (obj_NameIs(pName, "SAVE"))
    {
        obj_NewAnswer(pOut).SetBool((m_FlagsC & OBJECT_FLAG_C_SAVE) ? TRUE : FALSE);
        return TRUE;
    }
    else if (obj_NameIs(pName, "Script Resource"))
    {
        const char* pScript = g_RscMgr.IsInitialised() ? g_RscMgr.GetRHandleName(&m_hScript) : nullptr;
        Q.SetText(PROP_TYPE_RESOURCE, pScript ? pScript : "");
    }
    else
    {
        // The names are distinct: the first match is the only one.
        for (const object_bool_prop& P : s_ObjectBoolProps)
            if (obj_NameIs(pName, P.pName))
            {
                obj_NewAnswer(pOut).SetBool(((P.Byte == 0 ? m_FlagsA : m_FlagsB) & P.Bit) ? TRUE : FALSE);
                return TRUE;
            }
    }
    // Still no kind: either the name is unknown or a matcher did not recognise the path behind a
    // known prefix.
    if (Q.Kind == PROP_TYPE_NONE)
        return FALSE;
    pOut->CopyFrom(Q);
    return TRUE;
}

u32 object::GetSurfaceFlags(s32) { return 0; }
void object::ReservedHook(u32) {}

void object::OnObjectActivate()
{
    // A second activation does nothing, so links are not acquired twice.
    if (m_FlagsC & OBJECT_FLAG_C_ACTIVE)
        return;
    m_FlagsC |= OBJECT_FLAG_C_ACTIVE;
    UpdateSpatialDBase();
    g_ObjMgr.ActivateSlot(m_Slot);
}

void object::OnObjectDeactivate()
{
    qcontext Scope("pObject->OnObjectDeactivate");
    // Mirrors the guard in OnObjectActivate: only an active object has links and an active slot to
    // give up.
    if (!(m_FlagsC & OBJECT_FLAG_C_ACTIVE))
        return;
    RemoveFromSpatialDBase();
    g_ObjMgr.DeactivateSlot(m_Slot);
    m_FlagsC &= static_cast<u8>(~OBJECT_FLAG_C_ACTIVE);
    // Reported after the links are released. The world box is still intact, since removing the
    // links does not alter it, and so marks the area that changed.
    if (m_AttrBits & OBJECT_ATTR_CACHED_COLLISION)
        obj_CollisionChanged(m_WorldBBox, m_Guid);
}

void object::SetGeometryName(const char*) {}
const char* object::GetGeometryName() { return nullptr; }
rhandle* object::GetGeometryHandle() { return nullptr; }
qbool object::IsGeometryLoaded() { return FALSE; }
void object::RenderTask() { obj_ClearAlphaFactor(); }
void object::RenderTaskAlternate() { obj_ClearAlphaFactor(); }
void object::RenderCustom() {}
void object::RenderEditorShape() {}
void object::OnRotate(const radian3*) {}

//------------------------------------------------------------------------------
const char* object::GetTypeName() const { return g_ObjMgr.GetTypeName(m_TypeId); }

void object::SetGoldPile(qbool b)
{
    m_AttrBits = b ? (m_AttrBits | OBJECT_ATTR_GOLD_PILE) : (m_AttrBits & ~OBJECT_ATTR_GOLD_PILE);
}

void object::SetScriptName(const char* pName)
{
    // Without a resource manager the name is dropped, not remembered for later.
    if (!g_RscMgr.IsInitialised())
        return;
    g_RscMgr.SetRHandleName(&m_hScript, pName);
}

// The script module's first class answers the object's events.
static const char* obj_ScriptClass(rhandle& Handle, script_module** ppModule)
{
    *ppModule = nullptr;
    // Nothing has been locked on this way out; the module stays null, which tells the caller not
    // to unlock.
    if (Handle.IsNone() || !g_RscMgr.IsInitialised() || !g_ScriptVM)
        return nullptr;
    // The lock is held from here on. The module is handed out before its classes are checked, so
    // callers must unlock whenever pModule is set, even if no class came back.
    script_module* pModule = static_cast<script_module*>(g_RscMgr.LockRHandle(&Handle));
    *ppModule = pModule;
    if (!pModule || pModule->GetClassCount() < 1)
        return nullptr;
    return pModule->GetClassName(0);
}

// Calls the function on the first class of the object's script, and does nothing if there is no
// script, module or class. The module stays locked during the call.
void object::CallScriptFunction(const char* pFunction, const char* pSignature, u32 Arg)
{
    script_module* pModule;
    const char* pClass = obj_ScriptClass(m_hScript, &pModule);
    if (pClass)
        g_ScriptVM->CallMethod(pClass, pFunction, pSignature, Arg);
    // Tests the module and not the class, because a module without classes was locked as well.
    if (pModule)
        g_RscMgr.UnlockRHandle(&m_hScript);
}

void object::CallScriptFunctionArgs(const char* pFunction, const char* pSignature, u32* pArgs)
{
    script_module* pModule;
    const char* pClass = obj_ScriptClass(m_hScript, &pModule);
    if (pClass)
        g_ScriptVM->CallMethodArgs(pClass, pFunction, pSignature, pArgs);
    // Same pairing as in CallScriptFunction: one unlock for each module obtained.
    if (pModule)
        g_RscMgr.UnlockRHandle(&m_hScript);
}

qbool object::HasScriptFunction(const char* pFunction, const char* pSignature)
{
    script_module* pModule;
    const char* pClass = obj_ScriptClass(m_hScript, &pModule);
    // A class name is only returned together with a module, so pModule needs no test of its own.
    qbool bHas = (pClass && pModule->FindMethod(pClass, pFunction, pSignature)) ? TRUE : FALSE;
    if (pModule)
        g_RscMgr.UnlockRHandle(&m_hScript);
    return bHas;
}

//------------------------------------------------------------------------------
guid object::FindWater()
{
    guid Found = 0;
    // Worked out afresh on each call, so the bit never lasts from an earlier position.
    m_FlagsC &= static_cast<u8>(~OBJECT_FLAG_C_SUBMERGED);
    const obj_water_hooks* pHooks = obj_GetWaterHooks();
    if (!pHooks)
    {
        // With no water code registered the object counts as dry.
        m_FlagsC &= static_cast<u8>(~OBJECT_FLAG_C_IN_WATER);
        return 0;
    }
    s32 Depth = g_ObjMgr.StartTypeLoop(WATER_TYPE_ID);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0; Slot = g_ObjMgr.GetNextInTypeLoop())
    {
        object* pWater = g_ObjMgr.GetObjectBySlot(Slot, FALSE);
        if (!pWater)
            continue;
        Found = pWater->GetGuid();
        // This water does not contain the position, so its GUID is taken back and the search goes
        // on.
        if (!pHooks->IsPointInWater(pWater, m_Position))
        {
            m_FlagsC &= static_cast<u8>(~OBJECT_FLAG_C_IN_WATER);
            Found = 0;
            continue;
        }
        f32 d = pHooks->GetDepth(pWater, m_Position);
        if (d < 0)
            continue;
        // The depth fits within the object's height, so the surface cuts through it: an object 2
        // high at depth 1.5 ends the search here.
        if (d <= m_WorldBBox.Max.y - m_WorldBBox.Min.y)
        {
            m_FlagsC |= OBJECT_FLAG_C_IN_WATER;
            break;
        }
        if (d >= m_WorldBBox.Max.y)
            m_FlagsC |= OBJECT_FLAG_C_SUBMERGED;
    }
    // Reached after the break as well as after a full run; a return inside the loop would leave
    // the type loop open.
    g_ObjMgr.EndTypeLoop(Depth);
    return Found;
}

void object::MakeSplash(const vector3& Moved)
{
    qcontext Scope("object::MakeSplash");
    // Must be read before FindWater, which rewrites the bit; afterwards an entry could not be told
    // from staying in.
    bool bWasInWater = (m_FlagsC & OBJECT_FLAG_C_IN_WATER) != 0;
    guid WaterGuid = FindWater();
    if (WaterGuid == 0)
        return;
    // FindWater can return a water without setting the bit, when the surface lies above the
    // object, so it is set here for both cases.
    m_FlagsC |= OBJECT_FLAG_C_IN_WATER;
    const obj_water_hooks* pHooks = obj_GetWaterHooks();
    object* pWater = g_ObjMgr.LockObject(WaterGuid);
    if (!pWater || !pHooks)
        return;
    // FindWater hands back only the GUID, so the depth is asked for again.
    f32 d = pHooks->GetDepth(pWater, m_Position);
    f32 Height = m_WorldBBox.Max.y - m_WorldBBox.Min.y;

    // Fires once on entering the water, for every type but the player's.
    if (!bWasInWater && m_TypeId != WEMBLE_TYPE)
    {
        // Depth is measured up to the surface: at y = 3 and depth 1.5 the effect sits at 4.5.
        vector3 Surface(m_Position.x, m_Position.y + d, m_Position.z);
        radian3 Orientation(0, 0, 0);
        // One hundredth of the height, so an object 180 high gets a scale of 1.8.
        f32 s = 0.01f * Height;
        vector3 Scale(s, s, s);
        obj_FireEffect("Wemble_Splash_Medium", &Surface, &Orientation, &Scale);
        // The positional sound "WembleSplashWater" plays here once the audio
        // manager is linked into the object library.
    }

    // Rings need the surface to cut the object and a move longer than 0.15; a fully submerged or
    // nearly still object makes none.
    if (d >= 0 && d <= Height && Moved.Length() > 0.15f)
    {
        // Height is dropped and the rest turned a quarter circle, so the rings drift to the two
        // sides of the path. A move of 1 gives a speed of 0.35 * 30 = 10.5.
        vector3 v(Moved.x, 0, Moved.z);
        v.RotateY(1.5707964f);
        v = v * 0.35f * 30.0f;
        f32 Len = v.Length();
        if (Len > 80.0f)
        {
            // Shortens the vector and keeps its direction. Len must change with it, since the
            // spread below uses it.
            v = v * (80.0f / Len);
            Len = 80.0f;
        }
        // Runs from 90 for a very slow object to 80 * 1.375 + 90 = 200 at the top speed.
        f32 Spread = Len * 1.375f + 90.0f;
        // Grows with the box diagonal: 40 gives 0.5, while 8 or less gives 0.1 and 80 or more
        // gives 1. It scales the velocity but not the ring size.
        f32 k = (m_WorldBBox.Max - m_WorldBBox.Min).Length() * 0.0125f;
        k = k < 0.1f ? 0.1f : (k > 1.0f ? 1.0f : k);
        v = v * k;
        // Two rings with opposite velocities: alpha 24, from 20 across to a size by speed, 2 s.
        f32 Size1 = static_cast<f32>(q_irand(static_cast<s32>(Spread * 0.5f), static_cast<s32>(Spread)));
        pHooks->MakeSplash(pWater, m_Position, v, 24, 20.0f, Size1, 2.0f);
        // Drawn again so that the two rings usually differ in size; at a spread of 200 each is
        // picked from 100 up to 200.
        f32 Size2 = static_cast<f32>(q_irand(static_cast<s32>(Spread * 0.5f), static_cast<s32>(Spread)));
        pHooks->MakeSplash(pWater, m_Position, v * -1.0f, 24, 20.0f, Size2, 2.0f);
    }
}

void object::StirFogVolumes(const vector3& Moved)
{
    const obj_fog_hooks* pHooks = obj_GetFogHooks();
    if (!pHooks || !pHooks->Disturb || Moved.Length() <= 0.15f)
        return;
    vector3 Centre = m_Position;
    // Raises the point by half the box height, which is the middle when the position is at the
    // object's feet: y = 0 and a height of 2 give 1.
    Centre.y += (m_WorldBBox.Max.y - m_WorldBBox.Min.y) * 0.5f;
    f32 Duration = g_ObjMgr.GetStepDuration();
    // Guards the division below; a step without duration has no speed.
    if (Duration < 0.00001f)
        return;
    // Distance over step time: 0.5 moved in 0.05 s is 10 units per second.
    vector3 Velocity = Moved * (1.0f / Duration);
    s32 Depth = g_ObjMgr.StartTypeLoop(FOG_VOLUME_TYPE_ID);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0; Slot = g_ObjMgr.GetNextInTypeLoop())
    {
        // Fog volumes derive from the volume, which lives with the object base.
        volume* pFog = static_cast<volume*>(g_ObjMgr.GetObjectBySlot(Slot, FALSE));
        // A slot may yield no object. Every fog volume holding the centre is stirred, not just the
        // first.
        if (pFog && pFog->IsPointInside(Centre))
            pHooks->Disturb(pFog, Centre, Velocity);
    }
    g_ObjMgr.EndTypeLoop(Depth);
}

void object::UpdateRenderPrimitives(const rigid_geom* pGeometry, const matrix4* pL2W, qcolor Ambient)
{
    if (!pGeometry)
        return;
    const s32 Parts = obj_GetGeometryPartCount(pGeometry);
    // Records only whether a matrix was given, not its contents. A changed matrix alone therefore
    // does not rebuild; calling ClearRenderPrimitives first forces it.
    const s8 Mobility = pL2W ? 0 : 1;
    // The light colour is baked into the vertices: a re-lit object rebuilds them.
    if (pGeometry == m_pPrimitiveSource && Parts == m_RenderPrimitives.GetCount() && Mobility == m_PrimitiveMobility &&
        Ambient.Get() == m_PrimitiveTint)
        return;
    ClearRenderPrimitives();
    // Colours are used only when the flag says the object has them, whatever GetVertexColors would
    // return.
    const qcolor* pColours = HasVertexColors() ? GetVertexColors() : nullptr;
    for (s32 p = 0; p < Parts; ++p)
        m_RenderPrimitives.Append(obj_BuildRenderPrimitive(pGeometry, p, pL2W, Ambient, pColours));
    // The keys of the new build are stored last, because ClearRenderPrimitives has just reset the
    // source and the mobility.
    m_pPrimitiveSource = pGeometry;
    m_PrimitiveMobility = Mobility;
    m_PrimitiveTint = Ambient.Get();
}

StaticVB* object::GetRenderPrimitive(s32 Part) const
{
    // The object keeps ownership, and the pointer is valid only until the next rebuild or clear. A
    // part out of range gives null.
    return (Part >= 0 && Part < m_RenderPrimitives.GetCount()) ? m_RenderPrimitives[Part] : nullptr;
}

void object::ClearRenderPrimitives()
{
    // The object owns its primitives, so each is deleted before the array is emptied.
    for (s32 i = 0; i < m_RenderPrimitives.GetCount(); ++i)
        delete m_RenderPrimitives[i];
    m_RenderPrimitives.Clear();
    // With no source recorded, the next update cannot take the empty list for a finished build.
    m_pPrimitiveSource = nullptr;
    m_PrimitiveMobility = -1;
}
