// The water splash manager g_WaterSplashMgr: a fixed pool of expanding,
// fading rings drawn flat just below water surfaces, kept on index-linked
// active and free lists. The water objects add rings and move their owner's
// rings with the surface. Main thread only.
#pragma once

#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_types.h"
#include "q_vector.h"

constexpr s32 SPLASH_MAX_RINGS = 32767;      // ring links are 16-bit
constexpr f32 SPLASH_DEPTH_BELOW = 5.0f;     // the quad lies this far below the ring's position
constexpr f32 SPLASH_OWNER_RAISE = 1.5f;     // SetOwnerHeight puts rings this far above the height
constexpr f32 SPLASH_VELOCITY_DECAY = 0.9f;  // velocity kept per logic step

struct water_ring
{
    vector3 Position;
    vector3 Velocity;
    f32 TimeLeft;
    f32 LifeTime;
    f32 StartSize;
    f32 SizeChange; // end size minus start size
    s16 Next;
    s16 Prev;
    u8 Alpha;       // alpha at full life
    u8 bInUse;
    u32 OwnerLo;
    u32 OwnerHi;
};

class water_splash_mgr
{
public:
    ~water_splash_mgr();

    void Init(s32 Count); // the ring pool (1,024 at start-up); the texture "FX\WaterRing.qbmp"
    void Kill();
    // Drops the splash when every ring is busy.
    void AddSplash(const vector3& Position, const vector3& Velocity, f32 LifeTime, u8 Alpha, f32 StartSize,
                   f32 EndSize, guid Owner);
    // Every active ring of the owner gets Y = Height + 1.5.
    void SetOwnerHeight(guid Owner, f32 Height);
    void OnAdvanceLogic(f32 Seconds);
    void Render();

    // Inspection for statistics and tests.
    s32 GetCount() const { return m_Count; }
    s32 GetActiveCount() const;
    s32 GetActiveHead() const { return m_ActiveHead; }
    s32 GetFreeHead() const { return m_FreeHead; }
    const water_ring* GetRing(s32 Index) const { return (Index >= 0 && Index < m_Count) ? &m_pRings[Index] : nullptr; }
    // The ring's full width now: (1 - f) x size change + start size, f the life left.
    static f32 GetRingSize(const water_ring& R);

private:
    water_ring* m_pRings = nullptr;
    s32 m_Count = 0;
    s16 m_ActiveHead = -1;
    s16 m_FreeHead = -1;
    rhandle m_hTexture;
};
extern water_splash_mgr g_WaterSplashMgr;
