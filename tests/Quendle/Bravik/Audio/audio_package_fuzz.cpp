// Feeds arbitrary bytes to the audio package reader as a file, then walks
// everything of a package it accepted the way the player does: identifiers,
// descriptor trees through references, sample ranges, hot data, amplitude
// tracks, markers and music names.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Quendle/Bravik/Audio/audio_adpcm.h"
#include "Quendle/Bravik/Audio/audio_package.h"
#include "Quendle/q_files/Implementation/q_memfile.h"
#include "q_debug.h"
#include "q_memory.h"

namespace
{
void fuzz_Quiet(const char*) {}

// Volatile, so the compiler must keep the sums, and the reads behind them, though nothing uses the
// result.
volatile u32 s_FuzzSink;

// Reads all n bytes, so a wrong pointer or length from the package turns into a bad read that a
// memory checker can catch.
void fuzz_Touch(const u8* p, u32 n)
{
    u32 Sum = 0;
    for (u32 i = 0; i < n; i++)
        Sum += p[i];
    s_FuzzSink = s_FuzzSink + Sum;
}

void fuzz_Element(audio_package& Pkg, const u16* pElement, const audio_params& Voice, s32 Depth);

void fuzz_Node(audio_package& Pkg, const u16* pNode, const audio_params& Voice, s32 Depth)
{
    // Depth grows by one per descriptor reference, so nodes at depth 0 to 10 are walked. Without
    // the limit, a descriptor that reaches itself through references would recurse without end.
    if (Depth > 10)
        return;
    const s32 Kind = pNode[0] >> 14;
    const u16* p = pNode + audio_NodeHeaderWords(pNode);
    if (Kind == AUDIO_NODE_SINGLE)
    {
        fuzz_Element(Pkg, p, Voice, Depth);
        return;
    }
    // What follows the count depends on the kind: random has four words before its first element,
    // weighted has one word per entry ahead of the elements, and layered has one word before each
    // element.
    const s32 n = *p++;
    if (Kind == AUDIO_NODE_RANDOM)
        p += 4;
    if (Kind == AUDIO_NODE_WEIGHTED)
        p += n;
    for (s32 i = 0; i < n; i++)
    {
        if (Kind == AUDIO_NODE_LAYERED)
            p++;
        fuzz_Element(Pkg, p, Voice, Depth);
        p += audio_ElementWords(p);
    }
}

void fuzz_Element(audio_package& Pkg, const u16* pElement, const audio_params& Voice, s32 Depth)
{
    const s32 Kind = pElement[0] >> 14;
    // The low 13 bits are the index; bit 13 is masked out because it marks a parameter block.
    const s32 Index = pElement[0] & 0x1FFF;
    if (Kind == AUDIO_ELEMENT_DESCRIPTOR)
    {
        u16* pNode = Pkg.GetDescriptor(Index);
        if (!pNode)
            __builtin_trap(); // the reader checked every reference
        fuzz_Node(Pkg, pNode, Voice, Depth + 1);
        return;
    }
    audio_params Params;
    audio_DecodeParams(pElement, Voice, Params);
    s32 First, Count;
    if (!Pkg.GetSampleRange(Kind, Index, First, Count))
    {
        if (Kind != AUDIO_ELEMENT_TYPE1)
            __builtin_trap(); // element indexes were checked against the tables
        return;
    }
    for (s32 r = First; Kind != AUDIO_ELEMENT_TYPE1 && r < First + Count && Count <= 2; r++)
    {
        audio_sample* S = Kind == AUDIO_ELEMENT_HOT ? Pkg.GetHotSample(r) : Pkg.GetColdSample(r);
        if (!S)
            __builtin_trap();
        fuzz_Touch(S->pRecord, (u32)S->RecordSize);
        if (S->pData)
        {
            fuzz_Touch(S->pData, S->DataSize);
            if (S->Format == AUDIO_FORMAT_ADPCM)
            {
                s16 Out[64];
                // Whole 36-byte blocks, at most 64 of them: with 100 bytes, the blocks at 0 and 36
                // are decoded and the last 28 bytes are left.
                for (u32 b = 0; b + 36 <= S->DataSize && b < 36 * 64; b += 36)
                    adpcm_DecodeMonoBlock(S->pData + b, Out);
            }
        }
        for (f32 t : {0.0f, 0.5f, 3.0f, 1e6f})
            s_FuzzSink = s_FuzzSink + (u32)(Pkg.GetAmplitude(*S, t) * 255.0f);
        const u8* pMarkers = nullptr;
        const s32 n = Pkg.GetMarkers(*S, &pMarkers);
        if (n)
            fuzz_Touch(pMarkers, 4 * (u32)n);
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    q_Init();
    // Refused input is an ordinary result here, so its messages are dropped.
    q_SetDebugSink(fuzz_Quiet);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    if (Size > (1u << 24))
        return 0;
    // Declared before Pkg and so destroyed after it, which keeps the in-memory file in place for
    // the package's whole life.
    memfile_hooks Files;
    Files.Files["fuzz.audiopkg"].assign(pData, pData + Size);
    audio_package Pkg;
    if (!Pkg.Init("fuzz.audiopkg"))
        return 0;
    audio_params Defaults;
    Pkg.GetDefaultParams(Defaults);
    for (s32 i = 0; i < Pkg.GetIdentifierCount(); i++)
    {
        audio_identifier* Id = Pkg.GetIdentifier(i);
        s_FuzzSink = s_FuzzSink + (u32)strlen(Id->pName);
        audio_params Voice;
        // Parameters nest: the identifier's descriptor is decoded over the package defaults, and
        // its elements are then decoded over this Voice.
        audio_DecodeParams(Id->pDescriptor, Defaults, Voice);
        fuzz_Node(Pkg, Id->pDescriptor, Voice, 0);
    }
    const u8* pFirst = nullptr;
    const s32 n = Pkg.GetMusicEntries(&pFirst);
    if (Pkg.GetMusicData())
        s_FuzzSink = s_FuzzSink + (u32)strlen((const char*)Pkg.GetMusicData());
    for (s32 i = 0; i < n; i++)
        s_FuzzSink = s_FuzzSink + (u32)strlen((const char*)pFirst + 32 * i + 1);
    Pkg.Kill();
    return 0;
}
