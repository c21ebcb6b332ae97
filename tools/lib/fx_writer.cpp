// ".fxo" writer, reader and JSON form. The JSON names every word of the
// known record types; words it cannot name are kept raw, so dump then build
// gives the same bytes.

#include "fx_writer.h"

#include "tool_fields.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

using json = nlohmann::ordered_json;

// Writing past the end grows the record with zero words, so any index may be set in any order.
// Setting index Words.size() appends one word, which is how tool_FxController adds its keys.
void tool_fx_record::SetU(size_t i, u32 v)
{
    if (Words.size() <= i)
        Words.resize(i + 1, 0);
    Words[i] = v;
}

// The float goes in as its bit pattern, not as a converted number: 1.0f is stored as 0x3F800000.
void tool_fx_record::SetF(size_t i, f32 v)
{
    u32 u;
    std::memcpy(&u, &v, 4);
    SetU(i, u);
}

// Unlike the setters this never grows the record: a word past the end reads as 0.
f32 tool_fx_record::F(size_t i) const
{
    f32 f = 0;
    if (i < Words.size())
        std::memcpy(&f, &Words[i], 4);
    return f;
}

// Builds the layout that fxw_ControllerNamed recognises: nine header words, then the key times,
// then the key values output by output. Words 0 and 1 stay zero here; tool_FxWrite puts the record
// length in word 0. The size of KeyData is not checked, so the caller must pass Outputs * keys
// values for "LINEAR KEY" and twice that for "SMOOTH KEY". Three outputs with two linear keys make
// 9 + 2 + 6 = 17 words.
tool_fx_record tool_FxController(const char* pType, s32 Outputs, s32 Before, s32 After, f32 Start, f32 End,
                                 s32 FirstOutput, const std::vector<f32>& KeyTimes, const std::vector<f32>& KeyData)
{
    tool_fx_record R;
    R.Type = pType;
    R.Words.assign(9, 0);
    R.SetS(2, Outputs);
    R.SetS(3, Before);
    R.SetS(4, After);
    R.SetF(5, Start);
    R.SetF(6, End);
    R.SetS(7, FirstOutput);
    R.SetS(8, static_cast<s32>(KeyTimes.size()));
    for (f32 t : KeyTimes)
        R.SetF(R.Words.size(), t);
    for (f32 v : KeyData)
        R.SetF(R.Words.size(), v);
    return R;
}

// Gives an element with neutral settings. The 33 words shared by the element types are the
// minimum, so a smaller Words is raised to 33; words from 33 on belong to the type and start at
// zero.
tool_fx_record tool_FxElement(const char* pType, size_t Words, f32 End)
{
    tool_fx_record R;
    R.Type = pType;
    R.Words.assign(Words < 33 ? 33 : Words, 0);
    R.SetS(2, 1);
    // Words 4 to 16 bind the 13 parameters, and -1 means not bound; fxw_Element leaves such
    // entries out of its "bindings".
    for (s32 i = 0; i < 13; i++)
        R.SetS(4 + i, -1);
    // The order is that of s_FxwParams: scale 1, rotation and position 0, colour and alpha 1. They
    // land in words 17 to 29.
    const f32 Constants[13] = {1, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
    for (s32 i = 0; i < 13; i++)
        R.SetF(17 + i, Constants[i]);
    R.SetF(30, 0);
    R.SetF(31, End);
    R.SetS(32, 0);
    return R;
}

// An emitter with one key needs 51 words: 49 up to and including the key count in word 48, then a
// colour and a size. With one element and one texture pair the tables take 1 + 2 = 3 words, so
// tool_FxWrite gives a block of 13 + 3 + 51 = 67 words.
std::vector<u8> tool_FxTestEmitter(const char* pType, f32 End, s32 Particles, f32 Life)
{
    tool_fx_record R = tool_FxElement(pType, 51, End);
    R.SetS(34, Particles);
    R.SetF(35, Life);
    R.SetS(48, 1);
    R.SetU(49, 0xFFFFFFFFu);
    R.SetF(50, 10.0f);
    tool_fx_file F;
    F.Elements = {R};
    F.Textures.emplace_back("none.qbmp", "");
    return tool_FxWrite(F);
}

// Shifting the bytes out keeps the file little-endian on any host: 0x12345678 becomes 78 56 34 12.
static void fxw_Put(std::vector<u8>& Out, u32 v)
{
    for (s32 i = 0; i < 4; i++)
        Out.push_back(static_cast<u8>(v >> (8 * i)));
}

// A name of the string section as JSON: plain text, or {"hex": ...} when it
// holds bytes that JSON text would not carry exactly.
static nlohmann::ordered_json fxw_NameJson(const std::string& s)
{
    // One byte outside 0x20 to 0x7E turns the whole name into hex, not just that byte: "a"
    // followed by a line feed gives {"hex": "610a"}.
    for (char c : s)
        if (static_cast<u8>(c) < 0x20 || static_cast<u8>(c) > 0x7E)
        {
            static const char* s_Digits = "0123456789abcdef";
            std::string Hex;
            for (char b : s)
                Hex += s_Digits[static_cast<u8>(b) >> 4], Hex += s_Digits[static_cast<u8>(b) & 15];
            return nlohmann::ordered_json{{"hex", Hex}};
        }
    return s;
}

static bool fxw_NameFromJson(const nlohmann::ordered_json& j, std::string& Out)
{
    if (j.is_string())
        return Out = j.get<std::string>(), true;
    if (!j.is_object() || !j.contains("hex") || !j["hex"].is_string())
        return false;
    std::vector<u8> Bytes;
    if (!tool_HexDecode(j["hex"].get<std::string>(), Bytes))
        return false;
    Out.assign(Bytes.begin(), Bytes.end());
    return Out.find('\0') == std::string::npos; // names end at their zero byte
}

// Builds the word block first, then the string section, because both start with a length known
// only at the end. The lengths and counts come from the lists, so a caller may add or drop records
// without updating anything else.
std::vector<u8> tool_FxWrite(const tool_fx_file& F)
{
    const size_t C = F.Controllers.size(), E = F.Elements.size(), T = F.Textures.size();
    // The leading 0 holds the place of the block length. These six words and the seven run-time
    // words make the 13-word header that tool_FxRead expects.
    std::vector<u32> W = {0, F.Flags, F.ValueCount, u32(C), u32(E), u32(T)};
    for (u32 w : F.RunTime)
        W.push_back(w);
    // The table area must have exactly one word per record and two per texture, since the reader
    // finds the first record from the counts. Missing words become zero and surplus ones are
    // dropped, so a file built from scratch can leave Tables empty.
    for (size_t i = 0; i < C + E + 2 * T; i++)
        W.push_back(i < F.Tables.size() ? F.Tables[i] : 0);
    for (const auto* pList : {&F.Controllers, &F.Elements})
        for (const tool_fx_record& R : *pList)
        {
            size_t Start = W.size();
            W.insert(W.end(), R.Words.begin(), R.Words.end());
            // A record without words still gets one, so its length is at least 1; tool_FxRead
            // refuses a length of 0.
            if (R.Words.empty())
                W.push_back(0);
            // Word 0 of a record is its length in words, itself included. It is always recomputed,
            // so whatever the caller left in Words[0] does not matter.
            W[Start] = static_cast<u32>(W.size() - Start);
        }
    W.insert(W.end(), F.BlockTail.begin(), F.BlockTail.end());
    // The block length counts its own word but not the "FX02" tag.
    W[0] = static_cast<u32>(W.size());
    std::vector<u8> Out = {'F', 'X', '0', '2'};
    for (u32 w : W)
        fxw_Put(Out, w);
    std::vector<u8> S;
    auto Str = [&](const std::string& s) {
        S.insert(S.end(), s.begin(), s.end());
        S.push_back(0);
    };
    // Strings carry no index: the reader hands them out by position, so controllers, elements and
    // texture pairs must be written in this order.
    for (const auto& R : F.Controllers)
        Str(R.Type);
    for (const auto& R : F.Elements)
        Str(R.Type);
    for (const auto& t : F.Textures)
        Str(t.first), Str(t.second);
    S.insert(S.end(), F.StringTail.begin(), F.StringTail.end());
    // The section length covers StringTail but not FileTail, which is how the reader tells the two
    // apart.
    fxw_Put(Out, static_cast<u32>(S.size()));
    Out.insert(Out.end(), S.begin(), S.end());
    Out.insert(Out.end(), F.FileTail.begin(), F.FileTail.end());
    return Out;
}

// Fails with a short reason in Error at the first length that does not fit. F is cleared at the
// start and filled along the way, so after a failure it may hold part of the file.
bool tool_FxRead(const u8* p, size_t Size, tool_fx_file& F, std::string& Error)
{
    F = tool_fx_file{};
    auto Word = [&](size_t Off) {
        return u32(p[Off]) | u32(p[Off + 1]) << 8 | u32(p[Off + 2]) << 16 | u32(p[Off + 3]) << 24;
    };
    if (Size < 8 || std::memcmp(p, "FX02", 4) != 0)
        return Error = "not an FX02 file", false;
    const u32 N = Word(4);
    // The block needs its 13 header words and must fit in the bytes after the tag. This check also
    // keeps the later Size - Off from wrapping below zero.
    if (N < 13 || (Size - 4) / 4 < N)
        return Error = "block length", false;
    std::vector<u32> W(N);
    for (u32 i = 0; i < N; i++)
        W[i] = Word(4 + 4 * size_t(i));
    F.Flags = W[1];
    F.ValueCount = W[2];
    // The counts come straight from the file, so they are widened to 64 bits; in 32 bits the sum
    // for Pos could wrap and pass the check against N.
    const u64 C = W[3], E = W[4], T = W[5];
    for (s32 i = 0; i < 7; i++)
        F.RunTime[i] = W[6 + i];
    u64 Pos = 13 + C + E + 2 * T;
    if (Pos > N)
        return Error = "tables past the block", false;
    F.Tables.assign(W.begin() + 13, W.begin() + static_cast<long>(Pos));
    for (u64 i = 0; i < C + E; i++)
    {
        // A length of 0 would leave Pos where it is, and one larger than N - Pos would run out of
        // the block. Testing Pos >= N first keeps both the read of W[Pos] and the subtraction in
        // range.
        if (Pos >= N || W[Pos] < 1 || W[Pos] > N - Pos)
            return Error = "record length", false;
        tool_fx_record R;
        R.Words.assign(W.begin() + static_cast<long>(Pos), W.begin() + static_cast<long>(Pos + W[Pos]));
        (i < C ? F.Controllers : F.Elements).push_back(std::move(R));
        Pos += W[Pos];
    }
    // Words left after the last record go back to the same place in tool_FxWrite, which keeps an
    // unchanged file identical.
    F.BlockTail.assign(W.begin() + static_cast<long>(Pos), W.end());
    size_t Off = 4 + 4 * size_t(N);
    if (Size - Off < 4)
        return Error = "string section length missing", false;
    const u32 S = Word(Off);
    Off += 4;
    if (Size - Off < S)
        return Error = "string section past the end", false;
    const u8* s = p + Off;
    size_t At = 0;
    // Takes the next zero-terminated string and moves At past its zero byte. The search stops at
    // the section end, so a string without a terminator fails instead of running into the bytes
    // behind it; At never exceeds S.
    auto Next = [&](std::string& Out) {
        const void* z = std::memchr(s + At, 0, S - At);
        if (!z)
            return false;
        size_t n = static_cast<const u8*>(z) - (s + At);
        Out.assign(reinterpret_cast<const char*>(s + At), n);
        At += n + 1;
        return true;
    };
    for (auto& R : F.Controllers)
        if (!Next(R.Type))
            return Error = "controller type names missing", false;
    for (auto& R : F.Elements)
        if (!Next(R.Type))
            return Error = "element type names missing", false;
    for (u64 j = 0; j < T; j++)
    {
        std::string a, b;
        if (!Next(a) || !Next(b))
            return Error = "texture names missing", false;
        F.Textures.emplace_back(a, b);
    }
    F.StringTail.assign(s + At, s + S);
    // The game reads nothing after the string section: kept for the rewrite.
    F.FileTail.assign(p + Off + S, p + Size);
    return true;
}

// ---- JSON --------------------------------------------------------------------------------

namespace
{
// Decides how a word looks in JSON. FXW_COLOR and FXW_HEX are handled alike, both as "0x%08X"
// text.
enum fxw_kind
{
    FXW_FLOAT,
    FXW_INT,
    FXW_COLOR,
    FXW_HEX
};

// Index counts from the start of the record, with the length as word 0.
struct fxw_word
{
    s32 Index;
    const char* pName;
    fxw_kind Kind;
};

// Together with the length, the type word, the bindings (4 to 16) and the constants (17 to 29),
// these cover words 0 to 32 completely.
const fxw_word s_FxwCommon[] = {{2, "depth_test", FXW_INT}, {3, "blend", FXW_INT}, {30, "start", FXW_FLOAT},
                                {31, "end", FXW_FLOAT},     {32, "texture", FXW_INT}};
// Entry i names both the binding in word 4 + i and the constant in word 17 + i; "x" is entry 6, so
// words 10 and 23. The order must match Constants in tool_FxElement.
const char* const s_FxwParams[13] = {"scale_x", "scale_y", "scale_z", "pitch", "yaw", "roll", "x", "y", "z",
                                     "red",     "green",   "blue",    "alpha"};
// A type table must cover each index from 33 up to its last one. fxw_Element puts only words after
// the last index into "extra", so a gap would lose a word; "word36" and "word47" are listed for
// that reason. The key count in word 48 is not here because it follows from the "keys" list. The
// first entry's name also tells fxw_ElementFrom whether the named form was used.
const fxw_word s_FxwEmitter[] = {
    {33, "flags", FXW_HEX},        {34, "max_particles", FXW_INT}, {35, "life", FXW_FLOAT},
    {36, "word36", FXW_HEX},       {37, "spin_min", FXW_FLOAT},    {38, "spin_max", FXW_FLOAT},
    {39, "velocity_min_x", FXW_FLOAT}, {40, "velocity_min_y", FXW_FLOAT}, {41, "velocity_min_z", FXW_FLOAT},
    {42, "velocity_max_x", FXW_FLOAT}, {43, "velocity_max_y", FXW_FLOAT}, {44, "velocity_max_z", FXW_FLOAT},
    {45, "gravity", FXW_FLOAT},    {46, "acceleration", FXW_FLOAT}, {47, "word47", FXW_HEX}};
const fxw_word s_FxwSprite[] = {{33, "view_offset", FXW_FLOAT}};
const fxw_word s_FxwPlane[] = {{33, "tiling_u", FXW_FLOAT}, {34, "tiling_v", FXW_FLOAT}, {35, "scroll_u", FXW_FLOAT},
                               {36, "scroll_v", FXW_FLOAT}};
const fxw_word s_FxwShock[] = {{33, "planar", FXW_INT},       {34, "tiling_u", FXW_FLOAT}, {35, "tiling_v", FXW_FLOAT},
                               {36, "scroll_u", FXW_FLOAT},   {37, "scroll_v", FXW_FLOAT}, {38, "ridge", FXW_FLOAT},
                               {39, "segments", FXW_INT},     {40, "band_width", FXW_FLOAT},
                               {41, "ridge_inset", FXW_FLOAT}, {42, "flat", FXW_INT},     {43, "inner_color", FXW_COLOR},
                               {44, "outer_color", FXW_COLOR}};
const fxw_word s_FxwCyl[] = {{33, "planar", FXW_INT},       {34, "tiling_u", FXW_FLOAT},     {35, "tiling_v", FXW_FLOAT},
                             {36, "scroll_u", FXW_FLOAT},   {37, "scroll_v", FXW_FLOAT},     {38, "segments", FXW_INT},
                             {39, "top_diameter", FXW_FLOAT}, {40, "bottom_diameter", FXW_FLOAT},
                             {41, "top_color", FXW_COLOR},  {42, "bottom_color", FXW_COLOR}};
const fxw_word s_FxwSphere[] = {{33, "planar", FXW_INT},     {34, "tiling_u", FXW_FLOAT}, {35, "tiling_v", FXW_FLOAT},
                                {36, "scroll_u", FXW_FLOAT}, {37, "scroll_v", FXW_FLOAT}, {38, "slices", FXW_INT},
                                {39, "stacks", FXW_INT},     {40, "band_top", FXW_FLOAT}, {41, "band_bottom", FXW_FLOAT},
                                {42, "top_color", FXW_COLOR}, {43, "bottom_color", FXW_COLOR}};

// The type after the last "~" names the word table.
const char* fxw_BaseType(const std::string& Type)
{
    size_t p = Type.rfind('~');
    return Type.c_str() + (p == std::string::npos ? 0 : p + 1);
}

// Matches without regard to case. An unknown type gives a null table and a count of 0, and callers
// then keep the words from 33 on raw. Callers also compare the returned pointer with s_FxwEmitter
// to spot the one type that has keys.
void fxw_TypeTable(const std::string& Type, const fxw_word*& pTable, size_t& Count)
{
    const char* b = fxw_BaseType(Type);
    pTable = nullptr;
    Count = 0;
#define FXW_T(name, t)                          \
    if (strcasecmp(b, name) == 0)               \
    {                                           \
        pTable = t;                             \
        Count = sizeof(t) / sizeof(t[0]);       \
        return;                                 \
    }
    FXW_T("SPEMITTER", s_FxwEmitter)
    FXW_T("SPRITE", s_FxwSprite)
    FXW_T("PLANE", s_FxwPlane)
    FXW_T("SHOCKWAVE", s_FxwShock)
    FXW_T("CYLINDER", s_FxwCyl)
    FXW_T("SPHERE", s_FxwSphere)
#undef FXW_T
}

json fxw_Float(u32 w)
{
    f32 f;
    std::memcpy(&f, &w, 4);
    // JSON has no infinity or NaN, so such a word travels as its bits: 0x7F800000 becomes {"bits":
    // 2139095040}. Finite values widen to double without loss, so fxw_GetFloat gets the same bits
    // back.
    if (!std::isfinite(f))
        return json{{"bits", w}};
    return static_cast<double>(f);
}

bool fxw_GetFloat(const json& j, u32& w)
{
    if (j.is_object() && j.contains("bits") && j["bits"].is_number_unsigned())
        return w = j["bits"].get<u32>(), true;
    if (!j.is_number())
        return false;
    f32 f = static_cast<f32>(j.get<double>());
    std::memcpy(&w, &f, 4);
    return true;
}

std::string fxw_Hex(u32 w)
{
    char b[16];
    std::snprintf(b, sizeof(b), "0x%08X", w);
    return b;
}

bool fxw_GetHex(const json& j, u32& w)
{
    // Plain integers are accepted as well as text, and a negative one wraps to its 32-bit pattern,
    // so -1 gives 0xFFFFFFFF.
    if (j.is_number_integer())
        return w = static_cast<u32>(j.get<s64>()), true;
    if (!j.is_string())
        return false;
    std::string s = j.get<std::string>();
    char* pEnd = nullptr;
    unsigned long v = std::strtoul(s.c_str(), &pEnd, 16);
    // The whole string must be hex digits, with or without "0x"; text left over after the number
    // is an error.
    if (s.empty() || *pEnd)
        return false;
    w = static_cast<u32>(v);
    return true;
}

json fxw_Value(u32 w, fxw_kind k)
{
    switch (k)
    {
    case FXW_FLOAT: return fxw_Float(w);
    case FXW_INT: return static_cast<s32>(w);
    default: return fxw_Hex(w);
    }
}

bool fxw_GetValue(const json& j, fxw_kind k, u32& w)
{
    if (k == FXW_FLOAT)
        return fxw_GetFloat(j, w);
    // Going through 64 bits lets both -1 and 4294967295 stand for the word 0xFFFFFFFF.
    if (k == FXW_INT)
        return j.is_number_integer() ? (w = static_cast<u32>(j.get<s64>()), true) : false;
    return fxw_GetHex(j, w);
}

// From skips the words the caller has already named. Records start at 1, because the length word
// is rebuilt on writing.
json fxw_Raw(const std::vector<u32>& W, size_t From)
{
    json a = json::array();
    for (size_t i = From; i < W.size(); i++)
        a.push_back(W[i]);
    return a;
}

// Appends to Out rather than replacing it. Callers rely on this to put raw words behind the length
// word and "extra" words behind the named ones. After a failure the words read so far stay in Out.
bool fxw_GetRaw(const json& j, std::vector<u32>& Out)
{
    if (!j.is_array())
        return false;
    for (const auto& v : j)
    {
        if (!v.is_number_unsigned() && !v.is_number_integer())
            return false;
        Out.push_back(static_cast<u32>(v.get<s64>()));
    }
    return true;
}

// How many words the named form of a controller covers (0: keep it raw).
size_t fxw_ControllerNamed(const tool_fx_record& R, s32& PerKey)
{
    // A smooth key holds two words per output and a linear key one; any other type gives 0 and
    // stays raw.
    PerKey = strcasecmp(R.Type.c_str(), "SMOOTH KEY") == 0 ? 2 : (strcasecmp(R.Type.c_str(), "LINEAR KEY") == 0 ? 1 : 0);
    if (!PerKey || R.Words.size() < 9)
        return 0;
    u64 M = R.Words[2], K = R.Words[8];
    // Header, one time per key, then the values. Two smooth keys on three outputs give 9 + 2 + 3 *
    // 2 * 2 = 23 words.
    u64 n = 9 + K + M * K * PerKey;
    // The limits on M and K also reject counts so large that the product could wrap and make n
    // look small.
    return n <= R.Words.size() && M < 65536 && K < 65536 ? static_cast<size_t>(n) : 0;
}

json fxw_Controller(const tool_fx_record& R)
{
    json j;
    j["type"] = fxw_NameJson(R.Type);
    s32 PerKey;
    size_t Named = fxw_ControllerNamed(R, PerKey);
    // Without a named form everything after the length word goes into "words", which
    // fxw_ControllerFrom checks for before any named field.
    if (!Named)
    {
        j["words"] = fxw_Raw(R.Words, 1);
        return j;
    }
    const u32 M = R.Words[2], K = R.Words[8];
    j["type_word"] = R.Words[1];
    j["outputs"] = M;
    j["before"] = static_cast<s32>(R.Words[3]);
    j["after"] = static_cast<s32>(R.Words[4]);
    j["start"] = fxw_Float(R.Words[5]);
    j["end"] = fxw_Float(R.Words[6]);
    j["first_output"] = static_cast<s32>(R.Words[7]);
    json t = json::array();
    for (u32 i = 0; i < K; i++)
        t.push_back(fxw_Float(R.Words[9 + i]));
    j["key_times"] = t;
    json keys = json::array();
    // The values of one output lie together. With two smooth keys, output 1 starts at word 9 + 2 +
    // 1 * 2 * 2 = 15 and takes words 15 to 18.
    for (u32 o = 0; o < M; o++)
    {
        json a = json::array();
        for (u32 k = 0; k < K * u32(PerKey); k++)
            a.push_back(fxw_Float(R.Words[9 + K + o * K * PerKey + k]));
        keys.push_back(a);
    }
    j["keys"] = keys;
    if (Named < R.Words.size())
        j["extra"] = fxw_Raw(R.Words, Named);
    return j;
}

bool fxw_ControllerFrom(const json& j, tool_fx_record& R, std::string& Error)
{
    if (!j.is_object() || !j.contains("type") || !fxw_NameFromJson(j["type"], R.Type))
        return Error = "controller without a type", false;
    // Word 0 is a placeholder so that the following words get their right index; tool_FxWrite
    // fills in the length.
    R.Words.assign(1, 0);
    if (j.contains("words"))
        return fxw_GetRaw(j["words"], R.Words) ? true : (Error = "controller words", false);
    u32 w;
    // A missing field or one of the wrong type makes the JSON library throw; the catch below turns
    // this into an ordinary error return.
    try
    {
        R.Words.push_back(j.value("type_word", 0u));
        const json& keys = j.at("keys");
        const json& times = j.at("key_times");
        R.Words.push_back(j.at("outputs").get<u32>());
        R.Words.push_back(static_cast<u32>(j.at("before").get<s32>()));
        R.Words.push_back(static_cast<u32>(j.at("after").get<s32>()));
        for (const char* n : {"start", "end"})
        {
            if (!fxw_GetFloat(j.at(n), w))
                return Error = "controller times", false;
            R.Words.push_back(w);
        }
        R.Words.push_back(static_cast<u32>(j.at("first_output").get<s32>()));
        // The key count is taken from the list itself, so keys can be added in the JSON without
        // keeping a separate number in step.
        R.Words.push_back(static_cast<u32>(times.size()));
        for (const auto& t : times)
        {
            if (!fxw_GetFloat(t, w))
                return Error = "key time", false;
            R.Words.push_back(w);
        }
        // Word 2 is the "outputs" value pushed above, so this check depends on the order of the
        // pushes.
        if (keys.size() != R.Words[2])
            return Error = "keys: one list per output", false;
        for (const auto& a : keys)
            for (const auto& v : a)
            {
                if (!fxw_GetFloat(v, w))
                    return Error = "key value", false;
                R.Words.push_back(w);
            }
        if (j.contains("extra") && !fxw_GetRaw(j["extra"], R.Words))
            return Error = "controller extra words", false;
    }
    catch (const std::exception&)
    {
        return Error = "controller fields", false;
    }
    return true;
}

json fxw_Element(const tool_fx_record& R)
{
    json j;
    j["type"] = fxw_NameJson(R.Type);
    const fxw_word* pT;
    size_t n;
    fxw_TypeTable(R.Type, pT, n);
    size_t Need = 33;
    for (size_t i = 0; i < n; i++)
        Need = std::max<size_t>(Need, pT[i].Index + 1);
    const bool bEmitter = pT == s_FxwEmitter;
    size_t KeyEnd = Need;
    if (bEmitter && R.Words.size() >= 49)
    {
        u64 K = R.Words[48];
        // A key is two words, colour and size: three keys end at 49 + 6 = 55. A count that does
        // not fit the record sets KeyEnd to 0, and the words from 33 on then go to "extra"
        // unnamed.
        KeyEnd = 49 + 2 * K <= R.Words.size() ? static_cast<size_t>(49 + 2 * K) : 0;
    }
    // Too short for the common words, so the record is kept as raw "words" only.
    if (R.Words.size() < 33)
    {
        j["words"] = fxw_Raw(R.Words, 1);
        return j;
    }
    j["type_word"] = R.Words[1];
    for (const auto& c : s_FxwCommon)
        j[c.pName] = fxw_Value(R.Words[c.Index], c.Kind);
    json b = json::object(), k = json::object();
    for (s32 i = 0; i < 13; i++)
    {
        if (static_cast<s32>(R.Words[4 + i]) != -1)
            b[s_FxwParams[i]] = static_cast<s32>(R.Words[4 + i]);
        k[s_FxwParams[i]] = fxw_Float(R.Words[17 + i]);
    }
    j["bindings"] = b;
    j["constants"] = k;
    // End is the first word not yet named. It moves on only when the type's own words are written
    // by name, so "extra" starts exactly where the named part stops.
    size_t End = 33;
    if (R.Words.size() >= Need && pT && (!bEmitter || KeyEnd))
    {
        for (size_t i = 0; i < n; i++)
            j[pT[i].pName] = fxw_Value(R.Words[pT[i].Index], pT[i].Kind);
        End = Need;
        if (bEmitter)
        {
            json keys = json::array();
            for (u32 i = 0; i < R.Words[48]; i++)
            {
                json key;
                key["color"] = fxw_Hex(R.Words[49 + 2 * i]);
                key["size"] = fxw_Float(R.Words[50 + 2 * i]);
                keys.push_back(key);
            }
            j["keys"] = keys;
            End = KeyEnd;
        }
    }
    if (End < R.Words.size())
        j["extra"] = fxw_Raw(R.Words, End);
    return j;
}

bool fxw_ElementFrom(const json& j, tool_fx_record& R, std::string& Error)
{
    if (!j.is_object() || !j.contains("type") || !fxw_NameFromJson(j["type"], R.Type))
        return Error = "element without a type", false;
    R.Words.assign(1, 0);
    if (j.contains("words"))
        return fxw_GetRaw(j["words"], R.Words) ? true : (Error = "element words", false);
    // All common words exist from here on, so they can be set by index.
    R.Words.resize(33, 0);
    u32 w;
    R.Words[1] = j.value("type_word", 0u);
    for (const auto& c : s_FxwCommon)
    {
        if (!j.contains(c.pName) || !fxw_GetValue(j[c.pName], c.Kind, w))
            return Error = std::string("element field ") + c.pName, false;
        R.Words[c.Index] = w;
    }
    const json b = j.value("bindings", json::object()), k = j.value("constants", json::object());
    for (s32 i = 0; i < 13; i++)
    {
        // A name missing from "bindings" becomes -1, the counterpart of fxw_Element leaving
        // unbound parameters out. The constants have no such default: all 13 must be present.
        R.Words[4 + i] = b.contains(s_FxwParams[i]) && b[s_FxwParams[i]].is_number_integer()
                             ? static_cast<u32>(b[s_FxwParams[i]].get<s32>())
                             : 0xFFFFFFFFu;
        if (!k.contains(s_FxwParams[i]) || !fxw_GetFloat(k[s_FxwParams[i]], w))
            return Error = std::string("constant ") + s_FxwParams[i], false;
        R.Words[17 + i] = w;
    }
    const fxw_word* pT;
    size_t n;
    fxw_TypeTable(R.Type, pT, n);
    // The first name of the table stands for the whole set. When it is absent, fxw_Element kept
    // the type's words raw and they come back through "extra"; when it is present, every other
    // name is required too.
    if (pT && j.contains(pT[0].pName))
    {
        for (size_t i = 0; i < n; i++)
        {
            if (!j.contains(pT[i].pName) || !fxw_GetValue(j[pT[i].pName], pT[i].Kind, w))
                return Error = std::string("element field ") + pT[i].pName, false;
            R.SetU(pT[i].Index, w);
        }
        if (pT == s_FxwEmitter)
        {
            if (!j.contains("keys") || !j["keys"].is_array())
                return Error = "emitter keys", false;
            // Must come before the keys are appended: it makes the record 49 words long, so the
            // first colour lands in word 49 and its size in word 50.
            R.SetU(48, static_cast<u32>(j["keys"].size()));
            for (const auto& key : j["keys"])
            {
                u32 c, s;
                if (!key.is_object() || !key.contains("color") || !key.contains("size") || !fxw_GetHex(key["color"], c) ||
                    !fxw_GetFloat(key["size"], s))
                    return Error = "emitter key", false;
                R.Words.push_back(c);
                R.Words.push_back(s);
            }
        }
    }
    // Comes last because these words are appended at the current end, whether that is after the
    // common words, the type's words or the keys.
    if (j.contains("extra") && !fxw_GetRaw(j["extra"], R.Words))
        return Error = "element extra words", false;
    return true;
}
}  // namespace

json tool_FxToJson(const tool_fx_file& F)
{
    json j;
    j["format"] = "fxo";
    // Bit 0 of the flags repeated in readable form. tool_FxFromJson looks at "shared" only when
    // "flags" is absent, so changing "shared" alone in a dump has no effect.
    j["shared"] = (F.Flags & 1u) != 0;
    j["flags"] = fxw_Hex(F.Flags);
    j["values"] = F.ValueCount;
    json rt = json::array();
    for (u32 w : F.RunTime)
        rt.push_back(w);
    j["run_time_words"] = rt;
    j["tables"] = fxw_Raw(F.Tables, 0);
    json c = json::array(), e = json::array(), t = json::array();
    for (const auto& R : F.Controllers)
        c.push_back(fxw_Controller(R));
    for (const auto& R : F.Elements)
        e.push_back(fxw_Element(R));
    for (const auto& p : F.Textures)
        t.push_back(json::array({fxw_NameJson(p.first), fxw_NameJson(p.second)}));
    j["controllers"] = c;
    j["elements"] = e;
    j["textures"] = t;
    // The three tails are written only when they hold something; a missing tail reads back as
    // empty.
    if (!F.BlockTail.empty())
        j["block_tail"] = fxw_Raw(F.BlockTail, 0);
    if (!F.StringTail.empty())
    {
        json s = json::array();
        for (u8 b : F.StringTail)
            s.push_back(b);
        j["string_tail"] = s;
    }
    if (!F.FileTail.empty())
    {
        json s = json::array();
        for (u8 b : F.FileTail)
            s.push_back(b);
        j["file_tail"] = s;
    }
    return j;
}

// Reads both a full dump and a shorter hand-written form: only "values" is required, and lists
// left out are empty. F is cleared first and may be partly filled after a failure.
bool tool_FxFromJson(const json& j, tool_fx_file& F, std::string& Error)
{
    F = tool_fx_file{};
    if (!j.is_object())
        return Error = "not a JSON object", false;
    if (j.contains("flags"))
    {
        if (!fxw_GetHex(j["flags"], F.Flags))
            return Error = "flags", false;
    }
    else if (j.value("shared", false))
        F.Flags = 1;
    if (!j.contains("values") || !j["values"].is_number_unsigned())
        return Error = "values: a count", false;
    F.ValueCount = j["values"].get<u32>();
    if (j.contains("run_time_words"))
    {
        std::vector<u32> rt;
        // The words are read into a temporary list so that a wrong count is refused before RunTime
        // is touched.
        if (!fxw_GetRaw(j["run_time_words"], rt) || rt.size() != 7)
            return Error = "run_time_words: seven words", false;
        for (s32 i = 0; i < 7; i++)
            F.RunTime[i] = rt[i];
    }
    if (j.contains("tables") && !fxw_GetRaw(j["tables"], F.Tables))
        return Error = "tables", false;
    // Both lists share this loop, and the first letter of the name picks the reader and the target
    // list. The record readers set Error themselves.
    for (const char* n : {"controllers", "elements"})
        if (j.contains(n))
        {
            if (!j[n].is_array())
                return Error = std::string(n) + ": a list", false;
            for (const auto& r : j[n])
            {
                tool_fx_record R;
                if (!(n[0] == 'c' ? fxw_ControllerFrom(r, R, Error) : fxw_ElementFrom(r, R, Error)))
                    return false;
                (n[0] == 'c' ? F.Controllers : F.Elements).push_back(std::move(R));
            }
        }
    if (j.contains("textures"))
        for (const auto& t : j["textures"])
        {
            std::string a, b;
            if (!t.is_array() || t.size() != 2 || !fxw_NameFromJson(t[0], a) || !fxw_NameFromJson(t[1], b))
                return Error = "textures: pairs of names", false;
            F.Textures.emplace_back(a, b);
        }
    if (j.contains("block_tail") && !fxw_GetRaw(j["block_tail"], F.BlockTail))
        return Error = "block_tail", false;
    if (j.contains("string_tail"))
        for (const auto& b : j["string_tail"])
        {
            // Refuses numbers above 255, which the cast to a byte would otherwise cut down
            // silently.
            if (!b.is_number_unsigned() || b.get<u32>() > 255)
                return Error = "string_tail: bytes", false;
            F.StringTail.push_back(static_cast<u8>(b.get<u32>()));
        }
    if (j.contains("file_tail"))
        for (const auto& b : j["file_tail"])
        {
            if (!b.is_number_unsigned() || b.get<u32>() > 255)
                return Error = "file_tail: bytes", false;
            F.FileTail.push_back(static_cast<u8>(b.get<u32>()));
        }
    return true;
}

// Prints one line per record, using the compact JSON of tool_FxToJson as the text of controllers
// and elements.
std::string tool_FxToText(const tool_fx_file& F)
{
    std::string s;
    char b[256];
    std::snprintf(b, sizeof(b), "effect: flags 0x%08X%s, %u values, %zu controllers, %zu elements, %zu textures\n",
                  F.Flags, (F.Flags & 1u) ? " (shared)" : "", F.ValueCount, F.Controllers.size(), F.Elements.size(),
                  F.Textures.size());
    s += b;
    // Converted once for all records. The JSON lists have one entry per record in the same order,
    // so index i means the same record in both. Texture names below are printed as their plain
    // bytes, without the hex form.
    const json j = tool_FxToJson(F);
    for (size_t i = 0; i < F.Controllers.size(); i++)
        s += "controller " + std::to_string(i) + ": " + j["controllers"][i].dump() + "\n";
    for (size_t i = 0; i < F.Elements.size(); i++)
        s += "element " + std::to_string(i) + ": " + j["elements"][i].dump() + "\n";
    for (size_t i = 0; i < F.Textures.size(); i++)
        s += "texture " + std::to_string(i) + ": \"" + F.Textures[i].first + "\" \"" + F.Textures[i].second + "\"\n";
    return s;
}
