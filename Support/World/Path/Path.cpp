// path (type 29). Keys are 14 bytes: position in whole centimetres and the
// rotation quaternion x 32767. Level data: "Pos", "Orient", "Scale", "BBox",
// then a key table read line by line in the newer "Position" (fff) /
// "Orientation" (ffff) form or the older seven integer fields.
#include "Support/World/Path/Path.h"

#include "Quendle/Auxiliary/MeshUtil/RawAnim.h"
#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_math.h"
#include "q_plus.h"

// Holds a track as an owned array of 16-bit keys and turns a parameter into a world matrix. Keys
// come from level data, an animation file or an edited key count, and each source replaces the
// array through AllocKeys. Evaluate, RecomputeBBox and the drawing place keys with KeyToWorld,
// which pivots about the local box's centre, so under a rotation a changed box also shifts the
// track. Setup drops the keys, so import calls it before it reads the table.
OBJECT_DESC(s_PathDesc, PATH_TYPE, "Path", path, 0x8, FALSE);

static bool s_bPathNewKeyForm = false;

void path_ResetKeyFormFlag() { s_bPathNewKeyForm = false; }

path::path()
{
    m_LocalBBox = bbox(vector3(0, 0, 0), vector3(1, 1, 1));
    m_WorldBBox = m_LocalBBox;
}

path::~path() { ClearKeys(); }

void path::OnInit() { Setup(vector3(0, 0, 0), radian3(0, 0, 0), vector3(1, 1, 1), bbox(vector3(0, 0, 0), vector3(1, 1, 1))); }

void path::OnAdvanceLogic(f32) { qcontext Scope("path::OnAdvanceLogic"); }

void path::Setup(const vector3& Position, const radian3& Orientation, const vector3& Scale, const bbox& Box)
{
    m_PathOrientation = Orientation;
    m_Scale = Scale;
    // Box comes in world coordinates and is kept relative to Position: at position 100, a box from
    // 90 to 130 is stored as -10 to 30. It must be set before Move, which derives the world box
    // from it.
    m_LocalBBox = bbox(Box.Min - Position, Box.Max - Position);
    Move(Position, TRUE);
    ClearKeys();
}

void path::ClearKeys()
{
    delete[] m_pKeys;
    // Null and zero go together as the mark of an empty track; they also keep a second call from
    // freeing the array twice.
    m_pKeys = nullptr;
    m_KeyCount = 0;
}

qbool path::AllocKeys(s32 Count)
{
    if (Count < 0 || Count > PATH_MAX_KEYS)
        return FALSE;
    ClearKeys();
    if (Count > 0)
    {
        m_pKeys = new track_key[Count]();
        m_KeyCount = Count;
    }
    return TRUE;
}

// The index is not checked: it must lie in 0..m_KeyCount - 1, so callers here deal with the empty
// track first.
vector3 path::GetKey(s32 i) const
{
    const track_key& K = m_pKeys[i];
    return vector3(K.Pos[0], K.Pos[1], K.Pos[2]);
}

vector3 path::KeyToWorld(const vector3& Key)
{
    // Turned by roll about z, then pitch about x, then yaw about y, about the local box's centre.
    const vector3 c = (m_LocalBBox.Min + m_LocalBBox.Max) * 0.5f;
    matrix4 R;
    R.Setup(m_PathOrientation);
    // Without rotation this is simply position plus key. With a box from 0 to 10 on x the centre
    // is 5, so a half turn about y takes a key at x = 10 to x = 0 before the position is added.
    return GetPosition() + c + R.RotateVector(Key - c);
}

void path::Evaluate(f32 t, matrix4& Out)
{
    matrix4 O;
    O.Setup(m_PathOrientation);
    if (m_KeyCount <= 0 || !m_pKeys)
    {
        Out = O;
        Out.SetTranslation(GetPosition());
        return;
    }
    // Callers keep t in [0, 1]; outside it (or NaN) the nearest end is used.
    t = (t > 0.0f) ? (t < 1.0f ? t : 1.0f) : 0.0f;
    // The keys span m_KeyCount - 1 intervals: with 5 keys, t = 0.6 gives s = 2.4, so key 2 is
    // blended with key 3 at weight 0.4.
    const f32 s = static_cast<f32>(m_KeyCount - 1) * t;
    const s32 i = q_TruncClamp(s, 0, m_KeyCount - 1);
    const f32 f = s - static_cast<f32>(i);
    // At t = 1 the index is the last key and this wraps to key 0, which then has weight 0. The
    // modulo just keeps the index in range, also for a single key; the track does not close.
    const s32 j = (i + 1) % m_KeyCount;
    quaternion q;
    q_QuatBlendLinear(q, keytable_Rotation(m_pKeys[i]), keytable_Rotation(m_pKeys[j]), f);
    matrix4 R;
    R.Setup(q);
    Out = O * R;
    // Both ends are placed in the world before they are blended, so the translation already
    // contains the orientation and O * R supplies the rotation alone.
    const vector3 A = KeyToWorld(GetKey(i));
    const vector3 B = KeyToWorld(GetKey(j));
    Out.SetTranslation(A + (B - A) * f);
}

void path::RecomputeBBox()
{
    if (m_KeyCount <= 0)
    {
        m_LocalBBox = bbox(vector3(0, 0, 0), vector3(0, 0, 0));
    }
    else
    {
        // KeyToWorld pivots about the present box's centre: take every placed key first.
        bbox Box;
        for (s32 k = 0; k < m_KeyCount; k++)
        {
            const vector3 P = KeyToWorld(GetKey(k)) - GetPosition();
            // The first key starts the box; growing a box from the origin instead would include a
            // point where there may be no key.
            if (k == 0)
                Box = bbox(P, P);
            else
                Box.AddPoints(&P, 1);
        }
        m_LocalBBox = Box;
    }
    // The position stays the same; the call is there so that the world box follows the new local
    // box.
    Move(GetPosition(), FALSE);
}

//------------------------------------------------------------------ level data

void path::OnExport(bin_out& Out)
{
    Out.AddVector3("Pos", GetPosition());
    Out.AddRadian3("Orient", m_PathOrientation);
    Out.AddVector3("Scale", m_Scale);
    // The world box is written because Setup subtracts the position again on import.
    Out.AddBBox("BBox", m_WorldBBox);
    Out.AddEndLine();
    keytable_Export(Out, m_pKeys, m_KeyCount);
}

void path::OnImport(bin_in& In)
{
    qcontext Scope("path::OnImport");
    // These values stand for absent fields, so importing does not keep what the path had before.
    vector3 Pos(0, 0, 0), Scale(1, 1, 1);
    radian3 Orient(0, 0, 0);
    bbox Box(vector3(0, 0, 0), vector3(1, 1, 1));
    In.GetVector3("Pos", Pos);
    In.GetRadian3("Orient", Orient);
    In.GetVector3("Scale", Scale);
    In.GetBBox("BBox", Box);
    Setup(Pos, Orient, Scale, Box);

    if (!In.ReadHeader())
        return;
    const s32 Count = In.GetHeaderValue();
    if (!AllocKeys(Count))
    {
        q_DebugMsg("path::OnImport: '%s' key count %d outside 0..%d, no keys\n", GetName(), Count, PATH_MAX_KEYS);
        return;
    }
    bool bClamped = false;
    for (s32 k = 0; k < Count; k++)
    {
        if (!In.ReadFields())
        {
            q_DebugMsg("path::OnImport: '%s' key table ends at record %d of %d\n", GetName(), k, Count);
            // The key count stays at the announced number, and the records that never came remain
            // the zeroed keys from AllocKeys.
            break;
        }
        track_key& K = m_pKeys[k];
        // The first record of each table is tried for the named fields. Later ones are tried only
        // once some path has shown that form; an older record that is tried anyway finds no names
        // and goes on to keytable_ReadFields.
        if (k == 0 || s_bPathNewKeyForm)
        {
            vector3 P;
            if (In.GetVector3("Position", P))
            {
                s_bPathNewKeyForm = true;
                for (s32 a = 0; a < 3; a++)
                {
                    // The bounds allow for the cut fraction: -32768.5 truncates to -32768 and
                    // still fits, while 32768 does not.
                    bClamped |= !(P[a] > -32769.0f && P[a] < 32768.0f); // NaN included
                    K.Pos[a] = static_cast<s16>(q_TruncClamp(P[a], -32768, 32767));
                }
            }
            quaternion Q;
            if (In.GetQuaternion("Orientation", Q))
            {
                s_bPathNewKeyForm = true;
                const f32 c[4] = {Q.x, Q.y, Q.z, Q.w};
                // A component of 1 is stored as 32767, and 0.5 as 16383 because the fraction is
                // cut.
                for (s32 a = 0; a < 4; a++)
                    K.Ori[a] = static_cast<s16>(q_TruncClamp(c[a] * 32767.0f, -32768, 32767));
                continue;
            }
        }
        bClamped |= !keytable_ReadFields(In, K);
    }
    if (bClamped)
        q_DebugMsg("path::OnImport: '%s' has key values outside 16 bits, clamped\n", GetName());
}

//------------------------------------------------------------------ editor properties

void path::EnumerateProperties(prop_enum& List)
{
    object::EnumerateProperties(List);
    if (prop_IsSavedOnly()) // a path keeps nothing in save states
        return;
    List.AddRotation("Rotation", 0x03, radian3(0, 0, 0), radian3(Q_TWO_PI, Q_TWO_PI, Q_TWO_PI));
    List.AddInt("Number of Keys", 0x04, 0, -1);
    List.AddFileName("Click here to refresh from anim-->", 0x10);
    List.AddVector3("Scale", 0, vector3(0, 0, 0), vector3(0, 0, 0));
}

qbool path::SetProperty(const char* pName, const prop_query& Q)
{
    radian3 R = m_PathOrientation;
    if (prop_query::ApplyRotation(pName, Q, "Rotation", &R))
    {
        m_PathOrientation = R;
        // The placed keys turn with the orientation, so the box has to be taken from them again.
        RecomputeBBox();
        return TRUE;
    }
    if (q_strcmp(pName, "Number of Keys") == 0)
    {
        if (Q.Kind != PROP_TYPE_INT)
            return FALSE;
        // Clamped to what AllocKeys accepts: -5 becomes 0 and 70000 becomes 65535. Even an
        // unchanged count replaces the present keys with zeroed ones.
        const s32 n = Q.Data.Int < 0 ? 0 : (Q.Data.Int > PATH_MAX_KEYS ? PATH_MAX_KEYS : Q.Data.Int);
        if (n != Q.Data.Int)
            q_DebugMsg("path::SetProperty: '%s' key count %d taken as %d\n", GetName(), Q.Data.Int, n);
        AllocKeys(n);
        return TRUE;
    }
    if (q_strcmp(pName, "Click here to refresh from anim-->") == 0)
    {
        if (Q.Kind != PROP_TYPE_FILENAME && Q.Kind != PROP_TYPE_STRING)
            return FALSE;
        // Empty text leaves the keys alone. A file that cannot be used is only reported by
        // LoadKeysFromAnim; the property still answers TRUE.
        if (Q.Data.Text[0])
            LoadKeysFromAnim(Q.Data.Text);
        return TRUE;
    }
    return object::SetProperty(pName, Q);
}

qbool path::GetProperty(prop_query* pOut, const char* pName)
{
    if (prop_query::AnswerRotation(pName, *pOut, "Rotation", m_PathOrientation) ||
        prop_query::AnswerVector3(pName, *pOut, "Scale", m_Scale))
        return TRUE;
    if (q_strcmp(pName, "Number of Keys") == 0)
    {
        pOut->SetInt(m_KeyCount);
        return TRUE;
    }
    if (q_strcmp(pName, "Click here to refresh from anim-->") == 0)
    {
        // The entry works as a button: the file name is not kept, so there is none to show.
        pOut->SetString("");
        return TRUE;
    }
    return object::GetProperty(pOut, pName);
}

qbool path::LoadKeysFromAnim(const char* pFileName)
{
    raw_anim Anim;
    // Failing before AllocKeys leaves the present keys in place.
    if (!Anim.Load(pFileName) || Anim.NBones <= 0)
    {
        q_DebugMsg("path: '%s' cannot take keys from \"%s\"\n", GetName(), pFileName);
        return FALSE;
    }
    const s32 Count = Anim.NFrames > PATH_MAX_KEYS ? PATH_MAX_KEYS : Anim.NFrames;
    AllocKeys(Count);
    bbox Box;
    for (s32 f = 0; f < Count; f++)
    {
        // Keys are grouped by frame, NBones to a frame: with 20 bones, the first bone of frame 3
        // is at index 60. The cast widens the frame number before the multiplication.
        const raw_anim::key& Key = Anim.Keys[static_cast<size_t>(f) * Anim.NBones];
        track_key& K = m_pKeys[f];
        for (s32 a = 0; a < 3; a++)
            K.Pos[a] = static_cast<s16>(q_TruncClamp(Key.Pos[a], -32768, 32767));
        const f32 c[4] = {Key.Rotate.x, Key.Rotate.y, Key.Rotate.z, Key.Rotate.w};
        for (s32 a = 0; a < 4; a++)
            K.Ori[a] = static_cast<s16>(q_TruncClamp(c[a] * 32767.0f, -32768, 32767));
        const vector3 P = GetKey(f);
        if (f == 0)
            Box = bbox(P, P);
        else
            Box.AddPoints(&P, 1);
    }
    // RecomputeBBox pivots about the box it finds, so the raw key box goes in first; otherwise the
    // new keys would turn about the centre of the old track.
    if (Count > 0)
        m_LocalBBox = Box;
    RecomputeBBox();
    return TRUE;
}

//------------------------------------------------------------------ collision and drawing

void path::CheckCollision() {}

void path::Render() { m_RenderInst.Render(this); }
void path::RenderDebug() { m_RenderInst.RenderDebug(this); }

void path::RenderCustom()
{
    qcontext Scope("path::RenderCustom");
    if (m_KeyCount <= 0)
        return;
    const qcolor Red(255, 0, 0, 255);
    // Starting from the last key draws a closing line back to the first, a stretch that Evaluate
    // never travels.
    vector3 Previous = KeyToWorld(GetKey(m_KeyCount - 1));
    for (s32 i = 0; i < m_KeyCount; i++)
    {
        const vector3 P = KeyToWorld(GetKey(i));
        draw_Marker(P, Red);
        draw_Line(Previous, P, Red);
        Previous = P;
    }
}

void path::RenderEditorShape() { draw_BBox(m_WorldBBox, qcolor(255, 255, 255, 255)); }
