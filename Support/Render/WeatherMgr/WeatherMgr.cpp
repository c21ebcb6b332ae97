// The weather manager: rain, its sound and splashes, storms and strikes, the
// flash patterns, the drop system and the saved state. The lightning bolts
// are in Lightning.cpp.
#include "Support/Render/WeatherMgr/WeatherMgr.h"

#include <cmath>
#include <cstring>

#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/Render/GameLib/LightingMgr.h"
#include "Support/Render/GameLib/WaterSplashMgr.h"
#include "Support/ObjectCore/Modifier/Modifier.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/WeatherMgr/WeatherCull.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Base/ScriptVM/vm_core.h"
#include "q_debug.h"
#include "q_math.h"
#include "q_matrix.h"
#include "q_random.h"

// Rain, storms and flashes are driven by two callers' rhythms: OnAdvanceLogic moves time in
// seconds, while PreSceneRender counts calls. Scripts and storms start effects by setting a target
// and handing the ramp to g_ModifierMgr, which is given the address of the float, so a ramp has to
// be removed before its float is reset or restored. CollectStormVolumes must run before storms can
// strike, since OnAdvanceLogic picks from the list it fills. Strikes go through LightningStrike,
// which starts the flash and, when the volume is in view, a bolt. World access goes through
// m_pEnv, whose default implementation is here too.
weather_mgr g_WeatherMgr;

namespace
{
// The constructor of g_WeatherMgr stores just the address of this object, and SetEnv falls back to
// it, so m_pEnv is not null.
weather_env s_WeatherDefaultEnv;
// Size of the stack array in OnAdvanceLogic. With 20 splashes a water at full rain, it also bounds
// one call to 64 x 20 = 1280 splashes.
constexpr s32 WEATHER_MAX_WATER = 64;
// Lifts a splash just above the top of the water's box, so that it does not lie in the same plane
// as the surface.
constexpr f32 WEATHER_SURFACE_RAISE = 0.5f;
// Bounds the restored storm intensity to 0..1000 and the reserved value to -1000..1000.
constexpr f32 WEATHER_SAVED_LIMIT = 1000.0f;

// One row per pattern, frames 0 to 29: 1 lights the scene.
const char* const s_FlashPatterns[WEATHER_FLASH_PATTERNS] = {
    "111000000000000000000000000000", "111000011100000000001100110000", "111110000111000000000000001110",
    "110011001100010000100000000000", "100011100100000000000000000000", "111111000011000011100000000000",
    "000000000000000000000000000000",
};

// A saved value is outside input: the stream's read gives 0 for one that is
// not finite, and it is bounded here.
f32 weather_SafeFloat(f32 v, f32 Min, f32 Max)
{
    return v < Min ? Min : (v > Max ? Max : v);
}
} // namespace

//------------------------------------------------------------------------------
// Default neighbours.

const view* weather_env::GetMainView() { return eng_GetActiveView(0); }

// Info is rebuilt on the stack for each object, so Fn must copy what it wants to keep, as
// CollectStormVolumes does with the guid and box.
void weather_env::ForEachVolume(void (*Fn)(const weather_volume_info& Info, void* pUser), void* pUser)
{
    // The depth returned here goes back to EndTypeLoop, so the two calls must stay paired; leaving
    // the loop by a return would skip the end call.
    s32 Depth = g_ObjMgr.StartTypeLoop(VOLUME_TYPE_ID);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0; Slot = g_ObjMgr.GetNextInTypeLoop())
    {
        object* p = g_ObjMgr.GetObjectBySlot(Slot, TRUE);
        if (!p)
            continue;
        weather_volume_info Info;
        Info.Guid = p->GetGuid();
        Info.pName = p->GetName();
        Info.Box = p->GetBBox();
        Fn(Info, pUser);
    }
    g_ObjMgr.EndTypeLoop(Depth);
}

// Stops as soon as Max objects are written, so which waters are kept in a crowded place depends on
// the object manager's order, not on distance. The loop is still closed through EndTypeLoop in
// that case.
s32 weather_env::GetWaterNear(const bbox& Box, object** pOut, s32 Max)
{
    s32 n = 0;
    s32 Depth = g_ObjMgr.StartTypeLoop(WATER_TYPE_ID);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0 && n < Max; Slot = g_ObjMgr.GetNextInTypeLoop())
    {
        object* p = g_ObjMgr.GetObjectBySlot(Slot, TRUE);
        if (p && p->GetBBox().Intersect(Box))
            pOut[n++] = p;
    }
    g_ObjMgr.EndTypeLoop(Depth);
    return n;
}

vector3 weather_env::GetRandomWaterPoint(object* pWater)
{
    // A real water answers through the object base's water hooks.
    const obj_water_hooks* pHooks = obj_GetWaterHooks();
    if (pHooks && pHooks->GetRandomPoint && pWater->GetType() == WATER_TYPE_ID)
    {
        vector3 P;
        pHooks->GetRandomPoint(pWater, P);
        return P;
    }
    // The point is picked in the local box and then transformed, so it follows a rotated water;
    // picking in the world box could land outside the water's own volume.
    const bbox& Local = pWater->GetLocalBBox();
    const vector3 Centre = (Local.Min + Local.Max) * 0.5f;
    const vector3 Half = (Local.Max - Local.Min) * 0.5f;
    // Three separate declarators fix the order of the random draws as z, y, x. Drawn as
    // constructor arguments, their order would be left to the compiler.
    const f32 z = q_frand(-1.0f, 1.0f), y = q_frand(-1.0f, 1.0f), x = q_frand(-1.0f, 1.0f);
    matrix4 L2W;
    pWater->GetL2W(&L2W);
    return L2W.Transform(Centre + vector3(Half.x * x, Half.y * y, Half.z * z));
}

void weather_env::MakeWaterSplash(object* pWater, const vector3& Point, const vector3& Velocity, u8 Alpha,
                                  f32 StartSize, f32 EndSize, f32 LifeTime)
{
    const obj_water_hooks* pHooks = obj_GetWaterHooks();
    if (pHooks && pWater->GetType() == WATER_TYPE_ID)
    {
        pHooks->MakeSplash(pWater, Point, Velocity, Alpha, StartSize, EndSize, LifeTime);
        return;
    }
    // Still water: its surface is the top of its world box.
    const vector3 P(Point.x, pWater->GetBBox().Max.y + WEATHER_SURFACE_RAISE, Point.z);
    g_WaterSplashMgr.AddSplash(P, Velocity, LifeTime, Alpha, StartSize, EndSize, pWater->GetGuid());
}

u32 weather_env::PlaySound(const char* pName) { return g_AudioMgr.Play(pName, 1); }

void weather_env::ReleaseVoice(u32 Voice) { g_AudioMgr.Release(Voice); }

void weather_env::SetVoiceVolume(u32 Voice, f32 Volume) { g_AudioMgr.SetVolume(Voice, Volume); }

//------------------------------------------------------------------------------
// The drop system.

void rain_system::Build()
{
    // Each drop is a flat diamond, 80 units tall and 1 wide, standing 100 to 2000 units from the
    // cluster's vertical axis. It takes six vertices, two triangles that share the middle edge.
    for (s32 d = 0; d < RAIN_DROPS; d++)
    {
        const f32 r = q_frand(100.0f, 2000.0f);
        const f32 a = q_frand(0.0f, 2.0f * Q_PI);
        const f32 h = q_frand(-500.0f, 500.0f);
        const f32 s = q_sin(a), c = q_cos(a);
        const vector3 Centre(r * s, h, r * c);
        // Half a unit at right angles to the direction from the axis to the drop: (s, c) dot
        // (0.5c, -0.5s) is 0. The diamond therefore shows its flat side to an eye on the axis.
        const vector3 w(0.5f * c, 0.0f, -0.5f * s);
        const u32 Edge = qcolor(70, 70, 70, 0).Get();
        const u32 Grey = qcolor(160, 160, 160, RAIN_DROP_ALPHA).Get();
        rain_vertex* v = &Verts[d * 6];
        // The top and bottom tips have alpha 0 and the middle corners carry the drop's alpha, so a
        // drop fades out towards both ends. Render recolours vertices 1, 2, 3 and 5 by position,
        // so this layout and that loop must change together.
        v[0] = {Centre + vector3(0, 40, 0), Edge};
        v[1] = {Centre - w, Grey};
        v[2] = {Centre + w, Grey};
        v[3] = {Centre - w, Grey};
        v[4] = {Centre - vector3(0, 40, 0), Edge};
        v[5] = {Centre + w, Grey};
        for (s32 k = 0; k < 6; k++)
            Indices[d * 6 + k] = u16(d * 6 + k);
    }
    for (rain_cluster& C : Clusters)
    {
        // Starting heights are spread over 6000 units so that the clusters do not all reach the
        // kill depth together. They start on the world's vertical axis and move to the eye at
        // their first respawn.
        C.Position = vector3(0, q_frand(-3000.0f, 3000.0f), 0);
        C.Velocity = vector3(0, -500.0f, 0);
        C.SpawnTime = 0.0f;
        C.Yaw = q_frand(0.0f, 2.0f * Q_PI);
        C.Current = C.Position;
    }
    // Must match the alpha just written into the vertices, because Render recolours them only when
    // its new alpha differs from this one.
    DropAlpha = RAIN_DROP_ALPHA;
    Clock = 0.0f;
}

// A cluster's place is worked out from its spawn point and age, not added up step by step. Its X
// and Z stay where the eye was at its last respawn, so the rain does not slide along with a moving
// eye.
void rain_system::Advance(f32 Seconds, const vector3& Eye)
{
    Clock += Seconds;
    for (rain_cluster& C : Clusters)
    {
        C.Current = C.Position + C.Velocity * (Clock - C.SpawnTime);
        // A respawned cluster starts 1000 units above the eye and is recycled 500 below it. With a
        // still eye that is 1500 units: 3 seconds at speed 500, 1.5 seconds at 1000.
        if (C.Current.y < Eye.y + RAIN_KILL_DEPTH)
        {
            C.Position = Eye + vector3(0, RAIN_RESPAWN_HEIGHT, 0);
            C.Current = C.Position;
            C.SpawnTime = Clock;
            C.Velocity = vector3(0, -q_frand(500.0f, 1000.0f), 0);
            C.Yaw = q_frand(0.0f, 2.0f * Q_PI);
        }
    }
}

// The range is tested before the cast, so a large intensity is never converted. The cast drops the
// fraction: 0.5 gives 25 drops, and 0.019 gives 0.95, hence none.
s32 rain_system::GetDrawnDrops() const
{
    const f32 n = f32(RAIN_DROPS) * Intensity;
    return n <= 0.0f ? 0 : (n >= f32(RAIN_DROPS) ? RAIN_DROPS : s32(n));
}

namespace
{
// A drop's bounding sphere in its cluster's space, from the vertices its six
// indices name; a negative radius when it names none (it draws nothing).
struct rain_drop_bound
{
    // Set only when Radius is not negative, so test the radius first.
    vector3 Centre;
    f32 Radius;
};

void rain_DropBounds(const rain_system& R, s32 nDrops, rain_drop_bound* pOut)
{
    for (s32 d = 0; d < nDrops; d++)
    {
        vector3 P[6];
        s32 n = 0;
        for (s32 k = 0; k < 6; k++)
        {
            // An index outside the vertex array is left out of the bound rather than read.
            const u16 i = R.Indices[d * 6 + k];
            if (i < RAIN_DROPS * 6)
                P[n++] = R.Verts[i].Position;
        }
        pOut[d].Radius = n > 0 ? weather_view_planes::Bound(P, n, pOut[d].Centre) : -1.0f;
    }
}
} // namespace

void rain_system::Render()
{
    // The rain thins in two ways as the intensity falls: fewer drops, and fainter ones. At 0.5 the
    // alpha is 48 and 25 drops are drawn.
    f32 a = Intensity * f32(RAIN_DROP_ALPHA);
    a = a < 0.0f ? 0.0f : (a > 255.0f ? 255.0f : a);
    const u8 Alpha = u8(s32(a));
    if (Alpha != DropAlpha)
    {
        DropAlpha = Alpha;
        const u32 Grey = qcolor(160, 160, 160, Alpha).Get();
        for (s32 d = 0; d < RAIN_DROPS; d++)
            Verts[d * 6 + 1].Colour = Verts[d * 6 + 2].Colour = Verts[d * 6 + 3].Colour = Verts[d * 6 + 5].Colour =
                Grey;
    }
    const s32 nDrops = GetDrawnDrops();
    // The drop count is tested first, so with nothing to draw eng_Begin is not called. From here
    // on, each path must reach eng_End.
    if (nDrops == 0 || !eng_Begin("SpitSupperRain"))
        return;
    // Most drops of a cluster lie beside or behind the eye. Those outside every
    // active view are left out of the index list: the device would clip them
    // whole, so the picture is the same for fewer vertices.
    rain_drop_bound Bounds[RAIN_DROPS];
    // Computed once and shared by the 50 clusters, as they all draw the same drops.
    rain_DropBounds(*this, nDrops, Bounds);
    weather_view_planes Views;
    Views.Collect();
    // Room for all the drops' indices, so the copies below cannot overrun it even when nothing is
    // culled.
    u16 Kept[RAIN_DROPS * 6];
    for (const rain_cluster& C : Clusters)
    {
        // The scale is 1, so a drop's radius holds in world space too and only its centre needs
        // transforming. A scaled matrix would need the radius scaled as well.
        matrix4 L2W;
        L2W.Setup(vector3(1, 1, 1), radian3(0, C.Yaw, 0), C.Current);
        s32 n = 0;
        for (s32 d = 0; d < nDrops; d++)
        {
            if (Bounds[d].Radius < 0.0f || !Views.SphereSeen(L2W.Transform(Bounds[d].Centre), Bounds[d].Radius))
                continue;
            // Both triangles of the drop are copied together. The indices keep their values, since
            // they still point into the full vertex array.
            std::memcpy(Kept + n, Indices + d * 6, 6 * sizeof(u16));
            n += 6;
        }
        // A cluster with no drop in view issues no draw calls.
        if (n == 0)
            continue;
        draw_SetL2W(L2W);
        draw_Begin(DRAW_TRIANGLES, DRAW_USE_ALPHA | DRAW_NO_ZWRITE | DRAW_CULL_NONE);
        // The whole array is passed for each cluster because the kept indices may name any vertex
        // in it. The stride steps over the colour that sits between positions.
        draw_Verts(&Verts[0].Position, RAIN_DROPS * 6, s32(sizeof(rain_vertex)));
        draw_Colors(&Verts[0].Colour, RAIN_DROPS * 6, s32(sizeof(rain_vertex)));
        draw_Execute(Kept, n);
        draw_End();
    }
    draw_ClearL2W();
    eng_End();
}

//------------------------------------------------------------------------------
// The manager.

weather_mgr::weather_mgr()
    : m_RainIntensity(0), m_RainLevel(1.0f), m_pRain(nullptr), m_RainVoice(0), m_Flags(0), m_bStormActive(FALSE),
      m_StormIntensity(0), m_StormLevel(1.0f), m_StormTimer(0), m_bStormEnabled(FALSE), m_FlashFramesLeft(0),
      m_FlashPattern(0), m_FlashBrightness(1.0f), m_FlashPosition(0, 0, 0), m_FlashColour(255, 255, 255, 255),
      m_Reserved(0), m_nBolts(0), m_nBranches(0), m_pBolts(nullptr), m_pBranches(nullptr),
      m_pEnv(&s_WeatherDefaultEnv)
{
}

// Frees memory only. The voice and the modifiers are dealt with by Kill.
weather_mgr::~weather_mgr()
{
    FreeBolts();
    delete m_pRain;
    m_pRain = nullptr;
}

// The environment is not owned: it is never deleted here, so the caller must keep it alive until
// another is set.
void weather_mgr::SetEnv(weather_env* pEnv) { m_pEnv = pEnv ? pEnv : &s_WeatherDefaultEnv; }

// Resets values only. It neither frees the drop system or the bolts nor releases the voice, so
// Kill does those first, while the pointers and the voice handle are still known.
void weather_mgr::ResetState()
{
    m_RainLevel = m_StormLevel = m_FlashBrightness = 1.0f;
    m_RainIntensity = m_StormIntensity = m_StormTimer = 0.0f;
    m_RainVoice = 0;
    m_bStormActive = m_bStormEnabled = FALSE;
    m_Reserved = 0.0f;
    m_nBolts = m_nBranches = 0;
    // Clearing RAIN_BUILT makes the next EnableRain build the drops afresh.
    m_Flags &= u8(~(WEATHER_FLAG_RAIN_ON | WEATHER_FLAG_RAIN_BUILT));
    m_FlashFramesLeft = 0;
}

// The modifiers go before ResetState, because a ramp left running would write over the values just
// reset.
void weather_mgr::Kill()
{
    if (m_RainVoice)
        m_pEnv->ReleaseVoice(m_RainVoice);
    g_ModifierMgr.RemoveModifiersOf(&m_RainIntensity);
    g_ModifierMgr.RemoveModifiersOf(&m_StormIntensity);
    g_ModifierMgr.RemoveModifiersOf(&m_FlashBrightness);
    delete m_pRain;
    m_pRain = nullptr;
    FreeBolts();
    m_Volumes.Clear();
    ResetState();
}

void weather_mgr::EnableRain(qbool bOn, f32 Seconds)
{
    // The flag stays set while rain fades out, so switching it on again during the fade starts no
    // second loop; the ramp simply turns upward.
    if (bOn && !(m_Flags & WEATHER_FLAG_RAIN_ON))
    {
        m_RainVoice = m_pEnv->PlaySound("RainOutdoorLoop");
        m_Flags |= WEATHER_FLAG_RAIN_ON;
        if (!(m_Flags & WEATHER_FLAG_RAIN_BUILT))
        {
            // RAIN_BUILT can be cleared by ResetState while the object lives on, so an existing
            // one is rebuilt in place.
            if (!m_pRain)
                m_pRain = new rain_system;
            m_pRain->Build();
            m_Flags |= WEATHER_FLAG_RAIN_BUILT;
        }
    }
    // Switching off only starts the ramp to 0. OnAdvanceLogic clears RAIN_ON and releases the
    // voice once the intensity has fallen to 0.001. The upper target is 1.0 unless a save restored
    // another level.
    g_ModifierMgr.AddModifierF32(&m_RainIntensity, bOn ? m_RainLevel : 0.0f, Seconds, 1);
}

void weather_mgr::EnableStorm(qbool bOn, f32 Seconds)
{
    // Switching off leaves m_bStormActive set, so strikes can still happen during the fade, ever
    // more rarely. At intensity 0 none can, as no draw is below 0.
    m_bStormEnabled = bOn ? TRUE : FALSE;
    if (bOn)
        m_bStormActive = TRUE;
    g_ModifierMgr.AddModifierF32(&m_StormIntensity, bOn ? m_StormLevel : 0.0f, Seconds, 1);
}

void weather_mgr::SetStormIntensity(f32 Level, f32 Seconds)
{
    // The level is remembered, so a later EnableStorm ramps to it. This call does not start a
    // storm by itself.
    m_StormLevel = Level;
    g_ModifierMgr.AddModifierF32(&m_StormIntensity, Level, Seconds, 1);
}

void weather_mgr::TriggerLightningFlash(const vector3& Position, const qcolor& Colour)
{
    // A new flash replaces a running one: the count starts over, with a new pattern, position and
    // colour.
    m_FlashFramesLeft = WEATHER_FLASH_FRAMES;
    m_FlashPattern = q_irand(0, WEATHER_FLASH_PATTERNS - 1);
    // Jumps to double brightness, and the ramp below then brings it back to the normal 1 over one
    // second, independent of the pattern's frames.
    m_FlashBrightness = 2.0f;
    g_ModifierMgr.AddModifierF32(&m_FlashBrightness, 1.0f, 1.0f, 1);
    m_FlashPosition = Position;
    m_FlashColour = Colour;
    m_pEnv->PlaySound("LightningCrack");
}

f32 weather_mgr::GetViewBrightness() const
{
    const f32 b = m_FlashBrightness;
    return b < 0.0f ? 0.0f : (b > 2.0f ? 2.0f : b);
}

void weather_mgr::CollectStormVolumes()
{
    // Emptied first, so calling this again replaces the list. Indices into the old list are then
    // no longer valid.
    m_Volumes.Clear();
    m_pEnv->ForEachVolume(
        [](const weather_volume_info& Info, void* pUser) {
            // The lambda captures nothing so that it converts to a plain function pointer; the
            // manager arrives through pUser instead.
            weather_mgr* pThis = static_cast<weather_mgr*>(pUser);
            // The name comes from level data: read at most 31 characters after "Storm_".
            if (!Info.pName || std::strncmp(Info.pName, "Storm_", 6) != 0)
                return;
            // OnAdvanceLogic lists these volumes in a stack array of this size, so the list must
            // never grow past it.
            if (pThis->m_Volumes.GetCount() >= WEATHER_MAX_STORM_VOLUMES)
            {
                q_DebugMsg("weather_mgr::CollectStormVolumes: more than %d storm volumes; %s is left out\n",
                           WEATHER_MAX_STORM_VOLUMES, Info.pName);
                return;
            }
            // Reads optional blanks, one optional sign, then digits up to the first other
            // character. "Storm_ 250b" gives 250 and "Storm_x" gives 0. Blanks and the sign count
            // towards the 31 characters.
            const char* p = Info.pName + 6;
            bool bNegative = false;
            s32 n = 0;
            while (n < WEATHER_STORM_NAME_MAX && (p[n] == ' ' || p[n] == '\t'))
                n++;
            if (n < WEATHER_STORM_NAME_MAX && (p[n] == '-' || p[n] == '+'))
                bNegative = p[n++] == '-';
            s64 Value = 0;
            while (n < WEATHER_STORM_NAME_MAX && p[n] >= '0' && p[n] <= '9')
            {
                // Stops a long number from overflowing. The last step accepted starts from at most
                // 999999999 and so gives at most 9999999999, which fits 64 bits. Later digits are
                // passed over: 123456789012 is read as 1234567890.
                if (Value < 1000000000)
                    Value = Value * 10 + (p[n] - '0');
                n++;
            }
            storm_volume V;
            V.Guid = Info.Guid;
            V.Box = Info.Box;
            // A negative number becomes 0, and a volume with chance 0 never strikes.
            V.Chance = bNegative ? 0.0f : f32(Value);
            pThis->m_Volumes.Append(V);
        },
        this);
}

qbool weather_mgr::FlashPatternLit(s32 Pattern, s32 Frame)
{
    // SetFlashPattern stores whatever it is given, so the table is guarded here; a pattern or
    // frame out of range counts as unlit.
    if (Pattern < 0 || Pattern >= WEATHER_FLASH_PATTERNS || Frame < 0 || Frame >= WEATHER_FLASH_FRAMES)
        return FALSE;
    return s_FlashPatterns[Pattern][Frame] == '1' ? TRUE : FALSE;
}

void weather_mgr::PreSceneRender()
{
    if (m_FlashFramesLeft <= 0)
    {
        // Written on each call without a flash, which also puts out the light a pattern's last
        // frame may have left on.
        g_LightingMgr.SetFlashAmount(0);
        return;
    }
    // Turns the countdown into a frame number: 30 left is frame 0 and 1 left is frame 29. One call
    // uses one frame, so a flash lasts 30 calls, half a second at 60 frames a second.
    if (FlashPatternLit(m_FlashPattern, WEATHER_FLASH_FRAMES - m_FlashFramesLeft))
    {
        g_LightingMgr.SetFlashAmount(1);
        g_LightingMgr.SetFlash(m_FlashColour, m_FlashPosition);
    }
    else
        g_LightingMgr.SetFlashAmount(0);
    m_FlashFramesLeft--;
}

void weather_mgr::LightningStrike(s32 Volume)
{
    if (Volume < 0 || Volume >= m_Volumes.GetCount())
        return;
    // The bolt runs from a random point on the top of the box to its bottom.
    const bbox& B = m_Volumes[Volume].Box;
    vector3 Start;
    Start.x = B.Min.x + q_frand(0.0f, B.Max.x - B.Min.x);
    Start.y = B.Max.y;
    Start.z = B.Min.z + q_frand(0.0f, B.Max.z - B.Min.z);
    vector3 End;
    End.x = Start.x + q_frand(-200.0f, 200.0f);
    // Keeps the foot inside the volume. With X from 0 to 1000, a start at 950 and an offset of
    // 150, the foot would be at 1100 and is put at 1000.
    End.x = End.x < B.Min.x ? B.Min.x : (End.x > B.Max.x ? B.Max.x : End.x);
    End.y = B.Min.y;
    End.z = Start.z + q_frand(-200.0f, 200.0f);
    End.z = End.z < B.Min.z ? B.Min.z : (End.z > B.Max.z ? B.Max.z : End.z);
    // About 70 strikes in 100 are strong, which means jitter 1.0 instead of 0.5.
    const bool bStrong = q_frand(0.0f, 1.0f) > 0.3f;
    // The flash and its sound come whether or not the volume is in view. Only the bolt depends on
    // the main view below.
    TriggerLightningFlash(Start, qcolor(255, 255, 255, 255));
    const view* pView = m_pEnv->GetMainView();
    if (pView && pView->BBoxInView(B, VIEW_SPACE_WORLD))
        TriggerLightningChain(Start, End, bStrong ? 1.0f : 0.5f, FALSE, FALSE);
}

void weather_mgr::OnAdvanceLogic(f32 Seconds)
{
    if (m_Flags & WEATHER_FLAG_RAIN_ON)
    {
        // The one place where a finished fade turns the rain off. The voice is zeroed after its
        // release so that it is not released again.
        if (m_RainIntensity <= 0.001f)
        {
            m_Flags &= u8(~WEATHER_FLAG_RAIN_ON);
            if (m_RainVoice)
                m_pEnv->ReleaseVoice(m_RainVoice);
            m_RainVoice = 0;
        }
        else if (m_RainVoice)
            m_pEnv->SetVoiceVolume(m_RainVoice, m_RainIntensity);
    }

    const view* pView = m_pEnv->GetMainView();
    const vector3 Eye = pView ? pView->GetPosition() : vector3(0, 0, 0);
    // Tests RAIN_BUILT, not RAIN_ON, so the clusters keep moving while the rain is off and are
    // already spread out when it returns.
    if ((m_Flags & WEATHER_FLAG_RAIN_BUILT) && m_pRain)
    {
        m_pRain->Intensity = m_RainIntensity < 0.0f ? 0.0f : (m_RainIntensity > 1.0f ? 1.0f : m_RainIntensity);
        m_pRain->Advance(Seconds, Eye);
    }

    // A view is required because Eye is only the origin without one, and splashes would appear on
    // water there.
    if ((m_Flags & WEATHER_FLAG_RAIN_ON) && pView)
    {
        const vector3 Range(WEATHER_SPLASH_RANGE, WEATHER_SPLASH_RANGE, WEATHER_SPLASH_RANGE);
        const bbox Near(Eye - Range, Eye + Range);
        object* Water[WEATHER_MAX_WATER];
        const s32 nWater = m_pEnv->GetWaterNear(Near, Water, WEATHER_MAX_WATER);
        const f32 Rain = m_RainIntensity > 1.0f ? 1.0f : m_RainIntensity;
        // Splashes per water for each call, whatever Seconds is: 20 at full rain, 10 at 0.5, and 0
        // at 0.04.
        const s32 nSplashes = s32(Rain * 20.0f);
        for (s32 w = 0; w < nWater; w++)
            for (s32 k = 0; k < nSplashes; k++)
            {
                const vector3 P = m_pEnv->GetRandomWaterPoint(Water[w]);
                const f32 StartSize = q_frand(3.0f, 5.0f);
                const f32 EndSize = q_frand(50.0f, 150.0f);
                m_pEnv->MakeWaterSplash(Water[w], P, vector3(0, 0, 0), 64, StartSize, EndSize, 2.0f);
            }
    }

    if (m_bStormActive)
    {
        const s32 Count = m_Volumes.GetCount();
        // A round of draws takes place only when the wait has run out; other calls just count it
        // down. The timer is set again within the round, so that call subtracts nothing.
        if (m_StormTimer <= 0.0f && Count > 0)
        {
            s32 Order[WEATHER_MAX_STORM_VOLUMES];
            for (s32 i = 0; i < Count; i++)
                Order[i] = i;
            // Mixes the order in which volumes are tried. Only the first success strikes, so a
            // fixed order would favour the volumes at the front of the list.
            for (s32 i = 0; i < Count; i++)
            {
                const s32 j = q_irand(0, Count - 1);
                const s32 t = Order[i];
                Order[i] = Order[j];
                Order[j] = t;
            }
            for (s32 i = 0; i < Count; i++)
            {
                const s32 v = Order[i];
                const f32 r = q_frand(0.0f, 400.0f);
                // The draw is out of 400. Chance 100 at storm intensity 1 strikes about one time
                // in four, at intensity 0.5 one in eight, and 400 or more practically always.
                if (r < m_Volumes[v].Chance * m_StormIntensity)
                {
                    LightningStrike(v);
                    m_StormTimer = q_frand(2.0f, 6.0f);
                    // At most one strike a round, followed by a wait of 2 to 6 seconds.
                    break;
                }
                // Each miss overwrites the wait, so when every volume misses, the last draw of 0.5
                // to 3 seconds stands.
                m_StormTimer = q_frand(0.5f, 3.0f);
            }
        }
        else
            m_StormTimer -= Seconds;
    }
}

void weather_mgr::Render()
{
    // The drops are filled in only once RAIN_BUILT is set, so RAIN_ON alone is not enough. The
    // bolts are drawn regardless of rain.
    if ((m_Flags & WEATHER_FLAG_RAIN_ON) && (m_Flags & WEATHER_FLAG_RAIN_BUILT) && m_pRain)
        m_pRain->Render();
    RenderBolts();
}

// RestoreState reads the same five values in the same order, so any change must be made in both.
// Levels are saved rather than the current intensities, so a fade in progress is not kept.
void weather_mgr::SaveState(bitstream& BS)
{
    BS.WriteFlag(m_bStormActive);
    BS.WriteFlag((m_Flags & WEATHER_FLAG_RAIN_ON) ? TRUE : FALSE);
    BS.WriteF32(m_RainLevel);
    BS.WriteF32(m_bStormEnabled ? 1.0f : 0.0f);
    BS.WriteF32(m_Reserved);
}

void weather_mgr::RestoreState(bitstream& BS)
{
    m_bStormActive = BS.ReadFlag() ? TRUE : FALSE;
    if (BS.ReadFlag())
        m_Flags |= WEATHER_FLAG_RAIN_ON;
    else
        m_Flags &= u8(~WEATHER_FLAG_RAIN_ON);
    const f32 Rain = weather_SafeFloat(BS.ReadF32("weather rain level"), 0.0f, 1.0f);
    // The intensity takes the full level at once, with no ramp. A stored 7.5 would be held to 1.0.
    m_RainIntensity = m_RainLevel = Rain;
    m_StormIntensity = weather_SafeFloat(BS.ReadF32("weather storm"), 0.0f, WEATHER_SAVED_LIMIT);
    m_Reserved = weather_SafeFloat(BS.ReadF32("weather reserved value"), -WEATHER_SAVED_LIMIT, WEATHER_SAVED_LIMIT);
    m_StormLevel = 1.0f;
    // Values restored here must not be overwritten by a ramp started before the save.
    g_ModifierMgr.RemoveModifiersOf(&m_RainIntensity);
    g_ModifierMgr.RemoveModifiersOf(&m_StormIntensity);
}

//------------------------------------------------------------------------------
// Script natives of the "tolvane" module. They live in this file with the
// manager itself, so the linker keeps them wherever the weather is linked.

namespace
{
void weather_NativeEnableRain(script_args& Args) { g_WeatherMgr.EnableRain(Args.Bool(0), Args.Float(1)); }

void weather_NativeEnableStorm(script_args& Args) { g_WeatherMgr.EnableStorm(Args.Bool(0), Args.Float(1)); }

void weather_NativeSetStormIntensity(script_args& Args)
{
    g_WeatherMgr.SetStormIntensity(Args.Float(0), Args.Float(1));
}

// At the named object's position, in opaque white; nothing for an unknown name.
void weather_NativeTriggerLightningFlash(script_args& Args)
{
    const char* pName = Args.String(0);
    object* p = pName ? g_ObjMgr.LockObjectByName(pName) : nullptr;
    if (p)
        g_WeatherMgr.TriggerLightningFlash(p->GetPosition(), qcolor(255, 255, 255, 255));
}

// Between the two named objects: jitter 1, not dense, not persistent; pulse 20
// on the pad when the player is within 10 m of the strike's end.
void weather_NativeTriggerLightningChain(script_args& Args)
{
    const char* pFrom = Args.String(0);
    const char* pTo = Args.String(1);
    object* a = pFrom ? g_ObjMgr.LockObjectByName(pFrom) : nullptr;
    object* b = pTo ? g_ObjMgr.LockObjectByName(pTo) : nullptr;
    // Both ends are needed: with either name unknown there is neither a bolt nor a shake.
    if (!a || !b)
        return;
    // A strike near the player shakes the pad.
    object* pPlayer = GetPlayer();
    // The distance is taken to the end object, not the start. 1000 units are the 10 m, and without
    // a player the shake is skipped.
    if (pPlayer && g_pWemble && (pPlayer->GetPosition() - b->GetPosition()).Length() < 1000.0f)
        g_pWemble->m_Sounds.Rumble(20, 1.0f);
    g_WeatherMgr.TriggerLightningChain(a->GetPosition(), b->GetPosition(), 1.0f, FALSE, FALSE);
}

// The letters after the v must agree with what the function reads from Args: in "vbf", b is
// Bool(0) and f is Float(1); S below stands for a String.
script_native s_WeatherNativeEnableRain("tolvane", "EnableRain", "vbf", weather_NativeEnableRain);
script_native s_WeatherNativeEnableStorm("tolvane", "EnableStorm", "vbf", weather_NativeEnableStorm);
script_native s_WeatherNativeSetStormIntensity("tolvane", "SetStormIntensity", "vff", weather_NativeSetStormIntensity);
script_native s_WeatherNativeFlash("tolvane", "TriggerLightningFlash", "vS", weather_NativeTriggerLightningFlash);
script_native s_WeatherNativeChain("tolvane", "TriggerLightningChain", "vSS", weather_NativeTriggerLightningChain);
} // namespace
