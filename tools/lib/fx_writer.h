// Writer, reader and JSON form of effect definition files (".fxo"). Used by
// the dumkin-data "fx" commands, the sample data and the tests.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "q_types.h"

// One controller or element record: its words, word 0 (the length) included;
// the writer sets word 0 from the size.
struct tool_fx_record
{
    std::string Type;
    std::vector<u32> Words;

    void SetF(size_t i, f32 v);
    void SetU(size_t i, u32 v);
    void SetS(size_t i, s32 v) { SetU(i, static_cast<u32>(v)); }
    f32 F(size_t i) const;
};

struct tool_fx_file
{
    u32 Flags = 0;
    u32 ValueCount = 0;
    u32 RunTime[7] = {0, 0, 0, 0, 0, 0, 0};  // words 6..12 as stored
    std::vector<u32> Tables;                 // C + E + 2T words as stored (zeros when short)
    std::vector<tool_fx_record> Controllers;
    std::vector<tool_fx_record> Elements;
    std::vector<std::pair<std::string, std::string>> Textures;
    std::vector<u32> BlockTail;  // words after the records
    std::vector<u8> StringTail;  // bytes after the names, inside the string section
    std::vector<u8> FileTail;    // bytes after the string section (the game reads none of them)
};

// A controller record: K key times, then Outputs x K keys of WordsPerKey floats.
tool_fx_record tool_FxController(const char* pType, s32 Outputs, s32 Before, s32 After, f32 Start, f32 End,
                                 s32 FirstOutput, const std::vector<f32>& KeyTimes, const std::vector<f32>& KeyData);
// An element record of Words words: constants scale 1, rotation 0, translation 0,
// colour 1; no bindings; start 0, end End; texture 0; depth test on.
tool_fx_record tool_FxElement(const char* pType, size_t Words, f32 End = 1.0f);
// The image of a one-element effect for tests: an emitter of element type
// pType emitting Particles white particles of Life seconds until End (the
// default never ends by itself), with no picture of its own ("none.qbmp").
std::vector<u8> tool_FxTestEmitter(const char* pType = "SPEMITTER", f32 End = 1e9f, s32 Particles = 10,
                                   f32 Life = 1.0f);

std::vector<u8> tool_FxWrite(const tool_fx_file& F);
bool tool_FxRead(const u8* pData, size_t Size, tool_fx_file& F, std::string& Error);
nlohmann::ordered_json tool_FxToJson(const tool_fx_file& F);
bool tool_FxFromJson(const nlohmann::ordered_json& J, tool_fx_file& F, std::string& Error);
std::string tool_FxToText(const tool_fx_file& F);
