// The script virtual machine: compiled script modules (".qsc"), linking by
// name, the native table and the byte-code interpreter. One machine
// (g_ScriptVM) runs on the main thread; nothing here is thread-safe.
#pragma once

#include "q_array.h"
#include "q_bytestream.h"
#include "q_types.h"

class script_vm;
class script_module;
struct script_args;
struct script_fast_op;

//==============================================================================
// Script words and the native calling convention (read this before writing a
// native).
//
// Every script value is one 32-bit word: an integer, a float (its bits), a
// boolean (0 or 1), or a handle. Strings, addresses (of arguments, locals,
// fields of script instances) and engine objects are 32-bit handles that the
// machine resolves; a handle is never a host pointer. Handle layout: the top
// four bits give the kind (SCRIPT_WORD_KIND_*), the low 28 bits the payload;
// the word 0 is "none".
//
// A native is registered under a module (class) name, a method name and a
// signature. It is called with a script_args whose pWords is the address of
// the first argument word the script pushed (the first argument at the lowest
// address) and writes its result, if any, into that first word through the
// Return* accessors. Read arguments only through the typed accessors: they
// resolve handles, and an index past the words pushed reads 0 / "" / NULL
// instead of running off the stack (variable-argument natives rely on this).
// A native declared as a method of an object class gets the object it runs
// for as its first word (Args.Object(0)).
//
// Signatures: a return letter, then one letter per argument: 'v' nothing,
// 'i' integer, 'f' float, 'b' boolean, 'S' string; '&' before a type makes it
// a reference (an address handle: use RefInt/RefFloat/RefWord to write
// through it); "&l" + class name + ';' is an engine object ("v&lobject;"); '.'
// marks variable arguments ("SS."). The script keeps the first word as the
// result when the return letter (any case) is one of '&', 'b', 'f', 'i', 's'.
//
// Register a native from its own .cpp with a static record:
//     static void Native_GetName(script_args& Args) { Args.ReturnString(...); }
//     static script_native s_GetNameNative("object", "GetName", "S&lobject;", Native_GetName);
// The records are collected in a function-local list, so static-initialisation
// order never matters; the machine enters them in its native table when it is
// created. Libraries holding records must be CMake OBJECT libraries.
//==============================================================================

enum
{
    SCRIPT_WORD_KIND_SHIFT = 28,
    SCRIPT_WORD_PAYLOAD_MASK = 0x0FFFFFFF,
    SCRIPT_WORD_KIND_STACK = 1,  // payload: byte offset in the value stack
    SCRIPT_WORD_KIND_MODSTR = 2, // payload: module slot << 16 | offset in its string block
    SCRIPT_WORD_KIND_TEXT = 3,   // payload: offset in the machine's text area (native results)
    SCRIPT_WORD_KIND_OBJECT = 4, // payload: object slot << 12 | generation (12 bits)
};

enum
{
    SCRIPT_STACK_BYTES = 4096,
    SCRIPT_QFS_BUFFER_BYTES = 512, // the shared "qfs" / "q_DebugMsg" buffer
    SCRIPT_TEXT_RING_BYTES = 8192, // texts returned by other natives and MakeString
    SCRIPT_MAX_CALL_DEPTH = 1024,  // script-to-script nesting limit
    SCRIPT_MAX_ARG_WORDS = 64,     // argument words of a call from outside
};

typedef void (*script_native_fn)(script_args& Args);

struct script_args
{
    u32* pWords;     // the first argument word; the result goes here
    s32 nWords;      // words the script pushed for the call
    script_vm* pVM;  // the machine running the call

    u32 Word(s32 i) const { return (i >= 0 && i < nWords) ? pWords[i] : 0; }
    s32 Int(s32 i) const { return (s32)Word(i); }
    f32 Float(s32 i) const;
    bool Bool(s32 i) const { return Word(i) != 0; }
    // Never NULL: an unknown handle reads as "".
    const char* String(s32 i) const;
    // The engine object of an object handle, or NULL.
    void* Object(s32 i) const;
    // The word a reference argument points at, or NULL when the handle is not
    // a valid address on the value stack.
    u32* RefWord(s32 i) const;
    bool RefInt(s32 i, s32 Value) const;
    bool RefFloat(s32 i, f32 Value) const;

    // The result goes into the first word (always writable, even with no
    // arguments).
    void ReturnWord(u32 w) const { pWords[0] = w; }
    void ReturnInt(s32 v) const { pWords[0] = (u32)v; }
    void ReturnFloat(f32 v) const;
    void ReturnBool(bool b) const { pWords[0] = b ? 1u : 0u; }
    // Copies the text into the machine's text ring (valid until it wraps).
    void ReturnString(const char* pText) const;
    void ReturnObject(void* pObject) const;
};

// Static registration record of one native; adds itself to the front of the
// global list (script_NativeList) during static initialisation.
struct script_native
{
    const char* pModule;
    const char* pName;
    const char* pSignature;
    script_native_fn pFunc;
    script_native* pNext;

    script_native(const char* Module, const char* Name, const char* Signature, script_native_fn Func);
};
script_native*& script_NativeList();

// One entry of the machine's native table.
struct script_native_entry
{
    const char* pModule;
    const char* pName;
    const char* pSignature;
    script_native_fn pFunc;
};

//==============================================================================
// Byte code: one opcode byte, then its operands, each a signed 16-bit value
// stored high byte first. Jump distances count from the byte after the operand.
//==============================================================================
enum script_opcode
{
    SOP_JMP = 3, SOP_JZ = 4, SOP_JNZ = 5, SOP_ITOF = 6, SOP_FTOI = 7,
    SOP_IEQ = 8, SOP_IGE = 9, SOP_IGT = 10, SOP_ILE = 11, SOP_ILT = 12, SOP_INE = 13,
    SOP_FEQ = 14, SOP_FGE = 15, SOP_FGT = 16, SOP_FLE = 17, SOP_FLT = 18, SOP_FNE = 19,
    SOP_SEQ = 20, SOP_SNE = 21, SOP_DUP = 22, SOP_DUPF = 23,
    SOP_CALL = 25, SOP_CALLNATIVE = 26,
    SOP_ARG0 = 29, SOP_ARGADDR = 30, SOP_LOCALADDR = 31, SOP_FIELDADDR = 32,
    SOP_ICONST = 33, SOP_FCONST = 34, SOP_STRING = 35,
    SOP_LOAD = 36, SOP_LOADF = 37, SOP_LOAD2 = 38, SOP_LOADSTRUCT = 39,
    SOP_STORE = 40, SOP_STORE2 = 41, SOP_STORE3 = 42, SOP_COPYSTRUCT = 43,
    SOP_IINC = 44, SOP_IDEC = 45, SOP_IADD = 46, SOP_IDIV = 47, SOP_IMOD = 48, SOP_IMUL = 49,
    SOP_INEG = 50, SOP_ISUB = 51,
    SOP_FINC = 52, SOP_FDEC = 53, SOP_FADD = 54, SOP_FDIV = 55, SOP_FMOD = 56, SOP_FMUL = 57,
    SOP_FNEG = 58, SOP_FSUB = 59,
    SOP_AND = 60, SOP_OR = 61, SOP_LAND = 62, SOP_LOR = 63, SOP_NOT = 64, SOP_SHL = 65, SOP_SHR = 66,
    SOP_XOR = 67, SOP_POP = 68, SOP_RET = 69, SOP_RETW = 70, SOP_RETF = 71, SOP_RETSTRUCT = 72,
    SOP_COUNT = 74,
};

// What an operand of an opcode refers to (for the assembler and disassembler).
enum script_operand
{
    SOPND_NONE = 0,
    SOPND_JUMP,      // signed distance
    SOPND_BYTES,     // plain signed number (offsets, byte counts)
    SOPND_ICONST,    // integer constant index
    SOPND_FCONST,    // float constant index
    SOPND_STRING,    // offset in the string block
    SOPND_CLASSREF,  // class reference index
    SOPND_FIELDREF,  // field reference index
    SOPND_METHODREF, // method reference index (followed by a byte count)
};
struct script_opcode_info
{
    const char* pName;   // lower case mnemonic; NULL for a free opcode
    u8 nOperands;        // 0, 1 or 2
    u8 Operand;          // script_operand of the first operand
};
// Information on opcode Op (0..255; opcodes from 74 are unknown: pName NULL).
const script_opcode_info& script_GetOpcodeInfo(s32 Op);

//==============================================================================
// Module file (".qsc"), little-endian: a 36-byte header ("qscm", version 7,
// counts), then the classes, class references, methods, method references,
// fields, field references, integer constants, float constants, the string
// block and the byte code. The records are decoded into the tables below at
// load; the run-time words of the file (0 there) stay untouched and their
// values live beside the records.
//==============================================================================
enum
{
    SCRIPT_QSC_VERSION = 7,
    SCRIPT_QSC_HEADER_BYTES = 36,
    SCRIPT_METHOD_FLAG_NATIVE = 0x08,
    SCRIPT_CODE_SENTINEL = 0xFF, // stored behind every module's code
};

struct script_class
{
    s16 ParentRef;      // class-reference index, -1 none
    s16 Name;           // offset in the string block
    s16 InstanceSize;   // bytes
    script_module* pModule; // run-time: the defining module
};
struct script_class_ref
{
    s16 Name;
    const script_class* pClass; // run-time
};
struct script_method
{
    u8 Flags;
    s16 ClassName;
    s16 Name;
    s16 Signature;
    s16 LocalsSize;
    s32 CodeOffset;                       // script methods: offset in the code
    const script_class* pClass;           // run-time
    script_native_fn pNativeFunc;         // run-time, natives only
    bool bNativeReturns;                  // run-time: the native's result word stays on the stack
    s32 MaxDepth;    // run-time: deepest operand bytes above the locals when verified, else -1
    s32 ReturnBytes; // run-time: bytes every return of the method leaves, -1 when they differ
    bool IsNative() const { return (Flags & SCRIPT_METHOD_FLAG_NATIVE) != 0; }
};
struct script_method_ref
{
    s16 ClassName;
    s16 Name;
    s16 Signature;
    const script_method* pMethod; // run-time
};
struct script_field
{
    s16 ClassName;
    s16 Name;
    s16 Offset;
    const script_class* pClass; // run-time
};
struct script_field_ref
{
    s16 ClassName;
    s16 Name;
    const script_field* pField; // run-time
};

class script_module
{
public:
    script_module();
    ~script_module();
    script_module(const script_module&) = delete;
    script_module& operator=(const script_module&) = delete;

    // Reads the file through the file layer and checks every table extent,
    // name and code offset; false (logged) when it cannot be read or is bad.
    bool Load(script_vm* pVM, const char* pPath);
    // The same from bytes in memory (copied).
    bool LoadMemory(script_vm* pVM, const char* pName, const void* pData, s32 Size);
    // Resolves every name; false (each failure logged) when any stays open.
    bool Link();

    const char* GetName() const { return m_Name; }
    bool IsLoaded() const { return m_bLoaded; }
    bool IsLinked() const { return m_bLinked; }
    s32 GetClassCount() const { return m_Classes.GetCount(); }
    const char* GetClassName(s32 Index) const;
    const script_class* FindClass(const char* pName) const;
    // Searches this module and then, when it defines the class, the parents.
    const script_method* FindMethod(const char* pClass, const char* pMethod, const char* pSignature) const;
    const script_field* FindField(const char* pClass, const char* pField) const;

    // The decoded tables (for tools and tests).
    const qarray<script_class>& Classes() const { return m_Classes; }
    const qarray<script_class_ref>& ClassRefs() const { return m_ClassRefs; }
    const qarray<script_method>& Methods() const { return m_Methods; }
    const qarray<script_method_ref>& MethodRefs() const { return m_MethodRefs; }
    const qarray<script_field>& Fields() const { return m_Fields; }
    const qarray<script_field_ref>& FieldRefs() const { return m_FieldRefs; }
    const qarray<s32>& IntConsts() const { return m_IntConsts; }
    const qarray<f32>& FloatConsts() const { return m_FloatConsts; }
    // Text at a string-block offset: NULL when the offset is outside the block
    // or no terminator follows it inside the block.
    const char* StringAt(s32 Offset) const;
    s32 GetStringBlockSize() const { return m_StringSize; }
    const u8* GetCode() const { return m_pCode; }
    s32 GetCodeSize() const { return m_CodeSize; }

private:
    friend class script_vm;
    friend struct script_verifier;
    bool Parse(const char* pName);
    void Reset();
    const script_method* FindOwnMethod(const char* pClass, const char* pMethod, const char* pSignature) const;
    // The parent's name when this module defines the class and it has one.
    const char* GetParentName(const char* pClass) const;

    script_vm* m_pVM;
    s32 m_Slot; // index in the machine's module array (string handles name it)
    char* m_Name;
    qbytestream m_Image;
    qarray<script_class> m_Classes;
    qarray<script_class_ref> m_ClassRefs;
    qarray<script_method> m_Methods;
    qarray<script_method_ref> m_MethodRefs;
    qarray<script_field> m_Fields;
    qarray<script_field_ref> m_FieldRefs;
    qarray<s32> m_IntConsts;
    qarray<f32> m_FloatConsts;
    const char* m_pStrings;
    s32 m_StringSize;
    s32 m_StringLimit; // offsets below this have a terminator inside the block
    const u8* m_pCode;
    s32 m_CodeSize;
    bool m_bLoaded;
    bool m_bLinked;
    script_fast_op* m_pFast; // run-time: one entry per code byte (vm_fast.h), NULL when nothing verified
};

//==============================================================================
// The machine.
//==============================================================================
struct script_regs
{
    script_module* pModule;
    u32 ArgBase;    // byte offsets in the value stack
    u32 LocalsBase;
    u32 Top;
    u32 IP;         // byte offset in the module's code
    u32 bChecked;   // the call runs on the checked path
};

class script_vm
{
public:
    // Allocates the value and frame stacks, registers the "system" natives and
    // then every static record (RegisterAllNatives).
    script_vm();
    // Deletes every module and native entry.
    ~script_vm();
    script_vm(const script_vm&) = delete;
    script_vm& operator=(const script_vm&) = delete;

    void RegisterNative(const char* pModule, const char* pName, const char* pSignature, script_native_fn Func);
    void RegisterAllNatives();
    const script_native_entry* FindNative(const char* pModule, const char* pName, const char* pSignature) const;
    s32 GetNativeCount() const { return m_Natives.GetCount(); }

    // Loads (or reloads in place) a module; NULL when the file is missing or bad.
    script_module* LoadModule(const char* pPath);
    script_module* LoadModuleMemory(const char* pName, const void* pData, s32 Size);
    void UnloadAllModules();
    bool LinkAll();
    bool IsLinked() const { return m_bLinked; }
    s32 GetModuleCount() const { return m_Modules.GetCount(); }
    script_module* GetModule(s32 i) const { return m_Modules[i]; }

    const script_class* FindClass(const char* pName) const;
    const script_method* FindMethod(const char* pClass, const char* pMethod, const char* pSignature) const;
    const script_field* FindField(const char* pClass, const char* pField) const;

    // Run a script method to completion. False when the machine is not linked,
    // the method is missing or native, or the call faulted (bad byte code,
    // stack overflow, step limit: logged, and only this call ends). The
    // returned word (RETW/RETF) goes to *pResult. CallMethodArgs copies the
    // argument words (one per argument of the signature, or nArgWords when
    // given) onto the value stack and back afterwards, so the script can write
    // through them.
    bool CallMethod(const char* pClass, const char* pMethod, const char* pSignature, u32 Arg,
                    u32* pResult = NULL);
    bool CallMethodArgs(const char* pClass, const char* pMethod, const char* pSignature, u32* pArgs,
                        u32* pResult = NULL, s32 nArgWords = -1);

    // Handles for host values given to scripts.
    u32 MakeString(const char* pText); // copied into the text ring
    u32 MakeObject(void* pObject);     // same handle for the same object
    void ForgetObject(void* pObject);  // its handles resolve to NULL from now on
    const char* ResolveString(u32 Word) const; // never NULL ("" when unknown)
    void* ResolveObject(u32 Word) const;
    // Address of the stack word a handle points at, or NULL when it is not a
    // stack address with 4 bytes inside the stack.
    u32* ResolveStackWord(u32 Word);

    // The shared "qfs" buffer (512 bytes) and its handle.
    char* GetQfsBuffer() { return m_Text; }
    u32 GetQfsWord() const;

    // Limit on the jumps and calls one outside call may execute (0 = none);
    // a call that exceeds it faults. Used by the fuzzers and the runner.
    void SetStepLimit(u64 Steps) { m_StepLimit = Steps; }
    s32 GetActiveCalls() const { return m_ActiveCalls; }
    // Runs every call on the checked path when false (tests compare the two).
    void SetFastPath(bool bOn) { m_bFastPath = bOn; }
    const u8* GetStackBase() const { return m_pStack; }

private:
    friend class script_module;
    friend struct script_args;
    bool StartCall(const script_method* pMethod, u32* pArgs, s32 nArgWords, u32* pResult, const char* pWhat);
    bool Run(s32 EntryDepth, const script_method* pMethod);
    void Verify(); // vm_verify.cpp
    bool PushFrame();
    void PopFrame();
    void ClearLinked() { m_bLinked = false; }
    const script_method* FindMethodDepth(const char* pClass, const char* pMethod, const char* pSignature,
                                         s32 Depth) const;
    void Fault(const char* pProblem, const script_module* pModule, u32 IP);

    bool m_bLinked;
    u8* m_pStack;
    script_regs* m_pFrames; // SCRIPT_MAX_CALL_DEPTH saved register sets of the callers
    bool m_bFastPath;
    s32 m_ActiveCalls;
    script_regs m_Regs;
    u32 m_ReturnWord;
    u64 m_StepLimit;
    mutable s32 m_FindSteps;
    qarray<script_module*> m_Modules;
    qarray<script_native_entry> m_Natives;
    char* m_Text;     // qfs buffer, then the text ring
    s32 m_TextTop;    // next free byte of the ring (offset from the ring start)
    qarray<void*> m_Objects;
    qarray<u16> m_ObjectGen;
};

extern script_vm* g_ScriptVM;

// Signature helpers: argument words of a signature (-1 when it has variable
// arguments) and whether its return letter keeps a result word.
s32 script_SignatureArgWords(const char* pSignature);
bool script_SignatureReturnsWord(const char* pSignature);
