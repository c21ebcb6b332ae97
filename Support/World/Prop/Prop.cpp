// prop: placement from a bone matrix, rendering with the swoosh trail.
#include "Support/World/Prop/Prop.h"

#include "Support/Render/Geometry/RigidRI.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_context.h"
#include "q_hooktable.h"
#include "q_plus.h"
#include "q_math.h"

// Draws a rigid object whose place is handed in from outside as a matrix. PropSetL2W splits that
// matrix into scale, angles and position, MoveAndUpdate stores them, and Render builds the matrix
// again from the stored parts. A trail runs beside this: StartSwoosh obtains an id through the
// shared service table, Render feeds it one pair of points per draw while it is enabled, and
// ReleaseSwoosh gives it back.
OBJECT_DESC(s_PropDesc, PROP_TYPE, "Prop", prop, PROP_ATTR, FALSE);

namespace
{
// Borrowed, not copied: the table passed in must stay alive until it is replaced or set to null.
const prop_swoosh_services* s_pPropSwoosh = nullptr;

vector3 prop_Column(const matrix4& M, s32 c) { return vector3(M.m[4 * c], M.m[4 * c + 1], M.m[4 * c + 2]); }
} // namespace

void prop_SetSwooshServices(const prop_swoosh_services* pServices) { s_pPropSwoosh = pServices; }
Q_HOOK_TABLE(prop_swoosh_services);
const prop_swoosh_services& prop_GetSwooshServices()
{
    static const prop_swoosh_services s_None = {};
    return s_pPropSwoosh ? *s_pPropSwoosh : s_None;
}

prop::prop() : m_bSwooshEnabled(0), m_Swoosh(-1)
{
    m_FlagsC |= 0x02; // kept when a saved state is restored
}

prop::~prop() { ReleaseSwoosh(); }

void prop::ReleaseSwoosh()
{
    // The id is cleared even without a remove hook, so the second release, from OnKill and then
    // the destructor, does nothing.
    if (m_Swoosh != -1 && s_pPropSwoosh && s_pPropSwoosh->RemoveSwoosh)
        s_pPropSwoosh->RemoveSwoosh(m_Swoosh);
    m_Swoosh = -1;
}

void prop::OnInit()
{
    special_surfaces::OnInit();
    Setup(vector3(0, 0, 0), radian3(0, 0, 0), vector3(1, 1, 1),
          bbox(vector3(-100, -100, -100), vector3(100, 100, 100)));
}

void prop::OnKill() { ReleaseSwoosh(); }

void prop::OnAdvanceLogic(f32) { qcontext Scope("prop::OnAdvanceLogic"); }

void prop::OnImport(bin_in& In)
{
    qcontext Scope("prop::OnImport");
    rigid_instance::OnImport(In);
}

void prop::CheckCollision() {}

void prop::Setup(const vector3& Position, const radian3& Orientation, const vector3& Scale, const bbox& Box)
{
    SetHidden(FALSE);
    rigid_instance::Setup(Position, Orientation, Scale, Box, qcolor(0xFF000000u), FALSE, FALSE, FALSE, FALSE, FALSE,
                          TRUE, FALSE);
    m_MinLightColor = qcolor(45, 45, 45, 255);
    // The collision switches come after rigid_instance::Setup so that they have the last word.
    SetDoesNotCollide(TRUE, -1);
    SetCollides(FALSE);
    SetCollidesWithPlayer(FALSE);
    SetCollidesWithNPCs(FALSE);
    SetCameraCollision(FALSE);
    SetCameraFade(FALSE);
}

void prop::StartSwoosh(s32 nPoints, f32 Second, u32 Colour, const char* pTexture)
{
    // One id is held at a time, so the old trail must go first or its id would be lost.
    ReleaseSwoosh();
    if (s_pPropSwoosh && s_pPropSwoosh->AddSwoosh)
        m_Swoosh = s_pPropSwoosh->AddSwoosh(nPoints, Second, Colour, pTexture, 0.66f, 0.0f, 0);
}

radian3 prop::AnglesFromMatrix(const matrix4& M)
{
    // [1], [2], [3] of the text are x, y (vertical), z.
    const vector3 c0 = prop_Column(M, 0), c1 = prop_Column(M, 1), c2 = prop_Column(M, 2);
    radian3 R(0, 0, 0);
    // Looking straight up or down, c2.x and c2.z are zero and yaw cannot be told from roll. Yaw
    // stays 0 and roll takes the whole turn.
    if (c2.y >= 1.0f)
    {
        R.Pitch = -Q_PI * 0.5f;
        R.Roll = -q_atan2(c0.z, c0.x);
    }
    else if (c2.y <= -1.0f)
    {
        R.Pitch = Q_PI * 0.5f;
        R.Roll = q_atan2(c0.z, c0.x);
    }
    else
    {
        R.Pitch = -q_asin(c2.y);
        R.Yaw = q_atan2(c2.x, c2.z);
        R.Roll = q_atan2(c0.y, c1.y);
    }
    return R;
}

void prop::PropSetL2W(const matrix4& M)
{
    qcontext Scope("prop::PropSetL2W");
    vector3 c0 = prop_Column(M, 0), c1 = prop_Column(M, 1), c2 = prop_Column(M, 2);
    const vector3 Scale(c0.Length(), c1.Length(), c2.Length());
    matrix4 A = M;
    const bool bScaled = Scale.x < 0.999f || Scale.x > 1.001f || Scale.y < 0.999f || Scale.y > 1.001f ||
                         Scale.z < 0.999f || Scale.z > 1.001f;
    // The angles need unit axes. With c2 = (0, 1, 1.732), length 2, the raw y of 1 would read as
    // straight up; normalised it is 0.5, a pitch of -30 degrees.
    if (bScaled)
    {
        // Gram-Schmidt: third axis first (it decides pitch and yaw), then the second.
        vector3 z = c2;
        z.SafeNormalize();
        vector3 y = c1 - z * c1.Dot(z);
        y.SafeNormalize();
        vector3 x = y.Cross(z);
        x.SafeNormalize();
        if (x.Dot(c0) < 0.0f)
            x = x * -1.0f;
        for (s32 r = 0; r < 3; r++)
        {
            A.m[r] = (&x.x)[r];
            A.m[4 + r] = (&y.x)[r];
            A.m[8 + r] = (&z.x)[r];
        }
    }
    m_Scale = Scale;
    MoveAndUpdate(M.GetTranslation(), AnglesFromMatrix(A));
}

void prop::MoveAndUpdate(const vector3& Position, const radian3& Orientation)
{
    qcontext Scope("prop::MoveAndUpdate");
    m_Position = Position;
    m_WorldBBox.Set(m_LocalBBox.Min + Position, m_LocalBBox.Max + Position);
    m_Orientation = Orientation;
    UpdateL2W();
    if (GetSpatialLinkHead() != -1)
        RemoveFromSpatialDBase();
    InvalidateLighting(FALSE);
}

void prop::Render()
{
    if (IsHidden())
        return;
    matrix4 M;
    BuildPlacement(&M, m_Orientation, m_Scale, m_Position);
    RigidRI* pRI = BuildRenderInstance(M, FALSE, TRUE);
    pRI->Render(this);
    if (!m_bSwooshEnabled || m_Swoosh == -1 || !s_pPropSwoosh || !s_pPropSwoosh->AddPoint)
        return;
    bbox Box;
    matrix4 I;
    I.Identity();
    GetCollisionBBox(&Box, I);
    matrix4 L2W;
    GetL2WDefault(&L2W);
    const vector3 Ext = Box.Max - Box.Min;
    // The longest side of the box gives the trail its direction: extents (10, 40, 8) choose y, and
    // a cube keeps z.
    s32 Axis = 2;
    if (Ext.x > Ext.y && Ext.x > Ext.z)
        Axis = 0;
    else if (Ext.y > Ext.z)
        Axis = 1;
    const f32 Lo = (&Box.Min.x)[Axis], Hi = (&Box.Max.x)[Axis];
    // The tip is the end farther from the origin: Lo = -5 and Hi = 60 give 60, and a tie gives Hi.
    vector3 Tip(0, 0, 0);
    (&Tip.x)[Axis] = (Lo < 0 ? -Lo : Lo) > (Hi < 0 ? -Hi : Hi) ? Lo : Hi;
    s_pPropSwoosh->AddPoint(m_Swoosh, L2W.Transform(vector3(0, 0, 0)), L2W.Transform(Tip));
}
