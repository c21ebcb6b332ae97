// Model, parser, builder and JSON form of binary field files (layout in
// Quendle/Auxiliary/Parsing/BinIn.cpp).
#include "tool_fields.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include <unistd.h>

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "q_debug.h"
#include "q_reader.h"

namespace
{
// 666 is 0x0000029A, so a little-endian file starts with the bytes 9A 02 00 00. In a file of the
// other byte order they are 00 00 02 9A, which read little-endian as 0x9A020000, so the first word
// alone tells the order of all the others.
const u32 FIELDS_MAGIC = 666;
const u32 FIELDS_MAGIC_SWAPPED = 0x9A020000;

// Reverses the four bytes: 0x0000029A becomes 0x9A020000, and a second call restores it.
u32 fields_Swap(u32 v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// Puts the word together byte by byte, so p needs no alignment and the host's byte order does not
// matter. The caller must make sure that four bytes are there.
u32 fields_GetLE(const u8* p)
{
    return static_cast<u32>(p[0]) | (static_cast<u32>(p[1]) << 8) | (static_cast<u32>(p[2]) << 16) |
           (static_cast<u32>(p[3]) << 24);
}

// Counterpart of fields_GetLE: appends the low byte first, whatever the host's byte order.
void fields_PutLE(std::vector<u8>& Out, u32 v)
{
    Out.push_back(static_cast<u8>(v));
    Out.push_back(static_cast<u8>(v >> 8));
    Out.push_back(static_cast<u8>(v >> 16));
    Out.push_back(static_cast<u8>(v >> 24));
}

// The type letters are what follows the first colon: "Pos:fff" gives "fff". A text without a colon
// gives no letters, so it describes a field of zero bytes.
std::string fields_Letters(const std::string& Text)
{
    size_t Colon = Text.find(':');
    return Colon == std::string::npos ? std::string() : Text.substr(Colon + 1);
}

// Space a string of this length takes in field data: the length plus 5, rounded up to a multiple
// of 32. Length 0 takes 32, 27 takes 32 and 28 takes 64, so at least five zero bytes follow the
// text and a terminator always fits.
size_t fields_Padded(size_t Length)
{
    return (Length + 36) & ~static_cast<size_t>(31);
}

// Bytes from 0x80 up need not be valid UTF-8, which a JSON string must be. Callers write text that
// fails this test as hex, so that its bytes survive.
bool fields_IsPlainText(const std::string& s)
{
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

// Handles ASCII letters alone, so the result does not depend on the locale.
char fields_Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool fields_SameText(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fields_Lower(a[i]) != fields_Lower(b[i]))
            return false;
    return true;
}
} // namespace

// Finds the text without regard to ASCII case and returns the first match, keeping the spelling
// already in the table. A new text goes at the end, so indexes handed out earlier stay valid.
u32 tool_fields_file::Intern(const std::string& Text)
{
    for (size_t i = 0; i < Strings.size(); ++i)
        if (fields_SameText(Strings[i], Text))
            return static_cast<u32>(i);
    Strings.push_back(Text);
    return static_cast<u32>(Strings.size() - 1);
}

// Writes two lower-case digits per byte, high half first: 0x9A becomes "9a".
std::string tool_HexEncode(const std::vector<u8>& Bytes)
{
    static const char Digits[] = "0123456789abcdef";
    std::string s;
    s.reserve(Bytes.size() * 2);
    for (u8 b : Bytes)
    {
        s += Digits[b >> 4];
        s += Digits[b & 15];
    }
    return s;
}

// Accepts digits of either case. Empty text is valid and gives no bytes. An odd number of digits
// fails before anything is decoded, while a bad digit leaves the bytes before it in Bytes, so
// callers must not use Bytes after false.
bool tool_HexDecode(const std::string& Text, std::vector<u8>& Bytes)
{
    auto Nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    Bytes.clear();
    if (Text.size() % 2)
        return false;
    for (size_t i = 0; i < Text.size(); i += 2)
    {
        int Hi = Nibble(Text[i]), Lo = Nibble(Text[i + 1]);
        if (Hi < 0 || Lo < 0)
            return false;
        Bytes.push_back(static_cast<u8>(Hi * 16 + Lo));
    }
    return true;
}

// Turns the numbers in field data between the two byte orders, in place, guided by the type
// letters of Text. Strings are stepped over unchanged, so a second call undoes the first; the
// parser and the builder both rely on this.
void tool_FieldsSwapData(const std::string& Text, std::vector<u8>& Data)
{
    size_t Offset = 0;
    for (char Letter : fields_Letters(Text))
    {
        char l = fields_Lower(Letter);
        if (l == 's')
        {
            // The length is found from the terminator, then the padded size is skipped. If that
            // leads past the end of the data, the bounds tests for later letters fail and nothing
            // more is touched.
            size_t Len = 0;
            while (Offset + Len < Data.size() && Data[Offset + Len])
                Len++;
            Offset += fields_Padded(Len);
            continue;
        }
        // A 'g' is two separate words, each reversed in its own place; the pair does not change
        // places. Any other letter counts as no words and does not move Offset.
        int Words = l == 'd' || l == 'f' ? 1 : l == 'g' ? 2 : 0;
        for (int w = 0; w < Words && Offset + 4 <= Data.size(); ++w, Offset += 4)
        {
            std::swap(Data[Offset], Data[Offset + 3]);
            std::swap(Data[Offset + 1], Data[Offset + 2]);
        }
    }
}

// Turns field data, which must be little-endian, into one JSON value per type letter. It succeeds
// only if the letters account for the data exactly. On false Values may be partly filled, and
// callers show the data as hex instead.
bool tool_FieldsDecode(const std::string& Text, const std::vector<u8>& Data, nlohmann::ordered_json& Values)
{
    Values = nlohmann::ordered_json::array();
    size_t Offset = 0;
    for (char Letter : fields_Letters(Text))
    {
        switch (fields_Lower(Letter))
        {
        case 'd':
            if (Offset + 4 > Data.size())
                return false;
            // Shown as signed, so FF FF FF FF becomes -1; tool_FieldsEncode turns -1 back into the
            // same four bytes.
            Values.push_back(static_cast<s32>(fields_GetLE(&Data[Offset])));
            Offset += 4;
            break;
        case 'f':
        {
            if (Offset + 4 > Data.size())
                return false;
            u32 Bits = fields_GetLE(&Data[Offset]);
            f32 F;
            std::memcpy(&F, &Bits, 4);
            // JSON has no number for infinity or NaN, so such a field is refused here and keeps
            // its exact bits as hex.
            if (!std::isfinite(F))
                return false;
            // Every f32 has an exact double, so narrowing it again in tool_FieldsEncode gives back
            // the same value.
            Values.push_back(static_cast<double>(F));
            Offset += 4;
            break;
        }
        case 'g':
        {
            if (Offset + 8 > Data.size())
                return false;
            // The text takes 17 characters and a terminator: two groups of eight digits and a
            // colon.
            char Buffer[24];
            std::snprintf(Buffer, sizeof(Buffer), "%08X:%08X", fields_GetLE(&Data[Offset]),
                          fields_GetLE(&Data[Offset + 4]));
            Values.push_back(Buffer);
            Offset += 8;
            break;
        }
        case 's':
        {
            size_t Len = 0;
            while (Offset + Len < Data.size() && Data[Offset + Len])
                Len++;
            size_t Padded = fields_Padded(Len);
            // The whole padded block must be there, not just the text. As it is at least 32 bytes
            // long, this also proves that Data[Offset] exists for the string built below.
            if (Offset + Padded > Data.size())
                return false;
            // tool_FieldsEncode fills the padding with zeros, so other bytes here would be lost on
            // the way back. Such a field is refused and kept as hex.
            for (size_t i = Offset + Len; i < Offset + Padded; ++i)
                if (Data[i])
                    return false;
            std::string s(reinterpret_cast<const char*>(&Data[Offset]), Len);
            if (!fields_IsPlainText(s))
                return false;
            Values.push_back(s);
            Offset += Padded;
            break;
        }
        default:
            return false;
        }
    }
    // Bytes left over after the last letter would be missing from the values, so they make the
    // decoding fail as well.
    return Offset == Data.size();
}

// Inverse of tool_FieldsDecode. Data is little-endian whatever order the file will have, since
// tool_FieldsBuild does the swapping. On false Error names the field and Data may hold the values
// encoded so far.
bool tool_FieldsEncode(const std::string& Text, const nlohmann::ordered_json& Values, std::vector<u8>& Data,
                       std::string& Error)
{
    std::string Letters = fields_Letters(Text);
    Data.clear();
    // A null value, which tool_FieldsFromJson passes when 'value' is absent, is no array and is
    // refused here too. A text without type letters needs an empty array.
    if (!Values.is_array() || Values.size() != Letters.size())
    {
        Error = "field " + Text + ": 'value' must be an array of one value per type letter";
        return false;
    }
    for (size_t i = 0; i < Letters.size(); ++i)
    {
        const nlohmann::ordered_json& V = Values[i];
        switch (fields_Lower(Letters[i]))
        {
        case 'd':
            if (!V.is_number_integer())
            {
                Error = "field " + Text + ": value " + std::to_string(i) + " must be an integer";
                return false;
            }
            // Going through s64 lets both the signed and the unsigned spelling in: -1 and
            // 4294967295 give the same four bytes.
            fields_PutLE(Data, static_cast<u32>(V.get<s64>()));
            break;
        case 'f':
        {
            // Whole numbers pass as well, so 1 may be written for 1.0.
            if (!V.is_number())
            {
                Error = "field " + Text + ": value " + std::to_string(i) + " must be a number";
                return false;
            }
            f32 F = static_cast<f32>(V.get<double>());
            u32 Bits;
            std::memcpy(&Bits, &F, 4);
            fields_PutLE(Data, Bits);
            break;
        }
        case 'g':
        {
            unsigned Hi = 0, Lo = 0;
            // Each group reads at most eight hex digits, so it fits 32 bits. Both groups must be
            // found, hence the comparison with 2.
            if (!V.is_string() || std::sscanf(V.get<std::string>().c_str(), "%8x:%8x", &Hi, &Lo) != 2)
            {
                Error = "field " + Text + ": value " + std::to_string(i) + " must be a GUID text \"HHHHHHHH:LLLLLLLL\"";
                return false;
            }
            fields_PutLE(Data, Hi);
            fields_PutLE(Data, Lo);
            break;
        }
        case 's':
        {
            if (!V.is_string())
            {
                Error = "field " + Text + ": value " + std::to_string(i) + " must be a string";
                return false;
            }
            std::string s = V.get<std::string>();
            size_t Start = Data.size();
            // The resize fills the new bytes with zeros, which supplies the terminator and the
            // padding; only the characters are copied over them. A text of 5 characters adds 32
            // bytes.
            Data.resize(Start + fields_Padded(s.size()), 0);
            std::memcpy(Data.data() + Start, s.data(), s.size());
            break;
        }
        default:
            Error = "field " + Text + ": letter '" + std::string(1, Letters[i]) + "' has no value form; give 'hex'";
            return false;
        }
    }
    return true;
}

// Copies a file image into the model: a 16-byte start (magic, reserved, string count, string
// bytes), the string table, then blocks chained by file offsets. It fails only on the size or the
// magic. Any later damage is kept as raw records or tails, so that tool_FieldsBuild can write the
// same bytes again.
bool tool_FieldsParse(const u8* pData, size_t Size, tool_fields_file& File, std::string& Error)
{
    File = tool_fields_file();
    // Sixteen bytes are the four words read below, and having them keeps Size - 16 from wrapping.
    // The upper limit keeps every offset within the file well inside 32 bits.
    if (Size < 16 || Size > 0x7FFFFFFF)
    {
        Error = "file of " + std::to_string(Size) + " bytes is no field file";
        return false;
    }
    qreader R(pData, Size);
    u32 Magic = R.ReadU32();
    if (Magic == FIELDS_MAGIC_SWAPPED)
        File.bSwapped = true;
    else if (Magic != FIELDS_MAGIC)
    {
        Error = "bad magic";
        return false;
    }
    // Looks at bSwapped on each call, so it must not be used before the magic has settled the
    // order.
    auto Word = [&]() { return File.bSwapped ? R.ReadU32BE() : R.ReadU32(); };
    File.Reserved = Word();
    u32 Count = Word();
    u32 Bytes = Word();
    // A string table the counts do not describe (cut short, a string not
    // ended, stray bytes): the strings that are whole are listed, the counts
    // kept as stored and every byte after them kept as the file's tail, so a
    // raw listing shows what there is and rebuilds the same bytes.
    auto Salvage = [&](size_t From) {
        File.bHasCounts = true;
        File.StringCount = Count;
        File.StringBytes = Bytes;
        File.Tail.assign(pData + From, pData + Size);
        return true;
    };
    // Cut to the file's end, so a stored length that is too large cannot lead the string search
    // outside the data: 100 bytes announced in a file of 50 give an end of 50.
    const size_t BlockEnd = 16 + static_cast<size_t>(std::min<u64>(Bytes, Size - 16));
    size_t Offset = 16;
    for (u32 i = 0; i < Count; ++i)
    {
        // The comparison comes first because the length, which leaves one byte for the terminator,
        // would wrap once Offset reaches BlockEnd.
        const char* s = Offset < BlockEnd ? R.StringAt(Offset, BlockEnd - Offset - 1) : nullptr;
        if (!s)
            return Salvage(Offset);
        File.Strings.push_back(s);
        Offset += File.Strings.back().size() + 1;
    }
    // The first test catches a table longer than the file, the second strings that fill fewer
    // bytes than announced. Their order matters: after the first, 16 + Bytes cannot overflow.
    if (Bytes > Size - 16 || Offset != 16 + Bytes)
        return Salvage(Offset);

    // The first header follows the string table directly. If the file ends there it has no
    // headers, and the loop does not run.
    size_t At = 16 + Bytes;
    while (At != 0 && At < Size)
    {
        if (At + 16 > Size)
        {
            // Too short for a header: kept as stored (the game refuses such
            // a file; a raw listing still shows and rebuilds every byte).
            File.Tail.assign(pData + At, pData + Size);
            break;
        }
        R.Seek(At);
        tool_fields_header H;
        H.Name = Word();
        H.Value = Word();
        H.Next = Word();
        // Makes tool_FieldsBuild write the stored offset instead of working out its own, even if
        // that offset is odd.
        H.bHasNext = true;
        H.Reserved = Word();
        // A next-header offset that does not move forward (or points past the
        // file) ends the walk: this block then runs to the end of the file,
        // and the offset is kept as stored.
        const bool bNextOk = H.Next == 0 || (H.Next >= At + 16 && H.Next <= Size - 16);
        // A block reaches to the next header or, without a usable one, to the end of the file.
        // With At 48 and Next 112 its records lie in bytes 64 to 111.
        size_t End = H.Next && bNextOk ? H.Next : Size;
        size_t Pos = At + 16;
        while (Pos + 8 <= End)
        {
            R.Seek(Pos);
            u32 RecSize = Word();
            // The loop condition guarantees the eight bytes taken off here, so the subtraction
            // cannot wrap. A record that would run past the block ends the loop with Pos still at
            // its start, and its bytes go to the header's tail.
            if (RecSize > End - Pos - 8)
                break;
            tool_fields_record Rec;
            Rec.Reserved = Word();
            const u8* pRec = pData + Pos + 8;
            size_t Off = 0;
            // Stays true while the fields fill the record without a gap or an overrun. An empty
            // record passes with no fields.
            bool bTiles = true;
            while (Off < RecSize)
            {
                if (RecSize - Off < 8)
                {
                    bTiles = false;
                    break;
                }
                // These words are taken straight from memory, not through Word, so they have to be
                // swapped by hand.
                u32 Text = fields_GetLE(pRec + Off);
                u32 DataSize = fields_GetLE(pRec + Off + 4);
                if (File.bSwapped)
                {
                    Text = fields_Swap(Text);
                    DataSize = fields_Swap(DataSize);
                }
                if (DataSize > RecSize - Off - 8)
                {
                    bTiles = false;
                    break;
                }
                tool_fields_field F;
                F.Text = Text;
                F.Data.assign(pRec + Off + 8, pRec + Off + 8 + DataSize);
                // The type letters are in the string table, so data can be swapped only if its
                // index is valid; otherwise it stays as stored. tool_FieldsBuild tests the same
                // condition, and the two must stay alike for the bytes to come back unchanged.
                if (File.bSwapped && Text < File.Strings.size())
                    tool_FieldsSwapData(File.Strings[Text], F.Data);
                Rec.Fields.push_back(std::move(F));
                Off += 8 + DataSize;
            }
            // One bad field makes the whole record raw: the fields read so far are dropped and the
            // bytes kept in the file's own order, not swapped.
            if (!bTiles)
            {
                Rec.Fields.clear();
                Rec.bRaw = true;
                Rec.Raw.assign(pRec, pRec + RecSize);
            }
            H.Records.push_back(std::move(Rec));
            Pos += 8 + RecSize;
        }
        // Whatever could not be read as a record, from a few odd bytes to the rest of the file,
        // stays with its header. It is empty for a block that ends exactly on a record.
        H.Tail.assign(pData + Pos, pData + End);
        File.Headers.push_back(std::move(H));
        // A bad offset ends the walk without losing data, because End was the end of the file in
        // that case. H has been moved from, hence the look at the stored copy.
        At = bNextOk ? File.Headers.back().Next : 0;
    }
    return true;
}

// Writes the model in the byte order asked for, which need not be the one it was read in. Numbers,
// sizes and the data of fields with a known text are turned; raw records and tails go out as they
// are.
std::vector<u8> tool_FieldsBuild(const tool_fields_file& File, bool bSwapped)
{
    std::vector<u8> Out;
    auto Word = [&](u32 v) { fields_PutLE(Out, bSwapped ? fields_Swap(v) : v); };
    // The swapped constant is already reversed, so it must not go through Word, which would
    // reverse it again.
    fields_PutLE(Out, bSwapped ? FIELDS_MAGIC_SWAPPED : FIELDS_MAGIC);
    Word(File.Reserved);
    u32 Bytes = 0;
    for (const std::string& s : File.Strings)
        Bytes += static_cast<u32>(s.size()) + 1;
    // Counts kept from a damaged table are written as stored, so the file comes out as it was.
    // Otherwise both follow from the strings, with one byte more for each terminator.
    Word(File.bHasCounts ? File.StringCount : static_cast<u32>(File.Strings.size()));
    Word(File.bHasCounts ? File.StringBytes : Bytes);
    for (const std::string& s : File.Strings)
        Out.insert(Out.end(), s.c_str(), s.c_str() + s.size() + 1);

    for (size_t h = 0; h < File.Headers.size(); ++h)
    {
        const tool_fields_header& H = File.Headers[h];
        // The offset of the next header is written before the records, so the block has to be
        // measured first. One record with a single four-byte field takes 16 + 8 + 8 + 4 = 36
        // bytes.
        size_t Block = 16 + H.Tail.size();
        for (const tool_fields_record& Rec : H.Records)
        {
            Block += 8;
            if (Rec.bRaw)
                Block += Rec.Raw.size();
            else
                for (const tool_fields_field& F : Rec.Fields)
                    Block += 8 + F.Data.size();
        }
        // Out.size() is still the start of this header, so a block of 36 bytes at 48 gives 84. The
        // last header gets 0, which ends the chain. A stored offset wins over all this and does
        // not follow changes in size.
        u32 Next = H.bHasNext ? H.Next : (h + 1 < File.Headers.size() ? static_cast<u32>(Out.size() + Block) : 0);
        Word(H.Name);
        Word(H.Value);
        Word(Next);
        Word(H.Reserved);
        for (const tool_fields_record& Rec : H.Records)
        {
            if (Rec.bRaw)
            {
                Word(static_cast<u32>(Rec.Raw.size()));
                Word(Rec.Reserved);
                Out.insert(Out.end(), Rec.Raw.begin(), Rec.Raw.end());
                continue;
            }
            u32 RecSize = 0;
            for (const tool_fields_field& F : Rec.Fields)
                RecSize += 8 + static_cast<u32>(F.Data.size());
            Word(RecSize);
            Word(Rec.Reserved);
            for (const tool_fields_field& F : Rec.Fields)
            {
                Word(F.Text);
                Word(static_cast<u32>(F.Data.size()));
                // Swapping works in place and File is const, so it is done on a copy.
                std::vector<u8> Data = F.Data;
                if (bSwapped && F.Text < File.Strings.size())
                    tool_FieldsSwapData(File.Strings[F.Text], Data);
                Out.insert(Out.end(), Data.begin(), Data.end());
            }
        }
        Out.insert(Out.end(), H.Tail.begin(), H.Tail.end());
    }
    Out.insert(Out.end(), File.Tail.begin(), File.Tail.end());
    return Out;
}

// Writes indexes and sizes beside the readable texts. Reading back goes by the index, so a blank
// text for a bad index or for bytes outside ASCII loses nothing. Reserved words appear when not
// zero, tails when not empty.
nlohmann::ordered_json tool_FieldsToJson(const tool_fields_file& File)
{
    using json = nlohmann::ordered_json;
    auto StringOf = [&](u32 i) { return i < File.Strings.size() ? File.Strings[i] : std::string(); };
    json J;
    J["format"] = "dumkin binary fields";
    J["byte_order"] = File.bSwapped ? "swapped" : "little";
    if (File.Reserved)
        J["reserved"] = File.Reserved;
    json Strings = json::array();
    for (const std::string& s : File.Strings)
    {
        if (fields_IsPlainText(s))
            Strings.push_back(s);
        else
            Strings.push_back(json{{"hex", tool_HexEncode(std::vector<u8>(s.begin(), s.end()))}});
    }
    J["strings"] = Strings;
    if (File.bHasCounts)
    {
        J["string_count"] = File.StringCount;
        J["string_bytes"] = File.StringBytes;
    }
    json Headers = json::array();
    for (const tool_fields_header& H : File.Headers)
    {
        json JH;
        JH["name"] = fields_IsPlainText(StringOf(H.Name)) ? StringOf(H.Name) : std::string();
        JH["string"] = H.Name;
        JH["value"] = H.Value;
        JH["next"] = H.Next;
        if (H.Reserved)
            JH["reserved"] = H.Reserved;
        json Records = json::array();
        for (const tool_fields_record& Rec : H.Records)
        {
            json JR = json::object();
            if (Rec.Reserved)
                JR["reserved"] = Rec.Reserved;
            if (Rec.bRaw)
            {
                JR["hex"] = tool_HexEncode(Rec.Raw);
                Records.push_back(JR);
                continue;
            }
            json Fields = json::array();
            for (const tool_fields_field& F : Rec.Fields)
            {
                json JF;
                std::string Text = StringOf(F.Text);
                JF["text"] = fields_IsPlainText(Text) ? Text : std::string();
                JF["string"] = F.Text;
                JF["size"] = F.Data.size();
                json Values;
                // The index test matters even though StringOf copes with a bad one: its empty text
                // has no letters, so a field without data would pass as an empty list of values.
                if (F.Text < File.Strings.size() && tool_FieldsDecode(Text, F.Data, Values))
                    JF["value"] = Values;
                else
                    JF["hex"] = tool_HexEncode(F.Data);
                Fields.push_back(JF);
            }
            JR["fields"] = Fields;
            Records.push_back(JR);
        }
        JH["records"] = Records;
        if (!H.Tail.empty())
            JH["tail"] = tool_HexEncode(H.Tail);
        Headers.push_back(JH);
    }
    J["headers"] = Headers;
    if (!File.Tail.empty())
        J["tail"] = tool_HexEncode(File.Tail);
    return J;
}

namespace
{
// Has three outcomes: true with Value set, false with Error untouched when the key is absent, and
// false with Error set for a bad value. Callers tell the last two apart by Error, so it must be
// empty on entry. An absent key leaves Value as it was.
bool fields_GetU32(const nlohmann::ordered_json& J, const char* pKey, u32& Value, std::string& Error)
{
    if (!J.contains(pKey))
        return false;
    const nlohmann::ordered_json& V = J[pKey];
    // An unsigned number too large for s64 comes out negative, so the first comparison refuses it
    // as well.
    if (!V.is_number_integer() || V.get<s64>() < 0 || V.get<s64>() > 0xFFFFFFFFLL)
    {
        Error = std::string("'") + pKey + "' must be an integer from 0 to 4294967295";
        return false;
    }
    Value = static_cast<u32>(V.get<s64>());
    return true;
}

// The key must exist: operator[] on a const JSON object does not add a missing one. Callers check
// with contains first.
bool fields_GetHex(const nlohmann::ordered_json& J, const char* pKey, std::vector<u8>& Bytes, std::string& Error)
{
    if (!J[pKey].is_string() || !tool_HexDecode(J[pKey].get<std::string>(), Bytes))
    {
        Error = std::string("'") + pKey + "' must be a string of hexadecimal byte pairs";
        return false;
    }
    return true;
}

// The string index of an entry: "string" when given, else its "text" (or
// "name") looked up in (or added to) the table.
bool fields_GetIndex(const nlohmann::ordered_json& J, const char* pTextKey, tool_fields_file& File, u32& Index,
                     std::string& Error)
{
    if (fields_GetU32(J, "string", Index, Error))
        return true;
    // An absent 'string' leads on to the text, but a bad one must not be hidden by it.
    if (!Error.empty())
        return false;
    if (!J.contains(pTextKey) || !J[pTextKey].is_string())
    {
        Error = std::string("entry needs 'string' or '") + pTextKey + "'";
        return false;
    }
    Index = File.Intern(J[pTextKey].get<std::string>());
    return true;
}
} // namespace

// Builds the model from the JSON of tool_FieldsToJson or from a shorter form written by hand, in
// which indexes, sizes and offsets may be left out. On false File may be partly filled.
bool tool_FieldsFromJson(const nlohmann::ordered_json& J, tool_fields_file& File, std::string& Error)
{
    File = tool_fields_file();
    // fields_GetU32 reports through Error whether a missing result is a mistake, so text left from
    // an earlier call would make an absent key look like a bad one.
    Error.clear();
    if (!J.is_object() || !J.contains("strings") || !J["strings"].is_array() || !J.contains("headers") ||
        !J["headers"].is_array())
    {
        Error = "expected an object with 'strings' and 'headers' arrays";
        return false;
    }
    if (J.contains("byte_order"))
    {
        if (J["byte_order"] == "swapped")
            File.bSwapped = true;
        else if (J["byte_order"] != "little")
        {
            Error = "'byte_order' must be \"little\" or \"swapped\"";
            return false;
        }
    }
    if (!fields_GetU32(J, "reserved", File.Reserved, Error) && !Error.empty())
        return false;
    // Either key is enough to make tool_FieldsBuild write both stored counts instead of counting
    // the strings.
    if (J.contains("string_count") || J.contains("string_bytes"))
    {
        File.bHasCounts = true;
        if ((!fields_GetU32(J, "string_count", File.StringCount, Error) && !Error.empty()) ||
            (!fields_GetU32(J, "string_bytes", File.StringBytes, Error) && !Error.empty()))
            return false;
    }
    // The table is loaded before the headers, which refer to it. Strings are appended without
    // Intern, since merging duplicates would shift the positions that the 'string' indexes name.
    for (const auto& S : J["strings"])
    {
        if (S.is_string())
            File.Strings.push_back(S.get<std::string>());
        else if (S.is_object() && S.contains("hex"))
        {
            std::vector<u8> Bytes;
            if (!fields_GetHex(S, "hex", Bytes, Error))
                return false;
            File.Strings.emplace_back(Bytes.begin(), Bytes.end());
        }
        else
        {
            Error = "each string must be a text or {\"hex\": ...}";
            return false;
        }
    }
    for (const auto& JH : J["headers"])
    {
        tool_fields_header H;
        // fields_GetIndex sets Error whenever it fails, so an empty Error here means that JH is no
        // object.
        if (!JH.is_object() || !fields_GetIndex(JH, "name", File, H.Name, Error))
            return Error.empty() ? (Error = "each header must be an object", false) : false;
        if (!fields_GetU32(JH, "value", H.Value, Error) && !Error.empty())
            return false;
        // Without 'next' the flag stays false and tool_FieldsBuild works out the offset. Take the
        // key out of the JSON when an edit changes the size of a block.
        H.bHasNext = fields_GetU32(JH, "next", H.Next, Error);
        if (!Error.empty())
            return false;
        if (!fields_GetU32(JH, "reserved", H.Reserved, Error) && !Error.empty())
            return false;
        if (JH.contains("tail") && !fields_GetHex(JH, "tail", H.Tail, Error))
            return false;
        if (JH.contains("records"))
        {
            if (!JH["records"].is_array())
                return Error = "'records' must be an array", false;
            for (const auto& JR : JH["records"])
            {
                tool_fields_record Rec;
                if (!JR.is_object())
                    return Error = "each record must be an object", false;
                if (!fields_GetU32(JR, "reserved", Rec.Reserved, Error) && !Error.empty())
                    return false;
                // 'hex' wins over 'fields'. A record with neither is valid and comes out with a
                // size of zero.
                if (JR.contains("hex"))
                {
                    Rec.bRaw = true;
                    if (!fields_GetHex(JR, "hex", Rec.Raw, Error))
                        return false;
                }
                else if (JR.contains("fields"))
                {
                    if (!JR["fields"].is_array())
                        return Error = "'fields' must be an array", false;
                    for (const auto& JF : JR["fields"])
                    {
                        tool_fields_field F;
                        if (!JF.is_object() || !fields_GetIndex(JF, "text", File, F.Text, Error))
                            return Error.empty() ? (Error = "each field must be an object", false) : false;
                        // Looked up again because the index may come from 'string', or from a text
                        // just added to the table. An index outside the table gives an empty text,
                        // for which 'hex' can still supply the data.
                        std::string Text = F.Text < File.Strings.size() ? File.Strings[F.Text] : std::string();
                        if (JF.contains("hex"))
                        {
                            if (!fields_GetHex(JF, "hex", F.Data, Error))
                                return false;
                        }
                        else if (!tool_FieldsEncode(Text, JF.contains("value") ? JF["value"] : nlohmann::ordered_json(),
                                                    F.Data, Error))
                            return false;
                        u32 Size;
                        // 'size' is a check and may be left out. If a string value grows from 27
                        // to 28 characters its data goes from 32 to 64 bytes, and an old size of
                        // 32 is refused.
                        if (fields_GetU32(JF, "size", Size, Error) && Size != F.Data.size())
                            return Error = "field " + Text + ": 'size' " + std::to_string(Size) + " but the value takes " +
                                           std::to_string(F.Data.size()) + " bytes",
                                   false;
                        // Reached with Error set when 'size' is there but is no valid number.
                        if (!Error.empty())
                            return false;
                        Rec.Fields.push_back(std::move(F));
                    }
                }
                H.Records.push_back(std::move(Rec));
            }
        }
        File.Headers.push_back(std::move(H));
    }
    if (J.contains("tail") && (!J["tail"].is_string() || !tool_HexDecode(J["tail"].get<std::string>(), File.Tail)))
    {
        Error = "\"tail\" must be hex digits";
        return false;
    }
    return true;
}

// Listing for people to read, with no way back. Data is shown as values if tool_FieldsDecode
// accepts it and as hex if not, just as in the JSON form.
std::string tool_FieldsToText(const tool_fields_file& File)
{
    std::string Out;
    char Line[512];
    auto StringOf = [&](u32 i) { return i < File.Strings.size() ? File.Strings[i] : std::string("<bad index>"); };
    std::snprintf(Line, sizeof(Line), "byte order %s, %zu strings, %zu headers\n", File.bSwapped ? "swapped" : "little",
                  File.Strings.size(), File.Headers.size());
    Out += Line;
    for (const tool_fields_header& H : File.Headers)
    {
        std::snprintf(Line, sizeof(Line), "header %s value %u next %u\n", StringOf(H.Name).c_str(), H.Value, H.Next);
        Out += Line;
        for (size_t r = 0; r < H.Records.size(); ++r)
        {
            const tool_fields_record& Rec = H.Records[r];
            if (Rec.bRaw)
            {
                Out += "  record " + std::to_string(r) + " (raw " + std::to_string(Rec.Raw.size()) +
                       " bytes) " + tool_HexEncode(Rec.Raw) + "\n";
                continue;
            }
            Out += "  record " + std::to_string(r) + " (" + std::to_string(Rec.Fields.size()) + " fields)\n";
            for (const tool_fields_field& F : Rec.Fields)
            {
                std::string Text = StringOf(F.Text);
                nlohmann::ordered_json Values;
                // dump throws on text that is not valid UTF-8; tool_FieldsDecode lets only ASCII
                // strings through, so that cannot happen here.
                std::string Shown = F.Text < File.Strings.size() && tool_FieldsDecode(Text, F.Data, Values)
                                        ? Values.dump()
                                        : "hex " + tool_HexEncode(F.Data);
                Out += "    " + Text + "  size " + std::to_string(F.Data.size()) + "  " + Shown + "\n";
            }
        }
        if (!H.Tail.empty())
            Out += "  tail " + tool_HexEncode(H.Tail) + "\n";
    }
    if (!File.Tail.empty())
        Out += "tail " + tool_HexEncode(File.Tail) + "\n";
    return Out;
}

namespace
{
// Keeps the first line the engine logs while alive (the reader's reason).
struct fields_check_capture
{
    // Saves the current sink before replacing it, and starts with no text, since the text outlives
    // each capture.
    fields_check_capture() : pPrevious(q_GetDebugSink())
    {
        Text().clear();
        // The sink is a plain function pointer, so the lambda can capture nothing and reaches the
        // text through a static function. Two captures alive at once would therefore share one
        // text.
        q_SetDebugSink([](const char* p) {
            if (Text().empty())
                Text() = p;
        });
    }
    // Puts the earlier sink back on every way out of the scope, including early returns.
    ~fields_check_capture() { q_SetDebugSink(pPrevious); }
    static std::string& Text()
    {
        static std::string s_Text;
        return s_Text;
    }
    q_debug_sink_fn pPrevious;
};

// "bin_in: FILE: reason\n" -> "reason".
std::string fields_CheckReason(const std::string& Line, const std::string& Path)
{
    std::string r = Line;
    const std::string Prefix = "bin_in: ";
    if (r.compare(0, Prefix.size(), Prefix) == 0)
    {
        r.erase(0, Prefix.size());
        const size_t At = r.find(": ");
        // The name is removed only if it matches the end of Path, so it may be logged with or
        // without its directories. A reason that itself contains ": " is left whole when what
        // comes before is not the file name.
        if (At != std::string::npos && Path.size() >= At && Path.compare(Path.size() - At, At, r, 0, At) == 0)
            r.erase(0, At + 2);
    }
    while (!r.empty() && (r.back() == '\n' || r.back() == '\r'))
        r.pop_back();
    return r.empty() ? std::string("refused") : r;
}

// Runs the game's reader over the file at Path while following the same chain in Image, which must
// hold the same bytes in little-endian order. Image supplies the offsets and block limits, and the
// reader judges each header and record.
bool fields_CheckImage(const std::vector<u8>& Image, const std::string& Path, std::string& Reason)
{
    // Declared before In, so it is in place for the reader's first message and is taken down after
    // In is gone.
    fields_check_capture Capture;
    // The reader's own message, if there is one, takes precedence over the text passed in.
    auto Refuse = [&](const std::string& Why) {
        Reason = Capture.Text().empty() ? Why : fields_CheckReason(Capture.Text(), Path);
        return false;
    };
    bin_in In;
    if (!In.OpenFile(Path.c_str()))
        return Refuse("the reader cannot open it");
    const size_t Size = Image.size();
    // The word at 12 is the length of the string table, so this is the offset of the first header.
    size_t At = 16 + fields_GetLE(Image.data() + 12);
    // Records of each block, for the check that a header announces no more
    // records than follow it in the file (a sub-list's block may carry the
    // rest of its parent's records).
    std::vector<std::pair<size_t, u32>> Blocks; // header offset, value
    std::vector<size_t> RecordsIn;
    while (In.ReadHeader())
    {
        const u32 Next = fields_GetLE(Image.data() + At + 8);
        const size_t End = Next ? Next : Size;
        size_t Pos = At + 16;
        size_t Count = 0;
        while (Pos + 8 <= End || (!Next && Pos < End))
        {
            // The last block ends with the file: there the reader's own
            // checks speak (also for fewer than 8 bytes left).
            const u32 RecordSize = Pos + 4 <= End ? fields_GetLE(Image.data() + Pos) : 0;
            if (Next && RecordSize > End - Pos - 8)
                return Refuse("record at " + std::to_string(Pos) + " of " + std::to_string(RecordSize) +
                              " bytes runs past its header's block, which ends at " + std::to_string(End));
            // Each record is sought by its stored size, so the walk does not depend on where the
            // reader stopped after the last one.
            In.FileSeek(static_cast<s32>(Pos));
            if (!In.ReadFields())
                return Refuse("record at " + std::to_string(Pos) + " is refused");
            Pos += 8 + RecordSize;
            Count++;
        }
        Blocks.push_back({At, static_cast<u32>(In.GetHeaderValue())});
        RecordsIn.push_back(Count);
        if (!Next)
            break;
        At = Next;
    }
    // ReadHeader may have ended the loop because of an error, and a message may come from a call
    // that succeeded. Any logged line counts as a refusal, and the empty text is not used since
    // the log is not empty.
    if (!Capture.Text().empty())
        return Refuse("");
    // Adds up from the last block back, so Following covers this block and all later ones. With
    // blocks of 1 and 2 records the first header may announce up to 3, the second up to 2.
    size_t Following = 0;
    for (size_t i = Blocks.size(); i-- > 0;)
    {
        Following += RecordsIn[i];
        if (Blocks[i].second > Following)
            return Refuse("header at " + std::to_string(Blocks[i].first) + " announces " +
                          std::to_string(Blocks[i].second) + " records; " + std::to_string(Following) +
                          " follow it in the file");
    }
    return true;
}
} // namespace

// Tells whether the game's own reader accepts the image, with the cause in Reason if not.
bool tool_FieldsCheck(const std::vector<u8>& Image, std::string& Reason)
{
    Reason.clear();
    std::vector<u8> Native = Image;
    // fields_CheckImage reads its words little-endian, so an image of the other order is parsed
    // and rebuilt first. If parsing fails, its error becomes the reason.
    if (Image.size() >= 4 && fields_GetLE(Image.data()) == FIELDS_MAGIC_SWAPPED)
    {
        tool_fields_file File;
        if (!tool_FieldsParse(Image.data(), Image.size(), File, Reason))
            return false;
        Native = tool_FieldsBuild(File, false);
    }
    // The reader opens files by name: the image goes to a temporary file.
    char Path[] = "/tmp/dumkin-fields-check-XXXXXX";
    const int Fd = mkstemp(Path);
    if (Fd < 0)
    {
        Reason = "cannot create a temporary file";
        return false;
    }
    size_t Written = 0;
    // write may take fewer bytes than offered, so it is repeated until all are out. An error ends
    // the loop, and the comparison of sizes below notices it.
    while (Written < Native.size())
    {
        const ssize_t n = write(Fd, Native.data() + Written, Native.size() - Written);
        if (n <= 0)
            break;
        Written += static_cast<size_t>(n);
    }
    close(Fd);
    bool bOk = false;
    if (Written != Native.size())
        Reason = "cannot write a temporary file";
    else
        bOk = fields_CheckImage(Native, Path, Reason);
    // Reached whether the write and the check succeeded or not, so no file is left behind.
    unlink(Path);
    return bOk;
}

// Replaces the data of one field in the first record of the first header that has this name and
// any records. Names are compared exactly, with case. Data must be little-endian, as the model
// keeps it. Image changes only on success.
bool tool_FieldsSetFirst(std::vector<u8>& Image, const std::string& Header, const std::string& FieldText,
                         const std::vector<u8>& Data, std::string& Error)
{
    tool_fields_file F;
    if (!tool_FieldsParse(Image.data(), Image.size(), F, Error))
        return false;
    for (tool_fields_header& H : F.Headers)
    {
        if (F.Strings[H.Name] != Header || H.Records.empty())
            continue;
        for (tool_fields_field& Fd : H.Records[0].Fields)
        {
            if (F.Strings[Fd.Text] != FieldText)
                continue;
            // The size must stay the same because the parsed headers keep their stored offsets;
            // longer data would push later blocks away from where those offsets point.
            if (Fd.Data.size() != Data.size())
            {
                Error = "field " + FieldText + " holds " + std::to_string(Fd.Data.size()) + " bytes, not " +
                        std::to_string(Data.size());
                return false;
            }
            Fd.Data = Data;
            // The new image is little-endian even if the old one was swapped.
            Image = tool_FieldsBuild(F, false);
            return true;
        }
        // Later headers of the same name are not tried once one with records lacks the field.
        break;
    }
    Error = "no field " + FieldText + " in the first record under " + Header;
    return false;
}
