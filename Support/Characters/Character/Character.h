// CharacterObject: the base of every character (the player and the NPCs):
// ground contact, the collision cylinder, personal space, team, creature type
// and category, grabber and struggle counters, lip sync on an animation layer,
// the override animation player of cinemas, and the movement routines every
// character uses (ground search, collide-and-slide, step-over, personal
// space). Main thread only.
#pragma once

#include "Support/Base/Animation/CharAnimPlayer.h"
#include "Support/Base/Animation/TrackController.h"
#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "q_plane.h"
#include "q_types.h"
#include "q_vector.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

#include <string>
#include <vector>

class anim_group;

constexpr s32 CREATURE_TYPE_COUNT = 103;
constexpr u8 CHARACTER_NO_SURFACE = 15;
constexpr u32 CHARACTER_MOVE_BLOCKED = 1u << 1;   // set by HandleMove when a steep wall stops it at once
constexpr u32 CHARACTER_MOVE_OVERRIDE = 1u << 2;  // cleared when an override animation advances
constexpr u8 CHARACTER_SURFACE_SLIDE = 1u << 2;
constexpr u8 CHARACTER_SURFACE_FLAGGED = 1u << 5;
constexpr s32 CHARACTER_MAX_HITS = 8;
constexpr s32 CHARACTER_LIPSYNC_LAYER = 4;

// Collision masks (bit sets) of a move by kind, and of the ground search.
u32 character_MoveMask(s32 Kind);
constexpr u32 CHARACTER_GROUND_MASK = (1u << 0) | (1u << 21) | (1u << 22) | (1u << 23) | (1u << 25);

// Override animation request (cinemas and scripts).
// What characters ask of the audio, subtitle and effect managers above them
// (the program installs the real answers; tests install fakes). Every member
// may be null: the neutral answer is given beside it. Main thread only.
struct character_voice_hooks
{
    // Starts a sound: at a position (refused when too quiet there) or plain; the voice, 0 or below when none.
    s32 (*Play)(const char* pName, const vector3* pPosition);
    qbool (*IsPlaying)(s32 Voice);                       // neutral FALSE
    qbool (*HasLipSync)(s32 Voice);                      // neutral FALSE
    f32 (*GetLipSyncLevel)(s32 Voice);                   // 0..2; neutral 0
    f32 (*GetLength)(s32 Voice);                         // seconds; neutral 0
    void (*StartSubtitle)(const char* pKey, f32 Seconds); // kept with its popup
    // A fire-and-forget effect at a point, uniformly scaled.
    void (*FireEffect)(const char* pName, const vector3& Position, f32 Scale);
};
void character_SetVoiceHooks(const character_voice_hooks* pHooks); // null restores the neutral answers
const character_voice_hooks& character_GetVoiceHooks();

// The event manager's handling of a character's animation events: the
// character's animation player, its GUID, its position and the point it aims
// at. The program installs it; without it the events do nothing.
typedef void (*character_anim_event_fn)(char_anim_player* pPlayer, guid Owner, const vector3& Position,
                                        const vector3& Target);
void character_SetAnimEventHook(character_anim_event_fn Fn);
character_anim_event_fn character_GetAnimEventHook();

struct override_anim_request
{
    const char* pAnimName = "";
    const char* pGroupName = "";
    qbool bWorldSpace = FALSE;
    qbool bLooping = FALSE;
    f32 MinDuration = 0.0f; // seconds the player's CINEMATIC state plays at least
};

class CharacterObject : public object
{
public:
    CharacterObject();
    ~CharacterObject() override;

    //---------------------------------------------------------------- object slots replaced
    void OnReset() override;                          // releases the override animation player
    void OnAdvanceLogic(f32 DeltaTime) override;      // lip sync, speech end, override animation
    qbool IsCharacter() override { return TRUE; }
    void InvalidateLighting(qbool bFull) override;
    void ResetCollision() override;                   // team from the initial team, then the base reset

    //---------------------------------------------------------------- character slots 60-84
    virtual void OnCinemaControlBegin(s32 Mode, s32 Arg);                                   // 60
    virtual void OnCinemaControlEnd(void* pArg);                                            // 61
    virtual void StartSpeaking(s32 Voice);                                                  // 62
    virtual void StopSpeaking();                                                            // 63
    virtual const char* GetStateName();                                                     // 64
    virtual qbool IsAlive(qbool bFlag) = 0;                                                 // 65
    virtual f32 GetFacingYaw() = 0;                                                         // 66
    virtual f32 GetNoiseLevel() = 0;                                                        // 67
    virtual void SetOverrideAnimGroup(const override_anim_request& Request);               // 68
    virtual void StopAnimation();                                                           // 69
    virtual void SetupAbilities() {}                                                        // 70
    virtual qbool AcceptsPush(s32 ObjectType) { (void)ObjectType; return TRUE; }            // 71
    virtual qbool IsUnseen() { return FALSE; }                                              // 72
    virtual void ModifyHealth(f32 Amount) { (void)Amount; }                                 // 73
    virtual void SetPosition(const vector3& Position);                                      // 74
    virtual qbool HasWeapon() { return TRUE; }                                              // 75
    virtual std::vector<std::u16string>& GetAnimNameList();                                 // 76
    virtual qbool SetCreatureType(s32 Type);                                                // 77
    virtual void SetTeam(s32 Team) { m_Team = Team; }                                       // 78
    virtual qbool FindGround(const vector3& Pos, qbool bPreferWalkable, vector3* pOut, plane* pPlane); // 79
    virtual vector3 MoveBy(const vector3& Displacement);                                    // 80
    virtual void SetupCylinderQuery(guid Ignore, const vector3& Start, const vector3& End, f32 Height, f32 Radius,
                                    u32 Mask);                                              // 81
    virtual void RenderDirect() {}                                                          // 82
    virtual void RenderSpecialEffects() {}                                                  // 83
    virtual char_anim_player* GetAnimPlayer() = 0;                                          // 84
    // The control a spoken line takes over its speaker while its voice plays
    // (Speak) and gives back when it stops.
    virtual void BeginLineControl() { OnCinemaControlBegin(0, 0); }
    virtual void EndLineControl() { OnCinemaControlEnd(nullptr); }

    //---------------------------------------------------------------- movement
    // Moves Pos by D with the character's cylinder, sliding along what it hits.
    void HandleMove(vector3& Pos, vector3 D, f32 Damping, f32 SlopeLimit, s32 Kind, qbool bPersonalSpace,
                    qbool bStepOver);
    // Climbs a low step met at time T of the move D; true when it stepped.
    qbool HandleMoveStepOver(vector3& Pos, const vector3& D, f32 T, u32 FilterMask, u32 Mask);
    // Pushes Pos out of other characters' personal spaces.
    void SolvePersonalSpace(vector3& Pos);
    // The geometry filter of this character's queries: 2 player, 1 NPC, 0 otherwise.
    virtual u32 GetFilterMask();

    //---------------------------------------------------------------- queries and setters
    void ReleaseOverrideAnimPlayer();
    s32 GetCreatureType() const { return m_CreatureType; }
    s32 GetCreatureCategory() const { return m_CreatureCategory; }
    guid GetPersonalSpaceGuid() const { return m_PersonalSpaceGuid; }
    // The heading the behaviour states measure bearings from (an NPC's animation player's yaw).
    f32 GetHeading() { return GetFacingYaw(); }
    qbool IsOnSlideSurface() const { return (m_GroundGuid && (m_GroundFlags & CHARACTER_SURFACE_SLIDE)) ? TRUE : FALSE; }
    qbool IsOnFlaggedSurface() const
    {
        return (m_GroundGuid && (m_GroundFlags & CHARACTER_SURFACE_FLAGGED)) ? TRUE : FALSE;
    }
    qbool IsEnemy(const CharacterObject* pOther) const;
    s32 GetTeam() const { return m_Team; }
    void SetInitialTeam(s32 Team) { m_InitialTeam = Team; }
    s32 GetStruggleCount() const { return m_StruggleCount; }
    void SetStruggleCount(s32 n) { m_StruggleCount = n; }
    void AddStruggle() { m_StruggleCount++; }
    void SetGrabberGuid(guid Guid) { m_GrabberGuid = Guid; }
    guid GetGrabberGuid() const { return m_GrabberGuid; }
    guid GetLastHitGuid() const { return m_LastHitGuid; }
    const plane& GetLastHitPlane() const { return m_LastHitPlane; }
    void SetLipSyncAnim(const char* pName) { m_LipSyncAnim = pName ? pName : ""; }
    anim_group* GetAnimGroup();
    qbool InvalidatePolyCache();
    void SetPolyCacheCountdown(s32 n) { m_PolyCacheCountdown = n; }
    s32 GetPolyCacheCountdown() const { return m_PolyCacheCountdown; }
    u32 GetMoveFlags() const { return m_MoveFlags; }
    guid GetGroundGuid() const { return m_GroundGuid; }
    u8 GetGroundFlags() const { return m_GroundFlags; }
    const plane& GetGroundPlane() const { return m_GroundPlane; }
    f32 GetPersonalSpace() const { return m_PersonalSpace; }
    void SetPersonalSpace(f32 r) { m_PersonalSpace = r; }
    f32 GetCollisionRadius() const { return m_CollRadius; }
    f32 GetCollisionHeight() const { return m_CollHeight; }
    void SetCollisionSize(f32 Radius, f32 Height) { m_CollRadius = Radius; m_CollHeight = Height; }
    void SetGroundSettings(f32 MinNormalY, f32 ContactSkin) { m_MinGroundNormalY = MinNormalY; m_ContactSkin = ContactSkin; }

    // Hands the events of the player's animation step to the event manager,
    // after clearing the event mark (bit 2 of the movement flags) they may set.
    void DispatchAnimEvents(char_anim_player* pPlayer, const vector3& Target);
    // The character speaks the playing voice with lip sync.
    void StartLipSync(s32 Voice);
    // Lip-sync frame shown for a level 0..2 on an animation of FrameCount frames.
    static f32 LipSyncFrame(f32 Level, s32 FrameCount);
    // Starts a sound as the character's speech with its subtitle and lip sync; the voice.
    s32 Speak(const char* pSound, qbool bPositional);
    // A line of dialogue: its sound (at the character when bAtLocation, else
    // plain), its subtitle, lip sync and the speaking hooks; the voice.
    s32 PlayDialog(const char* pKey, qbool bAtLocation) { return Speak(pKey, bAtLocation); }
    s32 GetSpeechVoice() const { return m_SpeechVoice; }
    s32 GetLipSyncVoice() const { return m_LipSyncVoice; }
    const anim_track_controller& GetLipSyncTrack() const { return m_LipSyncTrack; }
    // One effect at every bone further than 25 from its parent, scaled by that length / 15 in 1..10.
    void EmitBoneEffects(const char* pEffect);

    //---------------------------------------------------------------- shared tables
    static void InitCharacterTypeList();
    static const std::vector<s32>& GetCharacterTypeList();
    static s32 GetLiveCount();

    // Ground contact (FindGround).
    guid m_GroundGuid = 0;
    u8 m_GroundSurface = CHARACTER_NO_SURFACE;
    u8 m_GroundFlags = 0;
    plane m_GroundPlane;
    u32 m_Word0 = 0;
    guid m_Guid0 = 0;
    f32 m_GroundRadius = 0.0f;
    f32 m_MinGroundNormalY = 0.7071068f;
    s32 m_GroundIterations = 0;
    f32 m_ContactSkin = 1.0f;
    f32 m_CollRadius = 25.0f;
    f32 m_CollHeight = 100.0f;
    u32 m_MoveFlags = 0;
    f32 m_PersonalSpace = 30.0f;
    s32 m_SpeechVoice = -1;
    guid m_LastHitGuid = 0;
    plane m_LastHitPlane;
    guid m_GrabberGuid = 0;
    s32 m_StruggleCount = 0;
    s32 m_StruggleLimit = 2;
    f32 m_Half = 0.5f;
    s32 m_PolyCacheCountdown = 0;
    char_anim_player* m_pOverridePlayer = nullptr;
    u32 m_OverrideFlags = 0;      // bit 0 world space, bit 1 looping
    anim_track_controller m_LipSyncTrack;
    std::string m_LipSyncAnim;
    s32 m_LipSyncVoice = -1;
    f32 m_One = 1.0f;
    s32 m_Team = 0;
    s32 m_Word1 = 0;
    s32 m_Word2 = 0;
    s32 m_CreatureType = 0;
    s32 m_CreatureCategory = 0;
    s32 m_InitialTeam = 0;
    guid m_PersonalSpaceGuid = 0;

    // Ends the lip sync of the speaking voice (a cinema's line, its end).
    void StopLipSync();
};

// Creature types: names by index, index by name (unknown names give 0, "PoisonousSpider" 42).
const char* GetCreatureTypeName(s32 Index);
s32 GetCreatureTypeIndex(const char* pName);
// Category of a creature type (0 for types without one).
s32 GetCreatureCategoryOf(s32 Type);
// True for the six section-marker rows of the creature table.
qbool IsCreatureSectionMarker(s32 Type);

// The global ground-filter switch (on from start-up).
extern qbool g_CharacterGroundFilter;
