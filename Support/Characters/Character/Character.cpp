// CharacterObject: shared tables, construction, the base behaviours of the
// character slots, creature types, teams, lip sync and the override player.
#include "Support/Characters/Character/Character.h"

#include "Support/Base/Animation/AnimGroup.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/CollisionMgr/PolyCache.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_hooktable.h"
#include "q_plus.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

#include <cmath>
#include <cstring>

// Implements what characters share: creature type lookup, team tests, speech with lip sync, and a
// temporary animation player that can replace the usual one. Speak starts a voice and the mouth
// track, then OnAdvanceLogic drives the mouth each step and ends the line when the voice stops.
// SetOverrideAnimGroup creates the temporary player, OnAdvanceLogic advances it, and a reset, the
// end of cinema control or destruction deletes it. Sound, effects and animation events go through
// hooks that other code installs; a missing hook is skipped. File-level lists are shared by the
// characters and freed with the last one.
qbool g_CharacterGroundFilter = TRUE;

//------------------------------------------------------------------ creature types

static const char* const s_CreatureTypeNames[CREATURE_TYPE_COUNT] = {
    "NONE", "Wemble", "WembleCKA", "WembleSB", "WembleQR", "WembleQS", "WembleFP", "WembleCC", "WembleGW",
    "WembleUC", "WembleSS", "WembleGF", "WembleVX", "WembleKP", "OrvastUC", "Goblin SlaveUC",
    "--------NORMAL ENEMIES---------", "Bat", "FireBat", "EelNPC", "Imp Red", "Imp Green", "Imp Brisk Green",
    "Imp Purple", "Imp Blue", "Goblin Ruzgul Guard", "Goblin Slave", "Goblin Guard", "No Move Goblin Guard",
    "War Goblin", "Flamey War Goblin", "Goblin Shaman", "Ruzgul Shaman", "Goblin Ruzgul", "Goblin Grubnash",
    "Goblin Grotnib", "NeedlePod", "ThornPod", "LittleRockBadger", "WolfSpider", "ChitnousSpider", "RedSpider",
    "GreenSpider", "BlackSpider", "BasicWaterLeaper", "WaterLeaper", "WightWarrior", "WightArcher", "WightCaster",
    "Wolf", "Skulk_Wolf", "StormWolf", "--------BOSS ENEMIES---------", "BridgeTroll", "BigRockBadger",
    "VarnoxSleeping", "VarnoxAlert", "VarnoxAttacking", "BossSpiderWrath", "BossSpiderWild", "BossSpiderWicked",
    "TrollNubb", "TrollDrogg", "TrollGuff", "Wallet", "WightBoss", "--------AMBIENT CREATURES---------", "Chicken",
    "SleepingChicken", "Crow", "Dog", "FireFlies", "Fish_Bass", "Fish_BottomFeeder", "Fish_Minnows", "Pony",
    "Scarecrow", "StoneGiant", "Wisp", "--------GOOD CHARACTERS---------", "Dwarf", "ElfGuard", "ElfGuardFemale",
    "ElfCommon", "ElfCommonFemale", "Dumkin", "DumkinPatrolling", "DumkinKid", "OldPeople", "WarElf", "WarHuman",
    "WarDwarf", "--------UNIQUE GOOD CHARACTERS---------", "Hestrin", "Ursk", "FinalUrsk", "Dalrek", "WarSeyla",
    "CragPiSeyla", "Orvast", "Kelmor", "--------REALLY WACKED STUFF---------", "Bridge"};

const char* GetCreatureTypeName(s32 Index)
{
    // Out-of-range indexes give an empty string, not null, so the result can be compared or
    // printed directly.
    if (Index < 0 || Index >= CREATURE_TYPE_COUNT)
        return "";
    return s_CreatureTypeNames[Index];
}

// The match is exact and case-sensitive. Null and unknown names give 0, which is also the index of
// "NONE", so a caller cannot tell the two apart. Section headings are found like other names;
// SetCreatureType is what refuses them.
s32 GetCreatureTypeIndex(const char* pName)
{
    if (!pName)
        return 0;
    for (s32 i = 0; i < CREATURE_TYPE_COUNT; i++)
        if (std::strcmp(s_CreatureTypeNames[i], pName) == 0)
            return i;
    // An extra name accepted for index 42, which the table lists as "GreenSpider".
    return std::strcmp(pName, "PoisonousSpider") == 0 ? 42 : 0;
}

qbool IsCreatureSectionMarker(s32 Type)
{
    // These are the positions of the dashed headings in the name table. Inserting or moving a name
    // shifts them, along with the category ranges below and the fixed 42 above.
    return (Type == 16 || Type == 52 || Type == 66 || Type == 79 || Type == 92 || Type == 101) ? TRUE : FALSE;
}

s32 GetCreatureCategoryOf(s32 Type)
{
    struct range { s32 First, Last, Category; };
    // Bounds are inclusive and the ranges do not overlap, so their order does not matter. Type 42
    // falls in 41 to 43 and gives category 11; type 39 is in no range and gives 0.
    static const range s_Ranges[] = {
        {20, 24, 1},  {25, 35, 2},  {38, 38, 3},  {53, 53, 4},  {61, 63, 4},  {17, 18, 5},  {44, 45, 6},
        {80, 80, 7},  {100, 100, 7}, {99, 99, 8}, {64, 64, 9},  {98, 98, 10}, {41, 43, 11}, {46, 48, 12},
        {65, 65, 12}, {96, 96, 13}, {36, 37, 15}, {49, 51, 16}, {70, 70, 16}, {75, 75, 17}, {54, 60, 18},
        {19, 19, 19}, {69, 69, 20}, {71, 71, 20}, {78, 78, 20}, {72, 74, 21}, {67, 68, 22},
    };
    for (const range& R : s_Ranges)
        if (Type >= R.First && Type <= R.Last)
            return R.Category;
    return 0;
}

u32 character_MoveMask(s32 Kind)
{
    // Kind 1 is a subset of kind 0, while kind 2 shares no bit with either: bits 11 and 15 make
    // 0x8800. An unknown kind gives an empty mask.
    switch (Kind)
    {
    case 0: return (1u << 0) | (1u << 10) | (1u << 21) | (1u << 22) | (1u << 23) | (1u << 25);
    case 1: return 1u << 0;
    case 2: return (1u << 11) | (1u << 15);
    default: return 0;
    }
}

//------------------------------------------------------------------ shared lists

static std::vector<s32> s_CharacterTypes;
static std::vector<std::u16string> s_AnimNames;
static s32 s_LiveCharacters = 0;

void CharacterObject::InitCharacterTypeList()
{
    // The emptiness test makes repeated calls harmless and lets the list be rebuilt after the last
    // character's destructor has cleared it.
    if (s_CharacterTypes.empty())
    {
        s_CharacterTypes.push_back(NPC_TYPE_ID);
        s_CharacterTypes.push_back(WEMBLE_TYPE);
    }
}

const std::vector<s32>& CharacterObject::GetCharacterTypeList()
{
    InitCharacterTypeList();
    return s_CharacterTypes;
}

s32 CharacterObject::GetLiveCount() { return s_LiveCharacters; }

//------------------------------------------------------------------ life

CharacterObject::CharacterObject()
{
    // Until a real surface is found, the ground is a level plane through the origin, and the last
    // hit plane starts as the same.
    m_GroundPlane.Normal = vector3(0.0f, 1.0f, 0.0f);
    m_GroundPlane.D = 0.0f;
    m_LastHitPlane = m_GroundPlane;
    s_LiveCharacters++;
}

CharacterObject::~CharacterObject()
{
    ReleaseOverrideAnimPlayer();
    // The last character to go frees the shared lists; shrink_to_fit follows clear because clear
    // alone keeps the capacity. A reference obtained earlier from GetCharacterTypeList then sees
    // an empty list.
    if (--s_LiveCharacters <= 0)
    {
        s_LiveCharacters = 0;
        s_CharacterTypes.clear();
        s_CharacterTypes.shrink_to_fit();
        s_AnimNames.clear();
        s_AnimNames.shrink_to_fit();
    }
}

void CharacterObject::ReleaseOverrideAnimPlayer()
{
    // Deleting null does nothing, and clearing the pointer lets this be called again from reset,
    // cinema end and the destructor.
    delete m_pOverridePlayer;
    m_pOverridePlayer = nullptr;
}

void CharacterObject::OnReset() { ReleaseOverrideAnimPlayer(); }

void CharacterObject::InvalidateLighting(qbool bFull) { object::InvalidateLighting(bFull); }

void CharacterObject::ResetCollision()
{
    m_Team = m_InitialTeam;
    object::ResetCollision();
}

//------------------------------------------------------------------ slots

void CharacterObject::OnCinemaControlBegin(s32, s32) {}
void CharacterObject::OnCinemaControlEnd(void*) { ReleaseOverrideAnimPlayer(); }
void CharacterObject::StartSpeaking(s32 Voice) { StartLipSync(Voice); }
void CharacterObject::StopSpeaking() { StopLipSync(); }
const char* CharacterObject::GetStateName() { return "NONE"; }

void CharacterObject::StopAnimation()
{
    char_anim_player* pPlayer = GetAnimPlayer();
    if (pPlayer)
        pPlayer->m_BaseLayer.m_bStopped = 1;
}

void CharacterObject::SetPosition(const vector3& Position) { Move(Position, FALSE); }

std::vector<std::u16string>& CharacterObject::GetAnimNameList()
{
    // The base class offers no names. The list is one shared buffer, so another call through this
    // method empties what an earlier caller still refers to.
    s_AnimNames.clear();
    return s_AnimNames;
}

qbool CharacterObject::SetCreatureType(s32 Type)
{
    // Types outside the table are refused as well: their names cannot be read.
    if (IsCreatureSectionMarker(Type) || Type < 0 || Type >= CREATURE_TYPE_COUNT)
        return FALSE;
    // Reached after the checks, so a refused type leaves both the old type and the old category in
    // place.
    m_CreatureType = Type;
    m_CreatureCategory = 0;
    m_CreatureCategory = GetCreatureCategoryOf(Type);
    return TRUE;
}

vector3 CharacterObject::MoveBy(const vector3& Displacement)
{
    vector3 Pos = GetPosition();
    HandleMove(Pos, Displacement, 0.0f, -1.0f, 0, FALSE, TRUE);
    Move(Pos, FALSE);
    // Returns the position given to Move, which need not equal the start plus Displacement.
    return Pos;
}

void CharacterObject::SetupCylinderQuery(guid Ignore, const vector3& Start, const vector3& End, f32 Height, f32 Radius,
                                         u32 Mask)
{
    g_CollisionMgr.CylinderSetup(Ignore, &Start, &End, Height, Radius, Mask);
}

u32 CharacterObject::GetFilterMask()
{
    if (GetType() == WEMBLE_TYPE)
        return 2;
    if (GetType() == NPC_TYPE_ID)
        return 1;
    return 0;
}

qbool CharacterObject::IsEnemy(const CharacterObject* pOther) const
{
    if (!pOther)
        return FALSE;
    // Team 0 is neutral and has no enemies: teams 1 and 2 are enemies, 0 and 2 are not. The test
    // gives the same answer from either side.
    return (m_Team != 0 && pOther->m_Team != 0 && m_Team != pOther->m_Team) ? TRUE : FALSE;
}

anim_group* CharacterObject::GetAnimGroup()
{
    char_anim_player* pPlayer = GetAnimPlayer();
    return pPlayer ? pPlayer->GetAnimGroup() : nullptr;
}

qbool CharacterObject::InvalidatePolyCache()
{
    // Each call that invalidates uses up one count, so the cells around the character are
    // refreshed for a limited number of calls, then FALSE is returned. The box is widened by 100
    // units on each side first.
    if (m_PolyCacheCountdown <= 0)
        return FALSE;
    m_PolyCacheCountdown--;
    bbox Box = GetBBox();
    Box.Min -= vector3(100.0f, 100.0f, 100.0f);
    Box.Max += vector3(100.0f, 100.0f, 100.0f);
    g_PolyCache.InvalidateCells(Box, GetGuid());
    return TRUE;
}

//------------------------------------------------------------------ lip sync and the override player

static const character_voice_hooks s_CharVoiceNeutral = {};
// This pointer is not null, as clearing the hooks selects the neutral table. The functions inside
// may be null, so each is tested before its call.
static const character_voice_hooks* s_pCharVoice = &s_CharVoiceNeutral;

void character_SetVoiceHooks(const character_voice_hooks* pHooks)
{
    s_pCharVoice = pHooks ? pHooks : &s_CharVoiceNeutral;
}
Q_HOOK_TABLE(character_voice_hooks);
const character_voice_hooks& character_GetVoiceHooks() { return *s_pCharVoice; }

namespace
{
qbool charvoice_HasLipSync(s32 Voice)
{
    return Voice > 0 && s_pCharVoice->HasLipSync ? s_pCharVoice->HasLipSync(Voice) : FALSE;
}
} // namespace

s32 CharacterObject::Speak(const char* pSound, qbool bPositional)
{
    if (!pSound)
        return 0;
    const vector3 At = GetPosition();
    // A null position asks for a sound without a place in the world. With no Play hook the voice
    // is 0, which counts as not playing.
    const s32 Voice = s_pCharVoice->Play ? s_pCharVoice->Play(pSound, bPositional ? &At : nullptr) : 0;
    m_SpeechVoice = Voice;
    // The subtitle starts even when no voice did, with length 0, so the text does not depend on
    // the sound.
    if (s_pCharVoice->StartSubtitle)
        s_pCharVoice->StartSubtitle(pSound, Voice > 0 && s_pCharVoice->GetLength ? s_pCharVoice->GetLength(Voice) : 0.0f);
    if (Voice > 0)
    {
        // Paired with EndLineControl in OnAdvanceLogic, which runs once the voice has finished.
        // Without a voice neither the control nor the speaking starts here.
        BeginLineControl();
        StartSpeaking(Voice);
    }
    return Voice;
}

void CharacterObject::EmitBoneEffects(const char* pEffect)
{
    char_anim_player* pPlayer = GetAnimPlayer();
    anim_group* pGroup = pPlayer ? pPlayer->GetAnimGroup() : nullptr;
    if (!pGroup || !pEffect || !s_pCharVoice->FireEffect)
        return;
    for (s32 i = 0; i < pGroup->m_nBones; i++)
    {
        // Bones with a bind offset of 25 or less are skipped. The others scale the effect by
        // length over 15, up to 10: a length of 30 gives 2.0, and 200 gives 10 instead of 13.3.
        const f32 Length = pGroup->m_pBones[i].BindTranslation.Length();
        if (Length <= 25.0f)
            continue;
        s_pCharVoice->FireEffect(pEffect, pPlayer->GetBonePos(i), std::clamp(Length / 15.0f, 1.0f, 10.0f));
    }
}

f32 CharacterObject::LipSyncFrame(f32 Level, s32 FrameCount)
{
    // Fewer than two frames leave nothing to choose from, and a count of 1 would make the divisor
    // below zero.
    if (FrameCount < 2)
        return 0.0f;
    f32 n = std::trunc(Level * static_cast<f32>(FrameCount));
    // With 10 frames, level 0.5 gives 5 and stays 5, while level 1.0 gives 10 and wraps by 9 to 1.
    return std::fmod(n, static_cast<f32>(FrameCount - 1));
}

void CharacterObject::StartLipSync(s32 Voice)
{
    // Stored before the early exits, so OnAdvanceLogic follows this voice even when no mouth
    // animation is found. An override player uses the fixed name "LipSync" in place of the
    // character's own.
    m_LipSyncVoice = Voice;
    const std::string Name = m_pOverridePlayer ? std::string("LipSync") : m_LipSyncAnim;
    if (Voice == 0 || Name.empty() || !charvoice_HasLipSync(Voice))
        return;
    char_anim_player* pPlayer = GetAnimPlayer();
    anim_group* pGroup = pPlayer ? pPlayer->GetAnimGroup() : nullptr;
    const s32 iAnim = pGroup ? pGroup->FindAnimIndex(Name.c_str()) : -1;
    if (iAnim < 0)
        return;
    pPlayer->SetTrack(CHARACTER_LIPSYNC_LAYER, &m_LipSyncTrack);
    // The group is bound before the animation is chosen, because iAnim is an index into that
    // group.
    m_LipSyncTrack.SetAnimGroup(pPlayer->m_hGroup);
    m_LipSyncTrack.SetAnim(iAnim, 0.0f);
    m_LipSyncTrack.SetWeight(1.0f);
}

void CharacterObject::StopLipSync()
{
    // A negative voice fails the test in OnAdvanceLogic, so later steps keep the mouth at rest.
    m_LipSyncVoice = -1;
    char_anim_player* pPlayer = GetAnimPlayer();
    if (pPlayer)
        pPlayer->SetDirty();
    m_LipSyncTrack.m_Frame = 0.0f;
    m_LipSyncTrack.SetWeight(0.0f);
}

void CharacterObject::OnAdvanceLogic(f32 DeltaTime)
{
    qcontext Scope("CharacterObject::OnAdvanceLogic");
    // The mouth follows the voice's lip-sync level; without one it rests.
    if (m_LipSyncVoice >= 0 && charvoice_HasLipSync(m_LipSyncVoice))
    {
        const f32 Level = s_pCharVoice->GetLipSyncLevel ? s_pCharVoice->GetLipSyncLevel(m_LipSyncVoice) : 0.0f;
        m_LipSyncTrack.m_Frame = LipSyncFrame(Level, m_LipSyncTrack.m_nFrames);
        if (char_anim_player* pPlayer = GetAnimPlayer())
            pPlayer->SetDirty();
    }
    else
    {
        m_LipSyncTrack.m_Frame = 0.0f;
        // The weight is not raised again by this method; StartLipSync has to run for the mouth to
        // show once more.
        m_LipSyncTrack.SetWeight(0.0f);
    }

    // With no IsPlaying hook a voice counts as finished, so the line ends on the next step.
    // Setting the voice to -1 makes this cleanup run once per line.
    if (m_SpeechVoice > 0 && !(s_pCharVoice->IsPlaying && s_pCharVoice->IsPlaying(m_SpeechVoice)))
    {
        StopSpeaking();
        EndLineControl();
        m_SpeechVoice = -1;
    }

    if (m_pOverridePlayer)
    {
        vector3 Disp(0.0f, 0.0f, 0.0f);
        f32 YawDelta = 0.0f;
        char_anim_player* pPlayer = GetAnimPlayer();
        pPlayer->Advance(DeltaTime, Disp, YawDelta);
        anim_track_controller* pBase = &pPlayer->m_BaseLayer;
        // Flag 2 marks a looping animation. Without it, the pose is held near the end after the
        // first pass: 30 frames give fmod(28, 29), so frame 28. A single frame gives 0.
        if (!(m_OverrideFlags & 2) && pBase->m_nLoops >= 1)
        {
            f32 n = static_cast<f32>(pBase->m_nFrames);
            pBase->m_Frame = (n > 1.0f) ? std::fmod(n - 2.0f, n - 1.0f) : 0.0f;
            pPlayer->SetDirty();
        }
        if (m_OverrideFlags & 1)
        {
            // Flag 1 marks world-space animation. With the player at the origin and unrotated,
            // bone 0 comes out in world coordinates, and the object is moved there. The bone cache
            // must be updated between the two, or the old placement would be read.
            pPlayer->SetPosition(vector3(0.0f, 0.0f, 0.0f));
            pPlayer->SetRotation(0.0f, 0.0f, 0.0f);
            pPlayer->UpdateCachedBonePos();
            object::Move(pPlayer->GetBonePos(0), FALSE);
        }
        // Comes after the move, so the event hook receives this step's position.
        DispatchAnimEvents(pPlayer, GetPosition());
    }
}

static character_anim_event_fn s_CharAnimEventHook = nullptr;
void character_SetAnimEventHook(character_anim_event_fn Fn) { s_CharAnimEventHook = Fn; }
Q_HOOK_TABLE(character_anim_events);
character_anim_event_fn character_GetAnimEventHook() { return s_CharAnimEventHook; }

void CharacterObject::DispatchAnimEvents(char_anim_player* pPlayer, const vector3& Target)
{
    // Cleared on each dispatch, even when there is no hook or player to receive the events.
    m_MoveFlags &= ~CHARACTER_MOVE_OVERRIDE;
    if (s_CharAnimEventHook && pPlayer)
        s_CharAnimEventHook(pPlayer, GetGuid(), GetPosition(), Target);
}

void CharacterObject::SetOverrideAnimGroup(const override_anim_request& Request)
{
    const char* pGroupName = Request.pGroupName ? Request.pGroupName : "";
    if (m_pOverridePlayer)
    {
        const char* pHave = g_RscMgr.GetRHandleName(&m_pOverridePlayer->m_hGroup);
        // Names are compared without case. The same group keeps its player; a different or empty
        // name drops it, and an empty one creates no replacement.
        if (q_stricmp(pHave ? pHave : "", pGroupName) != 0)
            ReleaseOverrideAnimPlayer();
    }
    char_anim_player* pCurrent = GetAnimPlayer();
    // Read before a new player is made, so that the character's current scale can be carried over
    // to it.
    f32 Scale = pCurrent ? pCurrent->m_Scale : 1.0f;
    if (!m_pOverridePlayer && pGroupName[0])
    {
        m_pOverridePlayer = new char_anim_player;
        rhandle Handle;
        g_RscMgr.SetRHandleName(&Handle, pGroupName);
        m_pOverridePlayer->SetAnimGroup(Handle);
        m_pOverridePlayer->SetPosition(GetPosition());
    }
    // Fetched again because the player created above may now be the current one.
    pCurrent = GetAnimPlayer();
    if (!pCurrent)
        return;
    if (Request.bWorldSpace)
    {
        // World-space animation carries its own placement, so yaw is cleared and scale set to 1;
        // otherwise the character's yaw and the saved scale apply.
        pCurrent->SetRotation(pCurrent->m_Pitch, 0.0f, pCurrent->m_Roll);
        pCurrent->m_Scale = 1.0f;
    }
    else
    {
        pCurrent->SetRotation(pCurrent->m_Pitch, GetRotation().Yaw, pCurrent->m_Roll);
        pCurrent->m_Scale = Scale;
    }
    pCurrent->SetDirty();
    // These are the bits OnAdvanceLogic tests: world space and looping together give 3.
    m_OverrideFlags = (Request.bWorldSpace ? 1u : 0u) | (Request.bLooping ? 2u : 0u);
    anim_group* pGroup = pCurrent->GetAnimGroup();
    if (pGroup && Request.pAnimName)
    {
        s32 iAnim = pGroup->FindAnimIndex(Request.pAnimName);
        // An unknown animation name leaves the current animation playing, though the rotation,
        // scale and flags have already changed.
        if (iAnim >= 0)
            pCurrent->SetAnim(iAnim, 0, 0, 0.0f);
    }
}
