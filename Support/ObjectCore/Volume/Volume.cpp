// volume: shape, containment, face planes, the per-step pain, level data,
// editor properties and the wire drawing.
#include "Support/ObjectCore/Volume/Volume.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_matrix.h"
#include "q_plus.h"
#include "q_context.h"
#include "q_hooktable.h"

#include <cmath>

// Models a box in the world that can be rotated, hurt what is near it and be edited. Half sizes,
// position and orientation are the shape; the local and world boxes are derived from them by
// UpdateBBox, which has to follow a change because containment, pain and the editor drawing read
// the world box. Loading and placement store the shape first and then refresh the boxes. Pain and
// queued drawing leave through hook tables whose entries may be null, in which case nothing
// happens.
const u16 g_VolumeEdges[24] = {1, 5, 5, 7, 7, 3, 3, 1, 0, 4, 4, 6, 6, 2, 2, 0, 3, 2, 7, 6, 5, 4, 1, 0};

namespace
{
volume_hooks s_VolumeHooks = {nullptr};
volume_pain_hooks s_VolumePainHooks = {nullptr, nullptr};

// "none" in any case, or nothing, means the volume hurts nobody.
bool volume_IsNoPain(const qstring& Pain)
{
    return Pain.GetLength() == 0 || q_stricmp(Pain.Get(), "none") == 0;
}

// The rest of pName after pBase when it is empty or one vector component; NULL otherwise.
const char* volume_VectorRest(const char* pName, const char* pBase)
{
    // For base "Scale", the name "Scale" gives an empty rest, "Scale\Y" gives "\Y" and "Scaled"
    // gives NULL. The match starts at the first character, so "Half Dimensions" is not taken for
    // "Dimensions".
    const s32 n = q_strlen(pBase);
    if (q_strncmp(pName, pBase, n) != 0)
        return nullptr;
    const char* pRest = pName + n;
    if (*pRest == 0 || q_strcmp(pRest, "\\X") == 0 || q_strcmp(pRest, "\\Y") == 0 || q_strcmp(pRest, "\\Z") == 0)
        return pRest;
    return nullptr;
}
} // namespace

void volume_SetHooks(const volume_hooks& Hooks) { s_VolumeHooks = Hooks; }
// The table is copied, so the caller's need not stay alive; NULL puts back empty entries.
void volume_SetPainHooks(const volume_pain_hooks* pHooks) { s_VolumePainHooks = pHooks ? *pHooks : volume_pain_hooks{}; }
Q_HOOK_TABLE(volume_pain_hooks);
const volume_pain_hooks& volume_GetPainHooks() { return s_VolumePainHooks; }

volume::volume() : m_HalfDimensions(0, 0, 0), m_UsingOnlyBBox(FALSE)
{
    m_FlagsA |= OBJECT_FLAG_A_MARKER; // volumes keep their names (scripts find them by name)
}

volume::~volume() = default;

void volume::OnInit()
{
    object::OnInit();
    // A cube of 100 around the origin, with half sizes of 50. Keys missing from a level record
    // leave these values standing.
    SetDimensions(vector3(0, 0, 0), 100.0f, 100.0f, 100.0f);
}

// UpdateBBox asks for the rotation alone because it adds the position itself; containment and face
// planes need both.
void volume::GetRotationMatrix(matrix4& M, qbool bTranslate)
{
    M.Setup(m_Orientation);
    if (bTranslate)
        M.SetTranslation(m_Position);
}

// Takes full sizes, while SetPlacement takes half sizes. The orientation is kept.
void volume::SetDimensions(const vector3& Position, f32 Width, f32 Height, f32 Depth)
{
    m_HalfDimensions = vector3(Width * 0.5f, Height * 0.5f, Depth * 0.5f);
    // These first boxes ignore the rotation; UpdateBBox at the end replaces them with ones that
    // include it.
    m_LocalBBox = bbox(-m_HalfDimensions, m_HalfDimensions);
    m_WorldBBox = m_LocalBBox;
    m_WorldBBox.Translate(Position);
    Move(Position, FALSE);
    UpdateBBox();
}

void volume::SetPlacement(const vector3& Position, const vector3& HalfDimensions, const radian3& Rotation)
{
    m_HalfDimensions = HalfDimensions;
    m_Orientation = Rotation;
    Move(Position, FALSE);
    UpdateBBox();
}

void volume::UpdateBBox()
{
    matrix4 M;
    GetRotationMatrix(M, FALSE);
    // Taken out before the box changes and put back afterwards, so the spatial database never
    // holds the volume under a box it no longer has.
    RemoveFromSpatialDBase();
    // Scaling by a negative factor can leave negative half sizes, which would turn the box's
    // minimum and maximum round.
    const vector3 H(std::fabs(m_HalfDimensions.x), std::fabs(m_HalfDimensions.y), std::fabs(m_HalfDimensions.z));
    m_LocalBBox = bbox(-H, H);
    m_LocalBBox.Transform(M);
    m_WorldBBox = m_LocalBBox;
    m_WorldBBox.Translate(m_Position);
    UpdateSpatialDBase();
}

qbool volume::IsPointInside(const vector3& Point)
{
    // A cheap rejection first. With no rotation the world box is the shape itself, so passing this
    // test is already the answer.
    if (!m_WorldBBox.Contains(Point))
        return FALSE;
    if (m_Orientation.Pitch == 0.0f && m_Orientation.Yaw == 0.0f && m_Orientation.Roll == 0.0f)
        return TRUE;
    matrix4 M;
    GetRotationMatrix(M, TRUE);
    if (!M.InvertAffine())
        return FALSE;
    // In local space the test is a comparison per axis, with the faces counted as inside. A cube
    // with half sizes of 50 at the origin, yawed by 45 degrees, reaches 70.7 along x and z. The
    // point (60, 0, 60) passes the world box but lies 84.9 along a local axis, so it is outside.
    const vector3 L = M.Transform(Point);
    return (std::fabs(L.x) <= m_HalfDimensions.x && std::fabs(L.y) <= m_HalfDimensions.y &&
            std::fabs(L.z) <= m_HalfDimensions.z)
               ? TRUE
               : FALSE;
}

vector3 volume::GetCorner(s32 n, qbool bWorld)
{
    vector3 C(0, 0, 0);
    if (n >= 0 && n < 8)
    {
        const vector3& H = m_HalfDimensions;
        // Bit 4 of n picks the x side, bit 2 the y side and bit 1 the z side: corner 5 is +x, -y,
        // +z. A number outside 0 to 7 leaves the centre.
        C = vector3((n & 4) ? H.x : -H.x, (n & 2) ? H.y : -H.y, (n & 1) ? H.z : -H.z);
    }
    if (bWorld)
    {
        C.RotateZ(m_Orientation.Roll);
        C.RotateX(m_Orientation.Pitch);
        C.RotateY(m_Orientation.Yaw);
        C += m_Position;
    }
    return C;
}

// pPlanes must have room for six: the low x, y and z faces, then the high ones.
void volume::GetFacePlanes(plane* pPlanes)
{
    const vector3& H = m_HalfDimensions;
    const vector3 Low(-H.x, -H.y, -H.z);
    static const vector3 s_Normals[6] = {vector3(1, 0, 0),  vector3(0, 1, 0),  vector3(0, 0, 1),
                                         vector3(-1, 0, 0), vector3(0, -1, 0), vector3(0, 0, -1)};
    matrix4 M;
    GetRotationMatrix(M, TRUE);
    for (s32 i = 0; i < 6; i++)
    {
        plane Local;
        Local.Normal = s_Normals[i];
        const f32 L2 = Local.Normal.Dot(Local.Normal);
        if (L2 < 0.9999f || L2 > 1.0001f)
            Local.Normal *= 1.0f / std::sqrt(L2);
        const vector3& Through = i < 3 ? Low : H;
        // The normals point into the box, so inner points come out positive. With a half size of
        // 50 the low x plane has D = 50: the centre gives 50, and x = -60 gives -10.
        Local.D = -Local.Normal.Dot(Through);
        pPlanes[i].Transform(M, Local);
    }
}

void volume::OnAdvanceLogic(f32 DeltaTime)
{
    qcontext Scope("volume::OnAdvanceLogic");
    if (volume_IsNoPain(m_Pain))
    {
        // Stops further steps until SetProperty gives the volume a pain name and switches its
        // logic on again.
        SetLogicOff(TRUE);
        return;
    }
    if (DeltaTime > 0.0f)
    {
        // The pain covers a sphere around the world box, with half the diagonal as its radius. A
        // cube of 100 has a diagonal of 173.2 and a radius of 86.6, so it reaches past the faces
        // at 50. DeltaTime is only tested, not passed on.
        const vector3 Diagonal = m_WorldBBox.Max - m_WorldBBox.Min;
        if (s_VolumePainHooks.ApplyPainByName)
            s_VolumePainHooks.ApplyPainByName(m_Pain.Get(), m_Guid, m_WorldBBox.GetCenter(), Diagonal.Length() * 0.5f,
                                              -1, 0);
    }
}

void volume::OnExport(bin_out& Out)
{
    object::OnExport(Out);
    Out.AddString("Name", GetName());
    Out.AddVector3("Pos", m_Position);
    Out.AddBBox("BBox", m_WorldBBox);
    Out.AddRadian3("Orient", m_Orientation);
    Out.AddVector3("HalfDimensions", m_HalfDimensions);
    Out.AddString("Pain", m_Pain.Get());
    Out.AddEndLine();
}

// Record keys after the object base fields: "Name" (s), "BBox" (6 f, ignored:
// the boxes follow the shape), "Pos" (3 f), "Orient" (3 f, degrees),
// "HalfDimensions" (3 f), "Pain" (s). Absent keys keep OnInit's values; an
// absent "Name" or "Pain" reads as empty.
void volume::OnImport(bin_in& In)
{
    qcontext Scope("volume::OnImport");
    object::OnImport(In);
    // Set again after the base class has read its fields, so the marker holds whatever those
    // contained.
    m_FlagsA |= OBJECT_FLAG_A_MARKER;
    char Name[VOLUME_NAME_SIZE];
    if (!In.GetString("Name", Name, VOLUME_NAME_SIZE))
        Name[0] = 0;
    SetName(Name);
    // The locals start from the present values, so an absent key changes nothing.
    vector3 Pos = m_Position;
    radian3 Orient = m_Orientation;
    vector3 Half = m_HalfDimensions;
    In.GetVector3("Pos", Pos);
    In.GetRadian3("Orient", Orient);
    In.GetVector3("HalfDimensions", Half);
    char Pain[PROP_TEXT_SIZE];
    if (!In.GetString("Pain", Pain, PROP_TEXT_SIZE))
        Pain[0] = 0;
    m_Pain = Pain;
    // Applied once all three parts are read, so the boxes are built from the complete shape.
    SetPlacement(Pos, Half, Orient);
}

// Uses the same hook as Render; the second argument tells the two apart.
void volume::RenderDebug()
{
    if (s_VolumeHooks.pQueueDraw)
        s_VolumeHooks.pQueueDraw(this, TRUE);
}

void volume::Render()
{
    if (s_VolumeHooks.pQueueDraw)
        s_VolumeHooks.pQueueDraw(this, FALSE);
}
void volume::CheckCollision() {}

void volume::EnumerateProperties(prop_enum& List)
{
    const vector3 Min(PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MIN_NORMAL);
    const vector3 Max(PROP_FLOAT_MAX, PROP_FLOAT_MAX, PROP_FLOAT_MAX);
    // When only saved properties are wanted, just the base class lists its own. The half sizes and
    // the pain name are written by OnExport instead.
    const bool bEditor = !prop_IsSavedOnly();
    if (bEditor)
    {
        List.AddBool("Using Only BBox", 0x08);
        List.AddVector3("Half Dimensions", 0x08, Min, Max);
    }
    object::EnumerateProperties(List);
    if (bEditor)
    {
        // Stands in for the list of names when no pain hook is installed.
        static const qarray<qstring> s_NoPainNames;
        List.AddEnumByName("Pain", s_VolumePainHooks.GetPainNameList ? s_VolumePainHooks.GetPainNameList() : s_NoPainNames,
                           0x82);
        List.AddVector3("Dimensions", 0x12, Min, Max);
        List.AddVector3("Scale", 0x18, Min, Max);
    }
}

qbool volume::SetProperty(const char* pName, const prop_query& Query)
{
    if (!pName)
        return FALSE;
    // Scale is a factor on the present size, not a stored value: (2, 1, 1) turns half sizes of 50,
    // 50, 50 into 100, 50, 50, and sending it again gives 200.
    if (const char* pRest = volume_VectorRest(pName, "Scale"))
    {
        vector3 Factor(1, 1, 1);
        bool bApplied = false;
        if (*pRest == 0 && Query.Kind == PROP_TYPE_VECTOR3)
        {
            Factor = Query.Data.Vector;
            bApplied = true;
        }
        else if (*pRest != 0 && Query.Kind == PROP_TYPE_FLOAT)
        {
            // The rest is a backslash and a letter, so "\Y" gives 'Y' - 'X' = 1; the other two
            // factors stay 1.
            Factor[pRest[1] - 'X'] = Query.Data.Float;
            bApplied = true;
        }
        if (bApplied)
        {
            m_HalfDimensions = vector3(m_HalfDimensions.x * Factor.x, m_HalfDimensions.y * Factor.y,
                                       m_HalfDimensions.z * Factor.z);
            Move(m_Position, FALSE);
            UpdateBBox();
            return TRUE;
        }
    }
    if (q_strcmp(pName, "Using Only BBox") == 0)
    {
        if (Query.Kind != PROP_TYPE_BOOL)
            return FALSE;
        m_UsingOnlyBBox = Query.Data.Bool ? TRUE : FALSE;
        return TRUE;
    }
    if (volume_VectorRest(pName, "Half Dimensions") &&
        prop_query::ApplyVector3(pName, Query, "Half Dimensions", &m_HalfDimensions))
        return TRUE;
    if (q_strcmp(pName, "Pain") == 0 &&
        (Query.Kind == PROP_TYPE_STRING || Query.Kind == PROP_TYPE_ENUM_BY_NAME || Query.Kind == PROP_TYPE_FILENAME))
    {
        // Neither this branch nor the one for Dimensions returns: the base class sees the name as
        // well, and its answer goes back to the caller.
        m_Pain = Query.Data.Text;
        // A volume that stopped its logic for want of pain hurts again once it has some.
        if (!volume_IsNoPain(m_Pain))
            SetLogicOff(FALSE);
    }
    // Starts from the present full size, so editing one component keeps the others. Sizes below 1
    // are raised to 1: 0.2 ends as a half size of 0.5.
    vector3 Dim = m_HalfDimensions * 2.0f;
    if (volume_VectorRest(pName, "Dimensions") && prop_query::ApplyVector3(pName, Query, "Dimensions", &Dim))
    {
        for (s32 i = 0; i < 3; i++)
            if (Dim[i] < 1.0f)
                Dim[i] = 1.0f;
        m_HalfDimensions = Dim * 0.5f;
        UpdateBBox();
    }
    // The base class must store the new position or rotation before the boxes below are rebuilt
    // from it. Comparing eight characters catches single components too.
    const qbool bHandled = object::SetProperty(pName, Query);
    if (q_strncmp(pName, "Position", 8) == 0 && !m_UsingOnlyBBox)
        UpdateBBox();
    if (q_strncmp(pName, "Rotation", 8) == 0 && m_UsingOnlyBBox)
    {
        // A rotation edit turns a box-only volume into an oriented one around the same centre.
        m_WorldBBox = m_LocalBBox;
        m_WorldBBox.Translate(m_Position);
        const vector3 Centre = m_WorldBBox.GetCenter();
        m_UsingOnlyBBox = FALSE;
        SetPlacement(Centre, m_HalfDimensions, m_Orientation);
    }
    return bHandled;
}

qbool volume::GetProperty(prop_query* pOut, const char* pName)
{
    if (!pOut || !pName)
        return FALSE;
    // Reads as 1 on each axis, since a scale is used up the moment it is set.
    if (prop_query::AnswerVector3(pName, *pOut, "Scale", vector3(1, 1, 1)))
        return TRUE;
    if (q_strcmp(pName, "Using Only BBox") == 0)
    {
        pOut->SetBool(FALSE);
        return TRUE;
    }
    if (prop_query::AnswerVector3(pName, *pOut, "Half Dimensions", m_HalfDimensions))
        return TRUE;
    if (prop_query::AnswerVector3(pName, *pOut, "Dimensions", m_HalfDimensions * 2.0f))
        return TRUE;
    if (q_strcmp(pName, "Pain") == 0)
    {
        pOut->SetText(PROP_TYPE_ENUM_BY_NAME, m_Pain.Get());
        return TRUE;
    }
    return object::GetProperty(pOut, pName);
}

void volume::GetBoxCorners(const bbox& Box, vector3* pCorners)
{
    // Numbers the corners as GetCorner does, so g_VolumeEdges fits both.
    for (s32 n = 0; n < 8; n++)
        pCorners[n] = vector3((n & 4) ? Box.Max.x : Box.Min.x, (n & 2) ? Box.Max.y : Box.Min.y,
                              (n & 1) ? Box.Max.z : Box.Min.z);
}

void volume::RenderCustom()
{
    qcontext Scope("volume::RenderCustom");
    vector3 Corners[8];
    for (s32 n = 0; n < 8; n++)
        Corners[n] = GetCorner(n, TRUE);
    draw_Begin(DRAW_LINES, 0);
    draw_Color(qcolor(255, 255, 255, 255));
    draw_Verts(Corners, 8);
    // Each pair of indices is one line between corners that differ in a single bit. The first four
    // lines bound the +z face, the next four the -z face, and the last four join them.
    draw_Execute(g_VolumeEdges, 24);
    draw_End();
    vector3 Front(0, 0, 100);
    Front.RotateZ(m_Orientation.Roll);
    Front.RotateX(m_Orientation.Pitch);
    Front.RotateY(m_Orientation.Yaw);
    const vector3 Centre = m_WorldBBox.GetCenter();
    draw_Line(Centre, Centre + Front, qcolor(255, 255, 0, 255));
}

// Draws the upright box around the volume, whereas RenderCustom draws the rotated shape itself.
void volume::DrawWorldBox(const qcolor& Color, u32 DrawFlags)
{
    vector3 Corners[8];
    GetBoxCorners(m_WorldBBox, Corners);
    draw_Begin(DRAW_LINES, DrawFlags);
    draw_Color(Color);
    draw_Verts(Corners, 8);
    draw_Execute(g_VolumeEdges, 24);
    draw_End();
}

void volume::RenderEditorShape() { DrawWorldBox(qcolor(255, 255, 255, 255), 0); }

void volume::OnRotate(const radian3* pRotation)
{
    // Runs first, because UpdateBBox builds the boxes from the orientation. A box-only volume
    // keeps its boxes here.
    object::OnRotate(pRotation);
    if (!m_UsingOnlyBBox)
        UpdateBBox();
}
