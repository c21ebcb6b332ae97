/*
 * Swings track gates and hurts the player as mine carts pass, and draws the ride's prompt. Advance
 * finds carts and gates by name, adds the frame time to their timers, then tests each driverless
 * cart against the player and the gates, and last the ride's own cart against the gates. GateTest
 * and the pain check share one reach and one waiting time, and each resets its own timer when it
 * acts. The ride itself lives in g_MineCartRide, which this level only queries, ends and restores.
 */
#include "Support/Story/Levels/Scripts/LevelGlintfall.h"

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/Render/UI/UIManager.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Story/Levels/Scripts/LevelTable.h"
#include "Support/Story/Levels/Scripts/MineCartRide.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "q_plus.h"

#include <cstdio>

namespace
{
constexpr f32 GLF_REACH = 150.0f;
constexpr f32 GLF_REARM = 5.0f;
const char* const s_GlfCarts[GLINTFALL_CARTS] = {"MineCartA", "MineCartA002", "MineCartA1"};
} // namespace

// Timers start at 0, so no gate swings and no cart hurts until more than 5 s of Advance have
// passed.
LevelGlintfall::LevelGlintfall(const level_row* pRow) : level(pRow), m_Swings(0)
{
    for (s32 i = 0; i < GLINTFALL_CARTS; i++)
        m_Cart[i] = 0, m_PainTimer[i] = 0.0f;
    for (s32 i = 0; i < GLINTFALL_GATES; i++)
        m_Gate[i] = 0, m_GateTimer[i] = 0.0f;
}

void LevelGlintfall::Init()
{
    InitFromRow();
    // The loop ends at a negative slot, and EndTypeLoop must get the depth that StartTypeLoop
    // returned.
    const s32 Depth = g_ObjMgr.StartTypeLoop(RIGID_INSTANCE_TYPE, __FILE__, __LINE__);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0; Slot = g_ObjMgr.GetNextInTypeLoop())
        if (object* pObject = g_ObjMgr.GetObjectBySlot(Slot, TRUE))
            pObject->InvalidateLighting(FALSE);
    g_ObjMgr.EndTypeLoop(Depth);
    PreloadFromRow();
}

void LevelGlintfall::Kill()
{
    KillFromRow();
    g_MineCartRide.Kill();
}

const char* LevelGlintfall::PromptKey()
{
    // Moving is tested before waiting, so it wins should both hold.
    if (g_MineCartRide.IsMoving())
        return "IDS_IN_CART MOVEING";
    if (g_MineCartRide.IsWaiting())
        return "IDS_IN_CART";
    return nullptr;
}

void LevelGlintfall::PostHudRender()
{
    if (g_PauseMgr.IsPaused())
        return;
    const char* pKey = PromptKey();
    // eng_Begin comes last in the test, so no early return leaves it open. Below it, missing text
    // or a missing font skips only the drawing and still reaches eng_End.
    if (!pKey || !g_UiMgr || !eng_Begin("MineCartRideHUD"))
        return;
    const s32 Font = g_UiMgr->FindFont("large");
    const qwchar* pText = g_StringMgr.GetString("ui", pKey);
    if (Font >= 0 && pText)
    {
        // The black copy is drawn first, one unit right and down, so the white text on top gets a
        // shadow.
        g_UiMgr->RenderText(Font, irect{1, -1, 201, 199}, 18, qcolor(0, 0, 0, 255), pText);
        g_UiMgr->RenderText(Font, irect{0, -2, 200, 198}, 18, qcolor(255, 255, 255, 255), pText);
    }
    eng_End();
}

// Gate is used as an index unchecked and must be 0 to 6. A refused test changes nothing.
qbool LevelGlintfall::GateTest(s32 Gate, const vector3& P)
{
    object* pGate = m_Gate[Gate] != 0 ? g_ObjMgr.LockObject(m_Gate[Gate]) : nullptr;
    if (!pGate || m_GateTimer[Gate] <= GLF_REARM)
        return FALSE;
    const bbox& Box = pGate->GetBBox();
    // Distance is measured to the middle of the box's bottom face, not to the object's position.
    const vector3 B((Box.Min.x + Box.Max.x) * 0.5f, Box.Min.y, (Box.Min.z + Box.Max.z) * 0.5f);
    if ((P - B).Length() >= GLF_REACH)
        return FALSE;
    radian3 r = pGate->GetRotation();
    // A quarter turn of the gate's yaw gives the direction used below to tell its two sides apart.
    r.Yaw += 1.5707964f;
    vector3 N;
    N.SetFromRotation(r);
    const f32 L2 = N.LengthSquared();
    if (L2 < 0.9999f || L2 > 1.0001f)
        N.SafeNormalize();
    // Signed distance of the cart from the gate's plane. At -40 animation 1 plays and the dust
    // appears 150 along +N; at +40 it is animation 0 and -150.
    const f32 Side = N.Dot(P) - N.Dot(B);
    if (pGate->GetType() == RIGID_INSTANCE_TYPE)
    {
        rigid_instance* pRigid = static_cast<rigid_instance*>(pGate);
        pRigid->SetCurrAnim(Side < 0.0f ? 1 : 0);
        pRigid->SetInstanceFlag(RIGID_FLAG_ANIMATING, TRUE);
        pRigid->SetLooping(FALSE);
    }
    // Reset at once, so another cart tested in the same Advance cannot swing this gate again.
    m_GateTimer[Gate] = 0.0f;
    m_Swings++;
    // The dust flies on the side away from the cart.
    const vector3 At = B + vector3(0.0f, 75.0f, 0.0f) + N * (Side < 0.0f ? 150.0f : -150.0f);
    const radian3 Rot(0.0f, 0.0f, 0.0f);
    const vector3 Scale(1.0f, 1.0f, 1.0f);
    const guid Fx = fx_object::FireAndForget("StoneImpact", &At, &Rot, &Scale);
    if (object* p = Fx != 0 ? g_ObjMgr.LockObject(Fx) : nullptr; p && p->GetType() == FX_OBJECT_TYPE)
        static_cast<fx_object*>(p)->SetColor(qcolor(0, 102, 255, 255));
    if (g_AudioMgr.IsInitialised())
        g_AudioMgr.Play3D("GateHit", B, 1);
    return TRUE;
}

void LevelGlintfall::Advance(f32 Seconds)
{
    // Only the first cart decides whether to search again: until it is found, all names are tried
    // each frame; afterwards a cart still missing stays missing. The gates below work the same
    // way.
    if (m_Cart[0] == 0)
        for (s32 i = 0; i < GLINTFALL_CARTS; i++)
            if (object* p = g_ObjMgr.LockObjectByNameEvenIfDeactivated(s_GlfCarts[i]))
            {
                m_Cart[i] = p->GetGuid();
                p->SetDoesNotCollide(TRUE, 0);
            }
    if (m_Gate[0] == 0)
        for (s32 i = 0; i < GLINTFALL_GATES; i++)
        {
            char Name[32];
            // The names are built from a count starting at 1: "Track_Gate-001" to
            // "Track_Gate-007".
            std::snprintf(Name, sizeof(Name), "Track_Gate-00%i", i + 1);
            if (object* p = g_ObjMgr.LockObjectByNameEvenIfDeactivated(Name))
                m_Gate[i] = p->GetGuid();
        }
    for (f32& t : m_GateTimer)
        t += Seconds;
    object* pPlayer = GetPlayer();
    for (s32 c = 0; c < GLINTFALL_CARTS; c++)
    {
        m_PainTimer[c] += Seconds;
        object* pCart = m_Cart[c] != 0 ? g_ObjMgr.LockObject(m_Cart[c]) : nullptr;
        if (!pCart)
            continue;
        const vector3 At = pCart->GetPosition();
        // The timer returns to 0 only on a hit, so a cart that has been away from the player for
        // over 5 s hurts as soon as it comes within reach.
        if (pPlayer && m_PainTimer[c] > GLF_REARM && (pPlayer->GetPosition() - At).Length() < GLF_REACH)
        {
            g_ObjMgr.ApplyPain(pCart->GetGuid(), &At, GLF_REACH, 200.0f, 10.0f, 0, 0xFFFFFFFFu, 0, 0, 0);
            m_PainTimer[c] = 0.0f;
        }
        for (s32 g = 0; g < GLINTFALL_GATES; g++)
            GateTest(g, At);
    }
    // The ride's cart only swings gates; it is not part of the pain check above.
    const vector3 Ride = g_MineCartRide.GetCartPosition();
    for (s32 g = 0; g < GLINTFALL_GATES; g++)
        GateTest(g, Ride);
}

// The base class reads its saved state first; only then is the ride's cart put back.
void LevelGlintfall::Load(bitstream& BS)
{
    level::Load(BS);
    g_MineCartRide.RestoreCartAfterLoad();
}
