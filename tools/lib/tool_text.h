// Typed text property files for the data tools: check a file with the
// reader's own error texts, rewrite it through the writer, and dump it as
// text or JSON.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// One section as read: name, record count (-1 when the header has none),
// the declared fields with their type letters, and the records' values (per
// record, per field, one JSON value per letter: numbers, strings, GUIDs as
// "HHHHHHHH:LLLLLLLL").
struct tool_text_section
{
    std::string Name;
    int Count = -1;
    std::vector<std::string> FieldNames;
    std::vector<std::string> FieldTypes;
    std::vector<std::vector<nlohmann::ordered_json>> Records;
};

// Reads every section and record of a file (named, or a block of text when
// pText is given). Errors carry the reader's own message texts as
// "FILE(LINE): message"; false when there was any.
bool tool_TextRead(const char* pFileName, std::vector<tool_text_section>& Sections, std::vector<std::string>& Errors);
bool tool_TextReadMemory(const std::string& Text, std::vector<tool_text_section>& Sections,
                         std::vector<std::string>& Errors);

// Writes sections through the engine's writer; false when the file cannot be
// created or a value does not fit its letter.
bool tool_TextWrite(const char* pFileName, const std::vector<tool_text_section>& Sections, std::string& Error);

nlohmann::ordered_json tool_TextToJson(const std::vector<tool_text_section>& Sections);
// The sections of the JSON form tool_TextToJson gives; false with the reason
// when the JSON does not have that form (a record's values are checked
// against the letters when written).
bool tool_TextFromJson(const nlohmann::ordered_json& J, std::vector<tool_text_section>& Sections, std::string& Error);
std::string tool_TextToListing(const std::vector<tool_text_section>& Sections);
