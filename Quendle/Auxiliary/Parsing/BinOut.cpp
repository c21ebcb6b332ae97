// Writer of binary field files (layout in BinIn.cpp). Header names and field
// texts share one string table, each text once (compared without regard to
// case; the first spelling stays). Every header starts with one empty record
// and AddEndLine appends the next, so a header's block ends with an empty
// record after its lines. The byte-swapped copy reverses every 32-bit word of
// the layout and every `d`, `f` and `g` word of the data; strings stay.
#include "Quendle/Auxiliary/Parsing/BinOut.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/parsing_local.h"
#include "q_bbox.h"
#include "q_color.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_math.h"
#include "q_plus.h"
#include "q_quaternion.h"
#include "q_string.h"
#include "q_vector.h"

// Collects headers, records and fields in memory and turns them into file bytes when the output is
// closed. AddHeader starts a table, AddField encodes its arguments into the last record of the
// last header, and AddEndLine starts the next record. Close has BuildImage lay out the whole image
// once per open file, then empties the state. OpenFile also goes through Close, so whatever is
// added before it is not kept for the new files.
struct binout_field
{
    s32 Text;
    std::vector<u8> Data;
};

struct binout_record
{
    std::vector<binout_field> Fields;
};

struct binout_header
{
    s32 Name;
    s32 Value;
    std::vector<binout_record> Records;
};

// Strings only grows until Close, so an index stored as a header's Name or a field's Text stays
// good. Lookup holds the same indices under the upper-case text.
struct bin_out::state
{
    std::vector<std::string> Strings;
    std::unordered_map<std::string, s32> Lookup; // upper-case text -> index
    std::vector<binout_header> Headers;
};

namespace
{
// Low byte first by shifts, so the bytes are the same whatever the host's byte order.
void binout_PutWord(std::vector<u8>& Out, u32 v)
{
    Out.push_back(static_cast<u8>(v));
    Out.push_back(static_cast<u8>(v >> 8));
    Out.push_back(static_cast<u8>(v >> 16));
    Out.push_back(static_cast<u8>(v >> 24));
}

// A multiple of 32 with at least 5 bytes beyond the text, so a terminator fits: lengths 0 to 27
// give 32, length 28 gives 64. BuildImage steps over strings with the same formula, so the two
// must agree.
s32 binout_PaddedSize(s32 Length)
{
    return (Length + 36) & ~31;
}

void binout_AppendVector(void* pUser, const void* pData, s32 Size)
{
    std::vector<u8>& Out = *static_cast<std::vector<u8>*>(pUser);
    const u8* p = static_cast<const u8*>(pData);
    Out.insert(Out.end(), p, p + Size);
}
} // namespace

bin_out::bin_out() : m_pState(new state) {}

// Close comes before the delete because writing the files reads the state.
bin_out::~bin_out()
{
    Close();
    delete m_pState;
}

bool bin_out::OpenFile(const char* pNativeName, const char* pSwappedName)
{
    Close();
    if (pNativeName)
        m_pNative = q_fopen(pNativeName, "wb");
    if (pSwappedName)
        m_pSwapped = q_fopen(pSwappedName, "wb");
    // Either both requested files open or neither stays open; a name passed as null is not counted
    // as a failure.
    if ((pNativeName && !m_pNative) || (pSwappedName && !m_pSwapped))
    {
        q_DebugMsg("bin_out::OpenFile: cannot create %s\n",
                   pNativeName && !m_pNative ? pNativeName : (pSwappedName ? pSwappedName : "(NULL)"));
        if (m_pNative)
            q_fclose(m_pNative);
        if (m_pSwapped)
            q_fclose(m_pSwapped);
        m_pNative = m_pSwapped = nullptr;
        return false;
    }
    return true;
}

// Both images are built from the same state, so it is reset after the second file is written. With
// no file open this just discards what was collected.
void bin_out::Close()
{
    if (m_pNative)
    {
        WriteFile(false, m_pNative);
        q_fclose(m_pNative);
    }
    if (m_pSwapped)
    {
        WriteFile(true, m_pSwapped);
        q_fclose(m_pSwapped);
    }
    m_pNative = m_pSwapped = nullptr;
    *m_pState = state();
}

// Returns the index of the text, adding it when its upper-case form is new. "Pos:fff" after
// "POS:FFF" gets the earlier index and keeps the earlier spelling. Null counts as the empty text.
s32 bin_out::InternString(const char* pText)
{
    std::string Key = pText ? pText : "";
    for (char& c : Key)
        c = static_cast<char>(q_toupper(c));
    auto It = m_pState->Lookup.find(Key);
    if (It != m_pState->Lookup.end())
        return It->second;
    s32 Index = static_cast<s32>(m_pState->Strings.size());
    m_pState->Strings.push_back(pText ? pText : "");
    m_pState->Lookup.emplace(Key, Index);
    return Index;
}

void bin_out::AddHeader(const char* pName, s32 Value)
{
    binout_header H;
    H.Name = InternString(pName);
    H.Value = Value;
    // With this record in place Records is never empty, which AddField relies on when it takes
    // back().
    H.Records.emplace_back();
    m_pState->Headers.push_back(std::move(H));
}

void bin_out::AddEndLine()
{
    if (m_pState->Headers.empty())
    {
        q_DebugMsg("bin_out::AddEndLine: no header yet; ignored\n");
        return;
    }
    m_pState->Headers.back().Records.emplace_back();
}

// The letters after ':' say how many arguments are read and of which type, so the caller's
// arguments must match them exactly. A text without ':' makes a field with no data.
void bin_out::AddField(const char* pFieldText, ...)
{
    if (m_pState->Headers.empty())
    {
        q_DebugMsg("bin_out::AddField: %s before any header; ignored\n", pFieldText ? pFieldText : "(NULL)");
        return;
    }
    const char* pColon = pFieldText ? q_strchr(pFieldText, ':') : nullptr;
    binout_field F;
    F.Text = InternString(pFieldText);
    va_list Args;
    va_start(Args, pFieldText);
    for (const char* p = pColon ? pColon + 1 : ""; *p; ++p)
    {
        switch (q_tolower(*p))
        {
        case 'd': binout_PutWord(F.Data, static_cast<u32>(va_arg(Args, s32))); break;
        case 'f':
        {
            // A float passed through an ellipsis arrives as f64, so it is read as one and narrowed
            // before its bits are stored.
            f32 Value = static_cast<f32>(va_arg(Args, f64));
            u32 Bits;
            std::memcpy(&Bits, &Value, 4);
            binout_PutWord(F.Data, Bits);
            break;
        }
        case 'g':
        {
            // The arguments come low word first but the file holds the high word first, the order
            // bin_in::GetGuid expects.
            u32 Lo = va_arg(Args, u32);
            u32 Hi = va_arg(Args, u32);
            binout_PutWord(F.Data, Hi);
            binout_PutWord(F.Data, Lo);
            break;
        }
        case 's':
        {
            const char* pStr = va_arg(Args, const char*);
            if (!pStr)
                pStr = "";
            s32 Len = q_strlen(pStr);
            size_t Start = F.Data.size();
            // The zero fill supplies both the terminator and the padding; the copy then overwrites
            // just the text's own bytes.
            F.Data.resize(Start + static_cast<size_t>(binout_PaddedSize(Len)), 0);
            std::memcpy(F.Data.data() + Start, pStr, static_cast<size_t>(Len));
            break;
        }
        default: break; // an unknown letter stores nothing and takes no value
        }
    }
    va_end(Args);
    m_pState->Headers.back().Records.back().Fields.push_back(std::move(F));
}

// Hands the complete image to pAppend in one call, or makes no call when there are no headers.
void bin_out::BuildImage(bool bSwapped, void (*pAppend)(void* pUser, const void* pData, s32 Size), void* pUser) const
{
    const state& S = *m_pState;
    if (S.Headers.empty())
        return;
    auto Word = [bSwapped](u32 v) { return bSwapped ? parse_SwapU32(v) : v; };
    std::vector<u8> Out;
    // The swapped constant is already reversed, so it does not go through Word: 666 is stored as
    // 9A 02 00 00, its counterpart as 00 00 02 9A. Zero words need no swap either.
    binout_PutWord(Out, bSwapped ? BINFIELD_MAGIC_SWAPPED : BINFIELD_MAGIC);
    binout_PutWord(Out, 0);
    u32 BlockSize = 0;
    // Each string counts with its terminator: "a" and "bc:f" make 2 + 5 = 7 bytes.
    for (const std::string& Str : S.Strings)
        BlockSize += static_cast<u32>(Str.size()) + 1;
    binout_PutWord(Out, Word(static_cast<u32>(S.Strings.size())));
    binout_PutWord(Out, Word(BlockSize));
    for (const std::string& Str : S.Strings)
        Out.insert(Out.end(), Str.c_str(), Str.c_str() + Str.size() + 1);

    for (size_t h = 0; h < S.Headers.size(); ++h)
    {
        const binout_header& H = S.Headers[h];
        // Bytes of this header with all its records: 16 for the header, 8 per record, 8 plus the
        // data per field. One record holding a 12-byte field and then an empty one give 16 + 8 +
        // 20 + 8 = 52.
        u32 Block = 16;
        for (const binout_record& R : H.Records)
        {
            Block += 8;
            for (const binout_field& F : R.Fields)
                Block += 8 + static_cast<u32>(F.Data.size());
        }
        // An absolute file offset, taken before the header's own words are appended; 0 marks the
        // last header.
        u32 Next = h + 1 < S.Headers.size() ? static_cast<u32>(Out.size()) + Block : 0;
        binout_PutWord(Out, Word(static_cast<u32>(H.Name)));
        binout_PutWord(Out, Word(static_cast<u32>(H.Value)));
        binout_PutWord(Out, Word(Next));
        binout_PutWord(Out, 0);
        for (const binout_record& R : H.Records)
        {
            u32 Size = 0;
            for (const binout_field& F : R.Fields)
                Size += 8 + static_cast<u32>(F.Data.size());
            binout_PutWord(Out, Word(Size));
            binout_PutWord(Out, 0);
            for (const binout_field& F : R.Fields)
            {
                binout_PutWord(Out, Word(static_cast<u32>(F.Text)));
                binout_PutWord(Out, Word(static_cast<u32>(F.Data.size())));
                // Kept as an index because the insert may move the buffer; pointers into Out are
                // taken after it.
                size_t Start = Out.size();
                Out.insert(Out.end(), F.Data.begin(), F.Data.end());
                if (!bSwapped)
                    continue;
                // Swap the data item by item, by the letters of the field's text.
                const std::string& Text = S.Strings[static_cast<size_t>(F.Text)];
                size_t Colon = Text.find(':');
                size_t Offset = 0;
                // The stored spelling may differ in case from the one AddField was given, but the
                // letters are the same once lowered, so this walk visits the items as they were
                // encoded. Without ':' the loop does not run.
                for (size_t l = Colon == std::string::npos ? Text.size() : Colon + 1; l < Text.size(); ++l)
                {
                    s32 Letter = q_tolower(Text[l]);
                    s32 Words = Letter == 'd' || Letter == 'f' ? 1 : Letter == 'g' ? 2 : 0;
                    if (Letter == 's')
                    {
                        // Finds the text's length again from its first zero, then skips the padded
                        // size, leaving the bytes as they are.
                        size_t Len = 0;
                        while (Offset + Len < F.Data.size() && F.Data[Offset + Len])
                            Len++;
                        Offset += static_cast<size_t>(binout_PaddedSize(static_cast<s32>(Len)));
                        continue;
                    }
                    // Each word is reversed on its own, so the two words of a `g` keep their
                    // order, high word first.
                    for (s32 w = 0; w < Words && Offset + 4 <= F.Data.size(); ++w, Offset += 4)
                    {
                        u8* p = Out.data() + Start + Offset;
                        std::swap(p[0], p[3]);
                        std::swap(p[1], p[2]);
                    }
                }
            }
        }
    }
    pAppend(pUser, Out.data(), static_cast<s32>(Out.size()));
}

bool bin_out::WriteFile(bool bSwapped, Q_FILE* pFile)
{
    if (!pFile)
        return false;
    std::vector<u8> Image;
    BuildImage(bSwapped, binout_AppendVector, &Image);
    // Without headers there is nothing to write; this counts as success and the file stays empty.
    if (Image.empty())
        return true;
    s32 Size = static_cast<s32>(Image.size());
    if (q_fwrite(Image.data(), 1, Size, pFile) != Size)
    {
        q_DebugMsg("bin_out::WriteFile: short write of %d bytes\n", Size);
        return false;
    }
    return true;
}

void bin_out::AddVector3(const char* pName, const vector3& V)
{
    qfs Text("%s:fff", pName);
    AddField(Text, static_cast<f64>(V.x), static_cast<f64>(V.y), static_cast<f64>(V.z));
}

void bin_out::AddColor(const char* pName, const qcolor& C)
{
    qfs Text("%s:dddd", pName);
    // Each channel takes a full word, 16 bytes in all, of which bin_in::GetColor reads the low
    // bytes.
    AddField(Text, static_cast<s32>(C.R), static_cast<s32>(C.G), static_cast<s32>(C.B), static_cast<s32>(C.A));
}

void bin_out::AddF32(const char* pName, f32 F)
{
    qfs Text("%s:f", pName);
    AddField(Text, static_cast<f64>(F));
}

void bin_out::AddS32(const char* pName, s32 I)
{
    qfs Text("%s:d", pName);
    AddField(Text, I);
}

void bin_out::AddString(const char* pName, const char* pStr)
{
    qfs Text("%s:s", pName);
    AddField(Text, pStr);
}

void bin_out::AddBBox(const char* pName, const bbox& B)
{
    qfs Text("%s:ffffff", pName);
    AddField(Text, static_cast<f64>(B.Min.x), static_cast<f64>(B.Min.y), static_cast<f64>(B.Min.z),
             static_cast<f64>(B.Max.x), static_cast<f64>(B.Max.y), static_cast<f64>(B.Max.z));
}

void bin_out::AddRadian3(const char* pName, const radian3& R)
{
    qfs Text("%s:fff", pName);
    // The file holds degrees, and bin_in::GetRadian3 converts them back: a pitch of Q_PI / 2 is
    // stored as about 90.
    const f32 RadToDeg = 180.0f / Q_PI;
    AddField(Text, static_cast<f64>(R.Pitch * RadToDeg), static_cast<f64>(R.Yaw * RadToDeg),
             static_cast<f64>(R.Roll * RadToDeg));
}

void bin_out::AddQuaternion(const char* pName, const quaternion& Q)
{
    qfs Text("%s:ffff", pName);
    AddField(Text, static_cast<f64>(Q.x), static_cast<f64>(Q.y), static_cast<f64>(Q.z), static_cast<f64>(Q.w));
}

void bin_out::AddBool(const char* pName, qbool B)
{
    qfs Text("%s:d", pName);
    // Any nonzero value is stored as 1.
    AddField(Text, B ? 1 : 0);
}

void bin_out::AddGuid(const char* pName, u64 G)
{
    qfs Text("%s:g", pName);
    // Low word first, as AddField takes a `g`: 0x1122334455667788 passes 0x55667788, then
    // 0x11223344.
    AddField(Text, static_cast<u32>(G), static_cast<u32>(G >> 32));
}
