// Binary field files as a plain model for the data tools and tests: parse any
// file image (native or byte-swapped) into headers, records and fields,
// convert to and from JSON, and build the exact image back. Unlike bin_out,
// the builder writes exactly what the model holds (string order, stored
// next-header offsets, odd records), so tests can also make broken files.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "q_types.h"

struct tool_fields_field
{
    u32 Text = 0;          // string index
    std::vector<u8> Data;  // in little-endian order
};

struct tool_fields_record
{
    u32 Reserved = 0;
    bool bRaw = false;     // fields did not tile the record: Raw holds its bytes
    std::vector<u8> Raw;
    std::vector<tool_fields_field> Fields;
};

struct tool_fields_header
{
    u32 Name = 0;
    u32 Value = 0;
    bool bHasNext = false; // Next as stored; otherwise computed when built
    u32 Next = 0;
    u32 Reserved = 0;
    std::vector<tool_fields_record> Records;
    std::vector<u8> Tail;  // bytes after the last whole record of the block
};

struct tool_fields_file
{
    bool bSwapped = false;
    u32 Reserved = 0;
    bool bHasCounts = false; // StringCount / StringBytes as stored (else computed)
    u32 StringCount = 0;
    u32 StringBytes = 0;
    std::vector<std::string> Strings;
    std::vector<tool_fields_header> Headers;
    std::vector<u8> Tail; // bytes after the last header too few to hold another

    // Appends (or finds, without regard to case) a string; returns its index.
    u32 Intern(const std::string& Text);
};

// Parses a file image; false with a message when it is not a field file.
bool tool_FieldsParse(const u8* pData, size_t Size, tool_fields_file& File, std::string& Error);
// The file image, native or byte-swapped.
std::vector<u8> tool_FieldsBuild(const tool_fields_file& File, bool bSwapped);
// Fixtures: the image with the field FieldText ("nParticipants:d") of the
// first record under the first header named Header holding Data (the same
// size); false with a message when there is no such field.
bool tool_FieldsSetFirst(std::vector<u8>& Image, const std::string& Header, const std::string& FieldText,
                         const std::vector<u8>& Data, std::string& Error);

// Field data as values by the letters of the field text, when they describe
// the data exactly; otherwise false.
bool tool_FieldsDecode(const std::string& Text, const std::vector<u8>& Data, nlohmann::ordered_json& Values);
bool tool_FieldsEncode(const std::string& Text, const nlohmann::ordered_json& Values, std::vector<u8>& Data,
                       std::string& Error);
// Reverses each `d`, `f` and `g` word of field data by the field text's letters.
void tool_FieldsSwapData(const std::string& Text, std::vector<u8>& Data);

nlohmann::ordered_json tool_FieldsToJson(const tool_fields_file& File);
bool tool_FieldsFromJson(const nlohmann::ordered_json& Json, tool_fields_file& File, std::string& Error);
// Plain text listing of every header, record and field.
std::string tool_FieldsToText(const tool_fields_file& File);

// The game's verdict: runs the engine's reader (bin_in) over the image, every
// header of the chain and every record of each header's block, as a level
// load would. A byte-swapped image is judged in native byte order. True when
// the reader accepts it; otherwise false with the reader's reason.
bool tool_FieldsCheck(const std::vector<u8>& Image, std::string& Reason);

std::string tool_HexEncode(const std::vector<u8>& Bytes);
bool tool_HexDecode(const std::string& Text, std::vector<u8>& Bytes);
