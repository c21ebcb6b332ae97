// The guid generator and text forms.
#include "Support/ObjectCore/ObjectMgr/guid.h"

#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "q_debug.h"
#include "q_plus.h"
#include "q_string.h"
#include "q_threads.h"

#include <cstdlib>
#include <ctime>
#include <unistd.h>

namespace
{
// Builds 64-bit object ids from a clock, a per-second sequence, a user id and six process bits,
// and turns them into hex text and back. All of it works on the one unlocked s_Guid. guid_Init
// derives the user and process parts that guid_New later packs in, so it has to run first, and
// guid_SetCounted before it, because the flag decides how those parts are made.
const char s_GuidAlphabet[] = "bcdfghjklmnprstw";

struct guid_generator
{
    char UserName[GUID_USERNAME_SIZE];
    u32 UserId;
    char UserIdText[6];
    u32 ProcessBits;
    s32 LastTime;
    u64 Sequence;
    bool bInitialised;
    guid_time_fn TimeSource;
    bool bCounted;
    u64 Made; // GUIDs made since guid_Init (the counted clock)
};
guid_generator s_Guid = {};

s64 guid_DefaultTime() { return static_cast<s64>(::time(nullptr)); }

// Made moves only at the end of guid_New, so a counted run that used up its second would wait in
// there without end.
constexpr u64 GUID_COUNTED_PER_SECOND = 512; // below GUID_MAX_PER_SECOND: never a wait

s32 guid_Now()
{
    // The 1 puts the first second above the zeroed LastTime and keeps the low word from being 0.
    // Made 0 to 511 give second 1, and 512 gives second 2.
    if (s_Guid.bCounted)
        return 1 + static_cast<s32>(s_Guid.Made / GUID_COUNTED_PER_SECOND);
    s64 Seconds = s_Guid.TimeSource ? s_Guid.TimeSource() : guid_DefaultTime();
    return static_cast<s32>(Seconds - GUID_EPOCH);
}

s32 guid_AlphabetIndex(char c)
{
    for (s32 i = 0; i < 16; i++)
        if (s_GuidAlphabet[i] == c)
            return i;
    return -1;
}

void guid_MakeIdText(u32 Id, char* pOut)
{
    s32 n = 0;
    for (s32 Shift = 16; Shift >= 0; Shift -= 4)
        pOut[n++] = s_GuidAlphabet[(Id >> Shift) & 0xF];
    pOut[n] = 0;
}

// A sample of login names whose ids are derived once at start-up, so a
// clash between well-known users shows in the log of a debug session. It
// changes nothing in the generator.
void guid_CheckKnownUsers()
{
    static const char* const s_KnownUsers[] = {"builder", "tester", "designer", "artist"};
    u32 Ids[4];
    for (s32 i = 0; i < 4; i++)
        Ids[i] = guid_UserIdOfName(s_KnownUsers[i]);
    for (s32 i = 0; i < 4; i++)
        for (s32 j = i + 1; j < 4; j++)
            if (Ids[i] == Ids[j])
                q_DebugMsg("guid_Init: users %s and %s share an id\n", s_KnownUsers[i], s_KnownUsers[j]);
}
} // namespace

u32 guid_UserIdOfName(const char* pName)
{
    // Letters outside the alphabet, capitals included, are skipped. "builder" leaves b, l, d, r
    // (0, 8, 2, 12) and then its length 7, so the id is 0x082C7 and its text "bldrk". A null name
    // gives 0.
    u32 Values[5] = {0, 0, 0, 0, 0};
    s32 n = 0;
    s32 Length = 0;
    if (pName)
    {
        for (const char* p = pName; *p && n < 5; p++)
        {
            s32 Index = guid_AlphabetIndex(*p);
            if (Index >= 0)
                Values[n++] = static_cast<u32>(Index);
        }
        Length = static_cast<s32>(q_strlen(pName));
    }
    if (n < 5)
        Values[n] = static_cast<u32>(Length > 16 ? 16 : Length);
    return Values[0] << 16 | Values[1] << 12 | Values[2] << 8 | Values[3] << 4 | Values[4];
}

void guid_Init()
{
    // These two are chosen before start-up and must outlive the wipe below.
    guid_time_fn TimeSource = s_Guid.TimeSource;
    const bool bCounted = s_Guid.bCounted;
    s_Guid = {};
    s_Guid.TimeSource = TimeSource;
    s_Guid.bCounted = bCounted;
    s_Guid.bInitialised = true;

    // The login name: "USERNAME" as the engine reads it; on Linux the login is
    // in $USER when "USERNAME" is not set.
    const char* pUser = s_Guid.bCounted ? "" : ::getenv("USERNAME");
    if (!pUser)
        pUser = ::getenv("USER");
    if (pUser)
    {
        q_strncpy(s_Guid.UserName, pUser, GUID_USERNAME_SIZE - 1);
        s_Guid.UserName[GUID_USERNAME_SIZE - 1] = 0;
    }
    else
    {
        // With no login name, five letters are drawn from the clock's low 20 bits. They all belong
        // to the alphabet, so the id keeps every bit: 0x12345 becomes "hgfdc" and id 0x54321.
        u32 Clock = static_cast<u32>(::clock());
        for (s32 i = 0; i < 5; i++)
            s_Guid.UserName[i] = s_GuidAlphabet[(Clock >> (4 * i)) & 0xF];
        s_Guid.UserName[5] = 0;
    }

    guid_CheckKnownUsers();

    s_Guid.UserId = guid_UserIdOfName(s_Guid.UserName);
    guid_MakeIdText(s_Guid.UserId, s_Guid.UserIdText);
    u32 Pid = static_cast<u32>(::getpid());
    // Folds the low 12 bits of the process id into six: 4242 gives 2 ^ 18 = 16.
    s_Guid.ProcessBits = s_Guid.bCounted ? 0 : ((Pid >> 6) & 0x3F) ^ (Pid & 0x3F);

    q_DebugMsg("***************************\n");
    q_DebugMsg("***** GUID Initialize *****\n");
    q_DebugMsg("***************************\n");
    q_DebugMsg("PID:        %1d\n", static_cast<s32>(s_Guid.ProcessBits));
    q_DebugMsg("USERNAME:   %s\n", s_Guid.UserName);
    q_DebugMsg("USERID:     %s\n", s_Guid.UserIdText);
    q_DebugMsg("***************************\n");
}

void guid_Kill() { s_Guid.bInitialised = false; }

guid guid_New()
{
    s32 t = guid_Now();
    // Sequence numbers 0 to 1022 are handed out within a second; the call that finds 1023 waits
    // unless the clock has already moved on.
    if (s_Guid.Sequence == GUID_MAX_PER_SECOND)
    {
        // The second is used up: wait for the next one.
        while (t <= s_Guid.LastTime)
        {
            q_DelayThread(10);
            t = guid_Now();
        }
        s_Guid.LastTime = t;
        s_Guid.Sequence = 0;
    }
    else if (s_Guid.LastTime < t)
    {
        s_Guid.LastTime = t;
        s_Guid.Sequence = 0;
    }
    u32 T = static_cast<u32>(t);
    u32 Lo = T << 10 | static_cast<u32>(s_Guid.Sequence & 0x3FF);
    // For user 0x082C7, process bits 16, second 5000000 and sequence 3, the words are Hi
    // 0x082C7401 and Lo 0x312D0003.
    u32 Hi = s_Guid.UserId << 12 | ((s_Guid.ProcessBits << 6) & 0xFFF) | ((T >> 22) & 0x3F);
    s_Guid.Sequence++;
    s_Guid.Made++;
    return guid_Make(Lo, Hi);
}

void guid_ToString(qstring* pOut, guid g)
{
    // The zero padding matters: guid_FromString only strings digits together, so a shorter low
    // word would shift the high one.
    if (pOut)
        pOut->Format("%08X_%08X", guid_Hi(g), guid_Lo(g));
}

guid guid_FromString(const char* pText)
{
    u64 Value = 0;
    if (!pText)
        return 0;
    for (const char* p = pText; *p; p++)
    {
        signed char c = static_cast<signed char>(*p);
        if (c == ':' || c == '_')
            continue;
        // The mask lets lower case work too: 'f' is 102 - 55 = 47, and its low four bits are 15.
        // Past 16 digits the earliest ones are shifted out.
        u64 Nibble = (c <= '9') ? static_cast<u64>((c - 48) & 0xF) : static_cast<u64>((c - 55) & 0xF);
        Value = (Value << 4) | Nibble;
    }
    return Value;
}

void guid_SaveState(bitstream& BS) { BS.WriteU64(s_Guid.Sequence, 64); }
// LastTime is not restored, so the next guid_New that sees a later second starts again from 0.
void guid_RestoreState(bitstream& BS) { s_Guid.Sequence = BS.ReadU64(64); }

const char* guid_GetUserName() { return s_Guid.UserName; }
u32 guid_GetUserId() { return s_Guid.UserId; }
const char* guid_GetUserIdText() { return s_Guid.UserIdText; }
u32 guid_GetProcessBits() { return s_Guid.ProcessBits; }
u64 guid_GetSequence() { return s_Guid.Sequence; }
bool guid_IsInitialised() { return s_Guid.bInitialised; }
void guid_SetTimeSourceForTests(guid_time_fn Fn) { s_Guid.TimeSource = Fn; }

void guid_SetCounted(bool bCounted) { s_Guid.bCounted = bCounted; }
