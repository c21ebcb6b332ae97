// Track controllers: the layers of a character's pose. Each owns a handle to
// its animation group, a clock and a weight, and either writes a full key set
// (the base layer) or mixes its keys into the set built so far. Main thread
// only (the mixing uses shared scratch key arrays).
#pragma once

#include "AnimGroup.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"

// Quaternion a toward b by t, normalised with the fast 1/sqrt polynomial;
// a dot product beyond +-2 (not unit input) keeps a.
void anim_BlendQuatFast(quaternion& Out, const quaternion& a, const quaternion& b, f32 t);
// Key a toward b by t (Out may be a or b).
void BlendKeys(anim_key& Out, const anim_key& a, const anim_key& b, f32 t);

// The group a handle names (null when none or not loaded).
anim_group* anim_GetGroup(rhandle& Handle);
// Keys of the group's full channel set, at least nBones.
s32 anim_GetKeyCount(const anim_group* pGroup);

class track_controller
{
public:
    virtual ~track_controller();
    virtual void SetAnimGroup(const rhandle& Handle);
    virtual void Init() = 0;
    virtual void Advance(f32 Dt) = 0;
    virtual void SetWeight(f32 Weight);
    virtual f32 GetWeight() const { return m_Weight; }
    virtual void GetInterpKeys(anim_key* pKeys) = 0;
    virtual void GetInterpKey(s32 Channel, anim_key& Key) = 0;
    virtual void MixKeys(anim_key* pKeys) = 0;
    virtual void MixKey(s32 Channel, anim_key& Key) = 0;
    virtual void FreeCache() {}
    virtual bool AffectsRoot() const { return false; }

    anim_group* GetGroup() { return anim_GetGroup(m_hGroup); }

    rhandle m_hGroup;
    f32 m_Weight = 1.0f;
};

class anim_track_controller : public track_controller
{
public:
    anim_track_controller();
    ~anim_track_controller() override;

    void SetAnimGroup(const rhandle& Handle) override;
    void Init() override;
    void SetAnim(s32 iAnim, f32 BlendTime);
    void Advance(f32 Dt) override;
    void GetInterpKeys(anim_key* pKeys) override;
    void GetInterpKey(s32 Channel, anim_key& Key) override;
    void MixKeys(anim_key* pKeys) override;
    void MixKey(s32 Channel, anim_key& Key) override;
    void FreeCache() override;

    // The frame keys are read at: frame modulo (frame count - 1).
    f32 GetKeyFrame() const;
    const anim_info* GetAnimInfo();

    s32 m_iAnim = -1;
    s32 m_nFrames = 2;
    f32 m_Frame = 0.0f;
    s32 m_nLoops = 0;
    f32 m_PrevFrame = 0.0f;
    s32 m_PrevLoops = 0;
    f32 m_Rate = 1.0f;
    anim_key* m_pBlendKeys = nullptr; // cross-fade source, one per channel
    s32 m_nBlendKeys = 0;
    f32 m_BlendLength = 0.0f;
    f32 m_BlendElapsed = 0.0f;
    s32 m_bRootTurn = 0;
    s32 m_bAnimRootTurn = 0;
    s32 m_bStopped = 0;

private:
    // The current animation's keys at the current frame, cross-faded.
    void ComputeKeys(anim_group* pGroup, anim_key* pKeys, s32 nKeys);
};

class head_track_controller : public track_controller
{
public:
    head_track_controller();
    void Init() override;
    void Advance(f32) override {}
    void GetInterpKeys(anim_key*) override {}
    void GetInterpKey(s32, anim_key&) override {}
    void MixKeys(anim_key* pKeys) override;
    void MixKey(s32, anim_key&) override {}

    s32 m_iAnim = -1; // its frames form the look grid
    s32 m_nColumns = 0;
    s32 m_nRows = 0;
    f32 m_H = 0.0f; // -1 to 1
    f32 m_V = 0.0f;
};

class head_track_controller2 : public track_controller
{
public:
    head_track_controller2();
    void Init() override;
    // Selects the grid of animations named "%s%02d%02d"; false (and no grid)
    // when they are not consecutive in column-then-row order.
    bool SetLookAnims(const char* pBaseName, s32 nColumns, s32 nRows, s32 bRoot);
    void Advance(f32 Dt) override;
    void GetInterpKeys(anim_key*) override {}
    void GetInterpKey(s32, anim_key&) override {}
    void MixKeys(anim_key* pKeys) override;
    void MixKey(s32, anim_key&) override {}
    bool AffectsRoot() const override { return m_bRoot != 0; }

    s32 m_iFirstAnim = -1;
    s32 m_nColumns = 0;
    s32 m_nRows = 0;
    f32 m_H = 0.0f;
    f32 m_V = 0.0f;
    s32 m_nFrames = 2;
    f32 m_Frame = 0.0f;
    s32 m_nLoops = 0;
    s32 m_bRoot = 0;
};

// The look grid cell of a value in [-1, 1] over Count cells: lower and upper
// index and the fraction between them (vertical values run top to bottom).
void anim_GridCell(f32 Value, s32 Count, s32& i0, s32& i1, f32& Frac);
