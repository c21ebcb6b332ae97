// The event manager's animation events: the time windows of a step, the
// dispatch of every event of the playing animation by its type hash, the
// effects that events start and keep alive (one per owner), lightning,
// projectiles, dialogue lines, the creature signals and the per-step upkeep.
//
// Continuous kinds ("Pain", the two effect kinds, "Audio_Looped") act in every
// step whose current frame lies in their range, both ends included; instant
// kinds fire in the step that passed their start frame. An effect or looped
// sound lives while some live event renews it each step: the upkeep after the
// object pass ends what was not renewed. Looped sounds are found again by
// their owner and their event (its group and index), effects by their owner;
// nothing is written into the animation's shared event data.
#include "Support/Story/Cinematics/EventMgr.h"

#include "Support/Base/Animation/AnimEvent.h"
#include "Support/Base/Animation/AnimGroup.h"
#include "Support/Base/Animation/CharAnimPlayer.h"
#include "Support/Base/Animation/SimpleAnimPlayer.h"
#include "Support/Characters/Character/Character.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/Render/WeatherMgr/WeatherMgr.h"
#include "Support/Screens/Hud/Subtitles.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/Projectiles/Projectile.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_plus.h"

#include <algorithm>
#include <cstring>

// Turns the events of a playing animation into game actions. Both HandleAllEvents overloads lead
// to HandleEvents, which reads the step's frames, finds which events are live or just started,
// checks their fields through event_Route and calls a handler. Handlers record effects and voices
// in the manager's lists, and OnAdvanceLogic later drops what was not renewed. It must therefore
// run after the step's events were handled, or running effects would look abandoned.
event_mgr g_EventMgr;

namespace
{
// The frame values of one step.
struct evmgr_timing
{
    f32 Prev, Now;
    s32 PrevLoops, Loops, Frames;
};

// Accepts both spellings, ignoring case: the edge "START" matches LIGHTENING_START and
// LIGHTNING_START.
bool evmgr_IsLightning(const char* pName, const char* pEdge)
{
    char A[32], B[32];
    std::snprintf(A, sizeof(A), "LIGHTENING_%s", pEdge);
    std::snprintf(B, sizeof(B), "LIGHTNING_%s", pEdge);
    return !q_stricmp(pName, A) || !q_stricmp(pName, B);
}

// Effects that OnAdvanceLogic does not tell to stop emitting when their event ends; their entry is
// still dropped.
const char* const s_EvMgrLastingEffects[] = {"FireBreath", "OrvastStaff", "OrvastStaffExplode"};

void evmgr_Timing(char_anim_player* p, evmgr_timing& T)
{
    // Only the base layer drives events; other layers of a character's animation fire none here.
    const anim_track_controller& B = p->m_BaseLayer;
    T = {B.m_PrevFrame, B.m_Frame, B.m_PrevLoops, B.m_nLoops, B.m_nFrames};
}

void evmgr_Timing(simple_anim_player* p, evmgr_timing& T)
{
    T = {p->m_PrevFrame, p->m_Frame, p->m_PrevLoops, p->m_nLoops, p->m_nFrames};
}
} // namespace

//------------------------------------------------------------------ shared helpers

u32 event_TypeHash(const char* pText)
{
    // Case-insensitive hash: multiply by 33, then XOR the upper-case character. "a" and "A" both
    // give 5381 * 33 ^ 65 = 177636, and null hashes like an empty text to 5381.
    u32 Hash = 5381;
    for (const char* p = pText ? pText : ""; *p; p++)
    {
        // The sign is fixed on purpose of the arithmetic: bytes above 127 extend the same way
        // whether the platform's plain char is signed or not.
        s32 c = static_cast<signed char>(*p);
        if (c >= 'a' && c <= 'z')
            c -= 32;
        Hash = (Hash * 33u) ^ static_cast<u32>(c);
    }
    return Hash;
}

event_windows GetEventWindows(f32 PrevFrame, f32 Frame, s32 PrevLoops, s32 Loops, s32 FrameCount)
{
    // No loop was crossed, so one range is enough and it is given twice to fill both windows.
    if (Loops == PrevLoops && PrevFrame <= Frame)
        return {PrevFrame, Frame, PrevFrame, Frame};
    // Across a loop the step covers the tail and the new head: from frame 28 to frame 2 of 30
    // gives 28 to 29 and 0 to 2.
    if (Loops > PrevLoops)
        return {PrevFrame, static_cast<f32>(FrameCount - 1), 0.0f, Frame};
    // Playback went backwards or was reset. Both ranges have their start above their end and so
    // are empty.
    return {1.0f, 0.0f, 1.0f, 0.0f};
}

// Places sounds at the middle of the owner's bounding box; without a living owner the given
// fallback is used.
vector3 event_OwnerBoxCentre(guid Owner, const vector3& Fallback)
{
    object* p = Owner ? g_ObjMgr.LockObject(Owner) : nullptr;
    if (!p)
        return Fallback;
    const bbox& B = p->GetBBox();
    return (B.Min + B.Max) * 0.5f;
}

// The type hashes are fixed: a manager matches event types from the start,
// also before its first Init.
event_mgr::event_mgr()
{
    m_PainNames.SetGrowIncrement(0);
    ComputeTypeHashes();
}

event_mgr::~event_mgr()
{
    // The manager owns its pain rows, which are held as plain pointers.
    for (pain_entry* p : m_PainRows)
        delete p;
}

// Forgets the records without ending what they stand for: no voice is released and no effect is
// stopped here. Clearing the reports lets an incomplete event be named again.
void event_mgr::ClearEventLists()
{
    m_Effects.clear();
    m_Effects.shrink_to_fit();
    m_LoopedSounds.clear();
    m_LoopedSounds.shrink_to_fit();
    m_DialogueVoices.clear();
    m_DialogueVoices.shrink_to_fit();
    m_ReportedEvents.clear();
}

// Reports an incomplete event once, however many steps it stays live. Events are told apart by
// address, and the result is true whether or not a message was written.
bool event_mgr::Lacks(const anim_event& Event, const anim_info* pAnim, s32 Index, const char* pField)
{
    if (std::find(m_ReportedEvents.begin(), m_ReportedEvents.end(), &Event) != m_ReportedEvents.end())
        return true;
    m_ReportedEvents.push_back(&Event);
    q_DebugMsg("event_mgr: animation \"%s\" event %d (\"%s\") lacks its %s; skipped\n",
               q_printable(pAnim ? pAnim->Name : "").Get(), Index, q_printable(Event.GetType()).Get(), pField);
    return true;
}

//------------------------------------------------------------------ dispatch

s32 event_mgr::GetEventType(const anim_event& Event) const
{
    // Types are compared by hash alone, so case does not matter; an unknown type gives -1, which
    // callers must treat as an event without a handler.
    const u32 Hash = event_TypeHash(Event.GetType());
    for (s32 t = 0; t < EVENT_TYPE_COUNT; t++)
        if (m_TypeHashes[t] == Hash)
            return t;
    return -1;
}

// Decides, without acting, which handler an event reaches, whether it acts while live or only at
// its start, and which field it lacks. HandleEvents relies on pLacks to keep handlers from reading
// absent fields, so a handler that needs a new field needs its check here.
event_route event_Route(const anim_event& E, s32 Type, bool bCharacter)
{
    event_route R = {"", false, nullptr};
    const bool bString = E.GetStringCount() >= 1;
    switch (Type)
    {
    case EVENT_TYPE_PAIN:
        R = {"HandlePainEvent", true, !bString ? "string 0 (the attack)" : nullptr};
        // Asked only when the string is there, so the report names the first missing field.
        if (!R.pLacks && E.GetFloatCount() < 1)
            R.pLacks = "float 0 (the radius)";
        break;
    case EVENT_TYPE_ATTACHED_EFFECT:
        R = {"HandleEffectsEvent (attached)", true, !bString ? "string 0 (the effect)" : nullptr};
        break;
    case EVENT_TYPE_UNATTACHED_EFFECT:
        R = {"HandleEffectsEvent (unattached)", true, !bString ? "string 0 (the effect)" : nullptr};
        break;
    case EVENT_TYPE_AUDIO_LOOPED:
        R = {"HandleLoopedAudioEvent", true, !bString ? "string 0 (the sound)" : nullptr};
        break;
    case EVENT_TYPE_CONTACT_AUDIO:
        R = {"HandleContactAudioEvent", false, !bString ? "string 0 (the sound's stem)" : nullptr};
        break;
    case EVENT_TYPE_AUDIO_ONESHOT:
        R = {"HandleOneShotAudioEvent", false, !bString ? "string 0 (the sound)" : nullptr};
        break;
    case EVENT_TYPE_PROJECTILE:
        R = {"HandleProjectileEvent", false, !bString ? "string 0 (the projectile)" : nullptr};
        break;
    case EVENT_TYPE_AUDIO_CINEMATIC:
        R = {"HandleCinematicEvent (first pass only)", false, !bString ? "string 0 (the line)" : nullptr};
        break;
    case EVENT_TYPE_GENERIC:
        // Generic events are told apart by name, not type. An END event does nothing itself; it
        // marks where the chain started by START strikes.
        if (evmgr_IsLightning(E.GetName(), "START"))
            R = {"HandleLightningEvent", false, nullptr};
        else if (evmgr_IsLightning(E.GetName(), "END"))
            R = {"none (a lightning chain's end)", false, nullptr};
        break;
    default: break;
    }
    // While it lasts, an event of no handler of its own signals a character by its integer 3.
    if (bCharacter && !R.pHandler[0] && E.GetIntCount() > 3 && E.GetInt(3) != 0)
    {
        const s32 Code = E.GetInt(3);
        R.bContinuous = true;
        R.pHandler = Code == 48   ? "signal 48 (the NPC's state gets the event's position)"
                     : Code == 40 ? "signal 40 (the NPC casts lightning)"
                     : Code == 2  ? "signal 2 (the event mark)"
                                  : "none (a code the event manager does not know)";
    }
    if (!R.pHandler[0])
        R.pHandler = "none";
    // Comes last so that missing frames override any other lack: without them no event can be
    // timed.
    if (E.GetIntCount() < 2)
        R.pLacks = "integers 0 and 1 (the start and end frames)";
    return R;
}

// One event can be both live and firing in the same step, so the two cases are handled one after
// the other. With a step from 9 to 11, an event over 10 to 20 is live, and its start frame has
// just been passed.
template <class PLAYER>
void event_mgr::HandleEvents(PLAYER* pPlayer, const anim_group* pGroup, s32 iAnim, guid Owner, const vector3& Target,
                             bool bCharacter)
{
    const anim_info* pInfo = pGroup ? pGroup->GetAnim(iAnim) : nullptr;
    if (!pInfo || pInfo->nEvents <= 0)
        return;
    evmgr_timing T;
    evmgr_Timing(pPlayer, T);
    const event_windows W = GetEventWindows(T.Prev, T.Now, T.PrevLoops, T.Loops, T.Frames);
    for (s32 i = 0; i < pInfo->nEvents; i++)
    {
        // Two numberings are in use: i counts within this animation and is what the player's
        // position calls take, while Index counts within the group and identifies a looped sound.
        const s32 Index = pInfo->iEvent + i;
        const anim_event* pEvent = pGroup->GetEvent(Index);
        if (!pEvent)
            continue;
        const anim_event& E = *pEvent;
        if (E.GetIntCount() < 2)
        {
            Lacks(E, pInfo, i, "integers 0 and 1 (the start and end frames)");
            continue;
        }
        const f32 Start = static_cast<f32>(E.GetInt(0));
        const f32 End = static_cast<f32>(E.GetInt(1));
        // Looks at the current frame only. A step from 9 to 13 jumps over a range of 10 to 12,
        // which is then not live in that step.
        const bool bLive = Start <= T.Now && T.Now <= End;
        const bool bFires = W.Holds(Start);
        if (!bLive && !bFires)
            continue;
        const s32 Type = GetEventType(E);
        const event_route Route = event_Route(E, Type, bCharacter);
        if (Route.pLacks)
        {
            // Said once for the event; an event of no handler lacks nothing.
            if ((bLive && Route.bContinuous) || (bFires && !Route.bContinuous))
                Lacks(E, pInfo, i, Route.pLacks);
            continue;
        }
        if (bLive)
        {
            // Instant kinds also reach the default branch while live, so a one-shot sound with a
            // code in integer 3 can signal here and play below.
            switch (Type)
            {
            case EVENT_TYPE_PAIN:
                HandlePainEvent(E, pPlayer->GetEventPosition(i), Owner);
                break;
            case EVENT_TYPE_ATTACHED_EFFECT:
            case EVENT_TYPE_UNATTACHED_EFFECT:
                HandleEffectsEvent(E, Owner, pPlayer->GetEventPosition(i), pPlayer->GetEventDirection(i),
                                   Type == EVENT_TYPE_ATTACHED_EFFECT ? TRUE : FALSE);
                break;
            case EVENT_TYPE_AUDIO_LOOPED:
                HandleLoopedAudioEvent(E, event_OwnerBoxCentre(Owner, pPlayer->GetEventPosition(i)), Owner, pGroup, Index);
                break;
            default:
                // A code in integer 3 of any other event signals the creature while the event lasts.
                if (bCharacter && E.GetIntCount() > 3 && E.GetInt(3) != 0)
                    Signal(E, pPlayer->GetEventPosition(i), Owner);
                break;
            }
        }
        if (!bFires)
            continue;
        switch (Type)
        {
        case EVENT_TYPE_CONTACT_AUDIO:
            HandleContactAudioEvent(E, event_OwnerBoxCentre(Owner, pPlayer->GetEventPosition(i)), Owner);
            break;
        case EVENT_TYPE_AUDIO_ONESHOT:
            HandleOneShotAudioEvent(E, event_OwnerBoxCentre(Owner, pPlayer->GetEventPosition(i)), Owner);
            break;
        case EVENT_TYPE_PROJECTILE:
            HandleProjectileEvent(E, pPlayer->GetEventPosition(i), Target, Owner);
            break;
        case EVENT_TYPE_AUDIO_CINEMATIC:
            // Dialogue only on the animation's first pass.
            if (T.Loops == 0)
                HandleCinematicEvent(E, Owner, pInfo);
            break;
        case EVENT_TYPE_GENERIC:
            if (evmgr_IsLightning(E.GetName(), "START"))
            {
                // Gathers a position for each event in the animation's own order, because
                // HandleLightningEvent uses the same index for events and positions.
                qarray<vector3> Positions;
                for (s32 k = 0; k < pInfo->nEvents; k++)
                    Positions.Append(pPlayer->GetEventPosition(k));
                HandleLightningEvent(pPlayer->GetEventPosition(i), Positions, pGroup, pInfo);
            }
            break;
        default: break;
        }
    }
}

void event_mgr::HandleAllEvents(char_anim_player* pPlayer, guid Owner, const vector3&, const vector3& Target)
{
    qcontext Scope("event_mgr::HandleAllEvents");
    if (!pPlayer)
        return;
    // Passing true enables the creature signals. Event positions come from the player, which is
    // why the third parameter has no name.
    HandleEvents(pPlayer, pPlayer->GetAnimGroup(), pPlayer->m_BaseLayer.m_iAnim, Owner, Target, true);
}

void event_mgr::HandleAllEvents(simple_anim_player* pPlayer, guid Owner, const vector3& Target)
{
    qcontext Scope("event_mgr::HandleAllEvents");
    if (!pPlayer)
        return;
    // Passing false leaves integer 3 without effect for simple players.
    HandleEvents(pPlayer, pPlayer->GetAnimGroup(), pPlayer->m_iAnim, Owner, Target, false);
}

void event_mgr::Signal(const anim_event& Event, const vector3& Position, guid Owner)
{
    object* p = Owner ? g_ObjMgr.LockObject(Owner) : nullptr;
    if (!p)
        return;
    // Readable because HandleEvents signals only events with more than three integers.
    const s32 Code = Event.GetInt(3);
    // The state and lightning signals speak to non-player characters only.
    if ((Code == 48 || Code == 40) && p->GetType() != NPC_TYPE_ID)
        return;
    if (Code == 48)
    {
        StateController* pSC = static_cast<NPCObject*>(p)->GetStateController();
        if (pSC && pSC->GetCurrentState())
            pSC->ForwardStateEvent(Position);
    }
    else if (Code == 40)
    {
        // The copy lives only for this call, so CastLightning is given a pointer that ends with
        // it.
        const anim_event Copy = Event;
        static_cast<NPCObject*>(p)->CastLightning(&Copy, Position);
        m_Stats.Projectiles++;
    }
    else if (Code == 2 && p->IsCharacter())
        static_cast<CharacterObject*>(p)->m_MoveFlags |= CHARACTER_MOVE_OVERRIDE;
}

//------------------------------------------------------------------ effects, lightning, projectiles

void event_mgr::HandleEffectsEvent(const anim_event& Event, guid Owner, const vector3& Position,
                                   const radian3& Direction, qbool bAttached)
{
    attached_effect_entry* pEntry = nullptr;
    // Searched by owner alone: a second effect event of the same owner renews the running effect
    // instead of starting its own.
    for (attached_effect_entry& e : m_Effects)
        if (e.owner == Owner)
            pEntry = &e;
    if (pEntry)
        pEntry->renewed = TRUE;
    else
    {
        const guid Effect = g_ObjMgr.CreateObject(FX_OBJECT_TYPE, 0);
        object* pObject = Effect ? g_ObjMgr.LockObject(Effect) : nullptr;
        // Recorded even when creation failed, so a live event does not try again each step. The
        // pointer is taken after the push, as growing the vector may move its entries.
        m_Effects.push_back({Owner, Effect, TRUE});
        pEntry = &m_Effects.back();
        if (pObject && pObject->GetType() == FX_OBJECT_TYPE)
        {
            fx_object* pFx = static_cast<fx_object*>(pObject);
            pFx->SetFXResource(Event.GetString(0));
            pFx->SetRotation(Direction);
            f32 F[6];
            // F is indexed by the event's own float number, so F[0] stays unset and must not be
            // read.
            for (s32 k = 1; k <= 5; k++)
                F[k] = Event.GetFloat(k);
            // A scale of about zero or below counts as not given: 0, 2, 0 becomes 1, 2, 1.
            for (s32 k = 3; k <= 5; k++)
                if (F[k] <= 0.001f)
                    F[k] = 1.0f;
            // Life time and playback rate are set only when given; otherwise the effect keeps its
            // own.
            if (F[1] > 0.001f)
                pFx->SetLifeTime(F[1]);
            if (F[2] > 0.001f)
                pFx->SetPlaybackRate(F[2]);
            pFx->SetScale(vector3(F[3], F[4], F[5]));
            pFx->Move(Position, FALSE);
            m_Stats.Effects++;
        }
    }
    // An unattached effect stays where it was created; an attached one is moved and turned with
    // its event each live step.
    if (!bAttached)
        return;
    object* pObject = pEntry->effect ? g_ObjMgr.LockObject(pEntry->effect) : nullptr;
    if (!pObject)
        return; // gone: not made again while its entry lasts
    pObject->Move(Position, FALSE);
    pObject->SetRotation(Direction);
    pEntry->renewed = TRUE;
}

void event_mgr::HandleLightningEvent(const vector3& Start, const qarray<vector3>& Positions, const anim_group* pGroup,
                                     const anim_info* pAnim)
{
    if (!pGroup || !pAnim)
        return;
    // Bounded by both lists, since k indexes each of them. The chain strikes at the first END
    // event found; with none, nothing happens.
    for (s32 k = 0; k < pAnim->nEvents && k < Positions.GetCount(); k++)
    {
        const anim_event* p = pGroup->GetEvent(pAnim->iEvent + k);
        if (p && evmgr_IsLightning(p->GetName(), "END"))
        {
            g_WeatherMgr.TriggerLightningChain(Start, Positions[k], 1.0f, FALSE, FALSE);
            return;
        }
    }
}

void event_mgr::HandleProjectileEvent(const anim_event& Event, const vector3& Position, const vector3& Target,
                                      guid Owner)
{
    // Only launches that succeed are counted.
    if (Projectile::LaunchByName(Event.GetString(0), Owner, Position, Target))
        m_Stats.Projectiles++;
}

//------------------------------------------------------------------ dialogue

void event_mgr::HandleCinematicEvent(const anim_event& Event, guid Owner, const anim_info* pAnim)
{
    // The key is string 0 up to its first blank.
    char Key[EVENT_KEY_SIZE];
    // The last byte is set by hand, so a text that fills the buffer still ends. "LINE_01 loud"
    // becomes the key "LINE_01".
    q_strncpy(Key, Event.GetString(0), EVENT_KEY_SIZE - 1);
    Key[EVENT_KEY_SIZE - 1] = 0;
    if (char* pBlank = std::strchr(Key, ' '))
        *pBlank = 0;
    object* pOwner = Owner ? g_ObjMgr.LockObject(Owner) : nullptr;
    // Must come before the new line is recorded, or it would release the new voice and stop its
    // subtitle. It also keeps one line at a time.
    EndCinemaEvents();
    const event_audio_hooks& A = event_GetAudioHooks();
    const u32 Voice = A.Play(Key, nullptr);
    const f32 Length = A.GetLength(Voice);
    // Recorded whatever Play returned; the upkeep removes ids that are not valid.
    m_DialogueVoices.push_back(Voice);
    m_Stats.DialogueLines++;
    q_DebugMsg(6, "ANIM EVENT: DLG \"(%s)\" from (%s)(%d) <%s> (ID = %d)\n", q_printable(Key).Get(),
               q_printable(pAnim ? pAnim->Name : "").Get(), Event.GetInt(0), Voice ? "FOUND" : "!!!NOTFOUND!!!",
               static_cast<s32>(Voice));
    // The subtitle gets the voice's length, so it has to follow Play and GetLength.
    g_SubtitleMgr.StartSubTitle(Key, Length, 0);
    if (pOwner && pOwner->IsCharacter())
        static_cast<CharacterObject*>(pOwner)->StartLipSync(static_cast<s32>(Voice));
    else
        q_DebugMsg(6, "Warning- Audio Dialog <%s> from Anim Event is not from a character object!\n",
                   q_printable(Key).Get());
}

void event_mgr::EndCinemaEvents()
{
    const event_audio_hooks& A = event_GetAudioHooks();
    for (const u32 Voice : m_DialogueVoices)
    {
        // Starting voices count as well, so a line skipped before it is heard does not begin
        // later.
        if (A.IsPlaying(Voice) || A.IsStarting(Voice))
        {
            A.Release(Voice);
            q_DebugMsg(6, "ANIM EVENT- Skipped dialog (ID = %d)\n", static_cast<s32>(Voice));
        }
        else
            q_DebugMsg(6, "ANIM EVENT- dialog (ID = %d) cut off\n", static_cast<s32>(Voice));
    }
    m_DialogueVoices.clear();
    // Stops the subtitle even when no voice was listed.
    g_SubtitleMgr.StopSubTitle();
}

//------------------------------------------------------------------ upkeep

void event_mgr::OnAdvanceLogic(f32)
{
    qcontext Scope("event_mgr::OnAdvanceLogic");
    // 1. Effects no event renewed end gracefully (three kinds run on by themselves).
    std::vector<attached_effect_entry> KeptEffects;
    // An entry starts out renewed, so its first upkeep only clears the mark. It ends at the next
    // upkeep if no event has set the mark again in between.
    for (attached_effect_entry& e : m_Effects)
    {
        if (e.renewed)
        {
            e.renewed = FALSE;
            KeptEffects.push_back(e);
            continue;
        }
        object* p = e.effect ? g_ObjMgr.LockObject(e.effect) : nullptr;
        // The entry is dropped here as well: its object is gone or is no effect, so there is
        // nothing to stop.
        if (!p || p->GetType() != FX_OBJECT_TYPE)
            continue;
        fx_object* pFx = static_cast<fx_object*>(p);
        bool bLasting = false;
        for (const char* pName : s_EvMgrLastingEffects)
            bLasting = bLasting || !q_stricmp(pFx->GetFXName(), pName);
        if (!bLasting)
            pFx->StopEmitting();
    }
    m_Effects.swap(KeptEffects);
    // 2. Looped sounds: a forever sound plays on without renewal.
    const event_audio_hooks& A = event_GetAudioHooks();
    std::vector<looped_sound_entry> KeptSounds;
    // Sounds follow the same mark. A forever sound stays listed without it, while any other
    // unrenewed one has its voice released and its entry dropped.
    for (looped_sound_entry& e : m_LoopedSounds)
    {
        if (e.renewed)
        {
            e.renewed = FALSE;
            KeptSounds.push_back(e);
        }
        else if (e.forever)
            KeptSounds.push_back(e);
        else
            A.Release(e.voice);
    }
    m_LoopedSounds.swap(KeptSounds);
    // 3. Dialogue voices that ended leave; the last one takes the subtitle with it.
    if (!m_DialogueVoices.empty())
    {
        std::vector<u32> Live;
        for (const u32 Voice : m_DialogueVoices)
            if (A.IsValidVoiceId(Voice))
                Live.push_back(Voice);
        m_DialogueVoices.swap(Live);
        // Reached only in the step that empties the list; the outer test keeps later steps from
        // stopping subtitles started elsewhere.
        if (m_DialogueVoices.empty())
            g_SubtitleMgr.StopSubTitle();
    }
}
