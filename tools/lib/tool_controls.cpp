// Control-map settings files for the data tools.
//
// Layout (little-endian): s32 count (the game writes 83), then count s32
// input ids in slot order. Valid ids are 0 (no binding) and 91..395.
#include "tool_controls.h"

#include <cstdio>
#include <fstream>

#include "tool_log.h"

namespace
{
// The id is taken as 64 bits so that a number from JSON is tested before it is narrowed;
// 4294967387 would otherwise turn into 91.
bool controls_IdValid(std::int64_t Id)
{
    return Id == 0 || (Id >= 91 && Id <= 395);
}
} // namespace

// Neither the ids nor their number are checked here, so a caller can build an image that
// tool_ControlsParse refuses. Whatever Image held is dropped.
void tool_ControlsBuild(const std::vector<std::int32_t>& Ids, std::vector<std::uint8_t>& Image)
{
    Image.clear();
    auto Put = [&Image](std::int32_t v) {
        // Shifting the unsigned value gives the bytes low first on any machine: 300 is stored as
        // 2C 01 00 00.
        const std::uint32_t u = static_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; i++)
            Image.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    };
    Put(static_cast<std::int32_t>(Ids.size()));
    for (std::int32_t Id : Ids)
        Put(Id);
}

bool tool_ControlsWrite(const char* pFileName, const std::vector<std::int32_t>& Ids, std::string& Error)
{
    std::vector<std::uint8_t> Image;
    tool_ControlsBuild(Ids, Image);
    // Binary mode matters: id 266 contains the byte 0x0A, which text mode on Windows would expand
    // to two bytes.
    std::ofstream Out(pFileName, std::ios::binary);
    if (!Out)
    {
        Error = std::string("cannot create ") + pFileName;
        return false;
    }
    Out.write(reinterpret_cast<const char*>(Image.data()), static_cast<std::streamsize>(Image.size()));
    if (!Out)
    {
        Error = std::string("cannot write ") + pFileName;
        return false;
    }
    return true;
}

// On failure Ids is not restored: it is empty, or holds the slots before the bad one.
bool tool_ControlsParse(const std::vector<std::uint8_t>& Image, std::vector<std::int32_t>& Ids, std::string& Error)
{
    // Get does no bounds check of its own; the two size checks below must come before the reads
    // they cover.
    auto Get = [&Image](size_t At) {
        std::uint32_t u = 0;
        for (int i = 0; i < 4; i++)
            u |= static_cast<std::uint32_t>(Image[At + i]) << (8 * i);
        return static_cast<std::int32_t>(u);
    };
    Ids.clear();
    if (Image.size() < 4)
    {
        Error = "no count (file shorter than 4 bytes)";
        return false;
    }
    const std::int32_t Count = Get(0);
    // The range is checked before the count is used in a size, so a negative count never becomes a
    // huge one. A full set of 83 slots needs 4 + 4 * 83 = 336 bytes.
    if (Count < 0 || Count > TOOL_CONTROLS_SLOTS)
    {
        Error = "count " + std::to_string(Count) + " outside 0.." + std::to_string(TOOL_CONTROLS_SLOTS);
        return false;
    }
    if (Image.size() != 4 + 4 * static_cast<size_t>(Count))
    {
        Error = "file holds " + std::to_string(Image.size()) + " bytes, count " + std::to_string(Count) + " needs " +
                std::to_string(4 + 4 * Count);
        return false;
    }
    for (std::int32_t i = 0; i < Count; i++)
    {
        const std::int32_t Id = Get(4 + 4 * static_cast<size_t>(i));
        if (!controls_IdValid(Id))
        {
            Error = "slot " + std::to_string(i) + " holds id " + std::to_string(Id) + " (not 0 or 91..395)";
            return false;
        }
        Ids.push_back(Id);
    }
    return true;
}

bool tool_ControlsRead(const char* pFileName, std::vector<std::int32_t>& Ids, std::string& Error)
{
    std::vector<std::uint8_t> Image;
    std::string Why;
    if (!tool_ReadFileBytes(pFileName, Image, Why))
    {
        Error = std::string("'") + pFileName + "' " + Why;
        return false;
    }
    if (!tool_ControlsParse(Image, Ids, Error))
    {
        // The parser knows only bytes, so the file name is put in front of its message here.
        Error = std::string(pFileName) + ": " + Error;
        return false;
    }
    return true;
}

nlohmann::ordered_json tool_ControlsToJson(const std::vector<std::int32_t>& Ids)
{
    nlohmann::ordered_json J;
    J["slots"] = Ids;
    return J;
}

bool tool_ControlsFromJson(const nlohmann::ordered_json& Json, std::vector<std::int32_t>& Ids, std::string& Error)
{
    Ids.clear();
    // The order matters: the constant [] may only be used on an object that has the key.
    if (!Json.is_object() || !Json.contains("slots") || !Json["slots"].is_array())
    {
        Error = "expected {\"slots\": [ids]}";
        return false;
    }
    const nlohmann::ordered_json& Slots = Json["slots"];
    // Fewer slots than the limit are accepted, and none are added to make up the number.
    if (Slots.size() > static_cast<size_t>(TOOL_CONTROLS_SLOTS))
    {
        Error = "more than " + std::to_string(TOOL_CONTROLS_SLOTS) + " slots";
        return false;
    }
    for (size_t i = 0; i < Slots.size(); i++)
    {
        // The type is tested first, as get would throw on a string and cut 91.5 down to 91.
        if (!Slots[i].is_number_integer() || !controls_IdValid(Slots[i].get<std::int64_t>()))
        {
            Error = "slot " + std::to_string(i) + ": expected 0 or an input id 91..395";
            return false;
        }
        // Only 0 and 91..395 get this far, so the cast loses nothing.
        Ids.push_back(static_cast<std::int32_t>(Slots[i].get<std::int64_t>()));
    }
    return true;
}
