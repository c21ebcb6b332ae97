// Fuzz target: the interpreter running untrusted byte code. The first byte
// gives the locals size, the rest is the code of method t.go "ii" inside a
// fixed module with classes, fields, constants, strings and natives to refer
// to. Steps are bounded.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "Support/Base/ScriptVM/vm_core.h"
#include "q_debug.h"

namespace
{
// Low byte first. Only the low 16 bits are kept, so -1 becomes FF FF and 300 becomes 2C 01.
void InterpPut16(std::vector<uint8_t>& v, int x)
{
    v.push_back((uint8_t)(x & 0xFF));
    v.push_back((uint8_t)((x >> 8) & 0xFF));
}
void InterpPut32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; i++)
        v.push_back((uint8_t)(x >> (8 * i)));
}

// String block offsets.
const char k_InterpStrings[] = "t\0go\0ii\0system\0qfs\0SS.\0q_sincos\0vf&f&f\0vec\0x\0y\0%d-%s-%x-%f";
// Each value is the previous offset plus that string's length and its terminator, for example
// "system" at 8 takes 7 bytes, so "qfs" is at 15. An edit to the string block shifts every offset
// after it.
enum
{
    S_T = 0,
    S_GO = 2,
    S_II = 5,
    S_SYSTEM = 8,
    S_QFS = 15,
    S_SS = 19,
    S_SINCOS = 23,
    S_VFFF = 32,
    S_VEC = 39,
    S_X = 43,
    S_Y = 45,
};

std::vector<uint8_t> InterpModule(const uint8_t* pCode, size_t CodeSize, int Locals)
{
    std::vector<uint8_t> v = {'q', 's', 'c', 'm'};
    InterpPut32(v, 7);
    InterpPut32(v, 0);
    InterpPut32(v, 0);
    // These must match the records written below, in the same order: 3 classes, 2 class names, 3
    // methods, 3 method name triples, 2 fields, 2 field name pairs, 5 integers and 4 float words.
    const int Counts[8] = {3, 2, 3, 3, 2, 2, 5, 4};
    for (int c : Counts)
        InterpPut16(v, c);
    InterpPut16(v, (int)sizeof(k_InterpStrings));
    InterpPut16(v, 0);
    // classes: t, system, vec (8 bytes)
    const int Classes[3][3] = {{S_T, 0}, {S_SYSTEM, 0}, {S_VEC, 8}};
    for (auto& c : Classes)
    {
        InterpPut32(v, 0);
        InterpPut16(v, 0);
        InterpPut16(v, -1);
        InterpPut16(v, c[0]);
        InterpPut16(v, c[1]);
    }
    for (int Name : {S_T, S_VEC})
    {
        InterpPut32(v, 0);
        InterpPut16(v, Name);
        InterpPut16(v, 0);
    }
    // Row 0 is the method under test and the only one that gets the caller's locals size; the two
    // rows with 8 are the natives of class system.
    const int Methods[3][5] = {{0, S_T, S_GO, S_II, Locals}, {8, S_SYSTEM, S_QFS, S_SS, 0},
                               {8, S_SYSTEM, S_SINCOS, S_VFFF, 0}};
    for (auto& m : Methods)
    {
        InterpPut32(v, 0);
        v.push_back((uint8_t)m[0]);
        v.push_back(0);
        InterpPut16(v, m[1]);
        InterpPut16(v, m[2]);
        InterpPut16(v, m[3]);
        InterpPut16(v, 0);
        InterpPut16(v, m[4]);
        for (int i = 0; i < 8; i++)
            v.push_back(0);
        InterpPut32(v, 0);
    }
    for (auto& m : Methods)
    {
        InterpPut32(v, 0);
        InterpPut16(v, m[1]);
        InterpPut16(v, m[2]);
        InterpPut16(v, m[3]);
        InterpPut16(v, 0);
    }
    for (int f : {S_X, S_Y})
    {
        InterpPut32(v, 0);
        InterpPut16(v, S_VEC);
        InterpPut16(v, f);
        InterpPut16(v, 0);
        InterpPut16(v, f == S_X ? 0 : 4);
    }
    for (int f : {S_X, S_Y})
    {
        InterpPut32(v, 0);
        InterpPut16(v, S_VEC);
        InterpPut16(v, f);
    }
    // Edge operands for integer code, among them -1 and the smallest 32-bit value.
    for (uint32_t i : {0u, 1u, 0xFFFFFFFFu, 0x80000000u, 7u})
        InterpPut32(v, i);
    // Bit patterns of 0, 1.5, a quiet NaN and minus infinity.
    for (uint32_t f : {0u, 0x3FC00000u, 0x7FC00000u, 0xFF800000u})
        InterpPut32(v, f);
    v.insert(v.end(), k_InterpStrings, k_InterpStrings + sizeof(k_InterpStrings));
    v.insert(v.end(), pCode, pCode + CodeSize);
    return v;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    static bool s_bMuted = [] {
        q_DebugMsgMute(1);
        return true;
    }();
    (void)s_bMuted;
    // One byte for the locals size and at least one byte of code are needed.
    if (Size < 2 || Size > 65536)
        return 0;
    // The factor keeps the locals size a multiple of 4, from 0 to 1020 bytes.
    const std::vector<uint8_t> Image = InterpModule(pData + 1, Size - 1, pData[0] * 4);
    script_vm VM;
    VM.SetStepLimit(50000);
    if (!VM.LoadModuleMemory("t.qsc", Image.data(), (s32)Image.size()) || !VM.LinkAll())
        __builtin_trap(); // the wrapper itself must always load and link
    // The call's return value is ignored because random code may well fault; what must hold is
    // that no call stays active afterwards, whether it returned, faulted or hit the step limit.
    u32 Result = 0;
    VM.CallMethod("t", "go", "ii", 5, &Result);
    if (VM.GetActiveCalls() != 0)
        __builtin_trap();
    return 0;
}
