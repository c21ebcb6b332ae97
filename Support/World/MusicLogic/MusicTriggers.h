// The music trigger (object type 64 "MusicTrigger") and the ambient audio
// trigger (type 66 "AmbientAudioTrigger"): volumes with a plane through their
// position, normal along their local +Z. Crossing it towards +Z runs the
// RedToGreen block, the other way the GreenToRed block; a block changes the
// music through the music logic (music trigger) or the ambient track through
// the ambient audio manager (ambient trigger). The player's per-step check
// calls the crossing test; AI actions and level code run a block directly.
// Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "q_array.h"
#include "q_string.h"

// Action types of a block (the ambient trigger acts on 0 and 6 only).
enum
{
    MUSIC_ACTION_SWITCH_TO_TRACK = 0,
    MUSIC_ACTION_SWITCH_TO_SUITE = 1,
    MUSIC_ACTION_INCREASE_INTENSITY = 2,
    MUSIC_ACTION_DECREASE_INTENSITY = 3,
    MUSIC_ACTION_SET_INTENSITY = 4,
    MUSIC_ACTION_SET_DEFAULT_STATE = 5,
    MUSIC_ACTION_SET_VOLUME = 6,
};

// The two blocks, by index.
enum
{
    MUSIC_BLOCK_RED_TO_GREEN = 0,
    MUSIC_BLOCK_GREEN_TO_RED = 1,
};

// One action block.
struct music_trigger_block
{
    qstring Suite;
    qstring Track;
    qstring DefaultState;
    s32 Intensity = 1;
    s32 ActionType = 0;
    s32 SwitchType = 0;
    qbool UseAsDefault = FALSE;
    f32 FadeOutTime = 0.0f;
    f32 FadeInTime = 0.0f;
    s32 LoopCount = 0;
    f32 TargetVolume = 1.0f; // the ambient trigger's SET_VOLUME target
};

// What the two triggers share: the plane, the blocks, SingleShot, Fired and
// bIsCinematic, their level data, editor properties and debug box.
class audio_plane_trigger : public volume
{
public:
    explicit audio_plane_trigger(qbool bAmbient);
    ~audio_plane_trigger() override;

    void OnInit() override;
    void OnAdvanceLogic(f32 DeltaTime) override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;
    // The normal pass draws nothing; the debug pass the translucent blue world box.
    void RenderCustom() override;
    void RenderEditorShape() override;

    // Runs at most one block: GreenToRed when the move goes from the plane's
    // +Z side to its -Z side, RedToGreen the other way; an end on the plane
    // fires nothing. Ignored while bIsCinematic is set.
    void CheckPlayerCrossing(vector3 Previous, vector3 Current);
    // Each runs its block, honouring SingleShot and ignoring bIsCinematic.
    void DoRedToGreen() { RunBlock(MUSIC_BLOCK_RED_TO_GREEN); }
    void DoGreenToRed() { RunBlock(MUSIC_BLOCK_GREEN_TO_RED); }
    // A box of the given box's sizes centred on Position; every member to its default.
    void Init(const vector3& Position, const bbox& Box);

    // Which side of the plane a point lies on: its local z.
    f32 GetPlaneDistance(const vector3& Point);
    // The world-to-local matrix of the trigger's frame (the plane is its z = 0).
    void GetWorldToLocal(matrix4& M);

    qbool SingleShot;
    qbool bIsCinematic;
    qbool Fired;
    music_trigger_block m_Block[2];

protected:
    // The block's action; Fired and SingleShot were already dealt with.
    virtual void DoBlock(music_trigger_block& B) = 0;
    const qbool m_bAmbient; // the ambient trigger's keys, properties and SET_VOLUME

private:
    void RunBlock(s32 Block);
};

class music_trigger : public audio_plane_trigger
{
public:
    music_trigger();
    ~music_trigger() override;

    // The shared lists: the six action types and the four switch types.
    static const qarray<qstring>& GetActionTypeNames();
    static const qarray<qstring>& GetSwitchTypeNames();
    // The Track choices of a block, refilled whenever the properties are listed.
    static const qarray<qstring>& GetTrackChoices(s32 Block);
    // Live music triggers (the shared lists are freed with the last one).
    static s32 GetLiveCount();

protected:
    void DoBlock(music_trigger_block& B) override;
};

class ambient_audio_trigger : public audio_plane_trigger
{
public:
    ambient_audio_trigger();
    ~ambient_audio_trigger() override;

protected:
    void DoBlock(music_trigger_block& B) override;
};
