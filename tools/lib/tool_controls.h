// Control-map settings files ("WembleControlSetup3.bin") for the data tools:
// build from slot ids, read back strictly, and convert to and from JSON.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

constexpr int TOOL_CONTROLS_SLOTS = 83;

// The file image: the count, then one 32-bit id per slot (little-endian).
void tool_ControlsBuild(const std::vector<std::int32_t>& Ids, std::vector<std::uint8_t>& Image);
bool tool_ControlsWrite(const char* pFileName, const std::vector<std::int32_t>& Ids, std::string& Error);
// Reads a whole image: the count must be 0..83 and the file exactly as long
// as it says; ids other than 0 and 91..395 are errors.
bool tool_ControlsParse(const std::vector<std::uint8_t>& Image, std::vector<std::int32_t>& Ids, std::string& Error);
bool tool_ControlsRead(const char* pFileName, std::vector<std::int32_t>& Ids, std::string& Error);

// {"slots": [id, id, ...]} in slot order.
nlohmann::ordered_json tool_ControlsToJson(const std::vector<std::int32_t>& Ids);
bool tool_ControlsFromJson(const nlohmann::ordered_json& Json, std::vector<std::int32_t>& Ids, std::string& Error);
