// How the player reaches the screen: the bone matrices of the body before
// the scene, the props in the hands, the body with its alpha and colour, the shadow decal, the
// interaction markers, the halo
// over the bones while the ring is worn, wet footprints, the collision
// spheres and the developer overlay behind the tuning record's switches.
#include "Support/Characters/Wemble/WembleObject.h"

#include "Support/Base/Animation/AnimGroup.h"
#include "Support/Characters/Character/HeldProps.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_context.h"
#include "q_math.h"
#include "q_plus.h"

#include <algorithm>
#include <cstdio>

//------------------------------------------------------------------ the render manager's hooks

void wemble_PreRender(object* pPlayer)
{
    if (pPlayer && pPlayer == g_pWemble)
        g_pWemble->PrepareBones();
}

void wemble_PostRender(object* pPlayer)
{
    if (pPlayer && pPlayer == g_pWemble)
        g_pWemble->PostRender();
}

qbool wemble_IsHeartbeatOn() { return g_pWemble && g_pWemble->m_fInvisibleEffect > 0.5f ? TRUE : FALSE; }

//------------------------------------------------------------------ drawing

void wemble::PrepareBones()
{
    char_anim_player* pPlayer = GetAnimPlayer();
    anim_group* pGroup = pPlayer->GetAnimGroup();
    if (!pGroup || pGroup->m_nBones <= 0)
    {
        m_BoneMatrices.clear();
        return;
    }
    pPlayer->SetPosition(GetPosition());
    const matrix4* pL2W = pPlayer->GetL2W();
    if (!pL2W)
    {
        m_BoneMatrices.clear();
        return;
    }
    m_BoneMatrices.assign(pL2W, pL2W + pGroup->m_nBones);
}

// Texture names of the player's decals and halo (resource paths).
const char* const WEMBLE_SHADOW_TEXTURE = "FX/ShadowDisc.qbmp";
const char* const WEMBLE_FOOTPRINT_TEXTURES[2] = {"Wemble/WembleFootprintRight.qbmp",
                                                  "Wemble/WembleFootprintLeft.qbmp"};

void wemble::Render()
{
    // The props in the hands: the sword as it is, the staff and the stone in grey.
    const npc_prop_hooks& Props = npc_GetPropHooks();
    for (guid G : {m_GlinderPropGuid, m_StaffPropGuid, m_StonePropGuid})
    {
        object* pProp = G ? g_ObjMgr.LockObjectEvenIfDeactivated(G) : nullptr;
        if (!pProp || (Props.IsHidden && Props.IsHidden(G)))
            continue;
        if (G != m_GlinderPropGuid && Props.SetTint)
            Props.SetTint(G, qcolor(196, 196, 196, 255));
        pProp->Render();
    }
    RenderDebug();
    const wemble_world& W = wembleworld_Get();
    if (!m_BoneMatrices.empty() && W.DrawBody)
    {
        const u8 Alpha = std::min(m_FadeAlpha, m_BodyAlpha);
        W.DrawBody(this, m_BoneMatrices.data(), static_cast<s32>(m_BoneMatrices.size()), Alpha,
                   qcolor(196, 196, 196, 255));
    }
    // The shadow: a 200-unit disc centred 10 above the feet, shown frame by frame.
    if (W.CreateDecal && W.PlaceDecal)
    {
        if (m_ShadowDecal < 0)
            m_ShadowDecal = W.CreateDecal(2, -1.0f);
        if (m_ShadowDecal >= 0)
            W.PlaceDecal(m_ShadowDecal, GetPosition() + vector3(0.0f, 10.0f, 0.0f), 100.0f, 0.0f,
                         WEMBLE_SHADOW_TEXTURE, qcolor(128, 128, 128, 255), TRUE);
    }
    // The exclamation marker over what the player may use or talk to now.
    ShowInteractMarkers();
}

void wemble::ReleaseDrawing()
{
    const wemble_world& W = wembleworld_Get();
    if (m_ShadowDecal >= 0 && W.FreeDecal)
        W.FreeDecal(m_ShadowDecal);
    m_ShadowDecal = -1;
    if (W.ReleaseBody)
        W.ReleaseBody(this);
}

void wemble::PostRender()
{
    qcontext Scope("WemblePostRender");
    RenderWebStrands();
    if (!m_bInvisible || m_CurrentState == STATE_FIRST_PERSON_LOOK)
        return;
    qcolor Color;
    if (m_bForcedVisible)
        Color = qcolor(128, 60, 35, 255);
    else if (m_bPostRender)
    {
        Color = qcolor(24, 24, 128, 255);
        m_bPostRender = 0;
    }
    else
        return;
    const f32 Scale = m_fForcedVisibleTime > 0.0f ? std::min(2.0f * m_fForcedVisibleTime, 1.0f) : 1.0f;
    const wemble_world& W = wembleworld_Get();
    anim_group* pGroup = m_AnimPlayer.GetAnimGroup();
    if (!W.DrawHalo || !pGroup || pGroup->m_nBones <= 0)
        return;
    // One sprite per bone, on the bones' current places.
    vector3 Points[64];
    const s32 n = std::min<s32>(pGroup->m_nBones, 64);
    for (s32 i = 0; i < n; i++)
        Points[i] = m_AnimPlayer.GetBonePos(i);
    W.DrawHalo(Points, n, 40.0f * Scale, Color);
}

void wemble::PlaceFootprint(const vector3& Position, qbool bLeft)
{
    const wemble_world& W = wembleworld_Get();
    if (m_fWetFeetTime <= 0.0f || !W.CreateDecal || !W.PlaceDecal)
        return;
    // The print fades out by itself over the footprint time.
    const f32 Life = std::max(m_pTuning->m_fFootprintTime, 0.1f);
    const s32 h = W.CreateDecal(0, Life);
    if (h < 0)
        return;
    const f32 Fade = std::clamp(m_fWetFeetTime / Life, 0.0f, 1.0f);
    W.PlaceDecal(h, Position + vector3(0.0f, 20.0f, 0.0f), 15.0f, m_AnimPlayer.m_Yaw + 3.1415927f,
                 WEMBLE_FOOTPRINT_TEXTURES[bLeft ? 1 : 0], qcolor(255, 255, 255, static_cast<u8>(255.0f * Fade)),
                 FALSE);
}

void wemble::RenderDebug()
{
    RenderLightDebug();
    const wemble_world& W = wembleworld_Get();
    if (!m_pTuning || !m_pTuning->m_DebugSwitches[WEMBLE_DEBUG_TEXT] || !W.DebugText)
        return;
    // The mine-cart ride's own view while riding.
    if (m_CurrentState == STATE_MINE_CART_RIDE || m_CurrentState == STATE_MINE_CART_SWING)
        if (const wemble_cart_hooks* pCart = wemblecart_GetHooks(); pCart && pCart->RenderDebug)
            pCart->RenderDebug();
    char Line[96];
    s32 Row = 0;
    auto Put = [&](const char* p) { W.DebugText(60, Row++, p); };
    std::snprintf(Line, sizeof(Line), "State:       %s", GetStateName(m_CurrentState));
    Put(Line);
    for (s32 i = 0; i < 4; i++)
    {
        std::snprintf(Line, sizeof(Line), "OldState%d:   %s", i, GetStateName(m_OldStates[i]));
        Put(Line);
    }
    std::snprintf(Line, sizeof(Line), "Time:        %1.3f", m_fStateTime);
    Put(Line);
    const vector3& P = GetPosition();
    std::snprintf(Line, sizeof(Line), "Pos:         %5.0f %5.0f %5.0f", P.x, P.y, P.z);
    Put(Line);
    std::snprintf(Line, sizeof(Line), "Yaw:         %8.3f", m_AnimPlayer.m_Yaw * 57.29578f);
    Put(Line);
    std::snprintf(Line, sizeof(Line), "Targeting:   %d ", m_bTargeting);
    Put(Line);
    std::snprintf(Line, sizeof(Line), "Platforming: %s", m_bAttachedToPlatform ? "YES" : "NO");
    Put(Line);
    std::snprintf(Line, sizeof(Line), "Slipping:    %s", m_bSlipping ? "YES" : "NO");
    Put(Line);
    std::snprintf(Line, sizeof(Line), "OnGround:    %s", m_bOnGround ? "YES" : "NO");
    Put(Line);
    if (m_bUsingGlinder)
        Put("Using:       Glinder");
    if (m_bUsingStone)
        Put("Using:       Stone");
    if (m_bUsingStaff)
        Put("Using:       Staff");
}
