// A field of a binary field file's current record as a key of the level
// fixture (the JSON forms of the level-record commands), read the way the
// game's import reads it. dumkin-data only.
#pragma once

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "level_fixture.h"
#include "level_world2.h"

inline u32 tool_FieldWord(const u8* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<u32>(p[3]) << 24);
}

// Field i of the current record; false for a form the keys do not hold
// (anything but one d, f, s or g letter, a vector "fff", a box "ffffff", a colour "dddd",
// or too few bytes for it).
inline bool tool_FieldKey(bin_in& In, s32 i, level_fixture_field& F)
{
    const std::string Text = In.GetFieldText(i);
    const size_t Colon = Text.rfind(':');
    if (Colon == std::string::npos)
        return false;
    // A vector ("fff") or a box ("ffffff"): its floats.
    const std::string Letters = Text.substr(Colon + 1);
    if ((Letters == "fff" || Letters == "ffffff") && In.GetFieldSize(i) >= static_cast<s32>(4 * Letters.size()))
    {
        std::vector<f64> Values;
        for (size_t k = 0; k < Letters.size(); k++)
        {
            const u32 w = tool_FieldWord(In.GetFieldData(i) + 4 * k);
            f32 v;
            std::memcpy(&v, &w, 4);
            Values.push_back(v);
        }
        F = level_FieldFloats(Text.substr(0, Colon), Values);
        return true;
    }
    // A colour ("dddd"): four integers.
    if (Letters == "dddd" && In.GetFieldSize(i) >= 16)
    {
        std::array<s32, 4> Values;
        for (size_t k = 0; k < 4; k++)
            Values[k] = static_cast<s32>(tool_FieldWord(In.GetFieldData(i) + 4 * k));
        F = level_FieldInts4(Text.substr(0, Colon), Values);
        return true;
    }
    if (Colon + 2 != Text.size())
        return false;
    const char Letter = static_cast<char>(Text.back() | 0x20);
    const std::string Name = Text.substr(0, Colon);
    const u8* p = In.GetFieldData(i);
    const s32 Size = In.GetFieldSize(i);
    if ((Letter == 'd' || Letter == 'f') && Size >= 4)
    {
        const u32 w = tool_FieldWord(p);
        if (Letter == 'd')
            F = level_FieldInt(Name, static_cast<s32>(w));
        else
        {
            f32 v;
            std::memcpy(&v, &w, 4);
            F = level_FieldFloat(Name, v);
        }
        return true;
    }
    if (Letter == 'g' && Size >= 8)
    {
        F = level_FieldGuid(Name, (static_cast<u64>(tool_FieldWord(p)) << 32) | tool_FieldWord(p + 4));
        return true;
    }
    if (Letter == 's')
    {
        s32 n = 0;
        while (n < Size && p[n])
            n++;
        F = level_FieldString(Name, std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)));
        return true;
    }
    return false;
}
