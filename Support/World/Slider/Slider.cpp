// slider: two-pose moving geometry.
//
// Level data: one record of the "Slider" table with these keys, then the
// rigid instance's keys (and tables):
//   "Position0" "Position1" fff (centimetres), "Yaw0" "Yaw1" f (radians),
//   "YawIncreasing" d (0/1), "Pitch0" "Pitch1" f (radians),
//   "PitchIncreasing" d, "Rate" f (runs per second).
// A missing key keeps its value. A rate that is not above 0 (or not a finite
// number) makes a run end on its first step.
#include "Support/World/Slider/Slider.h"

#include <cmath>

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/Geometry/RigidRI.h"
#include "q_context.h"
#include "q_plus.h"

// Moves geometry between two stored poses. At rest the current and target pose are equal; Toggle
// makes them differ, and that difference is the whole "moving" state. OnAdvanceLogic then blends
// position, yaw and pitch into the m_Moving fields until the progress reaches 1 and the current
// pose becomes the target. GetPoseMatrix picks the moving values or the resting pose's own, and
// both drawing and the GetL2W queries go through it.
OBJECT_DESC(s_SliderDesc, SLIDER_TYPE, "Slider", slider, SLIDER_ATTR, TRUE);

namespace
{
// Limits one coordinate to 100000 either way: 250000 becomes 100000, and -300 stays as it is.
f32 slider_Clamp(f32 v) { return v < -100000.0f ? -100000.0f : (v > 100000.0f ? 100000.0f : v); }

// The blend of two angles by the direction rule of the run.
f32 slider_Blend(f32 a0, f32 a1, s32 bIncreasing, bool bFromPose1, f32 t)
{
    bool bInc = bIncreasing ? (a1 > a0) : !(a1 > a0);
    if (bFromPose1)
        bInc = !bInc;
    return bInc ? (1.0f - t) * a0 + t * a1 : (1.0f - t) * a1 + t * a0;
}
} // namespace

slider::slider()
    : m_Yaw0(0), m_Pitch0(0), m_Yaw1(0), m_Pitch1(0), m_bYawIncreasing(1), m_bPitchIncreasing(1), m_Rate(1.0f),
      m_CurrentPose(0), m_TargetPose(0), m_Progress(0), m_MovingYaw(0), m_MovingPitch(0)
{
}

slider::~slider() = default;

void slider::OnInit()
{
    qcontext Scope("slider::OnInit");
    special_surfaces::OnInit();
    Setup(vector3(0, 0, 0), radian3(0, 0, 0), vector3(1, 1, 1), bbox(), qcolor(0, 0, 0, 255), FALSE, FALSE, FALSE,
          FALSE, FALSE, TRUE, FALSE);
    m_Position0 = m_Position1 = m_MovingPosition = vector3(0, 0, 0);
    m_Yaw0 = m_Pitch0 = m_Yaw1 = m_Pitch1 = 0.0f;
    m_bYawIncreasing = m_bPitchIncreasing = 1;
    m_Rate = 1.0f;
    m_CurrentPose = m_TargetPose = 0;
    m_Progress = 0.0f;
    m_MovingYaw = m_MovingPitch = 0.0f;
}

// A call during a run changes nothing, so a run can't be reversed or restarted halfway. The
// returned pose is the one being left, because m_CurrentPose changes only on arrival: a toggle at
// rest in pose 0 returns 0.
s32 slider::Toggle()
{
    if (m_CurrentPose == m_TargetPose)
    {
        m_Progress = 0.0f;
        m_TargetPose = m_CurrentPose == 0 ? 1 : 0;
    }
    return m_CurrentPose;
}

void slider::OnToggle() { Toggle(); }

void slider::OnAdvanceLogic(f32 DeltaTime)
{
    qcontext Scope("slider::OnAdvanceLogic");
    // At rest the base class step below is skipped as well.
    if (m_CurrentPose == m_TargetPose)
        return;
    // The blend uses the progress from before this step, so the first step shows the starting
    // pose. With rate 0.5 and steps of 0.5 seconds, the blends are at 0, 0.25, 0.5 and 0.75, and
    // the fourth step ends the run.
    const f32 t = m_Progress;
    const bool bFrom1 = m_CurrentPose == 1;
    m_MovingPosition = bFrom1 ? m_Position1 * (1.0f - t) + m_Position0 * t : m_Position0 * (1.0f - t) + m_Position1 * t;
    m_MovingYaw = slider_Blend(m_Yaw0, m_Yaw1, m_bYawIncreasing, bFrom1, t);
    m_MovingPitch = slider_Blend(m_Pitch0, m_Pitch1, m_bPitchIncreasing, bFrom1, t);
    Move(m_MovingPosition, FALSE);
    // A rate that is not above 0 would never arrive: the run ends at once.
    const f32 Step = DeltaTime * m_Rate;
    // The negated comparison also catches a rate that is not a number, which a plain "<= 0" would
    // let through. The finite test covers a product that overflows or a bad DeltaTime.
    if (!(m_Rate > 0.0f) || !std::isfinite(Step))
        m_Progress = 1.0f;
    else
        m_Progress += Step;
    // Making the poses equal ends the run. From then on GetPoseMatrix reads the target pose's own
    // fields, so the geometry lands exactly on it even when the progress overshoots 1.
    if (m_Progress >= 1.0f)
        m_CurrentPose = m_TargetPose;
    rigid_instance::OnAdvanceLogic(DeltaTime);
}

void slider::GetPoseMatrix(matrix4* pOut) const
{
    // Starts from the instance's orientation so that only pitch and yaw are replaced and the rest
    // of the rotation is kept.
    radian3 R = m_Orientation;
    vector3 P;
    if (m_CurrentPose != m_TargetPose)
    {
        R.Pitch = m_MovingPitch;
        R.Yaw = m_MovingYaw;
        P = m_MovingPosition;
    }
    else if (m_CurrentPose == 1)
    {
        R.Pitch = m_Pitch1;
        R.Yaw = m_Yaw1;
        P = m_Position1;
    }
    else
    {
        R.Pitch = m_Pitch0;
        R.Yaw = m_Yaw0;
        P = m_Position0;
    }
    BuildPlacement(pOut, R, m_Scale, P);
}

void slider::GetL2W(matrix4* pOut) { GetPoseMatrix(pOut); }
// The bone index is ignored: the geometry moves as one piece, so each bone gets the same matrix.
void slider::GetL2W(matrix4* pOut, s32) { GetPoseMatrix(pOut); }

void slider::RenderDebug() { rigid_instance::RenderDebug(); }

void slider::Render()
{
    if (IsHidden() || !IsGeometryLoaded())
        return;
    // Lighting is renewed on each draw during a run because the position changes; at rest it can
    // be kept.
    if (m_CurrentPose != m_TargetPose)
        InvalidateLighting(FALSE);
    matrix4 M;
    GetPoseMatrix(&M);
    if (RigidRI* pRI = BuildRenderInstance(M, TRUE, TRUE))
        pRI->Render(this);
}

//------------------------------------------------------------------------------
// Level data.

void slider::OnExport(bin_out& Out)
{
    // The keys describe the two poses and how to travel between them. The current pose, target and
    // progress are not among them.
    Out.AddVector3("Position0", m_Position0);
    Out.AddVector3("Position1", m_Position1);
    Out.AddF32("Yaw0", m_Yaw0);
    Out.AddF32("Yaw1", m_Yaw1);
    Out.AddBool("YawIncreasing", m_bYawIncreasing ? TRUE : FALSE);
    Out.AddF32("Pitch0", m_Pitch0);
    Out.AddF32("Pitch1", m_Pitch1);
    Out.AddBool("PitchIncreasing", m_bPitchIncreasing ? TRUE : FALSE);
    Out.AddF32("Rate", m_Rate);
    rigid_instance::OnExport(Out);
}

void slider::OnImport(bin_in& In)
{
    qcontext Scope("slider::OnImport");
    In.GetVector3("Position0", m_Position0);
    In.GetVector3("Position1", m_Position1);
    In.GetF32("Yaw0", m_Yaw0);
    In.GetF32("Yaw1", m_Yaw1);
    // The flag goes through a temporary and is written back only if the key was found, which keeps
    // the old value otherwise and holds the field to 0 or 1.
    qbool b = m_bYawIncreasing ? TRUE : FALSE;
    if (In.GetBool("YawIncreasing", b))
        m_bYawIncreasing = b ? 1 : 0;
    In.GetF32("Pitch0", m_Pitch0);
    In.GetF32("Pitch1", m_Pitch1);
    b = m_bPitchIncreasing ? TRUE : FALSE;
    if (In.GetBool("PitchIncreasing", b))
        m_bPitchIncreasing = b ? 1 : 0;
    In.GetF32("Rate", m_Rate);
    rigid_instance::OnImport(In);
}

//------------------------------------------------------------------------------
// Editor properties.

void slider::EnumerateProperties(prop_enum& List)
{
    rigid_instance::EnumerateProperties(List);
    const vector3 Lo(PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MIN_NORMAL);
    const vector3 Hi(PROP_FLOAT_MAX, PROP_FLOAT_MAX, PROP_FLOAT_MAX);
    List.AddVector3("Position0", 0x03, Lo, Hi);
    // The range is one full turn in radians. It belongs to the listing only: SetProperty stores an
    // angle as it is given.
    List.AddAngle("Yaw0", 0x02, 0.0f, 6.2831855f);
    List.AddAngle("Pitch0", 0x02, 0.0f, 6.2831855f);
    List.AddVector3("Position1", 0x03, Lo, Hi);
    List.AddAngle("Yaw1", 0x02, 0.0f, 6.2831855f);
    List.AddAngle("Pitch1", 0x02, 0.0f, 6.2831855f);
    List.AddFloat("Rate", 0x02, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
    List.AddBool("Yaw Increasing", 0x02);
    List.AddBool("Pitch Increasing", 0x02);
}

qbool slider::SetProperty(const char* pName, const prop_query& Query)
{
    // Pairs a property name with the field it sets, so the four angles share one path.
    struct angle_key
    {
        const char* pName;
        f32* pField;
    };
    const angle_key Angles[] = {{"Yaw0", &m_Yaw0}, {"Yaw1", &m_Yaw1}, {"Pitch0", &m_Pitch0}, {"Pitch1", &m_Pitch1}};
    for (const angle_key& A : Angles)
        if (q_stricmp(pName, A.pName) == 0)
        {
            // Both kinds carry their value in Data.Float, so either is accepted for an angle.
            if (Query.Kind != PROP_TYPE_FLOAT && Query.Kind != PROP_TYPE_ANGLE)
                return FALSE;
            *A.pField = Query.Data.Float;
            return TRUE;
        }
    if (q_stricmp(pName, "Rate") == 0)
    {
        if (Query.Kind != PROP_TYPE_FLOAT)
            return FALSE;
        m_Rate = Query.Data.Float;
        return TRUE;
    }
    // The scalar names are compared without regard to case, which is why the first letter is
    // tested in both forms when choosing the field.
    if (q_stricmp(pName, "Yaw Increasing") == 0 || q_stricmp(pName, "Pitch Increasing") == 0)
    {
        if (Query.Kind != PROP_TYPE_BOOL)
            return FALSE;
        (pName[0] == 'Y' || pName[0] == 'y' ? m_bYawIncreasing : m_bPitchIncreasing) = Query.Data.Bool ? 1 : 0;
        return TRUE;
    }
    if (q_strncmp(pName, "Position0", 9) == 0)
    {
        if (!prop_query::ApplyVector3(pName, Query, "Position0", &m_Position0))
            return FALSE;
        // The object is moved along with pose 0, so an edit shows at once; changing Position1
        // below moves nothing.
        Move(m_Position0, FALSE);
        return TRUE;
    }
    if (q_strncmp(pName, "Position1", 9) == 0)
        return prop_query::ApplyVector3(pName, Query, "Position1", &m_Position1);
    // Accepts the bare name or one followed by a backslash, so that other names starting with
    // "Position" go on to the base class.
    if (q_strncmp(pName, "Position", 8) == 0 && (pName[8] == 0 || pName[8] == '\\'))
    {
        // Seeded with the present position, so an edit that changes one component keeps the
        // others. The clamped result becomes pose 0 too.
        vector3 P = m_Position;
        if (!prop_query::ApplyVector3(pName, Query, "Position", &P))
            return FALSE;
        m_Position0 = vector3(slider_Clamp(P.x), slider_Clamp(P.y), slider_Clamp(P.z));
        Move(m_Position0, FALSE);
        return TRUE;
    }
    return rigid_instance::SetProperty(pName, Query);
}

qbool slider::GetProperty(prop_query* pOut, const char* pName)
{
    if (q_stricmp(pName, "Yaw0") == 0 || q_stricmp(pName, "Yaw1") == 0)
    {
        // Character 3 of "Yaw0" or "Yaw1" is the pose digit; for the pitch names below it is
        // character 5.
        pOut->SetAngle(pName[3] == '0' ? m_Yaw0 : m_Yaw1);
        return TRUE;
    }
    if (q_stricmp(pName, "Pitch0") == 0 || q_stricmp(pName, "Pitch1") == 0)
    {
        pOut->SetAngle(pName[5] == '0' ? m_Pitch0 : m_Pitch1);
        return TRUE;
    }
    if (q_stricmp(pName, "Rate") == 0)
    {
        pOut->SetFloat(m_Rate);
        return TRUE;
    }
    if (q_stricmp(pName, "Yaw Increasing") == 0 || q_stricmp(pName, "Pitch Increasing") == 0)
    {
        pOut->SetBool((pName[0] == 'Y' || pName[0] == 'y' ? m_bYawIncreasing : m_bPitchIncreasing) ? TRUE : FALSE);
        return TRUE;
    }
    // Each call reports whether it answered the name, so a name that fits neither falls through to
    // the base class.
    if (prop_query::AnswerVector3(pName, *pOut, "Position0", m_Position0) ||
        prop_query::AnswerVector3(pName, *pOut, "Position1", m_Position1))
        return TRUE;
    return rigid_instance::GetProperty(pOut, pName);
}
