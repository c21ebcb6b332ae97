// The UI effects manager g_UIFXMgr: up to 31 effects of the effects run time
// played as screen decorations, addressed by slot 1..31 (0 none), placed
// through the screen point 1000 units along the ray of its own 60-degree view,
// drawn under the HUD (layer 0) or over it (layer 1), never during a cinema.
// The HUD and the inventory start effects; the logic step advances them.
// Main thread only.
#pragma once

#include "q_types.h"
#include "q_vector.h"

constexpr s32 UIFX_SLOTS = 32; // slot 0 is never given out
constexpr f32 UIFX_DISTANCE = 1000.0f;

class UIFXMgr
{
public:
    UIFXMgr();
    ~UIFXMgr();

    // The lowest free slot playing the named effect at a screen point; 0 when none.
    s32 AddEffect(const char* pName, const vector2& ScreenPos, s32 Layer);
    s32 SetScale(s32 Slot, f32 Factor);
    s32 SetPosition(s32 Slot, const vector2& ScreenPos);
    s32 StopEffect(s32 Slot);   // emits nothing more; freed once finished
    s32 RemoveEffect(s32 Slot); // released at once
    void OnAdvanceLogic(f32 Seconds);
    void PreHudRender();  // layer 0, before the HUD's own scene
    void PostHudRender(); // layer 1, after the level's post-HUD drawing
    void Kill();          // removes every effect (level unload)

    qbool IsInUse(s32 Slot) const;
    s32 GetInstance(s32 Slot) const; // the effect handle value of a slot, -1 for none
    const vector2& GetPosition(s32 Slot) const { return m_Slots[Slot].Position; }
    s32 GetLayer(s32 Slot) const { return m_Slots[Slot].Layer; }
    s32 CountInUse() const;
    // While a cinema runs or is queued nothing is drawn; tests replace the query.
    typedef qbool (*cinema_query_fn)();
    void SetCinemaQuery(cinema_query_fn Fn);

    qbool m_bTestEffect = FALSE; // debug menu switch; nothing reads it
    qbool m_bHidden = FALSE;

private:
    struct slot
    {
        s32 Instance = -1;
        s32 Resource = -1;
        vector2 Position = vector2(0, 0);
        s32 Layer = 0;
        f32 Scale = 1.0f;
        u8 Flags = 1;
    };
    qbool Valid(s32 Slot) const;
    void RenderLayer(s32 Layer, const char* pScene);

    slot m_Slots[UIFX_SLOTS];
    u32 m_InUse = 0;
    cinema_query_fn m_CinemaQuery = nullptr;
};
extern UIFXMgr g_UIFXMgr;
