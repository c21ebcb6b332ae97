// Effect instances: the one-block layout (instance, values, controller table,
// controllers, element table, elements), controller timing and keys, the
// element base, advance, drawing and bounds.

#include "fx_Instance.h"
#include "fx_Local.h"

#include "q_math.h"
#include "q_memory.h"

#include <cfloat>
#include <cstdint>
#include <cstring>
#include <new>

// Plays effect instances built from a loaded definition. Create lays instance, values, controllers
// and elements out in one block; controllers write key results into the shared value array, and
// elements read it through indices in their records. A step advances the controllers first, then
// the elements that are running, then the clock, so elements work with fresh values. A shared
// definition has one master holding the real state; its proxies carry their own placement and
// colour, and forward time, advance, restart and drawing to it. Transforms and bounds are rebuilt
// lazily behind dirty flags.
f32 fx_record::F(s32 i) const
{
    f32 f;
    std::memcpy(&f, &pWords[i], 4);
    return f;
}

// Builds translation * yaw(Y) * pitch(X) * roll(Z) * scale for column vectors: a point is scaled
// first, then rolled, pitched, yawed and moved. Each scale factor therefore multiplies a whole
// column, and the translation sits in column 3.
void fx_BuildL2W(matrix4& M, const vector3& S, const radian3& R, const vector3& T)
{
    f32 sP, cP, sY, cY, sR, cR;
    q_sincos(R.Pitch, &sP, &cP);
    q_sincos(R.Yaw, &sY, &cY);
    q_sincos(R.Roll, &sR, &cR);
    M(0, 0) = S.x * (cR * cY + sR * sP * sY);
    M(1, 0) = S.x * (sR * cP);
    M(2, 0) = S.x * (sR * sP * cY - cR * sY);
    M(3, 0) = 0;
    M(0, 1) = S.y * (cR * sP * sY - sR * cY);
    M(1, 1) = S.y * (cR * cP);
    M(2, 1) = S.y * (sR * sY + cR * sP * cY);
    M(3, 1) = 0;
    M(0, 2) = S.z * (cP * sY);
    M(1, 2) = S.z * (-sP);
    M(2, 2) = S.z * (cP * cY);
    M(3, 2) = 0;
    M(0, 3) = T.x;
    M(1, 3) = T.y;
    M(2, 3) = T.z;
    M(3, 3) = 1;
}

// Works per output axis without visiting the eight corners: each matrix term adds its smaller
// product to the minimum and its larger one to the maximum. With row (-2, 0, 0 | 5) and x from 0
// to 1 the products are 0 and -2, giving 3 to 5.
bbox fx_TransformBox(const bbox& Box, const matrix4& M)
{
    bbox Out;
    for (s32 r = 0; r < 3; r++)
    {
        f32 lo = M(r, 3), hi = M(r, 3);
        for (s32 c = 0; c < 3; c++)
        {
            f32 a = M(r, c) * Box.Min[c], b = M(r, c) * Box.Max[c];
            lo += a < b ? a : b;
            hi += a < b ? b : a;
        }
        Out.Min[r] = lo;
        Out.Max[r] = hi;
    }
    return Out;
}

// ---- controllers -------------------------------------------------------------------

void fx_controller::Init(const fx_record& Record, f32* pValues)
{
    m_Record = Record;
    m_pValues = pValues;
    f32 Start = Record.F(5), End = Record.F(6);
    // Written as a negated inequality; it also keeps the division below away from a zero span.
    m_bDegenerate = !(End != Start);
    if (m_bDegenerate)
    {
        // A zero span: local time jumps from 0 to 1 at the start time.
        m_Rate = 0;
        m_Phase = -Start;  // instance time relative to the start
        m_Cycle = 0;
        return;
    }
    m_Rate = 1.0f / (End - Start);
    // Position at instance time 0, measured in key ranges and split into whole cycle and fraction.
    // Start 1 and end 3 give rate 0.5 and x = -0.5, so cycle -1 and phase 0.5; after one time unit
    // the phase reaches 1 and wraps to cycle 0, phase 0.
    f32 x = -Start * m_Rate;
    // Start and end come from the file: a cycle beyond an integer's range is clamped, NaN gives 0.
    m_Cycle = q_TruncClamp(q_floor(x), INT32_MIN, INT32_MAX);
    m_Phase = x - static_cast<f32>(m_Cycle);
}

void fx_controller::Advance(f32 dt)
{
    if (m_bDegenerate)
    {
        m_Phase += dt;
        Evaluate(LocalTime());
        return;
    }
    m_Phase += dt * m_Rate;
    // Whole ranges at once, so a huge step cannot spin.
    if (m_Phase >= 1.0f || m_Phase < 0.0f)
    {
        f32 w = q_floor(m_Phase);
        if (w > 1e9f || w < -1e9f || w != w)
            w = 0, m_Phase = 0;
        m_Cycle += static_cast<s32>(w);
        m_Phase -= w;
        // Subtracting the floor of a tiny negative phase can round to exactly 1, which belongs to
        // the next cycle. This keeps the phase in 0 <= phase < 1.
        if (m_Phase >= 1.0f)
            m_Phase = 0.0f, m_Cycle++;
        if (m_Phase < 0.0f)
            m_Phase = 0.0f;
    }
    Evaluate(LocalTime());
}

// Maps cycle and phase to a key time of 0..1. Word 3 rules the time before the range, word 4 the
// time after it; cycle 0 is always played straight. At cycle 1, phase 0.25, code 1 repeats (0.25),
// code 2 mirrors odd cycles (0.75), and other codes hold the end (1).
f32 fx_controller::LocalTime() const
{
    if (m_bDegenerate)
        return m_Phase >= 0.0f ? 1.0f : 0.0f;
    s32 Code = m_Cycle < 0 ? m_Record.S(3) : (m_Cycle > 0 ? m_Record.S(4) : 1);
    if (Code == 1)
        return m_Phase;
    if (Code == 2)
        return (m_Cycle & 1) ? 1.0f - m_Phase : m_Phase;
    return m_Cycle < 0 ? 0.0f : 1.0f;
}

void fx_controller::Segment(f32 t, s32& i, f32& u) const
{
    s32 K = m_Record.S(8);
    const fx_record& R = m_Record;
    i = K - 1;
    for (s32 j = 1; j <= K - 2; j++)
        if (t < R.F(9 + j))
        {
            i = j;
            break;
        }
    if (i < 1)
        i = 1;
    f32 k0 = R.F(9 + i - 1), k1 = R.F(9 + i);
    f32 span = k1 - k0;
    // Two keys at the same time would divide by zero; the later key wins instead.
    u = span > 0.0f ? (t - k0) / span : 1.0f;
    if (u < 0.0f)
        u = 0.0f;
    if (u > 1.0f)
        u = 1.0f;
}

void fx_linear_key::Evaluate(f32 t)
{
    const fx_record& R = m_Record;
    s32 M = R.S(2), First = R.S(7), K = R.S(8);
    // After the K key times come the values, one run of K for each output, which is why output o
    // starts at Data + o * K.
    const s32 Data = 9 + K;
    for (s32 o = 0; o < M; o++)
    {
        const s32 Base = Data + o * K;
        f32 v;
        if (K == 1 || t <= 0.0f)
            v = R.F(Base);
        else if (t >= 1.0f)
            v = R.F(Base + K - 1);
        else
        {
            s32 i;
            f32 u;
            Segment(t, i, u);
            v = R.F(Base + i) * u + R.F(Base + i - 1) * (1.0f - u);
        }
        m_pValues[First + o] = v;
    }
}

void fx_smooth_key::Evaluate(f32 t)
{
    const fx_record& R = m_Record;
    s32 M = R.S(2), First = R.S(7), K = R.S(8);
    const s32 Data = 9 + K;
    for (s32 o = 0; o < M; o++)
    {
        // Each key holds a value and a slope, so an output takes 2 * K words and the last value
        // sits at offset 2 * (K - 1).
        const s32 Base = Data + o * K * 2;
        f32 v;
        if (K == 1 || t <= 0.0f)
            v = R.F(Base);
        else if (t >= 1.0f)
            v = R.F(Base + 2 * (K - 1));
        else
        {
            s32 i;
            f32 u;
            Segment(t, i, u);
            f32 u2 = u * u, u3 = u2 * u;
            f32 v0 = R.F(Base + 2 * (i - 1)), d0 = R.F(Base + 2 * (i - 1) + 1);
            f32 v1 = R.F(Base + 2 * i), d1 = R.F(Base + 2 * i + 1);
            // Cubic Hermite blend. At u = 0.5 the weights are 0.5 for both values, 0.125 for the
            // first slope and -0.125 for the second. The slopes are used as stored, not multiplied
            // by the key spacing.
            v = v0 * (2 * u3 - 3 * u2 + 1) + d0 * (u3 - 2 * u2 + u) + v1 * (3 * u2 - 2 * u3) + d1 * (u3 - u2);
        }
        m_pValues[First + o] = v;
    }
}

static_assert(sizeof(fx_linear_key) <= FX_CONTROLLER_BYTES && sizeof(fx_smooth_key) <= FX_CONTROLLER_BYTES);

static fx_controller* fx_MakeLinearKey(void* p) { return new (p) fx_linear_key; }
static fx_controller* fx_MakeSmoothKey(void* p) { return new (p) fx_smooth_key; }

void fx_RegisterControllers()
{
    fx_mgr::RegisterControllerType("LINEAR KEY", fx_MakeLinearKey, 1);
    fx_mgr::RegisterControllerType("SMOOTH KEY", fx_MakeSmoothKey, 2);
}

// ---- element base ------------------------------------------------------------------

void fx_element::Init(const fx_record& Record, f32* pValues)
{
    m_Record = Record;
    m_pValues = pValues;
    // Parameters 0-2 are scale, 3-5 rotation, 6-8 translation, 9-12 colour. Words 4-16 hold a
    // value index for each, or -1 to use the constant in words 17-29.
    for (s32 i = 0; i < 13; i++)
    {
        s32 Index = Record.S(4 + i);
        m_Param[i] = Index != -1 ? pValues[Index] : Record.F(17 + i);
    }
    m_InstanceColor = qcolor(255, 255, 255, 255);
    m_bColorDirty = true;
    m_L2W.Identity();
    m_Box.Clear();
    m_bL2WCached = false;
}

// Suspension counts as finished here, so a suspended instance neither steps nor draws elements
// that keep this test.
bool fx_element::IsFinished(fx_instance& Instance)
{
    return Instance.IsSuspended() || Instance.GetTime() >= EndTime();
}

static u8 fx_Channel(u8 c, f32 p)
{
    // The negated test also sends NaN to 0, so the conversion to an integer stays in range. A
    // channel of 255 at 0.5 gives 127, as the fraction is dropped.
    if (!(p > 0.0f))
        p = 0.0f;
    if (p > 1.0f)
        p = 1.0f;
    return static_cast<u8>(static_cast<s32>(c * p));
}

void fx_element::UpdateDerived()
{
    m_FinalColor.R = fx_Channel(m_InstanceColor.R, m_Param[9]);
    m_FinalColor.G = fx_Channel(m_InstanceColor.G, m_Param[10]);
    m_FinalColor.B = fx_Channel(m_InstanceColor.B, m_Param[11]);
    m_FinalColor.A = fx_Channel(m_InstanceColor.A, m_Param[12]);
}

const matrix4& fx_element::GetL2W(fx_instance& Instance)
{
    const matrix4& I = Instance.GetL2W();
    // Only the first nine parameters are compared, so a colour change does not force a rebuild.
    // The instance matrix is part of the key because a master's elements are drawn with the
    // transforms of different proxies.
    if (!m_bL2WCached || std::memcmp(m_L2WParams, m_Param, sizeof(m_L2WParams)) != 0 ||
        std::memcmp(&m_L2WInstance, &I, sizeof(matrix4)) != 0)
    {
        matrix4 E;
        fx_BuildL2W(E, vector3(m_Param[0], m_Param[1], m_Param[2]), radian3(m_Param[3], m_Param[4], m_Param[5]),
                    vector3(m_Param[6], m_Param[7], m_Param[8]));
        m_L2WCached = I * E;
        std::memcpy(m_L2WParams, m_Param, sizeof(m_L2WParams));
        m_L2WInstance = I;
        m_bL2WCached = true;
    }
    m_L2W = m_L2WCached;
    return m_L2W;
}

void fx_element::SetColor(const qcolor& Color)
{
    m_InstanceColor = Color;
    m_bColorDirty = true;
}

// Refreshes just the parameters driven by controllers; constants keep what Init stored. A driven
// colour marks the tint dirty even if its value did not change.
void fx_element::UpdateParameters()
{
    for (s32 i = 0; i < 13; i++)
    {
        s32 Index = m_Record.S(4 + i);
        if (Index != -1)
        {
            m_Param[i] = m_pValues[Index];
            if (i >= 9)
                m_bColorDirty = true;
        }
    }
}

u32 fx_element::BlendFlags() const
{
    u32 f = 0;
    if (m_Record.S(3) > 0)
        f |= DRAW_BLEND_ADD;
    else if (m_Record.S(3) < 0)
        f |= DRAW_BLEND_SUB;
    if (m_Record.S(2) == 0)
        f |= DRAW_NO_ZBUFFER;
    return f;
}

// ---- instances ---------------------------------------------------------------------

static size_t fx_Align(size_t n) { return (n + 15) & ~size_t(15); }

// The offsets must follow fx_InstanceBytes step for step, since that sum sizes the block. Returns
// null when the allocation fails.
fx_instance* fx_instance::Create(fx_definition& Def)
{
    u8* pBlock = static_cast<u8*>(q_malloc(static_cast<s32>(Def.InstanceBytes)));
    if (!pBlock)
        return nullptr;
    fx_instance* p = new (pBlock) fx_instance;
    size_t Off = fx_Align(sizeof(fx_instance));
    p->m_Flags = Def.Flags;
    p->m_pDef = &Def;
    p->m_L2W.Identity();
    p->m_pValues = reinterpret_cast<f32*>(pBlock + Off);
    for (s32 i = 0; i < Def.ValueCount; i++)
        p->m_pValues[i] = 0.0f;
    Off = fx_Align(Off + sizeof(f32) * Def.ValueCount);
    p->m_ppControllers = reinterpret_cast<fx_controller**>(pBlock + Off);
    Off = fx_Align(Off + sizeof(void*) * Def.ControllerCount);
    for (s32 i = 0; i < Def.ControllerCount; i++)
    {
        fx_controller* c = fx_ControllerFactory(Def.pControllerTypes[i])(pBlock + Off);
        Off += FX_CONTROLLER_BYTES;
        p->m_ppControllers[i] = c;
        c->Init(Def.pControllers[i], p->m_pValues);
        // Evaluated before the elements are built, so their Init already reads the values for time
        // 0.
        c->Evaluate(c->LocalTime());
    }
    p->m_ppElements = reinterpret_cast<fx_element**>(pBlock + Off);
    Off = fx_Align(Off + sizeof(void*) * Def.ElementCount);
    for (s32 i = 0; i < Def.ElementCount; i++)
    {
        fx_element* e = fx_ElementFactory(Def.pElementTypes[i])(pBlock + Off);
        Off += fx_Align(Def.pElementSizes[i]);
        p->m_ppElements[i] = e;
        e->Init(Def.pElements[i], p->m_pValues);
    }
    return p;
}

size_t fx_InstanceBytes(const fx_definition& Def)
{
    size_t Off = fx_Align(sizeof(fx_instance));
    Off = fx_Align(Off + sizeof(f32) * Def.ValueCount);
    Off = fx_Align(Off + sizeof(void*) * Def.ControllerCount);
    Off += FX_CONTROLLER_BYTES * Def.ControllerCount;
    Off = fx_Align(Off + sizeof(void*) * Def.ElementCount);
    for (s32 i = 0; i < Def.ElementCount; i++)
        Off += fx_Align(Def.pElementSizes[i]);
    return Off;
}

// A proxy has no values, controllers or elements of its own: those pointers stay null. The handle
// count on the master rises by one for it.
fx_instance* fx_instance::CreateProxy(fx_definition& Def, fx_instance& Master)
{
    void* pBlock = q_malloc(sizeof(fx_instance));
    if (!pBlock)
        return nullptr;
    fx_instance* p = new (pBlock) fx_instance;
    p->m_Flags = Def.Flags | 1u;
    p->m_pDef = &Def;
    p->m_pMaster = &Master;
    p->m_L2W.Identity();
    Master.m_HandleCount++;
    return p;
}

void fx_instance::Destroy()
{
    // Only a full instance owns controllers and elements. They were placed in the block by hand,
    // so their destructors are called by hand before the single free.
    if (!m_pMaster)
    {
        for (s32 i = 0; i < m_pDef->ElementCount; i++)
            m_ppElements[i]->~fx_element();
        for (s32 i = 0; i < m_pDef->ControllerCount; i++)
            m_ppControllers[i]->~fx_controller();
    }
    this->~fx_instance();
    q_free(this);
}

f32 fx_instance::GetTime() const { return m_pMaster ? m_pMaster->m_Time : m_Time; }
bool fx_instance::IsSuspended() const { return m_pMaster ? m_pMaster->m_bSuspended : m_bSuspended; }
bool fx_instance::IsFinished() const { return m_pMaster ? m_pMaster->m_bFinished : m_bFinished; }

const matrix4& fx_instance::GetL2W()
{
    if (m_bL2WDirty)
    {
        fx_BuildL2W(m_L2W, m_Scale, m_Rotation, m_Position);
        m_bL2WDirty = false;
    }
    return m_L2W;
}

qbitmap* fx_instance::GetTexture(s32 Index) const
{
    if (Index < 0 || Index >= m_pDef->TextureCount)
        return nullptr;
    return m_pDef->pBitmap0[Index];
}

void fx_instance::AdvanceLogic(f32 dt)
{
    if (m_pMaster)
    {
        // The proxy's box derives from the master's, so it goes stale even when another proxy has
        // already stepped the master.
        m_bBoxDirty = true;
        // The master advances once per frame, at the first proxy advance.
        if (!(m_pMaster->m_Flags & (1u << 30)))
        {
            m_pMaster->m_Flags |= 1u << 30;
            m_pMaster->AdvanceFull(dt);
        }
        return;
    }
    AdvanceFull(dt);
}

void fx_instance::AdvanceFull(f32 dt)
{
    if (m_bFinished)
        return;
    m_bBoxDirty = true;
    for (s32 i = 0; i < m_pDef->ControllerCount; i++)
        m_ppControllers[i]->Advance(dt);
    // Counts elements past their end in this step. Those not yet started are not counted, so a
    // late element keeps the instance alive; a definition with no elements finishes on its first
    // step.
    s32 Done = 0;
    for (s32 i = 0; i < m_pDef->ElementCount; i++)
    {
        fx_element* e = m_ppElements[i];
        if (e->StartTime() > m_Time)
            continue;
        if (e->IsFinished(*this))
        {
            Done++;
            continue;
        }
        e->UpdateParameters();
        e->AdvanceLogic(*this, dt);
    }
    // The clock moves last: start and end tests above see the time at the beginning of the step,
    // while the controllers are already at its end.
    m_Time += dt;
    if (Done == m_pDef->ElementCount)
        m_bFinished = true;
}

void fx_instance::Render()
{
    if (m_pMaster)
        m_pMaster->RenderAs(*this);
    else
        RenderAs(*this);
}

// Runs on the instance that owns the elements; Drawer supplies transform and colour and is the
// same object unless a proxy is drawn.
void fx_instance::RenderAs(fx_instance& Drawer)
{
    for (s32 i = 0; i < m_pDef->ElementCount; i++)
    {
        fx_element* e = m_ppElements[i];
        if (Drawer.m_bColorChanged)
            e->SetColor(Drawer.m_Color);
        if (m_Time >= e->StartTime() && !e->IsFinished(Drawer))
        {
            if (e->m_bColorDirty)
            {
                e->UpdateDerived();
                e->m_bColorDirty = false;
            }
            e->Render(Drawer);
        }
    }
    Drawer.m_bColorChanged = false;
}

void fx_instance::Restart()
{
    if (m_pMaster)
    {
        m_bBoxDirty = true;
        m_pMaster->Restart();
        return;
    }
    m_Time = 0;
    m_bFinished = false;
    m_bSuspended = false;
    m_bBoxDirty = true;
    m_Box.Clear();
    for (s32 i = 0; i < m_pDef->ControllerCount; i++)
    {
        fx_controller* c = m_ppControllers[i];
        // Init recomputes rate, cycle and phase from the kept record, which rewinds the
        // controller; Evaluate then puts the time 0 results back into the value array.
        c->Init(c->m_Record, m_pValues);
        c->Evaluate(c->LocalTime());
    }
    for (s32 i = 0; i < m_pDef->ElementCount; i++)
        m_ppElements[i]->Reset();
}

void fx_instance::SetSuspended(bool bOn)
{
    if (m_pMaster)
    {
        m_pMaster->SetSuspended(bOn);
        return;
    }
    if (!m_bSuspended && bOn)
        m_bSuspended = true;
    else if (m_bSuspended && !bOn)
    {
        // Resuming a finished instance plays it again from the start, and Restart clears the
        // suspended flag itself.
        if (m_bFinished)
            Restart();
        else
            m_bSuspended = false;
    }
}

const bbox& fx_instance::GetBounds()
{
    if (!m_bBoxDirty)
        return m_Box;
    if (m_pMaster)
    {
        m_Box = fx_TransformBox(m_pMaster->GetBounds(), GetL2W());
        m_bBoxDirty = false;
        return m_Box;
    }
    m_Box.Clear();
    for (s32 i = 0; i < m_pDef->ElementCount; i++)
        m_Box.Union(m_ppElements[i]->GetBox());
    // A box still inverted on all axes means no element supplied an extent; the bounds then shrink
    // to the instance's position.
    if (m_Box.Min.x > m_Box.Max.x && m_Box.Min.y > m_Box.Max.y && m_Box.Min.z > m_Box.Max.z)
        m_Box.Set(m_Position, m_Position);
    m_bBoxDirty = false;
    return m_Box;
}
