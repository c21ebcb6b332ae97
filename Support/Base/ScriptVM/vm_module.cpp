// Loading and linking of compiled script modules.
//
// ".qsc" layout, little-endian, all counts and names signed 16-bit:
//   header (36 bytes): "qscm", version 7, a word the machine ignores, a
//     run-time word (0), counts of classes, class references, methods, method
//     references, fields, field references, integer constants and float
//     constants, the string block's size, an unused half-word;
//   classes (12 bytes each):      run-time word, unused, parent class-ref (-1 none), name, instance size;
//   class references (8):         run-time word, name, unused;
//   methods (28):                 run-time word, flags (8 = native), unused byte, class name, method name,
//                                 signature, unused, locals size, 8 unused bytes, code offset;
//   method references (12):       run-time word, class name, method name, signature, unused;
//   fields (12):                  run-time word, class name, field name, unused, byte offset;
//   field references (8):         run-time word, class name, field name;
//   integer constants (4), float constants (4), the string block
//   (zero-terminated names addressed by byte offset), then the byte code to
//   the end of the file.
// Every count is bounded by the bytes left, and every name offset and code
// offset is checked here, so the interpreter can index the tables directly.
#include <cstring>

#include "Support/Base/ScriptVM/vm_core.h"
#include "q_debug.h"
#include "q_memory.h"
#include "q_plus.h"
#include "q_reader.h"

// Turns a compiled script image into checked tables, answers lookups by name in them, and binds
// their references to classes, methods, fields and native functions. Both load calls empty the
// module, fill the image buffer and hand it to one parser, which sets the loaded flag only after
// its last check. Strings and byte code are not copied out: their pointers lead into the image, so
// that buffer must stay unchanged while the module is loaded. Linking is a separate, later step
// that resolves names through the owning machine, so the modules and natives a script refers to
// have to be known there first.
script_module::script_module()
    : m_pVM(NULL), m_Slot(0), m_Name(NULL), m_pStrings(NULL), m_StringSize(0), m_StringLimit(0), m_pCode(NULL),
      m_CodeSize(0), m_bLoaded(false), m_bLinked(false), m_pFast(NULL)
{
}

// Only the name and the fast block are separate allocations owned through raw pointers. The string
// and code pointers lead into m_Image and must not be freed here.
script_module::~script_module()
{
    q_free(m_Name);
    q_free(m_pFast);
}

// Returns the module to its empty state but keeps the machine pointer, the name and the image
// buffer. With the string limit at 0, StringAt answers NULL for every offset, and with the loaded
// flag down the searches by name stop before they touch a table.
void script_module::Reset()
{
    m_Classes.Clear();
    m_ClassRefs.Clear();
    m_Methods.Clear();
    m_MethodRefs.Clear();
    m_Fields.Clear();
    m_FieldRefs.Clear();
    m_IntConsts.Clear();
    m_FloatConsts.Clear();
    m_pStrings = NULL;
    m_StringSize = 0;
    m_StringLimit = 0;
    m_pCode = NULL;
    m_CodeSize = 0;
    m_bLoaded = false;
    m_bLinked = false;
    // The fast block goes together with the code it was held for, and the pointer is cleared
    // because both the destructor and the next Reset free it again.
    q_free(m_pFast);
    m_pFast = NULL;
}

// Returns a copy the caller has to release with q_free, or NULL when memory runs out. The extra
// byte holds the terminator, so "abc" takes 4 bytes. The argument must not be NULL.
static char* ScriptDupName(const char* p)
{
    const s32 n = (s32)std::strlen(p);
    char* pCopy = (char*)q_malloc(n + 1);
    if (pCopy)
        std::memcpy(pCopy, p, n + 1);
    return pCopy;
}

bool script_module::Load(script_vm* pVM, const char* pPath)
{
    // Linking leaves pointers to table records, such as a method reference's pMethod, and lookups
    // hand out addresses inside these tables. The machine is therefore told before Reset empties
    // them.
    if (pVM)
        pVM->ClearLinked();
    m_pVM = pVM;
    Reset();
    // The file is read into a local buffer and moved into m_Image only on success. After a failed
    // read the module is still empty, since Reset has already run; the previous contents do not
    // come back as a loaded module.
    qbytestream Image;
    if (!pPath || !Image.LoadFile(pPath))
    {
        q_DebugMsg("script_module::Load: cannot read '%s'\n", pPath ? pPath : "(NULL)");
        return false;
    }
    m_Image = static_cast<qbytestream&&>(Image);
    return Parse(pPath);
}

// Does the same as Load for bytes already in memory; the name serves for messages and as the
// module's name. A size of 0 is accepted here even with a NULL pointer, and Parse then refuses it
// as too short for a header.
bool script_module::LoadMemory(script_vm* pVM, const char* pName, const void* pData, s32 Size)
{
    if (pVM)
        pVM->ClearLinked();
    m_pVM = pVM;
    Reset();
    if (!pName || Size < 0 || (Size > 0 && !pData))
        return false;
    // Append adds to what is there, so the bytes of an earlier load have to go first. Reset has
    // already dropped the pointers into them.
    m_Image.Clear();
    if (Size > 0)
    {
        m_Image.Append(pData, Size);
        // The resulting length is what shows whether the append succeeded; a shortage of memory
        // leaves it different from Size.
        if (m_Image.GetLength() != Size)
        {
            q_DebugMsg("script_module::Load: no memory for '%s' (%d bytes)\n", pName, (int)Size);
            return false;
        }
    }
    return Parse(pName);
}

// Expects the raw file bytes in m_Image and the tables already emptied by Reset. It works in
// stages: size checks, reading the records, then checking what the records point to. A failure at
// any stage leaves m_bLoaded false.
bool script_module::Parse(const char* pName)
{
    // An unchanged name keeps its allocation. This also matters when the caller passes the
    // module's own m_Name: it compares equal, so it is not freed while pName still points to it.
    // The name is set before the contents are checked and stays after a failed parse.
    if (!m_Name || std::strcmp(m_Name, pName))
    {
        q_free(m_Name);
        m_Name = ScriptDupName(pName);
        if (!m_Name)
            return false;
    }
    // One byte that is no opcode goes behind the code: running off the end
    // of the code meets it, so the interpreter need not test every fetch.
    const s32 Size = m_Image.GetLength();
    m_Image.Append((u8)SCRIPT_CODE_SENTINEL);
    if (m_Image.GetLength() != Size + 1)
    {
        q_DebugMsg("script_module::Load: no memory for '%s'\n", pName);
        return false;
    }
    // The buffer address is fetched only after the append, which may have moved the buffer. The
    // reader gets the size from before it, so the added byte is never taken for file data or
    // counted in m_CodeSize.
    const u8* pData = m_Image.GetBuffer();
    qreader R(pData, (size_t)Size);

    // The size test comes first so that the comparison never reads beyond a tiny image. It also
    // guarantees that the fixed header fields read below are all present.
    if (Size < SCRIPT_QSC_HEADER_BYTES || std::memcmp(pData, "qscm", 4))
    {
        q_DebugMsg("script_module::Load: '%s' is not a script module (no \"qscm\" header)\n", pName);
        return false;
    }
    R.Skip(4);
    const s32 Version = R.ReadS32();
    if (Version != SCRIPT_QSC_VERSION)
    {
        q_DebugMsg("script_module::Load: '%s' has version %d, expected %d\n", pName, (int)Version,
                   (int)SCRIPT_QSC_VERSION);
        return false;
    }
    R.Skip(8);
    s32 Counts[9];
    for (s32 i = 0; i < 9; i++)
        Counts[i] = R.ReadS16();
    R.Skip(2);
    static const char* const s_CountNames[9] = {"classes",    "class references", "methods",
                                                 "method references", "fields", "field references",
                                                 "integer constants", "float constants", "string block bytes"};
    // Bytes per record, in the same order as Counts and s_CountNames. The string block uses a
    // record size of 1 because its count is already a size in bytes.
    static const s32 s_RecordSizes[9] = {12, 8, 28, 12, 12, 8, 4, 4, 1};
    for (s32 i = 0; i < 9; i++)
    {
        // Negative counts have to be refused before the loop below, where the cast to size_t would
        // turn them into huge values.
        if (Counts[i] < 0)
        {
            q_DebugMsg("script_module::Load: '%s' has a negative count of %s (%d)\n", pName, s_CountNames[i],
                       (int)Counts[i]);
            return false;
        }
    }
    // Every table must lie inside the file before anything is allocated.
    size_t Need = SCRIPT_QSC_HEADER_BYTES;
    // Need is the offset where the next table starts. It never exceeds Size, so the subtraction
    // cannot wrap around. For example, in a 100-byte file 3 classes take 36 bytes and move Need
    // from 36 to 72; 4 class references would then need 32 bytes with only 28 left, and the load
    // is refused.
    for (s32 i = 0; i < 9; i++)
    {
        const size_t Bytes = (size_t)Counts[i] * (size_t)s_RecordSizes[i];
        if (Bytes > (size_t)Size - Need)
        {
            q_DebugMsg("script_module::Load: '%s': the %s (%d) run past the end of the file (offset %u, size %d)\n",
                       pName, s_CountNames[i], (int)Counts[i], (unsigned)Need, (int)Size);
            return false;
        }
        Need += Bytes;
    }

    // Room for all tables is requested up front, so a shortage is reported here; the appends below
    // do not check for one.
    bool bAlloc = m_Classes.SetCapacity(Counts[0]) && m_ClassRefs.SetCapacity(Counts[1]) &&
                  m_Methods.SetCapacity(Counts[2]) && m_MethodRefs.SetCapacity(Counts[3]) &&
                  m_Fields.SetCapacity(Counts[4]) && m_FieldRefs.SetCapacity(Counts[5]) &&
                  m_IntConsts.SetCapacity(Counts[6]) && m_FloatConsts.SetCapacity(Counts[7]);
    if (!bAlloc)
    {
        q_DebugMsg("script_module::Load: no memory for the tables of '%s'\n", pName);
        return false;
    }
    // The record loops must consume exactly the sizes listed in s_RecordSizes, skipped bytes
    // included, and run in file order. A class is 6 skipped bytes plus three 2-byte values, which
    // makes 12. One byte too many or too few would shift every table after it.
    for (s32 i = 0; i < Counts[0]; i++)
    {
        script_class C = {};
        R.Skip(6);
        C.ParentRef = R.ReadS16();
        C.Name = R.ReadS16();
        C.InstanceSize = R.ReadS16();
        m_Classes.Append(C);
    }
    for (s32 i = 0; i < Counts[1]; i++)
    {
        script_class_ref C = {};
        R.Skip(4);
        C.Name = R.ReadS16();
        R.Skip(2);
        m_ClassRefs.Append(C);
    }
    for (s32 i = 0; i < Counts[2]; i++)
    {
        // The empty initialiser also clears the members that Link fills in later, so no record
        // starts with a stray pointer.
        script_method M = {};
        R.Skip(4);
        M.Flags = R.ReadU8();
        R.Skip(1);
        M.ClassName = R.ReadS16();
        M.Name = R.ReadS16();
        M.Signature = R.ReadS16();
        R.Skip(2);
        M.LocalsSize = R.ReadS16();
        R.Skip(8);
        M.CodeOffset = R.ReadS32();
        M.MaxDepth = -1;
        M.ReturnBytes = -1;
        m_Methods.Append(M);
    }
    for (s32 i = 0; i < Counts[3]; i++)
    {
        script_method_ref M = {};
        R.Skip(4);
        M.ClassName = R.ReadS16();
        M.Name = R.ReadS16();
        M.Signature = R.ReadS16();
        R.Skip(2);
        m_MethodRefs.Append(M);
    }
    for (s32 i = 0; i < Counts[4]; i++)
    {
        script_field F = {};
        R.Skip(4);
        F.ClassName = R.ReadS16();
        F.Name = R.ReadS16();
        R.Skip(2);
        F.Offset = R.ReadS16();
        m_Fields.Append(F);
    }
    for (s32 i = 0; i < Counts[5]; i++)
    {
        script_field_ref F = {};
        R.Skip(4);
        F.ClassName = R.ReadS16();
        F.Name = R.ReadS16();
        m_FieldRefs.Append(F);
    }
    for (s32 i = 0; i < Counts[6]; i++)
        m_IntConsts.Append(R.ReadS32());
    for (s32 i = 0; i < Counts[7]; i++)
    {
        // A script's float constants are taken bit for bit, NaN included:
        // the machine's float instructions define what each value does.
        const u32 Bits = R.ReadU32();
        f32 Value;
        std::memcpy(&Value, &Bits, 4);
        m_FloatConsts.Append(Value);
    }
    // The strings stay in the image and are addressed in place. Whatever follows the block is byte
    // code, so a code offset of 0 means the first byte after the strings.
    m_StringSize = Counts[8];
    m_pStrings = (const char*)R.Here();
    R.Skip((size_t)m_StringSize);
    if (R.Failed())
    {
        q_DebugMsg("script_module::Load: '%s' is cut short\n", pName);
        Reset();
        return false;
    }
    m_pCode = R.Here();
    m_CodeSize = (s32)R.Remaining();
    // The limit is one past the last zero byte, so any offset below it reaches a terminator inside
    // the block. In a 5-byte block holding "ab", a zero and "cd", the limit is 3: offset 3 lies in
    // the block but is refused, because "cd" would run on into the code. A block without any zero
    // byte gives limit 0 and no valid name at all.
    m_StringLimit = 0;
    for (s32 i = m_StringSize; i > 0; i--)
        if (m_pStrings[i - 1] == 0)
        {
            m_StringLimit = i;
            break;
        }

    // Names, parents and code offsets.
    const char* pProblem = NULL;
    const char* pKind = "";
    s32 Record = 0;
    auto NameOk = [this](s16 Offset) { return Offset >= 0 && Offset < m_StringLimit; };
    // Each loop stops once pProblem is set, so Record and pKind describe the first bad record
    // found. Parent indexes can be tested only now that the class references have been read.
    for (s32 i = 0; i < m_Classes.GetCount() && !pProblem; i++)
    {
        const script_class& C = m_Classes[i];
        Record = i;
        if (!NameOk(C.Name))
            pKind = "class", pProblem = "name offset outside the string block";
        else if (C.ParentRef < -1 || C.ParentRef >= m_ClassRefs.GetCount())
            pKind = "class", pProblem = "parent is not a class reference";
        else if (C.InstanceSize < 0)
            pKind = "class", pProblem = "negative instance size";
    }
    for (s32 i = 0; i < m_ClassRefs.GetCount() && !pProblem; i++)
    {
        Record = i;
        if (!NameOk(m_ClassRefs[i].Name))
            pKind = "class reference", pProblem = "name offset outside the string block";
    }
    // Native methods are exempt from the code offset test because they have no byte code here;
    // Link gives them a function instead. An offset equal to m_CodeSize is refused too, since it
    // would start on the added end byte.
    for (s32 i = 0; i < m_Methods.GetCount() && !pProblem; i++)
    {
        const script_method& M = m_Methods[i];
        Record = i;
        if (!NameOk(M.ClassName) || !NameOk(M.Name) || !NameOk(M.Signature))
            pKind = "method", pProblem = "name offset outside the string block";
        else if (M.LocalsSize < 0)
            pKind = "method", pProblem = "negative locals size";
        else if (!M.IsNative() && (M.CodeOffset < 0 || M.CodeOffset >= m_CodeSize))
            pKind = "method", pProblem = "code offset outside the code";
    }
    for (s32 i = 0; i < m_MethodRefs.GetCount() && !pProblem; i++)
    {
        const script_method_ref& M = m_MethodRefs[i];
        Record = i;
        if (!NameOk(M.ClassName) || !NameOk(M.Name) || !NameOk(M.Signature))
            pKind = "method reference", pProblem = "name offset outside the string block";
    }
    for (s32 i = 0; i < m_Fields.GetCount() && !pProblem; i++)
    {
        const script_field& F = m_Fields[i];
        Record = i;
        if (!NameOk(F.ClassName) || !NameOk(F.Name))
            pKind = "field", pProblem = "name offset outside the string block";
        else if (F.Offset < 0)
            pKind = "field", pProblem = "negative offset";
    }
    for (s32 i = 0; i < m_FieldRefs.GetCount() && !pProblem; i++)
    {
        Record = i;
        if (!NameOk(m_FieldRefs[i].ClassName) || !NameOk(m_FieldRefs[i].Name))
            pKind = "field reference", pProblem = "name offset outside the string block";
    }
    // The tables are already filled at this point, so they are emptied again to keep unchecked
    // offsets from being used.
    if (pProblem)
    {
        q_DebugMsg("script_module::Load: '%s': %s %d: %s\n", pName, pKind, (int)Record, pProblem);
        Reset();
        return false;
    }
    m_bLoaded = true;
    return true;
}

// Returns a pointer into the image, valid only until the next load or the module's destruction.
// For offsets that passed Parse it does not return NULL while the module is loaded, which is why
// the searches below hand its result straight to strcmp.
const char* script_module::StringAt(s32 Offset) const
{
    if (Offset < 0 || Offset >= m_StringLimit)
        return NULL;
    return m_pStrings + Offset;
}

const char* script_module::GetClassName(s32 Index) const
{
    if (Index < 0 || Index >= m_Classes.GetCount())
        return NULL;
    return StringAt(m_Classes[Index].Name);
}

// Searches linearly and compares exactly, including case. If two records share a name, the first
// one in the table wins. The result points into the table and lasts until the next load.
const script_class* script_module::FindClass(const char* pName) const
{
    if (!m_bLoaded || !pName)
        return NULL;
    for (s32 i = 0; i < m_Classes.GetCount(); i++)
        if (!std::strcmp(StringAt(m_Classes[i].Name), pName))
            return &m_Classes[i];
    return NULL;
}

// Looks only at methods recorded for exactly this class, without going to its parent. A NULL
// signature matches any, so among overloads the first in table order is returned.
const script_method* script_module::FindOwnMethod(const char* pClass, const char* pMethod,
                                                  const char* pSignature) const
{
    if (!m_bLoaded || !pClass || !pMethod)
        return NULL;
    for (s32 i = 0; i < m_Methods.GetCount(); i++)
    {
        const script_method& M = m_Methods[i];
        if (std::strcmp(StringAt(M.Name), pMethod))
            continue;
        if (pSignature && std::strcmp(StringAt(M.Signature), pSignature))
            continue;
        if (std::strcmp(StringAt(M.ClassName), pClass))
            continue;
        return &M;
    }
    return NULL;
}

// Knows only classes defined in this module, though the parent itself may be defined elsewhere,
// since just its name is read from the class reference. NULL means either an unknown class or one
// without a parent.
const char* script_module::GetParentName(const char* pClass) const
{
    const script_class* pDefined = FindClass(pClass);
    if (!pDefined || pDefined->ParentRef < 0)
        return NULL;
    return StringAt(m_ClassRefs[pDefined->ParentRef].Name);
}

// A method of the class itself hides one inherited under the same name and signature. Otherwise
// the search goes on through the machine with the parent's name, because the parent may belong to
// another module. Without a machine only the class's own methods are found.
const script_method* script_module::FindMethod(const char* pClass, const char* pMethod, const char* pSignature) const
{
    if (const script_method* p = FindOwnMethod(pClass, pMethod, pSignature))
        return p;
    const char* pParent = GetParentName(pClass);
    return (pParent && m_pVM) ? m_pVM->FindMethod(pParent, pMethod, pSignature) : NULL;
}

// Matches the given class only; unlike FindMethod, it does not continue with the parent.
const script_field* script_module::FindField(const char* pClass, const char* pField) const
{
    if (!m_bLoaded || !pClass || !pField)
        return NULL;
    for (s32 i = 0; i < m_Fields.GetCount(); i++)
    {
        const script_field& F = m_Fields[i];
        if (!std::strcmp(StringAt(F.Name), pField) && !std::strcmp(StringAt(F.ClassName), pClass))
            return &F;
    }
    return NULL;
}

// Carries on after an unresolved name, so one run reports everything that is missing. References
// that were found stay filled in even when the result is false, so m_bLinked, not a single
// pointer, tells whether the whole module resolved. It can be run again, since each pointer is
// assigned anew.
bool script_module::Link()
{
    if (!m_bLoaded || !m_pVM)
    {
        m_bLinked = false;
        return false;
    }
    bool bOk = true;
    // Each class record points back to this module object, so the module must stay at the same
    // address while those records are in use.
    for (s32 i = 0; i < m_Classes.GetCount(); i++)
        m_Classes[i].pModule = this;
    for (s32 i = 0; i < m_ClassRefs.GetCount(); i++)
    {
        script_class_ref& C = m_ClassRefs[i];
        C.pClass = m_pVM->FindClass(StringAt(C.Name));
        if (!C.pClass)
        {
            q_DebugMsg("Link error class '%s'\n", StringAt(C.Name));
            bOk = false;
        }
    }
    for (s32 i = 0; i < m_Methods.GetCount(); i++)
    {
        script_method& M = m_Methods[i];
        M.pClass = m_pVM->FindClass(StringAt(M.ClassName));
        if (!M.pClass)
        {
            q_DebugMsg("Link error class '%s'\n", StringAt(M.ClassName));
            bOk = false;
        }
        // Cleared first so that a repeated link which no longer finds the native function does not
        // keep the one from an earlier run.
        M.pNativeFunc = NULL;
        M.bNativeReturns = false;
        if (M.IsNative())
        {
            const script_native_entry* pNative =
                m_pVM->FindNative(StringAt(M.ClassName), StringAt(M.Name), StringAt(M.Signature));
            if (!pNative)
            {
                q_DebugMsg("Link error method '%s:%s' '%s'\n", StringAt(M.ClassName), StringAt(M.Name),
                           StringAt(M.Signature));
                bOk = false;
            }
            else
            {
                M.pNativeFunc = pNative->pFunc;
                // Whether a result word comes back is worked out once here from the registered
                // signature and stored with the method.
                M.bNativeReturns = script_SignatureReturnsWord(pNative->pSignature);
            }
        }
    }
    // Method references go through the machine even when the target is in this module. The lookup
    // uses the full signature, so overloads stay apart.
    for (s32 i = 0; i < m_MethodRefs.GetCount(); i++)
    {
        script_method_ref& M = m_MethodRefs[i];
        M.pMethod = m_pVM->FindMethod(StringAt(M.ClassName), StringAt(M.Name), StringAt(M.Signature));
        if (!M.pMethod)
        {
            q_DebugMsg("Link error method '%s:%s' '%s'\n", StringAt(M.ClassName), StringAt(M.Name),
                       StringAt(M.Signature));
            bOk = false;
        }
    }
    for (s32 i = 0; i < m_Fields.GetCount(); i++)
    {
        script_field& F = m_Fields[i];
        F.pClass = m_pVM->FindClass(StringAt(F.ClassName));
        if (!F.pClass)
        {
            q_DebugMsg("Link error class '%s'\n", StringAt(F.ClassName));
            bOk = false;
        }
    }
    // A reference keeps a pointer to the field record itself, through which the byte offset read
    // by the defining module's Parse can be reached.
    for (s32 i = 0; i < m_FieldRefs.GetCount(); i++)
    {
        script_field_ref& F = m_FieldRefs[i];
        F.pField = m_pVM->FindField(StringAt(F.ClassName), StringAt(F.Name));
        if (!F.pField)
        {
            q_DebugMsg("Link error field '%s:%s'\n", StringAt(F.ClassName), StringAt(F.Name));
            bOk = false;
        }
    }
    m_bLinked = bOk;
    return bOk;
}
