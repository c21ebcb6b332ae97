// A recording fake of the cinema's services and a builder of cinemas in a
// bare object manager, shared by the cinema's tests, fuzz target and benchmark.
#pragma once

#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Story/Cinematics/CinemaAction.h"
#include "Support/Story/Cinematics/CinemaEnv.h"
#include "q_array.h"
#include "q_string.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

// Stands in for the services a cinema asks of the game: queries are answered from public fields
// that a test sets, and many actions leave a text line in Calls, which Has and Count search by
// prefix. A scene object installs one fake, rebuilds the global object manager around it and hands
// out cinemas, which the static helpers fill with shots, sync points and actions. Stepping the
// scene moves the voices' clock first and the cinema second. Scenes share global state, so two
// must not be alive at once.
constexpr guid CINFAKE_PLAYER = 0xABCABCABCABCABC0ull;
constexpr guid CINFAKE_NPC = 0x100;
constexpr guid CINFAKE_INSTANCE = 0x200;
constexpr guid CINFAKE_LOCATION = 0x300;
constexpr guid CINFAKE_FACING = 0x400;

// Every call is a line in Calls; voices play for the lengths set by name.
class cinema_fake_env : public cinema_env
{
public:
    std::vector<std::string> Calls;
    // Exists answers from this set, so a test erases a guid here to make that object vanish.
    std::set<guid> Objects = {CINFAKE_PLAYER, CINFAKE_NPC, CINFAKE_INSTANCE, CINFAKE_LOCATION, CINFAKE_FACING};
    std::map<guid, vector3> Positions;
    std::map<guid, radian3> Rotations;
    // A name missing here cannot be played: Play returns 0 for it and logs no "play" line.
    std::map<std::string, f32> SoundLengths; // seconds a sound of that name plays
    // Entries stay after a voice has ended and may run below zero, so a finished handle can still
    // be asked for its length.
    std::map<s32, f32> VoiceLeft;            // seconds each started voice still plays
    std::map<s32, std::string> VoiceName;
    std::vector<obj_message> ToGlobals;
    std::string Language = "ENG";
    bool bAlive = true, bInvisible = false, bSkipDown = false, bShotSkipHeld = false;
    // Letterbox stays at -1 until SetLetterbox is called, which tells "no call" from a call with
    // 0. Iris is moved by the test alone; StartIrisWipe logs but does not change it.
    f32 Iris = 0.0f, Letterbox = -1.0f;
    s32 NextVoice = 0;
    std::set<guid> Hidden;
    std::set<guid> Talking; // the characters taking part in a conversation

    void Log(const std::string& s) { Calls.push_back(s); }
    // Fixed at two decimals so that log lines can be compared as text: 0.5 gives "0.50" and a
    // third gives "0.33". A huge value is cut to 31 characters.
    static std::string Num(f32 f)
    {
        char Text[32];
        std::snprintf(Text, sizeof(Text), "%.2f", static_cast<double>(f));
        return Text;
    }
    // The fake clock of the voices.
    void Tick(f32 dt)
    {
        for (auto& V : VoiceLeft)
            V.second -= dt;
    }
    // Searching backwards from position 0 can match only at the start of a line, so this is a
    // "starts with" test. Give enough of the line: "play" also matches "player idle", while "play
    // " with its space does not.
    bool Has(const std::string& Prefix) const
    {
        for (const std::string& c : Calls)
            if (c.rfind(Prefix, 0) == 0)
                return true;
        return false;
    }
    s32 Count(const std::string& Prefix) const
    {
        s32 n = 0;
        for (const std::string& c : Calls)
            n += c.rfind(Prefix, 0) == 0;
        return n;
    }

    qbool Exists(guid G) override { return Objects.count(G) ? TRUE : FALSE; }
    const char* GetName(guid) override { return "someone"; }
    qbool IsPlayer(guid G) override { return G == CINFAKE_PLAYER ? TRUE : FALSE; }
    // The count comes first because indexing the map would insert an entry for an unknown guid.
    vector3 GetPosition(guid G) override { return Positions.count(G) ? Positions[G] : vector3(0, 0, 0); }
    radian3 GetRotation(guid G) override { return Rotations.count(G) ? Rotations[G] : radian3(0, 0, 0); }
    void SetRotation(guid G, const radian3& R) override { Rotations[G] = R; Log("rotate " + Num(R.Yaw)); }
    // Kept whole in ToGlobals for the test to inspect; it adds no line to Calls.
    void SendToGlobals(obj_message& M) override { ToGlobals.push_back(M); }
    guid GetPlayerGuid() override { return CINFAKE_PLAYER; }
    qbool IsPlayerAlive() override { return bAlive ? TRUE : FALSE; }
    qbool IsPlayerInvisible() override { return bInvisible ? TRUE : FALSE; }
    void ApplyPlayerInvisibility() override {}
    void SetPlayerInvisible(qbool b) override { bInvisible = b != 0; Log(std::string("invisible ") + (b ? "1" : "0")); }
    void SetPlayerWeapon(s32 w) override { Log("weapon " + std::to_string(w)); }
    void ResetPlayerToIdle() override { Log("player idle"); }
    void ClearPlayerInput() override { Log("clear input"); }
    void SetPlayerInputEnabled(qbool b) override { Log(std::string("input ") + (b ? "1" : "0")); }
    void ForcePlayerIdle() override { Log("force idle"); }
    void SetPlayerTeam(s32 t) override { Log("team " + std::to_string(t)); }
    // Guids are logged in decimal, so CINFAKE_NPC, 0x100, shows up as "control begin 256".
    void CinemaControlBegin(guid G, s32 m) override { Log("control begin " + std::to_string(G) + " " + std::to_string(m)); }
    void CinemaControlEnd(guid G) override { Log("control end " + std::to_string(G)); }
    qbool IsTalking(guid G) override { return Talking.count(G) ? TRUE : FALSE; }
    void StartLipSync(guid, s32) override { Log("lip sync"); }
    void StopLipSync(guid) override { Log("stop lip sync"); }
    // Both names are appended to a string, so neither may be null. The NPC playing a3 for one
    // second logs "anim 256 a3 1.00 G"; the two flags are left out of the line.
    void SetOverrideAnim(guid G, const char* pAnim, f32 Length, const char* pGroup, qbool, qbool) override
    {
        Log("anim " + std::to_string(G) + " " + pAnim + " " + Num(Length) + " " + pGroup);
    }
    void SetSeeThrough(guid, qbool b) override { Log(std::string("see through ") + (b ? "1" : "0")); }
    s32 GetCreatureType(guid) override { return 20; }
    // Stores the place, so GetPosition reports it from then on. The line says just "move", so a
    // test checks the coordinates through Positions.
    void MoveCharacterTo(guid G, const vector3& P) override { Positions[G] = P; Log("move"); }
    void MarkBonesDirty(guid) override {}
    void SkipCharacterAnim(guid, qbool, qbool) override { Log("skip anim"); }
    // A group "G" of animations "a0".."a9", each of 31 frames (1 s).
    qbool GroupResolves(const char* p) override { return p && std::string(p) == "G" ? TRUE : FALSE; }
    // The index is the digit after the 'a', so "a3" gives 3. Null or another first letter gives
    // -1, and the group is not looked at.
    s32 GetAnimIndex(const char*, const char* p) override { return p && p[0] == 'a' ? p[1] - '0' : -1; }
    s32 GetAnimCount(const char* p) override { return GroupResolves(p) ? 10 : 0; }
    const char* GetAnimName(const char*, s32 i) override
    {
        static const char* s_Names[] = {"a0", "a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9"};
        return i >= 0 && i < 10 ? s_Names[i] : "";
    }
    s32 GetAnimFrames(const char*, const char*) override { return 31; }
    f32 GetDefaultFov() override { return 1.0f; }
    void ResetCamera(qbool bPop) override { Log(std::string("reset camera ") + (bPop ? "1" : "0")); }
    void SetCinemaCamera(const cinema_camera& C) override { Log("camera " + Num(C.m_Duration)); }
    void StartShake(f32 d, f32 m, f32, qbool) override { Log("shake " + Num(d) + " " + Num(m)); }
    void SetLetterbox(f32 a) override { Letterbox = a; Log("letterbox " + Num(a)); }
    void StartFade(qbool b, const qcolor&, f32 r) override { Log(std::string("fade ") + (b ? "1 " : "0 ") + Num(r)); }
    void StartIrisWipe(f32 t, f32 r, const qcolor&) override { Log("wipe " + Num(t) + " " + Num(r)); }
    f32 GetIrisClosure() override { return Iris; }
    void StartFlash(const qcolor&, f32 s) override { Log("flash " + Num(s)); }
    void StartSubTitle(const char* k, f32 s) override { Log(std::string("subtitle ") + k + " " + Num(s)); }
    void StopSubTitle() override { Log("stop subtitle"); }
    void ResetSubtitles() override { Log("reset subtitles"); }
    // Handles count up from 1, which leaves 0 to mean that nothing started. Null is looked up as
    // an empty name.
    s32 Play(const char* p) override
    {
        const std::string Name = p ? p : "";
        if (!SoundLengths.count(Name))
            return 0;
        VoiceLeft[++NextVoice] = SoundLengths[Name];
        VoiceName[NextVoice] = Name;
        Log("play " + Name);
        return NextVoice;
    }
    // Logs "3d" before delegating, so a known sound leaves two lines and an unknown one leaves
    // just "3d". The position is ignored.
    s32 Play3D(const char* p, const vector3&) override
    {
        Log("3d");
        return Play(p);
    }
    // The full length of the sound, not what is left of it; 0 for a handle that was not started.
    f32 GetLength(s32 v) override { return VoiceLeft.count(v) ? SoundLengths[VoiceName[v]] : 0.0f; }
    qbool IsVoiceActive(s32 v) override { return VoiceLeft.count(v) && VoiceLeft[v] > 0.0f ? TRUE : FALSE; }
    qbool IsVoicePlaying(s32 v) override { return IsVoiceActive(v); }
    // The voice goes silent at once, whatever fade time is passed; the time is only logged.
    void Release(s32 v, f32 s) override
    {
        Log("release " + std::to_string(v) + " " + Num(s));
        VoiceLeft[v] = 0.0f;
    }
    // Unlike Play, this needs a non-null name, because the lookup builds a string from it.
    f32 GetIdentifierLength(const char* p) override { return SoundLengths.count(p) ? SoundLengths[p] : 0.0f; }
    void BeginDuck() override { Log("duck"); }
    void EndDuck() override { Log("end duck"); }
    void EndCinemaEvents() override { Log("end events"); }
    // The pointer goes stale when a test assigns Language, so callers must not keep it across
    // that.
    const char* GetLanguage() override { return Language.c_str(); }
    // A held state rather than one press: it stays true on each poll until the test clears
    // bSkipDown.
    qbool WasSkipPressed() override { return bSkipDown ? TRUE : FALSE; }
    qbool IsShotSkipHeld() override { return bShotSkipHeld ? TRUE : FALSE; }
    qbool IsHidden(guid G) override { return Hidden.count(G) ? TRUE : FALSE; }
    void SetHidden(guid G, qbool b) override
    {
        if (b)
            Hidden.insert(G);
        else
            Hidden.erase(G);
        Log(std::string("hidden ") + (b ? "1" : "0"));
    }
    void SetAnimating(guid, qbool b) override { Log(std::string("animating ") + (b ? "1" : "0")); }
    void PlayRigidAnim(guid, const char* p, qbool) override { Log(std::string("rigid anim ") + p); }
    void ActivateRigid(guid) override { Log("activate rigid"); }
    void RewindRigidToEnd(guid) override { Log("rigid to end"); }
    void ActivateTrigger(guid) override { Log("trigger"); }
    void StartFxObject(guid, f32 e) override { Log("fx object " + Num(e)); }
    // The logged line lets a test count how often the list is fetched.
    const qarray<qstring>& GetCinemaActionTriggerNames() override
    {
        Log("trigger names");
        return TriggerNames;
    }
    qarray<qstring> TriggerNames;
};

// Cinemas made in a bare object manager with the fake installed.
struct cinema_scene
{
    cinema_fake_env Env;

    // Starts from an emptied manager, then installs the behaviour and the fake, and resets the
    // queue, the active cinema and the stop request, which are globals that an earlier test may
    // have left set.
    cinema_scene()
    {
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        cinema_InstallBehaviour();
        cinema_SetEnv(&Env);
        cinema::ClearQueue();
        g_ActiveCinema = 0;
        g_CinemaPlayerStopRequest = FALSE;
    }
    ~cinema_scene()
    {
        // Env is destroyed after this body, so the global pointer to it has to be dropped here.
        cinema_SetEnv(nullptr);
        cinema::ClearQueue();
        g_ActiveCinema = 0;
        g_ObjMgr.Kill();
    }
    // A copy's destructor would uninstall the fake and empty the manager under the first scene.
    cinema_scene(const cinema_scene&) = delete;
    cinema_scene& operator=(const cinema_scene&) = delete;

    // Returns null when the new object cannot be locked. The object belongs to the manager, so the
    // pointer must not outlive the scene.
    cinema* Make(u32 Flags = CINEMA_CINEMATIC | CINEMA_DEFAULT_FLAGS)
    {
        const guid G = g_ObjMgr.CreateObject(CINEMA_TYPE, 0);
        cinema* p = cinema::Lock(G);
        if (p)
            p->m_Flags = Flags;
        return p;
    }
    // A shot whose NextShot is the one after it.
    static void AddShots(cinema* p, s32 n, f32 Length = 1.0f)
    {
        for (s32 i = 0; i < n; i++)
        {
            cinema_shot S;
            S.Name = "shot";
            // Indices count from 0, so this expects an empty shot list. Three shots of 2 s start
            // at 0, 2 and 4 and lead to 1, 2 and 3; the last one points one past the end.
            S.NextShot = i + 1;
            S.Time = Length * static_cast<f32>(i);
            p->m_Shots.push_back(S);
        }
    }
    static s32 AddSync(cinema* p, s32 Shot, f32 Offset, s32 Type = 0, s32 Action = -1, bool bFromEnd = false)
    {
        cinema_sync_point S;
        S.Type = Type;
        // For type 0 this field holds the shot's index and the Action argument is ignored; other
        // types store Action.
        S.Action = Type == 0 ? Shot : Action;
        S.Shot = static_cast<s16>(Shot);
        S.Offset = Offset;
        S.Bits = bFromEnd ? CINEMA_SYNC_FROM_END : 0;
        p->m_SyncPoints.push_back(S);
        // The index of the new point, in the form AddAction takes as its Sync.
        return static_cast<s32>(p->m_SyncPoints.size()) - 1;
    }
    // T must be the class that CreateAction makes for Type: the cast at the end is unchecked, and
    // the new action is used at once.
    template <class T> static T* AddAction(cinema* p, s32 Type, s32 Sync, s32 Shot, f32 Duration, bool bFinish)
    {
        cinema_action_slot* pSlot = new cinema_action_slot;
        pSlot->Type = Type;
        pSlot->Name = "action";
        pSlot->pAction = cinema::CreateAction(Type);
        pSlot->pAction->m_SyncPoint = static_cast<s16>(Sync);
        pSlot->pAction->m_Shot = static_cast<s16>(Shot);
        pSlot->pAction->m_Duration = Duration;
        pSlot->pAction->SetFlag(CINEMA_ACTION_FINISH_SHOT, bFinish ? TRUE : FALSE);
        p->m_Actions.push_back(pSlot);
        return static_cast<T*>(pSlot->pAction);
    }
    // Steps the cinema and the voices' clock.
    void Step(cinema* p, f32 dt, s32 n = 1)
    {
        for (s32 i = 0; i < n; i++)
        {
            // Voices run down first, so a sound that ends within this step is already silent when
            // the cinema looks. With a 1 s sound and steps of 0.5 s, the second step sees it
            // ended.
            Env.Tick(dt);
            p->OnAdvanceLogic(dt);
        }
    }
};
