// Contributions to the sample data folder: each game area adds its own files
// and level objects from its own file with a static sample_part record, so the
// sample builder does not grow one function per area.
#pragma once

#include <array>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "fx_writer.h"
#include "level_ai.h"
#include "level_fixture.h"
#include "level_music.h"
#include "sound_kit.h"

// The hamlet's opening cinema "Hamlet Opening" (the "world_cinema" part
// places it; the "world_ai" part's links wait for its end).
constexpr u64 SAMPLE_OPENING_CINEMA_GUID = 0x0000C1E500000001ull;

struct sample_context
{
    std::filesystem::path Root;     // the data folder
    std::filesystem::path LevelDir; // Root/Levels/<level>: every file under it goes into the level archive
    level_fixture* pLevel = nullptr; // the sample level, written after every part has run
    int Scale = 1;                   // --scale: the level's objects are copied this many times once the parts have run
    // Files outside the level folder to put in the "Common" archive: archive name ("common\\x\\y.qbmp") and path.
    std::vector<std::pair<std::string, std::filesystem::path>> CommonFiles;
    // Files of the "Audio" archive ("Audio\\x.audiopkg") and their paths.
    std::vector<std::pair<std::string, std::filesystem::path>> AudioFiles;
    // Sounds other parts add to the sound-effect sets the "sounds" part writes
    // (parts named before it): the set's file ("SFX_Player.audiopkg") and the sounds.
    std::vector<std::pair<std::string, std::vector<soundkit_sound>>> ExtraSounds;
    // Lines other parts have said in the level's dialogue package "DX_Hamlet.audiopkg"
    // (the "world_cinema" part writes it; parts named before it): identifier and text.
    std::vector<std::pair<std::string, std::string>> DialogueLines;
};

typedef bool (*sample_part_fn)(sample_context& Context);

struct sample_part
{
    const char* pName; // parts run in name order
    sample_part_fn pFunc;
    sample_part* pNext;

    sample_part(const char* Name, sample_part_fn Func);
};

// Runs every registered part in name order; false (with a line on stderr) when one fails.
bool sample_RunParts(sample_context& Context);

// Helpers shared by the parts: write a text file (creating its folder), report a failure.
bool sample_PartWriteText(const std::filesystem::path& Path, const std::string& Text);
bool sample_PartFail(const std::string& What);
// Adds entries to a string table file (replacing entries of the same key).
struct tool_string_entry;
bool sample_PartAddStrings(const std::filesystem::path& Path, const std::vector<tool_string_entry>& Add);
// The GUID of the layer's object of that type and name ("Name" field), 0 when none.
u64 sample_FindObject(const level_fixture_layer& Layer, const std::string& Type, const std::string& Name);

// The creatures' sounds a creature sound set ("SFX_Goblins.audiopkg") holds;
// empty for any other file.
std::vector<soundkit_sound> sample_CreatureSetSounds(const std::string& File);

// A line of text as espeak-ng says it (mono, the sound kit's rate), made in
// Scratch; false when the program is not here or fails.
bool sample_SpeakLine(const std::string& Text, const std::filesystem::path& Scratch, std::vector<int16_t>& Out);
// Without a speech program: the line as a voice in syllables, as long as
// the text takes to say (the sound kit's babble) at the speaker's pitch, so
// a line is still heard as speech where it is said.
std::vector<int16_t> sample_MurmurLine(const std::string& Text, float Pitch = 1.0f);
// The voice pitch of a line by its speaker, read from its identifier: the
// hero's lines ("WEMBLE_...") higher, the mayor's ("MAYOR_...") lower, the
// rest at 1.
float sample_LinePitch(const std::string& Id);
// Whether the ffmpeg program runs here (movies are left out without it; the
// game then shows text cards or the still title).
bool sample_HaveFfmpeg();
// Encodes a movie with ffmpeg: Inputs are its input switches (lavfi sources),
// the output an mpeg4 AVI with 16-bit PCM sound that the movie player opens
// under its ".bik" name. False with a line on stderr.
bool sample_EncodeMovie(const std::string& Inputs, const std::filesystem::path& Out);

// Runs one registered part by name into Context (a level other than the
// sample's that wants the same room, player and so on); false (with a line on
// stderr) when it fails or no part has that name.
bool sample_RunPart(const char* pName, sample_context& Context);

// Starts a level of its own in Root/Levels/Name beside the sample level: one
// layer named after it with the sample room and player (their parts run
// into its folder) and the player's pictures copied from the sample level
// (which must be written first). False (with a line on stderr) on failure.
bool sample_StartLevel(const std::filesystem::path& Root, const std::string& Name, level_fixture& Level);
// Adds the sample's camera modifier (the hamlet's tuning for its hero) to the
// level's first layer as a volume round everything the level places, so the
// chase camera keeps its distance from him all over the level.
void sample_AddCameraModifier(level_fixture& Level);
// Writes the archive of Root/Levels/Name under the name's first
// GAME_LEVEL_ARCHIVE_CHARS letters, as the level load mounts it.
bool sample_LevelArchive(const std::filesystem::path& Root, const std::string& Name);
// The story levels of tools/lib/level_story (each started as above) with
// their chapters' information files in "common/strings" for ENG and FRE,
// which go to CommonFiles; their archives are written too.
bool sample_BuildStoryLevels(const std::filesystem::path& Root, const std::filesystem::path& Source,
                             std::vector<std::pair<std::string, std::filesystem::path>>& CommonFiles);

// What the hero says as he arrives in a level outside the story (the
// "lines" part writes it into the level's dialogue package and subtitle
// tables); empty for a level that says nothing.
std::string sample_ArrivalLine(const std::string& Level);
// Places his arrival: a volume round his start (VolumeGuid) in Layer and a
// link in AI that says the line a second after he first stands in it, as
// a plain sound with its subtitle. False (with a line on stderr) for a
// level that says nothing.
bool sample_AddArrival(const std::string& Level, const std::array<f64, 3>& Start, u64 VolumeGuid,
                       level_fixture_layer& Layer, level_ai_desc& AI);

// The hamlet's music logic (its five suites, ambient first, the victory
// stinger after half a second of combat) under the object name Name; the
// "music" part writes the suites' packages.
level_music_logic_desc sample_HamletMusicLogic(const std::string& Name);
// The Wilds' music logic: its own ambient suite, then the hamlet's combat
// music and stingers.
level_music_logic_desc sample_WildsMusicLogic(const std::string& Name);

// The second level, "Wilds", in Root/Levels/Wilds with its archive: the
// room and the player as the sample level has them, and the creatures'
// level. The creatures' shared files go to Root/common and into CommonFiles.
bool sample_BuildWilds(const std::filesystem::path& Root,
                       std::vector<std::pair<std::string, std::filesystem::path>>& CommonFiles);

// The sample's fountain of sparks (thrown up to MaxRise cm a second, falling
// back) in three colours over their life, as ARGB.
tool_fx_file sample_SparksEffect(const u32 (&Colors)[3], f32 MaxRise);

// The boss arenas, levels of their own after the hamlet: each is the hamlet's
// room, sky, lights, nav points, music and player start (its folder a copy of
// Hamlet's) with its fight's objects, and its archive. ArenaLevels lists their
// names in "LevelList.txt" order.
const std::vector<const char*>& sample_ArenaLevels();
bool sample_BuildArenas(const std::filesystem::path& Root, const level_fixture& Hamlet,
                        const std::filesystem::path& HamletDir);
