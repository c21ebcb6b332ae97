// Web strands on the player: after a web hit, short chains of points hang
// from bones of the skeleton, drift in a slowly changing wind and are drawn
// as camera-facing textured ribbons (immediate mode, no depth writes, no
// culling) that fade out over the second half of their life.
#include "Support/Characters/Wemble/WembleObject.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "q_bitmap.h"
#include "q_math.h"
#include "q_random.h"

#include <algorithm>
#include <cmath>

namespace
{
// Bones a strand may hang from.
constexpr s32 s_WwebBones[23] = {3, 4, 5, 6, 25, 26, 31, 32, 33, 34, 35, 36, 37, 43, 44, 45, 46, 47, 48, 49, 57, 58, 59};
constexpr s32 WWEB_PASSES = 5;
// Seconds a change of drift takes. DriftBlend counts up to this value, so a strand whose
// DriftBlend equals it is not easing at all.
constexpr f32 WWEB_DRIFT_BLEND = 3.0f;

// The size is drawn first and the sign by a separate coin toss, so the result keeps away from
// zero: 500 to 1500 gives a value in that range or its mirror from -1500 to -500, and a sideways
// drift is never weak.
f32 wweb_Signed(f32 Lo, f32 Hi)
{
    const f32 v = q_frand(Lo, Hi);
    return q_frand(0.0f, 1.0f) > 0.5f ? v : -v;
}

// A zero or invalid length gives the zero vector instead of a division by zero. BuildWebRibbon
// relies on this for segments that point straight at the eye.
vector3 wweb_Unit(const vector3& v)
{
    const f32 L = v.Length();
    return (q_IsValid(L) && L > 0.0f) ? v * (1.0f / L) : vector3(0.0f, 0.0f, 0.0f);
}
} // namespace

//------------------------------------------------------------------ the chain

void web_chain::Reset()
{
    for (s32 i = 0; i < WEB_CHAIN_POINTS; i++)
        Pos[i] = Old[i] = vector3(0.0f, 0.0f, 0.0f);
    Gravity = vector3(0.0f, 0.0f, 0.0f);
    Rest = 0.0f;
}

// Velocity is not stored: it is the gap between Pos and Old, damped to 98 percent a step. With Pos
// 10, Old 9 and no gravity the next place is 10.98. Point 0 is left out, so the caller has to put
// it on the bone first.
void web_chain::Advance(f32 Dt, s32 Passes)
{
    // Verlet steps for the free points, then the length constraints relaxed in passes.
    for (s32 i = 1; i < WEB_CHAIN_POINTS; i++)
    {
        const vector3 Now = Pos[i];
        Pos[i] = Pos[i] + (Pos[i] - Old[i]) * 0.98f + Gravity * (Dt * Dt);
        // Old takes the place from before the step, so the corrections made below count as
        // velocity in the next step.
        Old[i] = Now;
    }
    for (s32 p = 0; p < Passes; p++)
        for (s32 i = 0; i + 1 < WEB_CHAIN_POINTS; i++)
        {
            const vector3 d = Pos[i + 1] - Pos[i];
            const f32 L = d.Length();
            // Coinciding points give no direction to correct along; written this way the test
            // skips a NaN length too.
            if (!(L > 0.0f))
                continue;
            // Positive when the link is too long, negative when too short. With Rest 10 and L 12
            // the fix is 2 units long: point 1 takes all of it on the first link, because point 0
            // is pinned, and on later links each end takes 1.
            const vector3 Fix = d * ((L - Rest) / L);
            if (i == 0)
                Pos[1] -= Fix;
            else
            {
                Pos[i] += Fix * 0.5f;
                Pos[i + 1] -= Fix * 0.5f;
            }
        }
}

//------------------------------------------------------------------ strands

vector3 wemble::WebBonePosition(s32 Bone)
{
    anim_group* pGroup = m_AnimPlayer.GetAnimGroup();
    // The player's current place is handed over before the matrices are asked for, so the bone is
    // not read at an earlier position.
    m_AnimPlayer.SetPosition(GetPosition());
    const matrix4* pL2W = pGroup ? m_AnimPlayer.GetL2W() : nullptr;
    // Without a group pL2W is null, so this test ends before pGroup is read. The fallback is a
    // point 60 units above the player's position.
    if (!pL2W || Bone < 0 || Bone >= pGroup->m_nBones)
        return GetPosition() + vector3(0.0f, 60.0f, 0.0f);
    return pL2W[Bone].GetTranslation();
}

// Takes the first slot whose time has run out; when all are in use the new strand is dropped and
// the running ones stay as they are.
void wemble::AddWebStrand(f32 Time, const vector3& Direction)
{
    m_bStrandsAllocated = 1;
    web_strand* pFree = nullptr;
    for (web_strand& S : m_Strands)
        if (S.TimeLeft <= 0.0f)
        {
            pFree = &S;
            break;
        }
    if (!pFree)
        return;
    web_strand& S = *pFree;
    S.Bone = s_WwebBones[q_irand(0, 22)];
    S.Chain.Reset();
    S.Drift = vector3(wweb_Signed(500.0f, 1500.0f), q_frand(250.0f, 750.0f), wweb_Signed(500.0f, 1500.0f));
    // Both ends of the blend equal the drift and the blend counts as finished, so the wind stays
    // constant until DriftTimer first runs out.
    S.DriftFrom = S.DriftTo = S.Drift;
    S.DriftBlend = WWEB_DRIFT_BLEND;
    S.TimeLeft = S.TotalTime = Time;
    S.DriftTimer = q_frand(2.0f, 3.5f);
    const vector3 P = WebBonePosition(S.Bone);
    const f32 L = q_frand(5.0f, 12.0f);
    const vector3 Step = wweb_Unit(Direction) * L;
    // Equal Pos and Old mean the chain starts without velocity. With L 10, point 3 lies 30 units
    // from the bone, and the links already have their rest length.
    for (s32 j = 0; j < WEB_CHAIN_POINTS; j++)
        S.Chain.Pos[j] = S.Chain.Old[j] = P + Step * static_cast<f32>(j);
    S.Chain.Rest = L;
}

void wemble::AddWebHit(const vector3& Source)
{
    // Points from the source to the player, so the strands start out trailing away from where the
    // hit came from.
    vector3 Dir = GetPosition() - Source;
    const s32 n = q_irand(3, 6);
    for (s32 i = 0; i < n; i++)
        AddWebStrand(m_pTuning->m_fWebVisibleTime, Dir);
}

// For each live strand the order is: age it, pin its root to the bone, ease the drift, step the
// chain, then perhaps choose a new drift, which takes effect from the next update.
void wemble::UpdateWebStrands(f32 Dt)
{
    if (!m_bStrandsAllocated)
        return;
    if (!m_bStrandVoicePlayed)
    {
        m_Sounds.Play("Wemble_00_41");
        m_bStrandVoicePlayed = 1;
    }
    for (web_strand& S : m_Strands)
    {
        if (S.TimeLeft <= 0.0f)
            continue;
        S.TimeLeft -= Dt;
        S.DriftTimer -= Dt;
        if (S.TimeLeft <= 0.0f)
        {
            S.TimeLeft = 0.0f;
            continue;
        }
        const vector3 Bone = WebBonePosition(S.Bone);
        // Advance never moves point 0, so the bone's motion reaches the chain only through this
        // pin and the length constraints.
        S.Chain.Pos[0] = S.Chain.Old[0] = Bone;
        // The drift eases to its latest target.
        if (S.DriftBlend < WWEB_DRIFT_BLEND)
        {
            S.DriftBlend = std::min(S.DriftBlend + Dt, WWEB_DRIFT_BLEND);
            S.Drift = S.DriftFrom + (S.DriftTo - S.DriftFrom) * (S.DriftBlend / WWEB_DRIFT_BLEND);
        }
        S.Chain.Gravity = S.Drift;
        S.Chain.Advance(Dt, WWEB_PASSES);
        if (S.DriftTimer <= 0.0f)
        {
            S.DriftTimer = q_frand(2.0f, 3.5f);
            // Starts from the drift reached so far. The timer can fire after 2 seconds while a
            // blend takes 3, and starting from the old target would make the wind jump.
            S.DriftFrom = S.Drift;
            // Only x and z change; y keeps the value drawn when the strand was made.
            S.DriftTo = vector3(wweb_Signed(500.0f, 1500.0f), S.Drift.y, wweb_Signed(500.0f, 1500.0f));
            S.DriftBlend = 0.0f;
        }
    }
}

void wemble::ClearWebStrands()
{
    if (!m_bStrandsAllocated)
        return;
    for (web_strand& S : m_Strands)
        S.TimeLeft = 0.0f;
}

qbool wemble::IsHeldByWebs() const { return m_Strands[0].TimeLeft > 0.0f ? TRUE : FALSE; }

// Falls along the strand and with its age, cut to a whole number from a peak of 100 rather than
// 255. With TotalTime 10 and TimeLeft 2.5, Fade is 0.5, so point 4 gets 0.5 * 0.5 * 100 = 25.
f32 wemble::WebStrandAlpha(const web_strand& S, s32 k)
{
    f32 Fade = 1.0f;
    if (S.TotalTime > 0.0f)
        Fade = std::min(1.0f, S.TimeLeft / (0.5f * S.TotalTime));
    return static_cast<f32>(static_cast<s32>((1.0f - static_cast<f32>(k) / 8.0f) * Fade * 100.0f));
}

// Writes two vertices per point, so pOut needs room for 2 * WEB_CHAIN_POINTS. Each segment's side
// vector is perpendicular to both the segment and the line to the eye, which turns the ribbon's
// flat side to the camera.
void wemble::BuildWebRibbon(const web_strand& S, const vector3& Eye, vector3* pOut)
{
    const vector3* p = S.Chain.Pos;
    vector3 n[WEB_CHAIN_POINTS];
    for (s32 j = 0; j + 1 < WEB_CHAIN_POINTS; j++)
        n[j] = wweb_Unit((p[j + 1] - p[j]).Cross(Eye - p[j]));
    n[WEB_CHAIN_POINTS - 1] = vector3(0.0f, 0.0f, 0.0f);
    for (s32 j = 0; j < WEB_CHAIN_POINTS; j++)
    {
        const vector3 Prev = j > 0 ? n[j - 1] : vector3(0.0f, 0.0f, 0.0f);
        // Neighbouring segments share the averaged side vector, so the ribbon bends without gaps.
        // The first point has only the segment after it and the last only the one before it.
        const vector3 s = wweb_Unit(n[j] + Prev);
        // Half-width: 2 at the root, 5.5 at point 1, then 0.5 less per point, such as 4 at point
        // 4.
        const f32 w = j == 0 ? 2.0f : 6.0f - 0.5f * static_cast<f32>(j);
        pOut[2 * j] = p[j] + s * w;
        pOut[2 * j + 1] = p[j] - s * w;
    }
}

void wemble::RenderWebStrands()
{
    if (!m_bStrandsAllocated)
        return;
    qbool bAny = FALSE;
    for (const web_strand& S : m_Strands)
        bAny = bAny || S.TimeLeft > 0.0f;
    if (!bAny)
        return;
    const qbitmap* pTexture = static_cast<const qbitmap*>(m_hWebStrandTexture.GetPointer());
    vector3 Eye;
    if (!pTexture || !wembleworld_Get().GetCameraPosition || !wembleworld_Get().GetCameraPosition(&Eye))
        return;
    // A refused begin returns at once, without the eng_End that pairs with a successful one.
    if (!eng_Begin("WembleWebs"))
        return;
    for (const web_strand& S : m_Strands)
    {
        if (S.TimeLeft <= 0.0f)
            continue;
        vector3 V[2 * WEB_CHAIN_POINTS];
        BuildWebRibbon(S, Eye, V);
        // Each strand has its own begin and end, so the strip does not run on from one strand to
        // the next.
        draw_Begin(DRAW_TRIANGLE_STRIPS, DRAW_TEXTURED | DRAW_USE_ALPHA | DRAW_NO_ZWRITE | DRAW_CULL_NONE);
        draw_SetTexture(*pTexture);
        for (s32 k = 0; k < WEB_CHAIN_POINTS; k++)
        {
            const f32 v = static_cast<f32>(k) / 7.0f;
            const qcolor C(200, 200, 200, static_cast<u8>(WebStrandAlpha(S, k)));
            draw_Color(C);
            draw_UV(0.0f, v);
            draw_Vertex(V[2 * k]);
            draw_Color(C);
            draw_UV(1.0f, v);
            draw_Vertex(V[2 * k + 1]);
        }
        draw_End();
    }
    eng_End();
}
