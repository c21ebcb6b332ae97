// The cinema's editor properties: the grouped and the flat list of its
// entries, the set and get of every path, the editor's list resizing and the
// skip actions. Save states keep "Done" (the Finished bit) and each action's
// own saved entries through the same protocol.
#include "Support/ObjectCore/Cinema/Cinema.h"

#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/Story/Cinematics/CinemaAction.h"
#include "q_plus.h"
#include "q_string.h"

#include <cfloat>
#include <type_traits>

namespace
{
// Largest count a resize takes, inclusive: 128 passes and 129 is refused. Out-of-range counts are
// dropped rather than clamped, so the list keeps its old size.
constexpr s32 CINEMA_MAX_LIST = 128;

// The kinds a set accepts for each kind of value.
qbool cinprop_IsText(const prop_query& Q) { return Q.Kind == 4 || Q.Kind == 6 || Q.Kind == 7 || Q.Kind == 13; }
// Both kinds carry their value in Data.Int. Gets answer some integers as kind 12 and others as
// kind 1, so most answers can be handed straight back to a set.
qbool cinprop_IsInt(const prop_query& Q) { return Q.Kind == 1 || Q.Kind == 12; }
qbool cinprop_IsGuid(const prop_query& Q) { return Q.Kind == 15 || Q.Kind == 16; }

// The flag paths a set and a get answer as booleans; bSet false: get only.
struct cinprop_flag
{
    const char* pName;
    u32 Bit;
    qbool bSet;
};
// Matched against the whole path. The last three rows can be read, but the walk refuses to set
// them, and cinema::SetProperty then offers the path to the base object.
const cinprop_flag s_CinemaFlags[] = {
    {"Letterbox", CINEMA_LETTERBOX, TRUE},
    {"Disable Control", CINEMA_DISABLE_CONTROL, TRUE},
    {"BypassQueue", CINEMA_BYPASS_QUEUE, TRUE},
    {"Subtitle In Box", CINEMA_SUBTITLE_IN_BOX, TRUE},
    {"Camera Pop At End", CINEMA_POP_AT_END, TRUE},
    {"LowPriority", CINEMA_LOW_PRIORITY, TRUE},
    {"Done", CINEMA_FINISHED, TRUE},
    {"Repeatable Conversation", CINEMA_REPEATABLE, TRUE},
    {"Is Death Cinema", CINEMA_IS_DEATH_CINEMA, TRUE},
    {"IsCinematic", CINEMA_CINEMATIC, TRUE},
    {"Has Transition Into Cinema", CINEMA_HAS_INTRO_TRANS, TRUE},
    {"Has Transition After Cinema", CINEMA_HAS_OUTRO_TRANS, TRUE},
    {"Skippable", CINEMA_SKIPPABLE, TRUE},
    {"Wemble Invisible", CINEMA_WEMBLE_INVISIBLE, TRUE},
    {"Force No Weapon", CINEMA_FORCE_NO_WEAPON, FALSE},
    {"Force Use Stick", CINEMA_FORCE_USE_STICK, FALSE},
    {"Force Use Glinder", CINEMA_FORCE_USE_GLINDER, FALSE},
};

// "HEAD%d" followed by a tail: the index (digits only) and the tail.
qbool cinprop_Index(const char* pPath, const char* pHead, s32* pIndex, const char** ppTail)
{
    // For "Shot 12\Name" and the head "Shot " this yields index 12 and the tail "\Name". The
    // outputs are written only on success, so after a failed parse they still hold whatever an
    // earlier call left there.
    const s32 n = q_strlen(pHead);
    if (q_strncmp(pPath, pHead, n) != 0)
        return FALSE;
    const char* p = pPath + n;
    // At least one digit is required and a sign is refused, so a parsed index is never negative
    // and callers need only test the upper end.
    if (*p < '0' || *p > '9')
        return FALSE;
    // Held in 64 bits so that the overflow test works: v is at most 0x7FFFFFFF before each step,
    // and ten times that plus a digit still fits.
    s64 v = 0;
    while (*p >= '0' && *p <= '9')
    {
        v = v * 10 + (*p++ - '0');
        if (v > 0x7FFFFFFF)
            return FALSE;
    }
    *pIndex = static_cast<s32>(v);
    *ppTail = p;
    return TRUE;
}

// Grows and shrinks at the back only, so slots below n keep their index, their address and their
// action. The list owns its slots and their actions, and n must not be negative.
void cinprop_ResizeSlots(std::vector<cinema_action_slot*>& Slots, s32 n)
{
    while (static_cast<s32>(Slots.size()) > n)
    {
        // The action is reached through its slot, so it has to be deleted before the slot is.
        delete Slots.back()->pAction;
        delete Slots.back();
        Slots.pop_back();
    }
    while (static_cast<s32>(Slots.size()) < n)
    {
        // Only a placeholder name is given here. An action is put into the slot later, by
        // cinprop_Retype, when the slot's type is set.
        cinema_action_slot* p = new cinema_action_slot;
        p->Name = "Enter Action's Name";
        Slots.push_back(p);
    }
}

// A slot's new type (clamped to 0 to 12): a different type replaces its action.
// False when the type is the slot's already.
qbool cinprop_Retype(cinema_action_slot& Slot, s32 Type)
{
    // A type of -3 becomes 0 and one of 40 becomes the last valid type. The comparison comes after
    // the clamp, so setting 40 on a slot already of the last type keeps its action and its
    // settings.
    Type = Type < 0 ? 0 : (Type >= CINEMA_ACTION_TYPE_COUNT ? CINEMA_ACTION_TYPE_COUNT - 1 : Type);
    if (Type == Slot.Type)
        return FALSE;
    // The old action's settings go with it while the slot's name stays. Pointers to the old action
    // are dangling from here on.
    delete Slot.pAction;
    Slot.pAction = cinema::CreateAction(Type);
    Slot.Type = Type;
    return TRUE;
}

// Gives null for an index outside the list. The returned slot is still owned by the list and is
// valid until a resize removes it.
cinema_action_slot* cinprop_Slot(std::vector<cinema_action_slot*>& Slots, s32 i)
{
    return i >= 0 && i < static_cast<s32>(Slots.size()) ? Slots[static_cast<size_t>(i)] : nullptr;
}
} // namespace

// Shrinking to zero frees each remaining slot and its action.
cinema_skip_slots::~cinema_skip_slots() { cinprop_ResizeSlots(Slots, 0); }
// Makes no range check of its own: cinema::SetNumSkipActions tests the count before calling it.
void cinema_skip_slots::Resize(s32 n) { cinprop_ResizeSlots(Slots, n); }

//---------------------------------------------------------------------------- list resizing

void cinema::SetNumShots(s32 n)
{
    // The refusal is silent. A caller that must report a bad count has to test it first, as Count
    // in cinprop_Walk does.
    if (n < 0 || n > CINEMA_MAX_LIST)
        return;
    const s32 Old = GetShotCount();
    // This may move the shots in memory, so a reference to a shot must not be held across the
    // call.
    m_Shots.resize(static_cast<size_t>(n));
    for (s32 i = Old; i < n; i++)
    {
        cinema_shot& S = m_Shots[static_cast<size_t>(i)];
        S.Name = "<RENAME ME>";
        // Both links start at the new count, one past the last shot. Growing from 2 to 5 gives
        // shots 2, 3 and 4 the value 5, while shots 0 and 1 keep the links they had.
        S.NextShot = S.SkipShot = n;
        S.MaxTime = 600.0f;
        S.Time = 0.0f;
    }
}

void cinema::SetNumSyncPoints(s32 n)
{
    if (n < 0 || n > CINEMA_MAX_LIST)
        return;
    const size_t Old = m_SyncPoints.size();
    m_SyncPoints.resize(static_cast<size_t>(n));
    for (size_t i = Old; i < m_SyncPoints.size(); i++)
    {
        m_SyncPoints[i] = cinema_sync_point();
        m_SyncPoints[i].Name = "<RENAME ME>";
        // This assigns the whole field, so a new sync point starts with this bit alone. Existing
        // points keep their bits, since the loop begins at the old size.
        m_SyncPoints[i].Bits = CINEMA_SYNC_FROM_END;
    }
}

void cinema::SetNumActions(s32 n)
{
    if (n >= 0 && n <= CINEMA_MAX_LIST)
        cinprop_ResizeSlots(m_Actions, n);
}

void cinema::SetNumSkipActions(s32 n)
{
    if (n >= 0 && n <= CINEMA_MAX_LIST)
        m_SkipActions.Resize(n);
}

//---------------------------------------------------------------------------- listing

void cinema::EnumerateProperties(prop_enum& List)
{
    // Two lists go into the same List one after the other, each closed by the base object's
    // entries. They spell some paths differently, "Shots\Shot 0\Name" against "Shot 0\Name", and
    // cinprop_Walk answers both spellings.
    const qbool bCinematic = IsCinematic();
    auto Flag = [&](const char* pName, u32 Flags) { List.AddBool(pName, Flags); };
    auto Transition = [&](u32 Has, const char* pHeader, const char* pValue, cinema_fx* pFx, qbool bMarkFade) {
        // Without its flag bit a transition is left out entirely. With the bit but no effect
        // object, only the header is listed.
        if (!(m_Flags & Has))
            return;
        List.AddHeaderText(pHeader, 0x17, pValue);
        if (pFx)
            pFx->EnumerateProperties(pHeader, List);
        if (!bMarkFade)
            return;
        for (s32 i = 0; i < List.GetCount(); i++)
            if (q_strcmp(List[i].Name, qfs("%s\\Fadeout", pHeader)) == 0 ||
                q_strcmp(List[i].Name, qfs("%s\\Wipeout", pHeader)) == 0)
            {
                List[i].Flags |= 0x04;
                break;
            }
    };
    // Shared by both lists: bNames adds the name entries and changes the flags of the count, and
    // ShotIndexFlags differs between the two callers.
    auto SyncPoints = [&](u32 ShotIndexFlags, qbool bNames) {
        List.AddHeader("Sync Points", 0x15, 0);
        List.AddInt("Sync Points\\Number of Sync Points", bNames ? 0x08 : 0x00, 0, -1);
        for (size_t j = 0; j < m_SyncPoints.size(); j++)
        {
            const s32 n = static_cast<s32>(j);
            if (bNames)
                List.AddString(qfs("Sync Points\\Sync Point %d\\Name", n), 0);
            List.AddFloat(qfs("Sync Points\\Sync Point %d\\Offset", n), 0, FLT_MIN, FLT_MAX);
            List.AddInt(qfs("Sync Points\\Sync Point %d\\Shot Index", n), ShotIndexFlags, 0, -1);
            // Listed for type 1 only, but cinprop_Walk sets and gets this path for a sync point of
            // any type.
            if (m_SyncPoints[j].Type == 1)
                List.AddBool(qfs("Sync Points\\Sync Point %d\\Offset From End", n), 0);
        }
    };
    // The closing entries common to both lists, kept in one place so that they stay the same in
    // each.
    auto Tail = [&]() {
        List.AddInt("Num Participants", 0x04, 0, -1);
        for (size_t i = 0; i < m_Participants.size(); i++)
            List.AddObjectRefByAttributes(qfs("Participant %d", static_cast<s32>(i)), 80, 0, 0x04);
        List.AddFloat("Total Duration", 0x04, FLT_MIN, FLT_MAX);
        List.AddBool("Done", 0x34);
    };

    //---------------------------------------------------------------- the grouped list
    Flag("IsCinematic", 0x02);
    if (!bCinematic)
    {
        Flag("Disable Control", 0x02);
        Flag("Subtitle In Box", 0x02);
    }
    Flag("BypassQueue", 0x02);
    Flag("LowPriority", 0x02);
    Flag("Has Transition Into Cinema", 0x02);
    Transition(CINEMA_HAS_INTRO_TRANS, "Pre-Cinema Transition", "Pre-Cinema Transition", m_pIntroTransition, FALSE);
    Flag("Has Transition After Cinema", 0x02);
    Transition(CINEMA_HAS_OUTRO_TRANS, "Post-Cinema Transition", "Post-Cinema Transition", m_pOutroTransition, FALSE);
    List.AddHeader("Shots", 0x15, 0);
    List.AddInt("Shots\\Number of Shots", 0x00, 0, -1);
    for (s32 i = 0; i < GetShotCount(); i++)
    {
        List.AddString(qfs("Shots\\Shot %d\\Name", i), 0);
        List.AddFloat(qfs("Shots\\Shot %d\\Max Time", i), 0, FLT_MIN, FLT_MAX);
        List.AddFloat(qfs("Shots\\Shot %d\\Time", i), 0x04, FLT_MIN, FLT_MAX);
    }
    SyncPoints(0x02, FALSE);
    List.AddHeader("Actions", 0x17, 0);
    List.AddInt("Actions\\Number of Actions", 0x00, 0, -1);
    // Slots without an action are passed over but still counted, so the listed numbers can have
    // gaps: with slot 1 empty, actions 0 and 2 appear. The number in a path is always the slot's
    // position.
    for (s32 i = 0; i < GetActionCount(); i++)
        if (cinema_action* p = GetAction(i))
            p->EnumeratePropertiesAt(i, List);
    Flag("Letterbox", 0x02);
    Flag("Camera Pop At End", 0x02);
    Tail();
    Flag("Repeatable Conversation", 0x02);
    Flag("Wemble Invisible", 0x02);
    Flag("Skippable", 0x02);
    // The flag governs the listing alone. The skip action paths can still be set and read while
    // the cinema is not skippable.
    if (m_Flags & CINEMA_SKIPPABLE)
    {
        List.AddInt("Number of Skip Actions", 0x02, 0, -1);
        List.AddHeader("SkipActions", 0x00, 0);
        for (size_t i = 0; i < m_SkipActions.Slots.size(); i++)
            if (cinema_action* p = m_SkipActions.Slots[i]->pAction)
                p->EnumerateProperties(qfs("SkipActions\\Action %d", static_cast<s32>(i)), List);
    }
    Flag("Is Death Cinema", 0x02);
    Flag("Force No Weapon", 0x02);
    Flag("Force Use Glinder", 0x02);
    Flag("Force Use Stick", 0x02);
    object::EnumerateProperties(List);

    //---------------------------------------------------------------- the flat list
    Flag("IsCinematic", 0x02);
    if (!bCinematic)
    {
        Flag("Disable Control", 0x02);
        Flag("Subtitle In Box", 0x02);
    }
    Flag("BypassQueue", 0x02);
    Flag("LowPriority", 0x02);
    Flag("Has Transition Into Cinema", 0x02);
    Transition(CINEMA_HAS_INTRO_TRANS, "Pre-Cinema Transition", "Fade Out Transition", m_pIntroTransition, TRUE);
    Flag("Has Transition After Cinema", 0x02);
    Transition(CINEMA_HAS_OUTRO_TRANS, "Post-Cinema Transition", "Fade In Transition", m_pOutroTransition, TRUE);
    List.AddInt("Shots\\Number of Shots", 0x08, 0, -1);
    for (s32 i = 0; i < GetShotCount(); i++)
    {
        // This list has no "Max Time" entry, yet "Shot 0\Max Time" can be set and read, because
        // both spellings share one branch in cinprop_Walk.
        List.AddString(qfs("Shot %d\\Name", i), 0);
        List.AddFloat(qfs("Shot %d\\Time", i), 0x04, FLT_MIN, FLT_MAX);
    }
    SyncPoints(0x04, TRUE);
    // This path and the next one are read only in cinprop_Walk. "Number of Actions" differs:
    // setting it resizes the list.
    List.AddInt("Number of Shots", 0x14, 0, -1);
    List.AddInt("Number of Sync Points", 0x14, 0, -1);
    List.AddInt("Number of Actions", 0x14, 0, -1);
    Flag("Wemble Invisible", 0x02);
    Flag("Letterbox", 0x02);
    Flag("Camera Pop At End", bCinematic ? 0x02 : 0x06);
    Tail();
    for (const char* pName :
         {"Repeatable Conversation", "Is Death Cinema", "Force No Weapon", "Force Use Glinder", "Force Use Stick"})
        Flag(pName, 0x02);
    object::EnumerateProperties(List);
}

//---------------------------------------------------------------------------- set and get

// One walk serves both: pSet writes (TRUE when handled), pGet reads (kind 0: not answered).
static qbool cinprop_Walk(cinema& C, const char* pName, const prop_query* pSet, prop_query* pGet)
{
    // Exactly one of pSet and pGet is given, and the helpers below rely on that when they use pSet
    // after testing pGet. Both counts are taken on entry, so they are stale once a branch has
    // resized a list.
    const s32 nShots = C.GetShotCount();
    const s32 nSyncs = static_cast<s32>(C.m_SyncPoints.size());
    const char* pTail = nullptr;
    s32 i = 0;
    // Takes a 32-bit reference, so 16-bit flag fields are copied out, passed in and written back
    // by the caller. A set of any kind but 3 changes nothing and returns FALSE.
    auto Bool = [&](u32& Flags, u32 Bit) -> qbool {
        if (pGet)
            return pGet->SetBool((Flags & Bit) ? TRUE : FALSE), TRUE;
        if (pSet->Kind != 3)
            return FALSE;
        Flags = pSet->Data.Bool ? (Flags | Bit) : (Flags & ~Bit);
        return TRUE;
    };
    // Works on fields of different widths by casting the value to the field's own type. The kind
    // is overwritten after SetInt so that choices are answered as 12. No range is checked here, so
    // code that indexes with such a value must bound it itself.
    auto Int = [&](auto& Value, s32 GetKind) -> qbool {
        if (pGet)
        {
            pGet->SetInt(static_cast<s32>(Value));
            pGet->Kind = GetKind;
            return TRUE;
        }
        if (!cinprop_IsInt(*pSet))
            return FALSE;
        Value = static_cast<std::remove_reference_t<decltype(Value)>>(pSet->Data.Int);
        return TRUE;
    };
    auto Float = [&](f32& Value) -> qbool {
        if (pGet)
            return pGet->SetFloat(Value), TRUE;
        if (pSet->Kind != 2)
            return FALSE;
        Value = pSet->Data.Float;
        return TRUE;
    };
    auto Text = [&](qstring& Value) -> qbool {
        if (pGet)
            return pGet->SetString(Value.Get()), TRUE;
        if (!cinprop_IsText(*pSet))
            return FALSE;
        Value = pSet->Data.Text;
        return TRUE;
    };
    auto Count = [&](s32 Have, void (cinema::*Resize)(s32)) -> qbool {
        if (pGet)
            return pGet->SetInt(Have), TRUE;
        // Tested here as well as in the resize methods because those return nothing: this is what
        // turns a bad count into a FALSE for the caller.
        if (!cinprop_IsInt(*pSet) || pSet->Data.Int < 0 || pSet->Data.Int > CINEMA_MAX_LIST)
            return FALSE;
        (C.*Resize)(pSet->Data.Int);
        return TRUE;
    };
    auto Is = [&](const char* pPath) { return q_strcmp(pName, pPath) == 0; };

    // The editor's buttons: never applied; a get answers false or choice 0.
    for (const char* p : {"Add Camera Shot", "AutoGenerateShots/SyncPoints"})
        if (Is(p))
            return pGet ? (pGet->SetBool(FALSE), TRUE) : FALSE;
    // Each cinprop_Index call overwrites i and pTail, so every tail test must stay joined to its
    // own head test. The index is not compared with the list: a get of "Shot 99\Delete Me" answers
    // false even with two shots.
    if ((cinprop_Index(pName, "Shot ", &i, &pTail) &&
         (q_strcmp(pTail, "\\Add End Transition") == 0 || q_strcmp(pTail, "\\Delete Me") == 0)) ||
        (cinprop_Index(pName, "Sync Points\\Sync Point ", &i, &pTail) && q_strcmp(pTail, "\\Delete Me") == 0) ||
        (cinprop_Index(pName, "Actions\\Action ", &i, &pTail) &&
         (q_strcmp(pTail, "\\Add Shot After This") == 0 || q_strcmp(pTail, "\\Delete Me") == 0)))
        return pGet ? (pGet->SetBool(FALSE), TRUE) : FALSE;
    if ((cinprop_Index(pName, "Shot ", &i, &pTail) && q_strcmp(pTail, "\\Add Action at Shot Start") == 0) ||
        (cinprop_Index(pName, "Actions\\Action ", &i, &pTail) &&
         (q_strcmp(pTail, "\\Add Action After This") == 0 || q_strcmp(pTail, "\\Add Action In Middle") == 0)))
    {
        if (!pGet)
            return FALSE;
        // SetInt comes first and the kind is replaced afterwards, so the answer is choice 0 rather
        // than a plain integer.
        pGet->SetInt(0);
        pGet->Kind = 12;
        return TRUE;
    }

    // A cinema has no place in the world: its box and position are not set.
    if (pSet)
        for (const char* p : {"LocalBBox", "WorldBBox", "Position"})
        {
            // TRUE tells the caller the set was handled, which keeps the value from reaching the
            // base object. The character after the word must end the path or be a backslash, so
            // "Position\X" is swallowed and "PositionX" is not. Gets skip this and reach the base
            // object.
            const s32 n = q_strlen(p);
            if (q_strncmp(pName, p, n) == 0 &&
                (pName[n] == 0 || (pName[n] == '\\' &&
                                   (q_strcmp(pName + n, "\\Min") == 0 || q_strcmp(pName + n, "\\Max") == 0 ||
                                    q_strcmp(pName + n, "\\X") == 0 || q_strcmp(pName + n, "\\Y") == 0 ||
                                    q_strcmp(pName + n, "\\Z") == 0))))
                return TRUE;
        }

    if (Is("Reset Default Audio Durations"))
    {
        if (!pSet || pSet->Kind != 3)
            return FALSE;
        // Each action's sample is read and written back unchanged, so that the action's own
        // handling of a sample set runs again. A false value is accepted and does nothing.
        if (pSet->Data.Bool)
            for (s32 a = 0; a < C.GetActionCount(); a++)
                if (cinema_action* p = C.GetAction(a))
                {
                    const qstring Sample(qfs("Actions\\Action %d\\Sample", a).Get());
                    const prop_query Q = p->GetPropertyAt(a, Sample.Get());
                    // Kind 0 means the action did not answer a sample path, so there is nothing to
                    // write back.
                    if (Q.Kind != 0)
                        p->SetPropertyAt(a, Sample.Get(), Q);
                }
        return TRUE;
    }

    for (const cinprop_flag& F : s_CinemaFlags)
        if (Is(F.pName))
        {
            if (pSet && !F.bSet)
                return FALSE;
            // Clearing the low-priority flag later does not bring the skippable bit back; it has
            // to be set again.
            const qbool bDone = Bool(C.m_Flags, F.Bit);
            // A low-priority cinema gives way to others: it cannot be skipped.
            if (pSet && bDone && F.Bit == CINEMA_LOW_PRIORITY && pSet->Data.Bool)
                C.m_Flags &= ~CINEMA_SKIPPABLE;
            return bDone;
        }

    //---------------------------------------------------------------- shots
    if (Is("Shots\\Number of Shots"))
        return Count(nShots, &cinema::SetNumShots);
    if (Is("Number of Shots") || Is("Number of Sync Points"))
        return pGet ? (pGet->SetInt(Is("Number of Shots") ? nShots : nSyncs), TRUE) : FALSE;
    // The two heads cannot be confused: "Shots\Shot 3" fails the test for "Shot " at its fifth
    // character.
    if (cinprop_Index(pName, "Shots\\Shot ", &i, &pTail) || cinprop_Index(pName, "Shot ", &i, &pTail))
    {
        if (i >= nShots)
            return FALSE;
        cinema_shot& S = C.m_Shots[static_cast<size_t>(i)];
        if (q_strcmp(pTail, "\\Name") == 0)
            return Text(S.Name);
        if (q_strcmp(pTail, "\\Next Shot") == 0)
            return Int(S.NextShot, 12);
        if (q_strcmp(pTail, "\\Skip Shot") == 0)
            return Int(S.SkipShot, 12);
        if (q_strcmp(pTail, "\\Max Time") == 0)
            return Float(S.MaxTime);
        if (q_strcmp(pTail, "\\Time") == 0)
            return Float(S.Time);
        // Only the flat spelling is taken. "Shots\Shot 0\Test Me" ends at the FALSE below.
        if (q_strcmp(pTail, "\\Test Me") == 0 && q_strncmp(pName, "Shot ", 5) == 0)
        {
            // The editor's test run from this shot.
            if (!pSet || pSet->Kind != 3)
                return FALSE;
            if (pSet->Data.Bool)
            {
                C.m_Flags |= CINEMA_ACTIVE;
                C.m_CurrentShot = static_cast<s16>(i);
            }
            return TRUE;
        }
        return FALSE;
    }

    //---------------------------------------------------------------- sync points
    if (Is("Sync Points\\Number of Sync Points"))
        return Count(nSyncs, &cinema::SetNumSyncPoints);
    if (cinprop_Index(pName, "Sync Points\\Sync Point ", &i, &pTail))
    {
        if (i >= nSyncs)
            return FALSE;
        cinema_sync_point& P = C.m_SyncPoints[static_cast<size_t>(i)];
        if (q_strcmp(pTail, "\\Name") == 0)
            return Text(P.Name);
        // Read only: a set returns FALSE and the type stays.
        if (q_strcmp(pTail, "\\Type") == 0)
            return pGet ? Int(P.Type, 12) : FALSE;
        // Both names reach the Action field. The shot a sync point refers to is a different field,
        // reached through "\Shot Index" below.
        if (q_strcmp(pTail, "\\Action") == 0 || q_strcmp(pTail, "\\Shot") == 0)
            return Int(P.Action, 12);
        if (q_strcmp(pTail, "\\Offset") == 0)
            return Float(P.Offset);
        if (q_strcmp(pTail, "\\Offset From End") == 0)
        {
            // The 16-bit field is widened for Bool and stored back. On a get or a refused set the
            // copy is unchanged, so the store has no effect.
            u32 Bits = P.Bits;
            const qbool bDone = Bool(Bits, CINEMA_SYNC_FROM_END);
            P.Bits = static_cast<u16>(Bits);
            return bDone;
        }
        if (q_strcmp(pTail, "\\Shot Index") == 0)
        {
            // Stricter than the other integers: kind 12 is refused here, and a get answers kind 1
            // to match.
            if (pSet && pSet->Kind != 1)
                return FALSE;
            return Int(P.Shot, 1);
        }
        return FALSE;
    }

    //---------------------------------------------------------------- actions
    if (Is("Actions\\Number of Actions") || Is("Number of Actions"))
        return Count(C.GetActionCount(), &cinema::SetNumActions);
    if (cinprop_Index(pName, "Actions\\Action ", &i, &pTail))
    {
        cinema_action_slot* pSlot = cinprop_Slot(C.m_Actions, i);
        if (!pSlot)
            return FALSE;
        if (q_strcmp(pTail, "\\Name") == 0)
            return Text(pSlot->Name);
        if (q_strcmp(pTail, "\\Type") == 0)
        {
            if (pGet)
                return Int(pSlot->Type, 12);
            if (!cinprop_IsInt(*pSet))
                return FALSE;
            // Setting the type the slot already has counts as handled but skips the additions
            // below, so an empty cinema stays empty in that case.
            if (cinprop_Retype(*pSlot, pSet->Data.Int))
            {
                // The first action of an empty cinema brings its first sync point and shot.
                if (C.m_SyncPoints.empty())
                    C.SetNumSyncPoints(1);
                if (C.m_Shots.empty())
                {
                    // SetNumShots names the shot "<RENAME ME>" and sets both its links to 1, one
                    // past the end; only the name is replaced on the next line.
                    C.SetNumShots(1);
                    C.m_Shots[0].Name = "Shot 0";
                }
            }
            return TRUE;
        }
        // Name and type are answered above because they belong to the slot. All paths below need
        // an action, so when a cinema is loaded the type must be set before them.
        cinema_action* pAction = pSlot->pAction;
        if (!pAction)
            return FALSE;
        if (q_strcmp(pTail, "\\Sync Point") == 0)
            return Int(pAction->m_SyncPoint, 12);
        if (q_strcmp(pTail, "\\FinishShot") == 0)
        {
            u32 Flags = pAction->m_Flags;
            const qbool bDone = Bool(Flags, CINEMA_ACTION_FINISH_SHOT);
            pAction->m_Flags = static_cast<u16>(Flags);
            return bDone;
        }
        if (q_strcmp(pTail, "\\Finish Shot") == 0)
        {
            // Set when the shot named is the one the action's sync point tests.
            if (!pSet || !cinprop_IsInt(*pSet))
                return FALSE;
            // Suppose the action uses sync point 2 and that point's shot is 5: setting 5 raises
            // the flag and setting 4 clears it. A sync index outside the list also clears it. This
            // path takes a shot number, unlike "\FinishShot" above, which takes a boolean.
            const s32 Sync = pAction->m_SyncPoint;
            const qbool bSame = Sync >= 0 && Sync < nSyncs && C.m_SyncPoints[static_cast<size_t>(Sync)].Shot ==
                                                                   pSet->Data.Int;
            pAction->SetFlag(CINEMA_ACTION_FINISH_SHOT, bSame);
            return TRUE;
        }
        // For a music action a set is accepted and dropped, while a get is left unanswered.
        if (q_strcmp(pTail, "\\Ends In Shot") == 0 && pSlot->Type == CINEMA_ACTION_MUSIC)
            return pSet ? TRUE : FALSE;
        // Whatever is left belongs to the action, which receives the full path along with its
        // index.
        if (pSet)
            return pAction->SetPropertyAt(i, pName, *pSet);
        *pGet = pAction->GetPropertyAt(i, pName);
        return pGet->Kind != 0;
    }

    //---------------------------------------------------------------- participants, timing, transitions
    if (Is("Num Participants"))
    {
        if (pGet)
            return pGet->SetInt(static_cast<s32>(C.m_Participants.size())), TRUE;
        if (!cinprop_IsInt(*pSet) || pSet->Data.Int < 0 || pSet->Data.Int > CINEMA_MAX_LIST)
            return FALSE;
        // Added participants start as zero and the existing ones keep their values.
        C.m_Participants.resize(static_cast<size_t>(pSet->Data.Int), 0);
        return TRUE;
    }
    // The tail must be empty, so "Participant 3" matches and "Participant 3\Name" does not.
    if (cinprop_Index(pName, "Participant ", &i, &pTail) && !pTail[0])
    {
        if (i >= static_cast<s32>(C.m_Participants.size()))
            return FALSE;
        guid& G = C.m_Participants[static_cast<size_t>(i)];
        if (pGet)
        {
            pGet->Kind = 16;
            pGet->Data.Guid = G;
            return TRUE;
        }
        // A get answers kind 16, but a set takes 15 as well.
        if (!cinprop_IsGuid(*pSet))
            return FALSE;
        G = pSet->Data.Guid;
        return TRUE;
    }
    if (Is("Total Duration"))
        return Float(C.m_Duration);
    if (Is("Initial Shot"))
        return Int(C.m_InitialShot, 12);
    for (int t = 0; t < 2; t++)
    {
        const char* pHead = t == 0 ? "Pre-Cinema Transition\\" : "Post-Cinema Transition\\";
        cinema_fx* pFx = t == 0 ? C.m_pIntroTransition : C.m_pOutroTransition;
        if (q_strncmp(pName, pHead, q_strlen(pHead)) != 0)
            continue;
        // What counts is the effect object, not the transition flag: with an object present its
        // paths are answered even when the flag is off.
        if (!pFx)
            return FALSE;
        // The same text without the backslash that EnumerateProperties gave the effect, so the
        // effect can recognize its own paths.
        const char* pPrefix = t == 0 ? "Pre-Cinema Transition" : "Post-Cinema Transition";
        if (pSet)
            return pFx->SetProperty(pPrefix, pName, *pSet);
        *pGet = pFx->GetProperty(pPrefix, pName);
        return pGet->Kind != 0;
    }

    //---------------------------------------------------------------- skip actions
    if (Is("Number of Skip Actions"))
        return Count(static_cast<s32>(C.m_SkipActions.Slots.size()), &cinema::SetNumSkipActions);
    if (cinprop_Index(pName, "SkipActions\\Action ", &i, &pTail))
    {
        cinema_action_slot* pSlot = cinprop_Slot(C.m_SkipActions.Slots, i);
        if (!pSlot)
            return FALSE;
        if (q_strcmp(pTail, "\\Name") == 0)
            return Text(pSlot->Name);
        if (q_strcmp(pTail, "\\Delete Me") == 0)
        {
            if (pGet)
                return pGet->SetBool(FALSE), TRUE;
            // Reports a boolean as handled but removes nothing. The same button on a normal action
            // refuses the set instead.
            return pSet->Kind == 3;
        }
        if (q_strcmp(pTail, "\\Type") == 0)
        {
            if (pGet)
                return Int(pSlot->Type, 12);
            if (!cinprop_IsInt(*pSet))
                return FALSE;
            // Clamped before the test below, so the test judges the type that would really be
            // stored: 40 is judged as 12. A refused type leaves the slot and its action as they
            // were.
            const s32 Type = pSet->Data.Int < 0 ? 0 : (pSet->Data.Int > 12 ? 12 : pSet->Data.Int);
            // A skip runs no animation, sound, camera, line or music.
            if ((Type >= CINEMA_ACTION_ANIM && Type <= CINEMA_ACTION_DIALOG) || Type == CINEMA_ACTION_MUSIC)
                return FALSE;
            // Runs only when a new action was made, so setting the same type again leaves m_Shot
            // alone. The pointer is tested because the slot may hold no action.
            if (cinprop_Retype(*pSlot, Type) && pSlot->pAction)
                pSlot->pAction->m_Shot = 0;
            return TRUE;
        }
        if (!pSlot->pAction)
            return FALSE;
        // Must stay the same text that EnumerateProperties passes for skip actions, since the
        // action is given it as the prefix of its paths.
        const qstring Prefix(qfs("SkipActions\\Action %d", i).Get());
        if (pSet)
            return pSlot->pAction->SetProperty(Prefix.Get(), pName, *pSet);
        *pGet = pSlot->pAction->GetProperty(Prefix.Get(), pName);
        return pGet->Kind != 0;
    }
    return FALSE;
}

qbool cinema::SetProperty(const char* pName, const prop_query& Query)
{
    if (!pName)
        return FALSE;
    // FALSE covers both an unknown path and a known one given the wrong kind or a bad range, so
    // the base object is offered those as well.
    if (cinprop_Walk(*this, pName, &Query, nullptr))
        return TRUE;
    return object::SetProperty(pName, Query);
}

qbool cinema::GetProperty(prop_query* pOut, const char* pName)
{
    if (!pOut || !pName)
        return FALSE;
    *pOut = prop_query();
    // The output is cleared before each attempt, so nothing from a failed walk remains when the
    // base object is asked. Kind 0 counts as no answer even if the walk returned TRUE.
    if (cinprop_Walk(*this, pName, nullptr, pOut) && pOut->Kind != 0)
        return TRUE;
    *pOut = prop_query();
    return object::GetProperty(pOut, pName);
}
