// Contributions to the sample data folder: each game area adds its own files
// and level objects from its own file with a static sample_part record, so the
// sample builder does not grow one function per area.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "fx_writer.h"
#include "level_fixture.h"
#include "sound_kit.h"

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

// A line of text as espeak-ng says it (mono, the sound kit's rate), made in
// Scratch; false when the program is not here or fails.
bool sample_SpeakLine(const std::string& Text, const std::filesystem::path& Scratch, std::vector<int16_t>& Out);
// Without a speech program: three seconds of a low tone that rises and falls
// in syllables, so a line is still heard where it is said.
std::vector<int16_t> sample_MurmurLine();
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
// Writes the archive of Root/Levels/Name under the name's first eight letters.
bool sample_LevelArchive(const std::filesystem::path& Root, const std::string& Name);
// The story levels of tools/lib/level_story (each started as above) with
// their chapters' information files in "common/strings" for ENG and FRE,
// which go to CommonFiles; their archives are written too.
bool sample_BuildStoryLevels(const std::filesystem::path& Root, const std::filesystem::path& Source,
                             std::vector<std::pair<std::string, std::filesystem::path>>& CommonFiles);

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
