// skybox: level keys "OffsetScale" fff, "Center" fff, "AnimSpeed" f before
// the rigid instance's record keys; parallax placement and drawing.
#include "Support/World/Skybox/Skybox.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/Geometry/RigidRI.h"
#include "q_context.h"
#include "q_plus.h"
#include "q_string.h"

// Draws sky geometry that follows the camera, with an optional parallax per axis. Render takes the
// eye position of view 0, turns it into a sky position through PositionForEye and writes that to
// m_Position before building the matrix. OnAdvanceLogic runs the animation on its own time scale.
// Setup and OnImport both end by switching collision off, so neither defaults nor level data leave
// the sky solid.
OBJECT_DESC(s_SkyboxDesc, SKYBOX_TYPE, "Skybox", skybox, SKYBOX_ATTR, TRUE);

skybox::skybox() : m_OffsetScale(0, 0, 0), m_AnimSpeed(0.0f), m_Center(0, 0, 0) {}
skybox::~skybox() = default;

// Has to run after the base class has set up or loaded its own state, since it overrides the
// collision settings left there.
void skybox::SwitchCollisionOff()
{
    SetDoesNotCollide(TRUE, -1);
    SetCollides(FALSE);
    SetCollidesWithPlayer(FALSE);
    SetCollidesWithNPCs(FALSE);
    SetCameraCollision(FALSE);
    SetCameraFade(FALSE);
}

// Resets the parallax and animation fields too, so values wanted from level data must be loaded
// after this call.
void skybox::Setup(const vector3& Position, const radian3& Orientation, const vector3& Scale, const bbox& Box)
{
    rigid_instance::Setup(Position, Orientation, Scale, Box, qcolor(0xFF000000u), FALSE, FALSE, FALSE, FALSE, FALSE,
                          TRUE, FALSE);
    m_MinLightColor = qcolor(255, 255, 255, 255);
    m_OffsetScale.Set(0, 0, 0);
    m_AnimSpeed = 0.0f;
    m_Center.Set(0, 0, 0);
    SwitchCollisionOff();
}

void skybox::OnInit()
{
    special_surfaces::OnInit();
    // The four-argument Setup is this class's own; it passes fixed flags to the base version and
    // resets the sky fields.
    Setup(vector3(0, 0, 0), radian3(0, 0, 0), vector3(1, 1, 1), bbox());
    m_Shade = 0; // the render sort priority: drawn before everything else
}

// Left empty on purpose of the override: a collision check on the sky does nothing.
void skybox::CheckCollision() {}

void skybox::OnAdvanceLogic(f32 DeltaTime)
{
    qcontext Scope("skybox::OnAdvanceLogic");
    // The data test comes first because m_pAnim is used right after it. The speed scales time: a
    // step of 0.02 at speed 2 advances 0.04, and the default speed 0 holds the animation still.
    if (AnimDataAvailable() && (m_InstanceFlags & RIGID_FLAG_ANIMATING))
        m_pAnim->Player.Advance(DeltaTime * m_AnimSpeed);
}

void skybox::OnImport(bin_in& In)
{
    qcontext Scope("skybox::OnImport");
    In.GetVector3("OffsetScale", m_OffsetScale);
    In.GetVector3("Center", m_Center);
    In.GetF32("AnimSpeed", m_AnimSpeed);
    rigid_instance::OnImport(In);
    SwitchCollisionOff();
}

void skybox::OnExport(bin_out& Out)
{
    Out.AddVector3("OffsetScale", m_OffsetScale);
    Out.AddVector3("Center", m_Center);
    Out.AddF32("AnimSpeed", m_AnimSpeed);
    rigid_instance::OnExport(Out);
}

// A scale of 0 keeps the sky centred on the eye and 1 fixes it at the centre. With eye 100, centre
// 20 and scale 0.25 the result is 100 - 80 * 0.25 = 80.
vector3 skybox::PositionForEye(const vector3& Eye) const
{
    return vector3(Eye.x - (Eye.x - m_Center.x) * m_OffsetScale.x, Eye.y - (Eye.y - m_Center.y) * m_OffsetScale.y,
                   Eye.z - (Eye.z - m_Center.z) * m_OffsetScale.z);
}

void skybox::Render()
{
    const view* pView = eng_GetView(0);
    if (!pView)
        return;
    // The position is derived anew on each draw, so a value set elsewhere lasts only until the
    // next one.
    m_Position = PositionForEye(pView->GetPosition());
    matrix4 M;
    BuildPlacement(&M, m_Orientation, m_Scale, m_Position);
    RigidRI* pRI = BuildRenderInstance(M, FALSE, TRUE);
    // Masking is done in a wider integer type, hence the cast back to u16.
    pRI->m_FlagWord = static_cast<u16>(pRI->m_FlagWord & ~(RIGID_RI_DEPTH_TESTED | RIGID_RI_BIT3));
    pRI->m_FlagByte |= RIGID_RI_KIND_SKY;
    pRI->Render(this);
}

void skybox::EnumerateProperties(prop_enum& List)
{
    rigid_instance::EnumerateProperties(List);
    const vector3 Lo(PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MIN_NORMAL);
    const vector3 Hi(PROP_FLOAT_MAX, PROP_FLOAT_MAX, PROP_FLOAT_MAX);
    // The base properties are listed in either case; the sky's own three are left out of a
    // saved-only listing.
    if (prop_IsSavedOnly())
        return;
    List.AddVector3("Offset Scaling", 0x02, Lo, Hi);
    List.AddVector3("Center", 0x02, Lo, Hi);
    List.AddFloat("Anim Speed", 0x02, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
}

qbool skybox::SetProperty(const char* pName, const prop_query& Query)
{
    if (!pName)
        return FALSE;
    // Only the first 14 characters, the length of the name, are compared, so a longer name that
    // starts this way also gets here; ApplyVector3 receives the full name to sort it out.
    if (q_strncmp(pName, "Offset Scaling", 14) == 0)
        return prop_query::ApplyVector3(pName, Query, "Offset Scaling", &m_OffsetScale);
    if (q_strncmp(pName, "Center", 6) == 0)
        return prop_query::ApplyVector3(pName, Query, "Center", &m_Center);
    if (q_strcmp(pName, "Anim Speed") == 0)
    {
        if (Query.Kind != PROP_TYPE_FLOAT)
            return FALSE;
        m_AnimSpeed = Query.Data.Float;
        return TRUE;
    }
    return rigid_instance::SetProperty(pName, Query);
}

qbool skybox::GetProperty(prop_query* pOut, const char* pName)
{
    if (!pOut || !pName)
        return FALSE;
    if (q_strncmp(pName, "Offset Scaling", 14) == 0)
        return prop_query::AnswerVector3(pName, *pOut, "Offset Scaling", m_OffsetScale);
    if (q_strncmp(pName, "Center", 6) == 0)
        return prop_query::AnswerVector3(pName, *pOut, "Center", m_Center);
    if (q_strcmp(pName, "Anim Speed") == 0)
    {
        // No kind test is needed as in SetProperty, because the answer sets the kind of value
        // itself.
        pOut->SetFloat(m_AnimSpeed);
        return TRUE;
    }
    return rigid_instance::GetProperty(pOut, pName);
}
