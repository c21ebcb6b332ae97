// Cinemas: a layer file holding one cinema and the tables after it, damaged
// in its counts and numbers, through the game's import (the tables walked as
// the level loader walks them) and through "dumkin-data cinema check" and
// "dump": the same verdict, each line the import logs in the tool's words.
// A bad count costs only its cinema; a shot that leads back never loops.
#include "verdict_test.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Story/Cinematics/CinemaEnv.h"
#include "level_cinema.h"
#include "level_world2.h"
#include "q_plus.h"
#include "tool_fields.h"

#include <functional>

using verdict_test::row;

namespace
{
constexpr u64 CINVERDICT_GUID = 0x00000C0100000001ull;

// Three shots played in order, a sync point at the start, a camera and a
// sound, two participants; a nav point's table after it.
level_cinema_desc cinverdict_Desc()
{
    level_cinema_desc D;
    D.Name = "Opening";
    D.Duration = 6.0;
    D.Shots = {{"Wide", 1, 0, 600.0, 0.0}, {"Close", 2, 0, 600.0, 2.0}, {"Far", 3, 0, 600.0, 4.0}};
    level_cinema_sync S;
    S.Name = "Start";
    D.SyncPoints = {S};
    D.Actions = {level_CinemaAction(4, "Look", 0, 0, 2.0), level_CinemaAction(3, "Bang", 1, 0, 1.0)};
    D.Participants = {0x0000000100000002ull, 0x0000000100000003ull};
    D.Intro = D.Outro = level_CinemaTransition();
    return D;
}

std::vector<unsigned char> cinverdict_File(const level_cinema_desc& D)
{
    level_fixture_layer Layer;
    Layer.Objects = {level_Cinema(CINVERDICT_GUID, D), level_NavPoint(0x0000000100000009ull, {0, 0, 0}, 100.0, 0, 0)};
    dumkin_test::temp_dir Dir;
    const std::string Path = Dir.File("layer.export");
    EXPECT_TRUE(level_WriteExport(Path, Layer));
    return dumkin_test::ReadFileBytes(Path);
}

std::vector<unsigned char> cinverdict_Set(std::vector<unsigned char> Image, const char* pField, u32 Value)
{
    std::string Error;
    EXPECT_TRUE(tool_FieldsSetFirst(Image, "Cinema", pField,
                                    {u8(Value), u8(Value >> 8), u8(Value >> 16), u8(Value >> 24)}, Error))
        << Error;
    return Image;
}

level_cinema_desc cinverdict_With(const std::function<void(level_cinema_desc&)>& Change)
{
    level_cinema_desc D = cinverdict_Desc();
    Change(D);
    return D;
}
} // namespace

TEST(CinemaVerdict, CountsAndNumbers)
{
    const std::vector<unsigned char> Good = cinverdict_File(cinverdict_Desc());
    const std::vector<row> Rows = {
        {"as written", Good, true, ""},
        // Once it read the tables after it as participants and then past the
        // end of the file, which refused the whole level.
        {"participant count of 2147483647", cinverdict_Set(Good, "nParticipants:d", 0x7FFFFFFF), true,
         "nParticipants 2147483647 read as "},
        {"more participants than their table", cinverdict_Set(Good, "nParticipants:d", 5), true,
         "nParticipants 5, its table holds 2 lines: 2 read"},
        {"no shot", cinverdict_File(cinverdict_With([](level_cinema_desc& D) {
             D.Shots.clear();
             D.Actions.clear();
             D.SyncPoints.clear();
         })),
         true, "has no shot: it plays nothing"},
        {"initial shot 77 of 3", cinverdict_File(cinverdict_With([](level_cinema_desc& D) { D.InitialShot = 77; })),
         true, "InitialShot 77 of 3 shots: shot 0 is played first"},
        {"a shot whose next shot is itself",
         cinverdict_File(cinverdict_With([](level_cinema_desc& D) { D.Shots[1].NextShot = 1; })), true,
         "shot 1 leads back to shot 1 and the cinema would never end: it ends after shot 1"},
        {"shots in a ring", cinverdict_File(cinverdict_With([](level_cinema_desc& D) { D.Shots[2].NextShot = 0; })),
         true, "shot 2 leads back to shot 0"},
        {"a next shot past the list",
         cinverdict_File(cinverdict_With([](level_cinema_desc& D) { D.Shots[0].NextShot = 9; })), true,
         "shot 0's next shot 9 is outside 0..3: the cinema ends after it"},
        {"a sync point in no shot",
         cinverdict_File(cinverdict_With([](level_cinema_desc& D) { D.SyncPoints[0].Shot = 5; })), true,
         "sync point 0 names shot 5 of 3: it never fires"},
        {"an action in no shot",
         cinverdict_File(cinverdict_With([](level_cinema_desc& D) { D.Actions[1].Shot = 7; })), true,
         "action 1 names shot 7 of 3: it never runs"},
        // A slot of no kind: the game says what it does with it (the tool
        // once warned of its keys while the game said nothing).
        {"an action of type 999",
         cinverdict_File(cinverdict_With([](level_cinema_desc& D) { D.Actions[0].Type = 999; })), true,
         "action 0 (\"Look\") has type 999, none of the kinds 1 to 12: the slot holds no action, never runs and "
         "holds no shot"},
        // Times past any scene are held to ten minutes (1e30 s would hold the
        // player for good); a negative length is none.
        {"a total duration of 1e30 s", cinverdict_File(cinverdict_With([](level_cinema_desc& D) { D.Duration = 1e30; })),
         true, "\"Opening\": Duration 1e+30 is out of range, held to 600"},
        {"a shot starting at -1e30 s",
         cinverdict_File(cinverdict_With([](level_cinema_desc& D) { D.Shots[1].Time = -1e30; })), true,
         "\"Opening\": Shot1\\Time -1e+30 is out of range, held to 0"},
        {"a shot's most time of 1e30 s",
         cinverdict_File(cinverdict_With([](level_cinema_desc& D) { D.Shots[2].MaxTime = 1e30; })), true,
         "\"Opening\": Shot2\\MaxTime 1e+30 is out of range, held to 600"},
        {"a sync point 1e30 s into its shot",
         cinverdict_File(cinverdict_With([](level_cinema_desc& D) { D.SyncPoints[0].Offset = 1e30; })), true,
         "\"Opening\": SyncPoint0\\Offset 1e+30 is out of range, held to 600"},
        {"a camera held 1e30 s",
         cinverdict_File(cinverdict_With([](level_cinema_desc& D) { D.Actions[0].Duration = 1e30; })), true,
         "\"Opening\": Action0\\Duration 1e+30 is out of range, held to 600"},
        {"an action starting at -1e30 s",
         cinverdict_File(cinverdict_With([](level_cinema_desc& D) { D.Actions[1].Offset = -1e30; })), true,
         "\"Opening\": Action1\\Offset -1e+30 is out of range, held to -600"},
        {"an intro of 1e30 s (no skip runs in it)",
         cinverdict_File(cinverdict_With([](level_cinema_desc& D) { D.Intro.Duration = 1e30; })), true,
         "\"Opening\": Action-1\\Duration 1e+30 is out of range, held to 600"},
        {"cut inside the cinema", verdict_test::Cut(Good, Good.size() / 2), false, ""},
    };
    g_ObjMgr.Kill();
    g_ObjMgr.Init();
    cinema_InstallBehaviour();
    g_ObjMgr.DestroyObject(g_ObjMgr.CreateObject(CINEMA_TYPE, 0)); // the manager's first sizing line, before the rows
    // Dumped cinemas build back with their own counts: no byte-for-byte round trip here.
    verdict_test::Table(
        "cinema", ".export", Rows,
        [](const std::string& Path, const std::vector<unsigned char>&) {
            // The level loader's walk: the cinema's table, then every table after it.
            bin_in In;
            if (!In.OpenFile(Path.c_str()))
                return false;
            std::vector<guid> Made;
            while (In.ReadHeader())
            {
                const bool bCinema = In.GetHeaderName() && q_stricmp(In.GetHeaderName(), "Cinema") == 0;
                for (s32 r = 0; r < In.GetHeaderValue() && In.ReadFields(); r++)
                    if (bCinema)
                        if (cinema* p = cinema::Lock(g_ObjMgr.CreateObject(CINEMA_TYPE, 0)))
                        {
                            Made.push_back(p->GetGuid());
                            p->OnImport(In);
                        }
            }
            for (guid G : Made)
                g_ObjMgr.DestroyObject(G);
            return !In.IsCutShort();
        },
        false);
    g_ObjMgr.Kill();
}
