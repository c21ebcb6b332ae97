// The sounds of animation events: one-shot and looped sounds named by the
// event (an NPC's with its creature type as prefix), placed at the owner's box
// centre, at the event or in 2D by the event's string 1; and the contact
// sounds, chiefly the player's footsteps, named by the surface under him, the
// water he wades in, the rope he climbs and the chapter (creaky boards). A
// player's footstep on ground he walks (navigation mode 2) also leaves a
// footprint, puffs "Footfall" at the lower foot and, on a squeaky board,
// makes him audible for a moment.
//
// What the handlers do when an object they look up is missing: a sound whose
// owner is gone plays at the position the dispatcher handed over; a contact
// without a player owner or without a ground object plays string 0 + "Dirt";
// a rope that cannot be found gives no rope name.
#include "Support/Story/Cinematics/EventMgr.h"

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/Base/Animation/AnimEvent.h"
#include "Support/Base/Animation/AnimGroup.h"
#include "Support/Base/Animation/CharAnimPlayer.h"
#include "Support/Characters/Character/Character.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Base/GameState/GameLimits.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/Rope/Rope.h"
#include "Support/World/Surfaces/SpecialSurfaces.h"
#include "q_debug.h"
#include "q_plus.h"

#include <string>

namespace
{
constexpr s32 EVSND_SURFACE_WATER = 5;
constexpr s32 EVSND_SURFACE_CREAKY = 9;
constexpr u32 EVSND_SQUEAKY_ATTR = 0x800 | 0x1000;
constexpr u8 EVSND_SQUEAKY_BIT = 0x08; // the surface flag "IsSqueakyChickenBoard"
constexpr u32 EVSND_SQUEAKY_RAY_MASK = 6144;
constexpr f32 EVSND_NOISE_SECONDS = 0.1f;

const char* const s_EvSndResult[4] = {"  FINE  ", "DISTCLIP", "NOTFOUND", "PRIORITY"};

u32 evsnd_Play(const char* pName, const vector3* pPosition)
{
    return pPosition ? g_AudioMgr.Play3DIfAudible(pName, *pPosition, 1) : g_AudioMgr.Play(pName, 1);
}
s32 evsnd_LastResult() { return g_AudioMgr.GetLastError(); }
bool evsnd_Release(u32 Voice) { return g_AudioMgr.Release(Voice, 0.0f); }
bool evsnd_IsPlaying(u32 Voice) { return g_AudioMgr.IsPlaying(Voice); }
bool evsnd_IsStarting(u32 Voice) { return g_AudioMgr.IsStarting(Voice); }
bool evsnd_IsValid(u32 Voice) { return g_AudioMgr.IsValidVoiceId(Voice); }
f32 evsnd_Length(u32 Voice) { return g_AudioMgr.GetLength(Voice); }

const event_audio_hooks s_EvSndAudioManager = {evsnd_Play,      evsnd_LastResult, evsnd_Release, evsnd_IsPlaying,
                                                evsnd_IsStarting, evsnd_IsValid,    evsnd_Length};
const event_audio_hooks* s_pEvSndAudio = &s_EvSndAudioManager;
event_sound_observer_fn s_EvSndObserver = nullptr;

const char* evsnd_ResultWord(s32 Code) { return Code >= 0 && Code < 4 ? s_EvSndResult[Code] : "UNKNOWN "; }

object* evsnd_Lock(guid Guid) { return Guid ? g_ObjMgr.LockObject(Guid) : nullptr; }

bool evsnd_IsNpc(guid Owner)
{
    object* p = evsnd_Lock(Owner);
    return p && p->GetType() == NPC_TYPE_ID;
}

// The developer's audio log is printed only while one of its switches is on,
// so it goes to the debug output itself rather than to a silent channel.
void evsnd_Log(const char* pKind, const char* pWord, const std::string& Name)
{
    q_DebugMsg("%s[%s]: %s\n", pKind, pWord, q_printable(Name.c_str()).Get());
}
} // namespace

void event_SetAudioHooks(const event_audio_hooks* pHooks) { s_pEvSndAudio = pHooks ? pHooks : &s_EvSndAudioManager; }
const event_audio_hooks& event_GetAudioHooks() { return *s_pEvSndAudio; }
void event_SetSoundObserver(event_sound_observer_fn Fn) { s_EvSndObserver = Fn; }

qstring GetCreatureSoundPrefix(guid Owner)
{
    object* p = evsnd_Lock(Owner);
    if (!p || p->GetType() != NPC_TYPE_ID)
        return qstring("");
    std::string Prefix = GetCreatureTypeName(static_cast<CharacterObject*>(p)->GetCreatureType());
    for (char& c : Prefix)
        if (c == ' ')
            c = '_';
    Prefix += "_";
    return qstring(Prefix.c_str());
}

//------------------------------------------------------------------ one-shot and looped sounds

u32 event_mgr::StartEventSound(const anim_event& Event, const char* pName, const vector3& Position, guid Owner)
{
    const char* pMode = Event.GetString(1);
    const event_audio_hooks& A = event_GetAudioHooks();
    if (!pMode[0] || !q_stricmp(pMode, "Center of Object"))
    {
        const vector3 Centre = event_OwnerBoxCentre(Owner, Position);
        return A.Play(pName, &Centre);
    }
    if (!q_stricmp(pMode, "Center of Event"))
        return A.Play(pName, &Position);
    return A.Play(pName, nullptr);
}

void event_mgr::LogEventSound(s32 Kind, const char* pName, u32 Voice, guid Owner)
{
    static const char* const s_Kinds[3] = {"ONE SHOT ", "LOOPING  ", "CONTACT  "};
    const s32 Result = event_GetAudioHooks().GetLastResult();
    m_Stats.Sounds[Kind]++;
    m_Stats.SoundsFailed[Kind] += Voice ? 0 : 1;
    if (s_EvSndObserver)
        s_EvSndObserver(Kind, pName, Voice, Result);
    const bool bBad = Voice == 0 && Result == AUDIO_ERROR_UNKNOWN_IDENTIFIER && m_bLogBadAudioEvents;
    if (Kind == EVENT_SOUND_CONTACT && m_bMaskContactAudioEvents)
        return;
    if (!(bBad || m_bLogAllAudioEvents) || (m_bMaskNPCAudioEvents && evsnd_IsNpc(Owner)))
        return;
    evsnd_Log(s_Kinds[Kind], evsnd_ResultWord(Result), pName);
}

void event_mgr::HandleOneShotAudioEvent(const anim_event& Event, const vector3& Position, guid Owner)
{
    const std::string Name = std::string(GetCreatureSoundPrefix(Owner).Get()) + Event.GetString(0);
    const u32 Voice = StartEventSound(Event, Name.c_str(), Position, Owner);
    LogEventSound(EVENT_SOUND_ONESHOT, Name.c_str(), Voice, Owner);
}

void event_mgr::HandleLoopedAudioEvent(const anim_event& Event, const vector3& Position, guid Owner,
                                       const anim_group* pGroup, s32 EventIndex)
{
    // The event's own entry, found by its owner and its place in the group.
    for (looped_sound_entry& e : m_LoopedSounds)
        if (e.owner == Owner && e.group == pGroup && e.event == EventIndex && (pGroup || EventIndex >= 0))
        {
            e.renewed = TRUE;
            return;
        }
    const std::string Name = std::string(GetCreatureSoundPrefix(Owner).Get()) + Event.GetString(0);
    const u32 Voice = StartEventSound(Event, Name.c_str(), Position, Owner);
    LogEventSound(EVENT_SOUND_LOOPED, Name.c_str(), Voice, Owner);
    // Listed also without a voice, so the event does not retry while it lasts.
    looped_sound_entry E;
    E.owner = Owner;
    E.group = pGroup;
    E.event = EventIndex;
    E.voice = Voice;
    E.forever = q_stricmp(Event.GetString(2), "Forever - Infinite") == 0 ? TRUE : FALSE;
    E.renewed = TRUE;
    m_LoopedSounds.push_back(E);
}

//------------------------------------------------------------------ contact sounds

void event_mgr::HandleContactAudioEvent(const anim_event& Event, const vector3& Position, guid Owner)
{
    const std::string Stem = Event.GetString(0);
    std::string Name;
    bool bChosen = false;
    object* pOwner = evsnd_Lock(Owner);
    wemble* pPlayer = pOwner && pOwner->GetType() == WEMBLE_TYPE ? static_cast<wemble*>(pOwner) : nullptr;
    if (!pPlayer)
    {
        if (m_bLogBadAudioEvents || m_bLogAllAudioEvents)
            evsnd_Log("CONTACT  ", "BADOBJCT", Stem);
    }
    else if (object* pGround = evsnd_Lock(pPlayer->GetGroundGuid());
             pGround && (pGround->GetType() == 5 || pGround->GetType() == 6 || pGround->GetType() == 14))
    {
        special_surfaces* pSurface = static_cast<special_surfaces*>(pGround);
        const s32 Surface = pSurface->GetSurfaceType();
        static const char* const s_Names[10] = {"Dirt", "Stone", "Dirt", "Leaves", "Grass",
                                                "Water", "Wood", "Coin", "Grass", nullptr};
        bChosen = true;
        if (Surface == EVSND_SURFACE_CREAKY)
        {
            const s32 Chapter = g_GameState.GetCurrentChapter();
            if (Chapter == 2)
                Name = "RaftCreak";
            else if (Chapter == 4 || Chapter == 5)
                Name = "RopeBridgeCreak";
            else if (Chapter >= 0 && Chapter < GAME_CHAPTER_COUNT)
                Name = "BoardCreak";
            else
                bChosen = false;
        }
        else
            Name = Stem + s_Names[Surface >= 0 && Surface < 9 ? Surface : 0];
        m_Stats.ContactsBySurface[Surface >= 0 && Surface < 10 ? Surface : 0]++;
        if (pPlayer->m_bInWater)
        {
            Name = "WembleWadeWater";
            bChosen = true;
            m_Stats.ContactsWading++;
        }
        if (pPlayer->m_bOnRope)
        {
            object* pRope = evsnd_Lock(pPlayer->m_RopeGuid);
            if (pRope && pRope->GetType() == ROPE_TYPE_ID)
            {
                static const char* const s_Ropes[3] = {"WembleRopeClimbVine", "WembleRopeClimbRope",
                                                       "WembleRopeClimbChain"};
                const s32 Kind = static_cast<rope*>(pRope)->GetRopeType();
                if (Kind >= 0 && Kind < 3)
                {
                    Name = s_Ropes[Kind];
                    bChosen = true;
                    m_Stats.ContactsOnRope++;
                }
            }
        }
        // The footstep's marks on ground he walks (not on water).
        if (Surface != EVSND_SURFACE_WATER && pPlayer->m_NavState == 2)
        {
            const bbox& Local = pPlayer->GetLocalBBox();
            const f32 s = (Local.Max.y - Local.Min.y) / 100.0f;
            char_anim_player* pAnim = pPlayer->GetAnimPlayer();
            anim_group* pGroup = pAnim ? pAnim->GetAnimGroup() : nullptr;
            if (m_FootBones[0] == -2 && pGroup)
            {
                m_FootBones[0] = pGroup->GetBoneIndex("Wemble_Bone_Leg_Foot_L");
                m_FootBones[1] = pGroup->GetBoneIndex("Wemble_Bone_Leg_Foot_R");
            }
            vector3 Foot = pPlayer->GetPosition();
            qbool bLeft = FALSE;
            if (pAnim && pGroup && m_FootBones[0] >= 0 && m_FootBones[1] >= 0 && m_FootBones[0] < pGroup->m_nBones &&
                m_FootBones[1] < pGroup->m_nBones)
            {
                pAnim->UpdateCachedBonePos();
                const vector3 L = pAnim->GetBonePos(m_FootBones[0]);
                const vector3 R = pAnim->GetBonePos(m_FootBones[1]);
                bLeft = L.y < R.y ? TRUE : FALSE;
                Foot = bLeft ? L : R;
            }
            if ((pGround->GetAttrBits() & EVSND_SQUEAKY_ATTR) && (pSurface->GetSurfaceBits() & EVSND_SQUEAKY_BIT))
            {
                const vector3 From = Foot + vector3(0.0f, 10.0f, 0.0f);
                const vector3 To = Foot - vector3(0.0f, 20.0f, 0.0f);
                g_CollisionMgr.RaySetup(0, &From, &To, EVSND_SQUEAKY_RAY_MASK);
                if (g_CollisionMgr.CheckCollisions() && g_CollisionMgr.GetNumCollisions() > 0)
                {
                    object* pHit = evsnd_Lock(g_CollisionMgr.GetRecord(0).Guid);
                    if (pHit && (pHit->GetAttrBits() & EVSND_SQUEAKY_ATTR) &&
                        (static_cast<special_surfaces*>(pHit)->GetSurfaceBits() & EVSND_SQUEAKY_BIT))
                        pPlayer->m_fNoiseTime = EVSND_NOISE_SECONDS;
                }
            }
            pPlayer->PlaceFootprint(Foot, bLeft);
            m_Stats.Footprints++;
            const radian3 Turn(0.0f, 0.0f, 0.0f);
            const vector3 Scale(s, s, s);
            const guid Puff = fx_object::FireAndForget("Footfall", &Foot, &Turn, &Scale);
            if (object* pPuff = evsnd_Lock(Puff); pPuff && pPuff->GetType() == FX_OBJECT_TYPE && s > 0.0f)
                static_cast<fx_object*>(pPuff)->SetPlaybackRate(1.0f / s);
            m_Stats.Footfalls += Puff ? 1 : 0;
        }
    }
    else
        m_Stats.ContactsNoGround++;
    if (!bChosen)
        Name = Stem + "Dirt";
    if (pOwner && pOwner->GetType() == NPC_TYPE_ID)
        Name = std::string(GetCreatureSoundPrefix(Owner).Get()) + Name;
    const u32 Voice = event_GetAudioHooks().Play(Name.c_str(), &Position);
    LogEventSound(EVENT_SOUND_CONTACT, Name.c_str(), Voice, Owner);
}
