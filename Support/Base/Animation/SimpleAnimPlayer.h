// The simple animation player: one animation of a group on an object that is
// not a character (scenery, doors, props). A frame clock that runs either
// way, loops or clamps, and bone matrices under the owner's local-to-world
// matrix. No layers, no cross-fade, no root motion. Main thread only.
#pragma once

#include "TrackController.h"

class simple_anim_player
{
public:
    simple_anim_player();
    ~simple_anim_player();
    simple_anim_player(const simple_anim_player&) = delete;
    simple_anim_player& operator=(const simple_anim_player&) = delete;

    void SetAnimGroup(const rhandle& Handle);
    void ReleaseAnimGroup();
    anim_group* GetAnimGroup() { return anim_GetGroup(m_hGroup); }
    void SetAnim(s32 iAnim, s32 bLooping);
    void Advance(f32 Dt);
    void GetKeys(anim_key* pKeys);
    void ComputeBonesL2W(matrix4* pOut);
    void ComputeBoneL2W(s32 iBone, matrix4& Out);
    f32 ComputeRootSpeed(f32 Seconds);
    f32 ComputeEndRootSpeed(f32 Seconds);
    s32 FindEvent(const char* pName);
    vector3 GetEventPosition(s32 iEvent);
    radian3 GetEventDirection(s32 iEvent);

    rhandle m_hGroup;
    s32 m_iAnim = -1;
    s32 m_nFrames = 2;
    f32 m_Frame = 0.0f;
    s32 m_nLoops = 0;
    f32 m_PrevFrame = 0.0f;
    s32 m_PrevLoops = 0;
    matrix4 m_Root;
    s32 m_bLooping = 0;
    s32 m_bClamp = 0;
    s32 m_bEnd = 0;
    s32 m_bInterpolate = 1;
    vector3 m_RootPosition;
    f32 m_HoldTime = 0.0f;

private:
    f32 SampleRootDistance(s32 FrameA, s32 FrameB);
    const anim_event* CurrentEvent(s32 iEvent, s32& iBone);
};
