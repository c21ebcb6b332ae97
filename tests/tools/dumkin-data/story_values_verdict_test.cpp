// Values of a level's story data that once were taken without a word, each
// in a small level of its own (Levels/Glade: a globals layer with the AI
// links and conversations, a town layer with a nav point and a cinema, the
// level's dialogue package "DX_Glade.audiopkg" in its "Audio" folder or in
// the data's "common/Audio"): the game's load (the
// level loader's walk of the layers, then its checks once every object is
// made) gives one line naming the file's object, key and what was done, and
// the tool's check of the group ("ai", "conversations", "cinema") says the
// same, with the same verdict.
#include "verdict_test.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Bravik/Audio/audio_package.h"
#include "Support/Characters/Globals/Globals.h"
#include "Support/NPC/AI/Triggers/AITriggers.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/ObjectCore/Cinema/Conversation.h"
#include "Support/ObjectCore/ObjectMgr/LayerFiles.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Story/Cinematics/CinemaEnv.h"
#include "Support/Story/Levels/Scripts/LevelTable.h"
#include "Support/World/AIManager/AIManager.h"
#include "level_ai.h"
#include "level_cinema.h"
#include "level_conversation.h"
#include "level_world2.h"
#include "q_plus.h"

#include <filesystem>
#include <functional>
#include <limits>

namespace
{
namespace fs = std::filesystem;

constexpr u64 STORYVAL_POST = 0x0000100100000001ull;    // the town's nav point
constexpr u64 STORYVAL_CINEMA = 0x0000C1E500000001ull;  // the town's cinema
constexpr u64 STORYVAL_MISSING = 0x0000DEAD0000BEEFull; // no object of the level

// What a row changes in the level (its globals and its cinema) before it is
// written, and in the globals object's record as its writer made it.
struct storyval_level
{
    level_globals_desc Globals;
    level_cinema_desc Cinema;
    std::function<void(level_fixture_object&)> EditGlobals;
};

// The AI section's counts record with one count replaced.
void storyval_SetAICount(level_fixture_object& Globals, const char* pKey, s32 Value)
{
    for (level_fixture_table& T : Globals.Tables)
        if (T.Name == "AIManager")
            for (level_fixture_field& F : T.Records[0])
                if (F.Text == std::string(pKey) + ":d")
                    F = level_FieldInt(pKey, Value);
}

storyval_level storyval_Clean()
{
    storyval_level L;
    level_globals_desc& G = L.Globals;
    G.LevelName = "Glade";
    G.AI.Actions = {level_AIActionWith(0, 13, "Calm", {level_AIKeyGuid(0, "Action%dNPC", STORYVAL_POST),
                                                        level_AIKeyText(0, "Action%dState", "Idle")})};
    level_conversation C;
    C.Name = "Talk";
    C.Type = 1;
    C.Lines = {{"DX_HELLO", LEVEL_AI_PLAYER_GUID, 0.5}, {"DX_HELLO", STORYVAL_POST, 0.5}};
    C.Anims = {{STORYVAL_POST, "wave", 1.0, 0.5, 0}};
    G.Conversations.Conversations = {C};
    G.Conversations.DialogLists = {{"Lines", STORYVAL_POST, {"DX_HELLO", "NONE"}}};
    level_cinema_desc& D = L.Cinema;
    D.Name = "Glade Opening";
    D.Shots = {{"Wide", 1, 0, 600.0, 0.0}};
    level_cinema_sync S;
    S.Name = "Start";
    D.SyncPoints = {S};
    D.Actions = {level_CinemaAction(4, "Look", 0, 0, 2.0)};
    D.Participants = {LEVEL_AI_PLAYER_GUID, STORYVAL_POST};
    D.Intro = D.Outro = level_CinemaTransition();
    return L;
}

// Levels/Glade in Dir, as the row leaves it; its dialogue package in the
// level's "Audio" folder, or with bCommon in the data's "common/Audio" (in
// the sample data's letter case).
void storyval_Write(const fs::path& Dir, const storyval_level& L, bool bCommon)
{
    const fs::path Folder = Dir / "Levels" / "Glade";
    const fs::path Audio = bCommon ? Dir / "common" / "Audio" : Folder / "Audio";
    fs::create_directories(Folder);
    fs::create_directories(Audio);
    level_fixture_layer Town;
    Town.Objects = {level_NavPoint(STORYVAL_POST, {0, 0, 0}, 100.0, 0, 0), level_Cinema(STORYVAL_CINEMA, L.Cinema)};
    ASSERT_TRUE(level_WriteExport((Folder / "Town.export").string(), Town));
    level_fixture_layer Globals;
    Globals.Objects = {level_Globals(0x900, L.Globals)};
    if (L.EditGlobals)
        L.EditGlobals(Globals.Objects[0]);
    ASSERT_TRUE(level_WriteExport((Folder / "Globals.export").string(), Globals));
    ASSERT_TRUE(level_WriteLayerList((Folder / "AllUsedLayers.txt").string(), {"Globals", "Town"}));
    ASSERT_NO_FATAL_FAILURE(verdict_test::DialoguePackage((Audio / "DX_Glade.audiopkg").string()));
}

// The dialogue packages of the level, read by the game's package reader from
// the level's "Audio" folder or Common's (where the level's class loads them
// from, the level's first).
class storyval_env : public conversation_env
{
public:
    fs::path Folder, Common;
    qbool GetDialogueIdentifiers(const char* pPackage, qarray<qstring>& Identifiers) override
    {
        audio_package Package;
        std::error_code Ec;
        const fs::path InLevel = Folder / "Audio" / pPackage;
        if (!Package.Init((fs::is_regular_file(InLevel, Ec) ? InLevel : Common / "Audio" / pPackage).string().c_str()))
            return FALSE;
        for (s32 i = 0; i < Package.GetIdentifierCount(); i++)
            if (const audio_identifier* p = Package.GetIdentifier(i))
                Identifiers.Append(qstring(p->pName));
        return TRUE;
    }
};

s32 storyval_ObjectType(guid G)
{
    object* p = g_ObjMgr.LockObjectEvenIfDeactivated(G);
    return p ? p->GetType() : -1;
}

// The game's load of the level's objects (the loader's walk of each layer of
// its list), then its checks once they are all made.
bool storyval_Load(const fs::path& Dir)
{
    const fs::path Folder = Dir / "Levels" / "Glade";
    const std::string Root = Folder.string() + "/";
    qarray<qstring> Names;
    qstring ListPath;
    if (layer_ReadList("AllUsedLayers.txt", Root.c_str(), Names, ListPath) != LAYER_LIST_READ)
        return false;
    for (s32 i = 0; i < Names.GetCount(); i++)
    {
        qstring Path;
        bin_in In;
        if (!layer_FindFile(qstring(qfs("%s.export", Names[i].Get()).Get()).Get(), Path, Root.c_str()) ||
            !In.OpenFile(Path.Get()))
            return false;
        layer_import_hooks Hooks;
        Hooks.pMade = [](object* p, void*) { p->OnObjectDeactivate(); };
        layer_ImportObjects(In, Hooks);
        if (In.IsCutShort())
            return false;
    }
    if (!g_pGlobals)
        return false;
    storyval_env Env;
    Env.Folder = Folder;
    Env.Common = Dir / "common";
    conversation_SetEnv(&Env);
    globals_CheckReferences(g_pGlobals->m_OpeningCinema, g_pGlobals->m_LevelName, storyval_ObjectType);
    conversation_SetEnv(nullptr);
    return true;
}

struct storyval_row
{
    const char* pName;
    const char* pGroup; // the tool's check that reports it
    std::function<void(storyval_level&)> Change;
    const char* pLine; // what the game's line says (the file's object, key and what was done)
    bool bCommonPackage = false; // the dialogue package lies in the data's "common/Audio"
};
} // namespace

TEST(StoryValuesVerdict, EachValueHeldOrRefusedWithALineTheToolRepeats)
{
    const storyval_row Rows[] = {
        // A pause of 1e30 s never ended the conversation: the player stayed listening.
        {"a line's pause of 1e30 s", "conversations",
         [](storyval_level& L) { L.Globals.Conversations.Conversations[0].Lines[0].Delay = 1e30; },
         "conversation 0 \"Talk\": Conversation0\\Dialog0\\Delay 1e+30 is out of range, held to 600"},
        {"an animation cue of -1e30 s", "conversations",
         [](storyval_level& L) { L.Globals.Conversations.Conversations[0].Anims[0].Length = -1e30; },
         "conversation 0 \"Talk\": Conversation0\\Anim0\\Length -1e+30 is out of range, held to 0"},
        {"an animation cue starting at 3.4e38 s", "conversations",
         [](storyval_level& L) { L.Globals.Conversations.Conversations[0].Anims[0].StartTime = 3.4e38; },
         "conversation 0 \"Talk\": Conversation0\\Anim0\\StartTime 3.4e+38 is out of range, held to 600"},
        // A level outside the story's chapters loads "DX_<name>.audiopkg":
        // its lines and lists are checked against it too.
        {"a line of dialogue no package holds", "conversations",
         [](storyval_level& L) { L.Globals.Conversations.Conversations[0].Lines[1].Dialog = "DX_NOWHERE"; },
         "conversation 0 \"Talk\": line 1 names dialogue \"DX_NOWHERE\", which DX_Glade.audiopkg lacks"},
        {"a dialog list's entry no package holds", "conversations",
         [](storyval_level& L) { L.Globals.Conversations.DialogLists[0].Entries[0] = "DX_NOWHERE"; },
         "dialog list 0 \"Lines\": entry 0 names dialogue \"DX_NOWHERE\", which DX_Glade.audiopkg lacks"},
        // The sample's dialogue packages lie in "common/Audio".
        {"a line of dialogue the package in common/Audio lacks", "conversations",
         [](storyval_level& L) { L.Globals.Conversations.Conversations[0].Lines[1].Dialog = "DX_NOWHERE"; },
         "conversation 0 \"Talk\": line 1 names dialogue \"DX_NOWHERE\", which DX_Glade.audiopkg lacks", true},
        {"an AI action's state no behaviour state has", "ai",
         [](storyval_level& L) {
             for (level_fixture_field& K : L.Globals.AI.Actions[0].Keys)
                 if (K.Text.rfind("Action0State:", 0) == 0)
                     K = level_AIKeyText(0, "Action%dState", "NoSuchState");
         },
         "action 0 ('Calm'): Action0State names state \"NoSuchState\", which no behaviour state has: the action does "
         "nothing"},
        {"a cinema participant the level lacks", "cinema",
         [](storyval_level& L) { L.Cinema.Participants[1] = STORYVAL_MISSING; },
         "\"Glade Opening\": participant 1 names object 0000DEAD_0000BEEF, which the level lacks: it is passed over"},
        // A delay that is no number is not read (the action keeps its own,
        // and its link fires): a warning, not a refusal.
        {"an action's delay that is no number", "ai",
         [](storyval_level& L) {
             for (level_fixture_field& K : L.Globals.AI.Actions[0].Keys)
                 if (K.Text.rfind("Action0ExecuteDelay:", 0) == 0)
                     K = level_AIKeyFloat(0, "Action%dExecuteDelay", std::numeric_limits<f64>::quiet_NaN());
         },
         "field Action0ExecuteDelay holds a value that is not a finite number (0x7FC00000); it is not read"},
        // More coins than the coin counter holds: kept, the trigger never fires.
        {"a gold amount of 2147483647", "ai",
         [](storyval_level& L) {
             L.Globals.AI.Triggers = {
                 level_AITriggerWith(0, 1, "Rich", {level_AIKeyInt(0, "GoldAmount%d", 2147483647)}, false, true)};
         },
         "GoldAmount0 2147483647 is past the 99999 its counter reaches; kept as written, it is never reached"},
        // The skip shot of a three-shot cinema past its shots, either way: kept.
        {"a skip shot of -5", "cinema",
         [](storyval_level& L) {
             L.Cinema.Shots = {{"Wide", 1, 0, 600.0, 0.0}, {"Close", 2, -5, 600.0, 1.0}, {"Far", 3, 3, 600.0, 2.0}};
         },
         "\"Glade Opening\": Shot1\\SkipShot -5 is outside 0..3; kept as written, no shot plays from it"},
        {"a skip shot of 2147483647", "cinema",
         [](storyval_level& L) {
             L.Cinema.Shots = {{"Wide", 1, 2147483647, 600.0, 0.0}, {"Close", 2, 3, 600.0, 1.0},
                               {"Far", 3, 3, 600.0, 2.0}};
         },
         "\"Glade Opening\": Shot0\\SkipShot 2147483647 is outside 0..3; kept as written, no shot plays from it"},
        // A TriggerCount no list holds, the other counts fitting the
        // section's records: the triggers are the records left for them, so
        // no action or link is read as a trigger, and both say so in one line.
        {"a TriggerCount of 2147483647", "ai",
         [](storyval_level& L) {
             L.Globals.AI.Triggers = {level_AIEntersVolume(0, "Near", STORYVAL_POST),
                                      level_AIEntersVolume(1, "Nearer", STORYVAL_POST)};
             L.Globals.AI.Links = {{false, 0, 0, {0, 1}, {0}}};
             L.EditGlobals = [](level_fixture_object& G) { storyval_SetAICount(G, "TriggerCount", 2147483647); };
         },
         "TriggerCount 2147483647 is outside 0 to 4096: read as 2, the records the section holds for it"},
        // Names from level data hold 63 characters.
        {"a cinema name of 140 characters", "cinema",
         [](storyval_level& L) { L.Cinema.Name = std::string(140, 'N'); },
         "\"NNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNNN\": ObjName of 140 characters is cut to 63"},
    };
    aimanager_ClearCreators();
    aitriggers_InstallLinkClasses();
    conversation_SetLevelPackages(level_DialoguePackages);
    for (const storyval_row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        for (const bool bClean : {true, false})
        {
            SCOPED_TRACE(bClean ? "as written" : "changed");
            dumkin_test::temp_dir Dir;
            storyval_level L = storyval_Clean();
            if (!bClean)
                R.Change(L);
            ASSERT_NO_FATAL_FAILURE(storyval_Write(Dir.Path(), L, R.bCommonPackage));
            g_ObjMgr.Kill();
            g_ObjMgr.Init();
            cinema_InstallBehaviour();
            g_AIManager.Clear();
            g_ConversationMgr.Clear();
            const verdict_test::game G = verdict_test::Game([&] { return storyval_Load(Dir.Path()); });
            const std::string Counts = std::to_string(g_AIManager.GetTriggerCount()) + " triggers, " +
                                       std::to_string(g_AIManager.GetActionCount()) + " actions, " +
                                       std::to_string(g_AIManager.GetLinkCount()) + " links";
            g_ObjMgr.Kill();
            ASSERT_TRUE(G.bAccepted);
            std::string Log;
            for (const std::string& l : G.Lines)
                Log += l + "\n";
            // The clean level is quiet; the changed one says what was done.
            EXPECT_EQ(Log.find(R.pLine) != std::string::npos, !bClean) << Log;
            const std::string File = (fs::path(Dir.Path()) / "Levels" / "Glade" /
                                      (std::string(R.pGroup) == "cinema" ? "Town.export" : "Globals.export"))
                                         .string();
            const verdict_test::run Check = verdict_test::Tool({R.pGroup, "check", File});
            EXPECT_EQ(Check.Status, 0) << Check.Out << Check.Err;
            EXPECT_EQ(Check.Out.find(R.pLine) != std::string::npos, !bClean) << Check.Out;
            // What the import made of the AI links, in the game and in the tool alike.
            if (std::string(R.pGroup) == "ai")
            {
                EXPECT_NE(Check.Out.find("the game's import accepts it: " + Counts), std::string::npos) << Check.Out;
            }
            // Every line of the game's about the group's records, in the tool's words.
            const char* pScope = std::string(R.pGroup) == "ai"              ? "AIManager::"
                                 : std::string(R.pGroup) == "conversations" ? "ConversationMgr::"
                                                                            : "cinema::";
            for (const std::string& l : G.Lines)
                if (l.rfind(pScope, 0) == 0)
                {
                    EXPECT_NE(Check.Out.find(verdict_test::Reason(l)), std::string::npos) << l << "\n" << Check.Out;
                }
        }
    }
    conversation_SetLevelPackages(nullptr);
    g_AIManager.Clear();
    g_ConversationMgr.Clear();
}
