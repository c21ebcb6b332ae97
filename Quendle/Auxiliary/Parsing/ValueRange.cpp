// Values held within their range, and the one line that says so.
#include "Quendle/Auxiliary/Parsing/ValueRange.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "q_debug.h"

// Tests a value against its limits and lets an accepted one pass untouched; otherwise the value is
// overwritten in place and one note goes to the debug log. Both hold functions save the value read
// first, so the note can show it beside the held one, then pass through parse_ValueNote, which
// puts the source in front. With Min 0 and Max 100, a read of 250 becomes 100 and the result is
// false.
bool parse_HoldS32(const parse_value_source& Where, const char* pKey, s32& Value, s32 Min, s32 Max)
{
    if (Value >= Min && Value <= Max)
        return true;
    const s32 Read = Value;
    Value = Read < Min ? Min : Max;
    parse_ValueNote(Where, "%s %d is outside %d..%d, held to %d", pKey ? pKey : "", Read, Min, Max, Value);
    return false;
}

bool parse_HoldF32(const parse_value_source& Where, const char* pKey, f32& Value, f32 Min, f32 Max)
{
    if (Value >= Min && Value <= Max)
        return true;
    const f32 Read = Value;
    // A NaN fails both comparisons above and this one too, so it ends at Min.
    Value = Read > Max ? Max : Min;
    parse_ValueNote(Where, "%s %s is outside %s..%s, held to %s", pKey ? pKey : "", parse_Float(Read).Text,
                    parse_Float(Min).Text, parse_Float(Max).Text, parse_Float(Value).Text);
    return false;
}

parse_float_text parse_Float(f32 Value)
{
    parse_float_text Out;
    // Nine significant digits read back as any float; fewer do for most.
    for (s32 Digits = 6; Digits <= 9; Digits++)
    {
        // 0.1f stops at six digits; 100000.01f prints as 100000 with six and seven and stops at
        // eight. The NaN test ends the loop at once, since a NaN equals nothing.
        std::snprintf(Out.Text, sizeof(Out.Text), "%.*g", Digits, static_cast<f64>(Value));
        if (Digits == 9 || std::strtof(Out.Text, nullptr) == Value || Value != Value)
            break;
    }
    return Out;
}

// "<scope>: <file>: <object>: <text>", leaving out the parts not given.
void parse_ValueNote(const parse_value_source& Where, const char* pFormat, ...)
{
    char Line[2048];
    size_t n = 0;
    for (const char* pPart : {Where.pScope, Where.pFile, Where.pObject})
        if (pPart && pPart[0] && n < sizeof(Line))
            n += static_cast<size_t>(std::snprintf(Line + n, sizeof(Line) - n, "%s: ", pPart));
    // snprintf returns the length it wanted, so n can pass the buffer; holding it at the last byte
    // leaves room for the terminator.
    if (n >= sizeof(Line))
        n = sizeof(Line) - 1;
    va_list Args;
    va_start(Args, pFormat);
    std::vsnprintf(Line + n, sizeof(Line) - n, pFormat, Args);
    va_end(Args);
    // The finished text goes through "%s", so percent signs in it are not read as a format.
    q_DebugMsg("%s\n", Line);
}

void parse_KeepPath(char* pOut, s32 Size, const char* pPath)
{
    if (!pOut || Size < 16)
        return;
    const char* p = pPath ? pPath : "";
    const s32 Len = static_cast<s32>(std::strlen(p));
    s32 n = 0;
    auto Put = [&](const char* pFrom, s32 Count) {
        for (s32 i = 0; i < Count; i++)
        {
            const u8 c = static_cast<u8>(pFrom[i]);
            pOut[n++] = c >= 32 && c < 127 ? static_cast<char>(c) : '?';
        }
    };
    if (Len < Size)
        Put(p, Len);
    else
    {
        // The end keeps the file's name (from its last separator on) and, as
        // room allows, the folders before it; the start keeps the rest.
        const s32 Room = Size - 1 - 3;
        const char* pSlash = std::strrchr(p, '/');
        const char* pBack = std::strrchr(p, '\\');
        const char* pName = pSlash;
        if (pBack && (!pName || pBack > pName))
            pName = pBack;
        const s32 NameLen = pName ? static_cast<s32>(p + Len - pName) : Len;
        // With Size 16, Room is 12: "data/levels/forest/a.txt" has a NameLen of 6, so Tail is 6
        // and the result is "data/l.../a.txt", 15 characters and the terminator.
        s32 Tail = NameLen > Room / 2 ? NameLen : Room / 2;
        if (Tail > Room)
            Tail = Room;
        Put(p, Room - Tail);
        Put("...", 3);
        Put(p + Len - Tail, Tail);
    }
    pOut[n] = 0;
}
