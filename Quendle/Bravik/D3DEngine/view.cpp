/*
 * Turns a camera's eye, orientation, viewport, field of view and depth limits into matrices,
 * frustum planes and screen scales, and uses them for projection, pixel rays and visibility tests.
 * Setters store the inputs and mark derived values stale in m_Dirty; the Update methods rebuild a
 * value when a getter or test next needs it, pulling in what it depends on. Matrices act on column
 * vectors, and view space has +X to the left of the screen, +Y up and +Z forward, hence the
 * negated X terms. Const methods write to these caches too, so reading a view changes its state.
 */
#include "Quendle/Bravik/D3DEngine/view.h"

#include "q_bbox.h"
#include "q_math.h"

// One bit per derived value; a set bit means the value is stale.
enum
{
    VIEW_DIRTY_W2V = 0x001,
    VIEW_DIRTY_V2W = 0x002,
    VIEW_DIRTY_V2C = 0x004,
    VIEW_DIRTY_C2S = 0x008,
    VIEW_DIRTY_V2S = 0x010,
    VIEW_DIRTY_W2C = 0x020,
    VIEW_DIRTY_W2S = 0x040,
    VIEW_DIRTY_YFOV = 0x080,
    VIEW_DIRTY_PLANES = 0x100,
    VIEW_DIRTY_SCREEN = 0x400,
    VIEW_DIRTY_PIXEL_DISTANCE = 0x800,
};

// Rotations about the view axes, sine and cosine from the engine's kernel.
static matrix4 view_RotationX(f32 Angle)
{
    f32 s, c;
    q_sincos(Angle, &s, &c);
    matrix4 R;
    R.Identity();
    R(1, 1) = c;
    // Column 2 becomes (0, -s, c): a positive angle tips the forward axis down, the same sense as
    // pitch in SetRotation.
    R(1, 2) = -s;
    R(2, 1) = s;
    R(2, 2) = c;
    return R;
}

static matrix4 view_RotationY(f32 Angle)
{
    f32 s, c;
    q_sincos(Angle, &s, &c);
    matrix4 R;
    R.Identity();
    R(0, 0) = c;
    // Column 2 becomes (s, 0, c), so a positive angle swings forward from +Z towards +X.
    R(0, 2) = s;
    R(2, 0) = -s;
    R(2, 2) = c;
    return R;
}

static matrix4 view_RotationZ(f32 Angle)
{
    f32 s, c;
    q_sincos(Angle, &s, &c);
    matrix4 R;
    R.Identity();
    R(0, 0) = c;
    R(0, 1) = -s;
    R(1, 0) = s;
    R(1, 1) = c;
    return R;
}

// Column c of the orientation is the world direction of view axis c.
static vector3 view_Column(const matrix4& M, s32 c)
{
    return vector3(M(0, c), M(1, c), M(2, c));
}

// A plane with a given normal through a point; a zero or non-finite normal
// stays zero.
static plane view_MakePlane(vector3 Normal, const vector3& Point)
{
    Normal.SafeNormalize();
    plane P;
    P.Normal = Normal;
    // Must follow the normalisation: D has to match the unit normal for Normal.Dot(P) + D to be a
    // distance, zero at Point.
    P.D = -Normal.Dot(Point);
    return P;
}

// Plane without normalising the normal.
static plane view_MakePlaneRaw(const vector3& Normal, const vector3& Point)
{
    plane P;
    P.Normal = Normal;
    P.D = -Normal.Dot(Point);
    return P;
}

// Near corner: per axis the box minimum where the normal is >= 0, else the
// maximum; the far corner takes the opposite.
static void view_CornerSelectors(const plane& P, view_corner& Near, view_corner& Far)
{
    for (s32 i = 0; i < 3; i++)
    {
        // The selectors index the six floats of view_BoxFloats: i is the minimum on axis i, i + 3
        // the maximum. A normal of (1, -1, 0) gives Near = 0, 4, 2 and Far = 3, 1, 5.
        bool bPositive = P.Normal[i] >= 0.0f;
        Near[i] = bPositive ? i : i + 3;
        Far[i] = bPositive ? i + 3 : i;
    }
}

// Signed distance of one box corner from the plane. It is in world units when the normal has unit
// length; for other non-zero lengths the sign still tells the side.
static f32 view_CornerDistance(const plane& P, const f32* pBox, const view_corner& Corner)
{
    return P.Normal.x * pBox[Corner[0]] + P.Normal.y * pBox[Corner[1]] + P.Normal.z * pBox[Corner[2]] + P.D;
}

// The order, three minima and then three maxima, is what the corner selectors rely on.
static void view_BoxFloats(const bbox& Box, f32* pOut)
{
    pOut[0] = Box.Min.x;
    pOut[1] = Box.Min.y;
    pOut[2] = Box.Min.z;
    pOut[3] = Box.Max.x;
    pOut[4] = Box.Max.y;
    pOut[5] = Box.Max.z;
}

view::view()
{
    m_Eye.Set(0.0f, 0.0f, 0.0f);
    m_Orientation.Identity();
    m_Left = 50;
    m_Top = 50;
    m_Right = 589;
    m_Bottom = 429;
    m_Width = 540;
    // Both edges belong to the viewport, so the width is 589 - 50 + 1 = 540 and the height 429 -
    // 50 + 1 = 380, as SetViewport would compute them.
    m_Height = 380;
    m_XFOV = 1.0471976f; // 60 degrees
    m_NearZ = 0.1f;
    m_FarZ = 1000.0f;
    m_Orthographic = 0;
    m_OrthoWidth = 640.0f;
    m_OrthoHeight = 480.0f;
    m_TileColumn = 0;
    m_TileRow = 0;
    m_TileCount = 1;

    // Derived values start zeroed (and stale) so that a copy of a fresh view
    // never reads uninitialised memory.
    m_Dirty = 0xFFFFFFFFu;
    m_W2V.Zero();
    m_V2W.Zero();
    m_V2C.Zero();
    m_C2S.Zero();
    m_V2S.Zero();
    m_W2C.Zero();
    m_W2S.Zero();
    m_PixelDistance = 0.0f;
    m_YFOV = 0.0f;
    const plane ZeroPlane = view_MakePlaneRaw(vector3(0.0f, 0.0f, 0.0f), vector3(0.0f, 0.0f, 0.0f));
    for (s32 i = 0; i < VIEW_PLANE_COUNT; i++)
    {
        m_WorldPlanes[i] = ZeroPlane;
        m_ViewPlanes[i] = ZeroPlane;
        // A zero normal counts as positive, so the selectors start as 0, 1, 2 and 3, 4, 5, which
        // are valid indices into the box floats.
        view_CornerSelectors(ZeroPlane, m_WorldNearCorner[i], m_WorldFarCorner[i]);
        view_CornerSelectors(ZeroPlane, m_ViewNearCorner[i], m_ViewFarCorner[i]);
    }
    m_EyePlane = ZeroPlane;
    view_CornerSelectors(ZeroPlane, m_EyeNearCorner, m_EyeFarCorner);
    m_Forward.Set(0.0f, 0.0f, 1.0f);
    m_ConeSlope = 0.0f;
    m_ConeRadius = 0.0f;
    m_ScreenCX = m_ScreenSX = m_ScreenCY = m_ScreenSY = 0.0f;
}

view::~view() {}

// Copies the inputs and none of the derived values; the copy rebuilds its own on demand. A new
// input field has to be added here as well.
view& view::operator=(const view& Other)
{
    if (this == &Other)
    {
        MarkStale();
        return *this;
    }
    m_Eye = Other.m_Eye;
    m_Orientation = Other.m_Orientation;
    m_XFOV = Other.m_XFOV;
    m_NearZ = Other.m_NearZ;
    m_FarZ = Other.m_FarZ;
    m_Orthographic = Other.m_Orthographic;
    m_OrthoWidth = Other.m_OrthoWidth;
    m_OrthoHeight = Other.m_OrthoHeight;
    m_TileColumn = Other.m_TileColumn;
    m_TileRow = Other.m_TileRow;
    m_TileCount = Other.m_TileCount;
    // Comes last because it also recomputes the width and height and marks the caches stale, which
    // covers the fields copied above.
    SetViewport(Other.m_Left, Other.m_Top, Other.m_Right, Other.m_Bottom);
    return *this;
}

// Adds stale bits and never clears one; nothing is recomputed until a value is asked for.
void view::MarkStale(u32 Bits)
{
    m_Dirty |= Bits;
}

//==============================================================================
// Setters
//==============================================================================

void view::SetViewport(s32 Left, s32 Top, s32 Right, s32 Bottom)
{
    m_Left = Left;
    m_Top = Top;
    m_Right = Right;
    m_Bottom = Bottom;
    // The edges are inclusive, hence the + 1. The horizontal angle is kept when the viewport
    // changes, so a new shape alters the vertical angle, even one given through SetYFOV.
    m_Width = Right - Left + 1;
    m_Height = Bottom - Top + 1;
    MarkStale();
}

void view::SetXFOV(f32 Radians)
{
    m_XFOV = Radians;
    MarkStale();
}

void view::SetYFOV(f32 Radians)
{
    // Stores the vertical angle and the pixel distance itself, so those two
    // are valid now and must not be derived again from the rounded xfov.
    m_PixelDistance = ((f32)m_Height * 0.5f) / q_tan(Radians * 0.5f);
    // Pixels are square, so one pixel distance serves both axes. For a 540 x 380 viewport and 90
    // degrees vertically it is 190 / tan(45) = 190, and the horizontal angle is 2 * atan(270 /
    // 190), about 109.7 degrees.
    m_XFOV = 2.0f * q_atan(((f32)m_Width * 0.5f) / m_PixelDistance);
    m_YFOV = Radians;
    MarkStale(~(u32)(VIEW_DIRTY_YFOV | VIEW_DIRTY_PIXEL_DISTANCE));
    // MarkStale only adds bits, so bits left over from an earlier setter must be cleared here, or
    // the next read would overwrite the two values just stored.
    m_Dirty &= ~(u32)(VIEW_DIRTY_YFOV | VIEW_DIRTY_PIXEL_DISTANCE);
}

// The limits are not checked here. They must differ, because the projection divides by FarZ -
// NearZ, and FarZ must not be zero, because the cone slope in UpdatePlanes divides by it.
void view::SetZLimits(f32 NearZ, f32 FarZ)
{
    m_NearZ = NearZ;
    m_FarZ = FarZ;
    MarkStale();
}

void view::SetPosition(const vector3& Eye)
{
    m_Eye = Eye;
    MarkStale();
}

void view::SetRotation(const radian3& Rotation)
{
    // Ry(yaw) * Rx(pitch) * Rz(roll): roll first, positive pitch looks down.
    f32 sP, cP, sY, cY, sR, cR;
    q_sincos(Rotation.Pitch, &sP, &cP);
    q_sincos(Rotation.Yaw, &sY, &cY);
    q_sincos(Rotation.Roll, &sR, &cR);
    matrix4& O = m_Orientation;
    O.Identity();
    O(0, 0) = cR * cY + sR * sP * sY;
    O(1, 0) = sR * cP;
    O(2, 0) = sR * sP * cY - cR * sY;
    O(0, 1) = cR * sP * sY - sR * cY;
    O(1, 1) = cR * cP;
    O(2, 1) = cR * sP * cY + sR * sY;
    O(0, 2) = sY * cP;
    O(1, 2) = -sP;
    O(2, 2) = cY * cP;
    MarkStale();
}

// Splits the matrix into the eye and a rotation without translation. The 3x3 part must be a pure
// rotation: UpdateW2V inverts it by transposing, which is wrong for scaled or skewed axes.
void view::SetV2W(const matrix4& V2W)
{
    m_Orientation = V2W;
    m_Orientation(0, 3) = 0.0f;
    m_Orientation(1, 3) = 0.0f;
    m_Orientation(2, 3) = 0.0f;
    m_Eye = V2W.GetTranslation();
    MarkStale();
}

// A view-space offset is turned by the orientation first, so (0, 0, 1) moves one unit along the
// viewing direction.
void view::Translate(const vector3& V, s32 Space)
{
    if (Space == VIEW_SPACE_WORLD)
        m_Eye += V;
    else
        m_Eye += m_Orientation.RotateVector(V);
    MarkStale();
}

// Multiplying on the left turns about the world axes, on the right about the view's own axes. The
// eye stays where it is. The stale bits are left to the callers, RotateX, RotateY and RotateZ.
void view::Rotate(const matrix4& R, s32 Space)
{
    if (Space == VIEW_SPACE_WORLD)
        m_Orientation = R * m_Orientation;
    else
        m_Orientation = m_Orientation * R;
}

void view::RotateX(f32 Angle, s32 Space)
{
    if (Angle != 0.0f)
        Rotate(view_RotationX(Angle), Space);
    MarkStale();
}

void view::RotateY(f32 Angle, s32 Space)
{
    if (Angle != 0.0f)
        Rotate(view_RotationY(Angle), Space);
    MarkStale();
}

void view::RotateZ(f32 Angle, s32 Space)
{
    if (Angle != 0.0f)
        Rotate(view_RotationZ(Angle), Space);
    MarkStale();
}

// Rebuilds the orientation from pitch and yaw alone, so an earlier roll is lost. Pitch is applied
// first and yaw on its left, the order SetRotation uses. A target offset of (1, 0, 1) gives pitch
// 0 and a yaw of 45 degrees.
void view::LookAtPoint(const vector3& Target, s32 Space)
{
    vector3 WorldTarget = Target;
    // Has to happen before the orientation is reset, since the target is given in the old view
    // space.
    if (Space == VIEW_SPACE_VIEW)
        WorldTarget = GetV2W().Transform(Target);
    vector3 d = WorldTarget - m_Eye;
    m_Orientation.Identity();
    f32 Pitch = -q_atan2(d.y, q_sqrt(d.x * d.x + d.z * d.z));
    if (Pitch != 0.0f)
        m_Orientation = view_RotationX(Pitch) * m_Orientation;
    f32 Yaw = q_atan2(d.x, d.z);
    if (Yaw != 0.0f)
        m_Orientation = view_RotationY(Yaw) * m_Orientation;
    MarkStale();
}

// In view space the two points are read in turn: the eye is moved first, then Target is taken
// relative to the new eye with the old orientation. From the origin facing +Z, Eye (0, 0, 5) and
// Target (0, 0, 10) look from z = 5 at z = 15.
void view::LookAtPointFrom(const vector3& Eye, const vector3& Target, s32 Space)
{
    if (Space == VIEW_SPACE_VIEW)
        SetPosition(GetV2W().Transform(Eye));
    else
        SetPosition(Eye);
    LookAtPoint(Target, Space);
}

void view::OrbitPoint(const vector3& Target, f32 Distance, f32 Pitch, f32 Yaw)
{
    f32 sP, cP, sY, cY;
    q_sincos(Pitch, &sP, &cP);
    q_sincos(Yaw, &sY, &cY);
    // At zero angles the eye sits at +Z of the target, looking back along -Z. Positive pitch puts
    // it below the target. Distance 10 with a yaw of 90 degrees gives the offset (10, 0, 0).
    vector3 Offset(0.0f, -Distance * sP, Distance * cP);
    Offset.Set(cY * Offset.x + sY * Offset.z, Offset.y, -sY * Offset.x + cY * Offset.z);
    SetPosition(Target + Offset);
    LookAtPoint(Target, VIEW_SPACE_WORLD);
}

void view::SetOrthographic(s32 bOn)
{
    m_Orthographic = bOn;
    MarkStale();
}

// Switches projection while keeping the size on screen of things at WorldPoint's depth. The point
// must lie in front of the eye, since its depth becomes a scale and a divisor. If the mode does
// not change, the sizes and angles are left alone.
void view::SetOrthographicAtPoint(s32 bOn, const vector3& WorldPoint)
{
    if ((bOn != 0) == (m_Orthographic != 0))
    {
        m_Orthographic = bOn;
        return;
    }
    vector3 Screen;
    PointToScreen(&Screen, WorldPoint, VIEW_SPACE_WORLD);
    f32 z = Screen.z;
    // The perspective pixel distance is read below, so it is brought up to date before MarkStale.
    // Marking sets its bit but leaves the number in place.
    UpdatePixelDistance();
    MarkStale();
    m_Orthographic = bOn;
    if (bOn)
    {
        // World units per pixel at that depth. With a pixel distance of 467.65 and a depth of
        // 935.3 a pixel covers 2 units, so a 540 x 380 viewport gets an orthographic size of 1080
        // x 760.
        f32 s = z / m_PixelDistance;
        m_OrthoWidth = (f32)m_Width * s;
        m_OrthoHeight = (f32)m_Height * s;
    }
    else
    {
        // The inverse of the step above, solved for the pixel distance. The angle is what lasts:
        // the pixel distance is marked stale and will be derived again from m_XFOV.
        m_PixelDistance = z * (f32)m_Width / m_OrthoWidth;
        m_XFOV = 2.0f * q_atan(((f32)m_Width * 0.5f) / m_PixelDistance);
    }
}

void view::SetOrthoSize(f32 Width, f32 Height)
{
    m_OrthoWidth = Width;
    // A height of 0 means "keep the current height"; the width has no such case and must not be 0,
    // because it is used as a divisor.
    if (Height != 0.0f)
        m_OrthoHeight = Height;
    MarkStale();
}

void view::SetTile(s32 Column, s32 Row, s32 Count)
{
    // Setting the same tile again leaves the caches valid, so repeated calls cost no rebuild.
    if (Column == m_TileColumn && Row == m_TileRow && Count == m_TileCount)
        return;
    m_TileColumn = Column;
    m_TileRow = Row;
    m_TileCount = Count;
    MarkStale();
}

//==============================================================================
// Getters
//==============================================================================

void view::GetViewport(s32* pLeft, s32* pTop, s32* pRight, s32* pBottom) const
{
    *pLeft = m_Left;
    *pTop = m_Top;
    *pRight = m_Right;
    *pBottom = m_Bottom;
}

void view::GetViewportF(f32* pLeft, f32* pTop, f32* pRight, f32* pBottom) const
{
    *pLeft = (f32)m_Left;
    *pTop = (f32)m_Top;
    *pRight = (f32)m_Right;
    *pBottom = (f32)m_Bottom;
}

void view::GetZLimits(f32* pNearZ, f32* pFarZ) const
{
    *pNearZ = m_NearZ;
    *pFarZ = m_FarZ;
}

f32 view::GetYFOV() const
{
    UpdateYFOV();
    return m_YFOV;
}

vector3 view::GetViewX() const
{
    return view_Column(m_Orientation, 0);
}

vector3 view::GetViewY() const
{
    return view_Column(m_Orientation, 1);
}

vector3 view::GetViewZ() const
{
    return view_Column(m_Orientation, 2);
}

// Reads the angles back from the forward axis, with the signs of SetRotation. Roll does not affect
// that axis and cannot be recovered here.
void view::GetPitchYaw(f32* pPitch, f32* pYaw) const
{
    vector3 f = GetViewZ();
    *pPitch = -q_atan2(f.y, q_sqrt(f.x * f.x + f.z * f.z));
    *pYaw = q_atan2(f.x, f.z);
}

// The reference points at the cached matrix. After a setter it holds the old values until the
// matrix is asked for again, so copy it if it must outlive a change; the other matrix getters work
// the same way.
const matrix4& view::GetW2V() const
{
    UpdateW2V();
    return m_W2V;
}

const matrix4& view::GetV2W() const
{
    UpdateV2W();
    return m_V2W;
}

const matrix4& view::GetV2C() const
{
    UpdateV2C();
    return m_V2C;
}

const matrix4& view::GetC2S() const
{
    UpdateC2S();
    return m_C2S;
}

const matrix4& view::GetV2S() const
{
    UpdateV2S();
    return m_V2S;
}

const matrix4& view::GetW2C() const
{
    UpdateW2C();
    return m_W2C;
}

const matrix4& view::GetW2S() const
{
    UpdateW2S();
    return m_W2S;
}

// Returns the internal array, indexed by VIEW_PLANE_*. Normals point into the visible volume, so a
// distance >= 0 is the inner side.
const plane* view::GetViewPlanes(s32 Space) const
{
    UpdatePlanes();
    return Space == VIEW_SPACE_VIEW ? m_ViewPlanes : m_WorldPlanes;
}

const view_corner* view::GetPlaneNearCorners(s32 Space) const
{
    UpdatePlanes();
    return Space == VIEW_SPACE_VIEW ? m_ViewNearCorner : m_WorldNearCorner;
}

const view_corner* view::GetPlaneFarCorners(s32 Space) const
{
    UpdatePlanes();
    return Space == VIEW_SPACE_VIEW ? m_ViewFarCorner : m_WorldFarCorner;
}

void view::GetSidePlanes(plane* pTop, plane* pBottom, plane* pLeft, plane* pRight, s32 Space) const
{
    GetPlanes(pTop, pBottom, pLeft, pRight, NULL, NULL, Space);
}

// Null outputs are skipped, which is how GetSidePlanes asks for four planes only.
void view::GetPlanes(plane* pTop, plane* pBottom, plane* pLeft, plane* pRight, plane* pNear, plane* pFar,
                     s32 Space) const
{
    const plane* pPlanes = GetViewPlanes(Space);
    if (pTop)
        *pTop = pPlanes[VIEW_PLANE_TOP];
    if (pBottom)
        *pBottom = pPlanes[VIEW_PLANE_BOTTOM];
    if (pLeft)
        *pLeft = pPlanes[VIEW_PLANE_LEFT];
    if (pRight)
        *pRight = pPlanes[VIEW_PLANE_RIGHT];
    if (pNear)
        *pNear = pPlanes[VIEW_PLANE_NEAR];
    if (pFar)
        *pFar = pPlanes[VIEW_PLANE_FAR];
}

// Depth of a world-space box along the viewing direction, measured from the eye and not from the
// near plane. For an eye at the origin facing +Z, a box from z = 5 to 8 gives 5 and 8; parts
// behind the eye come out negative.
void view::GetBBoxDepthRange(const bbox& Box, f32* pNearest, f32* pFarthest) const
{
    UpdatePlanes();
    f32 b[6];
    view_BoxFloats(Box, b);
    *pNearest = view_CornerDistance(m_EyePlane, b, m_EyeNearCorner);
    *pFarthest = view_CornerDistance(m_EyePlane, b, m_EyeFarCorner);
}

void view::GetScreenTransform(f32* pCX, f32* pSX, f32* pCY, f32* pSY) const
{
    UpdateScreen();
    *pCX = m_ScreenCX;
    *pSX = m_ScreenSX;
    *pCY = m_ScreenCY;
    *pSY = m_ScreenSY;
}

f32 view::GetPixelDistance() const
{
    UpdatePixelDistance();
    return m_PixelDistance;
}

// Pixel distance of a picture m_TileCount times as wide at the same angle: 467.65 with 2 tiles
// becomes 935.3.
f32 view::GetTilePixelDistance() const
{
    UpdatePixelDistance();
    return (f32)m_TileCount * m_PixelDistance;
}

void view::ParametricToPixel(f32 U, f32 V, s32* pX, s32* pY) const
{
    // U = 1 lands on the right edge pixel, not one past it, and the cast truncates: for edges 50
    // and 589, U = 0.5 gives 319.5 and so 319.
    s32 x = (s32)((f32)(m_Right - m_Left) * U + (f32)m_Left);
    s32 y = (s32)((f32)(m_Bottom - m_Top) * V + (f32)m_Top);
    if (m_TileCount > 1)
    {
        x = x * m_TileCount - m_Left;
        y = y * m_TileCount - m_Bottom;
    }
    *pX = x;
    *pY = y;
}

//==============================================================================
// Conversions and tests
//==============================================================================

void view::ConvertW2V(vector3* pOut, const vector3& P) const
{
    *pOut = GetW2V().Transform(P);
}

void view::ConvertV2W(vector3* pOut, const vector3& P) const
{
    *pOut = GetV2W().Transform(P);
}

void view::PointToScreen(vector3* pOut, const vector3& P, s32 Space) const
{
    vector3 v = (Space == VIEW_SPACE_WORLD) ? GetW2V().Transform(P) : P;
    UpdateScreen();
    // A point behind the eye is mirrored in front of it; the caller tests z.
    f32 d;
    // Divisor for the perspective case, held to at least 0.001 so that a point level with the eye
    // does not divide by zero. The z handed back is the unclamped view depth.
    if (v.z >= 0.001f)
        d = v.z;
    else if (v.z > -0.001f)
        d = 0.001f;
    else
        d = -v.z;
    if (m_Orthographic)
        pOut->Set(m_ScreenCX + m_ScreenSX * v.x, m_ScreenCY + m_ScreenSY * v.y, v.z);
    else
        pOut->Set(m_ScreenCX + m_ScreenSX * v.x / d, m_ScreenCY + m_ScreenSY * v.y / d, v.z);
}

void view::GetRayThroughPixel(vector3* pDirection, vector3* pOrigin, f32 X, f32 Y, s32 Space) const
{
    vector3 Dir, Origin;
    if (m_Orthographic)
    {
        f32 w = (f32)m_Width;
        f32 h = (f32)m_Height;
        vector3 ViewOrigin(-(X - w * 0.5f) / w * m_OrthoWidth, -(Y - h * 0.5f) / h * m_OrthoHeight, m_NearZ);
        if (Space == VIEW_SPACE_WORLD)
        {
            const matrix4& V2W = GetV2W();
            Origin = V2W.Transform(ViewOrigin);
            // The difference of two transformed points cancels the translation and leaves a pure
            // direction.
            Dir = V2W.Transform(ViewOrigin + vector3(0.0f, 0.0f, 1.0f)) - Origin;
        }
        else
        {
            Origin = ViewOrigin;
            Dir.Set(0.0f, 0.0f, 1.0f);
        }
    }
    else
    {
        UpdatePixelDistance();
        // The pixel is placed on a plane m_PixelDistance in front of the eye, where one unit
        // equals one pixel. Both offsets are negated because pixels run right and down while view
        // axes run left and up. The viewport's centre gives (0, 0, m_PixelDistance), straight
        // ahead.
        Dir.Set(-(X - (f32)(m_Left + m_Right) * 0.5f), -(Y - (f32)(m_Top + m_Bottom) * 0.5f), m_PixelDistance);
        Origin.Set(0.0f, 0.0f, 0.0f);
        if (Space == VIEW_SPACE_WORLD)
        {
            Dir = GetV2W().Transform(Dir) - m_Eye;
            Origin = m_Eye;
        }
    }
    Dir.SafeNormalize();
    *pDirection = Dir;
    *pOrigin = Origin;
}

// Approximate diameter in pixels, from similar triangles: radius 1 at depth 10 with a pixel
// distance of 467.65 gives about 93.5. A sphere wholly behind the eye gives 0.
f32 view::GetScreenDiameter(const vector3& Centre, f32 Radius, s32 Space) const
{
    f32 z = (Space == VIEW_SPACE_WORLD) ? (Centre - m_Eye).Dot(GetViewZ()) : Centre.z;
    if (z < -Radius)
        return 0.0f;
    // When the sphere reaches the eye plane its depth is raised to the radius, which caps the
    // perspective result at twice the pixel distance.
    if (z < Radius)
        z = Radius;
    if (m_Orthographic)
        return 2.0f * Radius * (f32)m_Width / m_OrthoWidth;
    UpdatePixelDistance();
    return 2.0f * Radius * m_PixelDistance / z;
}

s32 view::PointInView(const vector3& P, s32 Space) const
{
    const plane* pPlanes = GetViewPlanes(Space);
    for (s32 i = 0; i < VIEW_PLANE_COUNT; i++)
    {
        if (pPlanes[i].Distance(P) < 0.0f)
            return 0;
    }
    return 1;
}

// Returns 0 for outside, 1 for wholly inside, 2 when the sphere crosses a plane. With radius 2, a
// distance of -3 rejects, 1 gives 2, and 5 leaves the result as it was. A sphere just off a
// frustum corner can still give 2, as planes are tested one at a time.
s32 view::SphereInView(const vector3& Centre, f32 Radius, s32 Space) const
{
    const plane* pPlanes = GetViewPlanes(Space);
    s32 Result = 1;
    for (s32 i = 0; i < VIEW_PLANE_COUNT; i++)
    {
        f32 d = pPlanes[i].Distance(Centre);
        if (d < -Radius)
            return 0;
        if (d < Radius)
            Result = 2;
    }
    return Result;
}

// Same results as SphereInView. The box must be axis-aligned in the space named by Space, and the
// corner tables must come from that same plane set.
s32 view::BBoxInView(const bbox& Box, s32 Space) const
{
    const plane* pPlanes = GetViewPlanes(Space);
    const view_corner* pNear = GetPlaneNearCorners(Space);
    const view_corner* pFar = GetPlaneFarCorners(Space);
    f32 b[6];
    view_BoxFloats(Box, b);
    s32 Result = 1;
    for (s32 i = 0; i < VIEW_PLANE_COUNT; i++)
    {
        // The far corner lies deepest along the inward normal, so if even that one is behind the
        // plane, the whole box is. A near corner behind it means the box crosses the plane.
        if (view_CornerDistance(pPlanes[i], b, pFar[i]) < 0.0f)
            return 0;
        if (view_CornerDistance(pPlanes[i], b, pNear[i]) < 0.0f)
            Result = 2;
    }
    return Result;
}

// A cheaper world-space test against a cone around the frustum, or a cylinder when orthographic.
// The depth check uses the centre alone; the radius widens only the sideways check.
s32 view::SphereInViewCone(const vector3& Centre, f32 Radius) const
{
    UpdatePlanes();
    vector3 v = Centre - m_Eye;
    f32 LengthSq = v.LengthSquared();
    if (LengthSq < Radius * Radius)
        return 1; // the eye is inside the sphere
    f32 z = v.Dot(m_Forward);
    if (z < m_NearZ || z > m_FarZ)
        return 0;
    f32 R = m_Orthographic ? m_ConeRadius : z * m_ConeSlope;
    // By Pythagoras, LengthSq - z * z is the squared distance of the centre from the view axis, so
    // no square root is needed. With R = 3 and Radius = 1, centres up to 4 off the axis pass.
    return (R + Radius) * (R + Radius) >= LengthSq - z * z ? 1 : 0;
}

//==============================================================================
// Rebuilds: each tests and clears its own bit, then brings up to date what
// it reads.
//==============================================================================

void view::UpdateW2V() const
{
    if (!(m_Dirty & VIEW_DIRTY_W2V))
        return;
    m_Dirty &= ~(u32)VIEW_DIRTY_W2V;
    // The inverse of a rotation is its transpose. The zero translation column of m_Orientation
    // becomes a zero bottom row here.
    for (s32 r = 0; r < 4; r++)
        for (s32 c = 0; c < 4; c++)
            m_W2V(r, c) = m_Orientation(c, r);
    // Inverse translation is the negated eye in view axes: an unrotated view at (0, 0, -5) gets a
    // translation of (0, 0, 5), putting the world origin 5 units ahead.
    vector3 t = m_W2V.RotateVector(m_Eye);
    m_W2V.SetTranslation(-t);
}

void view::UpdateV2W() const
{
    if (!(m_Dirty & VIEW_DIRTY_V2W))
        return;
    m_Dirty &= ~(u32)VIEW_DIRTY_V2W;
    m_V2W = m_Orientation;
    m_V2W(0, 3) = m_Eye.x;
    m_V2W(1, 3) = m_Eye.y;
    m_V2W(2, 3) = m_Eye.z;
    m_V2W(3, 3) = 1.0f;
}

void view::UpdateYFOV() const
{
    if (!(m_Dirty & VIEW_DIRTY_YFOV))
        return;
    m_Dirty &= ~(u32)VIEW_DIRTY_YFOV;
    f32 PixelDistance = ((f32)m_Width * 0.5f) / q_tan(m_XFOV * 0.5f);
    m_YFOV = 2.0f * q_atan(((f32)m_Height * 0.5f) / PixelDistance);
    // The perspective projection reads m_YFOV, so a new angle makes it stale.
    m_Dirty |= VIEW_DIRTY_V2C;
}

void view::UpdateV2C() const
{
    // Comes before the test of the V2C bit because this call may set that bit.
    UpdateYFOV();
    if (!(m_Dirty & VIEW_DIRTY_V2C))
        return;
    m_Dirty &= ~(u32)VIEW_DIRTY_V2C;
    matrix4& M = m_V2C;
    M.Zero();
    f32 Depth = m_FarZ - m_NearZ;
    if (m_Orthographic)
    {
        // X is negated because clip X grows to the right and view X to the left. Depth runs from 0
        // at the near plane to 1 at the far plane, with w staying 1.
        M(0, 0) = -2.0f / m_OrthoWidth;
        M(1, 1) = 2.0f / m_OrthoHeight;
        M(2, 2) = 1.0f / Depth;
        M(2, 3) = -m_NearZ / Depth;
        M(3, 3) = 1.0f;
    }
    else
    {
        // Depth 0 at the near plane and w (= view z) at the far plane.
        M(0, 0) = -1.0f / q_tan(m_XFOV * 0.5f);
        M(1, 1) = 1.0f / q_tan(m_YFOV * 0.5f);
        M(2, 2) = m_FarZ / Depth;
        M(2, 3) = -m_NearZ * m_FarZ / Depth;
        M(3, 2) = 1.0f;
    }
}

void view::UpdateC2S() const
{
    if (!(m_Dirty & VIEW_DIRTY_C2S))
        return;
    m_Dirty &= ~(u32)VIEW_DIRTY_C2S;
    f32 hw = (f32)m_Width * 0.5f;
    f32 hh = (f32)m_Height * 0.5f;
    matrix4& M = m_C2S;
    M.Identity();
    // Maps clip -1..1 to Left..Left + Width, with Y flipped so that +1 is the top. For edges 50
    // and 589 that is 50..590 with its centre at 320, half a pixel from the 319.5 that
    // UpdateScreen uses.
    M(0, 0) = hw;
    M(0, 3) = (f32)m_Left + hw;
    M(1, 1) = -hh;
    M(1, 3) = (f32)m_Top + hh;
}

void view::UpdateV2S() const
{
    if (!(m_Dirty & VIEW_DIRTY_V2S))
        return;
    m_Dirty &= ~(u32)VIEW_DIRTY_V2S;
    // The right-hand matrix acts first. With a perspective projection the result still has to be
    // divided by w, the view depth.
    m_V2S = GetC2S() * GetV2C();
}

void view::UpdateW2C() const
{
    if (!(m_Dirty & VIEW_DIRTY_W2C))
        return;
    m_Dirty &= ~(u32)VIEW_DIRTY_W2C;
    m_W2C = GetV2C() * GetW2V();
}

void view::UpdateW2S() const
{
    if (!(m_Dirty & VIEW_DIRTY_W2S))
        return;
    m_Dirty &= ~(u32)VIEW_DIRTY_W2S;
    m_W2S = GetC2S() * GetW2C();
}

void view::UpdatePixelDistance() const
{
    if (!(m_Dirty & VIEW_DIRTY_PIXEL_DISTANCE))
        return;
    m_Dirty &= ~(u32)VIEW_DIRTY_PIXEL_DISTANCE;
    m_PixelDistance = ((f32)m_Width * 0.5f) / q_tan(m_XFOV * 0.5f);
}

void view::UpdateScreen() const
{
    if (!(m_Dirty & VIEW_DIRTY_SCREEN))
        return;
    m_Dirty &= ~(u32)VIEW_DIRTY_SCREEN;
    m_ScreenCX = (f32)(m_Left + m_Right) * 0.5f;
    m_ScreenCY = (f32)(m_Top + m_Bottom) * 0.5f;
    if (m_Orthographic)
    {
        // Both scales come from the width, so pixels stay square.
        m_ScreenSX = (f32)(m_Left - m_Right) / m_OrthoWidth;
        m_ScreenSY = m_ScreenSX;
    }
    else
    {
        UpdatePixelDistance();
        // Negative on both axes, since view X runs left and view Y up. With a centre of 319.5 and
        // a pixel distance of 467.65, the view point (1, 0, 10) lands at x = 319.5 - 46.8, about
        // 272.7.
        m_ScreenSX = -m_PixelDistance;
        m_ScreenSY = -m_PixelDistance;
    }
}

void view::UpdatePlanes() const
{
    if (!(m_Dirty & VIEW_DIRTY_PLANES))
        return;
    m_Dirty &= ~(u32)VIEW_DIRTY_PLANES;
    // Needed in orthographic mode too, because the cone slope at the end divides by it.
    UpdatePixelDistance();

    // The planes always cover the whole viewport; tiling does not narrow them.
    f32 hw = (f32)m_Width * 0.5f;
    f32 hh = (f32)m_Height * 0.5f;

    if (!m_Orthographic)
    {
        f32 pd = m_PixelDistance;
        vector3 E(0.0f, 0.0f, 0.0f);
        // Viewport corners at the depth where one unit is one pixel. The left ones have positive
        // X.
        vector3 TL(hw, hh, pd), TR(-hw, hh, pd), BL(hw, -hh, pd), BR(-hw, -hh, pd);
        vector3 X(1.0f, 0.0f, 0.0f), Y(0.0f, 1.0f, 0.0f);
        vector3 NearPoint(0.0f, 0.0f, m_NearZ), FarPoint(0.0f, 0.0f, m_FarZ);

        // The same construction in view space, then with every point carried
        // to world space.
        for (s32 Set = 0; Set < 2; Set++)
        {
            plane* pOut = Set == 0 ? m_ViewPlanes : m_WorldPlanes;
            vector3 e = E, tl = TL, tr = TR, bl = BL, br = BR, x = X, y = Y, n = NearPoint, f = FarPoint;
            if (Set == 1)
            {
                const matrix4& V2W = GetV2W();
                e = V2W.Transform(E);
                tl = V2W.Transform(TL);
                tr = V2W.Transform(TR);
                bl = V2W.Transform(BL);
                br = V2W.Transform(BR);
                x = V2W.Transform(X);
                y = V2W.Transform(Y);
                n = V2W.Transform(NearPoint);
                f = V2W.Transform(FarPoint);
            }
            // The order of the cross product makes the normal point inwards: in view space it is
            // (-2 * hh * pd, 0, 2 * hw * hh), towards the right and forward. Swapping the operands
            // would turn the visibility tests inside out.
            pOut[VIEW_PLANE_LEFT] = view_MakePlane((bl - e).Cross(tl - e), e);
            pOut[VIEW_PLANE_RIGHT] = view_MakePlane((tr - e).Cross(br - e), e);
            pOut[VIEW_PLANE_BOTTOM] = view_MakePlane((br - e).Cross(bl - e), e);
            pOut[VIEW_PLANE_TOP] = view_MakePlane((tl - e).Cross(tr - e), e);
            vector3 NearNormal = (x - e).Cross(y - e);
            pOut[VIEW_PLANE_NEAR] = view_MakePlane(NearNormal, n);
            pOut[VIEW_PLANE_FAR] = view_MakePlane(-NearNormal, f);
        }
    }
    else
    {
        f32 sx = m_OrthoWidth / (f32)m_Width;
        f32 sy = m_OrthoHeight / (f32)m_Height;
        vector3 X = GetViewX(), Y = GetViewY(), Z = GetViewZ();
        // hw * sx is simply half of m_OrthoWidth, and hh * sy half of m_OrthoHeight. Two opposite
        // edge points are enough, as P lies on both the left and top planes and Q on the right and
        // bottom ones.
        vector3 P = m_Eye + X * (hw * sx) + Y * (hh * sy); // top-left edge point
        vector3 Q = m_Eye - X * (hw * sx) - Y * (hh * sy); // bottom-right edge point
        vector3 Points[VIEW_PLANE_COUNT];
        vector3 Normals[VIEW_PLANE_COUNT];
        Points[VIEW_PLANE_LEFT] = P;
        Normals[VIEW_PLANE_LEFT] = -X;
        Points[VIEW_PLANE_RIGHT] = Q;
        Normals[VIEW_PLANE_RIGHT] = X;
        Points[VIEW_PLANE_BOTTOM] = Q;
        Normals[VIEW_PLANE_BOTTOM] = Y;
        Points[VIEW_PLANE_TOP] = P;
        Normals[VIEW_PLANE_TOP] = -Y;
        Points[VIEW_PLANE_NEAR] = m_Eye + Z * m_NearZ;
        Normals[VIEW_PLANE_NEAR] = Z;
        Points[VIEW_PLANE_FAR] = m_Eye + Z * m_FarZ;
        Normals[VIEW_PLANE_FAR] = -Z;
        const matrix4& W2V = GetW2V();
        for (s32 i = 0; i < VIEW_PLANE_COUNT; i++)
        {
            m_WorldPlanes[i] = view_MakePlaneRaw(Normals[i], Points[i]);
            // Normals are directions and are only rotated; points also take the translation.
            m_ViewPlanes[i] = view_MakePlaneRaw(W2V.RotateVector(Normals[i]), W2V.Transform(Points[i]));
        }
    }

    for (s32 i = 0; i < VIEW_PLANE_COUNT; i++)
    {
        // The selectors depend on the signs of the normals, so they are redone whenever the planes
        // are.
        view_CornerSelectors(m_WorldPlanes[i], m_WorldNearCorner[i], m_WorldFarCorner[i]);
        view_CornerSelectors(m_ViewPlanes[i], m_ViewNearCorner[i], m_ViewFarCorner[i]);
    }

    // The near plane's direction moved to the eye, so the distance from it is the view depth that
    // GetBBoxDepthRange reports.
    m_EyePlane = view_MakePlaneRaw(m_WorldPlanes[VIEW_PLANE_NEAR].Normal, m_Eye);
    view_CornerSelectors(m_EyePlane, m_EyeNearCorner, m_EyeFarCorner);
    m_Forward = GetViewZ();

    f32 hxF = ((f32)(m_Right - m_Left) * 0.5f) * m_FarZ / m_PixelDistance;
    f32 hyF = ((f32)(m_Bottom - m_Top) * 0.5f) * m_FarZ / m_PixelDistance;
    // Half the viewport diagonal over the pixel distance, as m_FarZ cancels out. For the
    // constructor's view that is about 329.5 / 467.65 = 0.704, a cone radius of about 7.04 at
    // depth 10.
    m_ConeSlope = q_sqrt(hxF * hxF + hyF * hyF) / m_FarZ;
    // Without perspective the radius is the same at each depth: half the diagonal of the
    // orthographic area, which is 400 for 640 x 480.
    if (m_Orthographic)
        m_ConeRadius = q_sqrt(m_OrthoWidth * m_OrthoWidth / 4.0f + m_OrthoHeight * m_OrthoHeight / 4.0f);
    else
        m_ConeRadius = m_ConeSlope * m_FarZ;
}
