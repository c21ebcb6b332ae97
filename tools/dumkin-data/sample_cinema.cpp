// Sample part "world_cinema": the hamlet's opening cinema "Hamlet Opening",
// which the globals object starts when the level opens. Cinematic, with the
// letterbox bars, skippable, a short fade in from black and a fade out:
// shot 0 flies its own path, a half circle round the room's middle below
// the mist, looking down at the hamlet and clear of the tree's crown; shot 1 is a
// close up of the guard, who taunts and says his line (the dialogue package
// "DX_Hamlet.audiopkg", its identifier the subtitle key the hud part writes;
// spoken by espeak-ng when this machine has it, else a murmuring tone), a
// calm piece of the hamlet's ambient suite under it; in shot 2, seen from
// high over the player's start, the mayor and the player below the
// picture, the gate by the near wall opens, its whole rise in the picture, to a music sting (the music
// part's victory stinger) with the spark fountain, a camera shake, the
// player put back at his start and an AI message "OpeningDone" to the
// globals. It runs after the parts that place the guard, the gate, the
// effects, the start volumes and the globals object.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "level_ai.h"
#include "level_cinema.h"
#include "level_world2.h"
#include "sample_part.h"
#include "tool_wav.h"

namespace
{
namespace fs = std::filesystem;

constexpr u64 CINEMA_SAMPLE_GUID = SAMPLE_OPENING_CINEMA_GUID;
constexpr u64 CINEMA_SAMPLE_FLIGHT_GUID = SAMPLE_OPENING_CINEMA_GUID + 1;
const char* const CINEMA_SAMPLE_LINE = "HAMLET_OPENING_LINE";
const char* const CINEMA_SAMPLE_LINE_TEXT = "Halt, stranger! Nobody passes the hamlet gate unseen.";
const char* const CINEMA_SAMPLE_STING = "Hamlet_Victory";
// A calm piece of the ambient suite, in its key: the guard's nearness turns
// the level's own music to silence five seconds in (the music logic's
// pre-combat), so the cinema carries its music from the guard's line to the
// sting itself.
const char* const CINEMA_SAMPLE_SCORE = "Hamlet_Ambient_2";

// The GUID of the first object of that type and name in the level's layers, 0 when none.
u64 samplecin_Find(const level_fixture& Level, const std::string& Type, const std::string& Name)
{
    for (const level_fixture_layer& L : Level.Layers)
        if (const u64 G = sample_FindObject(L, Type, Name))
            return G;
    return 0;
}

// The dialogue package the level loads after its name ("DX_Hamlet.audiopkg").
bool samplecin_DialoguePackage(sample_context& C)
{
    const fs::path Dir = C.Root / "common" / "Audio";
    std::error_code Ec;
    fs::create_directories(Dir, Ec);
    // The opening's line, then the lines other parts say in the level (the conversations').
    std::vector<std::pair<std::string, std::string>> Lines = {{CINEMA_SAMPLE_LINE, CINEMA_SAMPLE_LINE_TEXT}};
    Lines.insert(Lines.end(), C.DialogueLines.begin(), C.DialogueLines.end());
    std::vector<std::vector<int16_t>> Recordings(Lines.size());
    std::vector<soundkit_sound> Sounds;
    bool bSpoken = true;
    for (size_t i = 0; i < Lines.size(); i++)
    {
        if (!sample_SpeakLine(Lines[i].second, Dir, Recordings[i]))
        {
            bSpoken = false;
            Recordings[i] = sample_MurmurLine(Lines[i].second, sample_LinePitch(Lines[i].first));
        }
        Sounds.push_back({Lines[i].first.c_str(), SOUNDKIT_GROWL});
        Sounds.back().pRecording = &Recordings[i];
    }
    audiopkg_package Package;
    std::string Error;
    const fs::path Path = Dir / "DX_Hamlet.audiopkg";
    if (!soundkit_Package(Sounds, Package, Error) || !audiopkg_Write(Path.string().c_str(), Package, Error))
        return sample_PartFail("world_cinema: DX_Hamlet.audiopkg: " + Error);
    C.AudioFiles.push_back({"Audio\\DX_Hamlet.audiopkg", Path});
    std::printf("sample: the level's lines are %s\n", bSpoken ? "spoken by espeak-ng" : "babbled (no espeak-ng)");
    return true;
}

// The objects the cinema names.
struct samplecin_cast
{
    u64 Path = 0, Guard = 0, Gate = 0, Sparks = 0, Start = 0, StartFacing = 0;
};

// Shot 0's flight: seven keys on a half circle of radius 450 round the
// room's middle, 380 up (below the mist at 400), from the north-west by the
// north and the east to the south-east, the camera always turned to a point
// 150 above the middle (the volume the player faces from his start). The
// half circle leaves out the west, where the tree's crown stands (centre
// -520, 300, 250, reaching 152 out: at least 1.1 m from the camera and
// behind it), and the south, where the stone pillar by the gate rises
// (x 88 to 178, z -511 to -421, 450 high).
level_fixture_object samplecin_Flight(u64 LookAt)
{
    std::vector<f64> Points;
    for (s32 k = 0; k < 7; k++)
    {
        const f64 a = (-40.0 + 30.0 * k) * 3.14159265358979 / 180.0;
        Points.insert(Points.end(), {450.0 * std::sin(a), 380.0, 450.0 * std::cos(a)});
    }
    level_fixture_object O = level_CameraPath(CINEMA_SAMPLE_FLIGHT_GUID, Points, false);
    O.Fields.push_back(level_FieldGuid("LookatGuid", LookAt));
    O.Fields.push_back(level_FieldFloats("LookatOffset", {0, 150, 0}));
    O.Fields.push_back(level_FieldInt("Lookspring", 1));
    return O;
}

level_cinema_desc samplecin_Opening(const samplecin_cast& C)
{
    level_cinema_desc D;
    D.Name = "Hamlet Opening";
    D.Flags = {{"Cinematic", 1},     {"Letterbox", 1},     {"Skippable", 1},  {"PopAtEnd", 1},
               {"HasIntroTrans", 1}, {"HasOutroTrans", 1}, {"Repeatable", 0}, {"SubtitleInBox", 0}};
    D.Duration = 12.0;
    for (s32 i = 0; i < 3; i++)
    {
        level_cinema_shot S;
        S.Name = i == 0 ? "Over The Hamlet" : i == 1 ? "The Guard" : "The Gate";
        S.NextShot = i + 1;
        S.SkipShot = 3;
        S.Time = 4.0 * i;
        D.Shots.push_back(S);
    }
    // Sync points: each shot's start, the line half a second into shot 1,
    // the gate's effects a second into shot 2.
    const struct
    {
        const char* pName;
        s32 Shot;
        f64 Offset;
    } Syncs[] = {{"Shot 0 Start", 0, 0.0}, {"Shot 1 Start", 1, 0.0}, {"Guard Speaks", 1, 0.5},
                 {"Shot 2 Start", 2, 0.0}, {"Gate Moving", 2, 1.0}};
    for (const auto& s : Syncs)
    {
        level_cinema_sync S;
        S.Name = s.pName;
        S.Shot = s.Shot;
        S.Offset = s.Offset;
        S.AbsoluteTimeStart = 4.0 * s.Shot + s.Offset;
        D.SyncPoints.push_back(S);
    }

    level_cinema_action Ride = level_CinemaAction(4, "Fly Over The Hamlet", 0, 0, 4.0);
    Ride.FinishShot = true;
    Ride.Keys = {{"CameraType", level_CinemaInt(0)}, {"Target", level_CinemaGuid(C.Path)},
                 {"StartFOV", level_CinemaFloat(1.3)}, {"EndFOV", level_CinemaFloat(1.3)}};
    D.Actions.push_back(Ride);

    // A close up on the guard's head and shoulders.
    D.Actions.push_back(level_CinemaStillCamera("Guard Close Up", 1, 1, 4.0, C.Guard, level_CinemaVec(0, 150, 0),
                                              level_CinemaVec(0, 165, 250)));
    level_cinema_action Taunt = level_CinemaAction(2, "Guard Taunts", 1, 1, 3.0);
    Taunt.Keys = {{"Character", level_CinemaGuid(C.Guard)},
                  {"AnimName", level_CinemaText("GG_Taunt")},
                  {"Length", level_CinemaFloat(3.0)},
                  {"AnimatedInPlace", level_CinemaInt(0)},
                  {"Loops", level_CinemaInt(0)}};
    D.Actions.push_back(Taunt);
    level_cinema_action Line = level_CinemaAction(5, "Guard's Line", 1, 2, 3.0);
    Line.FinishShot = true;
    Line.Keys = {{"Speaker", level_CinemaGuid(C.Guard)}, {"Sample", level_CinemaText(CINEMA_SAMPLE_LINE)}};
    D.Actions.push_back(Line);
    // From the guard's line until it fades out under the sting.
    level_cinema_action Score = level_CinemaAction(11, "Score", 1, 2, 4.6);
    Score.Keys = {{"Music", level_CinemaText(CINEMA_SAMPLE_SCORE)}};
    D.Actions.push_back(Score);

    // The gate by the near wall (300 wide, 200 high, rising 200), seen from
    // 3.8 m up behind the player's start, 5 m off, at a wide angle (1.4
    // radians across): the picture between the letterbox bars holds it from
    // the floor to the top of its rise, the player (at his start) and the
    // mayor (by the well, west of it) below the picture, the stone pillar
    // east of the gate at its right.
    level_cinema_action Wide = level_CinemaStillCamera("Gate Wide", 2, 3, 4.0, C.Gate, level_CinemaVec(0, 240, 0),
                                                       level_CinemaVec(-80, 380, 490));
    Wide.Keys["StartFOV"] = Wide.Keys["EndFOV"] = level_CinemaFloat(1.4);
    D.Actions.push_back(Wide);
    level_cinema_action Open = level_CinemaAction(9, "Gate Opens", 2, 3, 2.0);
    Open.Keys = {{"Object", level_CinemaGuid(C.Gate)},
                 {"AnimName", level_CinemaText("open")},
                 {"HideWhenDone", level_CinemaInt(0)},
                 {"SetToEndOnSkip", level_CinemaInt(1)}};
    D.Actions.push_back(Open);
    level_cinema_action Sting = level_CinemaAction(11, "Sting", 2, 4, 2.5);
    Sting.Keys = {{"Music", level_CinemaText(CINEMA_SAMPLE_STING)}};
    D.Actions.push_back(Sting);
    level_cinema_action Sparks = level_CinemaAction(12, "Sparks", 2, 4, 0.0);
    Sparks.Keys = {{"FxObject", level_CinemaGuid(C.Sparks)}, {"Expire", level_CinemaFloat(2.0)}};
    D.Actions.push_back(Sparks);
    level_cinema_action Shake = level_CinemaAction(8, "Shake", 2, 4, 0.8);
    Shake.Keys = {{"FXType", level_CinemaInt(0)}, {"Magnitude", level_CinemaFloat(0.25)}};
    D.Actions.push_back(Shake);
    level_cinema_action Back = level_CinemaAction(6, "Player To The Start", 2, 3, 0.0);
    Back.Keys = {{"Object", level_CinemaGuid(LEVEL_AI_PLAYER_GUID)},
                 {"Location", level_CinemaGuid(C.Start)},
                 {"Facing", level_CinemaGuid(C.StartFacing)}};
    D.Actions.push_back(Back);
    level_cinema_action Done = level_CinemaAction(10, "Opening Done", 2, 4, 0.0);
    Done.Keys = {{"TriggerName", level_CinemaText("OpeningDone")}};
    D.Actions.push_back(Done);
    // The player takes part too: the cinema holds him (his input is off)
    // until it ends or is skipped, so he cannot run, swing or lock on
    // while the camera tours the hamlet.
    D.Participants = {C.Guard, LEVEL_AI_PLAYER_GUID};

    // A tenth of a second from black into the first shot (short, so a
    // player's skip in the first frames counts), a second to black at the end.
    D.Intro = level_CinemaTransition();
    D.Intro.Duration = 0.1;
    D.Intro.Keys["FXType"] = level_CinemaInt(1);
    D.Intro.Keys["Fadeout"] = level_CinemaInt(0);
    D.Outro = level_CinemaTransition();
    D.Outro.Duration = 1.0;
    D.Outro.Keys["FXType"] = level_CinemaInt(1);
    D.Outro.Keys["Fadeout"] = level_CinemaInt(1);
    return D;
}

bool samplecin_Build(sample_context& C)
{
    if (!C.pLevel || C.pLevel->Layers.empty())
        return sample_PartFail("world_cinema: the sample level has no layer");
    samplecin_cast Cast;
    Cast.Guard = samplecin_Find(*C.pLevel, "NPC", "SampleGoblinGuard");
    Cast.Gate = samplecin_Find(*C.pLevel, "RigidInstance", "Gate");
    Cast.Sparks = samplecin_Find(*C.pLevel, "FXObject", "SparkFountain");
    Cast.Start = samplecin_Find(*C.pLevel, "Volume", "PlayerStart");
    Cast.StartFacing = samplecin_Find(*C.pLevel, "Volume", "PlayerStartFacing");
    level_fixture_layer& Town = C.pLevel->Layers[0];
    level_fixture_object* pGlobals = nullptr;
    for (level_fixture_object& O : Town.Objects)
        if (O.Type == "Globals")
            pGlobals = &O;
    if (!Cast.Guard || !Cast.Gate || !Cast.Sparks || !Cast.Start || !Cast.StartFacing || !pGlobals)
        return sample_PartFail("world_cinema: the guard, the gate, the spark fountain, the start volumes or the "
                               "globals object is missing");
    if (!samplecin_DialoguePackage(C))
        return false;
    // The globals object names it as the level's opening cinema: the level
    // opens with it. (Before the cinema and its path join the layer, whose
    // storage they may move.)
    for (level_fixture_field& F : pGlobals->Fields)
        if (F.Text == "OpeningCinema:g")
            F = level_FieldGuid("OpeningCinema", CINEMA_SAMPLE_GUID);
    Cast.Path = CINEMA_SAMPLE_FLIGHT_GUID;
    Town.Objects.push_back(level_Cinema(CINEMA_SAMPLE_GUID, samplecin_Opening(Cast)));
    Town.Objects.push_back(samplecin_Flight(Cast.StartFacing));
    return true;
}

sample_part s_CinemaSamplePart("world_cinema", samplecin_Build);
} // namespace
