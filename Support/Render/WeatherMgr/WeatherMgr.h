// The weather manager g_WeatherMgr: rain (a looping sound and 50 falling drop
// diamonds drawn round the eye by 50 clusters), rain splashes on nearby water,
// storms that strike inside the level's "Storm_<n>" volumes, the 30-frame
// lightning flash patterns that light the scene, the lightning bolts, and the
// weather's part of save states. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_array.h"
#include "q_bbox.h"
#include "q_color.h"
#include "q_types.h"
#include "q_vector.h"

class bitstream;
class object;
class view;
struct weather_view_planes;

constexpr s32 RAIN_DROPS = 50;
constexpr s32 RAIN_CLUSTERS = 50;
constexpr u8 RAIN_DROP_ALPHA = 96;
constexpr f32 RAIN_RESPAWN_HEIGHT = 1000.0f;
constexpr f32 RAIN_KILL_DEPTH = -500.0f;
constexpr f32 WEATHER_SPLASH_RANGE = 1500.0f;  // water within this of the eye gets rain splashes
constexpr s32 WEATHER_FLASH_FRAMES = 30;
constexpr s32 WEATHER_FLASH_PATTERNS = 7;
constexpr s32 WEATHER_STORM_NAME_MAX = 31;     // characters read after "Storm_"
constexpr s32 WEATHER_MAX_STORM_VOLUMES = 1024;

constexpr s32 BOLT_LIFE = 10;                  // drawn frames
constexpr s32 BOLT_MAIN_SEGMENTS = 30;
constexpr s32 BOLT_BRANCH_SEGMENTS = 15;
constexpr s32 BOLT_BRANCHES_PER_BOLT = 16;
constexpr s32 BOLT_MAX_MAIN = 32;
constexpr s32 BOLT_MAX_BRANCH_SLOTS = BOLT_MAX_MAIN * BOLT_BRANCHES_PER_BOLT;

enum : u8
{
    WEATHER_FLAG_RAIN_ON = 0x01,
    WEATHER_FLAG_RAIN_BUILT = 0x02,
};

struct rain_vertex
{
    vector3 Position;
    u32 Colour; // qcolor word; 16 bytes a vertex
};

struct rain_cluster
{
    vector3 Position;
    vector3 Velocity;
    f32 SpawnTime;
    f32 Yaw;
    vector3 Current;
};

// The drop system: 50 drop diamonds shared by every cluster.
struct rain_system
{
    f32 Intensity = 0.0f;
    u8 DropAlpha = RAIN_DROP_ALPHA;
    rain_vertex Verts[RAIN_DROPS * 6];
    u16 Indices[RAIN_DROPS * 6];
    rain_cluster Clusters[RAIN_CLUSTERS];
    f32 Clock = 0.0f;

    void Build();
    void Advance(f32 Seconds, const vector3& Eye);
    void Render();
    s32 GetDrawnDrops() const; // (int)(50 x intensity), clamped to 0..50
};

struct lightning_bolt
{
    s16 FramesLeft = 0;
    s16 nSegments = 0;
    vector3* pVerts = nullptr; // left, centre, right per point
    s32 bPersistent = 0;
    qcolor Core = qcolor(255, 255, 255, 255);
    qcolor Outer = qcolor(128, 200, 255, 0);
};

struct storm_volume
{
    guid Guid;
    bbox Box;
    f32 Chance;
};

// What the weather needs of the world; the default walks the volume (47) and
// water (38) objects and the engine's main view. Tests install fakes.
struct weather_volume_info
{
    guid Guid;
    const char* pName; // valid during the call
    bbox Box;
};
class weather_env
{
public:
    virtual ~weather_env() = default;
    virtual const view* GetMainView();
    // Calls Fn for every active volume object (type 47).
    virtual void ForEachVolume(void (*Fn)(const weather_volume_info& Info, void* pUser), void* pUser);
    // Active water objects (type 38) whose world box overlaps Box; at most Max written.
    virtual s32 GetWaterNear(const bbox& Box, object** pOut, s32 Max);
    // A random point inside the water's volume box.
    virtual vector3 GetRandomWaterPoint(object* pWater);
    // A splash on the water's surface at the point's X and Z, owned by the water.
    virtual void MakeWaterSplash(object* pWater, const vector3& Point, const vector3& Velocity, u8 Alpha,
                                 f32 StartSize, f32 EndSize, f32 LifeTime);
    // Sounds through the audio manager: a 2D sound started at once (its voice), and a voice's release and volume.
    virtual u32 PlaySound(const char* pName);
    virtual void ReleaseVoice(u32 Voice);
    virtual void SetVoiceVolume(u32 Voice, f32 Volume);
};

class weather_mgr
{
public:
    weather_mgr();
    ~weather_mgr();

    void Kill();
    void ResetState();
    void OnAdvanceLogic(f32 Seconds);
    void CollectStormVolumes();
    void PreSceneRender(); // the flash pattern, before the objects queue their tasks
    void Render();         // rain and bolts, after the sorted tasks
    // Storm active and rain on (a flag each), then three raw 32-bit floats:
    // the rain level, 1.0 or 0.0 for the storm, the reserved value.
    void SaveState(bitstream& BS);
    void RestoreState(bitstream& BS);

    void EnableRain(qbool bOn, f32 Seconds);
    void EnableStorm(qbool bOn, f32 Seconds);
    void SetStormIntensity(f32 Level, f32 Seconds);
    void TriggerLightningFlash(const vector3& Position, const qcolor& Colour);
    void LightningStrike(s32 Volume);
    // The main bolt index, or -1 when all 32 are still fading.
    s32 TriggerLightningChain(const vector3& From, const vector3& To, f32 Jitter, qbool bDense, qbool bPersistent);
    s32 CreateLightningBolt(const vector3& From, const vector3& To, f32 Width, f32 WidthStep, f32 BranchChance,
                            f32 ChanceStep, s32 MaxBranches, f32 Jitter, const qcolor& Colour, qbool bPersistent);

    void SetEnv(weather_env* pEnv); // NULL restores the default

    // State, for the view, statistics and tests.
    f32 GetRainIntensity() const { return m_RainIntensity; }
    f32 GetRainLevel() const { return m_RainLevel; }
    u8 GetFlags() const { return m_Flags; }
    u32 GetRainVoice() const { return m_RainVoice; }
    qbool IsStormActive() const { return m_bStormActive; }
    qbool IsStormEnabled() const { return m_bStormEnabled; }
    f32 GetStormIntensity() const { return m_StormIntensity; }
    f32 GetStormLevel() const { return m_StormLevel; }
    f32 GetStormTimer() const { return m_StormTimer; }
    s32 GetFlashFramesLeft() const { return m_FlashFramesLeft; }
    s32 GetFlashPattern() const { return m_FlashPattern; }
    void SetFlashPattern(s32 Pattern) { m_FlashPattern = Pattern; }
    // The flash brightness the view applies, 0..2.
    f32 GetViewBrightness() const;
    const qarray<storm_volume>& GetStormVolumes() const { return m_Volumes; }
    rain_system* GetRain() const { return m_pRain; }
    s32 GetMainBoltCount() const { return m_nBolts; }
    s32 GetBranchCount() const { return m_nBranches; }
    const lightning_bolt* GetBolt(s32 i) const { return (m_pBolts && i >= 0 && i < m_nBolts) ? m_pBolts[i] : nullptr; }
    const lightning_bolt* GetBranch(s32 Slot) const
    {
        return (m_pBranches && Slot >= 0 && Slot < BOLT_MAX_BRANCH_SLOTS) ? m_pBranches[Slot] : nullptr;
    }
    static qbool FlashPatternLit(s32 Pattern, s32 Frame);
    // The width TriggerLightningChain gives a bolt starting at From in the view.
    static f32 BoltWidthFor(const view& View, const vector3& From);

private:
    void BuildBolt(lightning_bolt& Bolt, s32 nSegments, const vector3& From, const vector3& To, f32 Width,
                   f32 WidthStep, f32 Jitter);
    void DisplaceMidpoints(vector3* pPoints, s32 First, s32 Last, f32 Amplitude);
    void RenderBolts();
    void DrawBolt(const lightning_bolt& Bolt, const weather_view_planes& Views);
    void FreeBolts();

    f32 m_RainIntensity;
    f32 m_RainLevel;
    rain_system* m_pRain;
    u32 m_RainVoice;
    u8 m_Flags;
    qbool m_bStormActive;
    f32 m_StormIntensity;
    f32 m_StormLevel;
    qarray<storm_volume> m_Volumes;
    f32 m_StormTimer;
    qbool m_bStormEnabled;
    s32 m_FlashFramesLeft;
    s32 m_FlashPattern;
    f32 m_FlashBrightness;
    vector3 m_FlashPosition;
    qcolor m_FlashColour;
    f32 m_Reserved;
    s32 m_nBolts;
    s32 m_nBranches;
    lightning_bolt** m_pBolts;    // 32 entries once needed
    lightning_bolt** m_pBranches; // 512 slots once needed; 16 per main bolt
    weather_env* m_pEnv;
};
extern weather_mgr g_WeatherMgr;
