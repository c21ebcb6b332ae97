// The compiled-script assembler and disassembler.
#include "qsc_asm.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <tuple>

#include "Support/Base/ScriptVM/vm_core.h"

namespace
{
// Turns script assembly text into a binary module and prints a loaded module back as such text.
// The assembler splits each line into tokens, and directives and instructions fill shared pools of
// strings, references and constants while code bytes gather in one buffer. Jumps to labels are
// patched when their method ends, and only an error-free run writes the header, tables, strings
// and code, in that order. The disassembler lists the pools before anything that uses them, so
// that assembling its text meets the entries in index order.
struct asm_class
{
    int Name;
    int Parent; // class-ref index or -1
    int Size;
};
// ClassName, Name and Signature are offsets into the string block. Flags briefly carries a marker
// above its low byte while a directive is parsed.
struct asm_method
{
    int Flags;
    int ClassName, Name, Signature, Locals;
    int CodeOffset;
};
// Three integers shared by method references (class, name, signature), field references (class,
// name, 0) and fields (class, name, offset).
struct asm_ref3
{
    int A, B, C;
    bool operator<(const asm_ref3& o) const { return std::tie(A, B, C) < std::tie(o.A, o.B, o.C); }
};
// A jump whose label may not be defined yet. Its source line is kept because the error, if there
// is one, only shows at the end of the method.
struct asm_fixup
{
    size_t At;      // operand position in the code
    std::string Label;
    int Line;
};

// Holds the state of one assembly. Nothing resets the pools, the code or the error, so each run
// needs a new object.
class qsc_assembler
{
public:
    bool Run(const std::string& Source, std::vector<unsigned char>& Out, std::string& Error);

private:
    // Keeps the first error and ignores later ones, so a caller may add a general usage message
    // without hiding a more exact one. It returns false so that callers can return its result
    // directly.
    bool Fail(const std::string& Text)
    {
        if (m_Error.empty())
            m_Error = "line " + std::to_string(m_Line) + ": " + Text;
        return false;
    }
    int Str(const std::string& s);
    int ClassRef(const std::string& Name);
    int MethodRef(const std::string& Class, const std::string& Name, const std::string& Sig);
    int FieldRef(const std::string& Class, const std::string& Name);
    int IntConst(int v);
    int FloatConst(float f);
    bool ParseInt(const std::string& Text, long& v);
    bool ParseS16(const std::string& Text, int& v, const char* pWhat);
    bool SplitDot(const std::string& Text, std::string& A, std::string& B);
    bool Tokenize(const std::string& Line, std::vector<std::string>& Tok, std::vector<bool>& Quoted);
    bool Directive(const std::vector<std::string>& T, const std::vector<bool>& Q);
    bool Instruction(const std::vector<std::string>& T, const std::vector<bool>& Q);
    bool EndMethod();
    // Code operands are stored high byte first, unlike the tables, which QscPutU16 and QscPutU32
    // write low byte first.
    void Emit16(int v)
    {
        m_Code.push_back((unsigned char)((v >> 8) & 0xFF));
        m_Code.push_back((unsigned char)(v & 0xFF));
    }

    int m_Line = 0;
    std::string m_Error;
    // Null-terminated texts back to back; a string is named by the byte offset of its start, and
    // m_StringIndex finds that offset from the text.
    std::string m_Strings;
    std::map<std::string, int> m_StringIndex;
    std::vector<asm_class> m_Classes;
    // String offsets of the class names; code and parent links use the index in this list.
    std::vector<int> m_ClassRefs;
    std::vector<asm_method> m_Methods;
    std::vector<asm_ref3> m_MethodRefs;
    std::vector<asm_ref3> m_FieldRefs; // C unused
    std::vector<asm_ref3> m_Fields;    // class, name, offset
    std::vector<int> m_Ints;
    std::vector<float> m_Floats;
    std::vector<unsigned char> m_Code;
    // True while a .method that places its own code is open; labels and jumps to labels are
    // accepted only then.
    bool m_bInMethod = false;
    // Code positions counted from the start of all code, not of the method. Names last for one
    // method, so another may reuse them.
    std::map<std::string, size_t> m_Labels;
    std::vector<asm_fixup> m_Fixups;
};

// Interns a text: "A" goes to offset 0, "Foo" to 2 after A's terminator, and a second "A" gives 0
// again.
int qsc_assembler::Str(const std::string& s)
{
    auto it = m_StringIndex.find(s);
    if (it != m_StringIndex.end())
        return it->second;
    const int Off = (int)m_Strings.size();
    m_Strings += s;
    m_Strings.push_back('\0');
    m_StringIndex[s] = Off;
    return Off;
}

// Returns the index of an existing entry or appends one, so indices follow first use. The other
// pool methods work the same way.
int qsc_assembler::ClassRef(const std::string& Name)
{
    const int n = Str(Name);
    for (size_t i = 0; i < m_ClassRefs.size(); i++)
        if (m_ClassRefs[i] == n)
            return (int)i;
    m_ClassRefs.push_back(n);
    return (int)m_ClassRefs.size() - 1;
}

int qsc_assembler::MethodRef(const std::string& Class, const std::string& Name, const std::string& Sig)
{
    // A braced list is evaluated left to right, so the strings are interned as class, name,
    // signature. That order shapes the string block.
    asm_ref3 r = {Str(Class), Str(Name), Str(Sig)};
    // Two entries are equal when neither sorts before the other.
    for (size_t i = 0; i < m_MethodRefs.size(); i++)
        if (!(m_MethodRefs[i] < r) && !(r < m_MethodRefs[i]))
            return (int)i;
    m_MethodRefs.push_back(r);
    return (int)m_MethodRefs.size() - 1;
}

int qsc_assembler::FieldRef(const std::string& Class, const std::string& Name)
{
    asm_ref3 r = {Str(Class), Str(Name), 0};
    for (size_t i = 0; i < m_FieldRefs.size(); i++)
        if (m_FieldRefs[i].A == r.A && m_FieldRefs[i].B == r.B)
            return (int)i;
    m_FieldRefs.push_back(r);
    return (int)m_FieldRefs.size() - 1;
}

int qsc_assembler::IntConst(int v)
{
    for (size_t i = 0; i < m_Ints.size(); i++)
        if (m_Ints[i] == v)
            return (int)i;
    m_Ints.push_back(v);
    return (int)m_Ints.size() - 1;
}

int qsc_assembler::FloatConst(float f)
{
    // Compares bits, not values: 0.0 and -0.0 stay separate entries, and a NaN can match itself,
    // which == would never allow.
    for (size_t i = 0; i < m_Floats.size(); i++)
        if (std::memcmp(&m_Floats[i], &f, 4) == 0)
            return (int)i;
    m_Floats.push_back(f);
    return (int)m_Floats.size() - 1;
}

// Reports failure without recording an error, so callers can word their own message or try another
// reading of the text.
bool qsc_assembler::ParseInt(const std::string& Text, long& v)
{
    if (Text.empty())
        return false;
    char* pEnd = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old value would look
    // like a failure.
    errno = 0;
    // Base 0 takes the base from the prefix: 0x10 is 16, and a leading zero means octal, so 010 is
    // 8.
    long long x = std::strtoll(Text.c_str(), &pEnd, 0);
    if (*pEnd || errno)
        return false;
    // Integers may be written signed or as unsigned 32-bit bit patterns.
    if (x < -2147483648LL || x > 4294967295LL)
        return false;
    v = (long)x;
    return true;
}

// For values that must fit a 16-bit operand or table field, -32768 to 32767. It records the error
// itself, with pWhat naming the value.
bool qsc_assembler::ParseS16(const std::string& Text, int& v, const char* pWhat)
{
    long x;
    if (!ParseInt(Text, x) || x < -32768 || x > 32767)
        return Fail(std::string("bad ") + pWhat + " '" + Text + "' (a signed 16-bit number)");
    v = (int)x;
    return true;
}

bool qsc_assembler::SplitDot(const std::string& Text, std::string& A, std::string& B)
{
    // Splits at the last dot, so a class name may contain dots: "A.B.C" gives "A.B" and "C".
    const size_t Dot = Text.rfind('.');
    if (Dot == std::string::npos || Dot == 0 || Dot + 1 == Text.size())
        return Fail("expected CLASS.NAME, got '" + Text + "'");
    A = Text.substr(0, Dot);
    B = Text.substr(Dot + 1);
    return true;
}

// Quoted runs parallel to Tok and tells text in quotes from bare words. Later steps need it so
// that a quoted "#3" or "name:" is not read as a raw operand or a label.
bool qsc_assembler::Tokenize(const std::string& Line, std::vector<std::string>& Tok, std::vector<bool>& Quoted)
{
    size_t i = 0;
    while (i < Line.size())
    {
        const char c = Line[i];
        // Commas count as blanks, and skipping the carriage return lets files with Windows line
        // ends through.
        if (c == ' ' || c == '\t' || c == '\r' || c == ',')
        {
            i++;
            continue;
        }
        if (c == ';')
            break;
        if (c == '"')
        {
            std::string s;
            i++;
            bool bClosed = false;
            while (i < Line.size())
            {
                char d = Line[i++];
                if (d == '"')
                {
                    bClosed = true;
                    break;
                }
                // A backslash that ends the line starts no escape; the string then fails as
                // unterminated.
                if (d == '\\' && i < Line.size())
                {
                    const char e = Line[i++];
                    switch (e)
                    {
                    case 'n': d = '\n'; break;
                    case 't': d = '\t'; break;
                    case 'r': d = '\r'; break;
                    case '\\': d = '\\'; break;
                    case '"': d = '"'; break;
                    case 'x':
                    {
                        int v = 0, n = 0;
                        // Takes at most two digits, so \x41B is the byte 65 followed by the letter
                        // B.
                        while (n < 2 && i < Line.size() && std::isxdigit((unsigned char)Line[i]))
                        {
                            const char h = Line[i++];
                            v = v * 16 + (std::isdigit((unsigned char)h) ? h - '0' : (std::tolower(h) - 'a' + 10));
                            n++;
                        }
                        // A zero byte would end the string early in the block, where the
                        // terminator marks the length.
                        if (!n || !v)
                            return Fail("bad \\x escape (two hex digits, not 00)");
                        d = (char)v;
                        break;
                    }
                    default:
                        return Fail(std::string("unknown escape \\") + e);
                    }
                }
                s.push_back(d);
            }
            if (!bClosed)
                return Fail("unterminated string");
            // An empty string in quotes still makes a token, so operand counts stay right.
            Tok.push_back(s);
            Quoted.push_back(true);
            continue;
        }
        // A bare word also ends at a quote or a semicolon, so neither needs a blank before it.
        size_t j = i;
        while (j < Line.size() && Line[j] != ' ' && Line[j] != '\t' && Line[j] != '\r' && Line[j] != ',' &&
               Line[j] != ';' && Line[j] != '"')
            j++;
        Tok.push_back(Line.substr(i, j - i));
        Quoted.push_back(false);
        i = j;
    }
    return true;
}

bool qsc_assembler::EndMethod()
{
    if (!m_bInMethod)
        return true;
    for (const asm_fixup& F : m_Fixups)
    {
        auto it = m_Labels.find(F.Label);
        if (it == m_Labels.end())
        {
            // Points the message at the jump's own line; by now m_Line has moved past it.
            m_Line = F.Line;
            return Fail("unknown label '" + F.Label + "'");
        }
        // The distance counts from the byte after the two-byte operand. With the opcode at 10 the
        // operand is at 11, so a label at 20 gives 20 - 13 = 7.
        const long d = (long)it->second - (long)(F.At + 2);
        if (d < -32768 || d > 32767)
        {
            m_Line = F.Line;
            return Fail("jump to '" + F.Label + "' is too far");
        }
        // Overwrites the zero placeholder that Instruction emitted.
        m_Code[F.At] = (unsigned char)((d >> 8) & 0xFF);
        m_Code[F.At + 1] = (unsigned char)(d & 0xFF);
    }
    m_Fixups.clear();
    m_Labels.clear();
    m_bInMethod = false;
    return true;
}

// Handles lines whose first bare token starts with a dot. Run guarantees at least one token, and
// names are matched with their case.
bool qsc_assembler::Directive(const std::vector<std::string>& T, const std::vector<bool>& Q)
{
    const std::string& D = T[0];
    if (D == ".class")
    {
        if (T.size() < 2)
            return Fail(".class NAME [extends PARENT] [size N]");
        // Interns the class name before a parent's name, and starts with no parent and size 0.
        asm_class C = {Str(T[1]), -1, 0};
        for (size_t i = 2; i < T.size(); i += 2)
        {
            if (i + 1 >= T.size())
                return Fail("'" + T[i] + "' needs a value");
            // The parent is stored through the reference pool, so it need not be declared in this
            // source.
            if (T[i] == "extends")
                C.Parent = ClassRef(T[i + 1]);
            else if (T[i] == "size")
            {
                if (!ParseS16(T[i + 1], C.Size, "size"))
                    return false;
            }
            else
                return Fail("unknown .class option '" + T[i] + "'");
        }
        m_Classes.push_back(C);
        return true;
    }
    if (D == ".str")
    {
        // Pre-interns a string so that the string block keeps its order.
        if (T.size() != 2 || !Q[1])
            return Fail(".str \"TEXT\"");
        Str(T[1]);
        return true;
    }
    if (D == ".classref")
    {
        if (T.size() != 2)
            return Fail(".classref NAME");
        ClassRef(T[1]);
        return true;
    }
    if (D == ".field" || D == ".fieldref")
    {
        std::string A, B;
        if (T.size() < 2 || !SplitDot(T[1], A, B))
            return Fail(D + " CLASS.NAME" + (D == ".field" ? " OFFSET" : ""));
        if (D == ".fieldref")
        {
            FieldRef(A, B);
            return true;
        }
        int Off;
        // When the offset itself is bad, ParseS16 has already recorded that, and the usage text
        // here is ignored.
        if (T.size() != 3 || !ParseS16(T[2], Off, "field offset"))
            return Fail(".field CLASS.NAME OFFSET");
        m_Fields.push_back({Str(A), Str(B), Off});
        return true;
    }
    if (D == ".methodref")
    {
        std::string A, B;
        if (T.size() != 3 || !Q[2] || !SplitDot(T[1], A, B))
            return Fail(".methodref CLASS.NAME \"SIGNATURE\"");
        MethodRef(A, B, T[2]);
        return true;
    }
    if (D == ".int" || D == ".float")
    {
        if (T.size() != 2)
            return Fail(D + " VALUE");
        if (D == ".int")
        {
            long v;
            if (!ParseInt(T[1], v))
                return Fail("bad integer '" + T[1] + "'");
            // Going through unsigned keeps the 32-bit pattern, so 4294967295 and -1 share one pool
            // entry.
            IntConst((int)(unsigned)v);
        }
        else
        {
            char* pEnd = nullptr;
            // strtof also reads nan, inf and -inf, the words QscFloatText prints.
            const float f = std::strtof(T[1].c_str(), &pEnd);
            if (*pEnd)
                return Fail("bad float '" + T[1] + "'");
            FloatConst(f);
        }
        return true;
    }
    if (D == ".method" || D == ".native")
    {
        // The previous method must be closed first, while m_Labels and m_Fixups still hold only
        // its entries.
        if (!EndMethod())
            return false;
        std::string A, B;
        if (T.size() < 3 || !Q[2] || !SplitDot(T[1], A, B))
            return Fail(D + " CLASS.NAME \"SIGNATURE\"" + (D == ".method" ? " [locals N]" : ""));
        asm_method M = {D == ".native" ? SCRIPT_METHOD_FLAG_NATIVE : 0, Str(A), Str(B), Str(T[2]), 0, 0};
        for (size_t i = 3; i < T.size(); i += 2)
        {
            if (T[i] == "locals" && i + 1 < T.size())
            {
                if (!ParseS16(T[i + 1], M.Locals, "locals size"))
                    return false;
            }
            else if (T[i] == "offset" && i + 1 < T.size())
            {
                // A raw code offset (for hand-made broken fixtures).
                long v;
                if (!ParseInt(T[i + 1], v))
                    return Fail("bad offset");
                M.CodeOffset = (int)v;
                // Marks that the offset came from the source, since 0 is also a valid offset. The
                // bit lies outside the byte that is written and is removed below.
                M.Flags |= 0x100; // offset given
            }
            else
                return Fail("unknown " + D + " option '" + T[i] + "'");
        }
        // A normal method starts at the next code byte. One with a given offset does not open a
        // method, so labels are refused after it.
        if (D == ".method" && !(M.Flags & 0x100))
        {
            M.CodeOffset = (int)m_Code.size();
            m_bInMethod = true;
        }
        M.Flags &= 0xFF;
        m_Methods.push_back(M);
        return true;
    }
    if (D == ".byte")
    {
        for (size_t i = 1; i < T.size(); i++)
        {
            long v;
            // Accepts signed and unsigned spellings of a byte: -1 and 255 both store 255.
            if (!ParseInt(T[i], v) || v < -128 || v > 255)
                return Fail("bad byte '" + T[i] + "'");
            m_Code.push_back((unsigned char)(v & 0xFF));
        }
        return true;
    }
    if (D == ".word")
    {
        for (size_t i = 1; i < T.size(); i++)
        {
            int v;
            if (!ParseS16(T[i], v, "word"))
                return false;
            Emit16(v);
        }
        return true;
    }
    return Fail("unknown directive '" + D + "'");
}

// Appends the opcode byte and its 16-bit operands. A failure may leave a half-written instruction
// in m_Code, which does no harm because Run then writes no module.
bool qsc_assembler::Instruction(const std::vector<std::string>& T, const std::vector<bool>& Q)
{
    std::string Name = T[0];
    // Instruction names ignore case; the message below still shows the name as written.
    std::transform(Name.begin(), Name.end(), Name.begin(), [](unsigned char c) { return (char)std::tolower(c); });
    int Op = -1;
    for (int i = 0; i < SOP_COUNT; i++)
    {
        const script_opcode_info& I = script_GetOpcodeInfo(i);
        // Table entries without a name are gaps and cannot be written as instructions.
        if (I.pName && Name == I.pName)
        {
            Op = i;
            break;
        }
    }
    if (Op < 0)
        return Fail("unknown instruction '" + T[0] + "'");
    const script_opcode_info& Info = script_GetOpcodeInfo(Op);
    // A method reference takes three source operands: CLASS.NAME, the signature and the argument
    // byte count. The first two become a single index in the code.
    const size_t Want = Info.Operand == SOPND_METHODREF ? 4 : (size_t)Info.nOperands + 1;
    if (T.size() != Want)
        return Fail("'" + Name + "' takes " + std::to_string(Want - 1) + " operand(s)");
    m_Code.push_back((unsigned char)Op);
    if (Info.nOperands == 0)
        return true;
    const std::string& A = T[1];
    // "#N" gives an operand's raw value (an index or offset) directly.
    if (!Q[1] && A.size() > 1 && A[0] == '#' && Info.Operand != SOPND_METHODREF)
    {
        // The disassembler prints this form when an index lies outside its pool, so such code can
        // be assembled again.
        int v;
        if (!ParseS16(A.substr(1), v, "raw operand"))
            return false;
        Emit16(v);
        return true;
    }
    switch (Info.Operand)
    {
    case SOPND_JUMP:
    {
        // A number is a distance and anything else a label, so a label spelled like a number
        // cannot be a jump target.
        long v;
        if (ParseInt(A, v))
        {
            int d;
            if (!ParseS16(A, d, "jump distance"))
                return false;
            Emit16(d);
            return true;
        }
        if (!m_bInMethod)
            return Fail("a label jump outside a .method");
        // The opcode is already in the buffer, so its size is now the position of the operand.
        m_Fixups.push_back({m_Code.size(), A, m_Line});
        Emit16(0);
        return true;
    }
    case SOPND_BYTES:
    {
        int v;
        if (!ParseS16(A, v, "operand"))
            return false;
        Emit16(v);
        return true;
    }
    case SOPND_ICONST:
    {
        long v;
        if (!ParseInt(A, v))
            return Fail("bad integer '" + A + "'");
        Emit16(IntConst((int)(unsigned)v));
        return true;
    }
    case SOPND_FCONST:
    {
        char* pEnd = nullptr;
        const float f = std::strtof(A.c_str(), &pEnd);
        if (A.empty() || *pEnd)
            return Fail("bad float '" + A + "'");
        Emit16(FloatConst(f));
        return true;
    }
    case SOPND_STRING:
        if (!Q[1])
            return Fail("string needs a quoted text");
        // The operand is a byte offset into the string block, not an index. Emit16 keeps only 16
        // bits, and Run rejects a block of more than 32767 bytes.
        Emit16(Str(A));
        return true;
    case SOPND_CLASSREF:
        Emit16(ClassRef(A));
        return true;
    case SOPND_FIELDREF:
    {
        std::string C, F;
        if (!SplitDot(A, C, F))
            return false;
        Emit16(FieldRef(C, F));
        return true;
    }
    case SOPND_METHODREF:
    {
        std::string C, M;
        if (!SplitDot(A, C, M))
            return false;
        if (!Q[2])
            return Fail("the signature must be quoted");
        int n;
        if (!ParseS16(T[3], n, "argument byte count"))
            return false;
        if (A[0] == '#')
            return Fail("raw method references are not supported");
        Emit16(MethodRef(C, M, T[2]));
        // The argument byte count follows the reference index as a second operand, making the
        // instruction five bytes long.
        Emit16(n);
        return true;
    }
    default:
        return Fail("internal: operand kind");
    }
}

// Keeps the low 16 bits, so a parent of -1 is stored as FF FF.
static void QscPutU16(std::vector<unsigned char>& o, int v)
{
    o.push_back((unsigned char)(v & 0xFF));
    o.push_back((unsigned char)((v >> 8) & 0xFF));
}
static void QscPutU32(std::vector<unsigned char>& o, unsigned v)
{
    for (int i = 0; i < 4; i++)
        o.push_back((unsigned char)((v >> (8 * i)) & 0xFF));
}

// Reads the source line by line, then checks the table sizes and writes the module. On failure
// Error is set and Out keeps what it held.
bool qsc_assembler::Run(const std::string& Source, std::vector<unsigned char>& Out, std::string& Error)
{
    size_t Pos = 0;
    // With <= a last line without a newline is still read, and an empty source passes once as an
    // empty line.
    while (Pos <= Source.size())
    {
        size_t End = Source.find('\n', Pos);
        if (End == std::string::npos)
            End = Source.size();
        std::string Line = Source.substr(Pos, End - Pos);
        Pos = End + 1;
        // Counted before parsing, so messages number lines from 1.
        m_Line++;
        std::vector<std::string> T;
        std::vector<bool> Q;
        if (!Tokenize(Line, T, Q))
            break;
        // Labels: "name:" at the start of a line.
        while (!T.empty() && !Q[0] && T[0].size() > 1 && T[0].back() == ':')
        {
            const std::string L = T[0].substr(0, T[0].size() - 1);
            if (!m_bInMethod)
            {
                Fail("label '" + L + "' outside a .method");
                break;
            }
            if (m_Labels.count(L))
            {
                Fail("label '" + L + "' defined twice");
                break;
            }
            // A label names the next byte to be emitted, so several labels may share one position.
            m_Labels[L] = m_Code.size();
            T.erase(T.begin());
            Q.erase(Q.begin());
        }
        // The breaks above leave only the label loop, so the error has to be tested again here.
        if (!m_Error.empty())
            break;
        if (T.empty())
            continue;
        // A quoted first token is never a directive; it goes to Instruction, which looks it up as
        // a name.
        const bool bOk = T[0][0] == '.' && !Q[0] ? Directive(T, Q) : Instruction(T, Q);
        if (!bOk)
            break;
    }
    // The last method has no following directive to close it, so its jumps are patched here.
    if (m_Error.empty())
        EndMethod();
    if (m_Error.empty())
    {
        // Indices and string offsets travel as signed 16-bit values, hence the limit. The code is
        // not in this list, because method offsets are written with 32 bits.
        const size_t Limits[] = {m_Classes.size(), m_ClassRefs.size(), m_Methods.size(), m_MethodRefs.size(),
                                 m_Fields.size(),  m_FieldRefs.size(), m_Ints.size(),    m_Floats.size(),
                                 m_Strings.size()};
        for (size_t n : Limits)
            if (n > 32767)
                Fail("a table or the string block exceeds 32,767 entries or bytes");
    }
    if (!m_Error.empty())
    {
        Error = m_Error;
        return false;
    }
    // The header takes 36 bytes: the magic, the version, two zero words and ten 16-bit fields. The
    // tables must follow in the order of their counts.
    static const unsigned char s_Magic[4] = {'q', 's', 'c', 'm'};
    Out.assign(s_Magic, s_Magic + 4);
    QscPutU32(Out, SCRIPT_QSC_VERSION);
    QscPutU32(Out, 0);
    QscPutU32(Out, 0);
    QscPutU16(Out, (int)m_Classes.size());
    QscPutU16(Out, (int)m_ClassRefs.size());
    QscPutU16(Out, (int)m_Methods.size());
    QscPutU16(Out, (int)m_MethodRefs.size());
    QscPutU16(Out, (int)m_Fields.size());
    QscPutU16(Out, (int)m_FieldRefs.size());
    QscPutU16(Out, (int)m_Ints.size());
    QscPutU16(Out, (int)m_Floats.size());
    QscPutU16(Out, (int)m_Strings.size());
    QscPutU16(Out, 0);
    // Each class record takes 12 bytes and starts with a zero word, as do the other table records
    // up to the constants.
    for (const asm_class& C : m_Classes)
    {
        QscPutU32(Out, 0);
        QscPutU16(Out, 0);
        QscPutU16(Out, C.Parent);
        QscPutU16(Out, C.Name);
        QscPutU16(Out, C.Size);
    }
    for (int R : m_ClassRefs)
    {
        QscPutU32(Out, 0);
        QscPutU16(Out, R);
        QscPutU16(Out, 0);
    }
    // A method record takes 28 bytes: 16 up to and including the locals size, 8 zero bytes, then
    // the code offset.
    for (const asm_method& M : m_Methods)
    {
        QscPutU32(Out, 0);
        Out.push_back((unsigned char)M.Flags);
        Out.push_back(0);
        QscPutU16(Out, M.ClassName);
        QscPutU16(Out, M.Name);
        QscPutU16(Out, M.Signature);
        QscPutU16(Out, 0);
        QscPutU16(Out, M.Locals);
        for (int i = 0; i < 8; i++)
            Out.push_back(0);
        QscPutU32(Out, (unsigned)M.CodeOffset);
    }
    for (const asm_ref3& R : m_MethodRefs)
    {
        QscPutU32(Out, 0);
        QscPutU16(Out, R.A);
        QscPutU16(Out, R.B);
        QscPutU16(Out, R.C);
        QscPutU16(Out, 0);
    }
    for (const asm_ref3& F : m_Fields)
    {
        QscPutU32(Out, 0);
        QscPutU16(Out, F.A);
        QscPutU16(Out, F.B);
        QscPutU16(Out, 0);
        QscPutU16(Out, F.C);
    }
    for (const asm_ref3& F : m_FieldRefs)
    {
        QscPutU32(Out, 0);
        QscPutU16(Out, F.A);
        QscPutU16(Out, F.B);
    }
    for (int v : m_Ints)
        QscPutU32(Out, (unsigned)v);
    for (float f : m_Floats)
    {
        unsigned u;
        // Copies the bits rather than converting the value: 1.0 is 0x3F800000, written as 00 00 80
        // 3F.
        std::memcpy(&u, &f, 4);
        QscPutU32(Out, u);
    }
    // The header gives the string block's size in bytes, terminators included. The code's size is
    // not stored; it simply runs to the end of the output.
    Out.insert(Out.end(), m_Strings.begin(), m_Strings.end());
    Out.insert(Out.end(), m_Code.begin(), m_Code.end());
    return true;
}

//------------------------------------------------------------------------------
// Disassembler.

std::string QscQuote(const char* p)
{
    // Writes a text so that Tokenize reads the same bytes back. A null pointer gives an empty pair
    // of quotes.
    std::string s = "\"";
    for (; p && *p; p++)
    {
        // As unsigned, bytes above 127 are not mistaken for control characters and pass through
        // unchanged.
        const unsigned char c = (unsigned char)*p;
        if (c == '"' || c == '\\')
        {
            s += '\\';
            s += (char)c;
        }
        else if (c == '\n')
            s += "\\n";
        else if (c == '\t')
            s += "\\t";
        else if (c == '\r')
            s += "\\r";
        else if (c < 32 || c == 127)
        {
            char b[8];
            // Two digits are written even for small values, so a letter or digit that follows in
            // the text is not read as part of the escape.
            std::snprintf(b, sizeof(b), "\\x%02x", c);
            s += b;
        }
        else
            s += (char)c;
    }
    return s + "\"";
}

std::string QscFloatText(float f)
{
    if (std::isnan(f))
        return "nan";
    if (std::isinf(f))
        return f < 0 ? "-inf" : "inf";
    char b[48];
    // Nine significant digits are enough to read the same float back.
    std::snprintf(b, sizeof(b), "%.9g", (double)f);
    // Keep it a float literal for the reader's eye.
    if (!std::strpbrk(b, ".eE"))
        std::strcat(b, ".0");
    return b;
}
} // namespace

bool qsc_Assemble(const std::string& Source, std::vector<unsigned char>& Out, std::string& Error)
{
    // A new object for each call, so no pool entry or error carries over.
    qsc_assembler A;
    return A.Run(Source, Out, Error);
}

// Prints the pools, classes and fields, then the code method by method. Pos marks how far the code
// has been listed, and bytes that do not decode come out as .byte lines.
std::string qsc_Disassemble(const script_module& M)
{
    std::string o;
    // A bad string offset prints as a question mark, so the listing can go on.
    auto S = [&](s32 Off) -> std::string {
        const char* p = M.StringAt(Off);
        return p ? p : "?";
    };
    char b[256];
    o += "; module " + std::string(M.GetName()) + "\n";
    // Pools first, in index order, so that reassembling keeps every index.
    for (s32 Off = 0; Off < M.GetStringBlockSize();)
    {
        const char* p = M.StringAt(Off);
        if (!p)
            break;
        o += ".str " + QscQuote(p) + "\n";
        // Steps over the text and its terminator to the start of the next string.
        Off += (s32)std::strlen(p) + 1;
    }
    for (s32 i = 0; i < M.ClassRefs().GetCount(); i++)
        o += ".classref " + S(M.ClassRefs()[i].Name) + "\n";
    for (s32 i = 0; i < M.MethodRefs().GetCount(); i++)
    {
        const script_method_ref& R = M.MethodRefs()[i];
        o += ".methodref " + S(R.ClassName) + "." + S(R.Name) + " " + QscQuote(M.StringAt(R.Signature)) + "\n";
    }
    for (s32 i = 0; i < M.FieldRefs().GetCount(); i++)
        o += ".fieldref " + S(M.FieldRefs()[i].ClassName) + "." + S(M.FieldRefs()[i].Name) + "\n";
    for (s32 i = 0; i < M.IntConsts().GetCount(); i++)
        o += ".int " + std::to_string(M.IntConsts()[i]) + "\n";
    for (s32 i = 0; i < M.FloatConsts().GetCount(); i++)
        o += ".float " + QscFloatText(M.FloatConsts()[i]) + "\n";
    for (s32 i = 0; i < M.Classes().GetCount(); i++)
    {
        const script_class& C = M.Classes()[i];
        o += ".class " + S(C.Name);
        if (C.ParentRef >= 0)
            o += " extends " + S(M.ClassRefs()[C.ParentRef].Name);
        o += " size " + std::to_string(C.InstanceSize) + "\n";
    }
    for (s32 i = 0; i < M.Fields().GetCount(); i++)
    {
        const script_field& F = M.Fields()[i];
        o += ".field " + S(F.ClassName) + "." + S(F.Name) + " " + std::to_string(F.Offset) + "\n";
    }
    // Methods: in table order when their code follows that order (what the
    // assembler writes), so reassembling gives the same tables; otherwise
    // natives first and the code in code order.
    std::vector<s32> Order;
    bool bTableOrder = true;
    s32 Last = -1;
    for (s32 i = 0; i < M.Methods().GetCount(); i++)
    {
        const script_method& Me = M.Methods()[i];
        if (Me.IsNative())
            continue;
        // Offsets must rise strictly: 0, 12, 12 already breaks table order. Natives are skipped
        // because they have no code to place.
        if (Me.CodeOffset <= Last)
            bTableOrder = false;
        Last = Me.CodeOffset;
    }
    // In table order natives stay in the list and are printed in their turn; otherwise they are
    // printed here and only methods with code remain.
    for (s32 i = 0; i < M.Methods().GetCount(); i++)
        if (bTableOrder || !M.Methods()[i].IsNative())
            Order.push_back(i);
        else
            o += ".native " + S(M.Methods()[i].ClassName) + "." + S(M.Methods()[i].Name) + " " +
                 QscQuote(M.StringAt(M.Methods()[i].Signature)) + "\n";
    // The stable sort keeps methods with equal offsets in table order.
    if (!bTableOrder)
        std::stable_sort(Order.begin(), Order.end(),
                         [&](s32 a, s32 c) { return M.Methods()[a].CodeOffset < M.Methods()[c].CodeOffset; });
    const u8* pCode = M.GetCode();
    const s32 CodeSize = M.GetCodeSize();
    s32 Pos = 0;
    auto RawBytes = [&](s32 From, s32 To) {
        for (s32 i = From; i < To; i++)
        {
            std::snprintf(b, sizeof(b), "    .byte %u\n", (unsigned)pCode[i]);
            o += b;
        }
    };
    for (size_t k = 0; k < Order.size(); k++)
    {
        const script_method& Me = M.Methods()[Order[k]];
        if (Me.IsNative())
        {
            o += ".native " + S(Me.ClassName) + "." + S(Me.Name) + " " + QscQuote(M.StringAt(Me.Signature)) + "\n";
            continue;
        }
        const s32 Start = Me.CodeOffset;
        // A method ends where the next larger code offset begins, or at the end of the code.
        // Methods at the same offset are passed over, as they would give an empty range.
        s32 End = CodeSize;
        for (size_t j = k + 1; j < Order.size(); j++)
            if (!M.Methods()[Order[j]].IsNative() && M.Methods()[Order[j]].CodeOffset > Start)
            {
                End = M.Methods()[Order[j]].CodeOffset;
                break;
            }
        // With two methods at offset 0 and a third at 12, the first lists bytes 0 to 11 and sets
        // Pos to 12, so the second lands here.
        if (Start < Pos)
        {
            // Shares code with the method before: name its offset.
            o += ".method " + S(Me.ClassName) + "." + S(Me.Name) + " " + QscQuote(M.StringAt(Me.Signature)) +
                 " locals " + std::to_string(Me.LocalsSize) + " offset " + std::to_string(Start) + "\n";
            continue;
        }
        // Code in front of this method that has not been listed yet; without it every later offset
        // would move on reassembly.
        RawBytes(Pos, Start);
        o += ".method " + S(Me.ClassName) + "." + S(Me.Name) + " " + QscQuote(M.StringAt(Me.Signature)) + " locals " +
             std::to_string(Me.LocalsSize) + "\n";
        // Pass 1: jump targets inside the method become labels.
        std::set<s32> Targets;
        // Labels are collected before printing, because a backward jump names a place that the
        // listing has already passed. The walk stops at the first byte that does not decode.
        for (s32 p = Start; p < End;)
        {
            const script_opcode_info& I = script_GetOpcodeInfo(pCode[p]);
            const s32 Len = 1 + 2 * I.nOperands;
            if (!I.pName || p + Len > End)
                break;
            if (I.Operand == SOPND_JUMP)
            {
                // The cast to s16 restores the sign: bytes FF F6 give -10, so a jump at 20 goes to
                // 20 + 3 - 10 = 13.
                const s32 d = (s16)(u16)((pCode[p + 1] << 8) | pCode[p + 2]);
                const s32 t = p + 3 + d;
                if (t >= Start && t < End)
                    Targets.insert(t);
            }
            p += Len;
        }
        s32 p = Start;
        while (p < End)
        {
            if (Targets.count(p))
                o += "L" + std::to_string(p) + ":\n";
            const script_opcode_info& I = script_GetOpcodeInfo(pCode[p]);
            const s32 Len = 1 + 2 * I.nOperands;
            // An unknown opcode, or an instruction that would run past the method's end, gives up
            // one byte, and decoding tries again at the next.
            if (!I.pName || p + Len > End)
            {
                std::snprintf(b, sizeof(b), "    .byte %u\n", (unsigned)pCode[p]);
                o += b;
                p++;
                continue;
            }
            o += "    " + std::string(I.pName);
            const s32 A = I.nOperands ? (s16)(u16)((pCode[p + 1] << 8) | pCode[p + 2]) : 0;
            const std::string Raw = " #" + std::to_string(A);
            switch (I.Operand)
            {
            case SOPND_JUMP:
            {
                const s32 t = p + 3 + A;
                // A target outside the method, or one that the first pass did not collect, has no
                // label, so the plain distance is printed.
                o += (t >= Start && t < End && Targets.count(t)) ? " L" + std::to_string(t) : " " + std::to_string(A);
                break;
            }
            case SOPND_BYTES:
                o += " " + std::to_string(A);
                break;
            case SOPND_ICONST:
                // An index outside the pool is printed in its raw # form; the other pool operands
                // do the same.
                o += (A >= 0 && A < M.IntConsts().GetCount()) ? " " + std::to_string(M.IntConsts()[A]) : Raw;
                break;
            case SOPND_FCONST:
                o += (A >= 0 && A < M.FloatConsts().GetCount()) ? " " + QscFloatText(M.FloatConsts()[A]) : Raw;
                break;
            case SOPND_STRING:
                o += M.StringAt(A) ? " " + QscQuote(M.StringAt(A)) : Raw;
                break;
            case SOPND_CLASSREF:
                o += (A >= 0 && A < M.ClassRefs().GetCount()) ? " " + S(M.ClassRefs()[A].Name) : Raw;
                break;
            case SOPND_FIELDREF:
                o += (A >= 0 && A < M.FieldRefs().GetCount())
                         ? " " + S(M.FieldRefs()[A].ClassName) + "." + S(M.FieldRefs()[A].Name)
                         : Raw;
                break;
            case SOPND_METHODREF:
            {
                const s32 n = (s16)(u16)((pCode[p + 3] << 8) | pCode[p + 4]);
                if (A >= 0 && A < M.MethodRefs().GetCount())
                {
                    const script_method_ref& R = M.MethodRefs()[A];
                    o += " " + S(R.ClassName) + "." + S(R.Name) + " " + QscQuote(M.StringAt(R.Signature)) + " " +
                         std::to_string(n);
                }
                else
                {
                    // Not expressible as an instruction: keep the bytes.
                    o.resize(o.size() - std::strlen(I.pName) - 4);
                    RawBytes(p, p + Len);
                    p += Len;
                    // Continues the outer while loop, skipping the newline and the step below,
                    // since RawBytes and the line above have done both.
                    continue;
                }
                break;
            }
            default:
                break;
            }
            o += "\n";
            p += Len;
        }
        Pos = End;
    }
    // When no method has code, the loop lists none of it and all the bytes come out here.
    if (Pos < CodeSize)
    {
        o += "; code outside any method\n";
        RawBytes(Pos, CodeSize);
    }
    return o;
}
