// NPCObject: how a non-player character reaches the screen. The distance
// cull and the wake-up by the camera, the two drawing paths (the skinned body
// with its props and blob shadow, or the render instance's custom task for
// the wisp and the fireflies), the bone matrices, the tint, the translucency
// of conversations, the developer overlays; and the shapes the NPC offers to
// other objects' collision queries. Main thread only.
#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/Base/Animation/AnimEvent.h"
#include "Support/Base/Animation/AnimGroup.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/Render/GameLib/DecalMgr.h"
#include "Support/Render/GameLib/RenderMgr.h"
#include "Support/Render/GameLib/WispFX.h"
#include "Support/Render/Geometry/NpcRI.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "q_context.h"
#include "q_hooktable.h"
#include "q_plus.h"
#include "q_string.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr f32 NPCRENDER_DRAW_DISTANCE = 10000.0f;
constexpr f32 NPCRENDER_WAKE_DISTANCE = 4000.0f;
constexpr f32 NPCRENDER_SHADOW_DISTANCE = 2050.0f;
constexpr f32 NPCRENDER_SHADOW_LIFT = 10.0f;
constexpr f32 NPCRENDER_SHADOW_DEPTH_BAT = 500.0f;
constexpr f32 NPCRENDER_SHADOW_DEPTH = 100.0f;
// Creatures of this category get the deeper shadow projection of 500 in place of 100.
constexpr s32 NPCRENDER_BAT_CATEGORY = 5;
constexpr s32 NPCRENDER_FIREFLY_TYPE = 71;
constexpr u8 NPCRENDER_TRANSLUCENT_ALPHA = 128;
constexpr s32 NPCRENDER_BLOCK_VOLUME_KIND = 17;
// Radius of the collision sphere round each bone at scale 1; PrepareCollision multiplies it by the
// player's scale.
constexpr f32 NPCRENDER_BONE_SPHERE = 20.0f;
const qcolor NPCRENDER_SHADOW_COLOUR(128, 128, 128, 255);
const qcolor NPCRENDER_BODY_COLOUR(196, 196, 196, 255);
const qcolor NPCRENDER_FROZEN_COLOUR(50, 50, 110, 255);
const qcolor NPCRENDER_CYLINDER_COLOUR(255, 255, 0, 255);
const qcolor NPCRENDER_LABEL_COLOUR(255, 255, 255, 255);

// Where the camera is for the shadow's distance test: the main view's eye
// unless a test or the program installs the camera manager's answer.
npc_eye_fn s_NpcRenderCamera = nullptr;
} // namespace

qbool NPCObject::s_bRenderCollision = FALSE;
qbool NPCObject::s_bShowCinemaDebug = FALSE;
Q_HOOK_TABLE(npc_active_shot);
// Optional: while it is null, the cinema overlay shows shot -1.
s32 (*NPCObject::s_pActiveShot)() = nullptr;

// Passing null goes back to the main view's eye. The distance cull in Render calls GetEye directly
// and doesn't go through this source.
void NPCObject::SetCameraSource(npc_eye_fn Fn) { s_NpcRenderCamera = Fn; }

// Creates the instance on first use, so callers can use the result without a null test. Light
// channels are handed over only at creation, while geometry and smoothing are brought up to date
// on each call.
npc_ri* NPCObject::GetRenderInstance()
{
    if (!m_pRenderInstance)
    {
        m_pRenderInstance = new npc_ri;
        m_pRenderInstance->SetLightChannels(GetLightChannels());
    }
    // The geometry follows the NPC's geometry name (which the level or an editor may change).
    const char* pName = m_GeometryName.Get();
    const char* pHas = m_pRenderInstance->GetGeometryName();
    // The comparison ignores case and skips SetGeometry when the name is unchanged, since this
    // method is called several times a frame. An empty name leaves the present geometry in place.
    if (pName && pName[0] && (!pHas || q_stricmp(pHas, pName) != 0))
        m_pRenderInstance->SetGeometry(pName);
    m_pRenderInstance->SetSmooth(m_bSmoothGeometry);
    return m_pRenderInstance;
}

void NPCObject::Render()
{
    qcontext Scope("NPCObject::Render");
    if (m_ControlFlags & NPC_CF_REMOVED)
        return;
    vector3 Eye;
    // Without an eye there is no view to draw for, and the sleep state is left as it was.
    if (!GetEye(&Eye))
        return;
    const f32 d = (Eye - GetPosition()).Length();
    // Written as a negated test so that a distance that is not a number is culled too.
    if (!(d <= NPCRENDER_DRAW_DISTANCE))
        return;
    const s32 T = m_CreatureType;
    // Nearness to the camera wakes an NPC, while types 55 to 57 and bosses wake at any distance
    // that passed the cull. At 6000 a boss wakes and an ordinary NPC keeps its sleep state, yet
    // both go on to the drawing below; at 12000 neither gets this far.
    if (d < NPCRENDER_WAKE_DISTANCE || (T >= 55 && T <= 57) || IsBoss())
    {
        m_SleepTimer = 0.0f;
        SetControl(NPC_CF_ASLEEP, FALSE);
    }
    // Only the firefly creature vanishes while asleep. This has to follow the wake-up above, or a
    // swarm would stay unseen for one more frame when the camera comes near.
    if (T == NPCRENDER_FIREFLY_TYPE && (m_ControlFlags & NPC_CF_ASLEEP))
        return;
    if (m_ControlFlags & NPC_CF_DO_RENDER)
    {
        if (m_ControlFlags & NPC_CF_DRAW_DIRECT)
            RenderDirect();
        if (m_ControlFlags & NPC_CF_DRAW_SKINNED)
            RenderGeometry();
        // The state's debug drawing (lines, markers) belongs to the NPCs' debug
        // display, which the System Menu's "Show Cinematic Debug Info" switches on.
        if (s_bShowCinemaDebug && m_pStateController)
            if (AIState* pState = m_pStateController->GetCurrentState())
                pState->RenderDebug();
        if (s_bShowCinemaDebug && !(m_ControlFlags & NPC_CF_NOT_IN_CINEMA))
        {
            // The cinema overlay: who, which animation, which shot.
            vector3 At = GetPosition();
            // Lifts the label to the top of the local box, so that it stands over the head and not
            // at the feet.
            At.y += GetLocalBBox().Max.y;
            const char* pAnim = "";
            if (m_pPhysController && m_pPhysController->GetCurrentAnim())
                pAnim = m_pPhysController->GetCurrentAnim()->m_Name;
            const s32 Shot = (cinema::GetActiveCinema() && s_pActiveShot) ? s_pActiveShot() : -1;
            draw_Label(At, NPCRENDER_LABEL_COLOUR, "NPC Name:%s \n Anim:%s \n Shot:%d", GetName(), pAnim, Shot);
            if (m_pHeldProps)
            {
                const struct
                {
                    guid G;
                    const char* pLabel;
                } Props[] = {{m_pHeldProps->WeaponGuid, "WeaponProp"},
                             {m_pHeldProps->RangedGuid, "RangedWeaponProp"},
                             {m_pHeldProps->ShieldGuid, "ShieldProp"},
                             {m_pHeldProps->AmmoGuid, "HeldAmmoProp"}};
                // Labels are drawn for hidden props as well, as only the existence of the object
                // is tested.
                for (const auto& P : Props)
                    if (object* pProp = P.G ? g_ObjMgr.LockObject(P.G) : nullptr)
                        draw_Label(pProp->GetPosition(), NPCRENDER_LABEL_COLOUR, "%s", P.pLabel);
            }
        }
    }
    // The matrices are the frame's scratch memory: the next drawing fetches new ones.
    m_pBoneMatrices = nullptr;
    // Cleared together with the pointer, as BuildMatrices fetches a new set only while the pointer
    // is null.
    m_BoneMatrixCount = 0;
}

void NPCObject::RenderDirect() { GetRenderInstance()->RequestRender(this); }

// Draws the props, then the blob shadow, then the body. Without a player or an animation group
// there is no pose, so none of the three is drawn or updated.
void NPCObject::RenderGeometry()
{
    qcontext Scope("NPCObject::RenderGeometry");
    char_anim_player* pPlayer = m_pPhysController ? m_pPhysController->GetAnimPlayer() : nullptr;
    if (!pPlayer || !pPlayer->GetAnimGroup())
        return;
    // The NPC's own attacks run in its logic step, after the animation advance:
    // drawing only draws.
    const vector3 Pos = GetPosition();
    if (s_bRenderCollision)
        draw_Cylinder(Pos, Pos + vector3(0.0f, m_CollHeight, 0.0f), m_CollRadius, NPCRENDER_CYLINDER_COLOUR);
    // Must come before DrawProps: it sets this frame's matrices and the hidden state that
    // DrawProps goes by.
    UpdateProps(FALSE);
    DrawProps();

    // The blob shadow.
    vector3 Camera = GetCameraPosition();
    // Past 2050 from the camera, or with the shadow bit off, the decal is given back below and a
    // new one is made when the shadow is wanted again.
    const bool bWanted = (m_ControlFlags & NPC_CF_DO_SHADOW) && (Camera - Pos).Length() <= NPCRENDER_SHADOW_DISTANCE;
    if (bWanted)
    {
        // A new decal is projected in its first frame whatever the flags. After that it is
        // projected again each frame, unless the root-to-position bit is set.
        bool bProject = true;
        if (m_ShadowDecal < 0)
        {
            m_ShadowDecal = g_DecalMgr.CreateDecal(2, -1.0f);
            const bbox& B = GetBBox();
            // Three quarters of half the box diagonal, less 25: a diagonal of 200 gives 50. It is
            // measured only when a decal is created, so it stays the same while the animation
            // changes the box.
            m_ShadowRadius = (B.Max - B.Min).Length() * 0.5f * 0.75f - 25.0f;
            // Small boxes come out at zero or below and get a radius of 5: a diagonal of 60 gives
            // 22.5 less 25, which is -2.5.
            if (!(m_ShadowRadius > 0.0f))
                m_ShadowRadius = 5.0f;
        }
        else if (m_ControlFlags & NPC_CF_ROOT_TO_POSITION)
            bProject = false; // keeps the place where it was projected
        // CreateDecal may have returned a negative number. There is no shadow then, and the next
        // frame tries again.
        if (m_ShadowDecal >= 0)
        {
            if (bProject)
            {
                const f32 r = m_ShadowRadius, y = Pos.y + NPCRENDER_SHADOW_LIFT;
                // A level square with sides of twice the radius, its corners given in order round
                // the edge and raised 10 above the NPC's position.
                const vector3 C[4] = {vector3(Pos.x - r, y, Pos.z - r), vector3(Pos.x - r, y, Pos.z + r),
                                      vector3(Pos.x + r, y, Pos.z + r), vector3(Pos.x + r, y, Pos.z - r)};
                const f32 Depth = m_CreatureCategory == NPCRENDER_BAT_CATEGORY ? NPCRENDER_SHADOW_DEPTH_BAT
                                                                               : NPCRENDER_SHADOW_DEPTH;
                // The decal takes over the handle it is given.
                rhandle Texture;
                // Copies the texture by name into a local handle, so m_hShadowTexture remains the
                // NPC's own. If it has no name, the decal gets an empty handle.
                if (const char* pTex = g_RscMgr.GetRHandleName(&m_hShadowTexture))
                    g_RscMgr.SetRHandleName(&Texture, pTex);
                g_DecalMgr.UpdateDecal(m_ShadowDecal, C, Depth, Texture, NPCRENDER_SHADOW_COLOUR, FALSE);
            }
            g_DecalMgr.ShowDecal(m_ShadowDecal);
        }
    }
    else if (m_ShadowDecal >= 0)
        FreeShadow();

    // If no matrices come back, only the body is left out; props and shadow have been drawn by
    // now.
    BuildMatrices(FALSE);
    if (!m_pBoneMatrices)
        return;
    // The first matrix gives the orientation, and its translation is then replaced by the NPC's
    // position. The result is kept in a member because the render instance is given a pointer to
    // it, which a local would leave dangling.
    const matrix4* pL2W = pPlayer->GetL2W();
    if (pL2W)
        m_RenderL2W = pL2W[0];
    else
        m_RenderL2W.Identity();
    m_RenderL2W.SetTranslation(Pos);
    npc_ri* pRI = GetRenderInstance();
    pRI->SetReferenceMatrix(&m_RenderL2W);
    // Set or cleared at each draw from the camera's fade flag. It is a separate flag from the one
    // SetTranslucent switches, so the two requests don't have to know of each other.
    if (GetFlagsA() & OBJECT_FLAG_A_CAMERA_FADED)
        pRI->SetFlags(NPC_RI_TRANSLUCENT2);
    else
        pRI->ClearFlags(NPC_RI_TRANSLUCENT2);
    // The tint is folded into the lit colour: a change of tint lights the body again.
    const qcolor Tint = m_FreezeTimer > 0.0f ? NPCRENDER_FROZEN_COLOUR : NPCRENDER_BODY_COLOUR;
    if (Tint.R != m_LastTint.R || Tint.G != m_LastTint.G || Tint.B != m_LastTint.B || Tint.A != m_LastTint.A)
        pRI->InvalidateLighting();
    m_LastTint = Tint;
    pRI->SetColor(Tint);
    pRI->Render(this);
}

vector3 NPCObject::GetCameraPosition()
{
    vector3 At(0.0f, 0.0f, 0.0f);
    // An installed source takes the place of GetEye entirely: if it fails, GetEye isn't tried. The
    // fallback is the NPC's own position, which makes the distance zero, so the shadow counts as
    // near.
    if (s_NpcRenderCamera ? s_NpcRenderCamera(&At) : GetEye(&At))
        return At;
    return GetPosition();
}

void NPCObject::BuildMatrices(qbool)
{
    qcontext Scope("NPCObject::BuildMatrices");
    // A set already held is used again, so several calls during one draw build the pose once. The
    // parameter has no effect; smoothing comes from the control flag.
    if (!m_pBoneMatrices && m_pPhysController)
        m_pPhysController->BuildMatrices(&m_pBoneMatrices, &m_BoneMatrixCount,
                                         (m_ControlFlags & NPC_CF_IS_SMOOTH) ? TRUE : FALSE);
    // Runs on each call with matrices in hand, so the instance has this frame's pose and box
    // before RenderGeometry draws it.
    if (m_pBoneMatrices && m_BoneMatrixCount > 0)
    {
        npc_ri* pRI = GetRenderInstance();
        pRI->SetMatrices(m_pBoneMatrices, m_BoneMatrixCount);
        pRI->SetBBox(GetBBox());
        pRI->SetWireframe(FALSE);
    }
}

void NPCObject::SetTranslucent(qbool bOn)
{
    npc_ri* pRI = GetRenderInstance();
    if (bOn)
    {
        pRI->SetFlags(NPC_RI_TRANSLUCENT);
        pRI->SetAlpha(NPCRENDER_TRANSLUCENT_ALPHA);
    }
    else
        pRI->ClearFlags(NPC_RI_TRANSLUCENT);
}

// Can be called without a shadow. The -1 tells RenderGeometry to create a decal and measure the
// radius again.
void NPCObject::FreeShadow()
{
    if (m_ShadowDecal >= 0)
        g_DecalMgr.FreeDecal(m_ShadowDecal);
    m_ShadowDecal = -1;
}

// Gives up what drawing has built up. A later draw can still work, as GetRenderInstance and the
// shadow code make their parts anew when needed; the special effects come back only through
// SetupSpecialEffects.
void NPCObject::ReleaseDrawing()
{
    FreeShadow();
    KillSpecialEffects();
    delete m_pRenderInstance;
    m_pRenderInstance = nullptr;
    m_pBoneMatrices = nullptr;
    m_BoneMatrixCount = 0;
}

void NPCObject::RenderSpecialEffects()
{
    // Glows over the scene: the fog would grey them.
    g_RenderMgr.EnableFog(RENDER_FOG_OFF);
    if (m_pWisp)
        m_pWisp->Render();
    DrawFireFlies();
    // Fog is switched on here, not put back to an earlier setting, so the drawing around this call
    // has to expect it on.
    g_RenderMgr.EnableFog(RENDER_FOG_ON);
}

//------------------------------------------------------------------ collision shapes

void NPCObject::PrepareCollision()
{
    // A dead NPC, one that isn't rendered or one without a player offers no shape, so queries pass
    // through it.
    char_anim_player* pPlayer = m_pPhysController ? m_pPhysController->GetAnimPlayer() : nullptr;
    if (!pPlayer || !(m_HitPoints > 0.0f) || !(m_ControlFlags & NPC_CF_DO_RENDER))
        return;
    // Queries made in the player's own name get no shape from NPCs here.
    if (g_CollisionMgr.m_QueryGuid == GetPlayerGuid())
        return;
    const vector3 Pos = GetPosition();
    switch (g_CollisionMgr.m_Kind)
    {
    case COLLISION_KIND_CYLINDER:
    {
        g_CollisionMgr.StartApply(GetGuid());
        const vector3 Top = Pos + vector3(0.0f, m_CollHeight, 0.0f);
        g_CollisionMgr.ApplyCylinder(&Pos, &Top, m_CollRadius, 0);
        break;
    }
    case COLLISION_KIND_SPHERE:
    case COLLISION_KIND_RAY:
    {
        // Spheres on the bones let a ray or sphere hit the posed body and not just its outline.
        // Keys run on from zero: with 40 bones the keys 0 to 39 are the bone indices, and the
        // first block volume gets 40.
        g_CollisionMgr.StartApply(GetGuid());
        anim_group* pGroup = pPlayer->GetAnimGroup();
        const f32 Scale = pPlayer->m_Scale;
        const s32 nBones = pGroup ? pGroup->m_nBones : 0;
        u32 Key = 0;
        for (s32 i = 0; i < nBones; i++)
        {
            const vector3 At = pPlayer->GetBonePos(i);
            g_CollisionMgr.ApplySphere(&At, NPCRENDER_BONE_SPHERE * Scale, Key++);
        }
        // Block volumes of the current animation that cover the current frame.
        const anim_info* pInfo = pGroup ? pGroup->GetAnim(pPlayer->m_BaseLayer.m_iAnim) : nullptr;
        if (pInfo && m_pPhysController->GetCurrentAnim())
        {
            const f32 Frame = pPlayer->m_BaseLayer.m_Frame;
            for (s32 e = 0; e < pInfo->nEvents; e++)
            {
                const anim_event* pEvent = pGroup->GetEvent(pInfo->iEvent + e);
                // A block volume needs at least four integers: the first two are its first and
                // last frame, the fourth its kind. Events with fewer are skipped before any of
                // them is read.
                if (!pEvent || pEvent->GetIntCount() < 4 || pEvent->GetInt(3) != NPCRENDER_BLOCK_VOLUME_KIND)
                    continue;
                // Both ends count: for frames 10 to 20, frame 20.0 still blocks and 20.5 doesn't.
                if (Frame < static_cast<f32>(pEvent->GetInt(0)) || Frame > static_cast<f32>(pEvent->GetInt(1)))
                    continue;
                // The position goes by the event's index within the animation, whereas GetEvent
                // above wants the index within the group. With iEvent at 30 and e at 2, the group
                // event is 32 and the position index is 2.
                const vector3 At = pPlayer->GetEventPosition(e);
                const f32 Radius = pEvent->GetFloatCount() > 0 ? pEvent->GetFloat(0) : 0.0f;
                g_CollisionMgr.ApplySphere(&At, Radius * Scale, Key++);
            }
        }
        break;
    }
    case COLLISION_KIND_CAMERA_SPHERE:
    case COLLISION_KIND_RAY2:
    case COLLISION_KIND_LOS:
    case COLLISION_KIND_VOLUME:
    {
        g_CollisionMgr.StartApply(GetGuid());
        // These kinds need no bone detail, so the whole box stands for the NPC.
        const bbox& Box = GetBBox();
        g_CollisionMgr.ApplyAABBox(&Box, 0);
        break;
    }
    // Leaves without EndApply, because StartApply hasn't been called for an unhandled kind.
    default: return;
    }
    g_CollisionMgr.EndApply();
}
