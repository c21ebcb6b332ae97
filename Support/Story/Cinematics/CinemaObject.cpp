// The cinema object: construction, its action slots, participants and sync
// points, the activation message, reset, deactivation and its level data.
#include "Support/ObjectCore/Cinema/Cinema.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Story/Cinematics/CinemaAction.h"
#include "Support/Story/Cinematics/CinemaEnv.h"
#include "Support/Story/Cinematics/ConversationEnv.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_plus.h"

#include <algorithm>

namespace
{
// Room set aside once for the shared queue, not a limit: Start adds to the queue without looking
// at this number, and a ninth cinema makes the vector grow.
constexpr s32 CINEMA_QUEUE_CAPACITY = 8;
constexpr s32 CINEMA_TRANSITION_INTRO = -1; // the transitions' indices in level data
constexpr s32 CINEMA_TRANSITION_OUTRO = -2;

// The editor flags and their level-data keys.
const struct
{
    const char* pKey;
    u32 Bit;
} s_CinemaFlagKeys[] = {
    {"Repeatable", CINEMA_REPEATABLE},
    {"PopAtEnd", CINEMA_POP_AT_END},
    {"Cinematic", CINEMA_CINEMATIC},
};
// Kept apart from the first table because OnExport writes these keys later, after the counts and
// InitialShot. The order of the entries is the order of the keys in the written data.
const struct
{
    const char* pKey;
    u32 Bit;
} s_CinemaLateFlagKeys[] = {
    {"WembleInvisible", CINEMA_WEMBLE_INVISIBLE}, {"HasIntroTrans", CINEMA_HAS_INTRO_TRANS},
    {"HasOutroTrans", CINEMA_HAS_OUTRO_TRANS},    {"Skippable", CINEMA_SKIPPABLE},
    {"IsDeathCinema", CINEMA_IS_DEATH_CINEMA},    {"ForceNoWeapon", CINEMA_FORCE_NO_WEAPON},
    {"ForceUseStick", CINEMA_FORCE_USE_STICK},    {"ForceUseGlinder", CINEMA_FORCE_USE_GLINDER},
    {"Letterbox", CINEMA_LETTERBOX},              {"DisableControl", CINEMA_DISABLE_CONTROL},
    {"BypassQueue", CINEMA_BYPASS_QUEUE},         {"LowPriority", CINEMA_LOW_PRIORITY},
    {"SubtitleInBox", CINEMA_SUBTITLE_IN_BOX},
};

// A count from level data: negative reads 0; more than the file could hold
// is cut to what it could hold (one line naming the cinema and the key).
s32 cin_BoundCount(bin_in& In, const char* pCinema, const char* pKey, s32 n)
{
    // Takes a record to need at least 16 units of the file's length. A length of 4800 gives a
    // bound of 300, so a count of 5000 reads as 300 and a count of -2 as 0. The bound is generous:
    // the loops in OnImport still stop earlier when cin_NextLine finds no further record.
    const s32 Max = In.GetFileLength() / 16;
    if (n < 0 || n > Max)
    {
        const s32 Bound = n < 0 ? 0 : Max;
        q_DebugMsg("cinema::OnImport: \"%s\" %s %d read as %d\n", pCinema, pKey, n, Bound);
        return Bound;
    }
    return n;
}

// The next header and its one line; false (logged once) when the file has none.
bool cin_NextLine(bin_in& In, const char* pCinema, const char* pWhat, s32 Index)
{
    // The header has to be read before the line it describes. When the header fails, the line is
    // not tried.
    if (In.ReadHeader() && In.ReadFields())
        return true;
    q_DebugMsg("cinema::OnImport: \"%s\" has no record for %s %d; the list ends there\n", pCinema, pWhat, Index);
    return false;
}
// Seconds of the cinema's line, a shot, a sync point or an action held to
// the cinema's range (each value held back with a line).
f32 cin_Hold(f32 Value, bool bSigned, const char* pCinema, const char* pKey)
{
    // The quoted name gets a string of its own so that it lasts through the call below, whose key
    // is often built by qfs as well.
    const qstring Owner(qfs("\"%s\"", q_printable(pCinema).Get()).Get());
    // Offsets and absolute start times are signed, since a sync point may count back from an
    // action's end. Durations, lengths and running times begin at 0.
    return cinema_HoldSeconds(Value, bSigned ? -CINEMA_MAX_SECONDS : 0.0f, CINEMA_MAX_SECONDS, "cinema::OnImport",
                              Owner.Get(), pKey);
}
void cin_HoldAction(cinema_action& A, s32 k, const char* pCinema)
{
    // The transitions come through here too, with k at -1 or -2, so their messages name keys such
    // as "Action-1\Offset".
    A.m_Offset = cin_Hold(A.m_Offset, true, pCinema, qfs("Action%d\\Offset", k));
    A.m_Duration = cin_Hold(A.m_Duration, false, pCinema, qfs("Action%d\\Duration", k));
    A.m_DefaultLength = cin_Hold(A.m_DefaultLength, false, pCinema, qfs("Action%d\\DefaultLength", k));
}

// A slot whose type is none of the twelve kinds makes no action: its other
// keys are not read, and it never runs nor holds its shot (a shot it was to
// hold ends at its first step). One line names it when it is not the empty
// slot the editor leaves (type 0 with only a name).
void cin_NoKind(bin_in& In, const char* pCinema, s32 k, const cinema_action_slot& Slot)
{
    // Counts the keys of the current line beyond Name and Type. For slot 3, a line with
    // Action3\Name, Action3\Type and Action3\Offset gives 1. Must run while the slot's line is
    // still the one the reader holds.
    s32 Others = 0;
    const qstring Name(qfs("Action%d\\Name", k).Get()), Type(qfs("Action%d\\Type", k).Get());
    for (s32 f = 0; f < In.GetFieldCount(); f++)
    {
        // Zeroed and filled to one character less than its size, so the text is terminated even
        // when a field's text is longer than the buffer.
        char Key[CINEMA_NAME_SIZE] = {};
        q_strncpy(Key, In.GetFieldText(f) ? In.GetFieldText(f) : "", CINEMA_NAME_SIZE - 1);
        // Whatever follows a colon is cut off, so that the bare key is compared with Name and
        // Type.
        if (char* pColon = q_strchr(Key, ':'))
            *pColon = 0;
        Others += q_stricmp(Key, Name.Get()) == 0 || q_stricmp(Key, Type.Get()) == 0 ? 0 : 1;
    }
    // A type other than 0 is reported whatever else the line holds; type 0 is reported when
    // further keys would be lost. Type 0 with no other keys passes without a message.
    if (Slot.Type != 0)
        q_DebugMsg("cinema::OnImport: \"%s\" action %d (\"%s\") has type %d, none of the kinds 1 to 12: the slot "
                   "holds no action, never runs and holds no shot\n",
                   pCinema, k, q_printable(Slot.Name.Get()).Get(), Slot.Type);
    else if (Others > 0)
        q_DebugMsg("cinema::OnImport: \"%s\" action %d (\"%s\") has no kind (type 0): its %d other keys are not "
                   "read\n",
                   pCinema, k, q_printable(Slot.Name.Get()).Get(), Others);
}
} // namespace

cinema::cinema()
{
    // The queue is shared by the cinemas, so the first one constructed reserves its room and later
    // ones leave it alone.
    static bool s_bQueueReady = false;
    if (!s_bQueueReady)
    {
        s_bQueueReady = true;
        q_DebugMsg(6, "Initializing Cinema Queue\n");
        g_CinemaQueue.reserve(CINEMA_QUEUE_CAPACITY);
    }
    m_FlagsC |= OBJECT_FLAG_C_SAVE;
    m_FlagsA |= OBJECT_FLAG_A_MARKER; // keeps its name: the end and the run's report use it
    // Both transitions exist from here until the destructor, whatever the flags say. The other
    // methods rely on that and use the pointers without a null check.
    m_pIntroTransition = new cinema_fx;
    m_pOutroTransition = new cinema_fx;
    for (cinema_fx* p : {m_pIntroTransition, m_pOutroTransition})
    {
        // The values a transition keeps when the level data holds no record for it: a black cycle
        // of one second. OnImport overwrites them when it finds the "Action-1" and "Action-2"
        // records.
        p->m_FxType = CINEMA_FX_CYCLE;
        p->m_Duration = 1.0f;
        p->m_Color = qcolor(0, 0, 0, 255);
    }
}

cinema::~cinema()
{
    ClearActions();
    delete m_pIntroTransition;
    delete m_pOutroTransition;
}

// Frees the slots and the actions they own, from last to first: with three slots i takes the
// values 2, 1 and 0, and testing before the decrement keeps the unsigned index from wrapping. A
// slot without an action is fine here, as deleting null does nothing.
void cinema::ClearActions()
{
    for (size_t i = m_Actions.size(); i-- > 0;)
    {
        delete m_Actions[i]->pAction;
        delete m_Actions[i];
    }
    m_Actions.clear();
    // These are borrowed pointers to the actions just deleted, so the list must be emptied
    // together with the slots or the next step would walk freed memory.
    m_AllActions.clear();
    // Matches no playable shot, so AdvanceShot calls ListShot before it uses the cached lists
    // again.
    m_ListedShot = -1;
}

// Null has two meanings: the index is outside the slots, or the slot exists but its type made no
// action. Callers test the result before using it, which is how sync points with a bad action
// index stay silent.
cinema_action* cinema::GetAction(s32 Slot) const
{
    return Slot >= 0 && Slot < GetActionCount() ? m_Actions[static_cast<size_t>(Slot)]->pAction : nullptr;
}

// Start calls this so that a repeated play begins with fresh actions, and OnReset so that nothing
// stays half played. The transitions are not in the slot list and need their own calls.
void cinema::ResetActions()
{
    for (cinema_action_slot* pSlot : m_Actions)
        if (pSlot->pAction)
            pSlot->pAction->Reset();
    m_pIntroTransition->Reset();
    m_pOutroTransition->Reset();
}

qbool cinema::IsParticipant(guid Character) const
{
    return std::find(m_Participants.begin(), m_Participants.end(), Character) != m_Participants.end() ? TRUE : FALSE;
}

// Stops the animation actions now running on one character. Actions not yet started, already done
// or driving another character are left as they are. The cast is valid because CreateAction chose
// the class from the slot's Type.
void cinema::EndCharacterAnimations(guid Character)
{
    for (cinema_action_slot* pSlot : m_Actions)
    {
        if (pSlot->Type != CINEMA_ACTION_ANIM || !pSlot->pAction)
            continue;
        cinema_anim* p = static_cast<cinema_anim*>(pSlot->pAction);
        if (!p->IsStarted() || p->IsDone() || p->m_Character != Character)
            continue;
        q_DebugMsg(6, "CINEMA- Terminating previous animation for character.\n");
        p->SetFlag(CINEMA_ACTION_DONE, TRUE);
        // Elapsed time goes to the full length so that sync points counted from this action's end
        // still come due in AdvanceShot. With a duration of 4 and an offset of -1, the point needs
        // an elapsed time of 3 or more, which an early stop would otherwise not reach.
        p->m_Elapsed = p->m_Duration;
        p->StopAnim();
    }
}

// Clears the fired mark alone; the from-end bit shares the same field and is level data that has
// to survive. A point must be reset when its shot is entered, or it would stay silent on a second
// play.
void cinema::ResetShotSyncPoints(s32 Shot)
{
    for (cinema_sync_point& S : m_SyncPoints)
        if (S.Shot == Shot)
            S.Bits &= static_cast<u16>(~CINEMA_SYNC_FIRED);
}

// Tells Skip whether a point's turn has come: no unfired point may have a smaller
// AbsoluteTimeStart. Equal times do not block one another. With times 2, 2 and 5, the first two
// pass at once and the third waits until both have fired. Index must be within the list.
qbool cinema::IsEarliestPendingSyncPoint(s32 Index) const
{
    const f32 t = m_SyncPoints[static_cast<size_t>(Index)].AbsoluteTimeStart;
    for (const cinema_sync_point& S : m_SyncPoints)
        if (!(S.Bits & CINEMA_SYNC_FIRED) && S.AbsoluteTimeStart < t)
            return FALSE;
    return TRUE;
}

s32 cinema::OnMessage(obj_message* pMessage)
{
    if (!pMessage || pMessage->type != MSG_ACTIVATE)
        return FALSE;
    const qbool bActive = (m_Flags & CINEMA_ACTIVE) ? TRUE : FALSE;
    // A cinema that has finished is spent unless it is repeatable. The activation still counts as
    // handled, and TRUE is returned, even when nothing starts.
    const qbool bSpent = (m_Flags & CINEMA_FINISHED) && !(m_Flags & CINEMA_REPEATABLE);
    if (!bActive && !bSpent)
        Start();
    return TRUE;
}

void cinema::OnReset()
{
    m_Flags &= ~CINEMA_FINISHED;
    if (m_Flags & CINEMA_ACTIVE)
    {
        // Three attempts, from gentle to forced. Skip does nothing when the current shot is out of
        // range, and may leave the cinema active with its outro running. Finish ends it if there
        // is no outro or the outro is done. End has no such condition.
        Skip();
        if (m_Flags & CINEMA_ACTIVE)
            Finish();
        if (m_Flags & CINEMA_ACTIVE)
            End(TRUE);
        g_ActiveCinema = 0;
    }
    q_DebugMsg(6, "Clearing Cinema Queue due to OnReset\n");
    // The queue belongs to the cinemas together, so resetting this one affects the waiting ones
    // too, even when this one was not playing.
    ClearQueue();
    m_Time = 0.0f;
    ResetActions();
}

void cinema::OnObjectDeactivate()
{
    // Ended directly, without playing out the remaining shots or waiting for an outro, and before
    // the base class deactivates the object. The participants, the player and the audio ducking
    // are given back this way.
    if (m_Flags & CINEMA_ACTIVE)
        End(TRUE);
    object::OnObjectDeactivate();
}

//---------------------------------------------------------------------------- level data

void cinema::OnExport(bin_out& Out)
{
    // Exporting a playing cinema therefore ends it. The reset comes first so that the data
    // describes a cinema at rest: the Time written below is 0.
    OnReset();
    object::OnExport(Out);
    for (const auto& K : s_CinemaFlagKeys)
        Out.AddS32(K.pKey, (m_Flags & K.Bit) ? 1 : 0);
    Out.AddF32("Time", m_Time);
    Out.AddF32("Duration", m_Duration);
    // The counts come before the lists because OnImport reads them first and uses them to size its
    // lists and bound its loops.
    Out.AddS32("nShots", GetShotCount());
    Out.AddS32("nSyncPoints", static_cast<s32>(m_SyncPoints.size()));
    Out.AddS32("nActions", GetActionCount());
    Out.AddS32("nParticipants", static_cast<s32>(m_Participants.size()));
    Out.AddS32("InitialShot", m_InitialShot);
    for (const auto& K : s_CinemaLateFlagKeys)
        Out.AddS32(K.pKey, (m_Flags & K.Bit) ? 1 : 0);
    for (s32 i = 0; i < GetShotCount(); i++)
    {
        const cinema_shot& S = m_Shots[static_cast<size_t>(i)];
        Out.AddEndLine();
        // A record is a header of one line followed by keys that carry the record's own name, such
        // as "Shot0\Name". OnImport reads the records by position, so shots, sync points, actions,
        // participants and transitions must keep this order.
        Out.AddHeader(qfs("Shot%d", i), 1);
        Out.AddString(qfs("Shot%d\\Name", i), S.Name);
        Out.AddS32(qfs("Shot%d\\NextShot", i), S.NextShot);
        Out.AddS32(qfs("Shot%d\\SkipShot", i), S.SkipShot);
        Out.AddF32(qfs("Shot%d\\MaxTime", i), S.MaxTime);
        Out.AddF32(qfs("Shot%d\\Time", i), S.Time);
    }
    for (s32 j = 0; j < static_cast<s32>(m_SyncPoints.size()); j++)
    {
        const cinema_sync_point& S = m_SyncPoints[static_cast<size_t>(j)];
        Out.AddEndLine();
        Out.AddHeader(qfs("SyncPoint%d", j), 1);
        Out.AddString(qfs("SyncPoint%d\\Name", j), S.Name);
        Out.AddS32(qfs("SyncPoint%d\\Type", j), S.Type);
        Out.AddS32(qfs("SyncPoint%d\\Action", j), S.Action);
        Out.AddF32(qfs("SyncPoint%d\\Offset", j), S.Offset);
        Out.AddS32(qfs("SyncPoint%d\\Shot", j), S.Shot);
        // The from-end bit is written but the fired bit is not, since firing belongs to one play
        // and not to the level data.
        Out.AddS32(qfs("SyncPoint%d\\FromEnd", j), (S.Bits & CINEMA_SYNC_FROM_END) ? 1 : 0);
        Out.AddF32(qfs("SyncPoint%d\\AbsoluteTimeStart", j), S.AbsoluteTimeStart);
    }
    for (s32 k = 0; k < GetActionCount(); k++)
    {
        const cinema_action_slot& S = *m_Actions[static_cast<size_t>(k)];
        Out.AddEndLine();
        Out.AddHeader(qfs("Action%d", k), 1);
        Out.AddString(qfs("Action%d\\Name", k), S.Name);
        Out.AddS32(qfs("Action%d\\Type", k), S.Type);
        // A slot without an action writes its name and type alone. It still takes up a record, so
        // the indices by which sync points name actions do not shift.
        if (S.pAction)
            S.pAction->OnExport(k, Out);
    }
    Out.AddEndLine();
    // Unlike the other lists, the participants share one header whose value is the number of
    // lines. An empty list writes no header at all, and OnImport looks for one just when
    // nParticipants is above 0.
    if (!m_Participants.empty())
    {
        Out.AddHeader("Participants", static_cast<s32>(m_Participants.size()));
        for (guid G : m_Participants)
        {
            Out.AddGuid("PGuid", G);
            Out.AddEndLine();
        }
    }
    // The transitions' headers hold one line each (a count the reader takes).
    Out.AddHeader("Action-1", 1);
    // The negative index builds the transition's keys, so it has to agree with the number in the
    // header written above it.
    m_pIntroTransition->OnExport(CINEMA_TRANSITION_INTRO, Out);
    Out.AddEndLine();
    Out.AddHeader("Action-2", 1);
    m_pOutroTransition->OnExport(CINEMA_TRANSITION_OUTRO, Out);
}

void cinema::OnImport(bin_in& In)
{
    qcontext Scope("cinema::OnImport");
    object::OnImport(In);
    // The base's flags from the file leave the name shared: a cinema keeps its own.
    m_FlagsA |= OBJECT_FLAG_A_MARKER;
    char ObjName[OBJECT_NAME_SIZE] = {};
    if (In.GetString("ObjName", ObjName, OBJECT_NAME_SIZE))
    {
        // Names read from level data hold 63 characters: the messages that
        // carry a cinema's name, and the names its actions and triggers give,
        // have no room for more.
        const s32 Length = q_strlen(ObjName);
        if (Length > CINEMA_NAME_SIZE - 1)
        {
            ObjName[CINEMA_NAME_SIZE - 1] = 0;
            q_DebugMsg("cinema::OnImport: \"%s\": ObjName of %d characters is cut to %d\n",
                       q_printable(ObjName).Get(), Length, CINEMA_NAME_SIZE - 1);
        }
        SetName(ObjName);
    }
    // Taken after SetName, so the messages below carry the name just read.
    const char* pName = GetName();
    for (const auto& K : s_CinemaFlagKeys)
        cinema_ReadBit(In, K.pKey, m_Flags, K.Bit);
    for (const auto& K : s_CinemaLateFlagKeys)
        cinema_ReadBit(In, K.pKey, m_Flags, K.Bit);
    In.GetF32("Time", m_Time);
    In.GetF32("Duration", m_Duration);
    m_Time = cin_Hold(m_Time, false, pName, "Time");
    m_Duration = cin_Hold(m_Duration, false, pName, "Duration");
    s32 nShots = 0, nSyncPoints = 0, nActions = 0, nParticipants = 0, InitialShot = 0;
    In.GetS32("nShots", nShots);
    In.GetS32("nSyncPoints", nSyncPoints);
    In.GetS32("nActions", nActions);
    In.GetS32("nParticipants", nParticipants);
    In.GetS32("InitialShot", InitialShot);
    m_InitialShot = static_cast<s16>(InitialShot);
    // The counts must be bounded before the reserve calls below. A count of -1 turned into size_t
    // would be the largest value there is, and the reserve would fail.
    nShots = cin_BoundCount(In, pName, "nShots", nShots);
    nSyncPoints = cin_BoundCount(In, pName, "nSyncPoints", nSyncPoints);
    nActions = cin_BoundCount(In, pName, "nActions", nActions);
    nParticipants = cin_BoundCount(In, pName, "nParticipants", nParticipants);

    // Whatever the cinema held before is dropped, so importing twice replaces the lists and does
    // not append to them.
    m_Shots.clear();
    m_SyncPoints.clear();
    ClearActions();
    m_Participants.clear();
    m_Shots.reserve(static_cast<size_t>(nShots));
    m_SyncPoints.reserve(static_cast<size_t>(nSyncPoints));
    // The records are read in sequence, so once one is missing nothing after it can be placed. The
    // flag then skips all the later lists, and the transitions keep the values they had.
    bool bMore = true;
    for (s32 i = 0; bMore && i < nShots; i++)
    {
        if (!(bMore = cin_NextLine(In, pName, "shot", i)))
            break;
        const cinema_record_in R(In, "Shot", i);
        cinema_shot S;
        R.Name("Name", S.Name);
        R.S32("NextShot", S.NextShot);
        R.S32("SkipShot", S.SkipShot);
        R.F32("MaxTime", S.MaxTime);
        R.F32("Time", S.Time);
        S.MaxTime = cin_Hold(S.MaxTime, false, pName, qfs("Shot%d\\MaxTime", i));
        S.Time = cin_Hold(S.Time, false, pName, qfs("Shot%d\\Time", i));
        m_Shots.push_back(S);
    }
    for (s32 j = 0; bMore && j < nSyncPoints; j++)
    {
        if (!(bMore = cin_NextLine(In, pName, "sync point", j)))
            break;
        const cinema_record_in R(In, "SyncPoint", j);
        cinema_sync_point S;
        R.Name("Name", S.Name);
        R.S32("Type", S.Type);
        R.S32("Action", S.Action);
        R.F32("Offset", S.Offset);
        R.S16("Shot", S.Shot);
        s32 FromEnd = 0;
        // The number in the file becomes one bit: any value but 0 means that the offset counts
        // from the action's end.
        if (R.S32("FromEnd", FromEnd) && FromEnd)
            S.Bits |= CINEMA_SYNC_FROM_END;
        R.F32("AbsoluteTimeStart", S.AbsoluteTimeStart);
        S.Offset = cin_Hold(S.Offset, true, pName, qfs("SyncPoint%d\\Offset", j));
        S.AbsoluteTimeStart = cin_Hold(S.AbsoluteTimeStart, true, pName, qfs("SyncPoint%d\\AbsoluteTimeStart", j));
        m_SyncPoints.push_back(S);
    }
    for (s32 k = 0; bMore && k < nActions; k++)
    {
        cinema_action_slot* pSlot = new cinema_action_slot;
        pSlot->Name = "Enter Action's Name";
        // Put in the list before its record is read, so that the list owns the slot however the
        // loop ends. If the record is missing, the slot stays with the placeholder name.
        m_Actions.push_back(pSlot);
        if (!(bMore = cin_NextLine(In, pName, "action", k)))
            break;
        const cinema_record_in R(In, "Action", k);
        R.Name("Name", pSlot->Name);
        R.S32("Type", pSlot->Type);
        pSlot->pAction = CreateAction(pSlot->Type);
        if (!pSlot->pAction)
            cin_NoKind(In, pName, k, *pSlot);
        if (pSlot->pAction)
        {
            // The values have to be loaded before they can be held to the range, and the camera's
            // flag below is set after this so that the file cannot clear it.
            pSlot->pAction->OnImport(k, In);
            cin_HoldAction(*pSlot->pAction, k, pName);
            // A camera action holds its shot whatever its data says: AdvanceShot keeps the shot
            // until that action is done.
            if (pSlot->Type == CINEMA_ACTION_CAMERA)
                pSlot->pAction->SetFlag(CINEMA_ACTION_FINISH_SHOT, TRUE);
        }
    }
    if (bMore && nParticipants > 0)
    {
        bMore = In.ReadHeader();
        // The participants' lines are the records of their own table: a
        // count past them would read the tables that follow (other objects'
        // records) as participants, and then past the end of the file.
        const s32 Lines = In.GetHeaderValue();
        if (bMore && nParticipants > Lines)
        {
            q_DebugMsg("cinema::OnImport: \"%s\" nParticipants %d, its table holds %d lines: %d read\n", pName,
                       nParticipants, Lines, Lines);
            nParticipants = Lines;
        }
        for (s32 p = 0; bMore && p < nParticipants; p++)
        {
            if (!In.ReadFields())
            {
                q_DebugMsg("cinema::OnImport: \"%s\" has no record for participant %d; the list ends there\n", pName,
                           p);
                bMore = false;
                break;
            }
            u64 G = 0;
            // A line without the key adds no participant but still counts as one of the lines
            // read.
            if (In.GetGuid("PGuid", G))
                m_Participants.push_back(G);
        }
    }
    // The names are compared exactly, and "Action-2" is looked for just after "Action-1" has been
    // found. Without these records the transitions stay at the constructor's values.
    if (bMore && In.ReadHeader() && In.GetHeaderName() && q_strcmp(In.GetHeaderName(), "Action-1") == 0)
    {
        if (In.ReadFields())
        {
            m_pIntroTransition->OnImport(CINEMA_TRANSITION_INTRO, In);
            cin_HoldAction(*m_pIntroTransition, CINEMA_TRANSITION_INTRO, pName);
        }
        if (In.ReadHeader() && In.GetHeaderName() && q_strcmp(In.GetHeaderName(), "Action-2") == 0 &&
            In.ReadFields())
        {
            m_pOutroTransition->OnImport(CINEMA_TRANSITION_OUTRO, In);
            cin_HoldAction(*m_pOutroTransition, CINEMA_TRANSITION_OUTRO, pName);
        }
    }
    // Has to come last, because shots, sync points and actions refer to one another by index and
    // can be checked only when all the lists are in place.
    CheckContent();
}

// The lists' numbers against the lists, each problem with a line naming the
// cinema. A cinema whose shots lead back to a shot already played would never
// end (the player never moves again): the shot that leads back ends it. An
// initial shot outside the shots starts at shot 0.
void cinema::CheckContent()
{
    const char* pName = GetName();
    const s32 Shots = GetShotCount();
    const s32 Syncs = static_cast<s32>(m_SyncPoints.size());
    // With no shots there is no valid index to correct anything to, so the checks below are
    // skipped. OnAdvanceLogic ends such a cinema at its first step.
    if (Shots == 0)
    {
        q_DebugMsg("cinema::OnImport: \"%s\" has no shot: it plays nothing and ends as it starts\n", pName);
        return;
    }
    if (m_InitialShot < 0 || m_InitialShot >= Shots)
    {
        q_DebugMsg("cinema::OnImport: \"%s\" InitialShot %d of %d shots: shot 0 is played first\n", pName,
                   m_InitialShot, Shots);
        m_InitialShot = 0;
    }
    for (s32 i = 0; i < Shots; i++)
    {
        cinema_shot& S = m_Shots[static_cast<size_t>(i)];
        // The number of shots itself is a proper value meaning the end. With 4 shots, 4 passes in
        // silence and 5 is reported; playback ends the cinema for both.
        if (S.NextShot < 0 || S.NextShot > Shots)
            q_DebugMsg("cinema::OnImport: \"%s\" shot %d's next shot %d is outside 0..%d: the cinema ends after it\n",
                       pName, i, S.NextShot, Shots);
        // The skip shot is stored as written and the export writes it back;
        // playback never reads it and nothing indexes the shots with it, so
        // one outside the shots (one past them is the end, as the editor
        // gives a new shot) is only said.
        if (S.SkipShot < 0 || S.SkipShot > Shots)
            q_DebugMsg("cinema::OnImport: \"%s\": Shot%d\\SkipShot %d is outside 0..%d; kept as written, no shot "
                       "plays from it\n",
                       pName, i, S.SkipShot, Shots);
    }
    // Follows the chain from the initial shot and marks the shots it meets. A pass marks a new
    // shot or stops, so there are at most as many passes as shots. For 0, 1, 2 and back to 1, shot
    // 2 gets NextShot 3, the end. A shot leading to itself is caught too, as it is marked before
    // the test.
    std::vector<bool> Played(static_cast<size_t>(Shots), false);
    for (s32 i = m_InitialShot; i >= 0 && i < Shots;)
    {
        Played[static_cast<size_t>(i)] = true;
        cinema_shot& S = m_Shots[static_cast<size_t>(i)];
        if (S.NextShot >= 0 && S.NextShot < Shots && Played[static_cast<size_t>(S.NextShot)])
        {
            q_DebugMsg("cinema::OnImport: \"%s\" shot %d leads back to shot %d and the cinema would never end: "
                       "it ends after shot %d\n",
                       pName, i, S.NextShot, i);
            // This changes the stored shot, so a later export writes the new value and not the one
            // that was read.
            S.NextShot = Shots;
            break;
        }
        i = S.NextShot;
    }
    for (s32 j = 0; j < Syncs; j++)
    {
        const cinema_sync_point& S = m_SyncPoints[static_cast<size_t>(j)];
        if (S.Shot < 0 || S.Shot >= Shots)
            q_DebugMsg("cinema::OnImport: \"%s\" sync point %d names shot %d of %d: it never fires\n", pName, j,
                       S.Shot, Shots);
        // Type 0 points run on the shot's timer and ignore Action, so the index is checked for
        // type 1 alone.
        if (S.Type == 1 && (S.Action < 0 || S.Action >= GetActionCount()))
            q_DebugMsg("cinema::OnImport: \"%s\" sync point %d names action %d of %d: it never fires\n", pName, j,
                       S.Action, GetActionCount());
    }
    for (s32 k = 0; k < GetActionCount(); k++)
    {
        const cinema_action* p = GetAction(k);
        if (!p)
            continue;
        if (p->m_Shot < 0 || p->m_Shot >= Shots)
            q_DebugMsg("cinema::OnImport: \"%s\" action %d names shot %d of %d: it never runs\n", pName, k, p->m_Shot,
                       Shots);
        // With no sync points the bound is 1, so an action whose index is 0 is not reported in a
        // cinema that has none.
        if (p->m_SyncPoint < 0 || p->m_SyncPoint >= (Syncs > 0 ? Syncs : 1))
            q_DebugMsg("cinema::OnImport: \"%s\" action %d names sync point %d of %d\n", pName, k, p->m_SyncPoint,
                       Syncs);
    }
}

namespace
{
// Only objects of the cinema type reach these (the queue checks the type).
void cinema_HookStart(object* p) { static_cast<cinema*>(p)->Start(); }
// The quiet way ends the cinema without an outro and without starting the next one in the queue.
// The other way may do both.
void cinema_HookSkip(object* p, qbool bQuiet)
{
    cinema* c = static_cast<cinema*>(p);
    if (bQuiet)
        c->SkipQuietly();
    else
        c->Skip();
}
void cinema_HookRequestStart(object* p)
{
    cinema* c = static_cast<cinema*>(p);
    // Start is not called here: the request waits for the next OnAdvanceLogic. Without the
    // repeatable flag the cinema plays once, as Start refuses it after it has finished.
    c->m_Flags = (c->m_Flags & ~CINEMA_REPEATABLE) | CINEMA_START_REQUEST;
    // An idle cinema has its logic switched off, and the request is read in OnAdvanceLogic alone,
    // so without this line it would never be seen.
    c->SetLogicOff(FALSE);
}
u32 cinema_HookGetFlags(object* p) { return static_cast<cinema*>(p)->m_Flags; }
// Static, so the address handed to cinema_InstallClass stays valid for the whole run.
const cinema_class_hooks s_CinemaClassHooks = {cinema_HookStart, cinema_HookSkip, cinema_HookRequestStart,
                                               cinema_HookGetFlags};
} // namespace

void cinema_InstallBehaviour()
{
    cinema_InstallClass(&s_CinemaClassHooks);
    conversation_InstallWorld();
}

// Gives the cinema for a GUID, or null when the class is not installed, the GUID is 0, no object
// is found or the object is of another type. The type test is what makes the cast valid. The queue
// stores GUIDs, so its users look the cinema up here and must expect null.
cinema* cinema::Lock(guid Cinema)
{
    if (!cinema_IsClassInstalled() || !Cinema)
        return nullptr;
    object* p = g_ObjMgr.LockObject(Cinema);
    return p && p->GetType() == CINEMA_TYPE ? static_cast<cinema*>(p) : nullptr;
}
