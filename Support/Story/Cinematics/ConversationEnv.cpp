// The world the conversations act on: the characters (cinema control,
// speaking, placement, animations), the audio manager, the camera manager,
// the region music and the level's dialogue package for the editor.
#include "Support/Story/Cinematics/ConversationEnv.h"

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/Base/Music/RegionMusic.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Characters/Character/Character.h"
#include "Support/Characters/Globals/Globals.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/ObjectCore/Cinema/Conversation.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/CameraMgr/CameraMgr.h"
#include "Support/Story/Cinematics/CinemaEnv.h"

namespace
{
// Carries out the conversations' requests on the running game. One world_conversation_env object
// turns guids into characters and passes voices, camera cuts, music and package requests to their
// managers, while moves and animations go through the cinemas' environment.
// conversation_InstallWorld registers that object, and the folder name below is shared by both
// package methods.
qstring s_DialogueFolder("Audio");

// Gives null for a zero guid and for an object that is not a CharacterObject, so each caller tests
// the result and quietly does nothing.
CharacterObject* convenv_Character(guid G)
{
    return G ? dynamic_cast<CharacterObject*>(g_ObjMgr.LockObject(G)) : nullptr;
}

class world_conversation_env : public conversation_env
{
public:
    guid GetPlayerGuid() override { return PLAYER_GUID; }
    void CinemaControlBegin(guid Character, s32 Mode) override
    {
        if (CharacterObject* p = convenv_Character(Character))
            p->OnCinemaControlBegin(Mode, 0);
    }
    void CinemaControlEnd(guid Character) override
    {
        // Ending the control also releases the override animation player.
        if (CharacterObject* p = convenv_Character(Character))
            p->OnCinemaControlEnd(nullptr);
    }
    // The speaking hooks: lip-sync, and for the player his talking pose.
    void StartSpeaking(guid Character, s32 Voice) override
    {
        if (CharacterObject* p = convenv_Character(Character))
            p->StartSpeaking(Voice);
    }
    void StopSpeaking(guid Character) override
    {
        if (CharacterObject* p = convenv_Character(Character))
            p->StopSpeaking();
    }
    void MoveTo(guid Character, const vector3& Position) override { cinema_Env().MoveCharacterTo(Character, Position); }
    void PlayAnim(guid Character, const char* pAnim, f32 Length) override
    {
        cinema_Env().SetOverrideAnim(Character, pAnim, Length, "", FALSE, TRUE);
    }
    // The voice id crosses the interface as an s32 and is cast back in IsPlaying, where 0 counts
    // as no voice.
    s32 Play(const char* pDialog) override { return static_cast<s32>(g_AudioMgr.Play(pDialog, 1)); }
    qbool IsPlaying(s32 Voice) override
    {
        // A voice still starting counts as playing: its line has not been heard yet.
        const voice_id Id = static_cast<voice_id>(Voice);
        return Voice && (g_AudioMgr.IsPlaying(Id) || g_AudioMgr.IsStarting(Id)) ? TRUE : FALSE;
    }
    void CutCamera() override { g_CameraMgr.ResetCamera(TRUE); }
    void DuckMusic() override { DuckRegionMusic(); }
    void RestoreMusic() override { RestoreRegionMusic(); }
    // Falls back to an empty string, so the caller gets a readable pointer before the globals
    // exist.
    const char* GetLevelName() override { return g_pGlobals ? g_pGlobals->m_LevelName : ""; }
    qbool LoadDialoguePackage(const char* pPackage, qarray<qstring>& Identifiers) override
    {
        const qstring Path = g_RscMgr.MakePath(pPackage, s_DialogueFolder.Get());
        // The identifiers are read first: if that fails, the package is not loaded and the caller
        // gets FALSE. TRUE speaks for the identifiers only, since the result of the load is not
        // checked.
        if (!g_AudioMgr.GetPackageIdentifiers(Path.Get(), Identifiers))
            return FALSE;
        g_AudioMgr.LoadPackage(Path.Get());
        return TRUE;
    }
    // Lists a package's identifiers by the same path as LoadDialoguePackage, but without loading
    // it.
    qbool GetDialogueIdentifiers(const char* pPackage, qarray<qstring>& Identifiers) override
    {
        const qstring Path = g_RscMgr.MakePath(pPackage, s_DialogueFolder.Get());
        return g_AudioMgr.GetPackageIdentifiers(Path.Get(), Identifiers) ? TRUE : FALSE;
    }
};
world_conversation_env s_WorldConversationEnv;
} // namespace

// The object has static storage, so the pointer handed over stays good while the program runs.
void conversation_InstallWorld() { conversation_SetEnv(&s_WorldConversationEnv); }

// Paths are built on each package call, so a new folder applies from the next call on.
void conversation_SetDialogueFolder(const char* pFolder) { s_DialogueFolder = pFolder && pFolder[0] ? pFolder : "Audio"; }
