// The AI section of the level data: the counts record, then one record per
// trigger, action and link.
#include "Support/World/AIManager/AIManager.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/World/AIManager/AIAction.h"
#include "Support/World/AIManager/AITrigger.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_plus.h"

#include <cstdarg>
#include <cstdio>

namespace
{
// Reads a count key: 0 when absent; a negative count reads as 0 and one
// beyond Max is cut to it (each logged by the caller's problem line); the
// stored value in Stored.
s32 aimport_Count(bin_in& In, const char* pKey, s32 Max, bool& bCut, s32& Stored)
{
    s32 n = 0;
    In.GetS32(pKey, n);
    Stored = n;
    bCut = n < 0 || n > Max;
    return n < 0 ? 0 : (n > Max ? Max : n);
}
} // namespace

void AIManager::ImportProblem(const char* pFormat, ...)
{
    char Text[400];
    va_list Args;
    va_start(Args, pFormat);
    std::vsnprintf(Text, sizeof(Text), pFormat, Args);
    va_end(Args);
    q_DebugMsg("AIManager::OnImport: %s\n", Text);
    m_ImportProblems++;
}

void AIManager::ImportWarning(const char* pFormat, ...)
{
    char Text[400];
    va_list Args;
    va_start(Args, pFormat);
    std::vsnprintf(Text, sizeof(Text), pFormat, Args);
    va_end(Args);
    q_DebugMsg("AIManager::OnImport: warning: %s\n", Text);
    m_ImportWarnings++;
}

// Layout (one table, each record a run of named fields; absent keys read as 0
// or keep the defaults):
//   header "AIManager", record count 1 + T + A + L
//   counts:    "TriggerCount" d, "ActionCount" d, "LinkCount" d (each 0 to 4,096)
//   trigger i: "TriggerType%d" d, "TriggerName%d" s (63 characters kept), the type's keys
//   action i:  "ActionType%d" d, "ActionName%d" s, "Action%dExecuteDelay" f,
//              "Action%dExecuteImmediately" d, the type's keys
//   link i:    "LinkRepeats%d" d, "LinkState%d" d, "LogicType%d" d,
//              "LinkTriggerCount%d" d (0 to 256), "LinkTriggerIndex%d-%d" d each,
//              "LinkActionCount%d" d (0 to 256), "LinkActionIndex%d-%d" d each
// The header's record count is the writer's 1 + T + A + L. A count outside
// its range (no list of a level holds it) is damage: when the other two fit,
// the records the section holds for its list give it, so the real entries are
// read as what they are and the links fire. Otherwise a count beyond the
// records that follow stops the reading where the records end. The counts
// never size a list before they are bounded.
void AIManager::OnImport(bin_in& In)
{
    qcontext Scope("AIManager::OnImport");
    m_ImportProblems = 0;
    m_ImportWarnings = 0;
    if (m_Triggers.GetCount() || m_Actions.GetCount() || m_Links.GetCount())
    {
        // Numbers in the section count from 0: what an earlier import left would shift them.
        ImportWarning("the lists held an earlier level's links; they are cleared");
        Clear();
    }
    if (!In.ReadHeader())
    {
        ImportProblem("the level data has no AI section");
        return;
    }
    const char* pHeader = In.GetHeaderName();
    if (!pHeader || q_stricmp(pHeader, "AIManager") != 0)
    {
        ImportProblem("the block after the globals record is \"%s\", not the AI section",
                      q_printable(pHeader ? pHeader : "").Get());
        return;
    }
    s32 Records = In.GetHeaderValue();
    if (Records < 1 || !In.ReadFields())
    {
        ImportProblem("the AI section has no counts record");
        return;
    }
    Records--;
    static const char* const s_CountKeys[3] = {"TriggerCount", "ActionCount", "LinkCount"};
    s32 Counts[3], Stored[3];
    bool bCut[3];
    s32 Damaged = -1, DamagedCount = 0;
    for (s32 c = 0; c < 3; c++)
    {
        Counts[c] = aimport_Count(In, s_CountKeys[c], AI_MAX_ENTRIES, bCut[c], Stored[c]);
        if (bCut[c])
        {
            Damaged = c;
            DamagedCount++;
        }
    }
    if (DamagedCount == 1)
    {
        // The records left for the damaged list once the other two have theirs.
        s32 Left = Records;
        for (s32 c = 0; c < 3; c++)
            Left -= c == Damaged ? 0 : Counts[c];
        if (Left >= 0 && Left <= AI_MAX_ENTRIES)
        {
            ImportWarning("%s %d is outside 0 to %d: read as %d, the records the section holds for it",
                          s_CountKeys[Damaged], Stored[Damaged], AI_MAX_ENTRIES, Left);
            Counts[Damaged] = Left;
            bCut[Damaged] = false;
        }
    }
    for (s32 c = 0; c < 3; c++)
        if (bCut[c])
            ImportProblem("%s read as %d (0 to %d)", s_CountKeys[c], Counts[c], AI_MAX_ENTRIES);
    const s32 T = Counts[0], A = Counts[1], L = Counts[2];
    if (T + A + L > Records)
        ImportProblem("the counts promise %d records, %d follow: the section is cut there", T + A + L, Records);
    else if (T + A + L < Records)
        ImportWarning("the section's header announces %d records, its counts %d: the others are not read",
                      Records + 1, T + A + L + 1);
    m_bEventListenersStale = true;
    if (T && T != m_Triggers.GetCapacity())
        m_Triggers.SetCapacity(T);
    if (A && A != m_Actions.GetCapacity())
        m_Actions.SetCapacity(A);
    if (L && L != m_Links.GetCapacity())
        m_Links.SetCapacity(L);

    // One trigger or action record: its type, its object by type, its name
    // (63 characters kept), then the object's own keys.
    char Key[64];
    auto ReadEntry = [&](auto* pEntry, auto*& pObject, const char* pWhat, s32 i, auto Make) {
        std::snprintf(Key, sizeof(Key), "%sType%d", pWhat, i);
        In.GetS32(Key, pEntry->Type);
        pObject = Make(pEntry->Type, i);
        char Name[AI_NAME_SIZE];
        std::snprintf(Key, sizeof(Key), "%sName%d", pWhat, i);
        if (In.GetString(Key, Name, sizeof(Name)))
            pEntry->Name = Name;
        if (pObject)
            pObject->ReadSettings(In);
    };
    for (s32 i = 0; i < T; i++)
    {
        if (Records-- <= 0 || !In.ReadFields())
            return;
        ai_trigger_entry* pEntry = new ai_trigger_entry;
        pEntry->Name = "Enter Trigger's Name";
        m_Triggers.Append(pEntry);
        ReadEntry(pEntry, pEntry->pTrigger, "Trigger", i, [this](s32 t, s32 n) { return CreateTrigger(t, n); });
        const q_printable Shown(pEntry->Name.Get());
        if (pEntry->pTrigger && !(pEntry->pTrigger->GetFlags() & AITRIGGER_TRIGGERED_ON_TRUE))
            ImportWarning("trigger %d ('%s') holds while its condition does not (\"TriggeredOnTrue%d\" is 0)",
                          i, Shown.Get(), i);
        else if (!pEntry->pTrigger && (pEntry->Type < 0 || pEntry->Type >= AI_TRIGGER_TYPE_COUNT))
            ImportProblem("trigger %d ('%s') has type %d, outside the trigger types: it counts as holding", i,
                          Shown.Get(), pEntry->Type);
        else if (!pEntry->pTrigger)
            ImportWarning("trigger %d ('%s') of type %d \"%s\" has no trigger object: it counts as holding", i,
                          Shown.Get(), pEntry->Type, aimanager_TriggerTypeName(pEntry->Type));
    }
    for (s32 i = 0; i < A; i++)
    {
        if (Records-- <= 0 || !In.ReadFields())
            return;
        ai_action_entry* pEntry = new ai_action_entry;
        pEntry->Name = "Enter Action's Name";
        m_Actions.Append(pEntry);
        ReadEntry(pEntry, pEntry->pAction, "Action", i, [this](s32 t, s32 n) { return CreateAction(t, n); });
        const q_printable Shown(pEntry->Name.Get());
        if (!pEntry->pAction && (pEntry->Type < 0 || pEntry->Type >= AI_ACTION_TYPE_COUNT || pEntry->Type == 5 ||
                                 pEntry->Type == 6))
            ImportProblem("action %d ('%s') has type %d, no action type: it is never triggered", i, Shown.Get(),
                          pEntry->Type);
        else if (!pEntry->pAction)
            ImportWarning("action %d ('%s') of type %d \"%s\" has no action object: it is never triggered", i,
                          Shown.Get(), pEntry->Type, aimanager_ActionTypeName(pEntry->Type));
    }
    for (s32 i = 0; i < L; i++)
    {
        if (Records-- <= 0 || !In.ReadFields())
            return;
        ai_link* pLink = new ai_link;
        m_Links.Append(pLink);
        qbool bRepeats = FALSE;
        std::snprintf(Key, sizeof(Key), "LinkRepeats%d", i);
        In.GetBool(Key, bRepeats);
        if (bRepeats)
            pLink->Flags |= AI_LINK_REPEATS;
        std::snprintf(Key, sizeof(Key), "LinkState%d", i);
        In.GetS32(Key, pLink->State);
        pLink->InitialState = pLink->State;
        std::snprintf(Key, sizeof(Key), "LogicType%d", i);
        In.GetS32(Key, pLink->LogicType);
        if (pLink->State < AI_LINK_ENABLED || pLink->State > AI_LINK_PERMANENTLY_DISABLED)
            ImportProblem("link %d has state %d (0 to 3)", i, pLink->State);
        if (pLink->LogicType != AI_LOGIC_AND && pLink->LogicType != AI_LOGIC_OR)
            ImportProblem("link %d has logic type %d (0 or 1): it fires only when tested", i, pLink->LogicType);
        for (s32 List = 0; List < 2; List++)
        {
            const char* pWhat = List == 0 ? "Trigger" : "Action";
            qarray<s32>& Numbers = List == 0 ? pLink->Triggers : pLink->Actions;
            // "NONE" is the number equal to the list's count: no entry.
            const s32 None = List == 0 ? m_Triggers.GetCount() : m_Actions.GetCount();
            std::snprintf(Key, sizeof(Key), "Link%sCount%d", pWhat, i);
            bool bListCut = false;
            s32 Stored = 0;
            const s32 Count = aimport_Count(In, Key, AI_MAX_LINK_NUMBERS, bListCut, Stored);
            if (bListCut)
                ImportProblem("link %d's %s count read as %d (0 to %d)", i, pWhat, Count, AI_MAX_LINK_NUMBERS);
            if (Count)
                Numbers.SetCapacity(Count);
            for (s32 k = 0; k < Count; k++)
            {
                s32 Number = None;
                std::snprintf(Key, sizeof(Key), "Link%sIndex%d-%d", pWhat, i, k);
                if (!In.GetS32(Key, Number))
                    ImportWarning("link %d lacks \"%s\": NONE", i, Key);
                else if (Number < 0 || Number >= None)
                    ImportProblem("link %d's %s %d is %d, outside 0 to %d: it is skipped", i, pWhat, k, Number,
                                  None - 1);
                Numbers.Append(Number);
            }
        }
    }
}

void AIManager::CheckReferences(s32 (*ObjectType)(guid), const qarray<qstring>* pConversations)
{
    qarray<qstring> Missing;
    for (s32 i = 0; i < m_Triggers.GetCount(); i++)
    {
        const ai_trigger_entry* pEntry = m_Triggers[i];
        if (!pEntry->pTrigger)
            continue;
        Missing.Clear();
        pEntry->pTrigger->MissingReferences(ObjectType, pConversations, Missing);
        for (s32 m = 0; m < Missing.GetCount(); m++)
            ImportWarning("trigger %d ('%s'): %s", i, q_printable(pEntry->Name.Get()).Get(), Missing[m].Get());
    }
    for (s32 i = 0; i < m_Actions.GetCount(); i++)
    {
        const ai_action_entry* pEntry = m_Actions[i];
        if (!pEntry->pAction)
            continue;
        Missing.Clear();
        pEntry->pAction->MissingReferences(ObjectType, pConversations, Missing);
        for (s32 m = 0; m < Missing.GetCount(); m++)
            ImportWarning("action %d ('%s'): %s", i, q_printable(pEntry->Name.Get()).Get(), Missing[m].Get());
    }
}
