// The byte-code interpreter: a stack machine over 32-bit words in one
// 4,096-byte value stack, with a register set per active call.
//
// The byte code comes from files, so nothing in it is trusted: every push and
// pop is checked against the stack, every operand read against the code,
// every table index against its table and every address against the stack.
// A check that fails logs one line and ends the outside call (only it);
// integer division by 0 and INT_MIN / -1 give 0.
#include <cmath>
#include <cstring>

#include "Support/ScriptVM/vm_core.h"
#include "q_debug.h"
#include "q_math.h"
#include "q_file.h"
#include "q_plus.h"

// Runs linked script methods until the outside call that started them ends, and describes the
// opcodes in a table indexed by opcode number. Run keeps the module, code, instruction pointer and
// stack top in locals; it writes them to m_Regs before a call, so that PushFrame and natives see
// the current state, and reloads them after PopFrame on a return. Arguments, locals and results
// share the value stack, and a result lands where the arguments began. Small helpers move raw
// words and check stack addresses. Table rows must stay in opcode order; the nameless ones are
// opcodes that Run steps over.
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

// Any number may be passed: one outside the table yields a static entry with a NULL name and no
// operands, so the returned reference stays valid. A NULL name alone does not tell an unknown
// number from a nameless row inside the table, and Run treats the two differently: it faults on
// the first and skips the second.
const script_opcode_info& script_GetOpcodeInfo(s32 Op)
{
    static const script_opcode_info s_Unknown = {NULL, 0, SOPND_NONE};
    if (Op < 0 || Op >= SOP_COUNT)
        return s_Unknown;
    return s_ScriptOpcodes[Op];
}

// Goes through memcpy because a stack offset need not be a multiple of 4: POP and struct sizes
// count in bytes, so the top can land anywhere.
static inline u32 VmRead(const u8* p)
{
    u32 w;
    std::memcpy(&w, p, 4);
    return w;
}
static inline void VmWrite(u8* p, u32 w) { std::memcpy(p, &w, 4); }
// Reinterprets the bits and converts nothing: the word 0x3F800000 becomes 1.0f. Converting between
// number formats is the job of ITOF and FTOI.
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
    // Only NaN differs from itself. It has to be caught first, since both range tests below are
    // false for NaN and it would reach the cast.
    if (f != f)
        return 0;
    // 2^31 is exact as a float, and the next float below it is 2147483520, which fits an s32. So
    // whatever passes both range tests can be cast.
    if (f >= 2147483648.0f)
        return 0x7FFFFFFF;
    if (f <= -2147483648.0f)
        return (s32)0x80000000u;
    return (s32)f;
}

// Byte offset in the value stack of an address word, or -1 when the word is
// not a stack address with Bytes bytes inside the stack.
static inline s32 VmStackOffset(u32 Word, u32 Bytes)
{
    // The top bits of a word give its kind and the rest its payload. A string word or a small
    // plain integer therefore fails here instead of being used as an offset.
    if ((Word >> SCRIPT_WORD_KIND_SHIFT) != SCRIPT_WORD_KIND_STACK)
        return -1;
    const u32 Offset = Word & SCRIPT_WORD_PAYLOAD_MASK;
    // The first test keeps the subtraction in the second from wrapping. With 4,096 stack bytes and
    // Bytes 4, offset 4092 passes and 4093 fails because only 3 bytes remain. A size that was
    // negative before its cast to u32 is huge here and is refused too.
    if (Offset > SCRIPT_STACK_BYTES || Bytes > SCRIPT_STACK_BYTES - Offset)
        return -1;
    return (s32)Offset;
}

// Expects m_Regs to describe the method to start, with its frame already counted in m_ActiveCalls;
// EntryDepth is the count to get back to. Returns true once a return brings the count down to
// EntryDepth, with the result in m_ReturnWord, and false after a fault. It can be entered again
// from a native, which is why it stops at EntryDepth and not at 0.
bool script_vm::Run(s32 EntryDepth)
{
    u8* const S = m_pStack;
    const u32 STACK = SCRIPT_STACK_BYTES;
    script_module* pMod = m_Regs.pModule;
    const u8* pCode = pMod->m_pCode;
    u32 CodeSize = (u32)pMod->m_CodeSize;
    u32 ip = m_Regs.IP;
    u32 top = m_Regs.Top;
    // A step limit of 0 means practically no limit. The count is local, so a nested Run started by
    // a native begins with a fresh budget.
    u64 Budget = m_StepLimit ? m_StepLimit : ~(u64)0;
    const char* pFault = NULL;
    // Start of the instruction being executed. ip has already moved past the opcode and perhaps
    // its operands when a check fails, so the fault report needs this copy.
    u32 FaultIP = ip;

#define VM_FAULT(text)                                                                                               \
    do                                                                                                               \
    {                                                                                                                \
        pFault = text;                                                                                               \
        goto fault;                                                                                                  \
    } while (0)
// Operands are signed 16-bit values, high byte first: the bytes FF FE give -2. The subtraction
// cannot wrap, because a real opcode was fetched below CodeSize and ip is therefore at most
// CodeSize here. Table indices are read this way too, so they need a test for negative values.
#define VM_OPERAND(v)                                                                                                \
    do                                                                                                               \
    {                                                                                                                \
        if (CodeSize - ip < 2)                                                                                       \
            VM_FAULT("operand past the end of the code");                                                           \
        v = (s16)(u16)((pCode[ip] << 8) | pCode[ip + 1]);                                                            \
        ip += 2;                                                                                                     \
    } while (0)
#define VM_NEED(n)                                                                                                   \
    do                                                                                                               \
    {                                                                                                                \
        if (top < (u32)(n))                                                                                          \
            VM_FAULT("stack underflow");                                                                             \
    } while (0)
// Keeps top within STACK, which other checks rely on when they compute STACK - top without a wrap.
// A push at top 4092 fills the last word; at 4093 it faults.
#define VM_PUSH(w)                                                                                                   \
    do                                                                                                               \
    {                                                                                                                \
        if (top > STACK - 4)                                                                                         \
            VM_FAULT("stack overflow");                                                                              \
        VmWrite(S + top, (w));                                                                                       \
        top += 4;                                                                                                    \
    } while (0)
// The operand pushed first is a, the one on top is b, and the result replaces a. Pushing 7, then
// 2, then ISUB leaves 5 and a stack one word shorter. Both are copied out before the write, so
// expr can use them freely.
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
#define VM_BINARY_FLOAT(expr)                                                                                        \
    do                                                                                                               \
    {                                                                                                                \
        VM_NEED(8);                                                                                                  \
        const f32 a = VmF(VmRead(S + top - 8));                                                                      \
        const f32 b = VmF(VmRead(S + top - 4));                                                                      \
        top -= 4;                                                                                                    \
        VmWrite(S + top - 4, VmW(expr));                                                                             \
    } while (0)
// Differs from VM_BINARY_FLOAT in its result: an integer 1 or 0 and not float bits, so that JZ,
// JNZ and the logical opcodes can use it. With a NaN operand, FNE gives 1 and the other
// comparisons give 0.
#define VM_COMPARE_FLOAT(expr)                                                                                       \
    do                                                                                                               \
    {                                                                                                                \
        VM_NEED(8);                                                                                                  \
        const f32 a = VmF(VmRead(S + top - 8));                                                                      \
        const f32 b = VmF(VmRead(S + top - 4));                                                                      \
        top -= 4;                                                                                                    \
        VmWrite(S + top - 4, (expr) ? 1u : 0u);                                                                      \
    } while (0)
// The distance counts from the byte after the operand: a JMP at offset 10 ends at 13, so -3 jumps
// to itself. A target below 0 wraps to a huge u32 and fails the same single test as one that is
// too large. A target equal to CodeSize is let through and faults at the next fetch. With a limit
// of N, the Nth counted jump or call faults.
#define VM_JUMP(d)                                                                                                   \
    do                                                                                                               \
    {                                                                                                                \
        ip = (u32)((s32)ip + (d));                                                                                   \
        if (ip > CodeSize)                                                                                           \
            VM_FAULT("jump outside the code");                                                                       \
        if (--Budget == 0)                                                                                           \
            VM_FAULT("step limit reached");                                                                          \
    } while (0)
#define VM_UNARY(expr)                                                                                               \
    do                                                                                                               \
    {                                                                                                                \
        VM_NEED(4);                                                                                                  \
        const u32 w = VmRead(S + top - 4);                                                                           \
        VmWrite(S + top - 4, (expr));                                                                                \
    } while (0)

    // Straight-line code needs no test per fetch: operand reads are checked,
    // jump and call targets are checked, and the byte behind the code is no
    // opcode. Jumps and calls count against the step limit.
    for (;;)
    {
        FaultIP = ip;
        // ip may equal CodeSize here, after a jump or after running off the last instruction. The
        // extra byte behind the code is then read and must lead to the default case; a 0 there
        // would be stepped over as a no-op and the fetch would go on beyond it.
        const u8 Op = pCode[ip++];
        switch (Op)
        {
        // These are the nameless rows of the opcode table. They do nothing and take no operands; a
        // number moved out of this list needs its table row changed as well.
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
            // One test serves both opcodes: JZ jumps when the word is 0, JNZ when it is not. For
            // JNZ with 5, both sides are false, so they are equal and the jump is taken. A jump
            // not taken costs no budget.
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
            // Compares the resolved texts and not the words, so equal strings from different
            // modules match. The words stay on the stack until both are resolved.
            const s32 Cmp = q_strcmp(ResolveString(VmRead(S + top - 8)), ResolveString(VmRead(S + top - 4)));
            top -= 4;
            VmWrite(S + top - 4, ((Cmp == 0) == (Op == SOP_SEQ)) ? 1u : 0u);
            break;
        }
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
            const script_method* pCallee = pMod->m_MethodRefs[r].pMethod;
            if (!pCallee || !pCallee->pClass || !pCallee->pClass->pModule)
                VM_FAULT("method reference not linked");
            if (pCallee->IsNative())
                VM_FAULT("CALL of a native method");
            if (n < 0 || (u32)n > top)
                VM_FAULT("argument bytes outside the stack");
            script_module* pCalleeMod = pCallee->pClass->pModule;
            if (pCallee->CodeOffset < 0 || pCallee->CodeOffset >= pCalleeMod->m_CodeSize)
                VM_FAULT("callee has no code in its class's module");
            // The callee's arguments stay where the caller pushed them and its locals follow
            // directly. With top 100, n 8 and LocalsSize 16, the arguments start at 92, the locals
            // at 100, and the new top is 116.
            const u32 ArgStart = top - (u32)n;
            if ((u32)pCallee->LocalsSize > STACK - top)
                VM_FAULT("stack overflow");
            // The caller's state must be complete before PushFrame: ip is already past both
            // operands, so it is the return address, and Top is ArgStart, so the arguments are
            // gone when the caller resumes. Only after that may m_Regs take the callee's values.
            m_Regs.pModule = pMod;
            m_Regs.IP = ip;
            m_Regs.Top = ArgStart;
            if (!PushFrame())
                VM_FAULT("calls nest too deep");
            m_Regs.pModule = pCalleeMod;
            m_Regs.ArgBase = ArgStart;
            m_Regs.LocalsBase = top;
            top += (u32)pCallee->LocalsSize;
            ip = (u32)pCallee->CodeOffset;
            // The callee's class may belong to another module. Code pointer, code size and module
            // must change together, since reference, constant and string operands index the tables
            // of pMod.
            pMod = pCalleeMod;
            pCode = pMod->m_pCode;
            CodeSize = (u32)pMod->m_CodeSize;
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
            // Leaves room for one result word even when no arguments are passed: with n 0 and a
            // full stack there would be nowhere to put it.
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
            // Top still includes the arguments here, so a nested call made by the native does not
            // overwrite them. The nested Run must also leave m_Regs as it was for this frame,
            // because ArgBase and LocalsBase are read from there afterwards.
            m_Regs.IP = ip;
            m_Regs.Top = top;
            const bool bReturns = pCallee->bNativeReturns;
            pCallee->pNativeFunc(Args);
            // Drops the arguments and, for a returning native, keeps the word at ArgStart as the
            // result; the native has to leave it there, over its first argument. With top 100 and
            // n 12, top becomes 92 with a result and 88 without.
            top = ArgStart + (bReturns ? 4u : 0u);
            break;
        }

        case SOP_ARG0:
        {
            if (m_Regs.ArgBase > STACK - 4)
                VM_FAULT("argument outside the stack");
            const u32 w = VmRead(S + m_Regs.ArgBase);
            VM_PUSH(w);
            break;
        }
        case SOP_ARGADDR:
        case SOP_LOCALADDR:
        {
            s32 d;
            VM_OPERAND(d);
            const u32 Base = Op == SOP_ARGADDR ? m_Regs.ArgBase : m_Regs.LocalsBase;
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
            // Adds the field's offset to the payload only and keeps the kind bits. A stack address
            // with payload 92 and field offset 8 becomes 100, while a word of another kind keeps
            // its kind and is still refused when a load or store uses it.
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
            if (o < 0 || o >= pMod->m_StringLimit)
                VM_FAULT("string offset outside the string block");
            // The word carries the module's slot, so the string can still be found after it is
            // passed to code of another module. The offset is below 32768, as it comes from a
            // signed 16-bit operand, and cannot reach the slot bits.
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
            s32 r;
            VM_OPERAND(r);
            if (r < 0 || r >= pMod->m_ClassRefs.GetCount() || !pMod->m_ClassRefs[r].pClass)
                VM_FAULT("class reference out of range or not linked");
            const u32 Size = (u32)pMod->m_ClassRefs[r].pClass->InstanceSize;
            VM_NEED(4);
            top -= 4;
            const s32 At = VmStackOffset(VmRead(S + top), Size);
            if (At < 0)
                VM_FAULT("LOADSTRUCT from an address outside the stack");
            if (Size > STACK - top)
                VM_FAULT("stack overflow");
            // The struct overwrites the address just popped, which is why At is computed first.
            // Source and destination may overlap, hence memmove. A 12-byte struct makes the stack
            // grow by 8 bytes.
            std::memmove(S + top, S + At, Size);
            top += Size;
            break;
        }
        case SOP_STORE:
        case SOP_STORE2:
        case SOP_STORE3:
        {
            VM_NEED(8);
            // The address is on top with the value below it. Only the address is popped; the value
            // stays as the result of the store, and a POP of 4 bytes drops it.
            top -= 4;
            const s32 At = VmStackOffset(VmRead(S + top), 4);
            if (At < 0)
                VM_FAULT("STORE to an address outside the stack");
            VmWrite(S + At, VmRead(S + top - 4));
            break;
        }
        case SOP_COPYSTRUCT:
        {
            s32 r;
            VM_OPERAND(r);
            if (r < 0 || r >= pMod->m_ClassRefs.GetCount() || !pMod->m_ClassRefs[r].pClass)
                VM_FAULT("class reference out of range or not linked");
            const u32 Size = (u32)pMod->m_ClassRefs[r].pClass->InstanceSize;
            VM_NEED(8);
            // Unlike STORE, this takes both words off and leaves nothing: the destination is on
            // top, the source below. Both are turned into offsets before the copy, which might
            // overwrite them.
            top -= 8;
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
            // Unsigned arithmetic makes overflow wrap, where signed overflow would be undefined:
            // 0x7FFFFFFF plus 1 gives 0x80000000. IMUL, ISUB, IINC, IDEC and INEG rely on the same
            // rule.
            VM_BINARY_INT((u32)a + (u32)b);
            break;
        case SOP_IDIV:
            VM_BINARY_INT((b == 0 || (a == (s32)0x80000000u && b == -1)) ? 0 : a / b);
            break;
        case SOP_IMOD:
            // The remainder takes the sign of a: -7 and 2 give -1, matching IDIV's truncation to
            // -3.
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
            // Flips the sign bit alone, so 0.0 becomes -0.0, which subtracting from 0 would not
            // give.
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
            // Works on truth values where AND works on bits: 6 and 1 give 1 here but 0 with AND.
            // Both operands were computed before this opcode, so there is no short circuit unless
            // the code jumps around the second.
            VM_BINARY_INT((a != 0 && b != 0) ? 1 : 0);
            break;
        case SOP_LOR:
            VM_BINARY_INT((a != 0 || b != 0) ? 1 : 0);
            break;
        case SOP_NOT:
            VM_UNARY(w == 0 ? 1u : 0u);
            break;
        case SOP_SHL:
            // A shift by 32 or more is undefined in C++, so just the low five bits of the count
            // are used: 33 shifts by 1. SHR masks the same way but shifts the signed a, so -8 by 1
            // gives -4.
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
            // The count is in bytes and may be negative, which raises the top: -8 at top 100 gives
            // 108. The 64-bit sum lets both ends be tested without a wrap.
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
            u32 Size = 0;
            u32 From = 0;
            if (Op == SOP_RETSTRUCT)
            {
                s32 r;
                VM_OPERAND(r);
                if (r < 0 || r >= pMod->m_ClassRefs.GetCount() || !pMod->m_ClassRefs[r].pClass)
                    VM_FAULT("class reference out of range or not linked");
                Size = (u32)pMod->m_ClassRefs[r].pClass->InstanceSize;
            }
            else if (Op != SOP_RET)
                Size = 4;
            VM_NEED(Size);
            From = top - Size;
            // Taken before PopFrame and the move below. An outside caller receives just this word:
            // 0 after a plain RET, and the first word of a returned struct.
            const u32 First = Size >= 4 ? VmRead(S + From) : 0;
            PopFrame();
            if (m_ActiveCalls <= EntryDepth)
            {
                m_ReturnWord = First;
                return true;
            }
            pMod = m_Regs.pModule;
            pCode = pMod->m_pCode;
            CodeSize = (u32)pMod->m_CodeSize;
            ip = m_Regs.IP;
            top = m_Regs.Top;
            if (Size > STACK - top)
                VM_FAULT("stack overflow on return");
            // The result still lies in the callee's part of the stack and moves down to where the
            // arguments began. With From 116 and a restored top of 92, a word goes to 92 and the
            // top becomes 96. A large struct can overlap its own destination, hence memmove.
            std::memmove(S + top, S + From, Size);
            top += Size;
            break;
        }

        default:
            VM_FAULT("unknown opcode");
        }
    }

fault:
    {
        char Text[96];
        // The cause is recognised by its text, so the wording in the default case and in both
        // tests must stay the same. The comparison with CodeSize tells the byte behind the code
        // from a bad opcode inside it.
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
    // With no outer call there is no frame to take registers from, so m_Regs stays as it is. Run
    // sets m_ReturnWord only on the successful path, so a caller must test the returned bool
    // before using it.
    if (m_ActiveCalls > 0)
        m_Regs = m_Frames[m_ActiveCalls - 1];
    return false;

#undef VM_FAULT
#undef VM_OPERAND
#undef VM_NEED
#undef VM_PUSH
#undef VM_BINARY_INT
#undef VM_BINARY_FLOAT
#undef VM_COMPARE_FLOAT
#undef VM_UNARY
#undef VM_JUMP
}
