// Conversations: ordered lines of dialogue, each said by a character of the
// level, played one conversation at a time by the conversation manager. A
// conversation of type 1 is staged around the player: he joins it, characters
// are popped to marked places and turned to face objects, animations play on
// cue and the region music is ducked while it runs. The records come with the
// level's globals object (ConversationData.cpp reads them and answers the
// editor's property paths); the playback reaches characters, audio, the
// camera and the music through conversation_env, which the cinematics
// install. Main thread only.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_array.h"
#include "q_string.h"
#include "q_types.h"
#include "q_vector.h"

#include <vector>

class bin_in;
struct obj_message;
struct prop_query;

constexpr s32 CONVERSATION_MAX_COUNT = 4096; // records of one kind a level may hold

struct conversation_line
{
    qstring DialogName; // the spoken sound's identifier
    guid Speaker = 0;
    f32 Delay = 0.0f; // seconds after the sound has ended
};

// Stored and edited only: playing a conversation leaves the camera alone.
struct conversation_camera
{
    guid Path = 0;
    f32 StartTime = 0.0f;
    s32 TimeRefId = 0;
    qbool bLooping = FALSE;
};

struct conversation_pop
{
    guid Character = 0;
    guid Volume = 0; // its position is the target
    guid Facing = 0; // the object to face
};

struct conversation_anim
{
    guid Character = 0;
    s32 Animation = -1; // the editor's choice index, stored only
    qstring AnimationName;
    f32 StartTime = 0.0f; // seconds after line TimeRefId began
    s32 TimeRefId = 0;
    f32 Length = 0.0f;
};

struct conversation
{
    std::vector<conversation_line> Lines;
    std::vector<conversation_camera> Cameras; // type 1 only
    std::vector<conversation_pop> Pops;       // type 1 only
    std::vector<conversation_anim> Anims;     // type 1 only
    qstring Name = "Enter Conversation's Name";
    s32 Type = 0; // 1: staged around the player
};

// Named lists held beside the conversations for the editor.
struct conversation_list
{
    qstring Name = "Enter List's Name";
    std::vector<qstring> Names;
};
struct dialog_list
{
    qstring Name = "Enter List's Name";
    guid Speaker = 0;
    std::vector<qstring> Names;
};

// What the playback asks of the world. Objects are named by GUID and looked
// up at each use; one that is not found is skipped. The base class finds
// objects and sends messages through the object manager and is neutral for
// the rest (no characters, no sound); the cinematics install the full one.
class conversation_env
{
public:
    virtual ~conversation_env() = default;

    virtual qbool Exists(guid Object);
    virtual vector3 GetPosition(guid Object);
    virtual radian3 GetRotation(guid Object);
    virtual void SetRotation(guid Object, const radian3& Rotation);
    virtual guid GetPlayerGuid();
    // To every active object of the given types.
    virtual void SendToTypes(obj_message& Message, const s32* pTypes, s32 Count);

    // Characters.
    virtual void CinemaControlBegin(guid Character, s32 Mode);
    virtual void CinemaControlEnd(guid Character);
    virtual void StartSpeaking(guid Character, s32 Voice);
    virtual void StopSpeaking(guid Character);
    virtual void MoveTo(guid Character, const vector3& Position);
    // The named animation of the character's current group, looping, for Length seconds.
    virtual void PlayAnim(guid Character, const char* pAnim, f32 Length);

    // Audio, camera and music.
    virtual s32 Play(const char* pDialog); // a 2D sound started at once; 0 when it failed
    virtual qbool IsPlaying(s32 Voice);    // false for 0
    virtual void CutCamera();              // the camera snaps to its usual place
    virtual void DuckMusic();
    virtual void RestoreMusic();

    // The editor's dialogue choices: the level's name and the identifiers of
    // a dialogue package (loaded for the rest of the run); false when the
    // package cannot be read.
    virtual const char* GetLevelName();
    virtual qbool LoadDialoguePackage(const char* pPackage, qarray<qstring>& Identifiers);
    // The identifiers of a dialogue package without loading it; false when it
    // cannot be read (nothing is then known of its dialogue).
    virtual qbool GetDialogueIdentifiers(const char* pPackage, qarray<qstring>& Identifiers);
};
void conversation_SetEnv(conversation_env* pEnv); // NULL restores the base
conversation_env& conversation_Env();

class ConversationMgr;
// The automated run's report: "begin", "line" (with its index), "end".
typedef void (*conversation_report_fn)(const ConversationMgr& Mgr, const char* pEvent, s32 Line);
void conversation_SetReporter(conversation_report_fn Fn);

// The dialogue package the editor offers for a level name, "" for none.
const char* conversation_DialoguePackage(const char* pLevelName);
// The dialogue packages a level's class loads (file names in "Audio"), which
// the level scripts know: set at start-up by the program's wiring. Without
// it the check at load asks the editor's package of the level alone.
typedef void (*conversation_packages_fn)(const char* pLevelName, qarray<qstring>& Packages);
void conversation_SetLevelPackages(conversation_packages_fn Fn);

class ConversationMgr
{
public:
    // Deletes every conversation and list, forgets the current conversation
    // without ending it and empties the shared name list.
    void Clear();
    void OnAdvanceLogic(f32 Seconds);

    // The first conversation of that name (case counts); logs when none.
    void StartConversation(const char* pName);
    void Start(conversation* pConversation);
    qbool IsParticipant(guid Object) const;
    // Every conversation's name in stored order, then "NONE" (rebuilt at each call).
    const qarray<qstring>& GetConversationNameList();

    // Reads the next header's counts record and the records that follow.
    void OnImport(bin_in& In);
    // Once the level's objects are all made: each object the conversations
    // and dialog lists name that the level lacks (ObjectType answers -1 for a
    // GUID no object has), and each line or dialog list entry whose dialogue
    // none of the level's dialogue packages (by pLevelName) holds, with a line.
    void CheckReferences(s32 (*ObjectType)(guid), const char* pLevelName);
    qbool SetProperty(const char* pName, const prop_query& Query); // TRUE when applied
    qbool GetProperty(prop_query* pOut, const char* pName);        // kind 0 when not answered

    //------------------------------------------------------------------ data
    std::vector<conversation> m_Conversations;
    std::vector<conversation_list> m_ConversationLists;
    std::vector<dialog_list> m_DialogLists;

    // Playback.
    std::vector<guid> m_Participants;
    s32 m_Current = -1; // index into m_Conversations, -1 for none
    s32 m_LineIndex = -1;
    s32 m_AnimCue = 0;
    f32 m_DelayTimer = 0.0f;
    f32 m_LineTime = 0.0f;
    s32 m_Voice = 0;
    qbool m_bStarting = FALSE;

    const conversation* GetCurrent() const;

private:
    void BeginFirstStep();
    void NextLine();
    void End();
    void Pop(const conversation_pop& P);
    void StepAnimCue(const conversation& C);
    void SendToGlobals(s32 MessageType, qbool bAlsoPlayer);

    qarray<qstring> m_NameList;
    qarray<qstring> m_DialogChoices; // the editor's line choices
    qbool m_bDialogChoicesLoaded = FALSE;
};
extern ConversationMgr g_ConversationMgr;
