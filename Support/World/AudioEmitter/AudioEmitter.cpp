// audio_emitter: the four playback modes, the radius setters, volume by
// distance, random positions, the mode-2 fade machine, attachment, level
// data with its "SoundList" block, and editor properties.
#include "Support/World/AudioEmitter/AudioEmitter.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/World/MusicLogic/PlacedAudio.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_math.h"
#include "q_plus.h"
#include "q_random.h"

#include <cstring>

namespace
{
constexpr u32 EMITTER_ENABLED = 0x2;
constexpr u32 EMITTER_PROP_READ_ONLY = 0x02; // editor presentation bits
constexpr u32 EMITTER_PROP_HIDDEN = 0x08;
// 0x38 contains the EMITTER_PROP_HIDDEN bit (0x08 + 0x30), so a property with these flags needs no
// separate hidden flag.
constexpr u32 EMITTER_PROP_KEPT = 0x38; // hidden, kept in save states
constexpr s32 EMITTER_SOUND_NAME_SIZE = 64;

f32 emitter_Max(f32 a, f32 b) { return a > b ? a : b; }
f32 emitter_Min(f32 a, f32 b) { return a < b ? a : b; }
} // namespace

audio_emitter::audio_emitter()
    : ScaleMode(0), TriggerRadius(1550.0f), NearRadius(300.0f), FarRadius(1500.0f), OffsetRadius(50.0f),
      MinDelay(1.0f), MaxDelay(3.0f), AudioFlags(AUDIO_EMITTER_HEIGHT_CONSTANT), PlaybackMode(0), FadeTime(0.0f),
      FadeVolume(0.0f), AttachedGuid(0), AttachedOffset(0, 0, 0), PlayCount(0), EmitterFlags(EMITTER_ENABLED),
      LastPlayPosition(0, 0, 0), Timer(0.0f), Delay(0.0f), Voice(0), OneShotVolume(1.0f), LoopState(0),
      LoopVolume(0.0f), LoopTimer(0.0f)
{
    SetCollides(FALSE);
    m_FlagsA |= OBJECT_FLAG_A_MARKER; // the name sticks: level code and the run's report name emitters
    SetName("AudioEmitter");
}

// The voice belongs to the emitter, so it is given back before the object goes; otherwise a loop
// could play on with nobody holding its id.
audio_emitter::~audio_emitter()
{
    ReleaseVoice();
    SoundList.Clear();
}

// Puts the constructor's defaults in place through Setup, which also builds the bounding box. The
// constructor leaves that box out, and the range test in OnAdvanceLogic reads it.
void audio_emitter::OnInit()
{
    object::OnInit();
    m_FlagsA |= OBJECT_FLAG_A_MARKER;
    Setup(vector3(0, 0, 0), 1550.0f, 300.0f, 1500.0f, 50.0f, 1.0f, 3.0f, AUDIO_EMITTER_HEIGHT_CONSTANT);
}

// With PlayCount back at 0, a mode that plays a single one-shot may play again.
void audio_emitter::OnReset()
{
    object::OnReset();
    PlayCount = 0;
}

// Sets the whole configuration and the playback state in one go. Playback mode, fade settings and
// attachment return to zero as well, so a caller that wants other values must set them after this
// call, as OnImport does.
void audio_emitter::Setup(const vector3& Position, f32 Trigger, f32 Near, f32 Far, f32 Offset, f32 MinDelayTime,
                          f32 MaxDelayTime, u32 Flags)
{
    SetCollides(FALSE);
    TriggerRadius = Trigger;
    NearRadius = Near;
    // Far stays at least the gap beyond Near, because SetVolumeByDistance divides by FarRadius -
    // NearRadius.
    FarRadius = Far < Near + AUDIO_EMITTER_RADIUS_GAP ? Near + AUDIO_EMITTER_RADIUS_GAP : Far;
    OffsetRadius = Offset;
    MinDelay = MinDelayTime;
    MaxDelay = MaxDelayTime;
    AudioFlags = Flags;
    PlaybackMode = 0;
    FadeTime = FadeVolume = 0.0f;
    AttachedGuid = 0;
    AttachedOffset = vector3(0, 0, 0);
    PlayCount = 0;
    // A Delay of 0 makes the first one-shot due on the first step with the listener in range;
    // later delays are drawn by ResetTimer.
    Timer = Delay = 0.0f;
    Voice = 0;
    LoopState = 0;
    LoopVolume = LoopTimer = 0.0f;
    OneShotVolume = 1.0f;
    m_Position = Position;
    LastPlayPosition = Position;
    UpdateBBox();
}

// The local box is a cube with half-size TriggerRadius. The Move to the unchanged position follows
// because the range test works on the world box, so every change of TriggerRadius has to end here.
void audio_emitter::UpdateBBox()
{
    const vector3 r(TriggerRadius, TriggerRadius, TriggerRadius);
    m_LocalBBox = bbox(-r, r);
    Move(m_Position, FALSE);
}

// Voice 0 means no voice. An id whose sound has already ended is just forgotten, and a repeated
// call does nothing, so every path that stops playback can call this freely.
void audio_emitter::ReleaseVoice()
{
    placed_audio& Audio = placedaudio_Get();
    if (Voice && (Audio.IsPlaying(Voice) || Audio.IsStarting(Voice)))
        Audio.Release(Voice, 0.0f);
    Voice = 0;
}

void audio_emitter::SetEnabled(qbool bEnabled)
{
    // Only the change from enabled to disabled stops the sound. Disabling twice leaves the loop
    // state alone.
    if (IsEnabled() && !bEnabled)
    {
        ReleaseVoice();
        // Enabled again, a 2D loop starts over from its fade-in.
        LoopState = 0;
        LoopVolume = FadeVolume;
        LoopTimer = 0.0f;
    }
    EmitterFlags = bEnabled ? (EmitterFlags | EMITTER_ENABLED) : (EmitterFlags & ~EMITTER_ENABLED);
}

// Sets the range in which the emitter plays and pulls the other radii inside it. In both loop
// modes Far equals Trigger; otherwise Far only shrinks. With Far 1500, a trigger radius of 1000
// gives Far 1000, while one of 2000 leaves Far at 1500.
void audio_emitter::SetTriggerRadius(f32 r)
{
    TriggerRadius = emitter_Max(r, 1.0f);
    if (PlaybackMode == AUDIO_EMITTER_LOOP_3D || PlaybackMode == AUDIO_EMITTER_LOOP_2D_FADE)
        FarRadius = TriggerRadius;
    else
        FarRadius = emitter_Min(FarRadius, TriggerRadius);
    // Near gives way after Far has its final value; the order matters because the limit is
    // computed from Far.
    NearRadius = emitter_Min(NearRadius, FarRadius - AUDIO_EMITTER_RADIUS_GAP);
    UpdateBBox();
}

// Near wins here: Far is pushed outward when the gap would close. The trigger radius is not
// adjusted.
void audio_emitter::SetNearRadius(f32 r)
{
    // Volume is measured from LastPlayPosition, so a changed radius is heard from the emitter's
    // own place until the next random position is drawn.
    LastPlayPosition = m_Position;
    NearRadius = emitter_Max(r, 1.0f);
    FarRadius = emitter_Max(FarRadius, NearRadius + AUDIO_EMITTER_RADIUS_GAP);
    UpdateBBox();
}

// The mirror of SetNearRadius: Far wins, and Near is pulled inward to keep the gap.
void audio_emitter::SetFarRadius(f32 r)
{
    LastPlayPosition = m_Position;
    FarRadius = emitter_Max(r, 1.0f);
    NearRadius = emitter_Min(NearRadius, FarRadius - AUDIO_EMITTER_RADIUS_GAP);
    UpdateBBox();
}

void audio_emitter::SetOffsetRadius(f32 r)
{
    // The 3D loop plays at the emitter itself, with the offset LoopSetup set to 0, so a new value
    // is ignored in that mode.
    if (PlaybackMode != AUDIO_EMITTER_LOOP_3D)
        OffsetRadius = emitter_Max(r, 0.0f);
    UpdateBBox();
}

// Scales all radii by one factor, with r as the new trigger radius. From 1550/300/1500/50
// (trigger, near, far, offset), r = 3100 gives k = 2 and so 3100/600/3000/100, unless the gap
// demands a larger Far.
void audio_emitter::ScaleRadii(f32 r)
{
    // A trigger radius of 0 offers no ratio, so the radii then keep their size.
    const f32 k = TriggerRadius > 0.0f ? r / TriggerRadius : 1.0f;
    if (PlaybackMode != AUDIO_EMITTER_LOOP_3D)
        OffsetRadius *= k;
    NearRadius *= k;
    FarRadius = emitter_Max(FarRadius * k, NearRadius + AUDIO_EMITTER_RADIUS_GAP);
    TriggerRadius *= k;
    // In the 3D loop the trigger radius follows Far, so the result can differ from r.
    if (PlaybackMode == AUDIO_EMITTER_LOOP_3D)
        TriggerRadius = FarRadius;
    UpdateBBox();
}

// Starts a new wait with a fresh random length between the two delays. It is called after each
// one-shot attempt and whenever the delays or the list size change, since the earlier draw may no
// longer fit.
void audio_emitter::ResetTimer()
{
    Timer = 0.0f;
    Delay = q_frand(MinDelay, MaxDelay);
}

// Grows the list with empty names, which the play methods skip, or cuts it to the first Count
// entries by copying them into a new array. Existing names keep their index.
void audio_emitter::ResizeSoundList(s32 Count)
{
    while (SoundList.GetCount() < Count)
        SoundList.Append(qstring());
    if (SoundList.GetCount() > Count)
    {
        qarray<qstring> Kept;
        for (s32 i = 0; i < Count; i++)
            Kept.Append(SoundList[i]);
        SoundList = Kept;
    }
}

// Forces the settings a 3D loop depends on: no delay, no offset and exactly one sound. The old
// values are overwritten, so a later change to another mode does not bring them back.
void audio_emitter::LoopSetup()
{
    MinDelay = MaxDelay = OffsetRadius = 0.0f;
    AudioFlags |= AUDIO_EMITTER_FREEZE_TIMER;
    ResizeSoundList(1);
    ResetTimer();
}

// Modes other than the 3D loop clear the freeze-timer flag, even one set through its property, so
// that flag must be set after the mode.
void audio_emitter::SetPlaybackMode(s32 Mode)
{
    PlaybackMode = Mode;
    if (PlaybackMode == AUDIO_EMITTER_LOOP_3D)
        LoopSetup();
    else
        AudioFlags &= ~AUDIO_EMITTER_FREEZE_TIMER;
}

//------------------------------------------------------------------------------
// Playback

vector3 audio_emitter::GetRandomPosition()
{
    const bool bOutside = (AudioFlags & AUDIO_EMITTER_OUTSIDE_OFFSET) != 0;
    // Distance from the emitter: 0 to OffsetRadius normally, or with the outside flag a shell 100
    // units thick. An OffsetRadius of 50 gives 0 to 50 or 50 to 150.
    const f32 r = bOutside ? q_frand(OffsetRadius, OffsetRadius + 100.0f) : q_frand(0.0f, OffsetRadius);
    const f32 y = q_frand(-Q_PI, Q_PI);
    f32 p = 0.0f;
    if (!(AudioFlags & AUDIO_EMITTER_HEIGHT_CONSTANT))
    {
        p = q_frand(-Q_PI, Q_PI);
        (void)q_frand(-Q_PI, Q_PI); // a further draw that keeps the generator's sequence
    }
    // y turns around the vertical axis and p tilts. With constant height p is 0, so the y term
    // vanishes: r = 50 and y = pi/2 give an offset of (50, 0, 0).
    return m_Position + vector3(r * q_cos(p) * q_sin(y), -r * q_sin(p), r * q_cos(p) * q_cos(y));
}

// Full volume inside Near, silence beyond Far, linear between. With Near 300 and Far 1500, a
// listener 900 away gets 1 - 600/1200 = 0.5.
void audio_emitter::SetVolumeByDistance()
{
    const f32 d = (placedaudio_Get().GetListenerPosition() - LastPlayPosition).Length();
    f32 v;
    if (d < NearRadius)
        v = 1.0f;
    else if (d > FarRadius)
        v = 0.0f;
    else
    {
        v = 1.0f - (d - NearRadius) / (FarRadius - NearRadius);
        // Written as a negated range test so that a NaN is caught too; the voice then keeps the
        // volume it had.
        if (!(v >= 0.0f && v <= 1.0f))
            return;
    }
    placedaudio_Get().SetVolume(Voice, v);
}

// Starts the first sound of the list at a new random place. The position is drawn before the list
// is checked, so LastPlayPosition changes even when nothing can play.
void audio_emitter::PlayAtRandomPosition()
{
    LastPlayPosition = GetRandomPosition();
    if (SoundList.GetCount() == 0 || SoundList[0].IsEmpty())
        return;
    placed_audio& Audio = placedaudio_Get();
    Voice = Audio.Play3D(SoundList[0].Get(), LastPlayPosition, 1);
    if (!Voice)
        return; // tried again at the next delay
    Audio.SetVolume(Voice, OneShotVolume);
    SetVolumeByDistance();
    // Counted only once a voice has started, so in the single one-shot mode a failed start does
    // not use up the one play.
    PlayCount++;
    placedaudio_Report("emitter '%s' plays %s", GetName(), q_printable(SoundList[0].Get()).Get());
}

// One step of the one-shot modes: first look after the sound already playing, then run the timer
// towards the next. The volume update comes before the range test, so a sound started in range
// goes on fading with distance after the listener leaves.
void audio_emitter::StepOneShots(f32 dt, bool bInRange)
{
    placed_audio& Audio = placedaudio_Get();
    if (Voice)
    {
        if (Audio.IsPlaying(Voice) || Audio.IsStarting(Voice))
        {
            SetVolumeByDistance();
            // With the flag set, the delay is counted from the end of the sound. Without it, the
            // timer runs during playback and a new shot may overlap the last one.
            if (AudioFlags & AUDIO_EMITTER_FREEZE_TIMER)
                return;
        }
        else
            Voice = 0;
    }
    if (!bInRange)
        return; // the timer waits
    Timer += dt;
    if (Timer >= Delay)
    {
        PlayAtRandomPosition();
        ResetTimer();
    }
}

// Keeps one positioned loop alive while the listener is in range and drops it as soon as the
// listener leaves; there is no fade over time here. Because the voice id is tested each step, a
// voice that was lost is started again.
void audio_emitter::StepLoop3D(bool bInRange)
{
    placed_audio& Audio = placedaudio_Get();
    if (!bInRange)
    {
        ReleaseVoice();
        return;
    }
    if (!Audio.IsValidVoiceId(Voice))
    {
        Voice = 0;
        if (SoundList.GetCount() == 0 || SoundList[0].IsEmpty())
            return;
        Voice = Audio.Play3D(SoundList[0].Get(), m_Position, 1);
        if (!Voice)
            return; // tried again next step
        // The far distance handed to the audio system is four times FarRadius (6000 for 1500),
        // while SetVolumeByDistance already brings the volume to 0 at FarRadius itself.
        Audio.Set3DDistances(Voice, NearRadius, 4.0f * FarRadius);
        placedaudio_Report("emitter '%s' loops %s", GetName(), q_printable(SoundList[0].Get()).Get());
    }
    SetVolumeByDistance();
}

// Fades a non-positional loop between FadeVolume and 1 as the listener enters and leaves.
// LoopTimer is a place on one fade curve: it counts up when fading in and down when fading out, so
// a fade can turn round midway without a jump in volume.
void audio_emitter::StepLoop2D(f32 dt, bool bInRange)
{
    enum
    {
        LOOP_OFF = 0,
        LOOP_FADING_IN = 1,
        LOOP_FULL = 2,
        LOOP_FADING_OUT = 3,
    };
    placed_audio& Audio = placedaudio_Get();
    // Next is a first choice made from the range and the volume of the last step. The cases below
    // may replace it when a fade reaches its end, and it becomes LoopState only after the switch.
    s32 Next;
    if (bInRange)
        Next = LoopVolume < 1.0f ? LOOP_FADING_IN : LOOP_FULL;
    else
        Next = LoopVolume > FadeVolume ? LOOP_FADING_OUT : LOOP_OFF;
    // The fade volume at a point of the fade (a fade time of 0 never divides).
    auto FadeAt = [this](f32 t) { return FadeTime > 0.0f ? FadeVolume + (1.0f - FadeVolume) * t / FadeTime : 1.0f; };
    switch (LoopState)
    {
    case LOOP_OFF:
        if (bInRange)
        {
            LoopTimer = 0.0f;
            LoopVolume = FadeVolume;
            if (SoundList.GetCount() > 0 && !SoundList[0].IsEmpty())
            {
                Voice = Audio.Play(SoundList[0].Get(), 1);
                if (Voice)
                    placedaudio_Report("emitter '%s' loops %s", GetName(), q_printable(SoundList[0].Get()).Get());
            }
        }
        break;
    case LOOP_FADING_IN:
        LoopTimer += dt;
        if (Next == LOOP_FADING_IN)
        {
            // With a FadeTime of 0 this test fails at once, and the loop goes straight to full
            // volume.
            if (LoopTimer < FadeTime)
                LoopVolume = FadeAt(LoopTimer);
            else
            {
                // The fade ends at full volume.
                Next = LOOP_FULL;
                LoopTimer = FadeTime;
                LoopVolume = 1.0f;
            }
        }
        break;
    case LOOP_FULL:
        // The fade-out starts from the top of the curve and counts down from there.
        if (!bInRange)
            LoopTimer = FadeTime;
        break;
    case LOOP_FADING_OUT:
        LoopTimer -= dt;
        if (Next == LOOP_FADING_OUT)
        {
            if (LoopTimer > 0.0f)
                LoopVolume = FadeAt(LoopTimer);
            else
            {
                ReleaseVoice();
                LoopTimer = 0.0f;
                LoopVolume = FadeVolume;
                Next = LOOP_OFF;
            }
        }
        else if (Next == LOOP_OFF)
        {
            // Reached when the volume has already come down to FadeVolume; there is nothing left
            // to fade, so the loop ends here.
            ReleaseVoice();
            LoopTimer = 0.0f;
            LoopVolume = FadeVolume;
        }
        if (bInRange)
            LoopTimer += dt; // back in range: the fade reverses from here
        break;
    default: break;
    }
    if (Voice)
        Audio.SetVolume(Voice, LoopVolume);
    LoopState = Next;
    // Covers the ways to LOOP_OFF that skip the fade-out, for example a FadeVolume of 1, where
    // leaving the range at full volume goes directly from LOOP_FULL to LOOP_OFF.
    if (LoopState == LOOP_OFF && Voice)
        ReleaseVoice();
}

// Follows the attached object first, then tests the range, then steps the current mode. The range
// test must come after the move, or it would use the place of the last step. A disabled emitter
// does none of this, so it does not follow its host either.
void audio_emitter::OnAdvanceLogic(f32 DeltaTime)
{
    qcontext Scope("audio_emitter::OnAdvanceLogic");
    if (!IsEnabled())
        return;
    placed_audio& Audio = placedaudio_Get();
    if (AttachedGuid)
        if (object* pHost = g_ObjMgr.LockObject(AttachedGuid))
        {
            Move(pHost->GetPosition() + AttachedOffset, FALSE);
            if (Voice && Audio.IsPlaying(Voice))
            {
                // The sound moves with the emitter, and its volume is measured from there.
                Audio.SetPosition(Voice, m_Position);
                LastPlayPosition = m_Position;
            }
        }
    const vector3 Listener = Audio.GetListenerPosition();
    // The box is a cheap first test and the distance decides. With a radius of 1550, a listener
    // offset by (1000, 1000, 1000) is inside the cube but about 1732 away, and so out of range.
    const bool bInRange = m_WorldBBox.Contains(Listener) && (Listener - m_Position).Length() <= TriggerRadius;
    switch (PlaybackMode)
    {
    case AUDIO_EMITTER_RANDOM_ONESHOTS: StepOneShots(DeltaTime, bInRange); break;
    case AUDIO_EMITTER_LOOP_3D: StepLoop3D(bInRange); break;
    case AUDIO_EMITTER_LOOP_2D_FADE: StepLoop2D(DeltaTime, bInRange); break;
    case AUDIO_EMITTER_ONE_ONESHOT:
        // After one successful start, PlayCount ends the stepping until OnReset or Setup sets it
        // back to 0.
        if (PlayCount == 0)
            StepOneShots(DeltaTime, bInRange);
        break;
    default: break;
    }
}

// A deactivated emitter must not keep a loop sounding, so its voice is released here as well as in
// SetEnabled.
void audio_emitter::OnObjectDeactivate()
{
    object::OnObjectDeactivate();
    ReleaseVoice();
}

//------------------------------------------------------------------------------
// Level data

void audio_emitter::OnExport(bin_out& Out)
{
    object::OnExport(Out);
    Out.AddVector3("Pos", m_Position);
    Out.AddF32("TriggerRadius", TriggerRadius);
    Out.AddF32("FarRadius", FarRadius);
    Out.AddF32("NearRadius", NearRadius);
    Out.AddF32("OffsetRadius", OffsetRadius);
    Out.AddF32("MinDelay", MinDelay);
    Out.AddF32("MaxDelay", MaxDelay);
    Out.AddS32("AudioFlags", static_cast<s32>(AudioFlags));
    Out.AddS32("Playback", PlaybackMode);
    Out.AddF32("FadeTime", FadeTime);
    Out.AddF32("FadeVolume", FadeVolume);
    Out.AddGuid("AttachedGuid", AttachedGuid);
    Out.AddVector3("AttachedOffset", AttachedOffset);
    Out.AddEndLine();
    // The header carries the number of records that follow, and OnImport uses that count as its
    // upper limit. An empty list still writes the header, so the block is there to be read.
    Out.AddHeader("SoundList", SoundList.GetCount());
    for (s32 i = 0; i < SoundList.GetCount(); i++)
    {
        Out.AddString("DescriptorName", SoundList[i].Get());
        Out.AddEndLine();
    }
}

// The record holds the object's keys and "Pos" (fff), "TriggerRadius",
// "FarRadius", "NearRadius", "OffsetRadius", "MinDelay", "MaxDelay" (f),
// "AudioFlags" (d), "Playback" (d, missing: 0), "FadeTime", "FadeVolume" (f),
// "AttachedGuid" (g), "AttachedOffset" (fff); a missing key keeps the value
// the emitter had (the defaults of a new one). A "SoundList" block follows:
// its header's count (a negative one reads 0) and one record per sound with
// "DescriptorName" (s); the list holds the records that are there, at most
// the count (a record without fields ends it).
void audio_emitter::OnImport(bin_in& In)
{
    qcontext Scope("audio_emitter::OnImport");
    object::OnImport(In);
    // The stored object flags replace the emitter's: it keeps its name all the same.
    m_FlagsA |= OBJECT_FLAG_A_MARKER;
    char Name[OBJECT_NAME_SIZE];
    if (In.GetString("ObjName", Name, OBJECT_NAME_SIZE))
        SetName(Name);
    // The locals start with the present values, so a key that is not in the record leaves its
    // value as it was when all are passed to Setup together.
    vector3 Pos = m_Position;
    f32 Trigger = TriggerRadius, Near = NearRadius, Far = FarRadius, Offset = OffsetRadius;
    f32 MinD = MinDelay, MaxD = MaxDelay;
    s32 Flags = static_cast<s32>(AudioFlags);
    In.GetVector3("Pos", Pos);
    In.GetF32("TriggerRadius", Trigger);
    In.GetF32("FarRadius", Far);
    In.GetF32("NearRadius", Near);
    In.GetF32("OffsetRadius", Offset);
    In.GetF32("MinDelay", MinD);
    In.GetF32("MaxDelay", MaxD);
    In.GetS32("AudioFlags", Flags);
    Setup(Pos, Trigger, Near, Far, Offset, MinD, MaxD, static_cast<u32>(Flags));
    // Mode, fade and attachment are read after Setup because Setup clears them. The mode is stored
    // directly, not through SetPlaybackMode, so the flags and delays just read are kept as they
    // are.
    In.GetS32("Playback", PlaybackMode);
    In.GetF32("FadeTime", FadeTime);
    if (In.GetF32("FadeVolume", FadeVolume))
        LoopVolume = FadeVolume;
    u64 Attached = AttachedGuid;
    if (In.GetGuid("AttachedGuid", Attached))
        AttachedGuid = Attached;
    In.GetVector3("AttachedOffset", AttachedOffset);

    SoundList.Clear();
    if (!In.ReadHeader())
    {
        q_DebugMsg("audio_emitter::OnImport: '%s' lacks its \"SoundList\" block\n", GetName());
        return;
    }
    const s32 Count = In.GetHeaderValue();
    for (s32 i = 0; i < Count; i++)
    {
        // A record without fields lies past the table's own records: the count said more than there are.
        if (!In.ReadFields() || In.GetFieldCount() == 0)
        {
            q_DebugMsg("audio_emitter::OnImport: '%s' lists %d sounds, %d are there\n", GetName(), Count, i);
            break;
        }
        char Name[EMITTER_SOUND_NAME_SIZE];
        if (!In.GetString("DescriptorName", Name, sizeof(Name)))
            Name[0] = 0;
        SoundList.Append(qstring(Name));
    }
}

//------------------------------------------------------------------------------
// Editor properties

void audio_emitter::EnumerateProperties(prop_enum& List)
{
    object::EnumerateProperties(List);
    const f32 FMin = PROP_FLOAT_MIN_NORMAL, FMax = PROP_FLOAT_MAX;
    const bool bLoop3D = PlaybackMode == AUDIO_EMITTER_LOOP_3D;
    const bool bLoop = bLoop3D || PlaybackMode == AUDIO_EMITTER_LOOP_2D_FADE;
    // Marks properties that the current mode fixes or doesn't use. This is presentation only:
    // SetProperty checks the kind of a value, not this flag.
    auto ReadOnly = [](bool b) { return b ? EMITTER_PROP_READ_ONLY : 0u; };
    List.AddBool("IsEnabled", EMITTER_PROP_KEPT);
    // The size is listed before the names. SetProperty accepts a name only for an index the list
    // already has, so values applied in this order find their entry.
    List.AddInt("Audio List Size", ReadOnly(bLoop), 0, -1);
    List.AddHeader("Audio List", PROP_FLAG_HEADER, 0);
    for (s32 i = 0; i < SoundList.GetCount(); i++)
        List.AddString(qfs("Audio List\\SoundName %d", i).Get(), 0);
    List.AddFloat("Trigger Radius", 0, FMin, FMax);
    List.AddFloat("Near Radius", 0, FMin, FMax);
    List.AddFloat("Far Radius", 0, FMin, FMax);
    List.AddFloat("Offset Radius", ReadOnly(bLoop3D), FMin, FMax);
    List.AddBool("Create Sounds Outside Offset", ReadOnly(bLoop3D));
    List.AddFloat("Min Time Delay", ReadOnly(bLoop), FMin, FMax);
    List.AddFloat("Max Time Delay", ReadOnly(bLoop), FMin, FMax);
    List.AddFloat("Loop Fade Out Time", ReadOnly(PlaybackMode != AUDIO_EMITTER_LOOP_2D_FADE), FMin, FMax);
    List.AddFloat("Loop Fade Out Volume", ReadOnly(PlaybackMode != AUDIO_EMITTER_LOOP_2D_FADE), FMin, FMax);
    List.AddBool("Height stays constant", 0);
    List.AddBool("Play Only Once", EMITTER_PROP_HIDDEN | EMITTER_PROP_READ_ONLY);
    List.AddBool("Freeze Timer During Playback", ReadOnly(bLoop));
    List.AddObjectRef("Attach to Object", -1, 0, 0, 0);
    List.AddVector3("Attach Offset", ReadOnly(AttachedGuid == 0), vector3(FMin, FMin, FMin),
                    vector3(FMax, FMax, FMax));
}

// Matches the name against the emitter's own properties first and leaves the rest to object. A
// known name with a value of the wrong kind gives FALSE in its branch and is not passed on.
qbool audio_emitter::SetProperty(const char* pName, const prop_query& Query)
{
    if (!pName)
        return FALSE;
    auto Is = [pName](const char* p) { return std::strcmp(pName, p) == 0; };
    const s32 Kind = Query.Kind;
    const bool bFloat = Kind == PROP_TYPE_FLOAT, bBool = Kind == PROP_TYPE_BOOL, bInt = Kind == PROP_TYPE_INT;
    if (Is("IsEnabled"))
    {
        if (!bBool)
            return FALSE;
        SetEnabled(Query.Data.Bool);
        return TRUE;
    }
    // An emitter has one size, so only X counts: a vector (2, 5, 7) means the value 2, and Y or Z
    // alone are accepted without any change. ScaleMode then selects which radius the value goes
    // to.
    if (Is("Scale") || Is("Scale\\X") || Is("Scale\\Y") || Is("Scale\\Z"))
    {
        f32 Value;
        if (Is("Scale") && Kind == PROP_TYPE_VECTOR3)
            Value = Query.Data.Vector.x;
        else if (Is("Scale\\X") && bFloat)
            Value = Query.Data.Float;
        else if ((Is("Scale\\Y") || Is("Scale\\Z")) && bFloat)
            return TRUE; // the other components keep the present radius
        else
            return FALSE;
        // The lower limit keeps the ratio in ScaleRadii above zero. A trigger radius scaled to 0
        // would hold the ratio at 1 from then on, and outside the 3D loop scaling could not make
        // it grow again.
        Value = emitter_Max(Value, 0.001f);
        switch (ScaleMode)
        {
        case 0: ScaleRadii(Value); break;
        case 1: SetTriggerRadius(Value); break;
        case 2: SetFarRadius(Value); break;
        case 3: SetNearRadius(Value); break;
        case 4:
            if (PlaybackMode != AUDIO_EMITTER_LOOP_3D)
                SetOffsetRadius(Value);
            break;
        default: break;
        }
        return TRUE;
    }
    if (Is("Scale Mode") || Is("Playback Mode"))
    {
        if (!bInt && Kind != PROP_TYPE_ENUM)
            return FALSE;
        if (Is("Scale Mode"))
            ScaleMode = Query.Data.Int;
        else
            SetPlaybackMode(Query.Data.Int);
        return TRUE;
    }
    struct emitter_radius
    {
        const char* pName;
        void (audio_emitter::*pSet)(f32);
    };
    // The values go through the setters, not straight into the fields, because each setter keeps
    // the radii consistent and rebuilds the box.
    static const emitter_radius s_Radii[] = {{"Trigger Radius", &audio_emitter::SetTriggerRadius},
                                             {"Near Radius", &audio_emitter::SetNearRadius},
                                             {"Far Radius", &audio_emitter::SetFarRadius},
                                             {"Offset Radius", &audio_emitter::SetOffsetRadius}};
    for (const emitter_radius& R : s_Radii)
        if (Is(R.pName))
        {
            if (!bFloat)
                return FALSE;
            (this->*R.pSet)(Query.Data.Float);
            return TRUE;
        }
    struct emitter_flag
    {
        const char* pName;
        u32 Bit;
    };
    static const emitter_flag s_Flags[] = {{"Create Sounds Outside Offset", AUDIO_EMITTER_OUTSIDE_OFFSET},
                                           {"Freeze Timer During Playback", AUDIO_EMITTER_FREEZE_TIMER},
                                           {"Height stays constant", AUDIO_EMITTER_HEIGHT_CONSTANT}};
    for (const emitter_flag& F : s_Flags)
        if (Is(F.pName))
        {
            if (!bBool)
                return FALSE;
            AudioFlags = Query.Data.Bool ? (AudioFlags | F.Bit) : (AudioFlags & ~F.Bit);
            return TRUE;
        }
    if (Is("Min Time Delay") || Is("Max Time Delay"))
    {
        if (!bFloat)
            return FALSE;
        // The value just set wins and the other limit follows, so the minimum never passes the
        // maximum: setting Min to 5 with Max at 3 makes both 5.
        const f32 v = emitter_Max(Query.Data.Float, 0.0f);
        if (Is("Min Time Delay"))
        {
            MinDelay = v;
            MaxDelay = emitter_Max(MaxDelay, MinDelay);
        }
        else
        {
            MaxDelay = v;
            MinDelay = emitter_Min(MinDelay, MaxDelay);
        }
        ResetTimer();
        return TRUE;
    }
    if (Is("Loops"))
    {
        if (!bBool)
            return FALSE;
        if (Query.Data.Bool)
            PlaybackMode = AUDIO_EMITTER_LOOP_3D;
        SetPlaybackMode(PlaybackMode);
        return TRUE;
    }
    if (Is("Play Only Once"))
    {
        if (!bBool)
            return FALSE;
        if (Query.Data.Bool)
            PlaybackMode = AUDIO_EMITTER_ONE_ONESHOT;
        return TRUE;
    }
    if (Is("Loop Fade Out Time") || Is("Loop Fade Out Volume"))
    {
        if (!bFloat)
            return FALSE;
        if (Is("Loop Fade Out Time"))
            FadeTime = Query.Data.Float;
        else
            FadeVolume = LoopVolume = emitter_Min(emitter_Max(Query.Data.Float, 0.0f), 1.0f);
        return TRUE;
    }
    if (Is("Audio List Size"))
    {
        if (!bInt)
            return FALSE;
        // A negative size empties the list.
        ResizeSoundList(Query.Data.Int < 0 ? 0 : Query.Data.Int);
        ResetTimer();
        return TRUE;
    }
    // The index is found by building each entry's name and comparing. An index past the end
    // matches nothing here and falls through to the base class.
    for (s32 i = 0; i < SoundList.GetCount(); i++)
        if (Is(qfs("Audio List\\SoundName %d", i).Get()))
        {
            if (Kind != PROP_TYPE_STRING && Kind != PROP_TYPE_ENUM_BY_NAME)
                return FALSE;
            SoundList[i] = Query.Data.Text;
            return TRUE;
        }
    if (Is("Attach to Object"))
    {
        if (Kind != PROP_TYPE_OBJECT_REF)
            return FALSE;
        AttachedGuid = Query.Data.Guid;
        return TRUE;
    }
    // A prefix test, so that longer names beginning with "Attach Offset" reach ApplyVector3 too;
    // its answer is returned as it is.
    if (std::strncmp(pName, "Attach Offset", 13) == 0)
        return prop_query::ApplyVector3(pName, Query, "Attach Offset", &AttachedOffset);
    const qbool bHandled = object::SetProperty(pName, Query);
    // The base class has moved the emitter, so the point from which volume is measured moves along
    // with it.
    if (bHandled && std::strncmp(pName, "Position", 8) == 0)
        LastPlayPosition = m_Position;
    return bHandled;
}

// The counterpart of SetProperty. Names handled here give TRUE, while the offset vector and
// unknown names return the answer of the helper or of the base class.
qbool audio_emitter::GetProperty(prop_query* pOut, const char* pName)
{
    if (!pOut || !pName)
        return FALSE;
    auto Is = [pName](const char* p) { return std::strcmp(pName, p) == 0; };
    if (Is("IsEnabled"))
        pOut->SetBool(IsEnabled());
    else if (Is("Create Sounds Outside Offset"))
        pOut->SetBool((AudioFlags & AUDIO_EMITTER_OUTSIDE_OFFSET) ? TRUE : FALSE);
    else if (Is("Freeze Timer During Playback"))
        pOut->SetBool((AudioFlags & AUDIO_EMITTER_FREEZE_TIMER) ? TRUE : FALSE);
    else if (Is("Height stays constant"))
        pOut->SetBool((AudioFlags & AUDIO_EMITTER_HEIGHT_CONSTANT) ? TRUE : FALSE);
    else if (Is("Loops"))
        pOut->SetBool((PlaybackMode == AUDIO_EMITTER_LOOP_3D || PlaybackMode == AUDIO_EMITTER_LOOP_2D_FADE) ? TRUE
                                                                                                             : FALSE);
    else if (Is("Play Only Once"))
        pOut->SetBool(PlaybackMode == AUDIO_EMITTER_ONE_ONESHOT ? TRUE : FALSE);
    else if (Is("Trigger Radius"))
        pOut->SetFloat(TriggerRadius);
    else if (Is("Near Radius"))
        pOut->SetFloat(NearRadius);
    else if (Is("Far Radius"))
        pOut->SetFloat(FarRadius);
    else if (Is("Offset Radius"))
        pOut->SetFloat(OffsetRadius);
    else if (Is("Min Time Delay"))
        pOut->SetFloat(MinDelay);
    else if (Is("Max Time Delay"))
        pOut->SetFloat(MaxDelay);
    else if (Is("Loop Fade Out Time"))
        pOut->SetFloat(FadeTime);
    else if (Is("Loop Fade Out Volume"))
        pOut->SetFloat(FadeVolume);
    else if (Is("Scale Mode") || Is("Playback Mode"))
    {
        // The two modes are answered as an enum with its integer value, a kind that SetProperty
        // accepts back for both names.
        pOut->Kind = PROP_TYPE_ENUM;
        pOut->Data.Int = Is("Scale Mode") ? ScaleMode : PlaybackMode;
    }
    else if (Is("Audio List Size"))
        pOut->SetInt(SoundList.GetCount());
    else if (Is("Attach to Object"))
        pOut->SetGuid(AttachedGuid);
    else if (std::strncmp(pName, "Attach Offset", 13) == 0)
        return prop_query::AnswerVector3(pName, *pOut, "Attach Offset", AttachedOffset);
    else
    {
        for (s32 i = 0; i < SoundList.GetCount(); i++)
            if (Is(qfs("Audio List\\SoundName %d", i).Get()))
            {
                pOut->SetString(SoundList[i].Get());
                return TRUE;
            }
        return object::GetProperty(pOut, pName);
    }
    return TRUE;
}
