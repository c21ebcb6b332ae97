// Lights: set-up from names and values, the flicker, the falloffs the
// lighting manager asks for, level data, editor properties, the debug drawing
// and the one-shot light's colour ramp.
#include "Support/Render/Light/Light.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/GameLib/LightingMgr.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_math.h"
#include "q_plus.h"
#include "q_random.h"
#include "q_time.h"

#include <algorithm>
#include <cmath>

namespace
{
// The common time origin of every flicker, taken when the first light flickers.
bool s_LightFlickerStarted = false;
// Seconds on the flicker clock. It is subtracted while still f64, so the narrowing to f32 happens
// on a small number and keeps its fine steps.
f64 s_LightFlickerOrigin = 0.0;
light_clock_fn s_LightClock = nullptr;

f64 light_FlickerNow()
{
    return s_LightClock ? s_LightClock() : f64(q_GetTime()) / f64(q_GetTicksPerSecond());
}

struct light_target_prop
{
    const char* pName;
    u32 Bit;
};
// One table drives the listing, setting and reading of the target switches, so a new row appears
// in all three.
const light_target_prop s_LightTargetProps[] = {
    {"Light Player", LIGHT_TARGET_PLAYER},           {"Light NPC", LIGHT_TARGET_NPC},
    {"Light Internal", LIGHT_TARGET_INTERNAL},       {"Light Playsurfaces", LIGHT_TARGET_PLAY_SURFACE},
    {"Light Rigid Instances", LIGHT_TARGET_RIGID},
};

// Filled on the first call and kept. The order matters: GetProperty answers "Light Type" with
// m_Kind as the index, so 1 must stay "Point".
const qarray<qstring>& light_TypeChoices()
{
    static qarray<qstring> s_Choices;
    if (s_Choices.GetCount() == 0)
        for (const char* p : {"None", "Point", "Cone"})
            s_Choices.Append(qstring(p));
    return s_Choices;
}

bbox light_Cube(const vector3& Centre, f32 Half)
{
    return bbox(Centre - vector3(Half, Half, Half), Centre + vector3(Half, Half, Half));
}

// Clamped before the cast, because converting a float outside 0..255 to u8 is undefined.
u8 light_Channel(f32 v) { return u8(std::clamp(v, 0.0f, 255.0f)); }
} // namespace

// Install the clock before the first light flickers, since the common origin is taken once, from
// the clock in force at that moment.
void light_SetFlickerClock(light_clock_fn Clock)
{
    s_LightClock = Clock;
}

light_object::light_object(s32 TypeId)
    : m_FlickerPos(0, 0, 0), m_Colour(255, 255, 255, 255), m_Intensity(1.0f), m_AttenStart(0.0f), m_AttenEnd(200.0f),
      m_FlickerSpeed(10.0f), m_FlickerAmp(15.0f), m_FlickerJitter(5.0f), m_GatherStamp(-1), m_FlickerPhase(0.0f),
      m_TargetMask(LIGHT_DEFAULT_TARGETS), m_Kind(1), m_Channels(1), m_bOn(TRUE), m_bDynamic(FALSE),
      m_bFlicker(FALSE), m_bAmbient(FALSE)
{
    m_TypeId = u8(TypeId);
    m_FlagsA |= OBJECT_FLAG_A_MARKER;
    // The half size matches the initial m_AttenEnd of 200; Setup and SetAttenEnd keep the two
    // equal afterwards.
    m_LocalBBox = light_Cube(vector3(0, 0, 0), 200.0f);
    m_SpatialClass = LIGHT_SPATIAL_LIST;
    // Lights survive the restore of a saved state.
    m_FlagsC |= OBJECT_FLAG_C_CARRIED_PROP;
}

light_object::~light_object() = default;

void light_object::OnKill()
{
    // Runs before the base class handles the kill, while m_WorldBBox still tells which area the
    // light covered.
    g_LightingMgr.TouchObjects(m_WorldBBox);
    object::OnKill();
}

// Flags count only when the underscore is second or third from the end: "lamp_DF" sets both,
// "lamp_DFX" sets none. The third place is tried first, so "a__D" reports the second underscore as
// unknown and still takes D. A null name leaves both flags off.
void light_object::ParseName(const char* pName, qbool* pDynamic, qbool* pFlicker)
{
    *pDynamic = FALSE;
    *pFlicker = FALSE;
    const s32 n = pName ? q_strlen(pName) : 0;
    const char* pLetters = nullptr;
    if (n >= 3 && pName[n - 3] == '_')
        pLetters = pName + n - 2;
    else if (n >= 2 && pName[n - 2] == '_')
        pLetters = pName + n - 1;
    if (!pLetters)
        return;
    for (const char* p = pLetters; *p; p++)
    {
        // Upper-cased for the comparison, so "lamp_d" works like "lamp_D"; the message shows the
        // letter as written.
        const char c = (*p >= 'a' && *p <= 'z') ? char(*p - 'a' + 'A') : *p;
        if (c == 'D')
            *pDynamic = TRUE;
        else if (c == 'F')
            *pFlicker = TRUE;
        else
            q_DebugMsg("Found Unknown token '%c' parsing Light Name: \"%s\"\n", *p, pName);
    }
}

void light_object::Setup(const char* pName, const vector3& Position, u32 ColorARGB, f32 Intensity, f32 AttenStart,
                         f32 AttenEnd, s32 Dynamic, s32 Flicker, u32 TargetAttr, u8 LightChannel)
{
    SetName(pName);
    m_Kind = 1;
    m_Colour = qcolor(ColorARGB);
    m_Intensity = Intensity;
    // Start is at least 1 and end at least one more, which keeps the falloff span positive: a
    // start of 0 with an end of 0.5 becomes 1 and 2.
    m_AttenStart = std::max(AttenStart, 1.0f);
    m_AttenEnd = std::max(AttenEnd, m_AttenStart + 1.0f);
    qbool bDynamic = Dynamic ? TRUE : FALSE, bFlicker = Flicker ? TRUE : FALSE;
    // The line above has already turned -1 into TRUE, but ParseName overwrites both flags, so the
    // Flicker argument is ignored in this case.
    if (Dynamic == -1)
        ParseName(pName, &bDynamic, &bFlicker);
    m_bDynamic = bDynamic;
    SetFlicker(bFlicker);
    ResetFlicker();
    m_LocalBBox = light_Cube(vector3(0, 0, 0), m_AttenEnd);
    m_TargetMask = TargetAttr;
    m_Channels = LightChannel;
    // Uses the world box held before the Move below, so objects lit from the former place are lit
    // again.
    if (m_bDynamic)
        g_LightingMgr.TouchObjects(m_WorldBBox);
    Move(Position, FALSE);
}

// Changes only the range and the local box. A caller that needs the light placed again with its
// new reach follows with Move, and m_AttenStart has to be kept below the end separately, as
// SetProperty does.
void light_object::SetAttenEnd(f32 End)
{
    m_AttenEnd = std::max(End, 1.0f);
    m_LocalBBox = light_Cube(vector3(0, 0, 0), m_AttenEnd);
}

void light_object::SetFlicker(qbool bOn)
{
    m_bFlicker = bOn ? TRUE : FALSE;
    ResetFlicker();
}

void light_object::ResetFlicker()
{
    if (m_bFlicker)
    {
        // A random phase keeps lights with equal settings from swaying in step.
        m_FlickerPhase = q_frand(0.0f, 1000.0f);
        m_FlickerPos = m_Position;
    }
    // Wakes the logic even for a steady light: its next OnAdvanceLogic copies the position into
    // m_FlickerPos and then switches the logic off again.
    SetLogicOff(FALSE);
}

vector3 light_object::GetLightPos() { return m_bFlicker ? m_FlickerPos : m_Position; }

void light_object::OnAdvanceLogic(f32)
{
    qcontext Scope("light::OnAdvanceLogic");
    const vector3 P = m_Position;
    if (!m_bFlicker)
    {
        // A steady light needs no further steps, so it sleeps until ResetFlicker wakes it.
        SetLogicOff(TRUE);
        m_FlickerPos = P;
        return;
    }
    if (!s_LightFlickerStarted)
    {
        s_LightFlickerStarted = true;
        s_LightFlickerOrigin = light_FlickerNow();
    }
    // Varies the sway by place. Coordinates summing to 2500 give k = 500 and s = 0.25, so the
    // three axes run at 1.25, 1.75 and 1.65 times the base rate. A negative sum gives a negative
    // k, and s stays between -0.5 and 0.5.
    const s32 k = s32(P.z + P.y + P.x) % 1000;
    const f32 s = f32(k) * 0.001f * 0.5f;
    const f32 t = f32(light_FlickerNow() - s_LightFlickerOrigin);
    const f32 f = (t + m_FlickerPhase) * m_FlickerSpeed + P.x;
    // Each step starts again from the fixed position P, so the sway and the jitter added below do
    // not build up into a drift. With the initial values, 15 of sway and 5 of jitter, an axis
    // stays within about 20 of P.
    m_FlickerPos.x = q_sin((s + 1.0f) * f) * m_FlickerAmp + P.x;
    m_FlickerPos.y = q_sin((s + 1.5f) * f) * m_FlickerAmp + P.y;
    m_FlickerPos.z = q_cos((s + 1.4f) * f) * m_FlickerAmp + P.z;
    m_FlickerPos.x += q_frand(-m_FlickerJitter, m_FlickerJitter);
    m_FlickerPos.y += q_frand(-m_FlickerJitter, m_FlickerJitter);
    m_FlickerPos.z += q_frand(-m_FlickerJitter, m_FlickerJitter);
}

void light_object::GetAttenuation(f32* pK0, f32* pK1, f32* pK2, f32* pBase, f32* pScale) const
{
    f32 k0, k1, k2;
    g_LightingMgr.GetAttenuation(m_Intensity, m_AttenEnd, &k0, &k1, &k2);
    const f32 R = m_AttenEnd;
    // The raw curve's value at the range limit. Subtracting it makes the falloff reach 0 there,
    // and the scale stretches the rest back. With a base of 0.2 the scale is 1.25, so a raw value
    // of 0.6 becomes (0.6 - 0.2) * 1.25 = 0.5.
    const f32 Base = 1.0f / (k0 + k1 * R + k2 * R * R);
    *pK0 = k0;
    *pK1 = k1;
    *pK2 = k2;
    *pBase = Base;
    *pScale = 1.0f / (1.0f - Base);
}

// Measures from m_Position, not the flickered position, and does not look at m_bOn. Beyond
// m_AttenEnd the factor is 0 and the colour is all zero, alpha included.
f32 light_object::GetColorAtPoint(const vector3& Point, qcolor* pOut) const
{
    const f32 d = (Point - m_Position).Length();
    f32 Factor = 0.0f;
    if (d <= m_AttenEnd)
    {
        f32 k0, k1, k2, Base, Scale;
        GetAttenuation(&k0, &k1, &k2, &Base, &Scale);
        Factor = std::clamp((1.0f / (k0 + k1 * d + k2 * d * d) - Base) * Scale, 0.0f, 1.0f);
    }
    // Alpha is scaled like the colour, and fractions are cut off: 255 at a factor of 0.5 gives
    // 127.
    if (pOut)
        *pOut = qcolor(u8(m_Colour.R * Factor), u8(m_Colour.G * Factor), u8(m_Colour.B * Factor),
                       u8(m_Colour.A * Factor));
    return Factor;
}

f32 light_object::GetColorForBox(const bbox& Box, qcolor* pOut) const
{
    f32 d2 = 0.0f;
    for (s32 i = 0; i < 3; i++)
    {
        const f32 v = m_Position[i];
        // Distance outside the box on one axis: with a minimum of 10 and the light at 4 it is 6.
        // It is 0 between the faces, so a light inside the box has distance 0.
        const f32 o = v < Box.Min[i] ? Box.Min[i] - v : (v > Box.Max[i] ? v - Box.Max[i] : 0.0f);
        d2 += o * o;
    }
    const f32 d = std::sqrt(d2);
    // AttenStart stays below AttenEnd (set-up and property edits keep it so), so the span is never 0.
    const f32 Span = std::max(m_AttenEnd - m_AttenStart, 1.0f);
    // Intensity multiplies before the clamp, so a strong light stays at full factor further out.
    // With start 50, end 250, distance 200 and intensity 2: (1 - 150 / 200) * 2 = 0.5.
    const f32 Factor = std::clamp((1.0f - (d - m_AttenStart) / Span) * m_Intensity, 0.0f, 1.0f);
    if (pOut)
        *pOut = qcolor(u8(m_Colour.R * Factor), u8(m_Colour.G * Factor), u8(m_Colour.B * Factor),
                       u8(m_Colour.A * Factor));
    return Factor;
}

// The floats run from 0 to 255, not 0 to 1, and are whole numbers because they pass through a
// qcolor.
void light_object::GetColourAt(const vector3& Point, f32* pRGBA) const
{
    qcolor C;
    GetColorAtPoint(Point, &C);
    pRGBA[0] = C.R;
    pRGBA[1] = C.G;
    pRGBA[2] = C.B;
    pRGBA[3] = C.A;
}

void light_object::OnExport(bin_out& Out)
{
    Out.AddString("Name", GetName());
    Out.AddS32("Kind", m_Kind);
    Out.AddField("Color:dddd", s32(m_Colour.R), s32(m_Colour.G), s32(m_Colour.B), s32(m_Colour.A));
    Out.AddF32("Intensity", m_Intensity);
    Out.AddVector3("Pos", m_Position);
    Out.AddF32("FlickerAmp", m_FlickerAmp);
    Out.AddF32("FlickerJitter", m_FlickerJitter);
    Out.AddF32("FlickerSpeed", m_FlickerSpeed);
    Out.AddF32("AttenStart", m_AttenStart);
    Out.AddF32("AttenEnd", m_AttenEnd);
    Out.AddS32("Dynamic", m_bDynamic ? 1 : 0);
    // Written as 2 when on; OnImport accepts any value but 0, so the two agree.
    Out.AddS32("Flicker", m_bFlicker ? 2 : 0);
    Out.AddS32("TargetAttr", s32(m_TargetMask));
    Out.AddS32("LightChannel", s32(m_Channels));
    Out.AddEndLine();
}

// Record keys (no object base fields): "Name" (s), "Kind" (d), "Color" (4 d:
// R, G, B, A), "Intensity" (f), "Pos" (3 f), "FlickerAmp", "FlickerJitter",
// "FlickerSpeed", "AttenStart", "AttenEnd" (f), "Dynamic" (d), "Flicker" (d,
// non-zero is on), "TargetAttr" (d), "LightChannel" (d). The flicker values
// are taken as they are; the rest sets the light up only when Kind is 1.
void light_object::OnImport(bin_in& In)
{
    qcontext Scope("light::OnImport");
    // Read ahead of the Kind test and straight into the fields, because Setup takes no flicker
    // values.
    In.GetF32("FlickerAmp", m_FlickerAmp);
    In.GetF32("FlickerJitter", m_FlickerJitter);
    In.GetF32("FlickerSpeed", m_FlickerSpeed);
    char Name[LIGHT_NAME_SIZE];
    if (!In.GetString("Name", Name, LIGHT_NAME_SIZE))
        q_strcpy(Name, g_ObjectNoName);
    // Starts at 0 rather than m_Kind, so a light is not set up unless the record itself supplies a
    // 1.
    s32 Kind = 0;
    In.GetS32("Kind", Kind);
    if (Kind != 1)
        return;
    s32 RGBA[4] = {m_Colour.R, m_Colour.G, m_Colour.B, m_Colour.A};
    In.GetField("Color:dddd", &RGBA[0], &RGBA[1], &RGBA[2], &RGBA[3]);
    // The locals start from the present values, so a key that writes nothing leaves that setting
    // as it was.
    f32 Intensity = m_Intensity, Start = m_AttenStart, End = m_AttenEnd;
    vector3 Pos = m_Position;
    s32 Dynamic = m_bDynamic, Flicker = m_bFlicker, Target = s32(m_TargetMask), Channel = m_Channels;
    In.GetF32("Intensity", Intensity);
    In.GetVector3("Pos", Pos);
    In.GetF32("AttenStart", Start);
    In.GetF32("AttenEnd", End);
    In.GetS32("Dynamic", Dynamic);
    In.GetS32("Flicker", Flicker);
    In.GetS32("TargetAttr", Target);
    In.GetS32("LightChannel", Channel);
    const qcolor C(static_cast<u8>(RGBA[0]), static_cast<u8>(RGBA[1]), static_cast<u8>(RGBA[2]), static_cast<u8>(RGBA[3]));
    // Dynamic is reduced to 0 or 1, so a stored -1 cannot make Setup take the flags from the name.
    Setup(Name, Pos, C.Get(), Intensity, Start, End, Dynamic ? 1 : 0, Flicker ? 1 : 0, u32(Target), u8(Channel));
}

void light_object::Render()
{
    if (!m_bOn || (m_Kind != 0 && m_Kind != 1))
        return;
    // The small sphere marks the place, red for dynamic and yellow for static; the second shows
    // the range in the light's own colour.
    draw_Sphere(m_Position, 20.0f, m_bDynamic ? qcolor(255, 0, 0, 255) : qcolor(255, 255, 0, 255));
    draw_Sphere(m_Position, m_AttenEnd, m_Colour);
}

void light_object::CheckCollision() {}

void light_object::OnObjectActivate()
{
    object::OnObjectActivate();
    // A static light changes no lighting on activation or deactivation; a dynamic one has its
    // surroundings lit again both times.
    if (m_bDynamic)
        g_LightingMgr.TouchObjects(m_WorldBBox);
}

void light_object::OnObjectDeactivate()
{
    object::OnObjectDeactivate();
    if (m_bDynamic)
        g_LightingMgr.TouchObjects(m_WorldBBox);
}

void light_object::EnumerateProperties(prop_enum& List)
{
    const char* pName = GetName();
    // An object with exactly this name offers its colour alone, without the base class's
    // properties.
    if (pName && q_strcmp(pName, "Ambient Light") == 0)
    {
        if (!prop_IsSavedOnly())
            List.AddColor("Color", 0x02);
        return;
    }
    object::EnumerateProperties(List);
    if (prop_IsSavedOnly())
        return;
    List.AddEnum("Light Type", light_TypeChoices(), 0x02);
    List.AddInt("Light Channel", 0x02, 0, -1);
    List.AddColor("Color", 0x02);
    List.AddFloat("Intensity", 0x02, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
    List.AddFloat("Attenuation Start", 0x08, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
    for (const char* p : {"Attenuation End", "Flicker Amp", "Flicker Jitter", "Flicker Speed"})
        List.AddFloat(p, 0x02, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
    List.AddBool("Dynamic", 0x02);
    List.AddBool("Flicker", 0x02);
    for (const light_target_prop& P : s_LightTargetProps)
        List.AddBool(P.pName, 0x02);
    List.AddBool("Ambient", 0x02);
}

// Tries the light's own names first and passes the rest to the base class. The number and switch
// branches test Query.Kind before storing, so a value of the wrong kind returns FALSE and changes
// nothing.
qbool light_object::SetProperty(const char* pName, const prop_query& Query)
{
    if (!pName)
        return FALSE;
    // Accepts "Color" itself or a part of it after a backslash, but not a longer word such as
    // "Colors".
    if (q_strncmp(pName, "Color", 5) == 0 && (pName[5] == 0 || pName[5] == '\\'))
        return prop_query::ApplyColor(pName, Query, "Color", &m_Colour);
    if (q_strcmp(pName, "Light Type") == 0)
    {
        if (Query.Kind != PROP_TYPE_INT && Query.Kind != PROP_TYPE_ENUM)
            return FALSE;
        m_Kind = 1;
        return TRUE;
    }
    if (q_strcmp(pName, "Intensity") == 0)
    {
        if (Query.Kind != PROP_TYPE_FLOAT)
            return FALSE;
        const f32 v = Query.Data.Float;
        // The tests are negated so that a NaN ends up as 0 instead of passing through; 5 becomes 3
        // and -1 becomes 0.
        SetIntensity(!(v > 0.0f) ? 0.0f : (!(v < 3.0f) ? 3.0f : v));
        return TRUE;
    }
    if (q_strcmp(pName, "Attenuation Start") == 0)
        return TRUE;
    if (q_strcmp(pName, "Attenuation End") == 0)
    {
        if (Query.Kind != PROP_TYPE_FLOAT)
            return FALSE;
        const f32 v = Query.Data.Float;
        // Zero, negative and NaN inputs all arrive as 0, which SetAttenEnd raises to 1. The start
        // follows below: with a start of 100, a new end of 60 moves it to 59.
        SetAttenEnd(!(v > 0.0f) ? 0.0f : (!(v < PROP_FLOAT_MAX) ? PROP_FLOAT_MAX : v));
        // AttenStart stays below AttenEnd, so the box falloff never divides by zero.
        if (m_AttenStart > m_AttenEnd - 1.0f)
            m_AttenStart = std::max(m_AttenEnd - 1.0f, 0.0f);
        // Moves to the same spot because SetAttenEnd changed only the local box.
        Move(m_Position, FALSE);
        return TRUE;
    }
    struct light_float_prop
    {
        const char* pName;
        f32* pValue;
    } Floats[] = {{"Flicker Amp", &m_FlickerAmp}, {"Flicker Jitter", &m_FlickerJitter}, {"Flicker Speed", &m_FlickerSpeed}};
    for (const light_float_prop& F : Floats)
        if (q_strcmp(pName, F.pName) == 0)
        {
            if (Query.Kind != PROP_TYPE_FLOAT)
                return FALSE;
            *F.pValue = std::max(Query.Data.Float, 0.0f);
            return TRUE;
        }
    // The null entry marks Flicker, which cannot be stored directly: it needs a new phase and its
    // logic awake.
    qbool* pBools[3] = {&m_bDynamic, &m_bAmbient, nullptr};
    const char* pBoolNames[3] = {"Dynamic", "Ambient", "Flicker"};
    for (s32 i = 0; i < 3; i++)
        if (q_strcmp(pName, pBoolNames[i]) == 0)
        {
            if (Query.Kind != PROP_TYPE_BOOL)
                return FALSE;
            if (pBools[i])
                *pBools[i] = Query.Data.Bool ? TRUE : FALSE;
            else
            {
                SetFlicker(Query.Data.Bool);
                ResetFlicker();
            }
            return TRUE;
        }
    for (const light_target_prop& P : s_LightTargetProps)
        if (q_strcmp(pName, P.pName) == 0)
        {
            if (Query.Kind != PROP_TYPE_BOOL)
                return FALSE;
            m_TargetMask = Query.Data.Bool ? (m_TargetMask | P.Bit) : (m_TargetMask & ~P.Bit);
            return TRUE;
        }
    if (q_strcmp(pName, "Light Channel") == 0)
    {
        if (Query.Kind != PROP_TYPE_INT)
            return FALSE;
        // Takes a channel number and replaces the whole mask: 3 gives bit value 8, and 9 is
        // clamped to 7, giving 128.
        m_Channels = u8(1u << std::clamp(Query.Data.Int, 0, 7));
        return TRUE;
    }
    // Copied before the base class can move the light, so a position change lights both the area
    // left and the area entered.
    const bbox OldBox = m_WorldBBox;
    const qbool bHandled = object::SetProperty(pName, Query);
    if (q_strcmp(pName, "Position") == 0)
    {
        g_LightingMgr.TouchObjects(OldBox);
        g_LightingMgr.TouchObjects(m_WorldBBox);
    }
    return bHandled;
}

qbool light_object::GetProperty(prop_query* pOut, const char* pName)
{
    if (!pOut || !pName)
        return FALSE;
    if (prop_query::AnswerColor(pName, *pOut, "Color", m_Colour))
        return TRUE;
    if (q_strcmp(pName, "Light Type") == 0)
    {
        pOut->Kind = PROP_TYPE_ENUM;
        pOut->Data.Int = m_Kind;
        return TRUE;
    }
    // Copies of the present values, built anew on each call; SetProperty's table holds pointers
    // instead because it writes.
    struct light_float_answer
    {
        const char* pName;
        f32 Value;
    } Floats[] = {{"Intensity", m_Intensity},         {"Flicker Amp", m_FlickerAmp},
                  {"Flicker Jitter", m_FlickerJitter}, {"Flicker Speed", m_FlickerSpeed},
                  {"Attenuation Start", m_AttenStart}, {"Attenuation End", m_AttenEnd}};
    for (const light_float_answer& F : Floats)
        if (q_strcmp(pName, F.pName) == 0)
        {
            pOut->SetFloat(F.Value);
            return TRUE;
        }
    struct light_bool_answer
    {
        const char* pName;
        qbool Value;
    } Bools[] = {{"Dynamic", m_bDynamic}, {"Flicker", m_bFlicker}, {"Ambient", m_bAmbient}};
    for (const light_bool_answer& B : Bools)
        if (q_strcmp(pName, B.pName) == 0)
        {
            pOut->SetBool(B.Value);
            return TRUE;
        }
    for (const light_target_prop& P : s_LightTargetProps)
        if (q_strcmp(pName, P.pName) == 0)
        {
            pOut->SetBool((m_TargetMask & P.Bit) ? TRUE : FALSE);
            return TRUE;
        }
    if (q_strcmp(pName, "Light Channel") == 0)
    {
        // The editor shows one channel number, so a mask with several bits answers with its
        // lowest: bits 1 and 3 give 1. An empty mask answers 0.
        s32 Lowest = 0;
        for (s32 b = 0; b < 8; b++)
            if (m_Channels & (1u << b))
            {
                Lowest = b;
                break;
            }
        pOut->SetInt(Lowest);
        return TRUE;
    }
    return object::GetProperty(pOut, pName);
}

//------------------------------------------------------------------------------
// One-shot lights.

one_shot_light::one_shot_light() : light_object(ONESHOT_LIGHT_TYPE_ID) {}

one_shot_light::~one_shot_light()
{
    // Objects the light reached are lit again without it. The cube is built from position and
    // range, not from the stored world box.
    g_LightingMgr.TouchObjects(light_Cube(m_Position, m_AttenEnd));
}

void one_shot_light::Start(const char* pName, const vector3& Position, f32 Intensity, f32 Range, f32 Duration,
                           const qcolor& StartColour, const qcolor& EndColour)
{
    // Dynamic, without flicker, aimed at every target bit and on channel 0. The start distance of
    // 0 is raised to 1 by Setup.
    Setup(pName, Position, StartColour.Get(), Intensity, 0.0f, Range, 1, 0, 0xFFFFFFFFu, 1);
    m_TimeLeft = m_Duration = Duration;
    const f32 S[4] = {f32(StartColour.R), f32(StartColour.G), f32(StartColour.B), f32(StartColour.A)};
    const f32 E[4] = {f32(EndColour.R), f32(EndColour.G), f32(EndColour.B), f32(EndColour.A)};
    for (s32 i = 0; i < 4; i++)
    {
        m_Start[i] = S[i];
        // Kept as a float because a fading channel has a negative change: 200 to 50 is -150, which
        // a u8 could not hold.
        m_Change[i] = E[i] - S[i];
    }
    // Takes the light out of saving, since it lives only for its duration.
    m_FlagsC &= u8(~OBJECT_FLAG_C_SAVE);
}

void one_shot_light::OnAdvanceLogic(f32 DeltaTime)
{
    qcontext Scope("one_shot_light::OnAdvanceLogic");
    m_TimeLeft -= DeltaTime;
    // Written as a negated test so that a NaN time also ends the light. No relighting is needed
    // here, as the destructor does it.
    if (!(m_TimeLeft > 0.0f))
    {
        MarkForDestroy();
        return;
    }
    // Share of the duration already passed. With 0.5 left of 2 it is 0.75, so a channel going from
    // 200 to 40 stands at 200 - 160 * 0.75 = 80. The test guards the division against a zero
    // duration.
    const f32 u = m_Duration > 0.0f ? 1.0f - m_TimeLeft / m_Duration : 1.0f;
    m_Colour = qcolor(light_Channel(m_Start[0] + m_Change[0] * u), light_Channel(m_Start[1] + m_Change[1] * u),
                      light_Channel(m_Start[2] + m_Change[2] * u), light_Channel(m_Start[3] + m_Change[3] * u));
    Move(m_Position, FALSE);
    // Repeated at each step, since the colour has just changed and objects in range must pick it
    // up.
    g_LightingMgr.TouchObjects(light_Cube(m_Position, m_AttenEnd));
}
