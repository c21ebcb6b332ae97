// Reads the input as a typed text file: every header, every record, and every
// declared field through the getters.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "q_debug.h"
#include "q_memory.h"
#include "q_vector.h"

// Feeds arbitrary bytes to text_in as a text held in memory and walks the sections it accepts.
// Start-up initialises the engine and mutes its messages, then each input gets its own reader. The
// getters' results are ignored, as failed reads are expected here.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    q_Init();
    q_DebugMsgMute(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    text_in In;
    if (!In.OpenMemory(pData, static_cast<s32>(Size)))
        return 0;
    // A row holds the longest kept string plus its zero, and the alignment suits a 64-bit GUID.
    alignas(8) static char Buffers[TEXTIN_MAX_TYPES][TEXTIN_MAX_STRING + 1];
    for (int Headers = 0; Headers < 1000 && In.ReadHeader(); ++Headers)
    {
        std::string Texts[64];
        s32 nFields = In.GetFieldCount() < 64 ? In.GetFieldCount() : 64;
        for (s32 f = 0; f < nFields; ++f)
        {
            char Types[TEXTIN_MAX_TYPES + 1];
            In.GetFieldTypeStr(f, Types);
            Texts[f] = std::string(In.GetFieldName(f)) + ":" + Types;
        }
        // A header without a count reports -1 and is tried as one record.
        s32 Records = In.GetHeaderCount() < 0 ? 1 : In.GetHeaderCount();
        // A tiny input can declare 2147483647 records, so the loop has its own cap.
        for (s32 r = 0; r < Records && r < 1000; ++r)
        {
            if (!In.ReadFields())
                break;
            for (s32 f = 0; f < nFields; ++f)
            {
                char* b[TEXTIN_MAX_TYPES];
                for (int i = 0; i < TEXTIN_MAX_TYPES; ++i)
                    b[i] = Buffers[i];
                // The field's letters decide how many pointers are used, so all sixteen are
                // passed.
                if (r & 1)
                    In.GetField(Texts[f].c_str(), b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10],
                                b[11], b[12], b[13], b[14], b[15]);
                else
                    In.GetFieldAsString(Texts[f].c_str(), b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9],
                                        b[10], b[11], b[12], b[13], b[14], b[15]);
                // Asks for the fourth string even where the field declares fewer.
                In.GetRecordString(f, 3);
                In.GetRecordGuid(f);
            }
            vector3 V;
            char Small[4];
            In.GetVector3("Pos", V);
            In.GetString("Name", Small, sizeof(Small));
        }
    }
    return 0;
}
