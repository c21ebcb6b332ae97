// Save-file reader: whole images and listing heads of any bytes, and the
// level record beside a save (its line for a save time, and a record built
// over it as a save replacing that save builds it).
#include "Support/Base/SaveFile/SaveFile.h"

#include "q_debug.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

static void savefile_fuzz_Quiet(const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    q_SetDebugSink(savefile_fuzz_Quiet);
    // Everything a head reports lies inside the bytes it was read from.
    const auto Touch = [](const save_file_head& Head) {
        if (Head.pBlock && Head.Header.BlockSize > 0)
        {
            volatile u8 Sum = 0;
            for (s32 i = 0; i < Head.Header.BlockSize; i++)
                Sum = Sum + Head.pBlock[i];
        }
        volatile size_t n = std::strlen(Head.DisplayName);
        (void)n;
    };
    save_file_head Head;
    if (savefile_Parse(pData, static_cast<s64>(Size), "fuzz", &Head))
        Touch(Head);
    // A listing reads a short head of a longer file.
    const s64 Have = Size < 100 ? static_cast<s64>(Size) : 100;
    if (savefile_ParseHead(pData, Have, "fuzz head", &Head))
        Touch(Head);
    // The record: the save time is the first line's when it has one.
    const s32 RecordSize = Size < SAVE_SIDE_MAX_BYTES ? static_cast<s32>(Size) : SAVE_SIDE_MAX_BYTES;
    s64 Time = 0;
    for (s32 i = 0; i < RecordSize && i < 18 && pData[i] >= '0' && pData[i] <= '9'; i++)
        Time = Time * 10 + (pData[i] - '0');
    char Level[GAME_LEVEL_NAME_SIZE];
    if (savefile_FindSideLevel(pData, RecordSize, Time, "fuzz record", Level, sizeof(Level)) > 0)
    {
        volatile size_t n = std::strlen(Level);
        (void)n;
    }
    char Record[SAVE_SIDE_MAX_BYTES];
    savefile_BuildSideRecord(Record, sizeof(Record), Time + 1, "Hamlet", pData, RecordSize, Time);
    return 0;
}
