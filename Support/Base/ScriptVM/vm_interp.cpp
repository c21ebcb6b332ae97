// The byte-code interpreter: a stack machine over 32-bit words in one
// 4,096-byte value stack, with a register set per active call.
//
// The byte code comes from files, so nothing in it is trusted. Methods that
// the link verified (vm_verify.cpp) run on the fast path: pre-decoded
// operations dispatched by computed goto, common runs fused, and only the
// checks that depend on run-time values (addresses, the step limit, the call
// depth, the stack left at a call) made as they run. Every other method runs
// on the checked path, where every push and pop is checked against the stack,
// every operand read against the code, every table index against its table
// and every address against the stack. A check that fails logs one line and
// ends the outside call (only it); integer division by 0 and INT_MIN / -1
// give 0.
#include <cmath>
#include <cstring>

#include "Support/Base/ScriptVM/vm_core.h"
#include "Support/Base/ScriptVM/vm_fast.h"
#include "q_debug.h"
#include "q_math.h"
#include "q_file.h"
#include "q_plus.h"

// Indexed directly by opcode number, so each row sits at its script_opcode value and a gap needs a
// filler row. The seven rows with a NULL name (0 to 2, 24, 27, 28 and 73) are numbers that Run
// executes as one-byte instructions without effect. Only the first operand has a kind here: call
// and callnative have two, and the second is the count of argument bytes. An instruction is 1 + 2
// * nOperands bytes long, so call takes 5 bytes and pop takes 3.
static const script_opcode_info s_ScriptOpcodes[SOP_COUNT] = {
    {NULL, 0, SOPND_NONE},        {NULL, 0, SOPND_NONE},          {NULL, 0, SOPND_NONE},
    {"jmp", 1, SOPND_JUMP},       {"jz", 1, SOPND_JUMP},          {"jnz", 1, SOPND_JUMP},
    {"itof", 0, SOPND_NONE},      {"ftoi", 0, SOPND_NONE},        {"ieq", 0, SOPND_NONE},
    {"ige", 0, SOPND_NONE},       {"igt", 0, SOPND_NONE},         {"ile", 0, SOPND_NONE},
    {"ilt", 0, SOPND_NONE},       {"ine", 0, SOPND_NONE},         {"feq", 0, SOPND_NONE},
    {"fge", 0, SOPND_NONE},       {"fgt", 0, SOPND_NONE},         {"fle", 0, SOPND_NONE},
    {"flt", 0, SOPND_NONE},       {"fne", 0, SOPND_NONE},         {"seq", 0, SOPND_NONE},
    {"sne", 0, SOPND_NONE},       {"dup", 0, SOPND_NONE},         {"dupf", 0, SOPND_NONE},
    {NULL, 0, SOPND_NONE},        {"call", 2, SOPND_METHODREF},   {"callnative", 2, SOPND_METHODREF},
    {NULL, 0, SOPND_NONE},        {NULL, 0, SOPND_NONE},          {"arg0", 0, SOPND_NONE},
    {"argaddr", 1, SOPND_BYTES},  {"localaddr", 1, SOPND_BYTES},  {"fieldaddr", 1, SOPND_FIELDREF},
    {"iconst", 1, SOPND_ICONST},  {"fconst", 1, SOPND_FCONST},    {"string", 1, SOPND_STRING},
    {"load", 0, SOPND_NONE},      {"loadf", 0, SOPND_NONE},       {"load2", 0, SOPND_NONE},
    {"loadstruct", 1, SOPND_CLASSREF}, {"store", 0, SOPND_NONE},  {"store2", 0, SOPND_NONE},
    {"store3", 0, SOPND_NONE},    {"copystruct", 1, SOPND_CLASSREF}, {"iinc", 0, SOPND_NONE},
    {"idec", 0, SOPND_NONE},      {"iadd", 0, SOPND_NONE},        {"idiv", 0, SOPND_NONE},
    {"imod", 0, SOPND_NONE},      {"imul", 0, SOPND_NONE},        {"ineg", 0, SOPND_NONE},
    {"isub", 0, SOPND_NONE},      {"finc", 0, SOPND_NONE},        {"fdec", 0, SOPND_NONE},
    {"fadd", 0, SOPND_NONE},      {"fdiv", 0, SOPND_NONE},        {"fmod", 0, SOPND_NONE},
    {"fmul", 0, SOPND_NONE},      {"fneg", 0, SOPND_NONE},        {"fsub", 0, SOPND_NONE},
    {"and", 0, SOPND_NONE},       {"or", 0, SOPND_NONE},          {"land", 0, SOPND_NONE},
    {"lor", 0, SOPND_NONE},       {"not", 0, SOPND_NONE},         {"shl", 0, SOPND_NONE},
    {"shr", 0, SOPND_NONE},       {"xor", 0, SOPND_NONE},         {"pop", 1, SOPND_BYTES},
    {"ret", 0, SOPND_NONE},       {"retw", 0, SOPND_NONE},        {"retf", 0, SOPND_NONE},
    {"retstruct", 1, SOPND_CLASSREF}, {NULL, 0, SOPND_NONE},
};

// Accepts any integer, so a caller may pass a raw code byte without testing it first. The
// reference points at static storage and stays valid; a NULL pName, not a NULL result, marks an
// opcode without a name.
const script_opcode_info& script_GetOpcodeInfo(s32 Op)
{
    static const script_opcode_info s_Unknown = {NULL, 0, SOPND_NONE};
    // Covers 74 to 255, among them the 0xFF sentinel stored behind the code, for which the table
    // has no row.
    if (Op < 0 || Op >= SOP_COUNT)
        return s_Unknown;
    return s_ScriptOpcodes[Op];
}

// Copies the bytes because a stack offset need not be a multiple of 4: struct sizes and pop counts
// are byte counts, so top can be odd. The word is in the host's byte order, unlike the operands in
// the code, which are stored high byte first.
static inline u32 VmRead(const u8* p)
{
    u32 w;
    std::memcpy(&w, p, 4);
    return w;
}
static inline void VmWrite(u8* p, u32 w) { std::memcpy(p, &w, 4); }
// Reinterprets the bits and converts nothing: the word 0x3F800000 is 1.0f, while the word 1 is a
// tiny denormal. VmW is the inverse.
static inline f32 VmF(u32 w)
{
    f32 f;
    std::memcpy(&f, &w, 4);
    return f;
}
static inline u32 VmW(f32 f)
{
    u32 w;
    std::memcpy(&w, &f, 4);
    return w;
}

// Truncation toward zero; NaN gives 0 and out-of-range values saturate (a
// plain cast would be undefined there).
static inline s32 VmFloatToInt(f32 f)
{
    // A NaN is the one value unequal to itself. It has to leave first, as both range tests below
    // are false for it and it would reach the cast.
    if (f != f)
        return 0;
    // The bound is 2^31 itself, as f32 cannot hold 2147483647. The largest float below it,
    // 2147483520, goes through the cast.
    if (f >= 2147483648.0f)
        return 0x7FFFFFFF;
    // -2^31 is a valid s32, so the equal case returns the value the cast would give; anything
    // lower clamps to it.
    if (f <= -2147483648.0f)
        return (s32)0x80000000u;
    return (s32)f;
}

// Byte offset in the value stack of an address word, or -1 when the word is
// not a stack address with Bytes bytes inside the stack.
static inline s32 VmStackOffset(u32 Word, u32 Bytes)
{
    // Strings, object handles and small integers have another kind in the top four bits, so a
    // script that uses one as an address is stopped here.
    if ((Word >> SCRIPT_WORD_KIND_SHIFT) != SCRIPT_WORD_KIND_STACK)
        return -1;
    const u32 Offset = Word & SCRIPT_WORD_PAYLOAD_MASK;
    // The first test keeps the subtraction in the second from wrapping. For a 4-byte access,
    // 0x10000FFC is offset 4092 and passes, as exactly 4 bytes remain; 0x10000FFD leaves 3 and
    // gives -1. A request for 0 bytes accepts offset 4096, just behind the last byte. A negative
    // size cast to u32 is huge and fails.
    if (Offset > SCRIPT_STACK_BYTES || Bytes > SCRIPT_STACK_BYTES - Offset)
        return -1;
    return (s32)Offset;
}

// Runs the call described by m_Regs until it returns or faults. On entry m_ActiveCalls must
// already count this call, so it is EntryDepth + 1. Calls the script makes raise it further, and
// the return that brings it down to EntryDepth ends the function with the result in m_ReturnWord.
// Script-to-script calls stay inside this one C++ activation and keep their callers in m_pFrames.
// EntryDepth is above 0 when a native of an outer call started this one.
bool script_vm::Run(s32 EntryDepth, const script_method* pMethod)
{
    u8* const S = m_pStack;
    const u32 STACK = SCRIPT_STACK_BYTES;
    // pMod, pCode, CodeSize and pOps describe one module and must change together; VM_ENTER and
    // VM_LEAVE reload them when a call crosses into another module. pOps is NULL for a module in
    // which nothing verified, so it may be used only while bChecked is 0.
    script_module* pMod = m_Regs.pModule;
    const u8* pCode = pMod->m_pCode;
    u32 CodeSize = (u32)pMod->m_CodeSize;
    const script_fast_op* pOps = pMod->m_pFast;
    // Replaces ip on the fast path, where ip goes stale. FAST_BAIL turns P back into a code
    // offset, and FAST_GOTO derives it from one.
    const script_fast_op* P = NULL;
    // From here on the registers live in these locals. m_Regs is written back before a native call
    // and on leaving, and is out of date in between.
    u32 ip = m_Regs.IP;
    u32 top = m_Regs.Top;
    u32 ArgBase = m_Regs.ArgBase;
    u32 LocalsBase = m_Regs.LocalsBase;
    // A limit of 0 becomes 2^64 - 1, so one countdown serves both cases. The count is local, so
    // every Run starts with the full limit. With a limit of 3 the first two taken jumps or calls
    // leave 2 and 1, and the third reaches 0 and faults. Native calls and jumps not taken cost
    // nothing.
    u64 Budget = m_StepLimit ? m_StepLimit : ~(u64)0;
    const char* pFault = NULL;
    u32 FaultIP = ip;
    u8 Op = 0;
    // A verified method runs on the fast path when its deepest operand use
    // fits above its first operand word; anything else runs checked.
    auto IsChecked = [this](const script_method* pM, u32 EntryTop) {
        // EntryTop is the offset just behind the locals and must be at most STACK, or the
        // subtraction wraps. With 8 argument bytes at 100 and 16 bytes of locals it is 124, and a
        // method with a MaxDepth up to 3972 runs fast. This one test stands in for the overflow
        // test of each push.
        return !m_bFastPath || pM->MaxDepth < 0 || (u32)pM->MaxDepth > STACK - EntryTop;
    };
    u32 bChecked = IsChecked(pMethod, top) ? 1u : 0u;

    // The labels of the fast operations, in script_fast_kind order.
#define VM_BR_LABELS(src) &&L_BR_##src##_EQ, &&L_BR_##src##_NE, &&L_BR_##src##_LT, &&L_BR_##src##_GE, \
                          &&L_BR_##src##_GT, &&L_BR_##src##_LE
    // Indexed by P->Kind through computed goto. Label addresses are valid only inside this
    // function, so the table has to live here. Each branch group must follow the script_fast_cond
    // order, since a kind is first + condition: SFK_BR_CONST + SFC_LT is 75 + 2 = 77.
    static const void* const s_Labels[SFK_COUNT] = {
        &&L_GENERIC, &&L_NOP, &&L_JMP, &&L_JZ, &&L_JNZ, &&L_ITOF, &&L_FTOI,
        &&L_IEQ, &&L_IGE, &&L_IGT, &&L_ILE, &&L_ILT, &&L_INE,
        &&L_FEQ, &&L_FGE, &&L_FGT, &&L_FLE, &&L_FLT, &&L_FNE,
        &&L_SEQ, &&L_SNE, &&L_DUP, &&L_CALL, &&L_CALLNATIVE,
        &&L_ARG0, &&L_ARGADDR, &&L_LOCALADDR, &&L_FIELDADDR, &&L_PUSH,
        &&L_LOAD, &&L_LOADSTRUCT, &&L_STORE, &&L_COPYSTRUCT,
        &&L_IINC, &&L_IDEC, &&L_IADD, &&L_IDIV, &&L_IMOD, &&L_IMUL, &&L_INEG, &&L_ISUB,
        &&L_FINC, &&L_FDEC, &&L_FADD, &&L_FDIV, &&L_FMOD, &&L_FMUL, &&L_FNEG, &&L_FSUB,
        &&L_AND, &&L_OR, &&L_LAND, &&L_LOR, &&L_NOT, &&L_SHL, &&L_SHR, &&L_XOR,
        &&L_POP, &&L_RET, &&L_RETW,
        &&L_PUSHLOCAL, &&L_PUSHARG, &&L_STORELOCALPOP, &&L_STOREARGPOP, &&L_INCLOCAL,
        &&L_ADDCONST, &&L_ADDLOCAL, &&L_PUSHARGRETW, &&L_ADDLOCALS,
        VM_BR_LABELS(STACK), VM_BR_LABELS(CONST), VM_BR_LABELS(LOCAL), VM_BR_LABELS(ARG),
        VM_BR_LABELS(LCONST), VM_BR_LABELS(LLOCAL), VM_BR_LABELS(LARG),
    };
    // Pins the last plain operation, the first branch and the total (69 + 42 = 111). A new kind
    // has to go into the enum, the table and these numbers together. Two entries swapped in one
    // list would still pass, so the order itself is up to whoever edits it.
    static_assert(SFK_ADDLOCALS == 68 && SFK_BR_FIRST == 69 && SFK_COUNT == 69 + 7 * 6, "label table out of step");
#undef VM_BR_LABELS

// The text is used only after the jump, so pass a literal. FaultIP must already hold the offset of
// the instruction, which generic sets before it decodes anything.
#define VM_FAULT(text)                                                                                               \
    do                                                                                                               \
    {                                                                                                                \
        pFault = text;                                                                                               \
        goto fault;                                                                                                  \
    } while (0)
// Reads the operand at ip and steps over it, so that ip is then the point jumps are measured from.
// The cast through s16 extends the sign: bytes FF FD give 0xFFFD, which is -3. The subtraction
// cannot wrap, since an opcode that has operands was fetched below CodeSize.
#define VM_OPERAND(v)                                                                                                \
    do                                                                                                               \
    {                                                                                                                \
        if (CodeSize - ip < 2)                                                                                       \
            VM_FAULT("operand past the end of the code");                                                           \
        v = (s16)(u16)((pCode[ip] << 8) | pCode[ip + 1]);                                                            \
        ip += 2;                                                                                                     \
    } while (0)
// Compares with the bottom of the whole value stack, not with the first operand word of the
// running method. This keeps top - n from wrapping; the depth within one method is what the walk
// at link time establishes.
#define VM_NEED(n)                                                                                                   \
    do                                                                                                               \
    {                                                                                                                \
        if (top < (u32)(n))                                                                                          \
            VM_FAULT("stack underflow");                                                                             \
    } while (0)
// top is the offset of the next free byte, at most 4096. At 4092 the last word still fits and top
// becomes 4096; the next push faults before anything is written.
#define VM_PUSH(w)                                                                                                   \
    do                                                                                                               \
    {                                                                                                                \
        if (top > STACK - 4)                                                                                         \
            VM_FAULT("stack overflow");                                                                              \
        VmWrite(S + top, (w));                                                                                       \
        top += 4;                                                                                                    \
    } while (0)
// Reads a class-reference operand; sz becomes the linked class's instance size.
#define VM_STRUCT_SIZE(sz)                                                                                           \
    do                                                                                                               \
    {                                                                                                                \
        s32 r_;                                                                                                      \
        VM_OPERAND(r_);                                                                                              \
        if (r_ < 0 || r_ >= pMod->m_ClassRefs.GetCount() || !pMod->m_ClassRefs[r_].pClass)                           \
            VM_FAULT("class reference out of range or not linked");                                                  \
        sz = (u32)pMod->m_ClassRefs[r_].pClass->InstanceSize;                                                        \
    } while (0)
// The expression passed in names its operands a and b: b was pushed last and is on top, a lies
// below it. With 10 pushed and then 3, isub computes 10 - 3 and the 7 replaces a. The word of b
// stays in memory above the new top, a detail the fused operations reproduce.
#define VM_BINARY_INT(expr)                                                                                          \
    do                                                                                                               \
    {                                                                                                                \
        VM_NEED(8);                                                                                                  \
        const s32 a = (s32)VmRead(S + top - 8);                                                                      \
        const s32 b = (s32)VmRead(S + top - 4);                                                                      \
        (void)a;                                                                                                     \
        (void)b;                                                                                                     \
        top -= 4;                                                                                                    \
        VmWrite(S + top - 4, (u32)(expr));                                                                           \
    } while (0)
// Same layout as VM_BINARY_INT, with the operands read and the result stored as float bits. No
// operand is special-cased: dividing by 0 gives infinity or NaN, unlike idiv.
#define VM_BINARY_FLOAT(expr)                                                                                        \
    do                                                                                                               \
    {                                                                                                                \
        VM_NEED(8);                                                                                                  \
        const f32 a = VmF(VmRead(S + top - 8));                                                                      \
        const f32 b = VmF(VmRead(S + top - 4));                                                                      \
        top -= 4;                                                                                                    \
        VmWrite(S + top - 4, VmW(expr));                                                                             \
    } while (0)
// Takes two float words and leaves an integer 1 or 0, which jz, jnz, land or not can use directly.
// With a NaN operand the result is 0 for every comparison except fne, where it is 1.
#define VM_COMPARE_FLOAT(expr)                                                                                       \
    do                                                                                                               \
    {                                                                                                                \
        VM_NEED(8);                                                                                                  \
        const f32 a = VmF(VmRead(S + top - 8));                                                                      \
        const f32 b = VmF(VmRead(S + top - 4));                                                                      \
        top -= 4;                                                                                                    \
        VmWrite(S + top - 4, (expr) ? 1u : 0u);                                                                      \
    } while (0)
// ip already lies behind the operand. A jmp at offset 10 has ip 13 here, so a distance of -3 leads
// back to the jmp itself; the step limit is what can end such a loop. A target before the code
// wraps to a huge u32 and fails the same test as one past the end. A target equal to CodeSize
// passes and then fetches the sentinel.
#define VM_JUMP(d)                                                                                                   \
    do                                                                                                               \
    {                                                                                                                \
        ip = (u32)((s32)ip + (d));                                                                                   \
        if (ip > CodeSize)                                                                                           \
            VM_FAULT("jump outside the code");                                                                       \
        if (--Budget == 0)                                                                                           \
            VM_FAULT("step limit reached");                                                                          \
    } while (0)
// Rewrites the top word in place, so top does not move. The expression sees the old word as w, in
// raw bits, and has to convert it with VmF or (s32) itself.
#define VM_UNARY(expr)                                                                                               \
    do                                                                                                               \
    {                                                                                                                \
        VM_NEED(4);                                                                                                  \
        const u32 w = VmRead(S + top - 4);                                                                           \
        VmWrite(S + top - 4, (expr));                                                                                \
    } while (0)
// Saves the caller's registers (it resumes at ResumeIP with its operand
// stack cut to ArgStart) and enters pCallee; m_ActiveCalls has been checked.
#define VM_ENTER(pCallee, ArgStart, ResumeIP)                                                                        \
    do                                                                                                               \
    {                                                                                                                \
        script_regs& F_ = m_pFrames[m_ActiveCalls - 1];                                                              \
        F_.pModule = pMod;                                                                                           \
        F_.ArgBase = ArgBase;                                                                                        \
        F_.LocalsBase = LocalsBase;                                                                                  \
        F_.Top = (ArgStart);                                                                                         \
        F_.IP = (ResumeIP);                                                                                          \
        F_.bChecked = bChecked;                                                                                      \
        m_ActiveCalls++;                                                                                             \
        ArgBase = (ArgStart);                                                                                        \
        LocalsBase = top;                                                                                            \
        top += (u32)(pCallee)->LocalsSize;                                                                           \
        script_module* pCalleeMod_ = (pCallee)->pClass->pModule;                                                     \
        if (pCalleeMod_ != pMod)                                                                                     \
        {                                                                                                            \
            pMod = pCalleeMod_;                                                                                      \
            pCode = pMod->m_pCode;                                                                                   \
            CodeSize = (u32)pMod->m_CodeSize;                                                                        \
            pOps = pMod->m_pFast;                                                                                    \
        }                                                                                                            \
        ip = (u32)(pCallee)->CodeOffset;                                                                             \
        bChecked = IsChecked((pCallee), top) ? 1u : 0u;                                                              \
    } while (0)
// Ends the running call with the word First as its result; back in the
// caller, Load restores its registers.
#define VM_LEAVE(First)                                                                                              \
    do                                                                                                               \
    {                                                                                                                \
        m_ActiveCalls--;                                                                                             \
        if (m_ActiveCalls <= EntryDepth)                                                                             \
        {                                                                                                            \
            if (m_ActiveCalls > 0)                                                                                   \
                m_Regs = m_pFrames[m_ActiveCalls - 1];                                                               \
            m_ReturnWord = (First);                                                                                  \
            return true;                                                                                             \
        }                                                                                                            \
        const script_regs& F_ = m_pFrames[m_ActiveCalls - 1];                                                        \
        if (F_.pModule != pMod)                                                                                      \
        {                                                                                                            \
            pMod = F_.pModule;                                                                                       \
            pCode = pMod->m_pCode;                                                                                   \
            CodeSize = (u32)pMod->m_CodeSize;                                                                        \
            pOps = pMod->m_pFast;                                                                                    \
        }                                                                                                            \
        ip = F_.IP;                                                                                                  \
        top = F_.Top;                                                                                                \
        ArgBase = F_.ArgBase;                                                                                        \
        LocalsBase = F_.LocalsBase;                                                                                  \
        bChecked = F_.bChecked;                                                                                      \
    } while (0)

// Fast path: P is the entry of the running instruction. A fast operation
// that meets anything unusual (an address outside the stack, the step limit,
// the call-depth limit) changes nothing below the stack top and hands the
// instruction to the checked path, which then faults exactly as before.
#define FAST_DISPATCH() goto* s_Labels[P->Kind]
// Len is the length of the whole run the entry covers, so a fused entry steps over all its
// instructions: "localaddr; load" is 3 + 1 bytes and moves P by 4.
#define FAST_NEXT()                                                                                                  \
    do                                                                                                               \
    {                                                                                                                \
        P += P->Len;                                                                                                 \
        FAST_DISPATCH();                                                                                             \
    } while (0)
// Target is a code offset and at the same time the index in pOps, because the table has one entry
// per code byte. Nothing is tested here, so Target must be the start of an instruction in a
// verified method.
#define FAST_GOTO(Target)                                                                                            \
    do                                                                                                               \
    {                                                                                                                \
        P = pOps + (Target);                                                                                         \
        FAST_DISPATCH();                                                                                             \
    } while (0)
// For a fused entry this restarts at the first instruction of the run. The switch executes that
// one alone, and the rest go on through their own entries or fault where the unfused code would.
// An operation must therefore bail before it moves top, changes a word below top or lowers Budget,
// or the repeat would apply the change twice.
#define FAST_BAIL()                                                                                                  \
    do                                                                                                               \
    {                                                                                                                \
        ip = (u32)(P - pOps);                                                                                        \
        goto generic;                                                                                                \
    } while (0)
// Follows VM_ENTER and VM_LEAVE, after which bChecked and ip belong to the method entered or
// returned to, and that method may run on the other path. P still points into the old method, so
// it is rebuilt from ip.
#define FAST_RESUME()                                                                                                \
    do                                                                                                               \
    {                                                                                                                \
        if (bChecked)                                                                                                \
            goto generic;                                                                                            \
        FAST_GOTO(ip);                                                                                               \
    } while (0)
// VM_BINARY_INT without the underflow test, as verification has shown that two operand words are
// there. It ends in a dispatch, so nothing placed after it under the same label would run.
#define FAST_INT2(expr)                                                                                              \
    do                                                                                                               \
    {                                                                                                                \
        const s32 a = (s32)VmRead(S + top - 8);                                                                      \
        const s32 b = (s32)VmRead(S + top - 4);                                                                      \
        (void)a;                                                                                                     \
        (void)b;                                                                                                     \
        top -= 4;                                                                                                    \
        VmWrite(S + top - 4, (u32)(expr));                                                                           \
        FAST_NEXT();                                                                                                 \
    } while (0)
// The expressions passed to the fast macros have to give the same results as those in the checked
// cases, since a method may run on either path, and even change path between two instructions.
#define FAST_FLOAT2(expr)                                                                                            \
    do                                                                                                               \
    {                                                                                                                \
        const f32 a = VmF(VmRead(S + top - 8));                                                                      \
        const f32 b = VmF(VmRead(S + top - 4));                                                                      \
        top -= 4;                                                                                                    \
        VmWrite(S + top - 4, VmW(expr));                                                                             \
        FAST_NEXT();                                                                                                 \
    } while (0)
#define FAST_FCMP(expr)                                                                                              \
    do                                                                                                               \
    {                                                                                                                \
        const f32 a = VmF(VmRead(S + top - 8));                                                                      \
        const f32 b = VmF(VmRead(S + top - 4));                                                                      \
        top -= 4;                                                                                                    \
        VmWrite(S + top - 4, (expr) ? 1u : 0u);                                                                      \
        FAST_NEXT();                                                                                                 \
    } while (0)
#define FAST_UNARY(expr)                                                                                             \
    do                                                                                                               \
    {                                                                                                                \
        const u32 w = VmRead(S + top - 4);                                                                           \
        VmWrite(S + top - 4, (expr));                                                                                \
        FAST_NEXT();                                                                                                 \
    } while (0)
// Stack offset of the word at Base + the operand, as an address word would
// give it; above STACK - 4 it is not a valid word.
#define FAST_SLOT(Base, d) (((Base) + (u32)(d)) & SCRIPT_WORD_PAYLOAD_MASK)
// Slot 108 becomes the word 0x1000006C. Slot must already be masked to 28 bits, as FAST_SLOT does,
// or it would run into the kind bits.
#define FAST_ADDR(Slot) (((u32)SCRIPT_WORD_KIND_STACK << SCRIPT_WORD_KIND_SHIFT) | (Slot))
// Taken jumps count against the step limit; the last step faults on the
// checked path.
#define FAST_TAKE()                                                                                                  \
    do                                                                                                               \
    {                                                                                                                \
        if (Budget <= 1)                                                                                             \
            FAST_BAIL();                                                                                             \
        --Budget;                                                                                                    \
    } while (0)
// Compare and branch. The compare leaves its 0 or 1 where the jump pops it,
// and the right operand's word above it, as the unfused run does.
#define FAST_COND_EQ(a, b) ((a) == (b))
// These six compare s32 values, so -1 is less than 0. Their suffixes are pasted on through
// FAST_COND_##cond and have to match the names passed at the branch labels.
#define FAST_COND_NE(a, b) ((a) != (b))
#define FAST_COND_LT(a, b) ((a) < (b))
#define FAST_COND_GE(a, b) ((a) >= (b))
#define FAST_COND_GT(a, b) ((a) > (b))
#define FAST_COND_LE(a, b) ((a) <= (b))
// r is the result of the compare and P->C the result that jumps: 1 for a run ending in jnz, 0 for
// jz. For "ilt; jz" with 3 and 5, r is 1 and C is 0, so execution goes on behind the run. Either
// way both operands are popped, 8 bytes. FAST_TAKE precedes the writes because it may bail, and
// the checked compare then needs both operands unchanged.
#define FAST_BR_STACK(cond)                                                                                          \
    {                                                                                                                \
        const s32 a = (s32)VmRead(S + top - 8);                                                                      \
        const s32 b = (s32)VmRead(S + top - 4);                                                                      \
        const u32 r = FAST_COND_##cond(a, b) ? 1u : 0u;                                                              \
        if (r == (u32)P->C)                                                                                          \
        {                                                                                                            \
            FAST_TAKE();                                                                                             \
            VmWrite(S + top - 8, r);                                                                                 \
            top -= 8;                                                                                                \
            FAST_GOTO(P->A);                                                                                         \
        }                                                                                                            \
        VmWrite(S + top - 8, r);                                                                                     \
        top -= 8;                                                                                                    \
        FAST_NEXT();                                                                                                 \
    }
// Only the left operand is on the stack, so 4 bytes are popped. b is still written at S + top,
// where the unfused code would have pushed it; that word lies within MaxDepth, since the unfused
// run needs it too.
#define FAST_BR_WITH(cond, bWord)                                                                                    \
    {                                                                                                                \
        const s32 a = (s32)VmRead(S + top - 4);                                                                      \
        const s32 b = (s32)(bWord);                                                                                  \
        const u32 r = FAST_COND_##cond(a, b) ? 1u : 0u;                                                              \
        if (r == (u32)P->C)                                                                                          \
        {                                                                                                            \
            FAST_TAKE();                                                                                             \
            VmWrite(S + top, (u32)b);                                                                                \
            VmWrite(S + top - 4, r);                                                                                 \
            top -= 4;                                                                                                \
            FAST_GOTO(P->A);                                                                                         \
        }                                                                                                            \
        VmWrite(S + top, (u32)b);                                                                                    \
        VmWrite(S + top - 4, r);                                                                                     \
        top -= 4;                                                                                                    \
        FAST_NEXT();                                                                                                 \
    }
// The word a "localaddr/argaddr; load" run pushes: the address word goes to
// the top first, so a slot that overlaps it reads it as the unfused run does.
#define FAST_LOAD_SLOT(Base, Out)                                                                                    \
    const u32 Slot_ = FAST_SLOT(Base, P->B);                                                                         \
    if (Slot_ > STACK - 4)                                                                                           \
        FAST_BAIL();                                                                                                 \
    VmWrite(S + top, FAST_ADDR(Slot_));                                                                              \
    const u32 Out = VmRead(S + Slot_);
// B is the offset of the right operand's slot, so the slot is loaded before the compare. The
// address word this leaves at S + top lies above the stack top, so a later bail in FAST_TAKE can
// still restart the run.
#define FAST_BR_LOCAL(cond)                                                                                          \
    {                                                                                                                \
        FAST_LOAD_SLOT(LocalsBase, w_);                                                                              \
        FAST_BR_WITH(cond, w_);                                                                                      \
    }
#define FAST_BR_ARG(cond)                                                                                            \
    {                                                                                                                \
        FAST_LOAD_SLOT(ArgBase, w_);                                                                                 \
        FAST_BR_WITH(cond, w_);                                                                                      \
    }
// Left operand from local D: it is pushed (address word, then its value) at
// the top, the right operand's word above it; the compare leaves its 0 or 1
// at the top and the jump pops it.
#define FAST_BRL_BEGIN()                                                                                             \
    const u32 SlotL_ = FAST_SLOT(LocalsBase, P->D);                                                                  \
    if (SlotL_ > STACK - 4)                                                                                          \
        FAST_BAIL();                                                                                                 \
    VmWrite(S + top, FAST_ADDR(SlotL_));                                                                             \
    const s32 a = (s32)VmRead(S + SlotL_);                                                                           \
    VmWrite(S + top, (u32)a);
// Neither operand was on the stack before the run, so top is the same before and after and is not
// moved here. The words at top and top + 4 are left as the single instructions would leave them:
// the 0 or 1, and the right operand.
#define FAST_BRL_END(cond, bWord)                                                                                    \
    const s32 b = (s32)(bWord);                                                                                      \
    const u32 r = FAST_COND_##cond(a, b) ? 1u : 0u;                                                                  \
    if (r == (u32)P->C)                                                                                              \
    {                                                                                                                \
        FAST_TAKE();                                                                                                 \
        VmWrite(S + top + 4, (u32)b);                                                                                \
        VmWrite(S + top, r);                                                                                         \
        FAST_GOTO(P->A);                                                                                             \
    }                                                                                                                \
    VmWrite(S + top + 4, (u32)b);                                                                                    \
    VmWrite(S + top, r);                                                                                             \
    FAST_NEXT();
// With D = 8, B = 10, C = 1 and the condition LT, this jumps to A as long as the local at offset 8
// is below 10.
#define FAST_BR_LCONST(cond)                                                                                         \
    {                                                                                                                \
        FAST_BRL_BEGIN();                                                                                            \
        FAST_BRL_END(cond, P->B);                                                                                    \
    }
// The order matters when a slot overlaps the operand area: the left value is at top before the
// right address goes to top + 4, and only then is the right slot read. A right slot equal to top
// therefore yields the left value, as in the unfused run.
#define FAST_BRL_SLOT(Base, cond)                                                                                    \
    {                                                                                                                \
        FAST_BRL_BEGIN();                                                                                            \
        const u32 SlotR_ = FAST_SLOT(Base, P->B);                                                                    \
        if (SlotR_ > STACK - 4)                                                                                      \
            FAST_BAIL();                                                                                             \
        VmWrite(S + top + 4, FAST_ADDR(SlotR_));                                                                     \
        FAST_BRL_END(cond, VmRead(S + SlotR_));                                                                      \
    }
#define FAST_BR_LLOCAL(cond) FAST_BRL_SLOT(LocalsBase, cond)
#define FAST_BR_LARG(cond) FAST_BRL_SLOT(ArgBase, cond)

    if (bChecked)
        goto generic;
    FAST_GOTO(ip);

// Kind 0, so an entry left at zero lands here. The switch runs that one instruction, and the fast
// path takes over again behind it.
L_GENERIC:
    FAST_BAIL();
L_NOP:
    FAST_NEXT();
// A is an absolute code offset, not the distance stored in the byte code.
L_JMP:
    FAST_TAKE();
    FAST_GOTO(P->A);
// The pop waits until FAST_TAKE has passed, so that after a bail the checked jz still finds its
// condition on the stack. A jump not taken pops the same 4 bytes but costs no step.
L_JZ:
    if (VmRead(S + top - 4) == 0)
    {
        FAST_TAKE();
        top -= 4;
        FAST_GOTO(P->A);
    }
    top -= 4;
    FAST_NEXT();
L_JNZ:
    if (VmRead(S + top - 4) != 0)
    {
        FAST_TAKE();
        top -= 4;
        FAST_GOTO(P->A);
    }
    top -= 4;
    FAST_NEXT();
// The word is taken as signed first, so 0xFFFFFFFF becomes -1.0f. Above 2^24 a float cannot hold
// every integer: 16777217 becomes 16777216.0f.
L_ITOF:
    FAST_UNARY(VmW((f32)(s32)w));
L_FTOI:
    FAST_UNARY((u32)VmFloatToInt(VmF(w)));
L_IEQ:
    FAST_INT2(a == b ? 1 : 0);
L_IGE:
    FAST_INT2(a >= b ? 1 : 0);
L_IGT:
    FAST_INT2(a > b ? 1 : 0);
L_ILE:
    FAST_INT2(a <= b ? 1 : 0);
L_ILT:
    FAST_INT2(a < b ? 1 : 0);
L_INE:
    FAST_INT2(a != b ? 1 : 0);
L_FEQ:
    FAST_FCMP(a == b);
L_FGE:
    FAST_FCMP(a >= b);
L_FGT:
    FAST_FCMP(a > b);
L_FLE:
    FAST_FCMP(a <= b);
L_FLT:
    FAST_FCMP(a < b);
L_FNE:
    FAST_FCMP(a != b);
// Compares the texts and not the handles, so equal strings from different modules match.
// ResolveString gives "" for an unknown handle, so two such words are equal as well. One body
// serves both kinds: comparing (Cmp == 0) with "this is seq" keeps the outcome for seq and inverts
// it for sne.
L_SEQ:
L_SNE:
{
    const s32 Cmp = q_strcmp(ResolveString(VmRead(S + top - 8)), ResolveString(VmRead(S + top - 4)));
    top -= 4;
    VmWrite(S + top - 4, ((Cmp == 0) == (P->Kind == SFK_SEQ)) ? 1u : 0u);
    FAST_NEXT();
}
// There is no room test: the pushed word is part of MaxDepth, which was held against the free
// stack when the method was entered. The same goes for the other pushes below.
L_DUP:
    VmWrite(S + top, VmRead(S + top - 4));
    top += 4;
    FAST_NEXT();
L_CALL:
{
    const script_method* pCallee = P->pMethod;
    // Every limit is tested before anything changes, because the checked CALL repeats the whole
    // instruction and reports the fault. A negative LocalsSize turns huge as u32 and bails too.
    if (Budget <= 1 || m_ActiveCalls >= SCRIPT_MAX_CALL_DEPTH || (u32)pCallee->LocalsSize > STACK - top)
        FAST_BAIL();
    --Budget;
    // The arguments stay where the caller pushed them, and the callee's ArgBase points at the
    // first. With top 108 and A = 8, ArgStart is 100 and the locals begin at 108. The saved Top is
    // 100 as well, so the arguments are already popped when the caller resumes.
    const u32 ArgStart = top - (u32)P->A;
    // The macro expands this resume offset where it fills the frame, ahead of its reload of pOps.
    // That order has to stay, or P would be measured against another module's table.
    VM_ENTER(pCallee, ArgStart, (u32)(P - pOps) + P->Len);
    FAST_RESUME();
}
L_CALLNATIVE:
{
    const u32 ArgStart = top - (u32)P->A;
    // The result goes into the first word even when there are no arguments, so one whole word must
    // exist at ArgStart; with top 4096 and A = 0 it does not. The alignment test is needed because
    // pWords is a real u32 pointer, while a stack offset may be any byte count.
    if (ArgStart > STACK - 4 || (ArgStart & 3))
        FAST_BAIL();
    const script_method* pCallee = P->pMethod;
    script_args Args;
    Args.pWords = reinterpret_cast<u32*>(S + ArgStart);
    // Bytes behind the last whole word are not offered to the native: 10 bytes count as 2 words.
    Args.nWords = P->A / 4;
    Args.pVM = this;
    // A native may call back into the machine: it starts above us.
    m_Regs.pModule = pMod;
    m_Regs.ArgBase = ArgBase;
    m_Regs.LocalsBase = LocalsBase;
    // Still includes the arguments, so that a script call made by the native does not land on the
    // native's own argument words.
    m_Regs.Top = top;
    m_Regs.IP = (u32)(P - pOps) + P->Len;
    m_Regs.bChecked = bChecked;
    pCallee->pNativeFunc(Args);
    // The arguments go, and at most the first word stays, which is where the native wrote its
    // result: with ArgStart 100, top becomes 104 or 100. The other registers need no reload, since
    // the locals of this function kept them.
    top = ArgStart + (pCallee->bNativeReturns ? 4u : 0u);
    FAST_NEXT();
}
L_ARG0:
    // A call without arguments on a full stack has ArgBase 4096, where there is no word to read.
    if (ArgBase > STACK - 4)
        FAST_BAIL();
    VmWrite(S + top, VmRead(S + ArgBase));
    top += 4;
    FAST_NEXT();
// The word pushed is a position in the whole value stack and not relative to this call, so a
// callee that gets it as an argument can read and write the caller's variable through it.
L_ARGADDR:
    VmWrite(S + top, FAST_ADDR(FAST_SLOT(ArgBase, P->A)));
    top += 4;
    FAST_NEXT();
L_LOCALADDR:
    VmWrite(S + top, FAST_ADDR(FAST_SLOT(LocalsBase, P->A)));
    top += 4;
    FAST_NEXT();
// Adds the field offset to the payload alone, so a carry cannot reach the kind bits: 0x10000064
// plus 8 gives 0x1000006C, the field at stack offset 108.
L_FIELDADDR:
{
    const u32 w = VmRead(S + top - 4);
    VmWrite(S + top - 4, (w & ~(u32)SCRIPT_WORD_PAYLOAD_MASK) | ((w + (u32)P->A) & SCRIPT_WORD_PAYLOAD_MASK));
    FAST_NEXT();
}
L_PUSH:
    VmWrite(S + top, (u32)P->A);
    top += 4;
    FAST_NEXT();
L_LOAD:
{
    // The value replaces its own address, so top does not move. On a bail the address is still in
    // place for the checked LOAD.
    const s32 At = VmStackOffset(VmRead(S + top - 4), 4);
    if (At < 0)
        FAST_BAIL();
    VmWrite(S + top - 4, VmRead(S + At));
    FAST_NEXT();
}
L_LOADSTRUCT:
{
    const u32 Size = (u32)P->A;
    const s32 At = VmStackOffset(VmRead(S + top - 4), Size);
    if (At < 0)
        FAST_BAIL();
    // The struct begins where its address was, so top changes by Size - 4: a 12-byte struct adds
    // 8. Source and destination may overlap, hence memmove.
    top -= 4;
    std::memmove(S + top, S + At, Size);
    top += Size;
    FAST_NEXT();
}
L_STORE:
{
    const s32 At = VmStackOffset(VmRead(S + top - 4), 4);
    if (At < 0)
        FAST_BAIL();
    // Pops the address only. The stored value stays on the stack as the value of the assignment,
    // which is why a "pop 4" ends the runs that SFK_STORELOCALPOP and SFK_STOREARGPOP fuse.
    top -= 4;
    VmWrite(S + At, VmRead(S + top - 4));
    FAST_NEXT();
}
L_COPYSTRUCT:
{
    const u32 Size = (u32)P->A;
    // The destination address is on top and the source address below it; unlike store, this pops
    // both and leaves nothing. Each address is tested with the full Size before a byte moves, so a
    // struct that would cross the end of the stack is not copied in part.
    const s32 Dst = VmStackOffset(VmRead(S + top - 4), Size);
    const s32 Src = VmStackOffset(VmRead(S + top - 8), Size);
    if (Dst < 0 || Src < 0)
        FAST_BAIL();
    top -= 8;
    std::memmove(S + Dst, S + Src, Size);
    FAST_NEXT();
}
L_IINC:
    FAST_UNARY(w + 1u);
L_IDEC:
    FAST_UNARY(w - 1u);
// Adds as u32 so that overflow wraps, where signed overflow would be undefined: 0x7FFFFFFF + 1
// gives 0x80000000. Subtraction, multiplication, negation and the increments follow the same rule.
L_IADD:
    FAST_INT2((u32)a + (u32)b);
// Both excluded cases are undefined in C++ and can trap in hardware. Other quotients truncate
// toward zero, so -7 / 2 is -3 and -7 % 2 is -1.
L_IDIV:
    FAST_INT2((b == 0 || (a == (s32)0x80000000u && b == -1)) ? 0 : a / b);
L_IMOD:
    FAST_INT2((b == 0 || (a == (s32)0x80000000u && b == -1)) ? 0 : a % b);
L_IMUL:
    FAST_INT2((u32)a * (u32)b);
L_INEG:
    FAST_UNARY(0u - w);
L_ISUB:
    FAST_INT2((u32)a - (u32)b);
L_FINC:
    FAST_UNARY(VmW(VmF(w) + 1.0f));
L_FDEC:
    FAST_UNARY(VmW(VmF(w) - 1.0f));
L_FADD:
    FAST_FLOAT2(a + b);
L_FDIV:
    FAST_FLOAT2(a / b);
L_FMOD:
    FAST_FLOAT2(q_fmod(a, b));
L_FMUL:
    FAST_FLOAT2(a * b);
// Flips just the sign bit, so 0.0 becomes -0.0 and a NaN stays a NaN.
L_FNEG:
    FAST_UNARY(w ^ 0x80000000u);
L_FSUB:
    FAST_FLOAT2(a - b);
L_AND:
    FAST_INT2((u32)a & (u32)b);
L_OR:
    FAST_INT2((u32)a | (u32)b);
// Both operands are already on the stack, so there is no short circuit here; code that must skip
// the second one has to jump. Any nonzero word counts as true.
L_LAND:
    FAST_INT2((a != 0 && b != 0) ? 1 : 0);
L_LOR:
    FAST_INT2((a != 0 || b != 0) ? 1 : 0);
L_NOT:
    FAST_UNARY(w == 0 ? 1u : 0u);
// A shift by 32 or more is undefined in C++, so the low five bits of the count decide: 33 shifts
// by 1. shl works on u32; shr works on the signed value and keeps the sign, so -8 >> 1 is -4.
L_SHL:
    FAST_INT2((u32)a << ((u32)b & 31u));
L_SHR:
    FAST_INT2(a >> ((u32)b & 31u));
L_XOR:
    FAST_INT2((u32)a ^ (u32)b);
L_POP:
    top -= (u32)P->A;
    FAST_NEXT();
L_RET:
{
    const u32 Size = (u32)P->A;
    const u32 From = top - Size;
    // Read before VM_LEAVE replaces top. It matters when this return ends the outside call, which
    // passes on a single word: 0 for a plain ret, whose Size is 0, and the first four bytes of a
    // larger struct.
    const u32 First = Size >= 4 ? VmRead(S + From) : 0;
    VM_LEAVE(First);
    // From is a position in the whole stack and still names the callee's bytes, which VM_LEAVE has
    // not touched. The result moves down to where the arguments began: from 124 to 100, say, with
    // top then 100 + Size. It fits because a verified method's operands lie above its arguments. A
    // large struct can overlap its new place, hence memmove.
    std::memmove(S + top, S + From, Size);
    top += Size;
    FAST_RESUME();
}
// The return of one word needs no memmove, as First carries it across the register change. When
// the call was the outermost of this Run, VM_LEAVE returns from the function and the lines behind
// it do not run.
L_RETW:
{
    const u32 First = VmRead(S + top - 4);
    VM_LEAVE(First);
    VmWrite(S + top, First);
    top += 4;
    FAST_RESUME();
}
L_PUSHLOCAL:
{
    const u32 Slot = FAST_SLOT(LocalsBase, P->A);
    if (Slot > STACK - 4)
        FAST_BAIL();
    // This word is overwritten at once unless Slot reads it. With LocalsBase 108, 16 bytes of
    // locals and no operands yet, top is 124; an operand A of 16 then makes Slot 124 as well, and
    // the load has to find the address there.
    VmWrite(S + top, FAST_ADDR(Slot));
    VmWrite(S + top, VmRead(S + Slot));
    top += 4;
    FAST_NEXT();
}
L_PUSHARG:
{
    const u32 Slot = FAST_SLOT(ArgBase, P->A);
    if (Slot > STACK - 4)
        FAST_BAIL();
    VmWrite(S + top, FAST_ADDR(Slot));
    VmWrite(S + top, VmRead(S + Slot));
    top += 4;
    FAST_NEXT();
}
L_STORELOCALPOP:
{
    const u32 Slot = FAST_SLOT(LocalsBase, P->A);
    if (Slot > STACK - 4)
        FAST_BAIL();
    VmWrite(S + top, FAST_ADDR(Slot));
    // The store would leave the value and the pop removes it, so the run as a whole drops one
    // word. The address is written before this line, so that if Slot is that same word above the
    // value, the stored value is what remains.
    VmWrite(S + Slot, VmRead(S + top - 4));
    top -= 4;
    FAST_NEXT();
}
L_STOREARGPOP:
{
    const u32 Slot = FAST_SLOT(ArgBase, P->A);
    if (Slot > STACK - 4)
        FAST_BAIL();
    VmWrite(S + top, FAST_ADDR(Slot));
    VmWrite(S + Slot, VmRead(S + top - 4));
    top -= 4;
    FAST_NEXT();
}
L_INCLOCAL:
{
    const u32 Slot = FAST_SLOT(LocalsBase, P->A);
    if (Slot > STACK - 4)
        FAST_BAIL();
    const u32 Addr = FAST_ADDR(Slot);
    VmWrite(S + top, Addr);
    // B is +1 or -1 as a word. The latter is 0xFFFFFFFF, and the sum wraps to one less.
    const u32 v = VmRead(S + Slot) + (u32)P->B;
    VmWrite(S + top, v);
    // The second localaddr pushes above the value, so the run uses two words, top and top + 4,
    // although top itself ends where it began. The write to Slot comes after both, in case Slot is
    // one of them.
    VmWrite(S + top + 4, Addr);
    VmWrite(S + Slot, v);
    FAST_NEXT();
}
// A is the constant as the code pushes it, left above the stack top, and B is what gets added. For
// "iconst 5; isub" A is 5 and B is 0xFFFFFFFB, so 12 becomes 7. One operation thus serves both
// iadd and isub.
L_ADDCONST:
    VmWrite(S + top, (u32)P->A);
    VmWrite(S + top - 4, VmRead(S + top - 4) + (u32)P->B);
    FAST_NEXT();
L_ADDLOCAL:
{
    const u32 Slot = FAST_SLOT(LocalsBase, P->A);
    if (Slot > STACK - 4)
        FAST_BAIL();
    VmWrite(S + top, FAST_ADDR(Slot));
    const u32 v = VmRead(S + Slot);
    VmWrite(S + top, v);
    // The loaded local exists only as a word above top, so top stays where it is and the sum
    // replaces the operand below.
    VmWrite(S + top - 4, VmRead(S + top - 4) + v);
    FAST_NEXT();
}
L_PUSHARGRETW:
{
    const u32 Slot = FAST_SLOT(ArgBase, P->A);
    if (Slot > STACK - 4)
        FAST_BAIL();
    VmWrite(S + top, FAST_ADDR(Slot));
    const u32 First = VmRead(S + Slot);
    // Leaves the callee's bytes as the load would. The write behind VM_LEAVE goes elsewhere: top
    // has changed by then, and that word is the result on the caller's operand stack.
    VmWrite(S + top, First);
    VM_LEAVE(First);
    VmWrite(S + top, First);
    top += 4;
    FAST_RESUME();
}
L_ADDLOCALS:
{
    const u32 SlotA = FAST_SLOT(LocalsBase, P->A);
    const u32 SlotB = FAST_SLOT(LocalsBase, P->B);
    const u32 SlotC = FAST_SLOT(LocalsBase, P->C);
    // All three slots are tested up front, since a bail after the store to SlotC would repeat the
    // run: with SlotA and SlotC the same local, the addition would count twice.
    if (SlotA > STACK - 4 || SlotB > STACK - 4 || SlotC > STACK - 4)
        FAST_BAIL();
    VmWrite(S + top, FAST_ADDR(SlotA));
    const u32 va = VmRead(S + SlotA);
    VmWrite(S + top, va);
    VmWrite(S + top + 4, FAST_ADDR(SlotB));
    // SlotB is read only after va is at top, so that a SlotB equal to top yields va, as the single
    // instructions would. The value loaded from SlotB is not written to top + 4, because the
    // address of SlotC takes that word next.
    const u32 Sum = va + VmRead(S + SlotB);
    VmWrite(S + top, Sum);
    VmWrite(S + top + 4, FAST_ADDR(SlotC));
    VmWrite(S + SlotC, Sum);
    FAST_NEXT();
}
// Each macro here expands to a block that dispatches on both outcomes, so control does not fall
// from one label into the next. The order of these labels is free; the order in s_Labels is the
// one that counts.
L_BR_STACK_EQ: FAST_BR_STACK(EQ)
L_BR_STACK_NE: FAST_BR_STACK(NE)
L_BR_STACK_LT: FAST_BR_STACK(LT)
L_BR_STACK_GE: FAST_BR_STACK(GE)
L_BR_STACK_GT: FAST_BR_STACK(GT)
L_BR_STACK_LE: FAST_BR_STACK(LE)
L_BR_CONST_EQ: FAST_BR_WITH(EQ, P->B)
L_BR_CONST_NE: FAST_BR_WITH(NE, P->B)
L_BR_CONST_LT: FAST_BR_WITH(LT, P->B)
L_BR_CONST_GE: FAST_BR_WITH(GE, P->B)
L_BR_CONST_GT: FAST_BR_WITH(GT, P->B)
L_BR_CONST_LE: FAST_BR_WITH(LE, P->B)
L_BR_LOCAL_EQ: FAST_BR_LOCAL(EQ)
L_BR_LOCAL_NE: FAST_BR_LOCAL(NE)
L_BR_LOCAL_LT: FAST_BR_LOCAL(LT)
L_BR_LOCAL_GE: FAST_BR_LOCAL(GE)
L_BR_LOCAL_GT: FAST_BR_LOCAL(GT)
L_BR_LOCAL_LE: FAST_BR_LOCAL(LE)
L_BR_ARG_EQ: FAST_BR_ARG(EQ)
L_BR_ARG_NE: FAST_BR_ARG(NE)
L_BR_ARG_LT: FAST_BR_ARG(LT)
L_BR_ARG_GE: FAST_BR_ARG(GE)
L_BR_ARG_GT: FAST_BR_ARG(GT)
L_BR_ARG_LE: FAST_BR_ARG(LE)
L_BR_LCONST_EQ: FAST_BR_LCONST(EQ)
L_BR_LCONST_NE: FAST_BR_LCONST(NE)
L_BR_LCONST_LT: FAST_BR_LCONST(LT)
L_BR_LCONST_GE: FAST_BR_LCONST(GE)
L_BR_LCONST_GT: FAST_BR_LCONST(GT)
L_BR_LCONST_LE: FAST_BR_LCONST(LE)
L_BR_LLOCAL_EQ: FAST_BR_LLOCAL(EQ)
L_BR_LLOCAL_NE: FAST_BR_LLOCAL(NE)
L_BR_LLOCAL_LT: FAST_BR_LLOCAL(LT)
L_BR_LLOCAL_GE: FAST_BR_LLOCAL(GE)
L_BR_LLOCAL_GT: FAST_BR_LLOCAL(GT)
L_BR_LLOCAL_LE: FAST_BR_LLOCAL(LE)
L_BR_LARG_EQ: FAST_BR_LARG(EQ)
L_BR_LARG_NE: FAST_BR_LARG(NE)
L_BR_LARG_LT: FAST_BR_LARG(LT)
L_BR_LARG_GE: FAST_BR_LARG(GE)
L_BR_LARG_GT: FAST_BR_LARG(GT)
L_BR_LARG_LE: FAST_BR_LARG(LE)

    // Checked path: one instruction at ip with every check, as the byte code
    // comes from files. Straight-line code needs no test per fetch: operand
    // reads are checked, jump and call targets are checked, and the byte
    // behind the code is no opcode. Jumps and calls count against the step
    // limit. Afterwards a call on the fast path goes back to it.
generic:
    // Stays at the opcode while ip moves on through the operands, so that the log names the start
    // of the failing instruction.
    FaultIP = ip;
    Op = pCode[ip++];
    switch (Op)
    {
    // Unassigned numbers below SOP_COUNT: one byte, no effect, no step counted. Numbers from 74 on
    // go to the default case and fault.
    case 0:
    case 1:
    case 2:
    case 24:
    case 27:
    case 28:
    case 73:
        break;

    case SOP_JMP:
    {
        s32 d;
        VM_OPERAND(d);
        VM_JUMP(d);
        break;
    }
    case SOP_JZ:
    case SOP_JNZ:
    {
        s32 d;
        VM_OPERAND(d);
        VM_NEED(4);
        top -= 4;
        const u32 v = VmRead(S + top);
        // Two truth values are compared: the word is zero, and the opcode is jz. They agree for jz
        // with 0 and for jnz with a nonzero word, the two cases that jump. The operand was read in
        // any case, so without a jump ip is already at the next instruction.
        if ((v == 0) == (Op == SOP_JZ))
            VM_JUMP(d);
        break;
    }
    case SOP_ITOF:
        VM_UNARY(VmW((f32)(s32)w));
        break;
    case SOP_FTOI:
        VM_UNARY((u32)VmFloatToInt(VmF(w)));
        break;
    case SOP_IEQ:
        VM_BINARY_INT(a == b ? 1 : 0);
        break;
    case SOP_IGE:
        VM_BINARY_INT(a >= b ? 1 : 0);
        break;
    case SOP_IGT:
        VM_BINARY_INT(a > b ? 1 : 0);
        break;
    case SOP_ILE:
        VM_BINARY_INT(a <= b ? 1 : 0);
        break;
    case SOP_ILT:
        VM_BINARY_INT(a < b ? 1 : 0);
        break;
    case SOP_INE:
        VM_BINARY_INT(a != b ? 1 : 0);
        break;
    case SOP_FEQ:
        VM_COMPARE_FLOAT(a == b);
        break;
    case SOP_FGE:
        VM_COMPARE_FLOAT(a >= b);
        break;
    case SOP_FGT:
        VM_COMPARE_FLOAT(a > b);
        break;
    case SOP_FLE:
        VM_COMPARE_FLOAT(a <= b);
        break;
    case SOP_FLT:
        VM_COMPARE_FLOAT(a < b);
        break;
    case SOP_FNE:
        VM_COMPARE_FLOAT(a != b);
        break;
    case SOP_SEQ:
    case SOP_SNE:
    {
        VM_NEED(8);
        const s32 Cmp = q_strcmp(ResolveString(VmRead(S + top - 8)), ResolveString(VmRead(S + top - 4)));
        top -= 4;
        VmWrite(S + top - 4, ((Cmp == 0) == (Op == SOP_SEQ)) ? 1u : 0u);
        break;
    }
    // Both opcodes act alike, since an integer and a float are each one 32-bit word.
    case SOP_DUP:
    case SOP_DUPF:
    {
        VM_NEED(4);
        const u32 w = VmRead(S + top - 4);
        VM_PUSH(w);
        break;
    }

    case SOP_CALL:
    {
        s32 r, n;
        VM_OPERAND(r);
        VM_OPERAND(n);
        if (--Budget == 0)
            VM_FAULT("step limit reached");
        if (r < 0 || r >= pMod->m_MethodRefs.GetCount())
            VM_FAULT("method reference out of range");
        // r is an index into the calling module's references, so the callee has to be looked up
        // before VM_ENTER switches pMod.
        const script_method* pCallee = pMod->m_MethodRefs[r].pMethod;
        if (!pCallee || !pCallee->pClass || !pCallee->pClass->pModule)
            VM_FAULT("method reference not linked");
        if (pCallee->IsNative())
            VM_FAULT("CALL of a native method");
        if (n < 0 || (u32)n > top)
            VM_FAULT("argument bytes outside the stack");
        script_module* pCalleeMod = pCallee->pClass->pModule;
        // VM_ENTER turns the code offset into ip without a further test, so it must lie inside the
        // code of the callee's own module, which can differ from the caller's.
        if (pCallee->CodeOffset < 0 || pCallee->CodeOffset >= pCalleeMod->m_CodeSize)
            VM_FAULT("callee has no code in its class's module");
        const u32 ArgStart = top - (u32)n;
        // Locals are reserved in one step by raising top and are not cleared, so they start with
        // whatever the stack held there. A negative size becomes huge as u32 and faults here.
        if ((u32)pCallee->LocalsSize > STACK - top)
            VM_FAULT("stack overflow");
        // Counts the calls of the whole machine, outer ones included, since they share m_pFrames.
        // VM_ENTER fills frame m_ActiveCalls - 1: with 1023 calls active that is index 1022, and
        // the new total is 1024, at which the next call faults.
        if (m_ActiveCalls >= SCRIPT_MAX_CALL_DEPTH)
            VM_FAULT("calls nest too deep");
        VM_ENTER(pCallee, ArgStart, ip);
        break;
    }
    case SOP_CALLNATIVE:
    {
        s32 r, n;
        VM_OPERAND(r);
        VM_OPERAND(n);
        if (r < 0 || r >= pMod->m_MethodRefs.GetCount())
            VM_FAULT("method reference out of range");
        const script_method* pCallee = pMod->m_MethodRefs[r].pMethod;
        if (!pCallee || !pCallee->IsNative() || !pCallee->pNativeFunc)
            VM_FAULT("CALLNATIVE of a method that is not a linked native");
        if (n < 0 || (u32)n > top)
            VM_FAULT("argument bytes outside the stack");
        const u32 ArgStart = top - (u32)n;
        if (ArgStart > STACK - 4)
            VM_FAULT("stack overflow");
        // Natives read and write whole words.
        if (ArgStart & 3)
            VM_FAULT("native arguments not word-aligned");
        script_args Args;
        Args.pWords = reinterpret_cast<u32*>(S + ArgStart);
        Args.nWords = n / 4;
        Args.pVM = this;
        // A native may call back into the machine: it starts above us.
        m_Regs.pModule = pMod;
        m_Regs.ArgBase = ArgBase;
        m_Regs.LocalsBase = LocalsBase;
        m_Regs.IP = ip;
        m_Regs.Top = top;
        m_Regs.bChecked = bChecked;
        const bool bReturns = pCallee->bNativeReturns;
        pCallee->pNativeFunc(Args);
        top = ArgStart + (bReturns ? 4u : 0u);
        break;
    }

    case SOP_ARG0:
    {
        if (ArgBase > STACK - 4)
            VM_FAULT("argument outside the stack");
        const u32 w = VmRead(S + ArgBase);
        VM_PUSH(w);
        break;
    }
    case SOP_ARGADDR:
    case SOP_LOCALADDR:
    {
        s32 d;
        VM_OPERAND(d);
        const u32 Base = Op == SOP_ARGADDR ? ArgBase : LocalsBase;
        // An address outside the stack is caught when it is used.
        VM_PUSH((SCRIPT_WORD_KIND_STACK << SCRIPT_WORD_KIND_SHIFT) | ((Base + (u32)d) & SCRIPT_WORD_PAYLOAD_MASK));
        break;
    }
    case SOP_FIELDADDR:
    {
        s32 r;
        VM_OPERAND(r);
        if (r < 0 || r >= pMod->m_FieldRefs.GetCount() || !pMod->m_FieldRefs[r].pField)
            VM_FAULT("field reference out of range or not linked");
        VM_NEED(4);
        const u32 w = VmRead(S + top - 4);
        const u32 Sum = (w & ~(u32)SCRIPT_WORD_PAYLOAD_MASK) |
                        ((w + (u32)pMod->m_FieldRefs[r].pField->Offset) & SCRIPT_WORD_PAYLOAD_MASK);
        VmWrite(S + top - 4, Sum);
        break;
    }
    case SOP_ICONST:
    {
        s32 i;
        VM_OPERAND(i);
        if (i < 0 || i >= pMod->m_IntConsts.GetCount())
            VM_FAULT("integer constant out of range");
        VM_PUSH((u32)pMod->m_IntConsts[i]);
        break;
    }
    case SOP_FCONST:
    {
        s32 i;
        VM_OPERAND(i);
        if (i < 0 || i >= pMod->m_FloatConsts.GetCount())
            VM_FAULT("float constant out of range");
        VM_PUSH(VmW(pMod->m_FloatConsts[i]));
        break;
    }
    case SOP_STRING:
    {
        s32 o;
        VM_OPERAND(o);
        // The bound is m_StringLimit and not the block size, so that every handle pushed here
        // names a text whose terminator lies inside the block.
        if (o < 0 || o >= pMod->m_StringLimit)
            VM_FAULT("string offset outside the string block");
        // Slot 3 and offset 0x20 give 0x20030020. The slot is part of the word, so the string can
        // still be resolved after it has been passed to a method of another module. o is below
        // 32768 and cannot spill into the slot bits.
        VM_PUSH((SCRIPT_WORD_KIND_MODSTR << SCRIPT_WORD_KIND_SHIFT) | ((u32)pMod->m_Slot << 16) | (u32)o);
        break;
    }
    case SOP_LOAD:
    case SOP_LOADF:
    case SOP_LOAD2:
    {
        VM_NEED(4);
        const s32 At = VmStackOffset(VmRead(S + top - 4), 4);
        if (At < 0)
            VM_FAULT("LOAD from an address outside the stack");
        VmWrite(S + top - 4, VmRead(S + At));
        break;
    }
    case SOP_LOADSTRUCT:
    {
        u32 Size;
        VM_STRUCT_SIZE(Size);
        VM_NEED(4);
        // Unlike the fast form, this moves top before the tests. A failing test ends the outside
        // call, so nothing resumes with the changed top.
        top -= 4;
        const s32 At = VmStackOffset(VmRead(S + top), Size);
        if (At < 0)
            VM_FAULT("LOADSTRUCT from an address outside the stack");
        // Tested after the pop, as the struct may reuse the 4 bytes of its address: with top at
        // 4088 here, a struct of 8 bytes still fits.
        if (Size > STACK - top)
            VM_FAULT("stack overflow");
        std::memmove(S + top, S + At, Size);
        top += Size;
        break;
    }
    case SOP_STORE:
    case SOP_STORE2:
    case SOP_STORE3:
    {
        VM_NEED(8);
        top -= 4;
        const s32 At = VmStackOffset(VmRead(S + top), 4);
        if (At < 0)
            VM_FAULT("STORE to an address outside the stack");
        VmWrite(S + At, VmRead(S + top - 4));
        break;
    }
    case SOP_COPYSTRUCT:
    {
        u32 Size;
        VM_STRUCT_SIZE(Size);
        VM_NEED(8);
        top -= 8;
        // top has already dropped by 8, so the destination address, pushed last, is at top + 4 and
        // the source address at top.
        const s32 Dst = VmStackOffset(VmRead(S + top + 4), Size);
        const s32 Src = VmStackOffset(VmRead(S + top), Size);
        if (Dst < 0 || Src < 0)
            VM_FAULT("COPYSTRUCT with an address outside the stack");
        std::memmove(S + Dst, S + Src, Size);
        break;
    }

    case SOP_IINC:
        VM_UNARY(w + 1u);
        break;
    case SOP_IDEC:
        VM_UNARY(w - 1u);
        break;
    case SOP_IADD:
        VM_BINARY_INT((u32)a + (u32)b);
        break;
    case SOP_IDIV:
        VM_BINARY_INT((b == 0 || (a == (s32)0x80000000u && b == -1)) ? 0 : a / b);
        break;
    case SOP_IMOD:
        VM_BINARY_INT((b == 0 || (a == (s32)0x80000000u && b == -1)) ? 0 : a % b);
        break;
    case SOP_IMUL:
        VM_BINARY_INT((u32)a * (u32)b);
        break;
    case SOP_INEG:
        VM_UNARY(0u - w);
        break;
    case SOP_ISUB:
        VM_BINARY_INT((u32)a - (u32)b);
        break;
    case SOP_FINC:
        VM_UNARY(VmW(VmF(w) + 1.0f));
        break;
    case SOP_FDEC:
        VM_UNARY(VmW(VmF(w) - 1.0f));
        break;
    case SOP_FADD:
        VM_BINARY_FLOAT(a + b);
        break;
    case SOP_FDIV:
        VM_BINARY_FLOAT(a / b);
        break;
    case SOP_FMOD:
        VM_BINARY_FLOAT(q_fmod(a, b));
        break;
    case SOP_FMUL:
        VM_BINARY_FLOAT(a * b);
        break;
    case SOP_FNEG:
        VM_UNARY(w ^ 0x80000000u);
        break;
    case SOP_FSUB:
        VM_BINARY_FLOAT(a - b);
        break;
    case SOP_AND:
        VM_BINARY_INT((u32)a & (u32)b);
        break;
    case SOP_OR:
        VM_BINARY_INT((u32)a | (u32)b);
        break;
    case SOP_LAND:
        VM_BINARY_INT((a != 0 && b != 0) ? 1 : 0);
        break;
    case SOP_LOR:
        VM_BINARY_INT((a != 0 || b != 0) ? 1 : 0);
        break;
    case SOP_NOT:
        VM_UNARY(w == 0 ? 1u : 0u);
        break;
    case SOP_SHL:
        VM_BINARY_INT((u32)a << ((u32)b & 31u));
        break;
    case SOP_SHR:
        VM_BINARY_INT(a >> ((u32)b & 31u));
        break;
    case SOP_XOR:
        VM_BINARY_INT((u32)a ^ (u32)b);
        break;
    case SOP_POP:
    {
        s32 n;
        VM_OPERAND(n);
        // Computed in 64 bits because n is signed and top is not: popping 12 bytes at top 8 gives
        // -4 and faults instead of wrapping. A negative n raises top over the bytes lying there,
        // at most to the end of the stack.
        const s64 NewTop = (s64)top - n;
        if (NewTop < 0 || NewTop > (s64)STACK)
            VM_FAULT("POP outside the stack");
        top = (u32)NewTop;
        break;
    }

    case SOP_RET:
    case SOP_RETW:
    case SOP_RETF:
    case SOP_RETSTRUCT:
    {
        // ret leaves nothing, retw and retf one word, retstruct the instance size of its class.
        // The class reference belongs to the returning module, so the size must be read before
        // VM_LEAVE switches pMod. A negative instance size is huge as u32 and fails VM_NEED.
        u32 Size = 0;
        u32 From = 0;
        if (Op == SOP_RETSTRUCT)
        {
            VM_STRUCT_SIZE(Size);
        }
        else if (Op != SOP_RET)
            Size = 4;
        VM_NEED(Size);
        From = top - Size;
        const u32 First = Size >= 4 ? VmRead(S + From) : 0;
        VM_LEAVE(First);
        // top is the caller's by now. A method on the checked path can have popped into its own
        // locals or arguments, so the result may start below the place it goes to, and moving it
        // up could pass the end of the stack.
        if (Size > STACK - top)
            VM_FAULT("stack overflow on return");
        std::memmove(S + top, S + From, Size);
        top += Size;
        break;
    }

    default:
        // The exit below recognises this text by comparing strings and replaces it with a more
        // exact one, so the literals there must change along with it.
        VM_FAULT("unknown opcode");
    }
    // Closes the fetch loop of the checked path. A method on the fast path comes here after one
    // checked instruction; ip is then the start of the next, which has its own entry even in the
    // middle of a fused run. A call or return in the switch may have changed bChecked, so it is
    // tested each time.
    if (bChecked)
        goto generic;
    FAST_GOTO(ip);

fault:
    {
        char Text[96];
        // An offset of CodeSize means the sentinel was fetched, so the code ran off its end. Below
        // that the byte belongs to the code, and its number is logged.
        if (pFault && !q_strcmp(pFault, "unknown opcode") && FaultIP >= CodeSize)
            q_sprintf(Text, sizeof(Text), "ran past the end of the code");
        else if (pFault && !q_strcmp(pFault, "unknown opcode") && FaultIP < CodeSize)
            q_sprintf(Text, sizeof(Text), "unknown opcode %u", (unsigned)pCode[FaultIP]);
        else
            q_sprintf(Text, sizeof(Text), "%s", pFault ? pFault : "fault");
        Fault(Text, pMod, FaultIP);
    }
    // End this outside call only: drop its frames and give the caller (a
    // native of an outer call, if any) its registers back.
    m_ActiveCalls = EntryDepth;
    // The frame below the abandoned calls holds the registers of the call that was running when
    // this one was started; at depth 0 there is none. VM_LEAVE restores the same frame on a normal
    // end, so the outer call finds the same m_Regs either way.
    if (m_ActiveCalls > 0)
        m_Regs = m_pFrames[m_ActiveCalls - 1];
    // m_ReturnWord keeps its old value, so it is a result of this call only when true was
    // returned.
    return false;

#undef VM_FAULT
#undef VM_OPERAND
#undef VM_NEED
#undef VM_PUSH
#undef VM_STRUCT_SIZE
#undef VM_BINARY_INT
#undef VM_BINARY_FLOAT
#undef VM_COMPARE_FLOAT
#undef VM_UNARY
#undef VM_JUMP
#undef VM_ENTER
#undef VM_LEAVE
#undef FAST_DISPATCH
#undef FAST_NEXT
#undef FAST_GOTO
#undef FAST_BAIL
#undef FAST_RESUME
#undef FAST_INT2
#undef FAST_FLOAT2
#undef FAST_FCMP
#undef FAST_UNARY
#undef FAST_SLOT
#undef FAST_ADDR
#undef FAST_TAKE
#undef FAST_COND_EQ
#undef FAST_COND_NE
#undef FAST_COND_LT
#undef FAST_COND_GE
#undef FAST_COND_GT
#undef FAST_COND_LE
#undef FAST_BR_STACK
#undef FAST_BR_WITH
#undef FAST_LOAD_SLOT
#undef FAST_BR_LOCAL
#undef FAST_BR_ARG
#undef FAST_BRL_BEGIN
#undef FAST_BRL_END
#undef FAST_BR_LCONST
#undef FAST_BRL_SLOT
#undef FAST_BR_LLOCAL
#undef FAST_BR_LARG
}
