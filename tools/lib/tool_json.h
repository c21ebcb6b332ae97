// JSON helpers shared by the data tools (nlohmann::json).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// Bytes a format's JSON form does not describe (slack in a table, fields the
// writer lays out its own way): the runs where Want differs from what the
// writer makes of the JSON (Have), as {"size": bytes of Want, "runs": [{"at":
// offset, "hex": bytes}, ...]}; null when they are equal. A dump adds them as
// "patches", so that its build gives back the file the game loaded.
nlohmann::ordered_json tool_BytePatches(const std::vector<uint8_t>& Have, const std::vector<uint8_t>& Want);

// Applies "patches" (when the JSON holds them) to the bytes the writer made.
bool tool_ApplyBytePatches(const nlohmann::ordered_json& Json, std::vector<uint8_t>& Bytes, std::string& Error);
