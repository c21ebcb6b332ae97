// NPCObject: held props and special effects. Up to four prop objects (melee
// weapon, ranged weapon, shield, held ammunition) follow the prop channels of
// the NPC's animation every drawn frame and hide while it sleeps, is dead or
// has its props switched off; the weapon trails a swoosh. Casting creatures
// hurl lightning from an animation event; the firefly creature carries a
// swarm of 16 glowing sprites, the wisp creature a wisp glow. Main thread only.
#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/Base/Animation/AnimEvent.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/Render/GameLib/WispFX.h"
#include "Support/Render/Geometry/NpcRI.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/NPC/NPCObject/NPCFireFlies.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Render/WeatherMgr/WeatherMgr.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "q_bitmap.h"
#include "q_context.h"
#include "q_random.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr s32 NPCPROPS_SWOOSH_POINTS = 4;
constexpr f32 NPCPROPS_SWOOSH_SECONDS = 2.0f;
constexpr f32 NPCPROPS_HIDE_AFTER_DEATH = 0.4f;
// The same number stands as NPCRENDER_FIREFLY_TYPE in NPCRender.cpp, where it stops a sleeping
// swarm from being drawn; change both together.
constexpr s32 NPCPROPS_FIREFLY_TYPE = 71;
constexpr s32 NPCPROPS_WISP_TYPE = 78;
constexpr u32 NPCPROPS_DIRECT_ATTR = 0x4000000; // shared by props and characters: cleared for direct drawing
const char* const NPCPROPS_SWOOSH_TEXTURE = "FX/swooshmap.qbmp";
const char* const NPCPROPS_FIREFLY_TEXTURE = "WispOuter.qbmp";
const char* const NPCPROPS_FIREFLY_FOLDER = "Ambient";

// The weapon trail's colour as a 32-bit ARGB word: blue-white for team 1, red otherwise.
u32 npcprops_TrailColour(s32 Team)
{
    // Each channel is widened to u32 before its shift, since a byte promoted to int and moved up
    // 24 bits could run into the sign bit. Team 1 packs to 0xFF80C4FF, the other teams to
    // 0xFFFF4080.
    const qcolor C = Team == 1 ? qcolor(128, 196, 255, 255) : qcolor(255, 64, 128, 255);
    return (u32(C.A) << 24) | (u32(C.R) << 16) | (u32(C.G) << 8) | u32(C.B);
}

// A stored guid can outlive its object, so the helpers below look it up on each call. A zero guid
// is answered without a lookup, which lets callers pass empty slots straight in.
qbool npcprops_Exists(guid G) { return (G && g_ObjMgr.LockObject(G)) ? TRUE : FALSE; }
// Both the hook and the object may be absent; the call then does nothing. The hook table is filled
// elsewhere, so each entry is tested before use throughout this code.
void npcprops_Show(guid G, qbool b)
{
    if (npc_GetPropHooks().Show && npcprops_Exists(G))
        npc_GetPropHooks().Show(G, b);
}
void npcprops_Swoosh(guid G, qbool b)
{
    if (npc_GetPropHooks().EnableSwoosh && npcprops_Exists(G))
        npc_GetPropHooks().EnableSwoosh(G, b);
}
} // namespace

//------------------------------------------------------------------ held props

void NPCObject::MakeHeldProp(s32 Kind, const char* pName)
{
    // Points at the guid slot for the requested kind, so the replacing and creating below is
    // written once. m_pHeldProps must already exist, because the cases read through it without a
    // test; SetWeaponMode with a non-zero mode is one place that allocates it.
    guid* pSlot = nullptr;
    switch (Kind)
    {
    case NPC_PROP_WEAPON: pSlot = &m_pHeldProps->WeaponGuid; break;
    case NPC_PROP_RANGED: pSlot = &m_pHeldProps->RangedGuid; break;
    case NPC_PROP_SHIELD: pSlot = &m_pHeldProps->ShieldGuid; break;
    case NPC_PROP_AMMO: pSlot = &m_pHeldProps->AmmoGuid; break;
    default: return;
    }
    // Tested before the old prop is destroyed: without a way to create a new one, the present prop
    // stays.
    if (!npc_GetPropHooks().Create)
        return;
    // A prop made before goes: the new one replaces it.
    if (*pSlot && g_ObjMgr.LockObject(*pSlot))
        g_ObjMgr.DestroyObject(*pSlot);
    *pSlot = npc_GetPropHooks().Create(pName);
    // A failed creation leaves the slot at zero, which the other methods take as no prop of this
    // kind.
    if (!*pSlot)
        return;
    // Only the melee weapon gets its trail set up here. It is switched off first, and UpdateProps
    // later turns it on and off from IsSwooshOn while the weapon is shown.
    if (Kind == NPC_PROP_WEAPON)
    {
        if (npc_GetPropHooks().EnableSwoosh)
            npc_GetPropHooks().EnableSwoosh(*pSlot, FALSE);
        if (npc_GetPropHooks().StartSwoosh)
            npc_GetPropHooks().StartSwoosh(*pSlot, NPCPROPS_SWOOSH_POINTS, NPCPROPS_SWOOSH_SECONDS,
                                       npcprops_TrailColour(m_Team), NPCPROPS_SWOOSH_TEXTURE);
    }
    if (npc_GetPropHooks().SetLightChannels)
        npc_GetPropHooks().SetLightChannels(*pSlot, 255);
}

void NPCObject::SetWeaponMode(s32 Mode)
{
    // The props block is made on first need. Mode 0 on an NPC without one changes nothing, so NPCs
    // that never hold anything don't allocate it.
    if (!m_pHeldProps)
    {
        if (Mode == 0)
            return;
        m_pHeldProps = new npc_held_props;
    }
    m_pHeldProps->WeaponMode = Mode;
}

// Places, shows or hides each prop for the current animation pose. RenderGeometry calls it just
// before DrawProps, which then reads back the hidden state set here.
void NPCObject::UpdateProps(qbool bHideAll)
{
    if (!m_pHeldProps)
        return;
    npc_held_props& H = *m_pHeldProps;
    if (bHideAll)
    {
        // Hiding everything needs no animation player, so this branch comes before the player is
        // fetched. The shield is handled apart because it has no trail to switch off.
        for (guid G : {H.WeaponGuid, H.RangedGuid, H.AmmoGuid})
        {
            npcprops_Show(G, FALSE);
            npcprops_Swoosh(G, FALSE);
        }
        npcprops_Show(H.ShieldGuid, FALSE);
        return;
    }
    // Any one of these hides all the props: asleep, m_DeathTimer at 0.4 or more, or the
    // render-props bit cleared. A corpse therefore keeps its weapon in view for the first moments,
    // until the timer reaches 0.4.
    const bool bHide = (m_ControlFlags & NPC_CF_ASLEEP) || m_DeathTimer >= NPCPROPS_HIDE_AFTER_DEATH ||
                       !(m_ControlFlags & NPC_CF_RENDER_PROPS);
    char_anim_player* pPlayer = m_pPhysController ? m_pPhysController->GetAnimPlayer() : nullptr;
    // The table pairs each guid with the animation channel that carries it. The channel names must
    // match those in the animation data, or GetPropL2W finds nothing and the prop stays hidden.
    const struct
    {
        guid G;
        const char* pChannel;
        s32 Swoosh; // 1 follows the character's swoosh bit, 0 none, -1 always off
    } Slots[] = {{H.WeaponGuid, "Weapon", 1},
                 {H.RangedGuid, "RangedWeapon", 1},
                 {H.ShieldGuid, "Shield", 0},
                 {H.AmmoGuid, "HeldAmmo", -1}};
    for (const auto& S : Slots)
    {
        if (!npcprops_Exists(S.G))
            continue;
        matrix4 M;
        // An animation without this channel, or an NPC without a player, hides the prop. M is
        // filled in only when the call succeeds, so it isn't used past the test below unless
        // bChannel holds.
        const bool bChannel = pPlayer && pPlayer->GetPropL2W(S.pChannel, M);
        if (!bChannel || bHide)
        {
            npcprops_Show(S.G, FALSE);
            if (S.Swoosh != 0)
                npcprops_Swoosh(S.G, FALSE);
            continue;
        }
        // The matrix goes in before the prop is shown, so a prop coming out of hiding appears at
        // its new place and not where it was last left.
        if (npc_GetPropHooks().SetL2W)
            npc_GetPropHooks().SetL2W(S.G, M);
        npcprops_Show(S.G, TRUE);
        if (S.Swoosh == 1)
            npcprops_Swoosh(S.G, IsSwooshOn());
        else if (S.Swoosh < 0)
            npcprops_Swoosh(S.G, FALSE);
    }
}

void NPCObject::DrawProps()
{
    if (!m_pHeldProps)
        return;
    const npc_held_props& H = *m_pHeldProps;
    // Gives the object to draw, or null for an empty slot, a guid that no longer resolves or a
    // hidden prop. Without the IsHidden hook a prop counts as visible.
    auto Visible = [](guid G) -> object* {
        object* p = G ? g_ObjMgr.LockObject(G) : nullptr;
        if (p && npc_GetPropHooks().IsHidden && npc_GetPropHooks().IsHidden(G))
            return nullptr;
        return p;
    };
    for (guid G : {H.WeaponGuid, H.RangedGuid, H.ShieldGuid})
        if (object* p = Visible(G))
            p->Render();
    // The ammunition is drawn apart from the others because it gets its own grey tint just before
    // its Render.
    if (object* p = Visible(H.AmmoGuid))
    {
        if (npc_GetPropHooks().SetTint)
            npc_GetPropHooks().SetTint(H.AmmoGuid, qcolor(196, 196, 196, 255));
        p->Render();
    }
}

void NPCObject::DropShield()
{
    if (m_pHeldProps && m_pHeldProps->ShieldGuid)
    {
        if (npcprops_Exists(m_pHeldProps->ShieldGuid))
        {
            npcprops_Show(m_pHeldProps->ShieldGuid, FALSE);
            m_pHeldProps->ShieldGuid = 0;
            m_pHeldProps->ShieldName = ""; // no shield to block with any more
        }
    }
    // Runs whether or not there was a shield, so the abilities are worked out again from what the
    // NPC holds now.
    SetupAbilities();
}

//------------------------------------------------------------------ lightning

void NPCObject::CastLightning(const anim_event*, const vector3& EventPosition)
{
    qcontext Scope("NPCObject::CastLightning");
    // The target is looked up at the moment of the animation event. If it is gone by then, there
    // is neither bolt nor pain.
    const guid Target = m_pStateController ? m_pStateController->GetTargetGuid() : 0;
    object* pTarget = Target ? g_ObjMgr.LockObject(Target) : nullptr;
    if (!pTarget)
        return;
    const vector3 Start = EventPosition;
    vector3 End = pTarget->GetPosition();
    g_CollisionMgr.RaySetup(GetGuid(), &Start, &End, 0x1850);
    // The ray starts at the caster's own event position, so the caster has to be left out or it
    // could block its own bolt.
    g_CollisionMgr.IgnoreObject(GetGuid());
    g_CollisionMgr.SetMaxCollisions(2);
    g_CollisionMgr.CheckCollisions();
    // Something other than the target in the way takes the bolt, 100 above its place.
    for (s32 i = 0; i < g_CollisionMgr.GetNumCollisions(); i++)
    {
        // The target's own record is passed over, since reaching it means the bolt arrived. The
        // first other record whose object still exists moves End and stops the search.
        const guid Hit = g_CollisionMgr.GetRecord(i).Guid;
        if (Hit == Target)
            continue;
        if (object* pHit = g_ObjMgr.LockObject(Hit))
        {
            End = pHit->GetPosition() + vector3(0.0f, 100.0f, 0.0f);
            break;
        }
    }
    g_WeatherMgr.CreateLightningBolt(Start, End, 10.0f, -1.25f, 0.1f, -0.05f, 10, 0.5f, qcolor(180, 230, 255, 255),
                                     FALSE);
    // The pain is centred on End, the same point the bolt was drawn to. A blocked bolt therefore
    // hurts around the obstacle and not around the intended target.
    g_ObjMgr.ApplyPain(GetGuid(), &End, 200.0f, 10.0f, 10.0f, 5, OBJECT_ATTR_CHARACTERS, 0, -1, 0);
}

//------------------------------------------------------------------ fireflies and the wisp

void NPCObject::InitFireFlies(const vector3& Centre)
{
    if (!m_pFireFlies)
        m_pFireFlies = new npc_fireflies;
    npc_fireflies& F = *m_pFireFlies;
    g_RscMgr.SetRHandleName(&F.Texture, g_RscMgr.MakePath(NPCPROPS_FIREFLY_TEXTURE, NPCPROPS_FIREFLY_FOLDER));
    for (npc_firefly& f : F.Flies)
    {
        // The swarm starts in a flat box, up to 300 to each side of the centre and at most 30
        // above it; later targets range up to 200 high.
        f.Position = Centre + vector3(q_frand(-300.0f, 300.0f), q_frand(0.0f, 30.0f), q_frand(-300.0f, 300.0f));
        f.Target = f.Position;
        f.Velocity = vector3(0.0f, 0.0f, 0.0f);
        f.Colour = qcolor(255, 255, 0, 255);
        f.Fade = 1.0f;
        f.DarkTime = 0.0f;
        // Flies that start without the glow still have the full yellow colour, so they begin
        // fading at once. This keeps the swarm from blinking in step.
        f.bGlowing = q_irand(0, 1) ? TRUE : FALSE;
        // Zero makes the first advance with a positive step choose a target, so no fly lingers at
        // its starting place.
        f.RetargetTimer = 0.0f;
    }
    SetDirectDrawing();
}

void NPCObject::InitWisp()
{
    if (!m_pWisp)
        m_pWisp = new wisp_fx;
    m_pWisp->Init(GetPosition(), qcolor(0, 0, 143, 143), 200.0f, nullptr, nullptr);
    SetDirectDrawing();
}

// Moves the NPC from the skinned path to the direct one. NPCObject::Render tests the two bits
// separately, so both must change here or the body would be drawn as well as the glow.
void NPCObject::SetDirectDrawing()
{
    SetControl(NPC_CF_DRAW_DIRECT, TRUE);
    SetControl(NPC_CF_DRAW_SKINNED, FALSE);
    m_AttrBits &= ~NPCPROPS_DIRECT_ATTR;
    GetRenderInstance()->SetFlags(0x1);
}

void NPCObject::SetupSpecialEffects()
{
    // Effects from an earlier setup go first, so a changed creature type can't leave the old swarm
    // or wisp beside the new one.
    KillSpecialEffects();
    if (m_CreatureType == NPCPROPS_FIREFLY_TYPE)
        InitFireFlies(GetPosition());
    else if (m_CreatureType == NPCPROPS_WISP_TYPE)
        InitWisp();
}

void NPCObject::AdvanceSpecialEffects(f32 DeltaTime)
{
    // The NPC's current position is handed over at each step, which makes the swarm and the wisp
    // follow it. A fly in flight keeps its old target until its timer runs out.
    if (m_pFireFlies)
        m_pFireFlies->OnAdvanceLogic(GetPosition(), DeltaTime);
    if (m_pWisp)
    {
        m_pWisp->SetPosition(GetPosition());
        m_pWisp->OnAdvanceLogic(DeltaTime);
    }
}

void NPCObject::KillSpecialEffects()
{
    if (m_pFireFlies)
    {
        // The handle is a member of the swarm, so it must be released before the swarm is deleted.
        // Both pointers end up null, so a second call does nothing.
        g_RscMgr.ReleaseRHandle(&m_pFireFlies->Texture);
        delete m_pFireFlies;
        m_pFireFlies = nullptr;
    }
    delete m_pWisp;
    m_pWisp = nullptr;
}

void NPCObject::DrawFireFlies()
{
    if (!m_pFireFlies)
        return;
    qbitmap* pBitmap = static_cast<qbitmap*>(g_RscMgr.LockRHandle(&m_pFireFlies->Texture));
    if (pBitmap)
    {
        // Additive blending makes the result independent of drawing order, and a fly that has
        // faded to black adds nothing, so dark flies need no test.
        draw_Begin(DRAW_SPRITES, DRAW_TEXTURED | DRAW_USE_ALPHA | DRAW_NO_ZWRITE | DRAW_BLEND_ADD);
        draw_SetTexture(*pBitmap, 0);
        // The flies' positions are already in world space, so no matrix of an earlier draw may
        // remain.
        draw_ClearL2W();
        for (const npc_firefly& f : m_pFireFlies->Flies)
            draw_Sprite(f.Position, vector2(10.0f, 10.0f), f.Colour);
        draw_End();
    }
    // The unlock pairs with the lock above even when no bitmap came back.
    g_RscMgr.UnlockRHandle(&m_pFireFlies->Texture);
}

void npc_fireflies::OnAdvanceLogic(const vector3& Centre, f32 Dt)
{
    for (s32 i = 0; i < NPC_FIREFLY_COUNT; i++)
    {
        npc_firefly& f = Flies[i];
        // Velocity is a step per call, not per second: it was already multiplied by the time step
        // of the call that chose it.
        f.Position += f.Velocity;
        f.RetargetTimer -= Dt;
        if (f.RetargetTimer < 0.0f)
        {
            // Each firefly keeps to its own quadrant round the centre.
            f32 x, z;
            switch (i % 4)
            {
            case 0: x = q_frand(0.0f, 300.0f), z = q_frand(0.0f, 300.0f); break;
            case 1: x = q_frand(0.0f, 300.0f), z = q_frand(-300.0f, 0.0f); break;
            case 2: x = q_frand(-300.0f, 0.0f), z = q_frand(-300.0f, 0.0f); break;
            default: x = q_frand(-300.0f, 0.0f), z = q_frand(0.0f, 300.0f); break;
            }
            f.Target = Centre + vector3(x, q_frand(0.0f, 200.0f), z);
            // At a steady step this covers half the distance in one second. The next target comes
            // after 0.75 to 1.5 seconds, so a fly gets between 37.5 and 75 percent of the way and
            // then turns.
            f.Velocity = (f.Target - f.Position) * (Dt * 0.5f);
            f.RetargetTimer = q_frand(0.75f, 1.5f);
        }
        if (f.bGlowing)
        {
            // While glowing the fade factor holds the glow time left.
            f.Fade -= Dt;
            if (f.Fade < 0.0f)
            {
                f.Fade = 1.0f;
                f.bGlowing = FALSE;
            }
        }
        // This also runs in the call that ended the glow. DarkTime is set back to one second as
        // long as some colour remains, so the dark pause is measured from the call that turns the
        // fly black.
        if (!f.bGlowing && (f.Colour.R | f.Colour.G | f.Colour.B | f.Colour.A) != 0)
        {
            f.DarkTime = 1.0f;
            f.Fade = std::max(f.Fade - Dt, 0.0f);
            auto Scale = [&f](u8 c) {
                // The already dimmed colour is scaled again each call, so the fading speeds up.
                // With steps of 0.1, 255 becomes 229, then 183. Rounding down makes sure the
                // channels reach zero.
                const f32 v = std::floor(static_cast<f32>(c) * f.Fade);
                return static_cast<u8>(std::min(std::max(v, 0.0f), 255.0f));
            };
            f.Colour = qcolor(Scale(f.Colour.R), Scale(f.Colour.G), Scale(f.Colour.B), Scale(f.Colour.A));
        }
        if (!f.bGlowing)
        {
            // When the pause is over the fly returns to full yellow, and Fade changes meaning from
            // a brightness factor to the seconds of glow left, 0.25 to 0.75.
            f.DarkTime -= Dt;
            if (f.DarkTime < 0.0f)
            {
                f.Colour = qcolor(255, 255, 0, 255);
                f.Fade = q_frand(0.25f, 0.75f);
                f.bGlowing = TRUE;
            }
        }
    }
}
