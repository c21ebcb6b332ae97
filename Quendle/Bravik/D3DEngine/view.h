// The engine's camera: eye, orientation, pixel viewport, projection and clip
// distances, with the transforms, frustum planes and screen mapping derived
// lazily from them. A plain value; one view must not be used from two threads
// at once, because even the getters rebuild stale values in place.
#pragma once

#include "q_matrix.h"
#include "q_plane.h"
#include "q_vector.h"

struct bbox;

// The space argument of the operations: what the given or requested point,
// vector or plane is expressed in.
enum
{
    VIEW_SPACE_WORLD = 0,
    VIEW_SPACE_VIEW = 1,
};

// Frustum plane order; every normal points into the frustum.
enum
{
    VIEW_PLANE_LEFT = 0,
    VIEW_PLANE_RIGHT,
    VIEW_PLANE_BOTTOM,
    VIEW_PLANE_TOP,
    VIEW_PLANE_NEAR,
    VIEW_PLANE_FAR,
    VIEW_PLANE_COUNT
};

// Three indexes into a box read as six floats (min x, y, z, max x, y, z),
// one per axis: the box corner lowest (near) or highest (far) along a normal.
typedef s32 view_corner[3];

// View space: eye at the origin, +Z forward, +Y up, +X towards the left edge
// of the screen. Screen space: pixels, x right, y down. Clip space follows
// Direct3D: depth 0 at the near plane and w at the far plane.
class view
{
public:
    view();
    ~view();
    view(const view& Other) = default; // the whole record, cached values included
    // Copies the camera settings and the viewport; derived values are rebuilt.
    view& operator=(const view& Other);

    // Setters mark the derived values stale.
    void SetViewport(s32 Left, s32 Top, s32 Right, s32 Bottom); // right and bottom inclusive
    void SetXFOV(f32 Radians);
    void SetYFOV(f32 Radians);
    void SetZLimits(f32 NearZ, f32 FarZ);
    void SetPosition(const vector3& Eye);
    void SetRotation(const radian3& Rotation);
    void SetV2W(const matrix4& V2W);
    void Translate(const vector3& V, s32 Space);
    void RotateX(f32 Angle, s32 Space);
    void RotateY(f32 Angle, s32 Space);
    void RotateZ(f32 Angle, s32 Space);
    void LookAtPoint(const vector3& Target, s32 Space);
    void LookAtPointFrom(const vector3& Eye, const vector3& Target, s32 Space);
    void OrbitPoint(const vector3& Target, f32 Distance, f32 Pitch, f32 Yaw);
    void SetOrthographic(s32 bOn);
    // Switches projection so that things at the depth of the point keep their size.
    void SetOrthographicAtPoint(s32 bOn, const vector3& WorldPoint);
    void SetOrthoSize(f32 Width, f32 Height); // a height of 0 keeps the height
    void SetTile(s32 Column, s32 Row, s32 Count);

    const vector3& GetPosition() const { return m_Eye; }
    void GetViewport(s32* pLeft, s32* pTop, s32* pRight, s32* pBottom) const;
    void GetViewportF(f32* pLeft, f32* pTop, f32* pRight, f32* pBottom) const;
    void GetZLimits(f32* pNearZ, f32* pFarZ) const;
    f32 GetXFOV() const { return m_XFOV; }
    f32 GetYFOV() const;
    s32 IsOrthographic() const { return m_Orthographic; }
    f32 GetOrthoWidth() const { return m_OrthoWidth; }
    f32 GetOrthoHeight() const { return m_OrthoHeight; }
    vector3 GetViewX() const;
    vector3 GetViewY() const;
    vector3 GetViewZ() const;
    void GetPitchYaw(f32* pPitch, f32* pYaw) const;

    const matrix4& GetW2V() const;
    const matrix4& GetV2W() const;
    const matrix4& GetV2C() const;
    const matrix4& GetC2S() const;
    const matrix4& GetV2S() const;
    const matrix4& GetW2C() const;
    const matrix4& GetW2S() const;

    // Six planes in VIEW_PLANE_ order, in world or view space.
    const plane* GetViewPlanes(s32 Space) const;
    const view_corner* GetPlaneNearCorners(s32 Space) const;
    const view_corner* GetPlaneFarCorners(s32 Space) const;
    // Note the argument order: top first. NULL pointers are skipped.
    void GetSidePlanes(plane* pTop, plane* pBottom, plane* pLeft, plane* pRight, s32 Space) const;
    void GetPlanes(plane* pTop, plane* pBottom, plane* pLeft, plane* pRight, plane* pNear, plane* pFar,
                   s32 Space) const;
    // Signed distances of the box's nearest and farthest corners from the eye plane.
    void GetBBoxDepthRange(const bbox& Box, f32* pNearest, f32* pFarthest) const;
    void GetScreenTransform(f32* pCX, f32* pSX, f32* pCY, f32* pSY) const;
    f32 GetPixelDistance() const;
    f32 GetTilePixelDistance() const;
    void ParametricToPixel(f32 U, f32 V, s32* pX, s32* pY) const;

    void ConvertW2V(vector3* pOut, const vector3& P) const;
    void ConvertV2W(vector3* pOut, const vector3& P) const;
    // (screen x, screen y, view z); a point behind the eye is mirrored in front.
    void PointToScreen(vector3* pOut, const vector3& P, s32 Space) const;
    // A unit direction (zero when degenerate) and an origin through pixel (X, Y).
    void GetRayThroughPixel(vector3* pDirection, vector3* pOrigin, f32 X, f32 Y, s32 Space) const;
    f32 GetScreenDiameter(const vector3& Centre, f32 Radius, s32 Space) const;

    // 1 inside, 0 outside (on a plane counts as inside).
    s32 PointInView(const vector3& P, s32 Space) const;
    // 0 outside, 1 wholly inside, 2 straddling.
    s32 SphereInView(const vector3& Centre, f32 Radius, s32 Space) const;
    s32 BBoxInView(const bbox& Box, s32 Space) const;
    // World space; 1 possibly visible, 0 not.
    s32 SphereInViewCone(const vector3& Centre, f32 Radius) const;

private:
    void MarkStale(u32 Bits = 0xFFFFFFFFu);
    void UpdateW2V() const;
    void UpdateV2W() const;
    void UpdateV2C() const;
    void UpdateC2S() const;
    void UpdateV2S() const;
    void UpdateW2C() const;
    void UpdateW2S() const;
    void UpdateYFOV() const;
    void UpdatePlanes() const;
    void UpdateScreen() const;
    void UpdatePixelDistance() const;
    void Rotate(const matrix4& R, s32 Space);

    vector3 m_Eye;
    matrix4 m_Orientation; // view to world rotation: columns are the view axes
    s32 m_Left, m_Top, m_Right, m_Bottom;
    s32 m_Width, m_Height;
    f32 m_XFOV;
    f32 m_NearZ, m_FarZ;
    s32 m_Orthographic;
    f32 m_OrthoWidth, m_OrthoHeight;
    s32 m_TileColumn, m_TileRow, m_TileCount;

    // Derived values, rebuilt on demand; a set bit of m_Dirty marks one stale.
    mutable u32 m_Dirty;
    mutable matrix4 m_W2V, m_V2W, m_V2C, m_C2S, m_V2S, m_W2C, m_W2S;
    mutable f32 m_PixelDistance;
    mutable f32 m_YFOV;
    mutable plane m_WorldPlanes[VIEW_PLANE_COUNT];
    mutable plane m_ViewPlanes[VIEW_PLANE_COUNT];
    mutable view_corner m_WorldNearCorner[VIEW_PLANE_COUNT], m_WorldFarCorner[VIEW_PLANE_COUNT];
    mutable view_corner m_ViewNearCorner[VIEW_PLANE_COUNT], m_ViewFarCorner[VIEW_PLANE_COUNT];
    mutable plane m_EyePlane;
    mutable view_corner m_EyeNearCorner, m_EyeFarCorner;
    mutable vector3 m_Forward;
    mutable f32 m_ConeSlope;
    mutable f32 m_ConeRadius;
    mutable f32 m_ScreenCX, m_ScreenSX, m_ScreenCY, m_ScreenSY;
};
