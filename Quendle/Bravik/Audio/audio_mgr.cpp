// Audio manager: packages, the merged identifier table, descriptor expansion
// into voice elements, voice ids, attenuation and speaker gains, ducking and
// group volumes, and the periodic update thread.
#include "Quendle/Bravik/Audio/audio_mgr.h"

#include <cmath>
#include <cstring>

#include "q_context.h"
#include "q_debug.h"
#include "q_math.h"
#include "q_plus.h"
#include "q_random.h"
#include "q_string.h"
#include "q_threads.h"
#include "Quendle/Bravik/Audio/Hardware/audio_hardware_pc.h"
#include "Quendle/Bravik/Audio/Hardware/audio_stream_pc.h"
#include "Quendle/Bravik/Audio/audio_dispatcher.h"
#include "Quendle/Bravik/Audio/audio_voice_mgr.h"
#include "Quendle/Bravik/IOManager/io_mgr.h"
#include "Quendle/Bravik/Linux/Audio/lx_mixer.h"

// Turns a sound name into a running voice and keeps the sound moving. A name is looked up in one
// sorted table merged from the loaded packages, the descriptor found there is expanded into
// elements linked to a voice, and the caller gets an id made of the voice's slot and generation.
// Per-voice calls turn that id back into a voice under the voice manager's lock, so an outdated id
// finds nothing. The caller's updates advance the clock and the voices, while a periodic pass
// starts queued voices and services streams and hardware, on its own thread or inside MakeOutput.
// Init must come before playing or loading.
audio_mgr g_AudioMgr;

namespace
{
// Handed to the package code as a hook by Init and taken back by Kill, so it may only run while
// the voice manager is up.
void mgr_KillPackageVoices(audio_package* pPackage)
{
    g_AudioVoiceMgr.ReleasePackage(pPackage);
}

void mgr_MarkPackageVoices(audio_package* pPackage, u32 Bits)
{
    g_AudioVoiceMgr.MarkPackageDirty(pPackage, Bits);
}

// Only flags the voices under the lock; no volume is computed here.
void mgr_MarkAllVolumes()
{
    g_AudioVoiceMgr.Lock();
    // The used list is not linked before the manager starts (a cinema may
    // duck the sound of a level run without it).
    audio_voice* pHead = g_AudioVoiceMgr.GetUsedHead();
    for(audio_voice* v = pHead->pNext; v && v != pHead; v = v->pNext)
        v->Dirty |= VOICE_DIRTY_VOLUME;
    g_AudioVoiceMgr.Unlock();
}

// Nine samples per curve at u = 0, 1/8, 2/8 up to 1. The rows are 1 - u, its square and its square
// root, so halfway they give 0.5, 0.25 and 0.7071. EvalRolloff interpolates between neighbours.
const f32 s_RolloffCurves[3][9] = {
    {1.0f, 0.875f, 0.75f, 0.625f, 0.5f, 0.375f, 0.25f, 0.125f, 0.0f},
    {1.0f, 0.765625f, 0.5625f, 0.390625f, 0.25f, 0.140625f, 0.0625f, 0.015625f, 0.0f},
    {1.0f, 0.93541435f, 0.8660254f, 0.7905694f, 0.70710677f, 0.61237244f, 0.5f, 0.35355338f, 0.0f},
};
} // namespace

void audio_mgr::RunPeriodic()
{
    // On the manual clock the stream reads asked so far are in before the
    // pass, so what is heard follows the steps alone, not the I/O thread.
    if(m_bManualClock && !g_AudioStreamMgr.WaitForReads(10000))
        q_DebugMsg("audio_mgr::RunPeriodic: stream reads still out after 10 s\n");
    // Runs before the hardware lock is taken, so the voice manager's work here is not done inside
    // it.
    g_AudioVoiceMgr.UpdateQueuedStarts();
    // One hold of the lock covers both services, so no other holder gets in between the stream
    // pass and the hardware pass.
    g_AudioHardware.Lock();
    g_AudioStreamMgr.Service();
    g_AudioHardware.Service();
    g_AudioHardware.Unlock();
}

// Call it before Init: Init reads the manual clock flag to choose between the periodic thread and
// output made by steps, and a later call does not start or end that thread. Turning stepping off
// also drops the sink.
void audio_mgr::SetSteppedOutput(s32 bStepped, output_sink Sink)
{
    m_bStepped = bStepped ? 1 : 0;
    m_pSink = bStepped ? Sink : nullptr;
    m_bManualClock = m_bStepped;
}

// Makes the sound for a span of time on the calling thread, in slices of at most 10 ms with a
// periodic pass before each. A step of about 25 ms gives two full slices and a shorter one.
void audio_mgr::MakeOutput(f32 Seconds)
{
    enum { SLICE = MIX_OUTPUT_RATE / 100 }; // 10 ms: the periodic thread's interval
    s16 Out[SLICE * 2];
    // The fraction of a frame left over is carried to the next call, so many small steps add up to
    // the right length. With 1000.6 frames owed, 1000 are made and 0.6 stays.
    m_OutputOwed += (f64)Seconds * (f64)MIX_OUTPUT_RATE;
    s64 Frames = (s64)m_OutputOwed;
    m_OutputOwed -= (f64)Frames;
    while(Frames > 0)
    {
        const s32 n = Frames < SLICE ? (s32)Frames : (s32)SLICE;
        // The pass comes before the slice it feeds, at the same spacing the thread would keep; one
        // pass for a long step would leave streams unserved in between.
        RunPeriodic();
        // Out holds two samples per frame, hence its size of twice SLICE.
        mix_Render(Out, n);
        if(m_pSink)
            m_pSink(Out, n);
        Frames -= n;
    }
}

// Works on the global manager and ignores its argument. It never returns by itself; the loop ends
// when Kill deletes the thread.
u32 audio_mgr::PeriodicEntry(void*)
{
    for(;;)
    {
        g_AudioMgr.RunPeriodic();
        q_DelayThread(10);
    }
    return 0;
}

// Brings the parts up in dependency order and returns 1, also when already started. Settings made
// earlier by SetSteppedOutput are kept and take effect here.
s32 audio_mgr::Init(s32 MemorySize)
{
    (void)MemorySize; // the mixer takes its buffers as it needs them
    if(m_bInit)
        return 1;
    m_NearDistance = 0.0f;
    m_FarDistance = 1.0f;
    m_AudioClock = 0.0f;
    m_OutputOwed = 0.0;
    m_DuckCount = 0;
    m_LastError = 0;
    m_DialogVoice = 0;
    m_bEnabled = 1;
    m_Listener.Identity();
    // The package list is a ring through this head. Empty, it points at itself, which is where the
    // walks over packages stop; a null link means the ring was never set up.
    m_PackageHead.m_pPrev = m_PackageHead.m_pNext = &m_PackageHead;
    audio_package_SetDucking(false);
    audio_package_SetHooks(mgr_KillPackageVoices, mgr_MarkPackageVoices);
    g_AudioDispatcher.Init();
    mix_SetManualOutput(m_bManualClock);
    g_AudioHardware.Init();
    g_AudioChannelMgr.Init();
    g_AudioStreamMgr.Init();
    g_AudioVoiceMgr.Init();
    m_Identifiers.Clear();
    m_Identifiers.SetCapacity(AUDIO_IDENTIFIER_CAPACITY);
    // Started after the voice, stream and hardware managers, since its first pass uses all three.
    // On the manual clock MakeOutput runs the pass instead.
    if(!m_bManualClock)
        m_pThread = new qthread(PeriodicEntry, "AudioMgr PeriodicUpdate", 8192, Q_THREAD_PRIORITY_ABOVE_NORMAL, this);
    m_bInit = 1;
    return 1;
}

void audio_mgr::Kill()
{
    if(!m_bInit)
        return;
    // Must run while m_bInit is still set, or ReleaseAll would return at once, and while the
    // thread still lives, so that the releases are acted on.
    ReleaseAll();
    // The thread is ended without the hardware lock held: it may be waiting
    // for that lock, and it can only end at one of its own waits.
    delete m_pThread;
    m_pThread = nullptr;
    // The idle dispatcher waits on its own queues: end it before they go.
    g_AudioDispatcher.Kill();
    // Packages go before the voice manager and before the hooks are cleared, so a package being
    // unloaded can still reach its voices.
    UnloadAllPackages();
    g_AudioVoiceMgr.Kill();
    g_AudioStreamMgr.Kill();
    g_AudioHardware.Kill();
    g_AudioChannelMgr.Kill();
    audio_package_SetHooks(nullptr, nullptr);
    m_Identifiers.Clear();
    m_bInit = 0;
}

// Does nothing without a device, so the audio clock stands still then. A step of 0 still updates
// the voices but makes no output.
void audio_mgr::Update(f32 Step)
{
    qcontext Scope("audio_mgr::Update");
    if(!m_bInit || !g_AudioHardware.HasDevice())
        return;
    UpdateVoices(Step);
    if(m_bStepped && Step > 0.0f)
        MakeOutput(Step);
}

// Kept apart from Update so that Settle can advance the voices by one amount of time and make a
// different amount of output.
void audio_mgr::UpdateVoices(f32 Step)
{
    m_AudioClock += Step;
    g_AudioChannelMgr.Update();
    g_AudioVoiceMgr.Update(Step);
    g_AudioHardware.SetFrameTick();
}

// The step moves the voices, not the wait: Settle(1.0f) advances the audio clock by 2 s in all,
// while only about 30 ms of sound is made or waited for.
void audio_mgr::Settle(f32 Step)
{
    // Twice an update, each followed by 15 ms for the thread and the sound
    // card to act on it; on the stepped output those 15 ms are made here.
    for(s32 i = 0; i < 2; i++)
    {
        if(!g_AudioHardware.HasDevice())
            return;
        UpdateVoices(Step);
        if(m_bStepped)
            MakeOutput(0.015f);
        else
            q_DelayThread(15);
    }
}

// The matrix must take world positions into the listener's space, because GetAttenuation
// multiplies positions by it directly. The two distances are bases that the near and far factors
// of packages, descriptors and voices scale.
void audio_mgr::SetListener(const matrix4& Listener, f32 NearDistance, f32 FarDistance)
{
    m_Listener = Listener;
    m_NearDistance = NearDistance;
    m_FarDistance = FarDistance;
}

void audio_mgr::GetListener(matrix4& Listener, f32& NearDistance, f32& FarDistance) const
{
    Listener = m_Listener;
    NearDistance = m_NearDistance;
    FarDistance = m_FarDistance;
}

// ---------------------------------------------------------------------------
// Speaker gains

static void mgr_FillArc(f32 (*pTable)[4], s32 From, s32 To, s32 First, s32 Second)
{
    // Arcs are given with From not above To; a reversed one writes nothing. That is why the
    // closing arcs in SetSpeakerConfig add 360 to the first angle.
    if(From > To)
        return;
    const s32 Span = To - From;
    for(s32 k = 0; k <= Span; k++)
    {
        // A span of 0 has a single entry and would divide by zero, so it goes wholly to the first
        // speaker.
        const f32 f = Span ? (f32)k / (f32)Span : 0.0f;
        // Every index is brought into the table: angles past 359 wrap.
        const s32 Entry = (((From + k) % 360) + 360) % 360;
        f32* g = pTable[Entry];
        g[0] = g[1] = g[2] = g[3] = 0.0f;
        // The squares of the two gains add up to 1, which keeps the power level across the arc. In
        // the middle both are 0.7071; at the ends one speaker has it all, so arcs meeting at a
        // speaker write the same values there.
        g[First] = std::sqrt(1.0f - f);
        g[Second] = std::sqrt(f);
    }
}

// Rebuilds the gain table: rows by bearing in whole degrees, rows by pan, and one non-directional
// row. Angles are in degrees and should ascend from A, with the last one at most A + 360. For A =
// -45 and B = 45 the arcs are -45 to 45 and 45 to 315, and the first wraps onto rows 315 to 359.
void audio_mgr::SetSpeakerConfig(s32 A, s32 B, s32 C, s32 D, s32 Count)
{
    m_SpeakerAngles[0] = A;
    m_SpeakerAngles[1] = B;
    m_SpeakerAngles[2] = C;
    m_SpeakerAngles[3] = D;
    m_SpeakerCount = Count;
    g_AudioHardware.SetSpeakerCount(Count);
    // 181 pan rows from speaker 0 alone to speaker 1 alone. Row 90 is the centre with 0.7071 on
    // both.
    for(s32 i = 0; i <= 180; i++)
    {
        f32* g = m_SpeakerGains[AUDIO_PAN_TABLE + i];
        g[0] = std::sqrt(1.0f - (f32)i / 180.0f);
        g[1] = std::sqrt((f32)i / 180.0f);
        g[2] = g[3] = 0.0f;
    }
    // Equal gains on the speakers in use, with squares adding up to 1: 0.7071 for two, 0.577 for
    // three, 0.5 for four.
    f32* n = m_SpeakerGains[AUDIO_NONDIRECTIONAL];
    switch(Count)
    {
    case 1:
        // Overwrites every row, the pan and non-directional ones included, so it has to come after
        // the pan loop above.
        for(s32 i = 0; i < AUDIO_SPEAKER_ENTRIES; i++)
        {
            m_SpeakerGains[i][0] = 1.0f;
            m_SpeakerGains[i][1] = m_SpeakerGains[i][2] = m_SpeakerGains[i][3] = 0.0f;
        }
        break;
    case 2:
        n[0] = n[1] = 1.0f / std::sqrt(2.0f);
        n[2] = n[3] = 0.0f;
        mgr_FillArc(m_SpeakerGains, A, B, 0, 1);
        mgr_FillArc(m_SpeakerGains, B, A + 360, 1, 0);
        break;
    case 3:
        n[0] = n[1] = n[2] = 1.0f / std::sqrt(3.0f);
        n[3] = 0.0f;
        mgr_FillArc(m_SpeakerGains, A, B, 0, 1);
        mgr_FillArc(m_SpeakerGains, B, C, 1, 2);
        mgr_FillArc(m_SpeakerGains, C, A + 360, 2, 0);
        break;
    case 4:
        n[0] = n[1] = n[2] = n[3] = 0.5f;
        mgr_FillArc(m_SpeakerGains, A, B, 0, 1);
        mgr_FillArc(m_SpeakerGains, B, C, 1, 2);
        mgr_FillArc(m_SpeakerGains, C, D, 2, 3);
        mgr_FillArc(m_SpeakerGains, D, A + 360, 3, 0);
        break;
    default:
        break;
    }
}

void audio_mgr::GetSpeakerConfig(s32& A, s32& B, s32& C, s32& D, s32& Count) const
{
    A = m_SpeakerAngles[0];
    B = m_SpeakerAngles[1];
    C = m_SpeakerAngles[2];
    D = m_SpeakerAngles[3];
    Count = m_SpeakerCount;
}

const f32* audio_mgr::GetPanGains(f32 Pan) const
{
    f32 x = Pan * 90.0f;
    // NaN goes to the centre and large values are clamped before the cast, since converting either
    // to an integer is undefined.
    s32 i = (x == x) ? (x > 90.0f ? 90 : (x < -90.0f ? -90 : (s32)x)) : 0;
    // Row 450 is the centre, so pans -1 to 1 read rows 360 to 540. This must agree with
    // AUDIO_PAN_TABLE, where SetSpeakerConfig starts writing. Pan 0.5 reads row 495, with gains
    // 0.5 and 0.866.
    return m_SpeakerGains[450 + i];
}

f32 audio_mgr::EvalRolloff(s32 Curve, f32 u)
{
    // Curves outside the three given ones fall back to the nearest.
    Curve = Curve < 0 ? 0 : (Curve > 2 ? 2 : Curve);
    const f32* p = s_RolloffCurves[Curve];
    // Written as a negated test so that NaN also lands here and never reaches the cast below.
    if(!(u > 0.0f))
        return p[0];
    // Also keeps i + 1 within the nine samples.
    if(u >= 1.0f)
        return p[8];
    // For u = 0.3, x is 2.4 and i is 2; the linear curve gives 0.75 + 0.4 * (0.625 - 0.75) = 0.7.
    const f32 x = u * 8.0f;
    const s32 i = (s32)x;
    return p[i] + (x - (f32)i) * (p[i + 1] - p[i]);
}

// Near and Far are factors on the listener's distances. With bases 100 and 1000 and factors 2 and
// 1, full volume reaches to 200 and silence starts at 1000; at 600 the curve is read at 400 / 800
// = 0.5.
f32 audio_mgr::GetAttenuation(f32 Near, f32 Far, s32 Rolloff, const vector3& P) const
{
    const f32* m = m_Listener.m;
    const f32 lx = m[0] * P.x + m[4] * P.y + m[8] * P.z + m[12];
    const f32 ly = m[1] * P.x + m[5] * P.y + m[9] * P.z + m[13];
    const f32 lz = m[2] * P.x + m[6] * P.y + m[10] * P.z + m[14];
    const f32 d2 = lx * lx + ly * ly + lz * lz;
    const f32 F = m_FarDistance * Far;
    // Tested before the near range, so a far distance of 0 silences the sound even at the
    // listener's own position.
    if(F * F <= d2)
        return 0.0f;
    const f32 N = m_NearDistance * Near;
    // When far exceeds near by 1 or less there is no room for a slope: the sound is full up to the
    // far distance. This also keeps the divisor below above 1.
    if(d2 <= N * N || F <= N + 1.0f)
        return 1.0f;
    return EvalRolloff(Rolloff, (std::sqrt(d2) - N) / (F - N));
}

// Sets one element's attenuation and speaker gains. Height counts for the attenuation but not for
// the direction, which comes from the listener's horizontal plane. Inside the pan-near radius the
// sound is spread evenly, beyond pan-far it comes wholly from its bearing, and in between the two
// are blended.
void audio_mgr::Update3dElement(audio_element* e, f32 Near, f32 Far, s32 Rolloff, f32 PanNear, f32 PanFar,
                                const vector3& P) const
{
    e->Attenuation = GetAttenuation(Near, Far, Rolloff, P);
    const f32* m = m_Listener.m;
    const f32 lx = m[0] * P.x + m[4] * P.y + m[8] * P.z + m[12];
    const f32 lz = m[2] * P.x + m[6] * P.y + m[10] * P.z + m[14];
    const f32 h2 = lx * lx + lz * lz;
    const f32 R = m_NearDistance * PanNear;
    const f32 U = m_FarDistance * PanFar;
    f32* g = e->Params.Gains;
    const f32* nd = m_SpeakerGains[AUDIO_NONDIRECTIONAL];
    // The second test catches a blend ring of 1 or less, which would otherwise divide by almost
    // nothing or a negative span.
    if(R * R >= h2 || R + 1.0f >= U)
    {
        for(s32 i = 0; i < 4; i++)
            g[i] = nd[i];
        return;
    }
    f32 Angle = q_atan2(-lx, lz) * (180.0f / Q_PI);
    while(Angle < 0.0f)
        Angle += 360.0f;
    // The remainder is needed even after the loop: a tiny negative angle plus 360 rounds to
    // exactly 360.0f, which would read past the bearing rows.
    s32 Entry = (s32)Angle % 360;
    const f32* dir = m_SpeakerGains[Entry];
    const f32 h = std::sqrt(h2);
    if(h >= U)
    {
        for(s32 i = 0; i < 4; i++)
            g[i] = dir[i];
        return;
    }
    // The share of the even spread, 1 at R and 0 at U. With R = 10, U = 50 and h = 20 it is 0.75.
    const f32 v = 1.0f - (h - R) / (U - R);
    f32 Len = 0.0f;
    for(s32 i = 0; i < 4; i++)
    {
        g[i] = dir[i] + v * (nd[i] - dir[i]);
        Len += g[i] * g[i];
    }
    // A blend of two gain sets of unit power has less power than either. Halfway between (1, 0)
    // and (0.7071, 0.7071) the length is 0.924, so dividing by it restores the level. A length of
    // 0 or one that is not finite gives silence instead.
    Len = std::sqrt(Len);
    for(s32 i = 0; i < 4; i++)
        g[i] = (std::isfinite(Len) && Len > 0.0f) ? g[i] / Len : 0.0f;
}

// ---------------------------------------------------------------------------
// Packages

s32 audio_mgr::LoadPackage(const char* pFileName)
{
    qcontext Scope("audio_mgr::LoadPackage()");
    // Before Init (or after Kill) there is no package list to join.
    if(!m_PackageHead.m_pNext)
    {
        q_DebugMsg("audio_mgr::LoadPackage: \"%s\" not loaded: the audio manager is not started\n",
                   q_printable(pFileName ? pFileName : "").Get());
        return 0;
    }
    audio_package* p = new audio_package;
    // A package that fails to open has not been linked yet, so deleting it leaves the list and the
    // identifier table as they were.
    if(!p->Init(pFileName))
    {
        delete p;
        return 0;
    }
    p->m_pSelf = p;
    // New packages join at the front, so walks meet the latest one first. A name already loaded is
    // not looked for: each load adds a package and needs its own unload.
    p->m_pNext = m_PackageHead.m_pNext;
    p->m_pPrev = &m_PackageHead;
    m_PackageHead.m_pNext->m_pPrev = p;
    m_PackageHead.m_pNext = p;
    MergeIdentifierTables();
    return 1;
}

// Compares the name exactly, letter case included. Of two packages with the same name the one
// loaded last is returned.
audio_package* audio_mgr::FindPackage(const char* pFileName)
{
    if(!pFileName || !m_PackageHead.m_pNext)
        return nullptr;
    for(audio_package* p = m_PackageHead.m_pNext; p != &m_PackageHead; p = p->m_pNext)
        if(std::strcmp(p->GetName(), pFileName) == 0)
            return p;
    return nullptr;
}

s32 audio_mgr::UnloadPackage(const char* pFileName)
{
    audio_package* p = FindPackage(pFileName);
    if(!p)
        return 0;
    p->m_pPrev->m_pNext = p->m_pNext;
    p->m_pNext->m_pPrev = p->m_pPrev;
    p->m_pPrev = p->m_pNext = nullptr;
    p->Kill();
    delete p;
    // The merged table holds pointers into the packages, so it must be rebuilt before the next
    // lookup.
    MergeIdentifierTables();
    return 1;
}

void audio_mgr::UnloadAllPackages()
{
    // The name asked for is that of the first package, so the search stops at that very node and
    // each turn removes one.
    while(m_PackageHead.m_pNext && m_PackageHead.m_pNext != &m_PackageHead)
        UnloadPackage(m_PackageHead.m_pNext->GetName());
}

// Appends to List without clearing it. A package not yet loaded is loaded for the query and
// unloaded again; one that was loaded stays.
s32 audio_mgr::GetPackageIdentifiers(const char* pFileName, qarray<qstring>& List)
{
    audio_package* p = FindPackage(pFileName);
    bool bLoadedHere = false;
    if(!p)
    {
        if(!LoadPackage(pFileName))
            return 0;
        p = FindPackage(pFileName);
        bLoadedHere = true;
        if(!p)
            return 0;
    }
    for(s32 i = 0; i < p->GetIdentifierCount(); i++)
        List.Append(qstring(p->GetIdentifier(i)->pName));
    if(bLoadedHere)
        UnloadPackage(pFileName);
    return 1;
}

const u8* audio_mgr::GetPackageMusicData(const char* pFileName)
{
    audio_package* p = FindPackage(pFileName);
    return p ? p->GetMusicData() : nullptr;
}

// An unknown package and one without music data both give 0 entries and a null pointer.
s32 audio_mgr::GetPackageMusicEntries(const char* pFileName, const u8** ppFirst)
{
    *ppFirst = nullptr;
    audio_package* p = FindPackage(pFileName);
    if(!p || !p->GetMusicData())
        return 0;
    return p->GetMusicEntries(ppFirst);
}

void audio_mgr::DumpLoadedPackages()
{
    q_DebugMsg(7, "Remaining Loaded Audio Packages...\n");
    if(!m_PackageHead.m_pNext)
        return;
    for(audio_package* p = m_PackageHead.m_pNext; p != &m_PackageHead; p = p->m_pNext)
        q_DebugMsg(7, "%s\n", p->GetName());
}

// Merges the packages' tables by repeatedly taking the smallest name at any cursor. Each package's
// own table must already be in strcmp order, or the result is unsorted and FindIdentifier misses
// names. {BOOM, STEP} and {DOOR} give BOOM, DOOR, STEP.
void audio_mgr::MergeIdentifierTables()
{
    qcontext Scope("audio_mgr::MergeIdentifierTables");
    m_Identifiers.Clear();
    struct cursor
    {
        audio_package* p;
        s32 i;
    };
    qarray<cursor> Cursors;
    s32 Total = 0;
    if(m_PackageHead.m_pNext)
    {
        for(audio_package* p = m_PackageHead.m_pNext; p != &m_PackageHead; p = p->m_pNext)
        {
            if(!p->IsLoaded() || p->GetIdentifierCount() <= 0)
                continue;
            Cursors.Append(cursor{p, 0});
            Total += p->GetIdentifierCount();
        }
    }
    if(m_Identifiers.GetCapacity() != Total)
        m_Identifiers.SetCapacity(Total);
    for(;;)
    {
        s32 Best = -1;
        for(s32 c = 0; c < Cursors.GetCount(); c++)
        {
            if(Cursors[c].i >= Cursors[c].p->GetIdentifierCount())
                continue;
            // The strict comparison keeps the earlier cursor on a tie, so of equal names the one
            // from the package loaded later comes first. Both stay in the table.
            if(Best < 0 || std::strcmp(Cursors[c].p->GetIdentifier(Cursors[c].i)->pName,
                                       Cursors[Best].p->GetIdentifier(Cursors[Best].i)->pName) < 0)
                Best = c;
        }
        if(Best < 0)
            break;
        m_Identifiers.Append(Cursors[Best].p->GetIdentifier(Cursors[Best].i));
        Cursors[Best].i++;
    }
}

// Binary search over the merged table for the upper-cased name. Names longer than the buffer are
// cut to fit, a null name is searched as an empty one, and the outputs are reset first, so a miss
// leaves them null and -1.
u16* audio_mgr::FindIdentifier(const char* pName, audio_package** ppPackage, s32* pIndex, const char** ppStoredName)
{
    char Buf[AUDIO_PKG_NAME_SIZE];
    s32 n = 0;
    for(; pName && pName[n] && n < AUDIO_PKG_NAME_SIZE - 1; n++)
        Buf[n] = (char)q_toupper(pName[n]);
    Buf[n] = 0;
    if(ppPackage)
        *ppPackage = nullptr;
    if(pIndex)
        *pIndex = -1;
    if(ppStoredName)
        *ppStoredName = nullptr;
    const s32 Count = m_Identifiers.GetCount();
    if(Count <= 0)
        return nullptr;
    s32 lo = 0;
    s32 hi = Count - 1;
    for(;;)
    {
        const s32 mid = (lo + hi) / 2;
        audio_identifier* id = m_Identifiers[mid];
        const s32 c = std::strcmp(Buf, id->pName);
        if(c == 0)
        {
            if(ppPackage)
                *ppPackage = id->pPackage;
            if(pIndex)
                *pIndex = id->DescriptorIndex;
            if(ppStoredName)
                *ppStoredName = id->pName;
            return id->pDescriptor;
        }
        if(c < 0)
        {
            if(hi == lo)
                return nullptr;
            hi = (mid == hi) ? lo : mid;
        }
        else
        {
            if(lo == hi)
                return nullptr;
            // The midpoint rounds down, so with two entries left it equals lo and would never
            // move. With lo = 3 and hi = 4, a name above entry 3 sends lo to 4, and the next round
            // decides.
            lo = (mid == lo) ? hi : mid;
        }
    }
}

// Sets the volume on each loaded package whose name contains the group text anywhere. Packages
// loaded later are not touched, so the volume has to be set again for them.
void audio_mgr::SetGroupVolume(const char* pGroup, f32 v)
{
    if(!m_PackageHead.m_pNext)
        return;
    for(audio_package* p = m_PackageHead.m_pNext; p != &m_PackageHead; p = p->m_pNext)
        // Package paths come lower-cased from the resource paths: the group
        // is found in any letter case.
        if(q_stristr(p->GetName(), pGroup))
            p->SetVolume(v);
}

void audio_mgr::SetMusicVolume(f32 v) { SetGroupVolume("MUSIC_", v); }
void audio_mgr::SetSfxVolume(f32 v) { SetGroupVolume("SFX_", v); }
void audio_mgr::SetDialogVolume(f32 v) { SetGroupVolume("DX_", v); }

void audio_mgr::BeginDuck()
{
    // Calls nest: only the first one switches ducking on, and the others just count.
    if(m_DuckCount++ != 0)
        return;
    audio_package_SetDucking(true);
    // The flag is set first because the packages recompute their volumes with it.
    if(m_PackageHead.m_pNext)
        for(audio_package* p = m_PackageHead.m_pNext; p != &m_PackageHead; p = p->m_pNext)
            p->UpdateVolume();
    // Voices and elements carry duck factors of their own: recompute them all.
    mgr_MarkAllVolumes();
}

void audio_mgr::EndDuck()
{
    const s32 Was = m_DuckCount;
    m_DuckCount--;
    // An EndDuck without a BeginDuck must not leave the count below 0, or the next BeginDuck would
    // bring it to 0 without ducking properly counted.
    if(m_DuckCount < 0)
        m_DuckCount = 0;
    // Only the step from 1 to 0 lifts the ducking. After two begins, the first end sees 2 and
    // leaves it on.
    if(Was != 1)
        return;
    audio_package_SetDucking(false);
    if(m_PackageHead.m_pNext)
        for(audio_package* p = m_PackageHead.m_pNext; p != &m_PackageHead; p = p->m_pNext)
            p->UpdateVolume();
    mgr_MarkAllVolumes();
}

// ---------------------------------------------------------------------------
// Descriptor queries

bool audio_mgr::GetDescriptorParams(const char* pName, audio_params& Out)
{
    audio_package* p;
    u16* pDesc = FindIdentifier(pName, &p, nullptr, nullptr);
    if(!pDesc)
        return false;
    // The package's defaults are the base the descriptor is decoded over. For an unknown name Out
    // is left untouched.
    audio_params Defaults;
    p->GetDefaultParams(Defaults);
    audio_DecodeParams(pDesc, Defaults, Out);
    return true;
}

// An unknown name gives 0, as a descriptor holding 0 does; use GetDescriptorParams to tell them
// apart.
s32 audio_mgr::GetDescriptorUserValue(const char* pName)
{
    audio_params P;
    return GetDescriptorParams(pName, P) ? P.UserValue : 0;
}

s32 audio_mgr::GetDescriptorPriority(const char* pName)
{
    audio_params P;
    return GetDescriptorParams(pName, P) ? P.Priority : 0;
}

f32 audio_mgr::GetDescriptorNearFactor(const char* pName)
{
    audio_params P;
    return GetDescriptorParams(pName, P) ? P.NearFactor : 0.0f;
}

f32 audio_mgr::GetDescriptorFarFactor(const char* pName)
{
    audio_params P;
    return GetDescriptorParams(pName, P) ? P.FarFactor : 0.0f;
}

// ---------------------------------------------------------------------------
// Playing

voice_id audio_mgr::MakeVoiceId(audio_voice* v)
{
    // The low half is the slot plus 1, so 0 is never a valid id; the high half is the generation.
    // Slot 4 in generation 3 gives 0x00030005.
    return (u32)(g_AudioVoiceMgr.GetSlotIndex(v) + 1) | ((v->Generation & 0xFFFFu) << 16);
}

// Gives null for 0, a slot out of range, a voice no longer in use or a slot reused since. Call it
// with the voice manager locked, and use the pointer only while the lock is held.
audio_voice* audio_mgr::ResolveVoiceId(voice_id Id)
{
    const u32 Low = Id & 0xFFFFu;
    if(!Low || Low > AUDIO_MAX_VOICES)
        return nullptr;
    audio_voice* v = g_AudioVoiceMgr.GetVoiceSlot((s32)Low - 1);
    if((v->Generation & 0xFFFFu) != (Id >> 16) || !g_AudioVoiceMgr.IsVoiceInUse(v))
        return nullptr;
    return v;
}

s32 audio_mgr::BuildSample(f32 StartDelay, const u16* pNode, audio_voice* v, audio_package* pPackage)
{
    // The top two bits select the kind and the low 13 the index; bit 13 is ignored here. 0x4005 is
    // kind 1, index 5.
    const s32 Kind = pNode[0] >> 14;
    const s32 Index = pNode[0] & 0x1FFF;
    s32 First = 0;
    s32 Count = 0;
    if(!pPackage->GetSampleRange(Kind, Index, First, Count) || (Count != 1 && Count != 2))
        return 0;
    audio_element* e[2] = {nullptr, nullptr};
    // Both elements are taken before either is linked to the voice, so a failure on the second
    // only has to hand back the first.
    for(s32 i = 0; i < Count; i++)
    {
        e[i] = g_AudioVoiceMgr.AllocElement();
        if(!e[i])
        {
            for(s32 j = 0; j < i; j++)
                g_AudioVoiceMgr.FreeElement(e[j], 0);
            return 0;
        }
    }
    if(Count == 2)
    {
        e[0]->pPartner = e[1];
        e[1]->pPartner = e[0];
    }
    for(s32 i = 0; i < Count; i++)
    {
        audio_element* x = e[i];
        g_AudioVoiceMgr.LinkElement(x, v);
        // The voice's own parameters serve as defaults, so PlayVoice must fill v->Params before
        // building.
        audio_DecodeParams(pNode, v->Params, x->Params);
        if(Count == 1)
            x->PanFollowsVoice = (x->Params.Flags & AUDIO_PARAM_VOLUME_VARIANCE) ? 0 : 1;
        else
        {
            x->PanFollowsVoice = 0;
            // The two samples of a pair are panned fully to opposite sides and do not follow the
            // voice's pan.
            x->Params.Pan = i == 0 ? -1.0f : 1.0f;
        }
        x->StartDelay = StartDelay;
        // Hot samples only wait to be started, while cold ones need a stream first.
        x->State = Kind == AUDIO_ELEMENT_HOT ? ELEMENT_PENDING : ELEMENT_NEEDS_STREAM;
        x->Kind = Kind;
        x->pSample = Kind == AUDIO_ELEMENT_HOT ? pPackage->GetHotSample(First + i) : pPackage->GetColdSample(First + i);
        if(Kind == AUDIO_ELEMENT_COLD && x->pSample && x->pSample->pRecord && x->pSample->RecordSize >= 4)
            std::memset(x->pSample->pRecord, 0, 4);
        g_AudioVoiceMgr.InitElement(x);
    }
    return Count;
}

// Expands a descriptor node into elements on the voice and returns how many were built.
// Descriptors may refer to other descriptors, so it calls itself through BuildEntry, and start
// delays add up on the way down.
s32 audio_mgr::BuildElements(f32 StartDelay, u16* pNode, audio_voice* v, audio_package* pPackage)
{
    // The limit ends references that lead back to themselves; a branch that is too deep adds no
    // elements.
    if(v->Depth + 1 > AUDIO_MAX_BUILD_DEPTH)
        return 0;
    v->Depth++;
    auto BuildEntry = [&](f32 Delay, u16* pElement) -> s32 {
        const s32 Kind = pElement[0] >> 14;
        if(Kind == AUDIO_ELEMENT_HOT || Kind == AUDIO_ELEMENT_COLD)
            return BuildSample(Delay, pElement, v, pPackage);
        if(Kind == AUDIO_ELEMENT_DESCRIPTOR)
        {
            const s32 Index = pElement[0] & 0x1FFF;
            if(Index >= pPackage->GetDescriptorCount())
                return 0;
            return BuildElements(Delay, pPackage->GetDescriptor(Index), v, pPackage);
        }
        return 0;
    };
    s32 Built = 0;
    u16* p = pNode + audio_NodeHeaderWords(pNode);
    switch(pNode[0] >> 14)
    {
    case AUDIO_NODE_SINGLE:
        Built = BuildEntry(StartDelay, p);
        break;
    case AUDIO_NODE_LAYERED:
    {
        const s32 n = *p++;
        for(s32 i = 0; i < n; i++)
        {
            // Each layer is preceded by a delay word that maps 0..65535 to 0..100 s, so 6554 is
            // about 10 s.
            const f32 Delay = (f32)(*p++) * (100.0f / 65535.0f);
            Built += BuildEntry(StartDelay + Delay, p);
            p += audio_ElementWords(p);
        }
        break;
    }
    // The node holds a count, a 64-bit mask of entries already played in four words, then the
    // entries. Each entry is picked once before any repeats.
    case AUDIO_NODE_RANDOM:
    {
        const s32 n = p[0];
        if(n < 1 || n > AUDIO_PKG_MAX_RANDOM_ENTRIES)
            break;
        u64 Mask = (u64)p[1] | ((u64)p[2] << 16) | ((u64)p[3] << 32) | ((u64)p[4] << 48);
        // Shifting a 64-bit value by 64 is undefined, so a full set of 64 entries has its own
        // case.
        const u64 All = n == 64 ? ~0ull : ((1ull << n) - 1);
        // When all have been played a new round starts, and the entry played last may come up
        // again. This also ensures at least one unused entry for the draw below.
        if((Mask & All) == All)
            Mask = 0;
        s32 Unused = 0;
        for(s32 i = 0; i < n; i++)
            if(!(Mask & (1ull << i)))
                Unused++;
        // Draws among the unused entries only, and the loop below counts down to the one drawn.
        // With three entries and mask 101 only entry 1 is left, so it is chosen and the mask
        // becomes 111.
        s32 Pick = q_irand(0, Unused - 1);
        s32 Choice = 0;
        for(s32 i = 0; i < n; i++)
        {
            if(Mask & (1ull << i))
                continue;
            if(Pick-- == 0)
            {
                Choice = i;
                break;
            }
        }
        Mask |= 1ull << Choice;
        // Written back into the descriptor itself, so the round is shared by all voices that play
        // it.
        p[1] = (u16)Mask;
        p[2] = (u16)(Mask >> 16);
        p[3] = (u16)(Mask >> 32);
        p[4] = (u16)(Mask >> 48);
        u16* e = p + 5;
        // Entries differ in length, so the chosen one is reached by stepping over those before it.
        for(s32 i = 0; i < Choice; i++)
            e += audio_ElementWords(e);
        Built = BuildEntry(StartDelay, e);
        break;
    }
    case AUDIO_NODE_WEIGHTED:
    {
        const s32 n = p[0];
        if(n < 1)
            break;
        // The thresholds are cumulative and should ascend; the first one not below the draw wins.
        // With 16384 and 65535, a draw of 20000 picks the second entry.
        const s32 r = q_irand(0, 32767) * 2;
        // A last threshold below the draw plays the last entry.
        s32 Choice = n - 1;
        for(s32 i = 0; i < n; i++)
        {
            if(p[1 + i] >= r)
            {
                Choice = i;
                break;
            }
        }
        u16* e = p + 1 + n;
        for(s32 i = 0; i < Choice; i++)
            e += audio_ElementWords(e);
        Built = BuildEntry(StartDelay, e);
        break;
    }
    }
    v->Depth--;
    return Built;
}

// The common path behind the Play calls. Returns 0 when nothing could be played, otherwise the id
// of a voice that runs or, without bAutoStart, waits for Start.
voice_id audio_mgr::PlayVoice(const char* pName, s32 bAutoStart, const vector3& Position, s32 b3D, s32 bAudibleTest)
{
    f32 Attenuation = 1.0f;
    if(!m_bEnabled || !m_bInit)
        return 0;
    audio_package* pPackage;
    const char* pStored;
    s32 Index;
    u16* pDesc = FindIdentifier(pName, &pPackage, &Index, &pStored);
    if(!pDesc)
    {
        m_LastError = AUDIO_ERROR_UNKNOWN_IDENTIFIER;
        return 0;
    }
    audio_params Defaults;
    audio_params P;
    pPackage->GetDefaultParams(Defaults);
    audio_DecodeParams(pDesc, Defaults, P);
    if(b3D)
    {
        Attenuation = GetAttenuation(pPackage->GetEffectiveNearScale() * P.NearFactor,
                                     pPackage->GetEffectiveFarScale() * P.FarFactor, P.Rolloff, Position);
        // Tested before a voice is allocated, so a sound too faint to hear takes none.
        if(bAudibleTest && Attenuation <= 0.05f)
        {
            m_LastError = AUDIO_ERROR_INAUDIBLE;
            return 0;
        }
    }
    const f32 AllocVolume = P.Volume * pPackage->GetEffectiveVolume() * Attenuation;
    // Held until the voice is built and started, so others that take this lock do not meet a
    // half-built one.
    g_AudioVoiceMgr.Lock();
    audio_voice* v = g_AudioVoiceMgr.AllocVoice(P.Priority, AllocVolume);
    if(!v)
    {
        g_AudioVoiceMgr.Unlock();
        m_LastError = AUDIO_ERROR_NO_VOICE;
        return 0;
    }
    if(q_stristr(pPackage->GetName(), "DX_"))
    {
        // One dialogue line at a time: the previous one stops at once.
        if(audio_voice* Old = ResolveVoiceId(m_DialogVoice))
            if(Old != v)
                g_AudioVoiceMgr.Release(Old);
        m_DialogVoice = MakeVoiceId(v);
    }
    v->pIdentifier = pStored;
    v->Params = P;
    if(b3D)
        v->Position = Position;
    else
    {
        const f32* g = GetPanGains(P.Pan);
        for(s32 i = 0; i < 4; i++)
            v->Params.Gains[i] = g[i];
    }
    v->Pannable = ((P.Flags & AUDIO_PARAM_VOLUME_VARIANCE) && !b3D) ? 0 : 1;
    v->UserNear = 1.0f;
    v->UserFar = 1.0f;
    // The pan distances scale like the near and far ones: at 0 a 3D voice
    // would never leave the non-directional gains and every placed sound
    // would sound the same from either side. With 1 the package's pan-near
    // and pan-far bases say where a sound starts and ends turning toward
    // its bearing.
    v->UserPanNear = 1.0f;
    v->UserPanFar = 1.0f;
    v->Is3D = b3D;
    v->UserVolume = 1.0f;
    v->UserPitch = 1.0f;
    v->UserEffectSend = 1.0f;
    v->Dirty |= VOICE_DIRTY_VOLUME | VOICE_DIRTY_PITCH | VOICE_DIRTY_EFFECT_SEND;
    g_AudioVoiceMgr.InitVoice(v, pPackage);
    v->pDescriptor = pDesc;
    // A descriptor that yields no elements leaves nothing to play, so the voice is given back and
    // no id is returned.
    if(BuildElements(0.0f, pDesc, v, pPackage) == 0)
    {
        g_AudioVoiceMgr.FreeVoice(v, 1);
        g_AudioVoiceMgr.Unlock();
        return 0;
    }
    if(bAutoStart)
        g_AudioVoiceMgr.Start(v);
    m_LastError = AUDIO_ERROR_NONE;
    const voice_id Id = MakeVoiceId(v);
    g_AudioVoiceMgr.Unlock();
    return Id;
}

static audio_play_observer s_pPlayObserver = nullptr;

// There is one observer, replaced by each call; null turns it off. It is told before the lookup,
// so it also hears of names that do not play, with 1 for placed sounds and 0 for others.
void audio_SetPlayObserver(audio_play_observer Observer)
{
    s_pPlayObserver = Observer;
}

voice_id audio_mgr::Play(const char* pName, s32 bAutoStart)
{
    if (s_pPlayObserver && pName)
        s_pPlayObserver(pName, 0);
    return PlayVoice(pName, bAutoStart, vector3(0.0f, 0.0f, 0.0f), 0, 0);
}

voice_id audio_mgr::Play3D(const char* pName, const vector3& Position, s32 bAutoStart)
{
    if (s_pPlayObserver && pName)
        s_pPlayObserver(pName, 1);
    return PlayVoice(pName, bAutoStart, Position, 1, 0);
}

voice_id audio_mgr::Play3DIfAudible(const char* pName, const vector3& Position, s32 bAutoStart)
{
    if (s_pPlayObserver && pName)
        s_pPlayObserver(pName, 1);
    return PlayVoice(pName, bAutoStart, Position, 1, 1);
}

// Builds a voice without starting it, reads its length and releases it, so it needs a free voice
// for a moment. When none can be made the id is 0 and so is the length.
f32 audio_mgr::GetIdentifierLength(const char* pName)
{
    // A measurement, not a cue: the play observer is not told.
    const voice_id Id = PlayVoice(pName, 0, vector3(0.0f, 0.0f, 0.0f), 0, 0);
    const f32 Length = GetLength(Id);
    Release(Id);
    return Length;
}

// ---------------------------------------------------------------------------
// Per-voice operations

namespace
{
// Locks the voice manager, then resolves the id, and unlocks on leaving the scope. The voice thus
// stays valid through the whole operation, including the return expression. v is null for an
// outdated id, so each user has to test it.
struct voice_op_scope
{
    voice_op_scope(voice_id Id)
    {
        g_AudioVoiceMgr.Lock();
        v = g_AudioMgr.ResolveVoiceId(Id);
    }
    ~voice_op_scope() { g_AudioVoiceMgr.Unlock(); }
    audio_voice* v;
};
} // namespace

// The result says that the id named a voice, not that the start had an effect; Pause, Resume and
// Release answer the same way.
bool audio_mgr::Start(voice_id Id)
{
    voice_op_scope s(Id);
    if(s.v)
        g_AudioVoiceMgr.Start(s.v);
    return s.v != nullptr;
}

bool audio_mgr::Pause(voice_id Id)
{
    voice_op_scope s(Id);
    if(s.v)
        g_AudioVoiceMgr.Pause(s.v);
    return s.v != nullptr;
}

bool audio_mgr::Resume(voice_id Id)
{
    voice_op_scope s(Id);
    if(s.v)
        g_AudioVoiceMgr.Resume(s.v);
    return s.v != nullptr;
}

// The time argument is ignored; SetReleaseTime is the call that passes one on.
bool audio_mgr::Release(voice_id Id, f32)
{
    voice_op_scope s(Id);
    if(s.v)
        g_AudioVoiceMgr.Release(s.v);
    return s.v != nullptr;
}

bool audio_mgr::IsPlaying(voice_id Id)
{
    voice_op_scope s(Id);
    return s.v && g_AudioVoiceMgr.IsRunning(s.v);
}

bool audio_mgr::IsStarting(voice_id Id)
{
    voice_op_scope s(Id);
    return s.v && g_AudioVoiceMgr.IsStarting(s.v);
}

bool audio_mgr::IsReleasing(voice_id Id)
{
    voice_op_scope s(Id);
    return s.v && g_AudioVoiceMgr.IsReleasing(s.v);
}

bool audio_mgr::IsValidVoiceId(voice_id Id)
{
    voice_op_scope s(Id);
    return s.v != nullptr;
}

bool audio_mgr::IsWaitingToStart(voice_id Id)
{
    voice_op_scope s(Id);
    return s.v && g_AudioVoiceMgr.IsFirstElementPending(s.v, false);
}

bool audio_mgr::IsFirstElementPending(voice_id Id)
{
    voice_op_scope s(Id);
    return s.v && g_AudioVoiceMgr.IsFirstElementPending(s.v, true);
}

// An outdated id reads as 0, the same as a silent voice; IsValidVoiceId tells them apart.
f32 audio_mgr::GetVolume(voice_id Id)
{
    voice_op_scope s(Id);
    return s.v ? s.v->UserVolume : 0.0f;
}

bool audio_mgr::SetVolume(voice_id Id, f32 Volume)
{
    voice_op_scope s(Id);
    return s.v && g_AudioVoiceMgr.SetVolume(s.v, Volume);
}

f32 audio_mgr::GetPan(voice_id Id)
{
    voice_op_scope s(Id);
    return s.v ? s.v->Params.Pan : 0.0f;
}

bool audio_mgr::SetPan(voice_id Id, f32 Pan)
{
    voice_op_scope s(Id);
    return s.v && g_AudioVoiceMgr.SetPan(s.v, Pan);
}

f32 audio_mgr::GetPitch(voice_id Id)
{
    voice_op_scope s(Id);
    return s.v ? s.v->UserPitch : 0.0f;
}

bool audio_mgr::SetPitch(voice_id Id, f32 Pitch)
{
    voice_op_scope s(Id);
    return s.v && g_AudioVoiceMgr.SetPitch(s.v, Pitch);
}

f32 audio_mgr::GetEffectSend(voice_id Id)
{
    voice_op_scope s(Id);
    return s.v ? s.v->UserEffectSend : 0.0f;
}

bool audio_mgr::SetEffectSend(voice_id Id, f32 Send)
{
    voice_op_scope s(Id);
    return s.v && g_AudioVoiceMgr.SetEffectSend(s.v, Send);
}

// Fails for a voice that is not 3D and then leaves Position untouched.
bool audio_mgr::GetPosition(voice_id Id, vector3& Position)
{
    voice_op_scope s(Id);
    if(!s.v || !s.v->Is3D)
        return false;
    Position = s.v->Position;
    return true;
}

bool audio_mgr::SetPosition(voice_id Id, const vector3& Position)
{
    voice_op_scope s(Id);
    return s.v && g_AudioVoiceMgr.SetPosition(s.v, Position);
}

bool audio_mgr::SetFalloff(voice_id Id, f32 NearScale, f32 FarScale)
{
    voice_op_scope s(Id);
    return s.v && g_AudioVoiceMgr.SetFalloff(s.v, NearScale, FarScale);
}

// Turns distances in world units into the scales SetFalloff takes, by dividing by what the
// listener, package and descriptor already give. With a near base of 100 * 1 * 2 = 200, a wanted
// 300 becomes 1.5.
bool audio_mgr::Set3DDistances(voice_id Id, f32 Near, f32 Far)
{
    voice_op_scope s(Id);
    if(!s.v || !s.v->pPackage)
        return false;
    const f32 BaseNear = m_NearDistance * s.v->pPackage->GetEffectiveNearScale() * s.v->Params.NearFactor;
    const f32 BaseFar = m_FarDistance * s.v->pPackage->GetEffectiveFarScale() * s.v->Params.FarFactor;
    // A base of 0 (no listener distances yet) scales to nothing: keep the voice's falloff.
    if(!(BaseNear > 0.0f) || !(BaseFar > 0.0f))
        return false;
    return g_AudioVoiceMgr.SetFalloff(s.v, Near / BaseNear, Far / BaseFar);
}

bool audio_mgr::SetReleaseTime(voice_id Id, f32 Seconds)
{
    voice_op_scope s(Id);
    return s.v && g_AudioVoiceMgr.SetReleaseTime(s.v, Seconds);
}

// Makes Second wait behind First. The result only tells whether First exists; an outdated Second
// clears First's follower and still returns true.
bool audio_mgr::QueueAfter(voice_id First, voice_id Second)
{
    voice_op_scope s(First);
    if(!s.v)
        return false;
    audio_voice* w = ResolveVoiceId(Second);
    s.v->pNextInQueue = w;
    if(w)
    {
        // Waiting behind another voice before: it waits behind this one now.
        g_AudioVoiceMgr.DisarmQueued(w);
        // The old predecessor's link is cleared only if it still leads to this voice, so a
        // follower it was given since is kept.
        if(w->pPrevInQueue && w->pPrevInQueue != s.v && w->pPrevInQueue->pNextInQueue == w)
            w->pPrevInQueue->pNextInQueue = nullptr;
        w->pPrevInQueue = s.v;
        w->QueuedStart = 0;
    }
    return true;
}

f32 audio_mgr::GetLength(voice_id Id)
{
    voice_op_scope s(Id);
    return s.v ? g_AudioVoiceMgr.GetLength(s.v) : 0.0f;
}

f32 audio_mgr::GetCurrentPlayTime(voice_id Id)
{
    voice_op_scope s(Id);
    return s.v ? g_AudioVoiceMgr.GetPlayTime(s.v) : 0.0f;
}

bool audio_mgr::HasLipSync(voice_id Id)
{
    voice_op_scope s(Id);
    return s.v && g_AudioVoiceMgr.HasAmplitudeTrack(s.v);
}

// Twice the amplitude, with no upper clamp here: 0.4 gives 0.8.
f32 audio_mgr::GetLipSyncLevel(voice_id Id)
{
    voice_op_scope s(Id);
    return s.v ? 2.0f * g_AudioVoiceMgr.GetAmplitude(s.v) : 0.0f;
}

s32 audio_mgr::GetMarkers(voice_id Id, const u8** ppEntries)
{
    voice_op_scope s(Id);
    if(!s.v)
    {
        *ppEntries = nullptr;
        return 0;
    }
    return g_AudioVoiceMgr.GetMarkers(s.v, ppEntries);
}

void audio_mgr::PauseAll()
{
    // Nothing plays before Init (the voice lists are not set up yet).
    if(!m_bInit)
        return;
    g_AudioVoiceMgr.PauseAll();
    Settle(0.015f);
}

void audio_mgr::ResumeAll()
{
    // Nothing plays before Init (the voice lists are not set up yet).
    if(!m_bInit)
        return;
    // Blocks the caller until the I/O manager is idle, looking every 10 ms, so the voices do not
    // resume while it is still busy.
    while(g_IoMgr.IsBusy(0))
        q_DelayThread(10);
    g_AudioVoiceMgr.ResumeAll();
    Settle(0.015f);
}

void audio_mgr::ReleaseAll()
{
    // Nothing plays before Init (the voice lists are not set up yet).
    if(!m_bInit)
        return;
    g_AudioVoiceMgr.ReleaseAll();
    // The long step gives the releases 2 s of voice time over the two rounds without waiting that
    // long.
    Settle(1.0f);
}
