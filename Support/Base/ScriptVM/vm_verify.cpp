// Verification of linked byte code and its pre-decoded form (see vm_fast.h).
//
// Two walks per script method, both along every jump and fall-through from
// its code offset in its class's module (the code it runs): the first finds
// the bytes its returns leave (all of them alike, or -1), the second tracks
// the operand depth above the method's first operand word, using the first
// walk's answer for the words a call leaves. Anything that cannot be proved
// leaves the method unverified: it then runs on the checked path, exactly as
// before. The work of one link is bounded, so hostile modules cost little.
#include <cstring>

#include "Support/Base/ScriptVM/vm_core.h"
#include "Support/Base/ScriptVM/vm_fast.h"
#include "q_memory.h"

enum
{
    // The allowance covers both walks of all methods together, since Verify uses one verifier
    // throughout. Once it is spent, later walks fail at their first instruction and their methods
    // stay unverified.
    SCRIPT_VERIFY_BUDGET = 1 << 22, // instruction visits per link
};

// Operands are stored high byte first and are signed: the bytes FF FE read as -2.
static inline s32 VerifyOperand(const u8* p) { return (s16)(u16)((p[0] << 8) | p[1]); }

// Relies on the six integer compares being numbered without a gap from SOP_IEQ to SOP_INE.
static inline bool VerifyIsIntCompare(u8 Op) { return Op >= SOP_IEQ && Op <= SOP_INE; }
static inline bool VerifyIsLoad(u8 Op) { return Op == SOP_LOAD || Op == SOP_LOADF || Op == SOP_LOAD2; }
static inline bool VerifyIsStore(u8 Op) { return Op == SOP_STORE || Op == SOP_STORE2 || Op == SOP_STORE3; }

// The fused condition of an integer compare opcode.
static s32 VerifyCondition(u8 Op)
{
    // Called only for opcodes that VerifyIsIntCompare has accepted, so one compare is left for the
    // default.
    switch (Op)
    {
    case SOP_IEQ: return SFC_EQ;
    case SOP_INE: return SFC_NE;
    case SOP_ILT: return SFC_LT;
    case SOP_IGE: return SFC_GE;
    case SOP_IGT: return SFC_GT;
    default: return SFC_LE; // SOP_ILE
    }
}

// Scratch tables shared by successive walks. An offset counts as reached only if its stamp equals
// the current Stamp, so a new walk starts by raising one number instead of clearing the tables.
// The list in pWork stays readable until the next walk, and Verify depends on that when it fills
// the pre-decoded entries.
struct script_verifier
{
    s32* pDepth = NULL; // per code byte: operand depth on arrival (valid where the stamp matches)
    u32* pStamp = NULL;
    s32* pWork = NULL; // offsets reached by the current walk
    s32 Capacity = 0;
    u32 Stamp = 0;
    s64 Budget = SCRIPT_VERIFY_BUDGET;
    s32 nWork = 0;

    ~script_verifier()
    {
        q_free(pDepth);
        q_free(pStamp);
        q_free(pWork);
    }

    // Makes the tables cover n code bytes. They only grow, and growing discards their contents, so
    // it must happen before a walk begins.
    bool Reserve(s32 n)
    {
        if (n <= Capacity)
            return true;
        q_free(pDepth);
        q_free(pStamp);
        q_free(pWork);
        pDepth = (s32*)q_malloc(sizeof(s32) * n);
        pStamp = (u32*)q_malloc(sizeof(u32) * n);
        pWork = (s32*)q_malloc(sizeof(s32) * n);
        if (!pDepth || !pStamp || !pWork)
        {
            // Zero capacity makes the next call allocate again, and that call first frees
            // whichever of the three allocations did succeed.
            Capacity = 0;
            return false;
        }
        std::memset(pStamp, 0, sizeof(u32) * n);
        Stamp = 0;
        Capacity = n;
        return true;
    }

    // Queues offset At with depth d; false when it is outside the code or
    // reached before with another depth.
    bool Visit(s32 At, s32 d, s32 CodeSize, bool bDepth)
    {
        // Rejects jumps out of the code as well as running off its end.
        if (At < 0 || At >= CodeSize)
            return false;
        // An offset already reached is not queued again, so pWork never needs more than one entry
        // per code byte and loops end. With bDepth the paths must agree: a loop head entered at
        // depth 0 and jumped back to at depth 4 fails.
        if (pStamp[At] == Stamp)
            return !bDepth || pDepth[At] == d;
        pStamp[At] = Stamp;
        pDepth[At] = d;
        pWork[nWork++] = At;
        return true;
    }

    // Walks method M; fills ReturnBytes (-1 when the returns differ or the
    // walk fails) and, with bDepth, MaxDepth. False when the method cannot be
    // verified. The offsets reached carry this walk's stamp.
    bool Walk(const script_method& M, bool bDepth, s32& ReturnBytes, s32& MaxDepth);

    // Fills the pre-decoded entry of the instruction at Ip of module R.
    static void Translate(const script_module& R, s32 Ip, script_fast_op& O);
};

// Follows the code with a work list: Visit appends newly reached offsets while Head moves through
// them, and the walk is complete when Head catches up. Because depths must match wherever paths
// meet, one pass over an instruction is enough.
bool script_verifier::Walk(const script_method& M, bool bDepth, s32& ReturnBytes, s32& MaxDepth)
{
    // Set before the first test, so a failed walk leaves -1 in both results; Verify stores
    // ReturnBytes without looking at the outcome.
    ReturnBytes = -1;
    MaxDepth = -1;
    if (M.IsNative() || !M.pClass || !M.pClass->pModule)
        return false;
    const script_module& R = *M.pClass->pModule;
    const u8* pCode = R.m_pCode;
    const s32 N = R.m_CodeSize;
    if (!pCode || M.CodeOffset < 0 || M.CodeOffset >= N || !Reserve(N))
        return false;
    // Stamp 0 means never reached. When the counter wraps, old stamps could match new walks, so
    // the table is cleared and counting restarts at 1.
    if (++Stamp == 0)
    {
        std::memset(pStamp, 0, sizeof(u32) * Capacity);
        Stamp = 1;
    }
    nWork = 0;
    s32 Returns = -2; // none seen yet
    s32 Max = 0;
    Visit(M.CodeOffset, 0, N, bDepth);
    // pWork keeps every offset reached, in the order reached.
    for (s32 Head = 0; Head < nWork; Head++)
    {
        const s32 Ip = pWork[Head];
        const s32 d = pDepth[Ip];
        if (--Budget < 0)
            return false;
        const u8 Op = pCode[Ip];
        if (Op >= SOP_COUNT)
            return false;
        const script_opcode_info& Info = script_GetOpcodeInfo(Op);
        const s32 Len = 1 + 2 * Info.nOperands;
        // Must come before the operands are read; it keeps those reads inside the code when the
        // last instruction is cut short.
        if (Len > N - Ip)
            return false;
        const s32 a = Info.nOperands >= 1 ? VerifyOperand(pCode + Ip + 1) : 0;
        const s32 b = Info.nOperands >= 2 ? VerifyOperand(pCode + Ip + 3) : 0;
        // Need is the number of operand bytes that must be present beforehand, Delta the net
        // change. They differ when an instruction also pushes: an add needs 8 and changes the
        // depth by -4.
        s32 Need = 0, Delta = 0, Target = -1;
        bool bFalls = true;
        auto StructSize = [&R](s32 Ref) -> s32 {
            if (Ref < 0 || Ref >= R.m_ClassRefs.GetCount() || !R.m_ClassRefs[Ref].pClass)
                return -1;
            return R.m_ClassRefs[Ref].pClass->InstanceSize;
        };
        switch (Op)
        {
        case SOP_JMP:
            // Jumps count from the end of the instruction: a 3-byte jump at 10 with operand -13
            // goes to 0.
            Target = Ip + Len + a;
            bFalls = false;
            break;
        case SOP_JZ:
        case SOP_JNZ:
            // The condition word is removed whether or not the jump is taken, so both successors
            // get the same depth.
            Need = 4, Delta = -4, Target = Ip + Len + a;
            break;
        case SOP_ITOF: case SOP_FTOI: case SOP_IINC: case SOP_IDEC: case SOP_INEG: case SOP_FINC:
        case SOP_FDEC: case SOP_FNEG: case SOP_NOT: case SOP_LOAD: case SOP_LOADF: case SOP_LOAD2:
            Need = 4;
            break;
        case SOP_IEQ: case SOP_IGE: case SOP_IGT: case SOP_ILE: case SOP_ILT: case SOP_INE: case SOP_FEQ:
        case SOP_FGE: case SOP_FGT: case SOP_FLE: case SOP_FLT: case SOP_FNE: case SOP_SEQ: case SOP_SNE:
        case SOP_IADD: case SOP_IDIV: case SOP_IMOD: case SOP_IMUL: case SOP_ISUB: case SOP_FADD: case SOP_FDIV:
        case SOP_FMOD: case SOP_FMUL: case SOP_FSUB: case SOP_AND: case SOP_OR: case SOP_LAND: case SOP_LOR:
        case SOP_SHL: case SOP_SHR: case SOP_XOR: case SOP_STORE: case SOP_STORE2: case SOP_STORE3:
            // The stores belong here too: they take a value and an address and leave one word
            // behind. That is why the store patterns in Translate end with a pop of 4.
            Need = 8, Delta = -4;
            break;
        case SOP_DUP:
        case SOP_DUPF:
            Need = 4, Delta = 4;
            break;
        case SOP_CALL:
        {
            // The first walk is still collecting return sizes, so it passes over calls without
            // looking at the callee; the depth walk makes the checks.
            if (!bDepth)
                break;
            if (a < 0 || a >= R.m_MethodRefs.GetCount())
                return false;
            const script_method* pCallee = R.m_MethodRefs[a].pMethod;
            if (!pCallee || pCallee->IsNative() || !pCallee->pClass || !pCallee->pClass->pModule ||
                pCallee->CodeOffset < 0 || pCallee->CodeOffset >= pCallee->pClass->pModule->m_CodeSize ||
                pCallee->ReturnBytes < 0 || b < 0)
                return false;
            // b is the number of argument bytes the call takes off: with b = 8 and a callee
            // returning 4 bytes, 8 are needed and the depth falls by 4. Only the callee's return
            // size matters here, not whether its own depth walk succeeds, so the order of methods
            // is free.
            Need = b, Delta = pCallee->ReturnBytes - b;
            break;
        }
        case SOP_CALLNATIVE:
        {
            if (!bDepth)
                break;
            if (a < 0 || a >= R.m_MethodRefs.GetCount())
                return false;
            const script_method* pCallee = R.m_MethodRefs[a].pMethod;
            if (!pCallee || !pCallee->IsNative() || !pCallee->pNativeFunc || b < 0)
                return false;
            Need = b, Delta = (pCallee->bNativeReturns ? 4 : 0) - b;
            break;
        }
        case SOP_ARG0:
        case SOP_ARGADDR:
        case SOP_LOCALADDR:
            Delta = 4;
            break;
        case SOP_FIELDADDR:
            // These range and null checks, like those for the other references, are what let
            // Translate follow the same references without testing them again.
            if (a < 0 || a >= R.m_FieldRefs.GetCount() || !R.m_FieldRefs[a].pField)
                return false;
            Need = 4;
            break;
        case SOP_ICONST:
            if (a < 0 || a >= R.m_IntConsts.GetCount())
                return false;
            Delta = 4;
            break;
        case SOP_FCONST:
            if (a < 0 || a >= R.m_FloatConsts.GetCount())
                return false;
            Delta = 4;
            break;
        case SOP_STRING:
            if (a < 0 || a >= R.m_StringLimit)
                return false;
            Delta = 4;
            break;
        case SOP_LOADSTRUCT:
        {
            const s32 Size = StructSize(a);
            if (Size < 0)
                return false;
            // The address word is replaced by the whole struct: a 12-byte struct raises the depth
            // by 8.
            Need = 4, Delta = Size - 4;
            break;
        }
        case SOP_COPYSTRUCT:
            if (StructSize(a) < 0)
                return false;
            // Takes two words and leaves nothing, whatever the size of the struct.
            Need = 8, Delta = -8;
            break;
        case SOP_POP:
            // A negative count would act as a push of bytes that nobody wrote.
            if (a < 0)
                return false;
            Need = a, Delta = -a;
            break;
        case SOP_RET:
        case SOP_RETW:
        case SOP_RETF:
        case SOP_RETSTRUCT:
        {
            const s32 Size = Op == SOP_RET ? 0 : Op == SOP_RETSTRUCT ? StructSize(a) : 4;
            if (Size < 0)
                return false;
            // Differing return sizes do not stop the walk; they only make the reported size -1.
            if (Returns == -2)
                Returns = Size;
            else if (Returns != Size)
                Returns = -3; // mixed
            Need = Size;
            bFalls = false;
            break;
        }
        default:
            if (Info.pName)
                return false; // an opcode this walk does not know
            break;            // the free opcodes do nothing
        }
        s32 After = 0;
        if (bDepth)
        {
            // Keeps an instruction from reaching below the method's own operands.
            if (d < Need)
                return false;
            After = d + Delta;
            // Max counts this method's operands only; what a callee uses is not included.
            if (After > SCRIPT_STACK_BYTES)
                return false;
            if (After > Max)
                Max = After;
        }
        // The opcodes are tested by name because a bad backward jump gives a negative Target: a
        // jump at 0 with operand -10 yields -7. Testing the sign alone would skip it, whereas
        // Visit rejects it.
        if (Target >= 0 || Op == SOP_JMP || Op == SOP_JZ || Op == SOP_JNZ)
            if (!Visit(Target, After, N, bDepth))
                return false;
        if (bFalls && !Visit(Ip + Len, After, N, bDepth))
            return false;
    }
    // Both special values, -2 for no return reached and -3 for mixed sizes, become -1. The depth
    // walk still accepts such a method; it is bytecode callers that fail, at the ReturnBytes test.
    ReturnBytes = Returns >= 0 ? Returns : -1;
    if (!bDepth)
        return ReturnBytes >= 0;
    MaxDepth = Max;
    return true;
}

// Expects an offset reached by a successful depth walk, which has checked its references. Common
// instruction runs are fused into one entry whose Len spans the run. Offsets inside a run still
// get entries of their own, so a jump into the middle of one finds a valid entry.
void script_verifier::Translate(const script_module& R, s32 Ip, script_fast_op& O)
{
    const u8* p = R.m_pCode + Ip;
    const s32 Left = R.m_CodeSize - Ip;
    const u8 Op = p[0];
    const script_opcode_info& Info = script_GetOpcodeInfo(Op);
    const s32 Len = 1 + 2 * Info.nOperands;
    const s32 a = Info.nOperands >= 1 ? VerifyOperand(p + 1) : 0;
    const s32 b = Info.nOperands >= 2 ? VerifyOperand(p + 3) : 0;
    // The opcode at byte k of the run, or 0xFF past the code.
    auto At = [p, Left](s32 k) -> u8 { return k < Left ? p[k] : (u8)SCRIPT_CODE_SENTINEL; };
    // The value returned past the end is outside the range of a 16-bit operand, so comparing it
    // with an expected operand fails.
    auto OperandAt = [p, Left](s32 k) -> s32 { return k + 2 <= Left ? VerifyOperand(p + k) : 0x7FFFFFFF; };
    // Defaults for the cases below, many of which change only Kind and keep Len and the raw first
    // operand in A.
    O.Kind = SFK_GENERIC;
    O.Len = (u16)Len;
    O.A = a;
    O.B = 0;
    O.C = 0;
    O.D = 0;
    O.pMethod = NULL;
    auto Branch = [&](s32 First, s32 CompareAt, s32 Operand) {
        // CompareAt: offset of the compare in the run; the jump follows it.
        const u8 Jump = At(CompareAt + 1);
        O.Kind = (u16)(First + VerifyCondition(At(CompareAt)));
        O.Len = (u16)(CompareAt + 4);
        // The target is made absolute. With Ip = 100, the compare at 4 and a jump operand of 20,
        // the run ends at 108 and the target is 128.
        O.A = Ip + CompareAt + 4 + OperandAt(CompareAt + 2);
        O.B = Operand;
        // One Kind serves both jump forms; C tells whether to branch when the condition is true
        // (1) or false (0).
        O.C = Jump == SOP_JNZ ? 1 : 0;
    };
    auto IsBranchAt = [&](s32 k) {
        return VerifyIsIntCompare(At(k)) && (At(k + 1) == SOP_JZ || At(k + 1) == SOP_JNZ) && k + 4 <= Left;
    };

    switch (Op)
    {
    case SOP_JMP:
        O.Kind = SFK_JMP, O.A = Ip + Len + a;
        return;
    case SOP_JZ:
        O.Kind = SFK_JZ, O.A = Ip + Len + a;
        return;
    case SOP_JNZ:
        O.Kind = SFK_JNZ, O.A = Ip + Len + a;
        return;
    case SOP_ITOF: O.Kind = SFK_ITOF; return;
    case SOP_FTOI: O.Kind = SFK_FTOI; return;
    case SOP_IEQ: case SOP_IGE: case SOP_IGT: case SOP_ILE: case SOP_ILT: case SOP_INE:
        if (IsBranchAt(0))
            Branch(SFK_BR_STACK, 0, 0);
        else
            O.Kind = (u16)(SFK_IEQ + (Op - SOP_IEQ));
        return;
    case SOP_FEQ: case SOP_FGE: case SOP_FGT: case SOP_FLE: case SOP_FLT: case SOP_FNE:
        O.Kind = (u16)(SFK_FEQ + (Op - SOP_FEQ));
        return;
    case SOP_SEQ: O.Kind = SFK_SEQ; return;
    case SOP_SNE: O.Kind = SFK_SNE; return;
    case SOP_DUP: case SOP_DUPF: O.Kind = SFK_DUP; return;
    case SOP_CALL:
        // A carries the argument bytes rather than the method index, which is replaced by the
        // resolved pointer.
        O.Kind = SFK_CALL, O.A = b, O.pMethod = R.m_MethodRefs[a].pMethod;
        return;
    case SOP_CALLNATIVE:
        O.Kind = SFK_CALLNATIVE, O.A = b, O.pMethod = R.m_MethodRefs[a].pMethod;
        return;
    case SOP_ARG0: O.Kind = SFK_ARG0; return;
    case SOP_ARGADDR:
    case SOP_LOCALADDR:
    {
        const bool bLocal = Op == SOP_LOCALADDR;
        // An address followed by a load takes 4 bytes. The longer runs are tried before the plain
        // push, which would otherwise match first and hide them.
        if (VerifyIsLoad(At(3)))
        {
            // Matches load, step and store back for one local: 3 + 1 + 1 + 3 + 1 + 3 = 12 bytes.
            // Both addresses must name the same local, since the entry holds just one.
            if (bLocal && (At(4) == SOP_IINC || At(4) == SOP_IDEC) && At(5) == SOP_LOCALADDR && OperandAt(6) == a &&
                VerifyIsStore(At(8)) && At(9) == SOP_POP && OperandAt(10) == 4)
            {
                O.Kind = SFK_INCLOCAL, O.Len = 12, O.B = At(4) == SOP_IINC ? 1 : -1;
                return;
            }
            if (bLocal && At(4) == SOP_LOCALADDR && VerifyIsLoad(At(7)) && At(8) == SOP_IADD &&
                At(9) == SOP_LOCALADDR && VerifyIsStore(At(12)) && At(13) == SOP_POP && OperandAt(14) == 4)
            {
                // A and B are the locals to add and C is the destination, which may be a third
                // local.
                O.Kind = SFK_ADDLOCALS, O.Len = 16, O.B = OperandAt(5), O.C = OperandAt(10);
                return;
            }
            if (bLocal && (At(4) == SOP_LOCALADDR || At(4) == SOP_ARGADDR) && VerifyIsLoad(At(7)) && IsBranchAt(8))
            {
                Branch(At(4) == SOP_LOCALADDR ? SFK_BRL_LOCAL : SFK_BRL_ARG, 8, OperandAt(5));
                // Branch has put the jump target in A, so the first local's offset moves to D; B
                // holds the second operand.
                O.D = a;
                return;
            }
            if (bLocal && At(4) == SOP_ICONST && IsBranchAt(7))
            {
                const s32 Index = OperandAt(5);
                if (Index >= 0 && Index < R.m_IntConsts.GetCount())
                {
                    Branch(SFK_BRL_CONST, 7, R.m_IntConsts[Index]);
                    O.D = a;
                    return;
                }
            }
            if (bLocal && At(4) == SOP_IADD)
            {
                O.Kind = SFK_ADDLOCAL, O.Len = 5;
                return;
            }
            if (!bLocal && At(4) == SOP_RETW)
            {
                O.Kind = SFK_PUSHARGRETW, O.Len = 5;
                return;
            }
            if (IsBranchAt(4))
            {
                Branch(bLocal ? SFK_BR_LOCAL : SFK_BR_ARG, 4, a);
                return;
            }
            O.Kind = bLocal ? SFK_PUSHLOCAL : SFK_PUSHARG, O.Len = 4;
            return;
        }
        // The value was pushed before the address, so the run is address, store and pop: 3 + 1 + 3
        // = 7 bytes. The pop must be of exactly 4, the word the store leaves.
        if (VerifyIsStore(At(3)) && At(4) == SOP_POP && OperandAt(5) == 4)
        {
            O.Kind = bLocal ? SFK_STORELOCALPOP : SFK_STOREARGPOP, O.Len = 7;
            return;
        }
        O.Kind = bLocal ? SFK_LOCALADDR : SFK_ARGADDR;
        return;
    }
    case SOP_FIELDADDR:
        O.Kind = SFK_FIELDADDR, O.A = R.m_FieldRefs[a].pField->Offset;
        return;
    case SOP_ICONST:
    {
        const s32 k = R.m_IntConsts[a];
        if (At(3) == SOP_IADD || At(3) == SOP_ISUB)
        {
            O.Kind = SFK_ADDCONST, O.Len = 4, O.A = k;
            // A subtraction becomes an addition of the negated constant: subtracting 5 gives B =
            // -5. Negating as unsigned avoids signed overflow for the smallest integer.
            O.B = At(3) == SOP_IADD ? k : (s32)(0u - (u32)k);
            return;
        }
        if (IsBranchAt(3))
        {
            Branch(SFK_BR_CONST, 3, k);
            return;
        }
        O.Kind = SFK_PUSH, O.A = k;
        return;
    }
    case SOP_FCONST:
    {
        u32 w;
        // Copies the bits without converting the value, so 1.0f becomes 0x3F800000 and can share
        // the push entry with integers.
        std::memcpy(&w, &R.m_FloatConsts[a], 4);
        O.Kind = SFK_PUSH, O.A = (s32)w;
        return;
    }
    case SOP_STRING:
        O.Kind = SFK_PUSH;
        // Packs the kind on top, the module's slot from bit 16 and the string index below it. The
        // walk has ensured a is not negative, so it cannot spill over: slot 3 and index 5 give
        // 0x00030005 beneath the kind bits.
        O.A = (s32)(((u32)SCRIPT_WORD_KIND_MODSTR << SCRIPT_WORD_KIND_SHIFT) | ((u32)R.m_Slot << 16) | (u32)a);
        return;
    case SOP_LOAD: case SOP_LOADF: case SOP_LOAD2: O.Kind = SFK_LOAD; return;
    case SOP_LOADSTRUCT:
        O.Kind = SFK_LOADSTRUCT, O.A = R.m_ClassRefs[a].pClass->InstanceSize;
        return;
    case SOP_STORE: case SOP_STORE2: case SOP_STORE3: O.Kind = SFK_STORE; return;
    case SOP_COPYSTRUCT:
        O.Kind = SFK_COPYSTRUCT, O.A = R.m_ClassRefs[a].pClass->InstanceSize;
        return;
    case SOP_IINC: O.Kind = SFK_IINC; return;
    case SOP_IDEC: O.Kind = SFK_IDEC; return;
    case SOP_IADD: O.Kind = SFK_IADD; return;
    case SOP_IDIV: O.Kind = SFK_IDIV; return;
    case SOP_IMOD: O.Kind = SFK_IMOD; return;
    case SOP_IMUL: O.Kind = SFK_IMUL; return;
    case SOP_INEG: O.Kind = SFK_INEG; return;
    case SOP_ISUB: O.Kind = SFK_ISUB; return;
    case SOP_FINC: O.Kind = SFK_FINC; return;
    case SOP_FDEC: O.Kind = SFK_FDEC; return;
    case SOP_FADD: O.Kind = SFK_FADD; return;
    case SOP_FDIV: O.Kind = SFK_FDIV; return;
    case SOP_FMOD: O.Kind = SFK_FMOD; return;
    case SOP_FMUL: O.Kind = SFK_FMUL; return;
    case SOP_FNEG: O.Kind = SFK_FNEG; return;
    case SOP_FSUB: O.Kind = SFK_FSUB; return;
    case SOP_AND: O.Kind = SFK_AND; return;
    case SOP_OR: O.Kind = SFK_OR; return;
    case SOP_LAND: O.Kind = SFK_LAND; return;
    case SOP_LOR: O.Kind = SFK_LOR; return;
    case SOP_NOT: O.Kind = SFK_NOT; return;
    case SOP_SHL: O.Kind = SFK_SHL; return;
    case SOP_SHR: O.Kind = SFK_SHR; return;
    case SOP_XOR: O.Kind = SFK_XOR; return;
    case SOP_POP: O.Kind = SFK_POP; return;
    case SOP_RET: O.Kind = SFK_RET, O.A = 0; return;
    case SOP_RETW: case SOP_RETF: O.Kind = SFK_RETW; return;
    case SOP_RETSTRUCT:
        // Shares its kind with the plain return; A is the number of bytes handed back, 0 there and
        // the struct size here.
        O.Kind = SFK_RET, O.A = R.m_ClassRefs[a].pClass->InstanceSize;
        return;
    default:
        // A free opcode becomes a no-op; a named one without a case above keeps SFK_GENERIC.
        if (!Info.pName && Op < SOP_COUNT)
            O.Kind = SFK_NOP;
        return;
    }
}

void script_vm::Verify()
{
    // Tables in use by a running call stay as they are.
    if (m_ActiveCalls > 0)
        return;
    script_verifier V;
    for (s32 i = 0; i < m_Modules.GetCount(); i++)
    {
        script_module* pModule = m_Modules[i];
        // Old tables and results are cleared for all modules before any walk, because a method's
        // code belongs to its class's module, which the loops below need not be visiting at that
        // moment.
        q_free(pModule->m_pFast);
        pModule->m_pFast = NULL;
        for (s32 k = 0; k < pModule->m_Methods.GetCount(); k++)
        {
            pModule->m_Methods[k].MaxDepth = -1;
            pModule->m_Methods[k].ReturnBytes = -1;
        }
    }
    // Return sizes first: the depth walk needs them at every call.
    for (s32 i = 0; i < m_Modules.GetCount(); i++)
        for (s32 k = 0; k < m_Modules[i]->m_Methods.GetCount(); k++)
        {
            script_method& M = m_Modules[i]->m_Methods[k];
            s32 Returns, Max;
            V.Walk(M, false, Returns, Max);
            M.ReturnBytes = Returns;
        }
    for (s32 i = 0; i < m_Modules.GetCount(); i++)
        for (s32 k = 0; k < m_Modules[i]->m_Methods.GetCount(); k++)
        {
            script_method& M = m_Modules[i]->m_Methods[k];
            s32 Returns, Max;
            if (!V.Walk(M, true, Returns, Max))
                continue;
            // Fill the entries of every offset this walk reached.
            script_module& R = *M.pClass->pModule;
            // The table belongs to the module and is shared by its methods, so it is created when
            // the first of them verifies.
            if (!R.m_pFast)
            {
                const size_t Bytes = sizeof(script_fast_op) * ((size_t)R.m_CodeSize + 1);
                R.m_pFast = (script_fast_op*)q_malloc(Bytes);
                // Without a table the method keeps MaxDepth at -1, just as if its walk had failed.
                if (!R.m_pFast)
                    continue;
                std::memset(R.m_pFast, 0, Bytes); // SFK_GENERIC everywhere
            }
            for (s32 w = 0; w < V.nWork; w++)
            {
                const s32 Ip = V.pWork[w];
                // Methods may reach the same offsets. An entry depends only on the module and the
                // offset, so one filled earlier can stay.
                if (R.m_pFast[Ip].Kind == SFK_GENERIC)
                    script_verifier::Translate(R, Ip, R.m_pFast[Ip]);
            }
            // Set last, so a method has a depth of 0 or more only once its entries are in place.
            M.MaxDepth = Max;
        }
}
