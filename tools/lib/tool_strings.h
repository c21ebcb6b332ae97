// String table files for the data tools and test fixtures: build the file
// image from entries (keys upper-cased and sorted as lookups need them), read
// a file back through the engine's own reader, and convert to and from JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct tool_string_entry
{
    std::string Key;     // ASCII, 1..63 characters; stored upper case
    std::u16string Text;
    std::u16string Alt;  // the alternative ("extra") text
};

// The file image: count, offsets, then key, text and alternative text per
// entry in UTF-16LE, sorted by upper-cased key in code-unit order. False (with
// Error) for an empty, over-long or non-ASCII key, a key given twice, or a
// text holding a zero unit.
bool tool_StringsBuild(const std::vector<tool_string_entry>& Entries, std::vector<std::uint8_t>& Image,
                       std::string& Error);
bool tool_StringsWrite(const char* pFileName, const std::vector<tool_string_entry>& Entries, std::string& Error);

// Reads a table through the engine's reader (which checks the layout); the
// entries come back in file order.
bool tool_StringsRead(const char* pFileName, std::vector<tool_string_entry>& Entries, std::string& Error);

// JSON form: {"entries": [{"key": "IDS_DONE", "text": "Done", "alt": ""}, ...]}
// with UTF-8 texts; "alt" may be left out.
bool tool_StringsFromJson(const nlohmann::ordered_json& Json, std::vector<tool_string_entry>& Entries,
                          std::string& Error);
nlohmann::ordered_json tool_StringsToJson(const std::vector<tool_string_entry>& Entries);

// UTF-8 <-> UTF-16. FromUtf8 fails on malformed input; ToUtf8 writes U+FFFD
// for an unpaired surrogate.
bool tool_Utf8ToUtf16(const std::string& In, std::u16string& Out);
std::string tool_Utf16ToUtf8(const std::u16string& In);
