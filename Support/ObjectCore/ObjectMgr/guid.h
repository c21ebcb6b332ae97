// Object identifiers: the 64-bit guid, its generator (time, sequence, user
// and process bits), the text form "%08X_%08X" and its parser, and the
// generator's save state. Main thread only.
#pragma once

#include "q_types.h"

class qstring;
class bitstream;

// Low word: 22 bits of seconds << 10 | sequence; high word: user id << 12 |
// process bits << 6 | the next 6 bits of the seconds. 0 is no object.
typedef u64 guid;

constexpr guid GUID_NONE = 0;
constexpr s64 GUID_EPOCH = 978328800; // 2001-01-01 06:00 UTC in Unix seconds
constexpr s32 GUID_MAX_PER_SECOND = 1023;
constexpr s32 GUID_USERNAME_SIZE = 20; // 19 characters and the terminator

inline u32 guid_Lo(guid g) { return static_cast<u32>(g); }
inline u32 guid_Hi(guid g) { return static_cast<u32>(g >> 32); }
inline guid guid_Make(u32 Lo, u32 Hi) { return (static_cast<u64>(Hi) << 32) | Lo; }

void guid_Init();
void guid_Kill();
guid guid_New();
void guid_ToString(qstring* pOut, guid g);
// Hex digits in order, ':' and '_' skipped; other characters are not refused.
guid guid_FromString(const char* pText);
void guid_SaveState(bitstream& BS);
void guid_RestoreState(bitstream& BS);

// The user id of a login name (five letter positions, then the length).
u32 guid_UserIdOfName(const char* pName);
// Generator state, for statistics and tests.
const char* guid_GetUserName();
u32 guid_GetUserId();
const char* guid_GetUserIdText();
u32 guid_GetProcessBits();
u64 guid_GetSequence();
bool guid_IsInitialised();

// Tests: replaces the clock (Unix seconds); NULL restores time().
typedef s64 (*guid_time_fn)();
void guid_SetTimeSourceForTests(guid_time_fn Fn);
// Recorded runs: GUIDs that follow only the order they are made in, the
// same in every process on every machine (objects made during the run sort
// and hash alike): no login name or process bits, and a clock that moves on
// by a second every 512 GUIDs since guid_Init. Kept by guid_Init.
void guid_SetCounted(bool bCounted);
