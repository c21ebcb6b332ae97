// Sprite emitter: emission ring, ballistic motion, keyed colour and size,
// sprite or motion-aligned quad drawing under the frame's particle budget.

#include "fx_SpEmitter.h"

#include "fx_Local.h"

#include "d3deng.h"
#include "q_debug.h"
#include "q_math.h"
#include "q_random.h"
#include "view.h"

#include <cmath>
#include <cstring>
#include <new>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace
{
// The density the emitters last applied; -1 until one is created.
f32 s_FxAppliedDensity = -1.0f;

// These bits are tested in record word 33. With FX_EMIT_WORLD particles are stored in world space
// and stay behind when the emitter moves; without it they are stored in emitter space and
// transformed for the box and for drawing.
constexpr u32 FX_EMIT_WORLD = 0x01;
constexpr u32 FX_EMIT_SCALE_SIZE = 0x02;
constexpr u32 FX_EMIT_RANDOM_START = 0x04;
constexpr u32 FX_EMIT_ONE_SHOT = 0x08;
constexpr u32 FX_EMIT_REVERSE = 0x10;
constexpr u32 FX_EMIT_QUADS = 0x20;

// A key colour between two keys (b parts of C0, a parts of C1), each channel
// scaled by its factor (blue, green, red, alpha) and truncated to a byte.
inline u32 fx_BlendKeyColor(u32 C0, u32 C1, f32 a, f32 b, const f32* pFactors)
{
#ifdef __SSE2__
    // The four channels side by side: the same products and sums per channel.
    const __m128i Zero = _mm_setzero_si128();
    const __m128i I0 = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(s32(C0)), Zero), Zero);
    const __m128i I1 = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(s32(C1)), Zero), Zero);
    const __m128 Mix = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(I0), _mm_set1_ps(b)),
                                  _mm_mul_ps(_mm_cvtepi32_ps(I1), _mm_set1_ps(a)));
    // Truncates and then keeps the low byte, like the casts in the other branch. A channel of 100
    // in C0 and 200 in C1 with a = 0.25 and b = 0.75 mixes to 125; a factor of 0.5 gives 62.5,
    // stored as 62.
    __m128i Out = _mm_cvttps_epi32(_mm_mul_ps(Mix, _mm_loadu_ps(pFactors)));
    Out = _mm_and_si128(Out, _mm_set1_epi32(0xFF));
    Out = _mm_packs_epi32(Out, Out);
    return static_cast<u32>(_mm_cvtsi128_si32(_mm_packus_epi16(Out, Out)));
#else
    u32 Out = 0;
    for (s32 c = 0; c < 4; c++)
    {
        const f32 v = (static_cast<f32>((C0 >> (8 * c)) & 0xFF) * b + static_cast<f32>((C1 >> (8 * c)) & 0xFF) * a) *
                      pFactors[c];
        Out |= static_cast<u32>(static_cast<u8>(static_cast<s32>(v))) << (8 * c);
    }
    return Out;
#endif
}

// M x P, the products summed in the order matrix4::Transform sums them.
inline vector3 fx_TransformPoint(const matrix4& M, const vector3& P)
{
    const f32* m = M.m;
    return vector3(m[0] * P.x + m[4] * P.y + m[8] * P.z + m[12], m[1] * P.x + m[5] * P.y + m[9] * P.z + m[13],
                   m[2] * P.x + m[6] * P.y + m[10] * P.z + m[14]);
}
}  // namespace

void fx_spemitter::ForgetDensity() { s_FxAppliedDensity = -1.0f; }

// Checks the record before an emitter is built on it, then returns the bytes for the object and
// its particle array in one block. The other methods read the record's words without range checks
// and depend on what is refused here.
size_t fx_spemitter::SizeOf(const fx_record& R, s32)
{
    if (R.Length < 49)
        return 0;
    s32 Slots = R.S(34), K = R.S(48);
    // Each key takes two words from word 49 on, so K = 3 needs 49 + 6 = 55 words. Limiting K first
    // keeps the product from overflowing.
    if (Slots < 0 || Slots > FX_MAX_PARTICLES || K < 1 || K > 4096 || 49 + 2 * K > R.Length)
        return 0;
    // The particle life, spin, velocity range, gravity, acceleration and the
    // keys' sizes place and time every particle: one that is no number
    // refuses the record (a NaN life would make every key index undefined).
    static const struct
    {
        s32 Word;
        const char* pName;
    } s_Floats[] = {{35, "particle life"}, {37, "spin"},     {38, "spin"},     {39, "velocity"},
                    {40, "velocity"},      {41, "velocity"}, {42, "velocity"}, {43, "velocity"},
                    {44, "velocity"},      {45, "gravity"},  {46, "acceleration"}};
    for (const auto& F : s_Floats)
        if (!std::isfinite(R.F(F.Word)))
        {
            q_DebugMsg("fx: SPEMITTER: %s (word %d) is not a finite number\n", F.pName, F.Word);
            return 0;
        }
    for (s32 k = 0; k < K; k++)
        if (!std::isfinite(R.F(49 + 2 * k + 1)))
        {
            q_DebugMsg("fx: SPEMITTER: the size of key %d (word %d) is not a finite number\n", k, 49 + 2 * k + 1);
            return 0;
        }
    // The object's size is rounded up to a multiple of 16 and the particles follow it: an object
    // of 200 bytes would put them at 208. Make repeats this rounding, so both must change
    // together.
    return ((sizeof(fx_spemitter) + 15) & ~size_t(15)) + sizeof(fx_particle) * static_cast<size_t>(Slots);
}

// Builds in place and allocates nothing: p must point to a block of the size SizeOf returned. The
// particle slots hold no values until Init fills them.
fx_element* fx_spemitter::Make(void* p)
{
    fx_spemitter* e = new (p) fx_spemitter;
    e->m_pParticles = reinterpret_cast<fx_particle*>(static_cast<u8*>(p) + ((sizeof(fx_spemitter) + 15) & ~size_t(15)));
    return e;
}

void fx_RegisterSpEmitter() { fx_mgr::RegisterElementType("SPEMITTER", fx_spemitter::Make, fx_spemitter::SizeOf); }

void fx_spemitter::ApplyDensity()
{
    s32 Slots = SlotCount();
    f32 Density = g_FxMgr.GetParticleDensity();
    m_ActiveCount = static_cast<s32>(Density * static_cast<f32>(Slots));
    if (m_ActiveCount > Slots)
        m_ActiveCount = Slots;
    // With no active slot the spacing would divide by zero; EmissionLogic stops emitting when it
    // finds the count at 0.
    if (m_ActiveCount <= 0)
    {
        m_ActiveCount = 0;
        return;
    }
    // A one-shot emitter spreads its ring from its start to its end time. A continuous one spreads
    // it over one particle life, so a slot comes round again as its old particle dies: life 2 with
    // 50 active slots gives a spacing of 0.04 and a last emission at 1.96.
    if (m_Record.U(33) & FX_EMIT_ONE_SHOT)
        m_Spacing = (EndTime() - StartTime()) / static_cast<f32>(m_ActiveCount);
    else
        m_Spacing = m_Record.F(35) / static_cast<f32>(m_ActiveCount);
    for (s32 i = 0; i < Slots; i++)
        m_pParticles[i].EmitTime = static_cast<f32>(i) * m_Spacing;
}

void fx_spemitter::Init(const fx_record& Record, f32* pValues)
{
    fx_element::Init(Record, pValues);
    m_LiveCount = m_NextSlot = 0;
    m_Clock = 0;
    m_Spacing = 0;
    m_CycleLength = Record.F(35);
    m_bEmitting = true;
    m_bPrevValid = false;
    m_PrevL2W.Identity();
    m_ActiveCount = SlotCount();
    const f32 SpinMin = Record.F(37), SpinMax = Record.F(38);
    for (s32 i = 0; i < SlotCount(); i++)
    {
        fx_particle& p = m_pParticles[i];
        p = fx_particle{};
        p.EmitTime = 0;
        p.Color = qcolor(255, 255, 255, 255);
        // Equal spin limits give every particle that value as its starting angle; different limits
        // give a random angle within a full turn.
        p.InitialAngle = SpinMin == SpinMax ? SpinMin : q_frand(0.0f, 2.0f * Q_PI);
    }
    ApplyDensity();
    s_FxAppliedDensity = -1.0f;
}

void fx_spemitter::Reset()
{
    m_LiveCount = m_NextSlot = 0;
    m_Clock = 0;
    m_CycleLength = m_Record.F(35);
    m_bEmitting = true;
    for (s32 i = 0; i < SlotCount(); i++)
    {
        m_pParticles[i].bAlive = 0;
        m_pParticles[i].Angle = 0;
    }
}

// The base class's answer counts only once the last particle has died, so particles still in
// flight are not cut off.
bool fx_spemitter::IsFinished(fx_instance& Instance)
{
    return m_LiveCount == 0 && fx_element::IsFinished(Instance);
}

// Emission runs before motion so that new particles get their position, size and colour in the
// same step, before Render reads them.
void fx_spemitter::AdvanceLogic(fx_instance& Instance, f32 dt)
{
    f32 Density = g_FxMgr.GetParticleDensity();
    if (Density != s_FxAppliedDensity)
        ApplyDensity();
    s_FxAppliedDensity = Density;
    EmissionLogic(Instance, dt);
    ParticleLogic(Instance, dt);
}

// Walks the ring from m_NextSlot and emits each slot whose EmitTime the clock has passed. At the
// end of the ring the clock goes back by one cycle, so the time left over counts towards the next
// round.
void fx_spemitter::EmissionLogic(fx_instance& Instance, f32 dt)
{
    const matrix4 L = GetL2W(Instance);
    if (!m_bEmitting || Instance.IsSuspended())
        return;
    // The negated comparisons also stop on NaN. With a cycle of zero the clock would never go back
    // and the loop below would not end.
    if (m_ActiveCount == 0 || !(m_CycleLength > 0.0f) || !(m_Spacing > 0.0f))
        m_bEmitting = false;
    if (Instance.GetTime() >= EndTime())
        m_bEmitting = false;
    const u32 Flags = m_Record.U(33);
    const bool bWorld = (Flags & FX_EMIT_WORLD) != 0;
    matrix4 R = L;
    R.SetTranslation(vector3(0, 0, 0));
    m_Clock += dt;
    // A step of many cycles emits at most two rounds of the ring.
    if (m_bEmitting && m_Clock > 2.0f * m_CycleLength)
        m_Clock = m_CycleLength + q_fmod(m_Clock, m_CycleLength);
    const fx_record& W = m_Record;
    // For a cycle of 2, a clock of 7 has been cut to 2 + 1 = 3 by now: the loop emits one full
    // round, then the slots with times under 1.
    while (m_bEmitting && m_pParticles[m_NextSlot].EmitTime < m_Clock)
    {
        fx_particle& p = m_pParticles[m_NextSlot];
        if (p.bAlive)
            m_LiveCount--;
        p.bAlive = 1;
        p.Spin = q_frand(W.F(37), W.F(38));
        // The age is the time since the slot was due, so several particles emitted in one long
        // step start at different ages and don't bunch up.
        p.Age = m_Clock - p.EmitTime;
        vector3 Start(0, 0, 0);
        if (Flags & FX_EMIT_RANDOM_START)
        {
            Start.z = q_frand(-0.5f, 0.5f);
            Start.y = q_frand(-0.5f, 0.5f);
            Start.x = q_frand(-0.5f, 0.5f);
        }
        vector3 V;
        V.x = q_frand(W.F(39), W.F(42));
        V.y = q_frand(W.F(40), W.F(43));
        V.z = q_frand(W.F(41), W.F(44));
        if (bWorld)
        {
            V = R.RotateVector(V);
            // When a step is longer than the spacing by a quarter, starts are spread between the
            // previous and the current transform, so a fast emitter leaves an even trail. With dt
            // = 0.1 and an age of 0.025, f is 0.25: a quarter of the previous place, three
            // quarters of the current one.
            if (m_bPrevValid && dt > 0.0f && dt > 1.25f * m_Spacing)
            {
                f32 f = p.Age / dt;
                Start = m_PrevL2W.Transform(Start) * f + L.Transform(Start) * (1.0f - f);
            }
            else
                Start = L.Transform(Start);
        }
        p.Start = Start;
        p.Velocity = V;
        m_LiveCount++;
        m_NextSlot++;
        if (m_NextSlot >= m_ActiveCount)
        {
            m_NextSlot = 0;
            m_Clock -= m_CycleLength;
            if (Flags & FX_EMIT_ONE_SHOT)
                m_bEmitting = false;
        }
    }
    if (bWorld)
    {
        m_PrevL2W = L;
        m_bPrevValid = true;
    }
}

void fx_spemitter::ParticleLogic(fx_instance& Instance, f32 dt)
{
    m_Box.Clear();
    const vector3 Origin = Instance.GetL2W().Transform(vector3(m_Param[6], m_Param[7], m_Param[8]));
    const s32 Slots = SlotCount();
    if (m_LiveCount == 0)
    {
        m_Box.Set(Origin, Origin);
        return;
    }
    const fx_record& W = m_Record;
    const u32 Flags = W.U(33);
    f32 SizeScale = Instance.GetAverageScale();
    if (Flags & FX_EMIT_SCALE_SIZE)
        SizeScale *= GetAverageScale();
    const f32 Factors[4] = {m_FinalColor.B / 255.0f, m_FinalColor.G / 255.0f, m_FinalColor.R / 255.0f,
                            m_FinalColor.A / 255.0f};
    const f32 Life = W.F(35), Accel = W.F(46), Gravity = W.F(45);
    const s32 K = W.S(48);
    const u32* pKeys = W.pWords + 49;  // K pairs: colour, size
    // Kept just under K - 1 so that an age near the end of life still falls between the last two
    // keys. With K = 3, half of the life gives u of about 1, the middle key.
    const f32 KeySpan = static_cast<f32>(K) - 1.00001f;
    const bool bReverse = (Flags & FX_EMIT_REVERSE) != 0, bQuads = (Flags & FX_EMIT_QUADS) != 0;
    s32 Countdown = 0;
    f32 Radius = 0;
    // The slots, the active count and the live count held in locals while
    // the loop runs, so the stores to particles never make them reread.
    fx_particle* const pParticles = m_pParticles;
    const s32 Active = m_ActiveCount;
    s32 Live = m_LiveCount;
    for (s32 i = 0; i < Active; i++)
    {
        fx_particle& p = pParticles[i];
        p.Age += dt;
        if (!p.bAlive)
            continue;
        if (p.Age >= Life)
        {
            p.bAlive = 0;
            Live--;
            continue;
        }
        // In reverse a particle begins at the far end of its path and reaches Start as it dies.
        // Only the position uses t; spin and keys follow the age.
        const f32 t = bReverse ? Life - p.Age : p.Age;
        const f32 Half = t * t * 0.5f;
        // Acceleration acts along the velocity: with a velocity of 10, Accel 0.5 and t = 2, Half
        // is 2 and the distance is 20 + 10 = 30.
        p.Position = p.Start + p.Velocity * t + p.Velocity * (Accel * Half);
        p.Position.y -= Gravity * Half;
        if (!bQuads)
            p.Angle = p.Spin * p.Age + p.InitialAngle;
        // Only a sample of the positions goes into the box: after each point, Live / 4 particles
        // are skipped. With 100 alive and none dying, the 1st, 27th, 53rd and 79th are added.
        if (Countdown <= 0)
        {
            m_Box.AddPoint(p.Position);
            f32 r = SizeScale * p.Size * 0.75f;
            if (r > Radius)
                Radius = r;
            Countdown = Live / 4;
        }
        else
            Countdown--;
        const u32* pKey0 = pKeys;
        const u32* pKey1 = pKeys;
        f32 a = 0.0f, b = 1.0f;
        if (K != 1)
        {
            f32 u = p.Age / Life * KeySpan;
            s32 k = static_cast<s32>(q_floor(u));
            if (k < 0)
                k = 0;
            if (k > K - 2)
                k = K - 2;
            // The two weights add up to 1: u = 1.3 gives k = 1, a = 0.3 and b = 0.7, so key 1
            // weighs more.
            a = u - static_cast<f32>(k);
            b = static_cast<f32>(k) + 1.0f - u;
            pKey0 = pKeys + 2 * k;
            pKey1 = pKey0 + 2;
        }
        f32 s0, s1;
        std::memcpy(&s0, pKey0 + 1, 4);
        std::memcpy(&s1, pKey1 + 1, 4);
        p.Size = s1 * a + s0 * b;
        const u32 Color = fx_BlendKeyColor(pKey0[0], pKey1[0], a, b, Factors);
        std::memcpy(&p.Color, &Color, 4);
    }
    m_LiveCount = Live;
    // Slots past the active count can be alive only after the density has dropped. The loop above
    // doesn't reach them, so they are removed here.
    for (s32 i = m_ActiveCount; i < Slots; i++)
        if (m_pParticles[i].bAlive)
        {
            m_pParticles[i].bAlive = 0;
            m_LiveCount--;
        }
    if (m_LiveCount == 0)
        m_Box.Set(Origin, Origin);
    else if (!(Flags & FX_EMIT_WORLD))
        m_Box = fx_TransformBox(m_Box, GetL2W(Instance));
    // Padded after the transform because Radius already includes the scale and is in world units.
    m_Box.Min -= vector3(Radius, Radius, Radius);
    m_Box.Max += vector3(Radius, Radius, Radius);
}

void fx_spemitter::Render(fx_instance& Instance)
{
    // The budget is asked for all live particles at once; if it is refused, none of them is drawn.
    if (m_LiveCount == 0 || !g_FxMgr.TakeParticles(m_LiveCount))
        return;
    const fx_record& W = m_Record;
    const u32 Flags = W.U(33);
    f32 SizeScale = Instance.GetAverageScale();
    if (Flags & FX_EMIT_SCALE_SIZE)
        SizeScale *= GetAverageScale();
    const bool bWorld = (Flags & FX_EMIT_WORLD) != 0;
    const matrix4 L = GetL2W(Instance);
    qbitmap* pTex = Instance.GetTexture(W.S(32));
    u32 DrawFlags = DRAW_USE_ALPHA | DRAW_NO_ZWRITE | BlendFlags();
    const bool bQuads = (Flags & FX_EMIT_QUADS) != 0;
    fx_BeginDraw(bQuads ? DRAW_TRIANGLES : DRAW_SPRITES, DrawFlags, pTex, true, true);
    draw_ClearL2W();
    const s32 Slots = SlotCount();
    vector3 Forward(0, 0, 1);
    if (bQuads)
        if (const view* pView = eng_GetView(0))
            Forward = pView->GetViewZ();
    const f32 Accel = W.F(46), Gravity = W.F(45);
    // Newest particle first: from the slot before the next one down to 0,
    // then from the last slot down to the next one.
    const s32 Hi[2] = {m_NextSlot - 1, Slots - 1}, Lo[2] = {0, m_NextSlot};
    if (!bQuads)
    {
        // Sprites go to the draw layer a run at a time, in drawing order.
        constexpr s32 FX_SPRITE_RUN = 64;
        vector3 RunPos[FX_SPRITE_RUN];
        f32 RunSize[FX_SPRITE_RUN], RunAngle[FX_SPRITE_RUN];
        u32 RunColor[FX_SPRITE_RUN];
        s32 nRun = 0;
        const fx_particle* const pParticles = m_pParticles;
        for (s32 r = 0; r < 2; r++)
            for (s32 i = Hi[r]; i >= Lo[r]; i--)
            {
                const fx_particle& p = pParticles[i];
                if (!p.bAlive)
                    continue;
                RunPos[nRun] = bWorld ? p.Position : fx_TransformPoint(L, p.Position);
                RunSize[nRun] = SizeScale * p.Size;
                RunColor[nRun] = p.Color.Get();
                RunAngle[nRun] = p.Angle;
                // A full run is sent at once and the call after the loops sends the rest: 150 live
                // particles go out as 64, 64 and 22.
                if (++nRun == FX_SPRITE_RUN)
                {
                    draw_SquareSpritesRotated(RunPos, RunSize, RunColor, RunAngle, nRun);
                    nRun = 0;
                }
            }
        draw_SquareSpritesRotated(RunPos, RunSize, RunColor, RunAngle, nRun);
        draw_End();
        return;
    }
    for (s32 r = 0; r < 2; r++)
        for (s32 i = Hi[r]; i >= Lo[r]; i--)
        {
            const fx_particle& p = m_pParticles[i];
            if (!p.bAlive)
                continue;
            const vector3 Pos = bWorld ? p.Position : fx_TransformPoint(L, p.Position);
            const f32 Size = SizeScale * p.Size;
            // g comes from differentiating the forward position formula at p.Age, so acceleration
            // stretches the velocity and gravity bends Dir downward.
            const f32 h = Size * 0.5f, g = 1.0f + Accel * p.Age;
            vector3 Dir(p.Velocity.x * g, p.Velocity.y * g - Gravity * p.Age, p.Velocity.z * g);
            if (!bWorld)
                Dir = L.RotateVector(Dir);
            const f32 Len = Dir.Length();
            const f32 Inv = 1.0f / Len;
            // A particle at rest has length 0, and 1 / 0 is infinite. The zero direction then
            // shrinks the quad to a point instead of giving it NaN corners.
            Dir = std::isfinite(Inv) ? Dir * Inv : vector3(0, 0, 0);
            // a runs along the motion; b is square to both the motion and the view axis, and gets
            // shorter as the motion turns towards the viewer.
            const vector3 a = Dir * h, b = Forward.Cross(Dir) * h;
            const vector3 F = Pos + a, G = Pos - a;
            draw_Color(p.Color);
            draw_UV(1, 0), draw_Vertex(F - b);
            draw_UV(0, 0), draw_Vertex(G - b);
            draw_UV(0, 1), draw_Vertex(G + b);
            draw_UV(1, 0), draw_Vertex(F - b);
            draw_UV(0, 1), draw_Vertex(G + b);
            draw_UV(1, 1), draw_Vertex(F + b);
        }
    draw_End();
}
