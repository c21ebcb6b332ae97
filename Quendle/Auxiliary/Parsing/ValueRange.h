// What a data file's reader does with a value that its meaning does not
// allow (hit points of 1e30, a percentage of -2147483648, a count past what
// the record holds): it holds the value within the range the game can use
// and says so in one log line that names the file, the object and the key.
// Every loader of the game and the data tool's checks (which run those
// loaders) share these lines. Any thread; the caller owns the reader.
#pragma once

#include "q_types.h"

// Where a value was read: the scope that read it ("NPCObject::OnImport"),
// the data file and the object or row it belongs to (NPC "Guard", row 3);
// any of them may be null.
struct parse_value_source
{
    const char* pScope;
    const char* pFile;
    const char* pObject;
};

// Value held within Min..Max. When it was outside, one line
// "<scope>: <file>: <object>: <key> <value> is outside <min>..<max>, held to <held>"
// and false; true (no line) when it was within. A float that is not a
// number is held to Min.
bool parse_HoldS32(const parse_value_source& Where, const char* pKey, s32& Value, s32 Min, s32 Max);
bool parse_HoldF32(const parse_value_source& Where, const char* pKey, f32& Value, f32 Min, f32 Max);

// A float as a line shows it: the fewest digits (as printf's %g) that read
// back as the same float, so 100000.01 is not shown as 100000.
struct parse_float_text
{
    char Text[32];
};
parse_float_text parse_Float(f32 Value);

// Any other thing done with a value read, in the same shape:
// "<scope>: <file>: <object>: <text>" (the text is formatted).
void parse_ValueNote(const parse_value_source& Where, const char* pFormat, ...) Q_PRINTF_FORMAT(2, 3);

// A file's path as readers keep it for their messages (Size at least 16):
// the whole path when it fits, else its start, "..." and its end, which
// holds the file's name; bytes outside printable ASCII become '?', so the
// name is safe in a log line.
void parse_KeepPath(char* pOut, s32 Size, const char* pPath);
