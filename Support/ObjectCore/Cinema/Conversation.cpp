// The conversation manager's playback: starting a conversation, its first
// step (begin message, control of the speakers, first line, pops, duck), the
// lines with their pauses, the animation cues, and the end (control given
// back, completed message, camera cut, music restored).
#include "Support/ObjectCore/Cinema/Conversation.h"

#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_math.h"
#include "q_plus.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

// Plays one conversation at a time, driven by OnAdvanceLogic. Start records the choice and gathers
// the participants; the next logic step sends the begin message, takes control of the participants
// and speaks the first line. Later steps wait for the voice to finish, count the pause and call
// NextLine, until the lines run out and End gives control back. The world is reached through the
// installed conversation_env, whose base version stands in until another is set. The current
// conversation is kept as an index, so GetCurrent must be asked again after a call that may have
// ended it.
ConversationMgr g_ConversationMgr;

namespace
{

conversation_env s_BaseConversationEnv;
conversation_env* s_pConversationEnv = &s_BaseConversationEnv;
conversation_report_fn s_ConversationReporter = nullptr;

void conv_Report(const ConversationMgr& M, const char* pEvent, s32 Line)
{
    if (s_ConversationReporter)
        s_ConversationReporter(M, pEvent, Line);
}
} // namespace

// The environment is held by pointer and not owned, so it must outlive its installation. Falling
// back to the base object keeps the pointer non-null, which conversation_Env relies on when it
// dereferences it.
void conversation_SetEnv(conversation_env* pEnv) { s_pConversationEnv = pEnv ? pEnv : &s_BaseConversationEnv; }
conversation_env& conversation_Env() { return *s_pConversationEnv; }
void conversation_SetReporter(conversation_report_fn Fn) { s_ConversationReporter = Fn; }

//---------------------------------------------------------------------------- the base environment

qbool conversation_env::Exists(guid Object) { return Object && g_ObjMgr.LockObject(Object) ? TRUE : FALSE; }
vector3 conversation_env::GetPosition(guid Object)
{
    // An object that cannot be found reads as the origin, which is also a valid position; callers
    // that must tell the two apart ask Exists first, as Pop does.
    object* p = Object ? g_ObjMgr.LockObject(Object) : nullptr;
    return p ? p->GetPosition() : vector3(0, 0, 0);
}
radian3 conversation_env::GetRotation(guid Object)
{
    object* p = Object ? g_ObjMgr.LockObject(Object) : nullptr;
    return p ? p->GetRotation() : radian3(0, 0, 0);
}
void conversation_env::SetRotation(guid Object, const radian3& Rotation)
{
    if (object* p = Object ? g_ObjMgr.LockObject(Object) : nullptr)
        p->SetRotation(Rotation);
}
guid conversation_env::GetPlayerGuid() { return 0; }
void conversation_env::SendToTypes(obj_message& Message, const s32* pTypes, s32 Count)
{
    qarray<s32> Types;
    for (s32 i = 0; i < Count; i++)
        Types.Append(pTypes[i]);
    g_ObjMgr.SendMessageToTypes(Types, &Message);
}
void conversation_env::CinemaControlBegin(guid, s32) {}
void conversation_env::CinemaControlEnd(guid) {}
void conversation_env::StartSpeaking(guid, s32) {}
void conversation_env::StopSpeaking(guid) {}
void conversation_env::MoveTo(guid, const vector3&) {}
void conversation_env::PlayAnim(guid, const char*, f32) {}
s32 conversation_env::Play(const char*) { return 0; }
// With no voice ever playing, a conversation run on the base environment still advances: each line
// lasts just its Delay.
qbool conversation_env::IsPlaying(s32) { return FALSE; }
void conversation_env::CutCamera() {}
void conversation_env::DuckMusic() {}
void conversation_env::RestoreMusic() {}
const char* conversation_env::GetLevelName() { return ""; }
qbool conversation_env::LoadDialoguePackage(const char*, qarray<qstring>&) { return FALSE; }
qbool conversation_env::GetDialogueIdentifiers(const char*, qarray<qstring>&) { return FALSE; }

//---------------------------------------------------------------------------- start

const conversation* ConversationMgr::GetCurrent() const
{
    // The range is checked as well as -1 because the editor can shorten m_Conversations while one
    // is playing; a stale index then reads as no conversation.
    return m_Current >= 0 && m_Current < static_cast<s32>(m_Conversations.size()) ? &m_Conversations[m_Current]
                                                                                 : nullptr;
}

void ConversationMgr::StartConversation(const char* pName)
{
    for (conversation& C : m_Conversations)
        if (pName && q_strcmp(C.Name.Get(), pName) == 0)
        {
            Start(&C);
            return;
        }
    q_DebugMsg("Failed to start missing conversation %s\n", pName ? pName : "");
}

void ConversationMgr::Start(conversation* pConversation)
{
    // The pointer must be an element of m_Conversations, since the index is taken from its
    // distance to the first element. Emptiness is tested before front() and back(), which need at
    // least one element.
    if (!pConversation || m_Conversations.empty() || pConversation < &m_Conversations.front() ||
        pConversation > &m_Conversations.back())
        return;
    if (GetCurrent())
    {
        // A staged conversation takes over; any other waits for nobody and is refused.
        if (pConversation->Type != 1)
            return;
        // The old conversation has to end before m_Current and m_Participants are overwritten,
        // because End uses both to release its speakers and to name it in the completed message.
        End();
    }
    m_Current = static_cast<s32>(pConversation - m_Conversations.data());
    // Nothing is sent or played here; the flag makes the next OnAdvanceLogic run BeginFirstStep.
    m_bStarting = TRUE;
    m_LineTime = 0.0f;
    m_Participants.clear();
    // A speaker with several lines is entered once, so he gets one CinemaControlBegin and one
    // CinemaControlEnd however often he speaks.
    auto Add = [this](guid G) {
        for (guid P : m_Participants)
            if (P == G)
                return;
        m_Participants.push_back(G);
    };
    for (const conversation_line& L : pConversation->Lines)
        Add(L.Speaker);
    if (pConversation->Type == 1)
        Add(conversation_Env().GetPlayerGuid());
}

qbool ConversationMgr::IsParticipant(guid Object) const
{
    // m_Participants keeps its entries after End, so membership counts only while a conversation
    // is current.
    if (!GetCurrent())
        return FALSE;
    for (guid P : m_Participants)
        if (P == Object)
            return TRUE;
    return FALSE;
}

//---------------------------------------------------------------------------- steps

void ConversationMgr::SendToGlobals(s32 MessageType, qbool bAlsoPlayer)
{
    const conversation* C = GetCurrent();
    obj_message M;
    M.type = MessageType;
    M.SetName(C ? C->Name.Get() : "");
    const s32 Types[2] = {GLOBALS_TYPE, WEMBLE_TYPE};
    // The count selects how much of Types is used: 1 reaches GLOBALS_TYPE alone, 2 adds
    // WEMBLE_TYPE.
    conversation_Env().SendToTypes(M, Types, bAlsoPlayer ? 2 : 1);
}

void ConversationMgr::OnAdvanceLogic(f32 Seconds)
{
    qcontext Scope("ConversationMgr::OnAdvanceLogic");
    if (m_bStarting && GetCurrent())
        BeginFirstStep();
    const conversation* C = GetCurrent();
    if (!C)
        return;
    conversation_env& E = conversation_Env();
    if (m_LineIndex < 0 || m_LineIndex >= static_cast<s32>(C->Lines.size()))
    {
        // The editor dropped the line being spoken.
        End();
        return;
    }
    m_LineTime += Seconds;
    if (!E.IsPlaying(m_Voice))
    {
        const conversation_line& L = C->Lines[m_LineIndex];
        // The timer is zero on the step that first finds the voice finished, and it grows from
        // there, so the speaker is stopped at the start of the pause and not again during it.
        if (m_DelayTimer == 0.0f && E.Exists(L.Speaker))
            E.StopSpeaking(L.Speaker);
        m_DelayTimer += Seconds;
        // With a Delay of 0.5 and steps of 0.25 s, the first silent step brings the timer to 0.25
        // and the second to 0.5, which starts the next line. A Delay of 0 moves on in the same
        // step that finds the voice finished.
        if (m_DelayTimer >= L.Delay)
        {
            m_DelayTimer = 0.0f;
            m_LineTime = 0.0f;
            NextLine();
        }
    }
    // NextLine may have ended the conversation, so C is fetched again before the cues are stepped.
    C = GetCurrent();
    if (C && C->Type == 1)
        StepAnimCue(*C);
}

void ConversationMgr::BeginFirstStep()
{
    conversation_env& E = conversation_Env();
    conv_Report(*this, "begin", -1);
    SendToGlobals(MSG_CONVERSATION_BEGINS, FALSE);
    const s32 Type = GetCurrent()->Type;
    for (guid P : m_Participants)
        if (E.Exists(P))
            E.CinemaControlBegin(P, Type);
    m_LineIndex = -1;
    m_DelayTimer = 0.0f;
    m_LineTime = 0.0f;
    m_Voice = 0;
    m_bStarting = FALSE;
    m_AnimCue = 0;
    NextLine();
    // A conversation without lines has already ended inside NextLine; it is then neither popped
    // nor ducked.
    const conversation* C = GetCurrent();
    if (C && C->Type == 1)
    {
        for (const conversation_pop& P : C->Pops)
            Pop(P);
        E.DuckMusic();
    }
}

void ConversationMgr::Pop(const conversation_pop& P)
{
    conversation_env& E = conversation_Env();
    if (!E.Exists(P.Character))
        return;
    vector3 From = E.GetPosition(P.Character);
    if (E.Exists(P.Volume))
    {
        // From becomes the target position, so the facing below is worked out from where the
        // character will stand. Without a volume it stays at his present position.
        From = E.GetPosition(P.Volume);
        E.MoveTo(P.Character, From);
    }
    if (E.Exists(P.Facing))
    {
        const vector3 D = E.GetPosition(P.Facing) - From;
        radian3 R = E.GetRotation(P.Character);
        // Yaw 0 looks along +z: an offset of (0, 0, 1) gives 0 and (1, 0, 0) gives a quarter turn.
        // Pitch and roll are kept.
        R.Yaw = q_atan2(D.x, D.z);
        E.SetRotation(P.Character, R);
    }
}

void ConversationMgr::StepAnimCue(const conversation& C)
{
    if (m_AnimCue < 0 || m_AnimCue >= static_cast<s32>(C.Anims.size()))
        return;
    const conversation_anim& A = C.Anims[m_AnimCue];
    const qbool bDue = A.TimeRefId < m_LineIndex || (A.TimeRefId == m_LineIndex && A.StartTime <= m_LineTime);
    if (!bDue)
        return;
    conversation_env& E = conversation_Env();
    if (E.Exists(A.Character))
        E.PlayAnim(A.Character, A.AnimationName.Get(), A.Length);
    // The cue is used up even when its character is missing; otherwise it would block the rest.
    m_AnimCue++;
}

void ConversationMgr::NextLine()
{
    const conversation* C = GetCurrent();
    if (!C)
        return;
    m_LineIndex++;
    if (m_LineIndex >= static_cast<s32>(C->Lines.size()))
    {
        End();
        return;
    }
    conversation_env& E = conversation_Env();
    const conversation_line& L = C->Lines[m_LineIndex];
    // A sound that fails to start gives voice 0, which counts as not playing, so the line passes
    // after its Delay.
    m_Voice = E.Play(L.DialogName.Get());
    conv_Report(*this, "line", m_LineIndex);
    if (E.Exists(L.Speaker))
        E.StartSpeaking(L.Speaker, m_Voice);
}

// Control goes back to every participant: a character left under a
// conversation's control (the player in his listening pose, an NPC with its
// behaviour overridden) would never move again.
void ConversationMgr::End()
{
    const conversation* C = GetCurrent();
    if (!C)
        return;
    conversation_env& E = conversation_Env();
    for (guid P : m_Participants)
        if (E.Exists(P))
            E.CinemaControlEnd(P);
    SendToGlobals(MSG_CONVERSATION_COMPLETED, TRUE);
    conv_Report(*this, "end", m_LineIndex);
    if (C->Type == 1)
    {
        E.CutCamera();
        E.RestoreMusic();
    }
    // Cleared last, because the completed message takes its name from GetCurrent and the report
    // sees the manager with its conversation still set.
    m_Current = -1;
    m_bStarting = FALSE;
}

//---------------------------------------------------------------------------- lists

const qarray<qstring>& ConversationMgr::GetConversationNameList()
{
    // Callers receive a reference to this member, so the next call or Clear changes the list they
    // hold.
    m_NameList.Clear();
    for (const conversation& C : m_Conversations)
        m_NameList.Append(C.Name);
    m_NameList.Append(qstring("NONE"));
    return m_NameList;
}

void ConversationMgr::Clear()
{
    m_Conversations.clear();
    m_ConversationLists.clear();
    m_DialogLists.clear();
    m_Participants.clear();
    // The timers and the cue index are left alone here; BeginFirstStep resets them before they are
    // used.
    m_Current = -1;
    m_bStarting = FALSE;
    m_LineIndex = -1;
    m_Voice = 0;
    m_NameList.Clear();
}
