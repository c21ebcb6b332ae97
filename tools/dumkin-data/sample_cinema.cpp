// Sample part "world_cinema": the hamlet's opening cinema "Hamlet Opening",
// which the globals object starts when the level opens. Cinematic, with the
// letterbox bars, skippable, a short fade in from black and a fade out:
// shot 0 rides the room's camera path; shot 1 is a close up of the guard,
// who taunts and says his line (the dialogue package "DX_Hamlet.audiopkg",
// its identifier the subtitle key the hud part writes; spoken by espeak-ng
// when this machine has it, else a murmuring tone); in shot 2 the gate by
// the back wall opens to a music sting (the music part's victory stinger)
// with the spark fountain, a camera shake, the player put back at his start
// and an AI message "OpeningDone" to the globals. It runs after the parts
// that place the camera path, the guard, the gate, the effects, the start
// volumes and the globals object.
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
const char* const CINEMA_SAMPLE_LINE = "HAMLET_OPENING_LINE";
const char* const CINEMA_SAMPLE_LINE_TEXT = "Halt, stranger! Nobody passes the hamlet gate unseen.";
const char* const CINEMA_SAMPLE_STING = "Hamlet_Victory";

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

    level_cinema_action Ride = level_CinemaAction(4, "Ride The Loop", 0, 0, 4.0);
    Ride.FinishShot = true;
    Ride.Keys = {{"CameraType", level_CinemaInt(0)}, {"Target", level_CinemaGuid(C.Path)}};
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

    // The gate by the back wall, seen from the room.
    D.Actions.push_back(level_CinemaStillCamera("Gate Wide", 2, 3, 4.0, C.Gate, level_CinemaVec(0, 150, 0),
                                              level_CinemaVec(-150, 180, 440)));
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
    D.Participants = {C.Guard};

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
    {
        if (O.Type == "Globals")
            pGlobals = &O;
        if (O.Type == "CameraPath" && !Cast.Path)
            Cast.Path = O.Guid; // the loop round the room
    }
    if (!Cast.Path || !Cast.Guard || !Cast.Gate || !Cast.Sparks || !Cast.Start || !Cast.StartFacing || !pGlobals)
        return sample_PartFail("world_cinema: the camera path, the guard, the gate, the spark fountain, the start "
                               "volumes or the globals object is missing");
    if (!samplecin_DialoguePackage(C))
        return false;
    Town.Objects.push_back(level_Cinema(CINEMA_SAMPLE_GUID, samplecin_Opening(Cast)));
    // The globals object names it as the level's opening cinema: the level
    // opens with it.
    for (level_fixture_field& F : pGlobals->Fields)
        if (F.Text == "OpeningCinema:g")
            F = level_FieldGuid("OpeningCinema", CINEMA_SAMPLE_GUID);
    return true;
}

sample_part s_CinemaSamplePart("world_cinema", samplecin_Build);
} // namespace
