// The script machine's lifetime, native table, module list, name lookups,
// outside calls and the handles of host values.
#include "Support/Base/ScriptVM/vm_core.h"

#include <cstring>

#include "q_debug.h"
#include "q_memory.h"
#include "q_plus.h"

// Runs the host's side of the script machine. Native records chain themselves into a static list,
// and the constructor copies that list into the machine's table; modules are loaded next, and
// LinkAll must succeed before CallMethod or CallMethodArgs starts anything. A call finds its
// method through the modules and their parent classes, lays its arguments on the machine's stack,
// pushes a frame and enters Run. Strings, objects and stack words travel as handles, a kind above
// a payload, which the Resolve functions turn back into pointers. While m_ActiveCalls is above
// zero, module reloads and unloads are refused and new calls stack above the running one.
script_vm* g_ScriptVM = NULL;

void script_RegisterSystemNatives(script_vm& VM); // vm_system.cpp

//------------------------------------------------------------------------------
// Static native records.

script_native*& script_NativeList()
{
    // A function-local static exists from its first use, so records in other source files can
    // chain themselves during static initialization, whatever order those files are initialized
    // in.
    static script_native* s_pNativeHead = NULL;
    return s_pNativeHead;
}

// pNext takes the old head before the body replaces it, so the list runs from the newest record to
// the oldest. Only the pointers are kept: the three strings must outlive the record.
script_native::script_native(const char* Module, const char* Name, const char* Signature, script_native_fn Func)
    : pModule(Module), pName(Name), pSignature(Signature), pFunc(Func), pNext(script_NativeList())
{
    script_NativeList() = this;
}

//------------------------------------------------------------------------------
// Signatures.

// Walks the argument part of a signature; returns the number of argument
// words, or -1 when it takes variable arguments.
s32 script_SignatureArgWords(const char* pSignature)
{
    if (!pSignature || !*pSignature)
        return 0;
    s32 n = 0;
    // The first character is the return type, so counting starts at the second: "vi&f" gives 2,
    // one word for 'i' and one for the reference to 'f'.
    for (const char* p = pSignature + 1; *p; p++)
    {
        switch (*p)
        {
        // One '.' makes the whole count unknown, whatever was counted before it.
        case '.':
            return -1;
        case '&':
            continue; // the reference is one word with the type that follows
        case 'l':
            // An object class name runs to ';'.
            while (p[1] && p[1] != ';')
                p++;
            // Stops on the ';' so that the loop's own step moves past it: in "vlFoo;i" the class
            // counts once, then 'i' makes 2. Without a ';' the walk stays on the last character
            // and the loop ends normally.
            if (p[1])
                p++;
            n++;
            break;
        case 'v':
            break;
        default:
            n++;
            break;
        }
    }
    return n;
}

// Judges by the first character alone. NULL, an empty signature and any letter not listed, 'v'
// among them, give false.
bool script_SignatureReturnsWord(const char* pSignature)
{
    if (!pSignature)
        return false;
    switch (*pSignature)
    {
    case '&':
    case 'b':
    case 'B':
    case 'f':
    case 'F':
    case 'i':
    case 'I':
    case 's':
    case 'S':
        return true;
    default:
        return false;
    }
}

//------------------------------------------------------------------------------
// Argument accessors.

f32 script_args::Float(s32 i) const
{
    // The word holds the float's bits, so they are copied; a cast would convert the number
    // instead, turning 0x3F800000 into about 1065353216 rather than 1.0.
    u32 w = Word(i);
    f32 f;
    std::memcpy(&f, &w, 4);
    return f;
}

void script_args::ReturnFloat(f32 v) const { std::memcpy(&pWords[0], &v, 4); }

// A word that is no valid text handle gives "", so the result is never NULL; Object and RefWord do
// return NULL for a bad handle.
const char* script_args::String(s32 i) const { return pVM->ResolveString(Word(i)); }
void* script_args::Object(s32 i) const { return pVM->ResolveObject(Word(i)); }
u32* script_args::RefWord(s32 i) const { return pVM->ResolveStackWord(Word(i)); }

// Returns false and writes nothing when the argument is not a handle to an aligned stack word.
bool script_args::RefInt(s32 i, s32 Value) const
{
    u32* p = RefWord(i);
    if (!p)
        return false;
    *p = (u32)Value;
    return true;
}

bool script_args::RefFloat(s32 i, f32 Value) const
{
    u32* p = RefWord(i);
    if (!p)
        return false;
    std::memcpy(p, &Value, 4);
    return true;
}

void script_args::ReturnString(const char* pText) const { pWords[0] = pVM->MakeString(pText); }
void script_args::ReturnObject(void* pObject) const { pWords[0] = pVM->MakeObject(pObject); }

//------------------------------------------------------------------------------
// Lifetime.

script_vm::script_vm()
    : m_bLinked(false), m_pStack(NULL), m_pFrames(NULL), m_bFastPath(true), m_ActiveCalls(0), m_Regs(), m_ReturnWord(0),
      m_StepLimit(0), m_FindSteps(0), m_Text(NULL), m_TextTop(0)
{
    // A failed allocation does not stop construction: StartCall refuses to run without the stack
    // or the frames, and MakeString returns 0 without the text area.
    m_pStack = (u8*)q_malloc(SCRIPT_STACK_BYTES);
    if (m_pStack)
        std::memset(m_pStack, 0, SCRIPT_STACK_BYTES);
    m_Text = (char*)q_malloc(SCRIPT_QFS_BUFFER_BYTES + SCRIPT_TEXT_RING_BYTES);
    if (m_Text)
        std::memset(m_Text, 0, SCRIPT_QFS_BUFFER_BYTES + SCRIPT_TEXT_RING_BYTES);
    m_pFrames = (script_regs*)q_malloc(sizeof(script_regs) * SCRIPT_MAX_CALL_DEPTH);
    // Whatever is registered here comes before the static records, and FindNative takes the first
    // match, so it wins over a static record with the same three strings.
    script_RegisterSystemNatives(*this);
    RegisterAllNatives();
}

script_vm::~script_vm()
{
    if (m_ActiveCalls == 0)
        UnloadAllModules();
    // Empty after a successful unload; this loop covers the case where calls were still active and
    // the unload was skipped.
    for (s32 i = 0; i < m_Modules.GetCount(); i++)
        delete m_Modules[i];
    m_Modules.Clear();
    m_Natives.Clear();
    q_free(m_pStack);
    q_free(m_pFrames);
    q_free(m_Text);
    // Another machine may have become the global one, so the pointer is cleared only when it is
    // this one.
    if (g_ScriptVM == this)
        g_ScriptVM = NULL;
}

//------------------------------------------------------------------------------
// Natives.

void script_vm::RegisterNative(const char* pModule, const char* pName, const char* pSignature, script_native_fn Func)
{
    // The entry keeps the caller's pointers, so the strings must live as long as the table.
    // Duplicates are accepted.
    script_native_entry Entry = {pModule, pName, pSignature, Func};
    m_Natives.Append(Entry);
}

void script_vm::RegisterAllNatives()
{
    for (script_native* p = script_NativeList(); p; p = p->pNext)
    {
        RegisterNative(p->pModule, p->pName, p->pSignature, p->pFunc);
        q_DebugMsg("Registering Method: '%s' '%s '%s'\n", p->pModule, p->pName, p->pSignature);
    }
}

const script_native_entry* script_vm::FindNative(const char* pModule, const char* pName,
                                                 const char* pSignature) const
{
    for (s32 i = 0; i < m_Natives.GetCount(); i++)
    {
        const script_native_entry& E = m_Natives[i];
        if (!std::strcmp(E.pModule, pModule) && !std::strcmp(E.pName, pName) && !std::strcmp(E.pSignature, pSignature))
            return &E;
    }
    return NULL;
}

//------------------------------------------------------------------------------
// Modules.

script_module* script_vm::LoadModule(const char* pPath)
{
    if (!pPath)
        return NULL;
    for (s32 i = 0; i < m_Modules.GetCount(); i++)
    {
        script_module* pModule = m_Modules[i];
        // A module is known by the exact text of its path. Loading the same path again reloads the
        // object in place, so it keeps its slot.
        if (std::strcmp(pModule->GetName(), pPath))
            continue;
        if (m_ActiveCalls > 0)
        {
            // Its code may be running right now.
            q_DebugMsg("script_vm::LoadModule: '%s' cannot be reloaded while a script runs\n", pPath);
            return NULL;
        }
        // Cleared before the load, so that even a failed reload blocks outside calls until LinkAll
        // succeeds again.
        m_bLinked = false;
        return pModule->Load(this, pPath) ? pModule : NULL;
    }
    script_module* pModule = new script_module;
    // The index that Append will give it. String handles select a module by this index, and
    // modules are only ever dropped all together, so it stays right.
    pModule->m_Slot = m_Modules.GetCount();
    // Appended only after a successful load; if either step fails the object is deleted, so a new
    // module that did not load never enters the list.
    if (!pModule->Load(this, pPath) || !m_Modules.Append(pModule))
    {
        delete pModule;
        return NULL;
    }
    return pModule;
}

script_module* script_vm::LoadModuleMemory(const char* pName, const void* pData, s32 Size)
{
    if (!pName)
        return NULL;
    // Names share one list with LoadModule's paths, so a module loaded from memory can be replaced
    // from a file of the same name, and the reverse.
    for (s32 i = 0; i < m_Modules.GetCount(); i++)
    {
        script_module* pModule = m_Modules[i];
        if (std::strcmp(pModule->GetName(), pName))
            continue;
        if (m_ActiveCalls > 0)
        {
            q_DebugMsg("script_vm::LoadModule: '%s' cannot be reloaded while a script runs\n", pName);
            return NULL;
        }
        m_bLinked = false;
        return pModule->LoadMemory(this, pName, pData, Size) ? pModule : NULL;
    }
    script_module* pModule = new script_module;
    pModule->m_Slot = m_Modules.GetCount();
    if (!pModule->LoadMemory(this, pName, pData, Size) || !m_Modules.Append(pModule))
    {
        delete pModule;
        return NULL;
    }
    return pModule;
}

void script_vm::UnloadAllModules()
{
    // The running registers and the saved frames point at modules, so deleting one now would leave
    // them dangling.
    if (m_ActiveCalls > 0)
    {
        q_DebugMsg("script_vm::UnloadAllModules: refused while a script runs\n");
        return;
    }
    for (s32 i = 0; i < m_Modules.GetCount(); i++)
        delete m_Modules[i];
    m_Modules = qarray<script_module*>(); // gives the storage back
    m_bLinked = false;
}

bool script_vm::LinkAll()
{
    bool bOk = true;
    // Link() stands left of the && so that every module is linked even after one has failed.
    for (s32 i = 0; i < m_Modules.GetCount(); i++)
        bOk = m_Modules[i]->Link() && bOk;
    m_bLinked = bOk;
    if (bOk)
        Verify();
    return bOk;
}

const script_class* script_vm::FindClass(const char* pName) const
{
    for (s32 i = 0; i < m_Modules.GetCount(); i++)
        if (const script_class* p = m_Modules[i]->FindClass(pName))
            return p;
    return NULL;
}

// Parent chains come from the files: a cycle, or many modules defining the
// same class, must not make the search endless or exponential. The depth is
// bounded, each parent name is searched once per level, and the whole search
// has a step budget.
enum
{
    SCRIPT_MAX_PARENT_DEPTH = 32,
    SCRIPT_FIND_STEP_BUDGET = 4096,
};

const script_method* script_vm::FindMethodDepth(const char* pClass, const char* pMethod, const char* pSignature,
                                                s32 Depth) const
{
    // Depth 0 marks a new search, so the budget is shared by all the recursion below it. The
    // counter is a member: one machine must not be searched from two threads at once.
    if (Depth == 0)
        m_FindSteps = 0;
    if (Depth > SCRIPT_MAX_PARENT_DEPTH)
    {
        q_DebugMsg("script_vm::FindMethod: parents of '%s' nest deeper than %d (a cycle?)\n", pClass,
                   (int)SCRIPT_MAX_PARENT_DEPTH);
        return NULL;
    }
    // Counts class visits, not modules. A spent budget looks to the caller like a method that was
    // not found.
    if (++m_FindSteps > SCRIPT_FIND_STEP_BUDGET)
        return NULL;
    const char* Tried[8];
    s32 nTried = 0;
    for (s32 i = 0; i < m_Modules.GetCount(); i++)
    {
        const script_module* pModule = m_Modules[i];
        // Each module's own method is tried first, then its parent chain, before the next module.
        // If module 0 gives A the parent B, and B has the method, a version of A's method in
        // module 1 is not reached.
        if (const script_method* p = pModule->FindOwnMethod(pClass, pMethod, pSignature))
            return p;
        const char* pParent = pModule->GetParentName(pClass);
        if (!pParent)
            continue;
        bool bTried = false;
        for (s32 k = 0; k < nTried && !bTried; k++)
            bTried = !std::strcmp(Tried[k], pParent);
        if (bTried)
            continue;
        // A ninth distinct parent is still searched but not remembered, so it may be searched
        // again; the step budget bounds that.
        if (nTried < 8)
            Tried[nTried++] = pParent;
        if (const script_method* p = FindMethodDepth(pParent, pMethod, pSignature, Depth + 1))
            return p;
    }
    return NULL;
}

const script_method* script_vm::FindMethod(const char* pClass, const char* pMethod, const char* pSignature) const
{
    if (!pClass || !pMethod)
        return NULL;
    return FindMethodDepth(pClass, pMethod, pSignature, 0);
}

const script_field* script_vm::FindField(const char* pClass, const char* pField) const
{
    for (s32 i = 0; i < m_Modules.GetCount(); i++)
        if (const script_field* p = m_Modules[i]->FindField(pClass, pField))
            return p;
    return NULL;
}

//------------------------------------------------------------------------------
// Calls from outside.

bool script_vm::CallMethod(const char* pClass, const char* pMethod, const char* pSignature, u32 Arg,
                           u32* pResult)
{
    if (!m_bLinked || !pClass || !pMethod)
        return false;
    const script_method* p = FindMethod(pClass, pMethod, pSignature);
    if (!p)
        return false;
    // Exactly one word is passed, whatever the signature says. StartCall writes the arguments
    // back, but here into the local copy, so the caller does not see changes.
    return StartCall(p, &Arg, 1, pResult, pMethod);
}

bool script_vm::CallMethodArgs(const char* pClass, const char* pMethod, const char* pSignature, u32* pArgs,
                               u32* pResult, s32 nArgWords)
{
    if (!m_bLinked || !pClass || !pMethod)
        return false;
    const script_method* p = FindMethod(pClass, pMethod, pSignature);
    if (!p)
        return false;
    if (nArgWords < 0)
    {
        // A negative count asks for the words to be counted, from the caller's signature or,
        // without one, from the found method's own.
        nArgWords = script_SignatureArgWords(pSignature ? pSignature : p->pClass->pModule->StringAt(p->Signature));
        if (nArgWords < 0)
        {
            q_DebugMsg("script_vm::CallMethodArgs: '%s' takes variable arguments; give the word count\n", pMethod);
            return false;
        }
    }
    if (nArgWords > 0 && !pArgs)
        return false;
    return StartCall(p, pArgs, nArgWords, pResult, pMethod);
}

bool script_vm::StartCall(const script_method* pMethod, u32* pArgs, s32 nArgWords, u32* pResult, const char* pWhat)
{
    if (!m_pStack || !m_pFrames || !pMethod->pClass || !pMethod->pClass->pModule)
        return false;
    if (pMethod->IsNative())
    {
        q_DebugMsg("script_vm::CallMethod: '%s' is a native, not a script method\n", pWhat);
        return false;
    }
    if (nArgWords > SCRIPT_MAX_ARG_WORDS)
    {
        q_DebugMsg("script_vm::CallMethod: '%s' given %d argument words (at most %d)\n", pWhat, (int)nArgWords,
                   (int)SCRIPT_MAX_ARG_WORDS);
        return false;
    }
    script_module* pModule = pMethod->pClass->pModule;
    // Also rejects a method without code, whose offset does not fall inside the module's code.
    if (pMethod->CodeOffset < 0 || pMethod->CodeOffset >= pModule->m_CodeSize)
    {
        q_DebugMsg("script_vm::CallMethod: '%s' has no code in '%s'\n", pWhat, pModule->GetName());
        return false;
    }
    // A call from a native (while a script runs) starts above the running
    // call's operand stack; a call from the engine at the bottom.
    const u32 Base = m_ActiveCalls > 0 ? ((m_Regs.Top + 3u) & ~3u) : 0u;
    const u32 ArgBytes = (u32)nArgWords * 4u;
    // Arguments sit at Base and locals follow directly. With a running Top of 1001, two arguments
    // and 16 bytes of locals: Base is 1004, locals start at 1012 and the new Top is 1004 + 8 + 128
    // + 16 = 1156.
    const u32 Top = Base + ArgBytes + 128u + (u32)pMethod->LocalsSize;
    if (Top > SCRIPT_STACK_BYTES)
    {
        q_DebugMsg("script_vm::CallMethod: stack overflow calling '%s'\n", pWhat);
        return false;
    }
    // Lands above the running call's Top, so nothing live is overwritten even if PushFrame then
    // refuses.
    if (ArgBytes)
        std::memcpy(m_pStack + Base, pArgs, ArgBytes);
    // The depth without this call's own frame, so it must be read before PushFrame raises the
    // count.
    const s32 EntryDepth = m_ActiveCalls;
    if (!PushFrame())
    {
        q_DebugMsg("script_vm::CallMethod: calls nest too deep calling '%s'\n", pWhat);
        return false;
    }
    // The registers may be overwritten only now, after PushFrame has saved those of the running
    // call.
    m_Regs.pModule = pModule;
    m_Regs.ArgBase = Base;
    m_Regs.LocalsBase = Base + ArgBytes;
    m_Regs.Top = Top;
    m_Regs.IP = (u32)pMethod->CodeOffset;
    // Cleared so that a result left by an earlier call cannot pass for this one's.
    m_ReturnWord = 0;
    const bool bOk = Run(EntryDepth, pMethod);
    // The caller gets its argument words back as the method left them, even when the run failed.
    if (ArgBytes)
        std::memcpy(pArgs, m_pStack + Base, ArgBytes);
    if (pResult)
        *pResult = bOk ? m_ReturnWord : 0;
    return bOk;
}

// Saves the running call's registers under its own index: with one call active they go to
// m_pFrames[0] and the count becomes 2. The first call has nothing to save.
bool script_vm::PushFrame()
{
    if (m_ActiveCalls >= SCRIPT_MAX_CALL_DEPTH)
        return false;
    if (m_ActiveCalls > 0)
        m_pFrames[m_ActiveCalls - 1] = m_Regs;
    m_ActiveCalls++;
    return true;
}

// Undoes one PushFrame. After the last pop the registers keep stale values, which does no harm
// because StartCall starts at 0 when no call is active.
void script_vm::PopFrame()
{
    m_ActiveCalls--;
    if (m_ActiveCalls > 0)
        m_Regs = m_pFrames[m_ActiveCalls - 1];
}

// Only logs; it changes no state, so ending the call is up to whoever reports the fault.
void script_vm::Fault(const char* pProblem, const script_module* pModule, u32 IP)
{
    q_DebugMsg("script_vm: %s at code offset %u of '%s'; the call ends\n", pProblem, (unsigned)IP,
               pModule ? pModule->GetName() : "?");
}

//------------------------------------------------------------------------------
// Handles.

static u32 ScriptWord(u32 Kind, u32 Payload) { return (Kind << SCRIPT_WORD_KIND_SHIFT) | (Payload & SCRIPT_WORD_PAYLOAD_MASK); }

// Copies the text into the ring and returns a handle to the copy, which holds until the ring comes
// round and overwrites it.
u32 script_vm::MakeString(const char* pText)
{
    if (!m_Text)
        return 0;
    if (!pText)
        pText = "";
    // Texts longer than a quarter of the ring are cut so that a few recent
    // results stay valid together.
    s32 Len = (s32)strnlen(pText, SCRIPT_TEXT_RING_BYTES / 4 - 1);
    // A text is never split across the end: one of 9 characters needs 10 bytes, so with 6 left it
    // goes to the start of the ring.
    if (m_TextTop + Len + 1 > SCRIPT_TEXT_RING_BYTES)
        m_TextTop = 0;
    char* pDst = m_Text + SCRIPT_QFS_BUFFER_BYTES + m_TextTop;
    // The source may itself lie in the ring, as when a native returns a string it was given, so
    // the ranges may overlap.
    std::memmove(pDst, pText, Len);
    pDst[Len] = 0;
    const u32 Word = ScriptWord(SCRIPT_WORD_KIND_TEXT, (u32)(SCRIPT_QFS_BUFFER_BYTES + m_TextTop));
    m_TextTop += Len + 1;
    return Word;
}

u32 script_vm::GetQfsWord() const { return ScriptWord(SCRIPT_WORD_KIND_TEXT, 0); }

u32 script_vm::MakeObject(void* pObject)
{
    if (!pObject)
        return 0;
    s32 Free = -1;
    for (s32 i = 0; i < m_Objects.GetCount(); i++)
    {
        // The slot sits above a 12-bit generation: slot 3 at generation 2 has payload 0x3002. A
        // known pointer gets the same handle each time until it is forgotten.
        if (m_Objects[i] == pObject)
            return ScriptWord(SCRIPT_WORD_KIND_OBJECT, ((u32)i << 12) | m_ObjectGen[i]);
        // Remembers the first free slot but keeps looking, as the pointer may already be in a
        // later one.
        if (!m_Objects[i] && Free < 0)
            Free = i;
    }
    if (Free < 0)
    {
        // The two arrays are indexed by the same slot and must grow together.
        if (m_Objects.GetCount() >= 0xFFFF || !m_Objects.Append(NULL) || !m_ObjectGen.Append(0))
            return 0;
        Free = m_Objects.GetCount() - 1;
    }
    m_Objects[Free] = pObject;
    return ScriptWord(SCRIPT_WORD_KIND_OBJECT, ((u32)Free << 12) | m_ObjectGen[Free]);
}

// Call this before the object's memory can be reused; otherwise a new object at the same address
// would answer to the old handles.
void script_vm::ForgetObject(void* pObject)
{
    for (s32 i = 0; i < m_Objects.GetCount(); i++)
        if (m_Objects[i] == pObject)
        {
            m_Objects[i] = NULL;
            // The new generation makes handles already given out fail in ResolveObject once the
            // slot is reused. It is kept to the 12 bits a handle has room for, so 0xFFF is
            // followed by 0.
            m_ObjectGen[i] = (u16)((m_ObjectGen[i] + 1) & 0xFFF);
        }
}

void* script_vm::ResolveObject(u32 Word) const
{
    if ((Word >> SCRIPT_WORD_KIND_SHIFT) != SCRIPT_WORD_KIND_OBJECT)
        return NULL;
    const u32 Payload = Word & SCRIPT_WORD_PAYLOAD_MASK;
    const s32 Slot = (s32)(Payload >> 12);
    if (Slot >= m_Objects.GetCount() || m_ObjectGen[Slot] != (Payload & 0xFFF))
        return NULL;
    return m_Objects[Slot];
}

// The pointer leads into module or ring memory, so copy the text if it must outlast a reload or
// later MakeString calls.
const char* script_vm::ResolveString(u32 Word) const
{
    const u32 Payload = Word & SCRIPT_WORD_PAYLOAD_MASK;
    switch (Word >> SCRIPT_WORD_KIND_SHIFT)
    {
    case SCRIPT_WORD_KIND_MODSTR:
    {
        // The module's slot is in the upper part and the string's position in the low 16 bits:
        // payload 0x20010 is StringAt(0x10) of module 2.
        const s32 Slot = (s32)(Payload >> 16);
        if (Slot >= m_Modules.GetCount())
            return "";
        const char* p = m_Modules[Slot]->StringAt((s32)(Payload & 0xFFFF));
        return p ? p : "";
    }
    case SCRIPT_WORD_KIND_TEXT:
    {
        const u32 Total = SCRIPT_QFS_BUFFER_BYTES + SCRIPT_TEXT_RING_BYTES;
        if (!m_Text || Payload >= Total)
            return "";
        // A forged handle may point anywhere in the area: require a terminator.
        return std::memchr(m_Text + Payload, 0, Total - Payload) ? m_Text + Payload : "";
    }
    default:
        return "";
    }
}

u32* script_vm::ResolveStackWord(u32 Word)
{
    if ((Word >> SCRIPT_WORD_KIND_SHIFT) != SCRIPT_WORD_KIND_STACK || !m_pStack)
        return NULL;
    // A byte offset from the start of the stack; the last one accepted leaves room for a whole
    // word, and an offset such as 6 is refused as unaligned.
    const u32 Offset = Word & SCRIPT_WORD_PAYLOAD_MASK;
    // Natives write through whole aligned words only.
    if (Offset > SCRIPT_STACK_BYTES - 4 || (Offset & 3))
        return NULL;
    return reinterpret_cast<u32*>(m_pStack + Offset);
}
