// The quest log: per-chapter quest files and tables (built with the data
// tools' writers), giving, sorting and finishing quests, the queries and the
// quest-id reader's limits.
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Characters/Wemble/wemble_fakes.h"

#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/StringMgr/StringMgr.h"
#include "test_support.h"
#include "tools/lib/tool_strings.h"
#include "tools/lib/tool_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

// Builds a section with one string column, StringID. Count comes from Ids, so the declared count
// and the records agree.
tool_text_section quest_Section(const char* pName, const std::vector<std::string>& Ids)
{
    tool_text_section S;
    S.Name = pName;
    S.Count = static_cast<int>(Ids.size());
    S.FieldNames = {"StringID"};
    S.FieldTypes = {"s"};
    for (const std::string& Id : Ids)
        S.Records.push_back({nlohmann::ordered_json::array({Id})});
    return S;
}

// Numbering starts at 0, so an id's suffix equals its index in the list: ("Q_", 3) gives Q_0, Q_1,
// Q_2.
std::vector<std::string> quest_Ids(const char* pPrefix, s32 Count)
{
    std::vector<std::string> Out;
    for (s32 i = 0; i < Count; i++)
        Out.push_back(std::string(pPrefix) + std::to_string(i));
    return Out;
}

} // namespace

// Points the resource manager at a temporary directory. A test writes chapter files there with
// WriteChapter, then calls InitQuestData, which picks the files by Rec.Chapter; what the inventory
// reports back collects in Rec.
class quest_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Rec.Install();
        // Chapter 2 goes with the ch_02_spitsupper stem the tests write.
        Rec.Chapter = 2;
        g_RscMgr.Init();
        g_RscMgr.SetRootPath(Dir.Path().c_str(), 0);
        g_RscMgr.SetRootPath(Dir.Path().c_str(), 1);
        // WriteChapter puts its files in this directory, so it has to exist before a test body
        // runs.
        std::filesystem::create_directories(Dir.Path() + "/strings/eng");
        Inv = std::make_unique<wembleInventory>();
        Inv->Reset();
    }
    void TearDown() override
    {
        // Quest data is dropped while the resource manager is still up; Inv itself lives until the
        // fixture is destroyed.
        Inv->ClearQuestData();
        g_RscMgr.Kill();
    }
    // Writes a chapter's four files; an empty stem part is skipped.
    void WriteChapter(const std::string& Stem, const std::vector<tool_text_section>& Names, bool bDescTable = true)
    {
        const std::string Base = Dir.Path() + "/strings/eng/" + Stem;
        std::string Error;
        // A failed ASSERT returns from this helper only; the calling test runs on.
        ASSERT_TRUE(tool_TextWrite((Base + "_questnames.info").c_str(), Names, Error)) << Error;
        // Ten descriptions are written however many names the caller passes.
        ASSERT_TRUE(tool_TextWrite((Base + "_questdesc.info").c_str(), {quest_Section("Strings", quest_Ids("DESC_", 10))},
                                   Error))
            << Error;
        std::vector<tool_string_entry> Titles, Descs;
        for (s32 i = 0; i < 10; i++)
        {
            // u'0' + i yields one digit, so this works only up to 9. Entry 7 is QN_7 with the text
            // "Title 7".
            Titles.push_back({"QN_" + std::to_string(i), u"Title " + std::u16string(1, u'0' + i), u""});
            Descs.push_back({"QD_" + std::to_string(i), u"Desc " + std::u16string(1, u'0' + i), u""});
        }
        ASSERT_TRUE(tool_StringsWrite((Base + "_questnames.bin").c_str(), Titles, Error)) << Error;
        if (bDescTable)
        {
            ASSERT_TRUE(tool_StringsWrite((Base + "_questdesc.bin").c_str(), Descs, Error)) << Error;
        }
    }
    inventory_recorder Rec;
    dumkin_test::temp_dir Dir;
    std::unique_ptr<wembleInventory> Inv;
};

TEST_F(quest_test, ChapterFilesAndDefault)
{
    // The ids in "Other" must not be loaded, and lower-case "strings" must still match: the count
    // is 10, not 11, and Q_0 comes first.
    WriteChapter("ch_02_spitsupper", {quest_Section("Other", {"SKIPPED"}), quest_Section("strings", quest_Ids("Q_", 10))});
    {
        // The inner scope ends this capture before the second one starts.
        debug_capture Log;
        Inv->InitQuestData();
        EXPECT_EQ(Log.Get().find("not FOUND"), std::string::npos);
    }
    ASSERT_EQ(Inv->GetQuestCount(), 10);
    EXPECT_STREQ(Inv->GetQuestList()[0].Get(), "Q_0");
    // Names compare without regard to case: q_3 finds Q_3.
    EXPECT_TRUE(Inv->IsQuestNamed(3, "q_3"));
    EXPECT_EQ(Inv->GetQuestDescIds().GetCount(), 10);

    // A chapter outside the table loads chapter 2's files after the banner.
    Rec.Chapter = 12;
    debug_capture Log;
    Inv->InitQuestData();
    EXPECT_NE(Log.Get().find("********** QUEST DATA FOR LEVEL not FOUND ************\n"), std::string::npos);
    EXPECT_NE(Log.Get().find("********** Default Loaded ****************************\n"), std::string::npos);
    // Still 10 and not 20: a second load replaces the list instead of adding to it.
    EXPECT_EQ(Inv->GetQuestCount(), 10);
}

TEST_F(quest_test, MissingDescriptionTableKeepsLists)
{
    // Four names instead of ten, so the 4 at the end can only be the list from this load, kept
    // when the next one fails.
    WriteChapter("ch_02_spitsupper", {quest_Section("Strings", quest_Ids("Q_", 4))});
    Inv->InitQuestData();
    ASSERT_EQ(Inv->GetQuestCount(), 4);
    Rec.Chapter = 1; // chapter 1's files have no tables at all
    debug_capture Log;
    Inv->InitQuestData();
    EXPECT_NE(Log.Get().find("********** ERROR : Loading Quest Data ****************\n"), std::string::npos);
    EXPECT_EQ(Inv->GetQuestCount(), 4);
}

TEST_F(quest_test, GiveSortFinish)
{
    WriteChapter("ch_02_spitsupper", {quest_Section("Strings", quest_Ids("Q_", 10))});
    Inv->InitQuestData();
    // With no active quest the description is a fixed text, whereas an empty slot's name is null
    // (checked below).
    EXPECT_EQ(std::u16string(Inv->GetActiveQuestDescription(0)), u"No Quest");

    Inv->GiveQuest(7, FALSE);
    Inv->GiveQuest(2, TRUE);
    Inv->GiveQuest(5, FALSE);
    Inv->GiveQuest(5, TRUE);   // twice: nothing
    Inv->GiveQuest(10, FALSE); // outside the list
    Inv->GiveQuest(-1, FALSE);
    // A slot holds the quest's index with the required flag or'ed in; GetActiveQuest gives the
    // bare index, 2. Quests given as 7, 2, 5 end up in slots as 2, 5, 7.
    EXPECT_EQ(Inv->GetActiveQuestSlot(0), 2 | WEMBLE_QUEST_REQUIRED);
    // Plain 5: giving it again with TRUE did not add the required flag.
    EXPECT_EQ(Inv->GetActiveQuestSlot(1), 5);
    EXPECT_EQ(Inv->GetActiveQuestSlot(2), 7);
    EXPECT_EQ(Inv->GetActiveQuestSlot(3), -1);
    EXPECT_EQ(Inv->GetActiveQuestCount(), 3);
    EXPECT_TRUE(Inv->IsActiveQuestRequired(0));
    EXPECT_EQ(Inv->GetActiveQuest(0), 2);
    // Six calls, three notices: the repeat and the two indices outside the list raise none.
    EXPECT_EQ(Rec.Notices, 3);

    EXPECT_EQ(std::u16string(Inv->GetActiveQuestName(1)), u"Title 5");
    EXPECT_EQ(Inv->GetActiveQuestName(3), nullptr);
    // The description clamps its slot: -3 reads slot 0 (quest 2), and 9 reads the last active
    // slot, 2 (quest 7).
    EXPECT_EQ(std::u16string(Inv->GetActiveQuestDescription(-3)), u"Desc 2");
    EXPECT_EQ(std::u16string(Inv->GetActiveQuestDescription(9)), u"Desc 7");

    // These calls take the quest's index, not its slot: quest 5 sits in slot 1.
    Inv->MarkQuestDone(5);
    Inv->FinishQuest(5);
    Inv->FinishQuest(10); // outside the list
    Inv->MarkQuestDone(-4);
    EXPECT_EQ(Inv->GetQuestState(5), 2);
    ASSERT_EQ(Rec.QuestEvents.size(), 2u);
    // Events carry the quest's id string, not its index.
    EXPECT_EQ(Rec.QuestEvents[0], "Q_5");
    EXPECT_EQ(Inv->GetFinishedQuestCount(), 1);
    EXPECT_EQ(Inv->GetActiveQuest(1), 5) << "a finished quest stays active";
}

// The file as the data tool writes it: the reader takes the counted records
// and then the next section, and logs nothing.
TEST(quest_reader, CountedRecordsThenTheNextSection)
{
    // Section names match in any case, and Notes is passed over with its record. In the last
    // section StringID is the second column, so the reader must go by the field names and skip the
    // 7. That makes 2 + 0 + 1 = 3 ids in one list.
    const std::string Text = "[ Strings : 2 ]\n { StringID:s }\n// ---\n   \"Q_A\"   \n   \"Q_B\"   \n   \n"
                             "[ Notes : 1 ]\n { Text:s }\n   \"not a quest\"\n"
                             "[ STRINGS : 1 ]\n { Order:d StringID:s }\n   7 \"Q_C\"\n   \n";
    qarray<qstring> List;
    debug_capture Log;
    EXPECT_TRUE(wembleInventory::ReadQuestIds(Text.data(), static_cast<s32>(Text.size()), "t.info", List));
    EXPECT_EQ(Log.Get(), "");
    ASSERT_EQ(List.GetCount(), 3);
    EXPECT_STREQ(List[0].Get(), "Q_A");
    EXPECT_STREQ(List[1].Get(), "Q_B");
    EXPECT_STREQ(List[2].Get(), "Q_C");
}

TEST(quest_reader, LimitsAndBadText)
{
    std::string Text = "[ strINGs : 60 ]\n{ StringID:s }\n";
    // The first id is 80 letters long to pass the length limit. The others are four letters that
    // repeat after 26, so records 1 and 27 are both BBBB; a count of 50 below therefore also shows
    // that duplicates are kept.
    for (s32 i = 0; i < 60; i++)
        Text += "   \"" + std::string(i == 0 ? 80 : 4, 'A' + (i % 26)) + "\"\n";
    qarray<qstring> List;
    {
        debug_capture Log;
        wembleInventory::ReadQuestIds(Text.data(), static_cast<s32>(Text.size()), "t.info", List);
        EXPECT_NE(Log.Get().find("more than 50 quest ids"), std::string::npos);
    }
    // Ten of the 60 records are dropped, and the log says so.
    ASSERT_EQ(List.GetCount(), 50);
    // The overlong id is cut to the limit, not rejected.
    EXPECT_EQ(List[0].GetLength(), WEMBLE_QUEST_ID_MAX);

    // Text that breaks off in a header or inside a quoted string, a negative count, and stray
    // braces.
    const char* Bad[] = {"[ Strings : 3 ]\n{ }\n   \"Q_A\"\n[ Other : 1 ]\n{ Strin","[ Strings : 3 ]\n{ StringID:s }\n   \"x", "[ Strings : -1 ]", "{{{{", ""};
    for (const char* p : Bad)
    {
        qarray<qstring> L;
        debug_capture Log;
        wembleInventory::ReadQuestIds(p, static_cast<s32>(strlen(p)), "bad.info", L);
        // None of these texts has more than one quoted value, so a second id would be invented.
        // The return value is left unchecked.
        EXPECT_LE(L.GetCount(), 1);
    }
}
