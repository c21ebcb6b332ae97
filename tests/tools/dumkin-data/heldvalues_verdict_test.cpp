// Values the game cannot use in the NPCs' tables (pain rows, creature rows,
// a state list's defaults, threats) and in a level's music logic record:
// each hostile fixture through the game's reader in this process and through
// "dumkin-data text check" or "music check". The game holds the value within
// its range (or does not read an integer beyond 32 bits) with a line that
// names the file, the object and the key; the tool prints every such line in
// the game's words and passes the file only when the game logs nothing.
#include "verdict_test.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/LayerFiles.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Story/Cinematics/EventMgr.h"
#include "Support/World/MusicLogic/MusicLogic.h"
#include "Support/World/MusicLogic/PlacedAudio.h"
#include "level_events.h"
#include "level_music.h"
#include "level_npc.h"
#include "q_plus.h"
#include "tools/dumkin-data/tool_no_audio.h"

#include <filesystem>
#include <functional>

namespace
{
// A typed text file of a kind the game reads with a reader of its own.
struct held_text_row
{
    std::string Name;
    std::string Text;
    std::string Line; // what the game's log must hold ("" when it logs nothing)
    std::function<void(event_mgr&)> Check; // pain rows only: what the table then answers
};

// Each row as FileName in a folder of its own: Read(path) is the game's
// reader; "text check" exits 0 only when the game logged nothing, and prints
// each line's reason.
void held_TextTable(const char* pFileName, const std::vector<held_text_row>& Rows,
                    const std::function<void(const std::string&, const held_text_row&)>& Read)
{
    int n = 0;
    for (const held_text_row& r : Rows)
    {
        SCOPED_TRACE(r.Name);
        dumkin_test::temp_dir Dir;
        const std::string Folder = Dir.File("row" + std::to_string(n++));
        std::filesystem::create_directories(Folder);
        const std::string Path = Folder + "/" + pFileName;
        ASSERT_TRUE(dumkin_test::WriteFileBytes(Path, r.Text.data(), r.Text.size()));
        const verdict_test::game G = verdict_test::Game([&] {
            Read(Path, r);
            return true;
        });
        std::string Log;
        for (const std::string& l : G.Lines)
            Log += l + "\n";
        if (r.Line.empty())
            EXPECT_TRUE(G.Lines.empty()) << Log;
        else
            EXPECT_NE(Log.find(r.Line), std::string::npos) << Log;
        const verdict_test::run Check = verdict_test::Tool({"text", "check", Path});
        EXPECT_EQ(Check.Status, G.Lines.empty() ? 0 : 1) << Check.Out << Check.Err;
        for (const std::string& l : G.Lines)
            EXPECT_NE(Check.Out.find(verdict_test::Reason(l)), std::string::npos) << l << "\n" << Check.Out;
    }
}

std::string held_PainText(const std::vector<events_pain_row>& Rows)
{
    dumkin_test::temp_dir Dir;
    std::string Error;
    EXPECT_TRUE(events_WritePainTable(Dir.File("p.Info"), Rows, Error)) << Error;
    const std::vector<unsigned char> Bytes = dumkin_test::ReadFileBytes(Dir.File("p.Info"));
    return std::string(Bytes.begin(), Bytes.end());
}

events_pain_row held_Pain(const char* pKey, int ToPlayer, int ToNpc, int Poison = 0)
{
    events_pain_row R;
    R.CreatureEvent = pKey;
    R.DamageToWemble = ToPlayer;
    R.DamageToNPC = ToNpc;
    R.PoisonDamage = Poison;
    return R;
}
} // namespace

// Pain rows that would deal 2147483647 or heal by 2147483648, and a key given
// twice: the damage is held within 0..100000, the later row of a key is used;
// a hexadecimal damage of more than eight digits is read as its last 32 bits.
TEST(HeldValuesVerdict, PainRows)
{
    auto Damage = [](const char* pKey, f32 ToPlayer, f32 ToNpc) {
        return [=](event_mgr& E) {
            const pain_entry* p = E.FindPainEntry(pKey);
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(static_cast<f32>(p->DamageToWemble), ToPlayer);
            EXPECT_EQ(static_cast<f32>(p->DamageToNPC), ToNpc);
        };
    };
    const std::vector<held_text_row> Rows = {
        {"as written", held_PainText({held_Pain("Goblin Guard Bite", 10, 20)}), "",
         Damage("GOBLIN_GUARD_BITE", 10, 20)},
        {"damage of 2147483647", held_PainText({held_Pain("Bite", 2147483647, 5)}),
         "row 0 \"BITE\": DamageToWemble 2147483647 is outside 0..100000, held to 100000", Damage("BITE", 100000, 5)},
        {"damage of -2147483648", held_PainText({held_Pain("Bite", 5, -2147483647 - 1)}),
         "row 0 \"BITE\": DamageToNPC -2147483648 is outside 0..100000, held to 0", Damage("BITE", 5, 0)},
        {"poison of 2147483647", held_PainText({held_Pain("Bite", 5, 5, 2147483647)}),
         "PoisonDamage 2147483647 is outside 0..100000, held to 100000",
         [](event_mgr& E) { EXPECT_EQ(E.FindPainEntry("BITE")->PoisonDamage, 100000); }},
        {"a key twice", held_PainText({held_Pain("Bite", 1, 1), held_Pain("bite", 2, 2)}),
         "row 1 \"BITE\": CreatureEvent repeats an earlier row's key; this row replaces it", Damage("BITE", 2, 2)},
        {"damage beyond 32 bits",
         "[ PainTable : 1 ]\n{ CreatureEvent:s DamageToWemble:d DamageToNPC:d PoisonDamage:d PoisonTicks:d "
         "PoisonPct:d Knockback:d BreakShields:d Webbed:d Freeze:d Fire:d Glinder:d Stick:d AudioSource:s Type:s "
         "DamageAllies:d }\n\"Bite\" 99999999999999999999 5 0 0 0 0 0 0 0 0 0 0 \"NONE\" \"Melee\" 0\n",
         "field DamageToWemble holds 99999999999999999999, beyond the 32-bit integers; it is not read",
         [](event_mgr& E) { EXPECT_EQ(E.FindPainEntry("BITE"), nullptr) << "a row lacking a value is skipped"; }},
        // A hexadecimal text keeps its last 32 bits, as the format defines: read, without a line.
        {"damage in hexadecimal beyond 32 bits",
         "[ PainTable : 1 ]\n{ CreatureEvent:s DamageToWemble:d DamageToNPC:d PoisonDamage:d PoisonTicks:d "
         "PoisonPct:d Knockback:d BreakShields:d Webbed:d Freeze:d Fire:d Glinder:d Stick:d AudioSource:s Type:s "
         "DamageAllies:d }\n\"Bite\" 0x100000007 5 0 0 0 0 0 0 0 0 0 0 \"NONE\" \"Melee\" 0\n",
         "", Damage("BITE", 7, 5)},
    };
    held_TextTable("PainTable.Info", Rows, [](const std::string& Path, const held_text_row& r) {
        event_mgr Events;
        text_in In;
        ASSERT_TRUE(In.OpenFile(Path.c_str()));
        Events.ReadPainTable(In, Path.c_str());
        if (r.Check)
            r.Check(Events);
        Events.Kill();
    });
}

// A creature's row: hit points of 1e30 and courage points of -2147483648 are
// held; a courage beyond 32 bits is not read. The state list's defaults: a
// team of 2147483647 and hit points of 1e30 are held.
TEST(HeldValuesVerdict, CreatureRowsAndStateDefaults)
{
    auto Creatures = [](f32 HitPoints, const std::string& Courage) {
        npcdata_creature C;
        C.Name = "Goblin Guard";
        C.StateList = C.AnimList = "Guard";
        C.MaxHitPoints = HitPoints;
        npcdata_table T = npcdata_CreatureTable({C});
        T.Rows[0].back() = Courage;
        return npcdata_TextFile({T});
    };
    const std::vector<held_text_row> CreatureRows = {
        {"as written", Creatures(20.0f, "5"), "", nullptr},
        {"hit points of 1e30", Creatures(1e30f, "5"),
         "creature \"Goblin Guard\": MaxHitPoints 1e+30 is outside 1..100000, held to 100000", nullptr},
        {"courage of -2147483648", Creatures(20.0f, "-2147483648"),
         "creature \"Goblin Guard\": DefaultCP -2147483648 is outside 0..9999, held to 0", nullptr},
        {"courage beyond 32 bits", Creatures(20.0f, "99999999999999999999"),
         "field DefaultCP holds 99999999999999999999, beyond the 32-bit integers; it is not read", nullptr},
    };
    held_TextTable("CreatureList.Info", CreatureRows, [](const std::string& Path, const held_text_row&) {
        text_in In;
        ASSERT_TRUE(In.OpenFile(Path.c_str()));
        // As an NPC of that creature reads it.
        creature_def Applied;
        EXPECT_EQ(creature_ReadTable(
                      In, "Goblin Guard", [](const creature_def& Row, void* p) { *static_cast<creature_def*>(p) = Row; },
                      &Applied, Path.c_str()),
                  1);
        EXPECT_LE(Applied.MaxHitPoints, NPC_MAX_HIT_POINTS);
        EXPECT_GE(Applied.DefaultCP, 0);
    });

    auto States = [](const std::string& Team, f32 HitPoints) {
        std::vector<npcdata_table> T = npcdata_StateTables({"Idle"}, 2, HitPoints);
        T[1].Rows[0].back() = Team;
        return npcdata_TextFile(T);
    };
    const std::vector<held_text_row> StateRows = {
        {"as written", States("2", 30.0f), "", nullptr},
        {"team 2147483647", States("2147483647", 30.0f),
         "Defaults: Team 2147483647 is outside 0..255, held to 255", nullptr},
        {"hit points of 1e30", States("2", 1e30f), "Defaults: MaxHitPoints 1e+30 is outside 1..100000, held to 100000",
         nullptr},
        {"team of 1e30", States("1e30", 30.0f), "field Team holds 1e30, beyond the 32-bit integers; it is not read",
         nullptr},
    };
    held_TextTable("GuardStates.Info", StateRows, [](const std::string& Path, const held_text_row&) {
        text_in In;
        ASSERT_TRUE(In.OpenFile(Path.c_str()));
        StateController Controller(0);
        Controller.ReadStateList(In, Path.c_str());
    });
}

namespace
{
std::vector<unsigned char> held_MusicFile(const std::function<void(level_fixture_object&)>& Change)
{
    level_music_logic_desc D;
    D.Packages = {"MUSIC_AMBIENTOUTDOOR.audiopkg"};
    D.Threats = {{"Goblin Guard", 20.0}};
    D.Name = "Music";
    level_fixture_object O = level_MusicLogic(0x0000100100000077ull, D);
    Change(O);
    level_fixture_layer Layer;
    Layer.Name = "Music";
    Layer.Objects = {O};
    dumkin_test::temp_dir Dir;
    const std::string Path = Dir.File("music.export");
    EXPECT_TRUE(level_WriteExport(Path, Layer));
    return dumkin_test::ReadFileBytes(Path);
}

std::function<void(level_fixture_object&)> held_Both(std::function<void(level_fixture_object&)> A,
                                                     std::function<void(level_fixture_object&)> B)
{
    return [=](level_fixture_object& O) {
        A(O);
        B(O);
    };
}

std::function<void(level_fixture_object&)> held_Set(const char* pKey, f64 Value)
{
    return [=](level_fixture_object& O) {
        for (level_fixture_field& F : O.Fields)
            if (F.Text.compare(0, F.Text.find(':'), pKey) == 0)
            {
                // Integer fields take the value clamped to their range; the
                // float keeps it whole (a cast of 1e30 to s32 is undefined).
                F.Float = Value;
                F.Int = Value >= 2147483647.0    ? 2147483647
                        : Value <= -2147483648.0 ? INT32_MIN
                                                 : static_cast<s32>(Value);
            }
    };
}
} // namespace

// The music logic's record: counts of 2147483647 and -1 (which silenced the
// level without a word), thresholds and times of +-1e30 and 3.4e38 are held,
// and a package name that starts at a root is refused with the same line as
// one that climbs out of the data.
TEST(HeldValuesVerdict, MusicLogicRecords)
{
    auto Package = [](const char* pName) {
        return [=](level_fixture_object& O) {
            for (level_fixture_field& F : O.Fields)
                if (F.Text == "AudioPackage00:s")
                    F.String = pName;
        };
    };
    using verdict_test::row;
    const std::vector<row> Rows = {
        {"as written", held_MusicFile([](level_fixture_object&) {}), true, ""},
        {"2147483647 packages", held_MusicFile(held_Set("AudioPackageCount", 2147483647)), true,
         "AudioPackageCount 100, but the record holds 1 of its keys; 1 read"},
        {"-1 packages", held_MusicFile(held_Set("AudioPackageCount", -1)), true,
         "music logic \"Music\": AudioPackageCount -1 is outside 0..100, held to 0"},
        {"2147483647 threat types", held_MusicFile(held_Set("NPCThreatTypeCount", 2147483647)), true,
         "NPCThreatTypeCount 2147483647 is outside 0..103, held to 103"},
        {"a threshold of -1e30", held_MusicFile(held_Set("m_MinCombatThreshold", -1e30)), true,
         "m_MinCombatThreshold -1e+30 is outside 0..100000, held to 0"},
        {"a threshold of 1e30", held_MusicFile(held_Set("m_MaxCombatThreshold", 1e30)), true,
         "m_MaxCombatThreshold 1e+30 is outside 0..100000, held to 100000"},
        {"a fade of 1e30", held_MusicFile(held_Set("VolumeFadeTime", 1e30)), true,
         "VolumeFadeTime 1e+30 is outside 0..60, held to 60"},
        {"a silence of -1e30", held_MusicFile(held_Set("MinSilenceTime", -1e30)), true,
         "MinSilenceTime -1e+30 is outside 0..3600, held to 0"},
        {"a silence of 3.4e38", held_MusicFile(held_Set("MaxSilenceTime", 3.4e38)), true,
         "MaxSilenceTime 3.4e+38 is outside 0..3600, held to 3600"},
        // A line says the value as read: 100000.01 is not 100000.
        {"a threshold of 100000.01", held_MusicFile(held_Set("m_MaxCombatThreshold", 100000.01)), true,
         "m_MaxCombatThreshold 100000.01 is outside 0..100000, held to 100000"},
        // Bounds the wrong way round are swapped: the silence is drawn
        // between them, and the combat intensity grows with the threat.
        {"a silence from 100 to 5", held_MusicFile(held_Both(held_Set("MinSilenceTime", 100), held_Set("MaxSilenceTime", 5))),
         true, "music logic \"Music\": MinSilenceTime 100 is above MaxSilenceTime 5: the two are swapped"},
        {"thresholds from 60 to 20",
         held_MusicFile(held_Both(held_Set("m_MinCombatThreshold", 60), held_Set("m_MaxCombatThreshold", 20))), true,
         "m_MinCombatThreshold 60 is above m_MaxCombatThreshold 20: the two are swapped"},
        {"an absolute package name", held_MusicFile(Package("/music/MUSIC_AMBIENTOUTDOOR.audiopkg")), true,
         "MusicLogic: refused music package name \"/music/MUSIC_AMBIENTOUTDOOR.audiopkg\""},
        {"a drive's package name", held_MusicFile(Package("C:\\music\\MUSIC_AMBIENTOUTDOOR.audiopkg")), true,
         "MusicLogic: refused music package name \"C:\\x5Cmusic"},
        {"a package name that climbs out", held_MusicFile(Package("../MUSIC_AMBIENTOUTDOOR.audiopkg")), true,
         "MusicLogic: refused music package name \"../MUSIC_AMBIENTOUTDOOR.audiopkg\""},
    };
    tool_no_audio NoAudio;
    g_MusicMgr.SetAudio(&NoAudio);
    placedaudio_SetAudio(&NoAudio);
    verdict_test::Table("music", ".export", Rows, [](const std::string& Path, const std::vector<unsigned char>&) {
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        bin_in In;
        bool bRead = false;
        if (In.OpenFile(Path.c_str()) && In.ReadHeader() && In.ReadFields())
        {
            MusicLogic* pLogic = new MusicLogic;
            pLogic->OnImport(In);
            bRead = true;
            EXPECT_LE(pLogic->VolumeFadeTime, 60.0f);
            EXPECT_GE(pLogic->MinSilenceTime, 0.0f);
            EXPECT_LE(pLogic->MaxSilenceTime, 3600.0f);
            EXPECT_GE(pLogic->m_MinCombatThreshold, 0.0f);
            EXPECT_LE(pLogic->m_MaxCombatThreshold, 100000.0f);
            EXPECT_LE(pLogic->MinSilenceTime, pLogic->MaxSilenceTime);
            EXPECT_LE(pLogic->m_MinCombatThreshold, pLogic->m_MaxCombatThreshold);
            delete pLogic;
        }
        g_ObjMgr.Kill();
        return bRead;
    });
    placedaudio_SetAudio(nullptr);
    g_MusicMgr.SetAudio(nullptr);
}

// A level's layer lists and a chapter's totals: a layer named three times is
// read once, a name of 70 characters is cut to the 63 a layer name holds, a
// second "ItemCounts" section is passed over; each with the reader's line,
// which "text check" repeats.
TEST(HeldValuesVerdict, LayerListsAndSummary)
{
    auto Layers = [](const std::vector<std::string>& Names) {
        std::string Text = "[ Layers : " + std::to_string(Names.size()) + " ]\n{ LayerName:s }\n";
        for (const std::string& n : Names)
            Text += "\"" + n + "\"\n";
        return Text;
    };
    const std::vector<held_text_row> LayerRows = {
        {"as written", Layers({"Town", "Caves"}), "", nullptr},
        {"a layer named three times", Layers({"Town", "Caves", "Town", "TOWN"}),
         "record 2's LayerName 'Town' names the layer of record 0 again; it is passed over", nullptr},
        {"a name of 70 characters", Layers({"Town", std::string(70, 'L')}),
         "record 1's LayerName '" + std::string(70, 'L') + "' of 70 characters is cut to 63", nullptr},
    };
    held_TextTable("InitialObjectLayers.txt", LayerRows, [](const std::string& Path, const held_text_row& r) {
        const std::filesystem::path File(Path);
        qarray<qstring> Names;
        qstring Found;
        ASSERT_EQ(layer_ReadList(File.filename().string().c_str(), (File.parent_path().string() + "/").c_str(), Names,
                                 Found),
                  LAYER_LIST_READ);
        // Each layer once, as the level load activates it.
        for (s32 i = 0; i < Names.GetCount(); i++)
            for (s32 j = i + 1; j < Names.GetCount(); j++)
                EXPECT_NE(q_stricmp(Names[i].Get(), Names[j].Get()), 0) << r.Name;
    });

    const std::string Counts =
        "[ ItemCounts : 1 ]\n{ TreasureChestsCount:d CouragePtsCount:d MainQuestCount:d TotalSPThisLevel:d }\n";
    const std::vector<held_text_row> SummaryRows = {
        {"as written", Counts + "4 120 2 30\n", "", nullptr},
        {"a second ItemCounts section", Counts + "4 120 2 30\n" + Counts + "9 9 9 9\n",
         "a second \"ItemCounts\" section is passed over; the first one's totals stand", nullptr},
    };
    held_TextTable("summary.txt", SummaryRows, [](const std::string& Path, const held_text_row&) {
        ASSERT_TRUE(g_PauseMgr.ReadSummaryFile(Path.c_str()));
        EXPECT_EQ(g_PauseMgr.GetTreasureChests(), 4);
        EXPECT_EQ(g_PauseMgr.GetSilverPennies(), 30);
    });
}
