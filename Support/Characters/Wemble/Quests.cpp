// The quest log of the current level: per-chapter quest id files and string
// tables, 50 active slots, giving and finishing quests, and the queries.
//
// A quest id file (and a description id file) is typed text: every section
// named "Strings" (any letter case) holds records with the string field
// "StringID", one per quest in order; other sections are skipped. At most 50
// ids are taken (the quest states hold 50 entries); ids are cut to 63
// characters.
#include "Support/Characters/Wemble/Inventory.h"

#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Support/Base/GameState/GameLimits.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_plus.h"

namespace {

// By chapter 0..11; a chapter outside the table uses chapter 2's files.
const char* const s_QuestStems[GAME_CHAPTER_COUNT] = {
    "CH_01_Quillstead", "CH_01_Quillstead", "CH_02_SpitSupper", "CH_02a_Cragpit",
    "CH_04_Upcliff",    "CH_05_Glintfall",  "CH_06_Gloamwald",  "CH_07_CasksAdrift",
    "CH_08_Fennport",   "CH_09_Varnox",     "CH_10_Cinder_Crag", "CH_11_StormBreak",
};

const char* const s_Frame = "******************************************************\n";

// The quest log's text reader: its errors go to the debug log through text_in.
bool quest_ReadText(text_in& In, const char* pWhere, qarray<qstring>& List)
{
    // Limits the warning about too many ids to one per text, however many records are left over.
    bool bWarned = false;
    while (In.ReadHeader())
    {
        // ReadHeader moves on to the next section, so a table with another name is passed over
        // without reading its fields.
        if (q_stricmp(In.GetHeaderName(), "Strings") != 0)
            continue;
        // A section that declares no StringID field has nothing for us (and a
        // declaration of no fields at all reads records without end).
        if (In.FindField("StringID") < 0)
        {
            q_DebugMsg("wembleInventory::InitQuestData: \"%s\" table \"%s\" has no StringID field; skipped\n", pWhere,
                       In.GetHeaderName());
            continue;
        }
        // As many records as the header counts (a header without a count
        // runs to the next header); bounded even if the reader stopped
        // taking text.
        for (s32 Record = 0; (In.GetHeaderCount() < 0 || Record < In.GetHeaderCount()) && Record < (1 << 20) &&
                             In.ReadFields();
             Record++)
        {
            char Id[TEXTIN_MAX_STRING + 1] = {};
            // A record without a usable StringID adds no entry, so the next id takes its place in
            // the numbering.
            if (!In.GetString("StringID", Id, static_cast<s32>(sizeof(Id))))
                continue;
            // The limit applies to the list as a whole, across all "Strings" sections. Reading
            // goes on past it, so errors in the remaining records still count towards the result.
            if (List.GetCount() >= WEMBLE_QUEST_SLOTS)
            {
                if (!bWarned)
                    q_DebugMsg("wembleInventory::InitQuestData: \"%s\" holds more than %d quest ids; the rest are "
                               "skipped\n",
                               pWhere, WEMBLE_QUEST_SLOTS);
                bWarned = true;
                continue;
            }
            char Cut[WEMBLE_QUEST_ID_MAX + 1];
            q_strncpy(Cut, Id, WEMBLE_QUEST_ID_MAX);
            // The terminator is written by hand, so a cut id is properly ended: a 70-character id
            // keeps its first 63.
            Cut[WEMBLE_QUEST_ID_MAX] = 0;
            List.Append(qstring(Cut));
        }
    }
    // Ids read before an error stay in List even when the result is false.
    return In.GetErrorCount() == 0;
}

} // namespace

// Appends to List without clearing it, and entries already there count towards the limit of 50, so
// pass an empty list to get the ids of one text.
bool wembleInventory::ReadQuestIds(const void* pData, s32 Size, const char* pWhere, qarray<qstring>& List)
{
    text_in In;
    if (!In.OpenMemory(pData, Size))
        return false;
    const bool bOk = quest_ReadText(In, pWhere, List);
    In.CloseFile();
    return bOk;
}

// Returns false only when the file cannot be opened, and List is then left as it was. A text error
// still returns true, with the ids that could be read.
bool wembleInventory::ReadQuestFile(const char* pPath, qarray<qstring>& List)
{
    Q_FILE* pFile = q_fopen(pPath, "rb");
    if (!pFile)
        return false;
    List.Clear();
    text_in In;
    if (In.OpenFile(pFile))
    {
        quest_ReadText(In, pPath, List);
        In.CloseFile();
    }
    // The handle was opened here and is closed here, whether or not the reader accepted the file.
    q_fclose(pFile);
    return true;
}

const char* wembleinv_QuestStem(s32 Chapter)
{
    // Null tells the caller that the chapter has no entry; InitQuestData then uses entry 2.
    return Chapter >= 0 && Chapter < GAME_CHAPTER_COUNT ? s_QuestStems[Chapter] : nullptr;
}

// Drops the string tables and both id lists. With GetQuestCount at 0, giving or finishing a quest
// is refused until InitQuestData fills the list again. Active slots and quest states are not
// touched.
void wembleInventory::ClearQuestData()
{
    g_StringMgr.UnloadTable("QuestNames");
    g_StringMgr.UnloadTable("QuestDesc");
    m_QuestList.Clear();
    m_DescList.Clear();
}

// Starts the quest log of the current chapter: empties all slots and states, loads the two string
// tables, then reads the two id lists. Saved quest properties have to be restored after this call,
// or it wipes them. The chapter and language come from the hooks, so those must be installed and
// current.
void wembleInventory::InitQuestData()
{
    const wemble_inventory_hooks& H = wembleinv_GetHooks();
    // Both table names are the same for every chapter, so the previous chapter's tables are
    // unloaded before new ones load under them.
    g_StringMgr.UnloadTable("QuestNames");
    g_StringMgr.UnloadTable("QuestDesc");
    for (s32 i = 0; i < WEMBLE_QUEST_SLOTS; i++)
    {
        m_QuestStates[i] = 0;
        m_ActiveQuests[i] = -1;
    }

    const char* pStem = wembleinv_QuestStem(H.GetCurrentChapter());
    if (!pStem)
    {
        q_DebugMsg("\n%s", s_Frame);
        q_DebugMsg("********** QUEST DATA FOR LEVEL not FOUND ************\n");
        q_DebugMsg("********** Default Loaded ****************************\n");
        q_DebugMsg("%s", s_Frame);
        pStem = s_QuestStems[2];
    }
    q_DebugMsg("wembleInventory::InitQuestData: quest data \"%s\"\n", pStem);

    char Folder[160];
    q_sprintf(Folder, sizeof(Folder), "strings\\%s", H.GetLanguage());
    char Name[128];
    // Chapter 4, for example, loads "CH_04_Upcliff_QuestNames.bin" from the folder of the current
    // language.
    q_sprintf(Name, sizeof(Name), "%s_QuestNames.bin", pStem);
    g_StringMgr.LoadTable("QuestNames", g_RscMgr.MakePath(Name, Folder));
    q_sprintf(Name, sizeof(Name), "%s_QuestDesc.bin", pStem);
    // Without the descriptions the function stops here, before either id list is read.
    if (!g_StringMgr.LoadTable("QuestDesc", g_RscMgr.MakePath(Name, Folder)))
    {
        q_DebugMsg("\n%s", s_Frame);
        q_DebugMsg("********** ERROR : Loading Quest Data ****************\n");
        q_DebugMsg("%s", s_Frame);
        return;
    }

    q_sprintf(Name, sizeof(Name), "%s_QuestNames.info", pStem);
    // A missing name list is only logged, and the description list is still tried.
    if (!ReadQuestFile(g_RscMgr.MakePath(Name, Folder), m_QuestList))
    {
        q_DebugMsg("\n%s", s_Frame);
        q_DebugMsg("******* ERROR : Loading Quest Data ( NAMES ) *********\n");
        q_DebugMsg("%s", s_Frame);
    }
    q_sprintf(Name, sizeof(Name), "%s_QuestDesc.info", pStem);
    if (!ReadQuestFile(g_RscMgr.MakePath(Name, Folder), m_DescList))
    {
        q_DebugMsg("\n%s", s_Frame);
        q_DebugMsg("******** ERROR : Loading Quest Data ( DESC ) *********\n");
        q_DebugMsg("%s", s_Frame);
    }
}

// Puts a quest into the first free slot, then notifies the player and sorts the log. Nothing
// changes when the number is not in the level's list, the quest is already active or all 50 slots
// are taken.
void wembleInventory::GiveQuest(s32 Quest, qbool bRequired)
{
    if (Quest < 0 || Quest >= GetQuestCount() || Quest >= WEMBLE_QUEST_SLOTS)
    {
        q_DebugMsg("wembleInventory::GiveQuest: quest %d is not in the level's list of %d\n", Quest, GetQuestCount());
        return;
    }
    s32 Free = -1;
    for (s32 i = 0; i < WEMBLE_QUEST_SLOTS; i++)
    {
        if (m_ActiveQuests[i] == -1)
        {
            // The first gap is only remembered, because the same quest may still turn up in a
            // later slot; the whole log is searched before anything is written.
            if (Free < 0)
                Free = i;
            continue;
        }
        // The required bit is ignored in this comparison, so giving an active quest again neither
        // duplicates it nor changes whether it is required.
        if ((m_ActiveQuests[i] & ~WEMBLE_QUEST_REQUIRED) == Quest)
            return;
    }
    if (Free < 0)
        return;
    // Quest number and flag share one word: quest 7 is stored as 7, or as 268435463 when required.
    m_ActiveQuests[Free] = Quest | (bRequired ? WEMBLE_QUEST_REQUIRED : 0);
    const wemble_inventory_hooks& H = wembleinv_GetHooks();
    H.StartQuestLogNotice();
    H.PlaySound("QuestLogUpdated");
    SortActiveQuests();
    q_DebugMsg("\n***************************************************\n");
    q_DebugMsg("******************* QUEST GIVEN *******************\n");
    q_DebugMsg("***************************************************\n");
}

// A bubble sort by quest number that repeats until a pass makes no swap. After quest 3 is given to
// a log of 1 and 8, the slots go from 1, 8, 3 to 1, 3, 8.
void wembleInventory::SortActiveQuests()
{
    bool bSwapped = true;
    while (bSwapped)
    {
        bSwapped = false;
        for (s32 k = 1; k < WEMBLE_QUEST_SLOTS; k++)
        {
            const s32 A = m_ActiveQuests[k - 1];
            const s32 B = m_ActiveQuests[k];
            // Empty slots stay where they are and nothing moves across them: 5, 2, -1, 1 becomes
            // 2, 5, -1, 1.
            if (A == -1 || B == -1)
                continue;
            // Compares without the required bit, which would otherwise put required quests last.
            // The swap moves whole words, so the flag travels with its quest.
            if ((A & ~WEMBLE_QUEST_REQUIRED) > (B & ~WEMBLE_QUEST_REQUIRED))
            {
                m_ActiveQuests[k - 1] = B;
                m_ActiveQuests[k] = A;
                bSwapped = true;
            }
        }
    }
}

// Shared by MarkQuestDone and FinishQuest. Stores the state, then sends the completed event with
// the quest's id, the log notice and the sound. The old state is not looked at, so a repeated call
// notifies again, and the quest keeps its active slot.
void wembleInventory::SetQuestState(s32 Quest, s32 State)
{
    // Guards both arrays: the id list, which may hold fewer than 50 entries, and the fixed array
    // of states.
    if (Quest < 0 || Quest >= GetQuestCount() || Quest >= WEMBLE_QUEST_SLOTS)
    {
        q_DebugMsg("wembleInventory::FinishQuest: quest %d is not in the level's list of %d\n", Quest,
                   GetQuestCount());
        return;
    }
    m_QuestStates[Quest] = State;
    const wemble_inventory_hooks& H = wembleinv_GetHooks();
    H.SendQuestCompleted(m_QuestList[Quest].Get());
    H.StartQuestLogNotice();
    H.PlaySound("QuestLogUpdated");
    q_DebugMsg("\n***************************************************\n");
    q_DebugMsg("******************* QUEST FINISHED ****************\n");
    q_DebugMsg("***************************************************\n");
}

void wembleInventory::MarkQuestDone(s32 Quest)
{
    // State 1 is also what SetProperty stores for a quest saved as completed.
    SetQuestState(Quest, 1);
}

void wembleInventory::FinishQuest(s32 Quest)
{
    // State 2 differs from 1 only through GetQuestState; the finished count and the saved property
    // treat both alike.
    SetQuestState(Quest, 2);
}

qbool wembleInventory::IsQuestNamed(s32 Quest, const char* pId) const
{
    if (Quest < 0 || Quest >= GetQuestCount() || !pId)
        return FALSE;
    return q_stricmp(m_QuestList[Quest].Get(), pId) == 0;
}

s32 wembleInventory::GetActiveQuestCount() const
{
    // Counts used slots one by one, since gaps may lie between them.
    s32 n = 0;
    for (s32 Slot : m_ActiveQuests)
        if (Slot != -1)
            n++;
    return n;
}

s32 wembleInventory::GetActiveQuestSlot(s32 Slot) const
{
    // The bounds check for the two queries below: a slot outside 0..49 reads as empty.
    return Slot >= 0 && Slot < WEMBLE_QUEST_SLOTS ? m_ActiveQuests[Slot] : -1;
}

s32 wembleInventory::GetActiveQuest(s32 Slot) const
{
    const s32 v = GetActiveQuestSlot(Slot);
    // Empty has to be tested before masking: clearing the bit in -1 would give -268435457, which
    // no longer looks empty.
    return v == -1 ? -1 : (v & ~WEMBLE_QUEST_REQUIRED);
}

qbool wembleInventory::IsActiveQuestRequired(s32 Slot) const
{
    const s32 v = GetActiveQuestSlot(Slot);
    // -1 has every bit set, so without the first test an empty slot would count as required.
    return v != -1 && (v & WEMBLE_QUEST_REQUIRED) != 0;
}

s32 wembleInventory::GetQuestState(s32 Quest) const
{
    return Quest >= 0 && Quest < WEMBLE_QUEST_SLOTS ? m_QuestStates[Quest] : 0;
}

s32 wembleInventory::GetFinishedQuestCount() const
{
    s32 n = 0;
    for (s32 State : m_QuestStates)
        if (State != 0)
            n++;
    return n;
}

// Here n counts used slots, not slot numbers: with 4, -1, 9 in the slots, n = 1 gives the name of
// quest 9. An n that is negative or too large gives null.
const qwchar* wembleInventory::GetActiveQuestName(s32 n) const
{
    s32 Seen = 0;
    for (s32 Slot : m_ActiveQuests)
    {
        if (Slot == -1)
            continue;
        if (Seen++ == n)
            return g_StringMgr.GetStringByIndex("QuestNames", Slot & ~WEMBLE_QUEST_REQUIRED);
    }
    return nullptr;
}

const qwchar* wembleInventory::GetActiveQuestDescription(s32 n) const
{
    static const qwchar s_NoQuest[] = u"No Quest";
    const s32 Used = GetActiveQuestCount();
    if (Used == 0)
        return s_NoQuest;
    // Unlike GetActiveQuestName, this pulls n into range: with 2 active quests, n = 5 shows the
    // second and n = -1 the first. Only an empty log gives the fixed text.
    if (n < 0)
        n = 0;
    if (n > Used - 1)
        n = Used - 1;
    s32 Seen = 0;
    for (s32 Slot : m_ActiveQuests)
    {
        if (Slot == -1)
            continue;
        if (Seen++ == n)
            return g_StringMgr.GetStringByIndex("QuestDesc", Slot & ~WEMBLE_QUEST_REQUIRED);
    }
    return s_NoQuest;
}
