// The character animation player: a base animation layer and up to seven
// further track controllers, world-space bone matrices and positions built
// lazily behind dirty flags, and root motion (how far the animation's root
// moved and turned in a step). Owned by its character; main thread only.
#pragma once

#include "TrackController.h"

constexpr s32 CHAR_ANIM_LAYERS = 8;
constexpr s32 CHAR_ANIM_LIPSYNC_LAYER = 4;

class char_anim_player
{
public:
    char_anim_player();
    ~char_anim_player();
    char_anim_player(const char_anim_player&) = delete;
    char_anim_player& operator=(const char_anim_player&) = delete;

    void SetAnimGroup(const rhandle& Handle);
    anim_group* GetAnimGroup() { return anim_GetGroup(m_hGroup); }
    // Installs a layer (1-7; 0 is the base layer) or removes it with null.
    void SetTrack(s32 Layer, track_controller* pController);
    track_controller* GetTrack(s32 Layer) const { return Layer >= 0 && Layer < CHAR_ANIM_LAYERS ? m_pLayers[Layer] : nullptr; }
    void SetAnim(s32 iAnim, s32 bApplyVertical, s32 bApplyHorizontal, f32 BlendTime);

    // Advances every layer; Displacement and YawDelta receive the root motion
    // of the step in world space (the parts the apply flags keep).
    void Advance(f32 Dt, vector3& Displacement, f32& YawDelta);
    void GetInterpKeys(anim_key* pKeys);
    void PrepareRootKey(anim_key* pKeys);
    void ComputeAnimToWorldM(matrix4& M);
    void CalcBasisVectors(const vector3& V, vector3& First, vector3& Vertical, vector3& Third) const;

    void UpdateCachedL2W();
    void UpdateCachedBonePos();
    // The bone matrices (refreshed when dirty); null without a group.
    const matrix4* GetL2W();
    vector3 GetBonePos(s32 iBone);
    void FreeBoneCache();
    bool GetPropL2W(const char* pPropName, matrix4& Out);

    s32 FindEvent(const char* pName);
    vector3 GetEventPosition(s32 iEvent);
    radian3 GetEventDirection(s32 iEvent);
    vector3 GetRootDisplacement();
    s32 RenderSkeleton(bool bNames);

    // Every change of position, rotation, animation or layers calls this.
    void SetDirty();
    void SetPosition(const vector3& Pos) { m_Position = Pos; SetDirty(); }
    void SetRotation(f32 Pitch, f32 Yaw, f32 Roll) { m_Pitch = Pitch; m_Yaw = Yaw; m_Roll = Roll; SetDirty(); }

    rhandle m_hGroup;
    s32 m_bApplyVertical = 0;
    s32 m_bApplyHorizontal = 0;
    s32 m_bRootTurn = 0;
    vector3 m_Position;
    f32 m_Pitch = 0.0f, m_Yaw = 0.0f, m_Roll = 0.0f;
    f32 m_Scale = 1.0f;
    f32 m_AnimHeading = 0.0f;
    vector3 m_RootOffset;
    vector3 m_ExtraVelocity;
    f32 m_ExtraYawRate = 0.0f;
    matrix4 m_FrameMatrix;
    matrix4 m_SecondMatrix;
    anim_track_controller m_BaseLayer;
    track_controller* m_pLayers[CHAR_ANIM_LAYERS] = {};

    s32 m_bL2WDirty = 1;
    matrix4* m_pL2W = nullptr;
    s32 m_nL2W = 0;
    s32 m_L2WRecomputes = 0;
    s32 m_L2WChanges = 0;
    s32 m_bPosDirty = 1;
    vector3* m_pBonePos = nullptr;
    s32 m_nBonePos = 0;
    s32 m_PosRecomputes = 0;
    s32 m_PosChanges = 0;

private:
    const anim_event* CurrentEvent(s32 iEvent, s32& iBone);
};
