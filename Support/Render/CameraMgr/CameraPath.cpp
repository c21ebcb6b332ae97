// The camera influence (type 60), which takes the camera while the player
// stands in a volume, and the key-framed camera path (type 32) it and the
// cinema path shots ride on.
//
// Camera path level data: one record of fields "Pos" (vector), "Orient"
// (angles in degrees), "Scale" (vector), "BBox" (box), "Loops" (d), "Range"
// and "Min" (vectors), "PlaySpeed" (f), "CamPosOffset" (vector),
// "CamRotOffset" (angles), "LookatGuid" (g), "LookatOffset" (vector),
// "FromCenter", "Interpolate", "Lookspring" (d); then a table "Keyframes"
// whose value is the key count, one record per key of "PosX", "PosY", "PosZ",
// "OriX", "OriY", "OriZ", "OriW" (32-bit integers holding 16-bit values).
// The key count is checked against 0..65535 and the table's own records; a
// short table leaves the remaining keys zero.
#include "Support/Render/CameraMgr/CameraObjects.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_math.h"
#include "q_plus.h"
#include "q_string.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

// Decides when a placed influence takes the camera and where it then puts it, and turns quantised
// key frames into a camera matrix for a time between 0 and 1. An influence looks up its volume and
// path by guid on each call, while Test keeps the delay and one-shot state from one call to the
// next. A path key goes from packed values through m_Min and m_Range, then m_Transform, then
// KeyToWorld, and EvaluateMatrix blends two such keys. m_Transform is derived from the first key,
// the scale and the offsets, so RebuildTransform has to follow a change to them. Level data and
// editor properties are matched by string, so the names in each write and read pair must stay
// identical.
OBJECT_DESC(s_CameraInfluenceDesc, CAMERA_INFLUENCE_TYPE_ID, "CameraInfluence", camera_influence, 0x8, FALSE);
OBJECT_DESC(s_CameraPathDesc, CAMERA_PATH_TYPE, "CameraPath", camera_path, 0x8, FALSE);

// The editor's choice list of object type names; the index of a choice is its type id.
static const qarray<qstring>& campath_TypeChoices()
{
    static qarray<qstring> s_Names;
    // Filled on the first call and kept for the life of the program; as long as the list is still
    // empty, the next call asks the object manager again. Ids is only there to satisfy the call
    // and is dropped.
    if (s_Names.GetCount() == 0)
    {
        qarray<s32> Ids;
        g_ObjMgr.GetTypeChoiceList(s_Names, Ids);
    }
    return s_Names;
}

// Written with "greater than" first so that a NaN, which fails the comparison, comes out as 0 and
// not as NaN.
static f32 campath_Clamp01(f32 t) { return t > 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f; }

//------------------------------------------------------------------ influence

camera_influence::camera_influence()
{
    // The world box is given the same value as the local one because the object still has no
    // position of its own here; OnInit then places it through Move.
    m_LocalBBox = bbox(vector3(-10, -10, -10), vector3(10, 10, 10));
    m_WorldBBox = m_LocalBBox;
}

void camera_influence::OnInit() { Move(vector3(0, 0, 0), TRUE); }

// Saves the settings only. The running delay timer and the last result are left out, so they are
// not part of the level data.
void camera_influence::OnExport(bin_out& Out)
{
    object::OnExport(Out);
    Out.AddString("Name", GetName());
    Out.AddVector3("Pos", GetPosition());
    Out.AddGuid("Vol", m_Volume);
    Out.AddGuid("Path", m_Path);
    Out.AddBool("Snap", m_bSnap);
    Out.AddBool("Tele", m_bTeleportOnly);
    Out.AddF32("Delay", m_Delay);
    Out.AddF32("Min", m_MinDistance);
    Out.AddF32("Max", m_MaxDistance);
    Out.AddGuid("Lookat", m_LookAt);
    Out.AddBool("Once", m_bOneShot);
}

void camera_influence::OnImport(bin_in& In)
{
    qcontext Scope("camera_influence::OnImport");
    object::OnImport(In);
    char Name[OBJECT_NAME_SIZE] = {};
    // The name goes through a local buffer and is applied only if the record has one, so a record
    // without it does not blank the object's name.
    const bool bName = In.GetString("Name", Name, sizeof(Name));
    vector3 Pos = GetPosition();
    In.GetVector3("Pos", Pos);
    In.GetGuid("Vol", m_Volume);
    In.GetGuid("Path", m_Path);
    In.GetBool("Snap", m_bSnap);
    In.GetBool("Tele", m_bTeleportOnly);
    In.GetF32("Delay", m_Delay);
    In.GetF32("Min", m_MinDistance);
    In.GetF32("Max", m_MaxDistance);
    In.GetGuid("Lookat", m_LookAt);
    In.GetBool("Once", m_bOneShot);
    if (bName)
        SetName(Name);
    Move(Pos, TRUE);
}

void camera_influence::EnumerateProperties(prop_enum& List)
{
    object::EnumerateProperties(List);
    List.AddObjectRef("Camera Path", CAMERA_PATH_TYPE, 1, 0, 0);
    List.AddObjectRef("Target Volume", VOLUME_TYPE_ID, 0, 0, 0);
    List.AddBool("Snap to Position", 0);
    List.AddBool("Teleport Only", 0);
    List.AddBool("One Shot Only", 0);
    List.AddFloat("Trigger Delay", 0, 0.0f, PROP_FLOAT_MAX);
    List.AddFloat("Min Distance", 0, 0.0f, PROP_FLOAT_MAX);
    List.AddFloat("Max Distance", 0, 0.0f, PROP_FLOAT_MAX);
    List.AddObjectRef("Override Lookat", VOLUME_TYPE_ID, 1, 0, 0);
}

// A reference can arrive as a plain guid or as one found by attributes; both are read from
// Data.Guid. The path's SetProperty uses this test as well.
static qbool caminf_IsRef(const prop_query& Q)
{
    return Q.Kind == PROP_TYPE_OBJECT_REF || Q.Kind == PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES;
}

// Three small tables map a property name to the member it writes, one table for each kind of
// value. A known name with the wrong kind of value matches nothing here and goes on to the base
// class, so the member keeps its value.
qbool camera_influence::SetProperty(const char* pName, const prop_query& Q)
{
    struct ref_prop { const char* pName; guid* pGuid; };
    const ref_prop Refs[] = {{"Camera Path", &m_Path}, {"Target Volume", &m_Volume}, {"Override Lookat", &m_LookAt}};
    for (const ref_prop& R : Refs)
        if (q_strcmp(pName, R.pName) == 0 && caminf_IsRef(Q))
        {
            *R.pGuid = Q.Data.Guid;
            return TRUE;
        }
    struct bool_prop { const char* pName; qbool* pValue; };
    const bool_prop Bools[] = {{"Snap to Position", &m_bSnap}, {"Teleport Only", &m_bTeleportOnly}, {"One Shot Only", &m_bOneShot}};
    for (const bool_prop& B : Bools)
        if (q_strcmp(pName, B.pName) == 0 && Q.Kind == PROP_TYPE_BOOL)
        {
            *B.pValue = Q.Data.Bool;
            return TRUE;
        }
    struct float_prop { const char* pName; f32* pValue; };
    const float_prop Floats[] = {{"Trigger Delay", &m_Delay}, {"Min Distance", &m_MinDistance}, {"Max Distance", &m_MaxDistance}};
    for (const float_prop& F : Floats)
        if (q_strcmp(pName, F.pName) == 0 && Q.Kind == PROP_TYPE_FLOAT)
        {
            *F.pValue = Q.Data.Float;
            return TRUE;
        }
    return object::SetProperty(pName, Q);
}

qbool camera_influence::GetProperty(prop_query* pOut, const char* pName)
{
    if (q_strcmp(pName, "Camera Path") == 0)
        pOut->SetGuid(m_Path);
    else if (q_strcmp(pName, "Target Volume") == 0)
        pOut->SetGuid(m_Volume);
    else if (q_strcmp(pName, "Override Lookat") == 0)
        pOut->SetGuid(m_LookAt);
    else if (q_strcmp(pName, "Snap to Position") == 0)
        pOut->SetBool(m_bSnap);
    else if (q_strcmp(pName, "Teleport Only") == 0)
        pOut->SetBool(m_bTeleportOnly);
    else if (q_strcmp(pName, "One Shot Only") == 0)
        pOut->SetBool(m_bOneShot);
    else if (q_strcmp(pName, "Trigger Delay") == 0)
        pOut->SetFloat(m_Delay);
    else if (q_strcmp(pName, "Min Distance") == 0)
        pOut->SetFloat(m_MinDistance);
    else if (q_strcmp(pName, "Max Distance") == 0)
        pOut->SetFloat(m_MaxDistance);
    else
        return object::GetProperty(pOut, pName);
    return TRUE;
}

volume* camera_influence::GetTargetVolume()
{
    object* p = m_Volume ? g_ObjMgr.LockObject(m_Volume) : nullptr;
    return p ? static_cast<volume*>(p) : nullptr;
}

// The guid may name an object of another type, so the type is checked before the cast. Null comes
// back for a zero guid, an object that is not found or one that is not a path; GetCameraPosition
// then uses the influence's own position.
camera_path* camera_influence::GetCameraPath()
{
    object* p = m_Path ? g_ObjMgr.LockObject(m_Path) : nullptr;
    return (p && p->GetType() == CAMERA_PATH_TYPE) ? static_cast<camera_path*>(p) : nullptr;
}

// Works as a small state machine on m_DelayTime and m_bLastResult. The conditions are checked
// first, then the delay, then the one-shot rule, and a failed condition puts both members back to
// their resting state. Since dt is added on each call while the timer runs, calling it twice in
// one step would make the delay pass twice as fast.
qbool camera_influence::Test(guid Guid, f32 dt)
{
    // Used when a condition fails, not while the delay is merely running. Stopping the timer makes
    // the next entry wait the full delay again, and clearing the last result lets a one-shot
    // influence fire again.
    auto NotTaken = [this]() {
        m_DelayTime = -1.0f;
        m_bLastResult = FALSE;
        return FALSE;
    };
    // Comes before every other test, so neither the delay, the teleport flag nor the one-shot rule
    // can hold back a forced influence. The timer is left as it stands.
    if (m_bForcedActive)
    {
        m_bLastResult = TRUE;
        return TRUE;
    }
    if (m_bTeleportOnly && !(g_CameraMgr.m_Flags & CAMERA_FLAG_POP))
        return NotTaken();
    volume* pVol = GetTargetVolume();
    if (!pVol)
        return NotTaken();
    object* p = g_ObjMgr.LockObject(Guid);
    if (!p || !pVol->IsPointInside(p->GetPosition()))
        return NotTaken();
    // The call that finds the timer stopped only starts it at 0 and adds no dt. With a delay of
    // 1.0 and steps of 0.25, the first call starts the timer, the next three reach 0.75, and the
    // fifth reaches 1.0 and goes on. A delay of 0 skips both branches and takes the object at
    // once.
    if (m_DelayTime >= 0.0f)
    {
        m_DelayTime += dt;
        if (m_DelayTime < m_Delay - 1e-5f) // summed step times carry rounding
        {
            m_bLastResult = FALSE;
            return FALSE;
        }
    }
    else if (m_Delay > 0.0f)
    {
        m_DelayTime = 0.0f;
        m_bLastResult = FALSE;
        return FALSE;
    }
    // A one-shot influence answers TRUE once and then FALSE. m_bLastResult is deliberately left
    // TRUE here: clearing it would make the influence fire again on the next call. Only a failed
    // condition, such as leaving the volume, rearms it.
    if (m_bLastResult && m_bOneShot)
        return FALSE;
    m_bLastResult = TRUE;
    return TRUE;
}

// Picks the path time from the object's place along the straight line between the path's two ends,
// then corrects the distance to the object. Without a path the influence's own position is used,
// and without the object the start of the path.
vector3 camera_influence::GetCameraPosition(guid Guid)
{
    camera_path* pPath = GetCameraPath();
    if (!pPath)
        return GetPosition();
    object* p = g_ObjMgr.LockObject(Guid);
    const vector3 A = pPath->EvaluatePosition(0.0f);
    if (!p)
        return A;
    const vector3 B = pPath->EvaluatePosition(1.0f);
    const vector3 P = p->GetPosition();
    const vector3 AB = B - A;
    const f32 L2 = AB.LengthSquared();
    f32 f = L2 > 0.0f ? AB.Dot(P - A) / L2 : 1.0f;
    // Negated so that a NaN also ends up as 1; the plain test f >= 1 would let it through.
    if (!(f < 1.0f))
        f = 1.0f;
    if (f < 0.0f)
        f = 0.0f;
    vector3 C = pPath->EvaluatePosition(f);
    const vector3 h = P - C;
    const f32 Len = h.Length();
    if (Len < m_MinDistance || Len > m_MaxDistance)
    {
        // Moves the camera along the line to the object until it is exactly d away. With the
        // object at 10, the camera at 0 and a maximum of 6, h is 10 and the result is 10 - 10 *
        // 0.6 = 4. If the two coincide, h has no direction and 1 / Len is not usable, so the
        // object's own position is returned.
        const f32 d = Len < m_MinDistance ? m_MinDistance : m_MaxDistance;
        const f32 Inv = 1.0f / Len;
        C = q_IsValid(Inv) ? P - h * (d * Inv) : P;
    }
    return C;
}

//------------------------------------------------------------------ path

camera_path::camera_path() { m_Transform.Identity(); }
camera_path::~camera_path() { ClearKeys(); }

void camera_path::OnInit()
{
    Setup(vector3(0, 0, 0), radian3(0, 0, 0), vector3(1, 1, 1), bbox(vector3(0, 0, 0), vector3(1, 1, 1)));
}

// A path keeps no playback time of its own: its pose depends only on the time passed to
// EvaluateMatrix, so there is nothing to advance here.
void camera_path::OnAdvanceLogic(f32) { qcontext Scope("camera_path::OnAdvanceLogic"); }

// Box is in world space and is stored relative to Position: a box from 8 to 14 with the position
// at 10 becomes -2 to 4. Setup frees the keys and puts playback, offsets and look-at back to their
// defaults, so it has to run before those are loaded.
void camera_path::Setup(const vector3& Position, const radian3& Orientation, const vector3& Scale, const bbox& Box)
{
    m_Orientation = Orientation;
    m_Scale = Scale;
    m_LocalBBox = bbox(Box.Min - Position, Box.Max - Position);
    Move(Position, TRUE);
    // Read after Move, since it is taken from the world box.
    m_Range = m_WorldBBox.Max - m_WorldBBox.Min;
    ClearKeys();
    m_PlaySpeed = 1.0f;
    m_bInterpolate = TRUE;
    m_bLoops = TRUE;
    m_PosOffset.Set(0, 0, 0);
    m_RotOffset = radian3(0, 0, 0);
    m_bFromCentre = FALSE;
    m_Lookat = 0;
    m_LookatOffset.Set(0, 0, 0);
}

void camera_path::ClearKeys()
{
    delete[] m_pKeys;
    m_pKeys = nullptr;
    m_KeyCount = 0;
    m_Scale.Set(1, 1, 1);
}

qbool camera_path::AllocKeys(s32 Count)
{
    // Checked before ClearKeys, so a refused count leaves the present keys untouched.
    if (Count < 0 || Count > CAMERA_PATH_MAX_KEYS)
        return FALSE;
    ClearKeys();
    if (Count == 0)
        return TRUE;
    // The trailing () zeroes the keys. OnImport relies on this when the table ends early, as the
    // keys it never reaches would otherwise hold garbage.
    m_pKeys = new camera_key[Count]();
    m_KeyCount = Count;
    return TRUE;
}

// Unpacks each axis as a fraction of the range: with m_Min 100 and m_Range 50, a stored 0 gives
// 100 and 32767 gives 150. bRaw leaves out m_Transform, which RebuildTransform needs because it
// builds that matrix from key 0. Key is not checked, so the caller must keep it within
// 0..m_KeyCount - 1.
vector3 camera_path::GetKeyPosition(s32 Key, qbool bRaw)
{
    const camera_key& K = m_pKeys[Key];
    vector3 p;
    for (s32 a = 0; a < 3; a++)
        p[a] = m_Min[a] + static_cast<f32>(K.Pos[a]) / 32767.0f * m_Range[a];
    return bRaw ? p : m_Transform.Transform(p);
}

// Turns the point about the centre of the local box, not about the object's origin, and then adds
// the object's position. With no orientation the centre cancels out: point 3 with the object at 10
// gives 13.
vector3 camera_path::KeyToWorld(const vector3& Point)
{
    const vector3 c = m_LocalBBox.GetCenter();
    vector3 v = Point - c;
    v.Rotate(m_Orientation);
    return v + c + GetPosition();
}

vector3 camera_path::GetLookatPoint()
{
    // A deactivated target is still accepted, so the camera can keep looking at an object that is
    // switched off.
    object* p = m_Lookat ? g_ObjMgr.LockObjectEvenIfDeactivated(m_Lookat) : nullptr;
    if (!p)
        return vector3(0, 0, 0);
    return (m_bFromCentre ? p->GetBBox().GetCenter() : p->GetPosition()) + m_LookatOffset;
}

// Builds a quaternion about x, y or z from half the angle, with w last. Half a turn about axis 1
// gives (0, 1, 0, 0).
static quaternion campath_Axis(s32 Axis, f32 Angle)
{
    const f32 s = q_sin(Angle * 0.5f), c = q_cos(Angle * 0.5f);
    return quaternion(Axis == 0 ? s : 0.0f, Axis == 1 ? s : 0.0f, Axis == 2 ? s : 0.0f, c);
}

quaternion camera_path::GetKeyRotation(s32 Key)
{
    // A look-at target replaces both the stored key rotation and m_RotOffset.
    if (m_Lookat)
    {
        const vector3 d = GetLookatPoint() - GetKeyPosition(Key, FALSE);
        // Yaw 0 faces +Z, and a target towards +X gives a quarter turn. Pitch is negated, so a
        // target above gives a negative pitch: d = (0, 1, 1) gives yaw 0 and pitch -45 degrees.
        // The product pitches first and then yaws, which keeps the view free of roll.
        const f32 Yaw = q_atan2(d.x, d.z);
        const f32 Pitch = -q_atan2(d.y, q_sqrt(d.x * d.x + d.z * d.z));
        return campath_Axis(1, Yaw) * campath_Axis(0, Pitch);
    }
    quaternion q = keytable_Rotation(m_pKeys[Key]);
    // Each offset is multiplied on the left and so acts after the key's own rotation: pitch first,
    // then yaw, then roll. Rotations do not commute, so another order would give another view.
    q = campath_Axis(0, m_RotOffset.Pitch) * q;
    q = campath_Axis(1, m_RotOffset.Yaw) * q;
    q = campath_Axis(2, m_RotOffset.Roll) * q;
    return q;
}

// The time is spread evenly over the gaps between keys, whatever their length. With 5 keys, t =
// 0.6 gives c = 2.4, which is key 2 blended 0.4 of the way to key 3. A path without keys returns
// the identity matrix. m_bLoops is not read here; t is clamped, not wrapped.
matrix4 camera_path::EvaluateMatrix(f32 t)
{
    matrix4 M;
    M.Identity();
    if (m_KeyCount <= 0 || !m_pKeys)
        return M;
    t = campath_Clamp01(t); // outside [0, 1] (or NaN) would index past the keys
    const s32 n = m_KeyCount;
    const f32 c = static_cast<f32>(n - 1) * t;
    s32 i = static_cast<s32>(c);
    if (i > n - 1)
        i = n - 1;
    // With interpolation off the weight is 0, so the pose holds at key i and jumps when the next
    // key is reached.
    const f32 f = m_bInterpolate ? c - static_cast<f32>(i) : 0.0f;
    // The wrap keeps the index valid on the last key. There the weight is 0, so the first key is
    // read but adds nothing; with a single key both indices are 0.
    const s32 j = (i + 1) % n;
    quaternion q;
    q_QuatBlendLinear(q, GetKeyRotation(i), GetKeyRotation(j), f);
    const vector3 A = KeyToWorld(GetKeyPosition(i, FALSE));
    const vector3 B = KeyToWorld(GetKeyPosition(j, FALSE));
    matrix4 R, O;
    R.Setup(q);
    O.Setup(m_Orientation);
    // The path's orientation is applied on top of the key's rotation, to match the turn KeyToWorld
    // gives the positions.
    M = O * R;
    M.SetTranslation(A + (B - A) * f);
    return M;
}

void camera_path::RebuildTransform()
{
    if (m_KeyCount <= 0 || !m_pKeys)
        return;
    // The unmoved first key is the pivot. Reading it through m_Transform would carry the previous
    // offsets into the new matrix.
    const vector3 F = GetKeyPosition(0, TRUE);
    matrix4 T1, T2, R, S, T3;
    T1.Identity();
    T1.SetTranslation(m_PosOffset);
    T2.Identity();
    T2.SetTranslation(F);
    R.Setup(m_RotOffset);
    S.Identity();
    S.PreScale(m_Scale);
    T3.Identity();
    T3.SetTranslation(-F);
    // Acts from right to left: the first key goes to the origin, then scale, rotation, back to its
    // place, and the offset last. Scale and rotation therefore leave the first key where it is.
    // With that key at x = 10, another at 12, scale 2 and an offset of 5 in y, the other key lands
    // at x = 14, y = 5.
    m_Transform = T1 * T2 * R * S * T3;
    bbox Box;
    Box.Clear();
    for (s32 i = 0; i < m_KeyCount; i++)
        Box.AddPoint(GetKeyPosition(i, FALSE));
    m_WorldBBox = Box;
    // The box was written directly and not through Move, so the path is taken out of the spatial
    // database and entered again with its new bounds.
    RemoveFromSpatialDBase();
    UpdateSpatialDBase();
}

// m_Transform contains the rotation offset, so the member must not be set on its own without a
// rebuild. OnRotate and both rotation properties come through here.
void camera_path::SetRotOffset(const radian3& Angles)
{
    m_RotOffset = radian3(camera_WrapPi(Angles.Pitch), camera_WrapPi(Angles.Yaw), camera_WrapPi(Angles.Roll));
    RebuildTransform();
}

void camera_path::OnRotate(const radian3* pRotation)
{
    if (pRotation)
        SetRotOffset(*pRotation);
}

void camera_path::OnExport(bin_out& Out)
{
    Out.AddVector3("Pos", GetPosition());
    Out.AddRadian3("Orient", m_Orientation);
    Out.AddVector3("Scale", m_Scale);
    Out.AddBBox("BBox", m_WorldBBox);
    Out.AddBool("Loops", m_bLoops);
    Out.AddVector3("Range", m_Range);
    Out.AddVector3("Min", m_Min);
    Out.AddF32("PlaySpeed", m_PlaySpeed);
    Out.AddVector3("CamPosOffset", m_PosOffset);
    Out.AddRadian3("CamRotOffset", m_RotOffset);
    Out.AddGuid("LookatGuid", m_Lookat);
    Out.AddVector3("LookatOffset", m_LookatOffset);
    Out.AddBool("FromCenter", m_bFromCentre);
    Out.AddBool("Interpolate", m_bInterpolate);
    Out.AddBool("Lookspring", m_bLookSpring);
    // Closes the path's own record before the key table starts; OnImport reads them as two
    // separate headers.
    Out.AddEndLine();
    keytable_Export(Out, m_pKeys, m_KeyCount);
}

void camera_path::OnImport(bin_in& In)
{
    qcontext Scope("camera_path::OnImport");
    vector3 Pos(0, 0, 0), Scale(1, 1, 1);
    radian3 Orient(0, 0, 0);
    bbox Box(vector3(0, 0, 0), vector3(1, 1, 1));
    In.GetVector3("Pos", Pos);
    In.GetRadian3("Orient", Orient);
    In.GetVector3("Scale", Scale);
    In.GetBBox("BBox", Box);
    // Has to come before the remaining fields are read, because Setup resets the speed, loop flag,
    // range, offsets and look-at target and would wipe the loaded values.
    Setup(Pos, Orient, Scale, Box);
    In.GetBool("Loops", m_bLoops);
    In.GetVector3("Range", m_Range);
    In.GetVector3("Min", m_Min);
    In.GetF32("PlaySpeed", m_PlaySpeed);
    In.GetVector3("CamPosOffset", m_PosOffset);
    radian3 RotOffset(0, 0, 0);
    if (In.GetRadian3("CamRotOffset", RotOffset))
        m_RotOffset = RotOffset;
    u64 Lookat = 0;
    if (In.GetGuid("LookatGuid", Lookat))
        m_Lookat = Lookat;
    In.GetVector3("LookatOffset", m_LookatOffset);
    In.GetBool("FromCenter", m_bFromCentre);
    In.GetBool("Interpolate", m_bInterpolate);
    In.GetBool("Lookspring", m_bLookSpring);

    // Setup has already freed the keys, so leaving here, or on a bad count below, gives a path
    // with no keys, and EvaluateMatrix answers with the identity.
    if (!In.ReadHeader() || !In.GetHeaderName() || q_stricmp(In.GetHeaderName(), "Keyframes") != 0)
    {
        q_DebugMsg("camera_path::OnImport: '%s' has no \"Keyframes\" table\n", GetName());
        return;
    }
    const s32 Count = In.GetHeaderValue();
    if (!AllocKeys(Count))
    {
        q_DebugMsg("camera_path::OnImport: '%s' key count %d outside 0..%d\n", GetName(), Count, CAMERA_PATH_MAX_KEYS);
        return;
    }
    for (s32 k = 0; k < Count; k++)
    {
        // Breaks out instead of returning, so the keys read so far are kept and the transform is
        // still rebuilt.
        if (!In.ReadFields())
        {
            q_DebugMsg("camera_path::OnImport: '%s' key table ends at record %d of %d\n", GetName(), k, Count);
            break;
        }
        if (!keytable_ReadFields(In, m_pKeys[k]))
            q_DebugMsg("camera_path::OnImport: '%s' key %d has a value outside 16 bits, clamped\n", GetName(), k);
    }
    // Comes last because it needs the first key as its pivot and all keys for the bounds.
    RebuildTransform();
}

void camera_path::EnumerateProperties(prop_enum& List)
{
    object::EnumerateProperties(List);
    List.AddInt("Number of Frames", PROP_FLAG_EDITOR_4, 0, CAMERA_PATH_MAX_KEYS);
    List.AddString("Click here to refresh from file-->", PROP_FLAG_EDITOR_2);
    List.AddVector3("Min", 0, vector3(-PROP_FLOAT_MAX, -PROP_FLOAT_MAX, -PROP_FLOAT_MAX),
                    vector3(PROP_FLOAT_MAX, PROP_FLOAT_MAX, PROP_FLOAT_MAX));
    List.AddVector3("Range", 0, vector3(-PROP_FLOAT_MAX, -PROP_FLOAT_MAX, -PROP_FLOAT_MAX),
                    vector3(PROP_FLOAT_MAX, PROP_FLOAT_MAX, PROP_FLOAT_MAX));
    List.AddBool("Test Me", 18);
    List.AddVector3("Camera Pos Offset", 0, vector3(-PROP_FLOAT_MAX, -PROP_FLOAT_MAX, -PROP_FLOAT_MAX),
                    vector3(PROP_FLOAT_MAX, PROP_FLOAT_MAX, PROP_FLOAT_MAX));
    List.AddRotation("Camera Rot Offset", 0, radian3(0, 0, 0), radian3(Q_TWO_PI, Q_TWO_PI, Q_TWO_PI));
    List.AddVector3("Scale", 0, vector3(-PROP_FLOAT_MAX, -PROP_FLOAT_MAX, -PROP_FLOAT_MAX),
                    vector3(PROP_FLOAT_MAX, PROP_FLOAT_MAX, PROP_FLOAT_MAX));
    List.AddFloat("Playback Speed", 0, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
    List.AddBool("Interpolate", 0);
    List.AddHeader("Override Lookat", 0, 0);
    List.AddEnum("Override Lookat\\Type", campath_TypeChoices(), 0);
    // The object picker is limited to the type chosen above, which is why changing that type
    // clears the guid in SetProperty.
    List.AddObjectRef("Override Lookat\\Guid", m_LookatType, 0, 0, 0);
    List.AddVector3("Override Lookat\\Offset", 0, vector3(-PROP_FLOAT_MAX, -PROP_FLOAT_MAX, -PROP_FLOAT_MAX),
                    vector3(PROP_FLOAT_MAX, PROP_FLOAT_MAX, PROP_FLOAT_MAX));
    List.AddBool("Override Lookat\\FromBBoxCenter", 0);
    List.AddBool("Override Lookat\\Lookspring", 0);
    List.AddBool("Loops", 0);
}

qbool camera_path::SetProperty(const char* pName, const prop_query& Q)
{
    if (q_strcmp(pName, "Number of Frames") == 0 && Q.Kind == PROP_TYPE_INT)
    {
        // A negative or oversized count is refused; the keys stay as they were.
        s32 n = Q.Data.Int;
        // TRUE here means the property was recognised, not that it was changed; FALSE is left to
        // the base class for names it does not know.
        if (n < 0)
        {
            q_DebugMsg("camera_path::SetProperty: '%s' refuses %d frames\n", GetName(), n);
            return TRUE;
        }
        // A count above the limit is cut down to it, so 70000 gives 65535 keys. The old keys are
        // freed and the new ones start at zero, even if the count is the same as before.
        AllocKeys(n > CAMERA_PATH_MAX_KEYS ? CAMERA_PATH_MAX_KEYS : n);
        return TRUE;
    }
    if (q_strcmp(pName, "Click here to refresh from file-->") == 0)
        return TRUE;
    if (prop_query::ApplyVector3(pName, Q, "Min", &m_Min) || prop_query::ApplyVector3(pName, Q, "Range", &m_Range))
        return TRUE;
    if (q_strcmp(pName, "Test Me") == 0 && Q.Kind == PROP_TYPE_BOOL)
    {
        m_bTest = Q.Data.Bool;
        return TRUE;
    }
    if (prop_query::ApplyVector3(pName, Q, "Camera Pos Offset", &m_PosOffset) ||
        prop_query::ApplyVector3(pName, Q, "Scale", &m_Scale))
    {
        RebuildTransform();
        return TRUE;
    }
    // Starts from the present offset, so whatever ApplyRotation does not write stays as it was.
    // The object's general "Rotation" property is caught here too and edits the camera's offset.
    radian3 R = m_RotOffset;
    if (prop_query::ApplyRotation(pName, Q, "Camera Rot Offset", &R) || prop_query::ApplyRotation(pName, Q, "Rotation", &R))
    {
        SetRotOffset(R);
        return TRUE;
    }
    if (q_strcmp(pName, "Playback Speed") == 0 && Q.Kind == PROP_TYPE_FLOAT)
    {
        m_PlaySpeed = Q.Data.Float;
        return TRUE;
    }
    if (q_strcmp(pName, "Interpolate") == 0 && Q.Kind == PROP_TYPE_BOOL)
    {
        m_bInterpolate = Q.Data.Bool;
        return TRUE;
    }
    if (q_strcmp(pName, "Override Lookat\\Type") == 0 && (Q.Kind == PROP_TYPE_ENUM || Q.Kind == PROP_TYPE_INT))
    {
        // The choice index is the type id; an index outside the list is refused.
        if (Q.Data.Int < 0 || Q.Data.Int >= campath_TypeChoices().GetCount())
            return TRUE;
        // The old target belongs to the type chosen before, so it is dropped along with it.
        m_LookatType = Q.Data.Int;
        m_Lookat = 0;
        return TRUE;
    }
    if (q_strcmp(pName, "Override Lookat\\Guid") == 0 && caminf_IsRef(Q))
    {
        m_Lookat = Q.Data.Guid;
        return TRUE;
    }
    if (prop_query::ApplyVector3(pName, Q, "Override Lookat\\Offset", &m_LookatOffset))
        return TRUE;
    struct bool_prop { const char* pName; qbool* pValue; };
    const bool_prop Bools[] = {{"Override Lookat\\FromBBoxCenter", &m_bFromCentre},
                               {"Override Lookat\\Lookspring", &m_bLookSpring},
                               {"Loops", &m_bLoops}};
    for (const bool_prop& B : Bools)
        if (q_strcmp(pName, B.pName) == 0 && Q.Kind == PROP_TYPE_BOOL)
        {
            *B.pValue = Q.Data.Bool;
            return TRUE;
        }
    if (prop_query::ApplyVector3(pName, Q, "Position", &m_PosOffset))
    {
        m_WorldBBox = m_LocalBBox;
        m_WorldBBox.Translate(m_PosOffset);
        return TRUE;
    }
    return object::SetProperty(pName, Q);
}

qbool camera_path::GetProperty(prop_query* pOut, const char* pName)
{
    if (q_strcmp(pName, "Number of Frames") == 0)
        pOut->SetInt(m_KeyCount);
    else if (q_strcmp(pName, "Click here to refresh from file-->") == 0)
        pOut->SetString(m_SourceFile);
    else if (prop_query::AnswerVector3(pName, *pOut, "Min", m_Min) ||
             prop_query::AnswerVector3(pName, *pOut, "Range", m_Range) ||
             prop_query::AnswerVector3(pName, *pOut, "Camera Pos Offset", m_PosOffset) ||
             prop_query::AnswerVector3(pName, *pOut, "Scale", m_Scale) ||
             prop_query::AnswerRotation(pName, *pOut, "Camera Rot Offset", m_RotOffset) ||
             prop_query::AnswerVector3(pName, *pOut, "Override Lookat\\Offset", m_LookatOffset))
        return TRUE;
    else if (q_strcmp(pName, "Test Me") == 0)
        pOut->SetBool(m_bTest);
    else if (q_strcmp(pName, "Playback Speed") == 0)
        pOut->SetFloat(m_PlaySpeed);
    else if (q_strcmp(pName, "Interpolate") == 0)
        pOut->SetBool(m_bInterpolate);
    else if (q_strcmp(pName, "Override Lookat\\Type") == 0)
    {
        // SetInt is called first and the kind is then overwritten, so that the editor treats the
        // number as an index into its choice list; in the other order SetInt could undo the kind.
        pOut->SetInt(m_LookatType);
        pOut->Kind = PROP_TYPE_ENUM;
    }
    else if (q_strcmp(pName, "Override Lookat\\Guid") == 0)
        pOut->SetGuid(m_Lookat);
    else if (q_strcmp(pName, "Override Lookat\\FromBBoxCenter") == 0)
        pOut->SetBool(m_bFromCentre);
    else if (q_strcmp(pName, "Override Lookat\\Lookspring") == 0)
        pOut->SetBool(m_bLookSpring);
    else if (q_strcmp(pName, "Loops") == 0)
        pOut->SetBool(m_bLoops);
    else
        return object::GetProperty(pOut, pName);
    return TRUE;
}
