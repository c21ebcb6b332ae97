/*
 * Turns lists of draw state records into JSON and back. Writing copies each record's fields and
 * adds the version and record size of this build. Reading checks those two when they are present,
 * then passes every field through small helpers that accept only unsigned 32-bit numbers and
 * arrays of the exact length. The first mismatch ends the reading, with a message that names the
 * record and field.
 */
#include "tool_drawstates.h"

#include <cstdint>

namespace
{
// The JSON library keeps parsed whole numbers from 0 up as unsigned, so -1, 1.0, strings and null
// all fail the first test. The size is compared in 64 bits before narrowing, or 4294967296 would
// pass as 0.
bool drawstates_U32(const nlohmann::ordered_json& Value, const std::string& Where, u32& Out, std::string& Error)
{
    if (!Value.is_number_unsigned() || Value.get<std::uint64_t>() > 0xFFFFFFFFu)
    {
        Error = Where + " must be a number 0..4294967295";
        return false;
    }
    Out = Value.get<u32>();
    return true;
}

// pOut must have room for Count values. When an element is bad, those before it have already been
// written.
bool drawstates_Array(const nlohmann::ordered_json& Value, const std::string& Field, u32* pOut, size_t Count,
                      std::string& Error)
{
    if (!Value.is_array() || Value.size() != Count)
    {
        Error = Field + " must be an array of " + std::to_string(Count) + " numbers";
        return false;
    }
    for (size_t i = 0; i < Count; i++)
        if (!drawstates_U32(Value[i], Field + "[" + std::to_string(i) + "]", pOut[i], Error))
            return false;
    return true;
}

// The member Key of a record; null when it has none.
const nlohmann::ordered_json& drawstates_Member(const nlohmann::ordered_json& Record, const char* pKey)
{
    // A reference is returned, so the null value has to outlive the call. Null is neither a number
    // nor an array, so a missing member is refused by the same checks as one of the wrong type,
    // and gets their message.
    static const nlohmann::ordered_json s_None;
    return Record.contains(pKey) ? Record[pKey] : s_None;
}
} // namespace

nlohmann::ordered_json tool_DrawStatesToJson(const std::vector<gldev_draw_state>& Records)
{
    nlohmann::ordered_json J;
    // The reader compares these two values with its own, so records from a build with another
    // layout are refused instead of being misread.
    J["version"] = GLDEV_DRAW_STATES_VERSION;
    J["record_bytes"] = sizeof(gldev_draw_state);
    J["records"] = nlohmann::ordered_json::array();
    for (const gldev_draw_state& R : Records)
    {
        nlohmann::ordered_json r;
        r["fvf"] = R.FVF;
        r["stride"] = R.Stride;
        r["type"] = R.Type;
        r["index"] = R.Index;
        r["lights"] = R.Lights;
        r["spots"] = R.Spots;
        r["texture_formats"] = std::vector<u32>(std::begin(R.TexFormat), std::end(R.TexFormat));
        r["texture_kinds"] = std::vector<u32>(std::begin(R.TexKind), std::end(R.TexKind));
        r["render_states"] = std::vector<u32>(std::begin(R.RS), std::end(R.RS));
        nlohmann::ordered_json Stages = nlohmann::ordered_json::array();
        // Each stage becomes an inner array, in stage order, which is how the reader indexes them.
        for (const auto& Stage : R.TSS)
            Stages.push_back(std::vector<u32>(std::begin(Stage), std::end(Stage)));
        r["stage_states"] = Stages;
        J["records"].push_back(r);
    }
    return J;
}

bool tool_DrawStatesFromJson(const nlohmann::ordered_json& Json, std::vector<gldev_draw_state>& Records,
                             std::string& Error)
{
    Records.clear();
    if (!Json.is_object() || !Json.contains("records") || !Json["records"].is_array())
    {
        Error = "\"records\" must be an array";
        return false;
    }
    u32 Value = 0;
    // The version may be left out, but one that is given must match. The helper's own message is
    // replaced by the one below, which names the expected value.
    if (Json.contains("version") &&
        (!drawstates_U32(Json["version"], "\"version\"", Value, Error) || Value != GLDEV_DRAW_STATES_VERSION))
    {
        Error = "\"version\" must be " + std::to_string(GLDEV_DRAW_STATES_VERSION) + ", the game's";
        return false;
    }
    if (Json.contains("record_bytes") &&
        (!drawstates_U32(Json["record_bytes"], "\"record_bytes\"", Value, Error) || Value != sizeof(gldev_draw_state)))
    {
        Error = "\"record_bytes\" must be " + std::to_string(sizeof(gldev_draw_state)) + ", the game's";
        return false;
    }
    const nlohmann::ordered_json& List = Json["records"];
    if (List.size() > GLDEV_DRAW_STATES_MAX)
    {
        Error = "a list holds at most " + std::to_string(GLDEV_DRAW_STATES_MAX) + " records, not " +
                std::to_string(List.size());
        return false;
    }
    for (size_t i = 0; i < List.size(); i++)
    {
        const std::string Where = "record " + std::to_string(i);
        const nlohmann::ordered_json& r = List[i];
        if (!r.is_object())
        {
            Error = Where + " must be an object";
            return false;
        }
        // The record starts zeroed, so nothing undefined is left in a member that has no key.
        gldev_draw_state R = {};
        const struct
        {
            const char* pKey;
            u32* pField;
        } Words[] = {{"fvf", &R.FVF},       {"stride", &R.Stride}, {"type", &R.Type},
                     {"index", &R.Index},   {"lights", &R.Lights}, {"spots", &R.Spots}};
        // All six words are required. Keys not asked for are ignored, so extra members in a record
        // do no harm.
        for (const auto& w : Words)
            if (!drawstates_U32(drawstates_Member(r, w.pKey), Where + " \"" + w.pKey + "\"", *w.pField, Error))
                return false;
        if (!drawstates_Array(drawstates_Member(r, "texture_formats"), Where + " \"texture_formats\"", R.TexFormat, 8,
                              Error) ||
            !drawstates_Array(drawstates_Member(r, "texture_kinds"), Where + " \"texture_kinds\"", R.TexKind, 8, Error) ||
            !drawstates_Array(drawstates_Member(r, "render_states"), Where + " \"render_states\"", R.RS, D3DRS_MAX,
                              Error))
            return false;
        const nlohmann::ordered_json& Stages = drawstates_Member(r, "stage_states");
        // The outer length is checked here, before Stages is indexed up to 7; each inner array is
        // checked by drawstates_Array.
        if (!Stages.is_array() || Stages.size() != 8)
        {
            Error = Where + " \"stage_states\" must be an array of 8 stages";
            return false;
        }
        for (u32 s = 0; s < 8; s++)
            if (!drawstates_Array(Stages[s], Where + " \"stage_states\"[" + std::to_string(s) + "]", R.TSS[s],
                                  D3DTSS_MAX, Error))
                return false;
        // A record is added only once it has been read completely. After a failure Records still
        // holds the ones before it, so callers must go by the result.
        Records.push_back(R);
    }
    return true;
}
