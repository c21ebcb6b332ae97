// The glow sprites and special draws of the render manager's draw phase:
// the sword glow, the pickup star glows and the targeting markers.
#include "Support/Render/GameLib/RenderGlow.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/Render/GameLib/RenderMgr.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "q_bitmap.h"
#include "q_hooktable.h"
#include "q_math.h"

namespace
{
// Draws additive sprites along the player's sword and over special pickups, and hands target
// positions to an installed marker callback. Each of the three draw methods zeroes its own counter
// in s_GlowStats before its first early exit, so a skipped pass reports zero instead of the
// previous frame's number. Game state is read through s_pGlowEnv, which starts on the default
// environment and is never null, so the draw methods use it unchecked. Textures are locked for the
// length of a pass, and the exits after a lock release it.
render_glow_env s_GlowDefaultEnv;
render_glow_env* s_pGlowEnv = &s_GlowDefaultEnv;
render_target_marker_fn s_TargetMarkerFn = nullptr;
render_glow_stats s_GlowStats;

const qcolor s_PickupGlowColour(255, 255, 255, 64);
constexpr f32 RENDER_GLOW_SIZE_FACTOR = 5.0f;
constexpr f32 RENDER_GLOW_MAX = 200.0f;
constexpr f32 RENDER_GLOW_MIN = 50.0f;
constexpr u32 RENDER_GLOW_SPRITE_FLAGS = 0x26u; // textured, alpha blend, no depth write
constexpr u32 RENDER_PICKUP_FLAGS = 0x6A6u;     // and additive, clamped U and V

// Loads a texture handle's resource when it is not loaded yet; the bitmap or null.
qbitmap* renderglow_Lock(rhandle& Handle, const char* pName)
{
    if (!g_RscMgr.IsLoaded(&Handle))
    {
        const qstring Path = g_RscMgr.MakePath(pName, "FX");
        g_RscMgr.SetRHandleName(&Handle, Path);
        // This lock and unlock pair only triggers the load and leaves nothing held. The lock taken
        // on the last line is the caller's, who must pair it with one UnlockRHandle on the same
        // handle.
        g_RscMgr.LockRHandle(&Handle);
        g_RscMgr.UnlockRHandle(&Handle);
        if (!g_RscMgr.IsLoaded(&Handle))
            return nullptr;
    }
    return static_cast<qbitmap*>(g_RscMgr.LockRHandle(&Handle));
}
} // namespace

//------------------------------------------------------------------ neighbours' defaults

qbool render_glow_env::GetSword(matrix4& Out, qbool& bVisible)
{
    // With a player present this returns TRUE but leaves bVisible FALSE, so RenderGlinderGlow
    // draws nothing under the default environment.
    Out.Identity();
    bVisible = FALSE;
    return GetPlayer() ? TRUE : FALSE;
}

s32 render_glow_env::GetCurrentWeapon()
{
    return g_WembleInventory.GetWeaponInSlot(g_WembleInventory.GetCurrentWeaponSlot());
}

s32 render_glow_env::GetTargets(render_target*, s32, s32& Current)
{
    Current = -1;
    return 0;
}

qbool render_glow_env::IsCinematicActive()
{
    const guid Active = cinema::GetActiveCinema();
    return Active != 0 && cinema::IsCinematic(Active) ? TRUE : FALSE;
}

void render_glow_env::GetObjectKind(guid Guid, s32& Type, s32& CreatureKind, f32& BoxTop)
{
    // CreatureKind stays -1 even for an object that is found, so under the default environment no
    // target falls in the unmarked kinds.
    Type = -1;
    CreatureKind = -1;
    BoxTop = 0.0f;
    if (object* p = g_ObjMgr.LockObject(Guid))
    {
        Type = p->GetType();
        BoxTop = p->GetLocalBBox().Max.y;
    }
}

qbool render_glow_env::IsDrawn(guid) { return TRUE; }
qbool render_glow_env::HasSpecialGlow(object*) { return FALSE; }
qbool render_glow_env::IsCollected(object*) { return FALSE; }
f32 render_glow_env::GetBobHeight(object*) { return 0.0f; }
f32 render_glow_env::GetGameTime() { return render_GetGameTime(); }

// Only the pointer is kept, so an installed environment must outlive its use; passing null puts
// the built-in one back.
void render_SetGlowEnv(render_glow_env* pEnv) { s_pGlowEnv = pEnv ? pEnv : &s_GlowDefaultEnv; }
Q_HOOK_TABLE(render_glow_env);
render_glow_env* render_GetGlowEnv() { return s_pGlowEnv; }
render_glow_env* render_GetDefaultGlowEnv() { return &s_GlowDefaultEnv; }
const render_glow_stats& render_GetGlowStats() { return s_GlowStats; }
void render_SetTargetMarkerFn(render_target_marker_fn Fn) { s_TargetMarkerFn = Fn; }

qbool render_IsUnmarkedTarget(s32 Type, s32 CreatureKind)
{
    if (Type != NPC_TYPE_ID)
        return FALSE;
    // Both ends of the range count: 54 and 63 match, 64 does not, 65 does.
    return (CreatureKind >= 54 && CreatureKind <= 63) || CreatureKind == 65 || CreatureKind == 76 ? TRUE : FALSE;
}

f32 render_PickupGlowBase(const vector3& E, const vector3& D)
{
    // Ties go to the later axis: equal x and y pick y, and z wins unless it is strictly smaller
    // than the larger of the two. For D = (0.6, 0, 0.8) z is not below 0.6, so E.z is returned; a
    // zero direction also gives E.z.
    const qbool bX = D.x > D.y ? TRUE : FALSE;
    const f32 Larger = bX ? D.x : D.y;
    if (!(D.z < Larger))
        return E.z;
    return bX ? E.x : E.y;
}

f32 render_PickupGlowSize(f32 Base)
{
    // A base of 30 gives 150. Bases of 10 or less end at 50 and bases of 40 or more at 200, so 60
    // gives 300 and is cut to 200.
    f32 s = Base * RENDER_GLOW_SIZE_FACTOR;
    if (s > RENDER_GLOW_MAX)
        s = RENDER_GLOW_MAX;
    if (s < RENDER_GLOW_MIN)
        s = RENDER_GLOW_MIN;
    return s;
}

//------------------------------------------------------------------ sword glow

void render_mgr::RenderGlinderGlow()
{
    // The phase moves by a fixed step per call, before any exit, so the ripple's speed follows the
    // frame rate and goes on while the sword is hidden.
    m_GlowPhase -= 0.05f;
    s_GlowStats.SwordSprites = 0;
    qbitmap* pSprite = renderglow_Lock(m_hGlowTextures[0], "GlinderGlowSprite.qbmp");
    if (!pSprite)
        return;
    if (!renderglow_Lock(m_hGlowTextures[1], "Charge_Electric.qbmp"))
    {
        // The first texture is already locked here, so this exit has to give it back.
        g_RscMgr.UnlockRHandle(&m_hGlowTextures[0]);
        return;
    }
    g_RscMgr.UnlockRHandle(&m_hGlowTextures[1]);
    matrix4 Sword;
    qbool bVisible = FALSE;
    // eng_Begin stands last so that it runs only when all the other tests pass; this exit
    // therefore never owes an eng_End.
    if (!s_pGlowEnv->GetSword(Sword, bVisible) || !bVisible || s_pGlowEnv->GetCurrentWeapon() != WEMBLE_WEAPON_GLINDER ||
        !eng_Begin("GlinderGlow"))
    {
        g_RscMgr.UnlockRHandle(&m_hGlowTextures[0]);
        return;
    }
    vector3 Points[32];
    for (s32 i = 0; i < 16; i++)
    {
        // Sixteen pairs of points climb the blade and draw together in the sword's own space: i =
        // 0 gives x = ±5 at y = 25, i = 15 gives x = ±1.25 at y = 71.875.
        const f32 w = 5.0f - 0.25f * f32(i), h = 25.0f + 3.125f * f32(i);
        Points[2 * i] = Sword.Transform(vector3(w, h, 0.0f));
        Points[2 * i + 1] = Sword.Transform(vector3(-w, h, 0.0f));
    }
    draw_Begin(DRAW_SPRITES, RENDER_GLOW_SPRITE_FLAGS);
    draw_ClearL2W();
    draw_SetTexture(*pSprite);
    IDirect3DDevice8* d = g_EngState.pd3dDevice;
    if (d)
    {
        // These replace the plain alpha blend asked for by the flags with an additive one, so the
        // glow can only brighten what is behind it.
        d->SetRenderState(D3DRS_ZWRITEENABLE, 0);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    }
    for (s32 i = 0; i < 32; i++)
    {
        // The sine term keeps alpha within 12..28, so the cast to u8 cannot wrap. Neighbouring
        // sprites are 1/20 apart in phase, which makes the brightness travel along the blade.
        const s32 a = s32(q_sin(f32(i) / 20.0f + m_GlowPhase) * 8.0f + 20.0f);
        draw_Sprite(Points[i], vector2(20.0f, 20.0f), qcolor(0, 90, 200, u8(a)));
    }
    s_GlowStats.SwordSprites = 32;
    draw_End();
    g_RscMgr.UnlockRHandle(&m_hGlowTextures[0]);
    if (d)
    {
        // Depth writes and the ordinary blend are put back as fixed values, not as saved ones, for
        // whatever draws next.
        d->SetRenderState(D3DRS_ZWRITEENABLE, 1);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
    eng_End();
}

//------------------------------------------------------------------ pickup glows

void render_mgr::RenderSpecialPickupEffects()
{
    s_GlowStats.PickupGlows = 0;
    // Leaving here also avoids loading the star textures while no pickup is visible.
    if (!g_ObjMgr.GetVisibleHead(PICKUP_TYPE))
        return;
    qbitmap* pStar[2] = {renderglow_Lock(m_hGlowSprites[0], "blurred_sharp_star2.qbmp"),
                         renderglow_Lock(m_hGlowSprites[1], "blurred_spikey_star.qbmp")};
    if (!pStar[0] || !pStar[1] || !eng_Begin("RenderSpecialPickupEffects"))
    {
        // One texture may have locked while the other failed, so only the non-null ones are
        // released.
        for (s32 i = 0; i < 2; i++)
            if (pStar[i])
                g_RscMgr.UnlockRHandle(&m_hGlowSprites[i]);
        return;
    }
    EnableFog(RENDER_FOG_OFF);
    g_MaterialMgr.ResetRenderState();
    const view* pView = eng_GetView(0);
    const vector3 Eye = pView ? pView->GetPosition() : vector3(0, 0, 0);
    const f32 Time = s_pGlowEnv->GetGameTime();
    // The whole pickup list is walked once per texture, with opposite turns. A glowing pickup
    // therefore adds two to PickupGlows.
    for (s32 Layer = 0; Layer < 2; Layer++)
    {
        draw_Begin(DRAW_SPRITES, RENDER_PICKUP_FLAGS);
        draw_SetTexture(*pStar[Layer]);
        const f32 Turn = Layer == 0 ? 1.8f : -1.8f;
        for (object* p = g_ObjMgr.GetVisibleHead(PICKUP_TYPE); p; p = obj_mgr::GetNextVisible(p))
        {
            if (!s_pGlowEnv->HasSpecialGlow(p) || s_pGlowEnv->IsCollected(p))
                continue;
            const bbox& B = p->GetBBox();
            vector3 Centre = (B.Min + B.Max) * 0.5f;
            Centre.y += s_pGlowEnv->GetBobHeight(p);
            vector3 Dir = Centre - Eye;
            const f32 Len = Dir.Length();
            // An eye exactly at the centre would divide by zero; the zero direction used instead
            // sizes the glow from the z extent and leaves it unmoved.
            Dir = Len > 0.0f ? Dir * (1.0f / Len) : vector3(0, 0, 0);
            const f32 a = render_PickupGlowBase(B.Max - B.Min, Dir);
            // Dir points away from the eye, so this sets the sprite back behind the pickup's
            // centre by half the chosen extent: 20 units for an extent of 40.
            Centre = Centre + Dir * (a * 0.5f);
            const f32 Size = render_PickupGlowSize(a);
            // The low 16 bits of the guid add a fixed offset of 0 to 6.5535, so that neighbouring
            // pickups do not turn in step.
            const f32 Angle = f32(p->GetGuid() & 0xFFFFu) * 0.0001f + Turn * Time;
            draw_SpriteRotated(Centre, vector2(Size, Size), vector2(0, 0), vector2(1, 1), s_PickupGlowColour, Angle);
            s_GlowStats.PickupGlows++;
        }
        draw_End();
    }
    g_RscMgr.UnlockRHandle(&m_hGlowSprites[0]);
    g_RscMgr.UnlockRHandle(&m_hGlowSprites[1]);
    eng_End();
    // This is a request: EnableFog still keeps fog off when the level or the manager's settings
    // forbid it.
    EnableFog(RENDER_FOG_ON);
}

//------------------------------------------------------------------ targeting

void render_mgr::RenderWembleTargeting()
{
    s_GlowStats.TargetMarkers = 0;
    if (s_pGlowEnv->IsCinematicActive())
        return;
    render_target Targets[RENDER_MAX_TARGETS];
    s32 Current = -1;
    s32 Count = s_pGlowEnv->GetTargets(Targets, RENDER_MAX_TARGETS, Current);
    if (Count <= 0)
        return;
    // The environment can be replaced, so its count and index are not relied on to fit: the count
    // is cut to the array, then an index beyond it becomes "no current target".
    if (Count > RENDER_MAX_TARGETS)
        Count = RENDER_MAX_TARGETS;
    if (Current >= Count)
        Current = -1;
    if (!eng_Begin("WembleTargeting"))
        return;
    const view* pView = eng_GetView(0);
    const vector3 Eye = pView ? pView->GetPosition() : vector3(0, 0, 0);
    auto Mark = [&Eye](const render_target& T, s32 bRed) {
        s32 Type = -1, Kind = -1;
        f32 Top = 0.0f;
        s_pGlowEnv->GetObjectKind(T.Guid, Type, Kind, Top);
        // A target must pass the kind, callback, drawn and distance tests before it is marked, and
        // only then is it counted.
        if (render_IsUnmarkedTarget(Type, Kind) || !s_TargetMarkerFn || !s_pGlowEnv->IsDrawn(T.Guid))
            return;
        // A marker at the eye (a creature come up behind the player, by the
        // camera) would fill the picture's corner, a slab over the HUD: the
        // creature itself is plain to see there.
        const vector3 At = T.Position + vector3(0.0f, Top, 0.0f);
        // Squared lengths save a square root; a marker exactly 300 away is still shown.
        if ((At - Eye).LengthSquared() < RENDER_TARGET_MARKER_NEAR * RENDER_TARGET_MARKER_NEAR)
            return;
        s_TargetMarkerFn(At, T.Health, bRed, T.Guid);
        s_GlowStats.TargetMarkers++;
    };
    if (Current >= 0)
    {
        // The current target goes first with the red flag set, then the rest without it. With no
        // current target only the first entry is marked, and not in red.
        Mark(Targets[Current], 1);
        for (s32 i = 0; i < Count; i++)
            if (i != Current)
                Mark(Targets[i], 0);
    }
    else
        Mark(Targets[0], 0);
    eng_End();
}
