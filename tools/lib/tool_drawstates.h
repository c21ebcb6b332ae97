// The draw-state list ("DrawStates.bin", gl_drawstates.h) for the data tools:
// its records to and from JSON. The bytes are the game's own reader's and
// writer's (gldev_ReadDrawStates, gldev_WriteDrawStates).
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Quendle/Bravik/Linux/gl_drawstates.h"

// {"version", "record_bytes", "records": [{"fvf", "stride", "type", "index",
// "lights", "spots", "texture_formats": [8], "texture_kinds": [8],
// "render_states": [256], "stage_states": [8][32]}, ...]}: every field of
// every record, so the JSON builds the same bytes.
nlohmann::ordered_json tool_DrawStatesToJson(const std::vector<gldev_draw_state>& Records);
// The records of such JSON; false with Error naming the field for a value
// that is no 32-bit unsigned number, an array of another length, a version
// or record size other than the game's, or more than 1024 records.
bool tool_DrawStatesFromJson(const nlohmann::ordered_json& Json, std::vector<gldev_draw_state>& Records,
                             std::string& Error);
