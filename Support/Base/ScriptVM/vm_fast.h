// The interpreter's pre-decoded form of verified byte code (private to the
// script machine).
//
// When the machine is linked, every script method is walked once along its
// control flow: each instruction it can reach must be a known opcode whose
// operands lie in the code, whose jumps land on instructions inside the code,
// whose table indices name linked entries, and whose pops never reach below
// the method's first operand word; every path into an instruction must arrive
// with the same operand depth. A method that passes gets its deepest operand
// use (MaxDepth) and runs on the fast path; any other method runs on the
// checked path, which tests everything at every step as before.
//
// The fast path reads one script_fast_op per code byte: the entry at an
// instruction's offset holds its decoded operands and, where a common run of
// instructions starts there, one fused operation for the whole run. Every
// entry that a verified method can reach is filled; the others stay
// SFK_GENERIC, which executes the byte code at that offset the checked way.
#pragma once

#include "q_types.h"

struct script_method;

enum script_fast_kind
{
    SFK_GENERIC = 0, // run the instruction at this offset on the checked path
    SFK_NOP,
    SFK_JMP,
    SFK_JZ,
    SFK_JNZ,
    SFK_ITOF,
    SFK_FTOI,
    SFK_IEQ,
    SFK_IGE,
    SFK_IGT,
    SFK_ILE,
    SFK_ILT,
    SFK_INE,
    SFK_FEQ,
    SFK_FGE,
    SFK_FGT,
    SFK_FLE,
    SFK_FLT,
    SFK_FNE,
    SFK_SEQ,
    SFK_SNE,
    SFK_DUP,
    SFK_CALL,
    SFK_CALLNATIVE,
    SFK_ARG0,
    SFK_ARGADDR,
    SFK_LOCALADDR,
    SFK_FIELDADDR,
    SFK_PUSH, // iconst, fconst, string: the word is decoded
    SFK_LOAD,
    SFK_LOADSTRUCT,
    SFK_STORE,
    SFK_COPYSTRUCT,
    SFK_IINC,
    SFK_IDEC,
    SFK_IADD,
    SFK_IDIV,
    SFK_IMOD,
    SFK_IMUL,
    SFK_INEG,
    SFK_ISUB,
    SFK_FINC,
    SFK_FDEC,
    SFK_FADD,
    SFK_FDIV,
    SFK_FMOD,
    SFK_FMUL,
    SFK_FNEG,
    SFK_FSUB,
    SFK_AND,
    SFK_OR,
    SFK_LAND,
    SFK_LOR,
    SFK_NOT,
    SFK_SHL,
    SFK_SHR,
    SFK_XOR,
    SFK_POP,
    SFK_RET,     // any return; A = bytes returned
    SFK_RETW,    // retw, retf
    // Fused runs.
    SFK_PUSHLOCAL,     // localaddr A; load
    SFK_PUSHARG,       // argaddr A; load
    SFK_STORELOCALPOP, // localaddr A; store; pop 4
    SFK_STOREARGPOP,   // argaddr A; store; pop 4
    SFK_INCLOCAL,      // localaddr A; load; iinc|idec; localaddr A; store; pop 4 (B = +1 or -1)
    SFK_ADDCONST,      // iconst; iadd|isub (B = the word to add)
    SFK_ADDLOCAL,      // localaddr A; load; iadd
    SFK_PUSHARGRETW,   // argaddr A; load; retw
    SFK_ADDLOCALS,     // localaddr A; load; localaddr B; load; iadd; localaddr C; store; pop 4
    // Integer compare and branch: "<compare>; jz|jnz" (A = the target, C the
    // jump's sense); the right operand comes from the stack, a constant
    // ("iconst B" before the compare) or a local or argument word ("localaddr
    // B; load" or "argaddr B; load" before it). Kind = first + condition.
    SFK_BR_FIRST,
    SFK_BR_STACK = SFK_BR_FIRST, // + condition
    SFK_BR_CONST = SFK_BR_STACK + 6,
    SFK_BR_LOCAL = SFK_BR_CONST + 6,
    SFK_BR_ARG = SFK_BR_LOCAL + 6,
    // The same with the left operand from a local word too ("localaddr D;
    // load" first).
    SFK_BRL_CONST = SFK_BR_ARG + 6,
    SFK_BRL_LOCAL = SFK_BRL_CONST + 6,
    SFK_BRL_ARG = SFK_BRL_LOCAL + 6,
    SFK_COUNT = SFK_BRL_ARG + 6,
};

// Conditions of the fused compare-and-branch (the compare instruction), in
// this order.
enum script_fast_cond
{
    SFC_EQ,
    SFC_NE,
    SFC_LT,
    SFC_GE,
    SFC_GT,
    SFC_LE,
};

struct script_fast_op
{
    u16 Kind;  // script_fast_kind
    u16 Len;   // code bytes the operation covers (the next entry is this + Len)
    s32 A;     // decoded operand: offset, constant word, byte count or jump target
    s32 B;     // second operand of fused runs
    s32 C;     // fused compare-and-branch: 1 when it jumps on a true compare (jnz), 0 on false (jz)
    s32 D;     // left local of SFK_BRL_*
    const script_method* pMethod; // CALL, CALLNATIVE: the linked callee
};
