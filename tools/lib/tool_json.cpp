// JSON helpers shared by the data tools.
#include "tool_json.h"

#include "tool_fields.h"

// Turns the difference between two byte images into JSON runs and lays such runs back over an
// image. tool_BytePatches gives null for equal images, and tool_ApplyBytePatches takes null or a
// missing "patches" key as nothing to do. Otherwise the size is set first and the runs are copied
// in afterwards, so a Want shorter than Have needs no run for the cut end.
nlohmann::ordered_json tool_BytePatches(const std::vector<uint8_t>& Have, const std::vector<uint8_t>& Want)
{
    if (Have == Want)
        return nullptr;
    nlohmann::ordered_json Runs = nlohmann::ordered_json::array();
    size_t i = 0;
    while (i < Want.size())
    {
        if (i < Have.size() && Have[i] == Want[i])
        {
            i++;
            continue;
        }
        // A run ends after eight equal bytes in a row (short gaps stay inside it).
        size_t End = i, Same = 0;
        // Bytes past the end of Have count as different. With differences at 4 and 10, the five
        // equal bytes between them stay inside: End becomes 11 and one run of seven bytes starts
        // at 4.
        for (size_t k = i; k < Want.size() && Same < 8; k++)
        {
            Same = (k < Have.size() && Have[k] == Want[k]) ? Same + 1 : 0;
            if (!Same)
                End = k + 1;
        }
        Runs.push_back({{"at", i}, {"hex", tool_HexEncode(std::vector<uint8_t>(Want.begin() + static_cast<long>(i),
                                                                                 Want.begin() + static_cast<long>(End)))}});
        i = End;
    }
    return {{"size", Want.size()}, {"runs", Runs}};
}

bool tool_ApplyBytePatches(const nlohmann::ordered_json& Json, std::vector<uint8_t>& Bytes, std::string& Error)
{
    if (!Json.is_object() || !Json.contains("patches") || Json["patches"].is_null())
        return true;
    const nlohmann::ordered_json& P = Json["patches"];
    if (!P.is_object() || !P.contains("size") || !P["size"].is_number_unsigned() || !P.contains("runs") ||
        !P["runs"].is_array() || P["size"].get<uint64_t>() > 0x7FFFFFFFu)
        return Error = "\"patches\" must hold \"size\" and \"runs\"", false;
    // Sizing comes before the runs because each run's range is checked against the new size.
    Bytes.resize(P["size"].get<size_t>());
    for (const auto& R : P["runs"])
    {
        std::vector<uint8_t> Run;
        if (!R.is_object() || !R.contains("at") || !R["at"].is_number_unsigned() || !R.contains("hex") ||
            !R["hex"].is_string() || !tool_HexDecode(R["hex"].get<std::string>(), Run) ||
            R["at"].get<uint64_t>() + Run.size() > Bytes.size())
            return Error = "each patch run needs \"at\" and \"hex\" inside the file's size", false;
        std::copy(Run.begin(), Run.end(), Bytes.begin() + static_cast<long>(R["at"].get<size_t>()));
    }
    return true;
}
