// Stored material records and occluder files: write, read, JSON and text.
#include "material_writer.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "tool_fields.h"

namespace
{
// Converts material records and occluder lists between stored little-endian bytes, structs and
// JSON, and prints materials as text. The byte writers append field by field through small
// helpers, and the readers take the same fields in the same order through a bounds-checked cursor,
// so a change on one side needs its twin on the other. The JSON pair works by key instead, and
// most keys may be left out. Reserved words, stored pointers, unusual name bytes and trailing data
// travel along in every form but the text, so that a rewrite can reproduce them.
constexpr size_t MATW_RECORD = 2564;
// Room for 255 text bytes and a closing zero, which is why the JSON reader refuses names of 256
// bytes or more.
constexpr size_t MATW_NAME = 256;

void matw_U8(std::vector<u8>& O, u8 v) { O.push_back(v); }
// Low byte first whatever the host's byte order: 0x1234 goes out as 34 12.
void matw_U16(std::vector<u8>& O, u16 v)
{
    O.push_back(u8(v));
    O.push_back(u8(v >> 8));
}
void matw_U32(std::vector<u8>& O, u32 v)
{
    for (s32 i = 0; i < 4; i++)
        O.push_back(u8(v >> (8 * i)));
}
void matw_F32(std::vector<u8>& O, f32 v)
{
    // Copies the bit pattern; a cast to u32 would convert the number instead, turning 1.5 into 1.
    u32 u;
    std::memcpy(&u, &v, 4);
    matw_U32(O, u);
}
// A name field: the stored bytes when the record had more than plain text
// and zero padding, else the text.
void matw_Name(std::vector<u8>& O, const std::string& s, const std::vector<u8>* pBytes = nullptr)
{
    if (pBytes && pBytes->size() == MATW_NAME)
    {
        O.insert(O.end(), pBytes->begin(), pBytes->end());
        return;
    }
    // Text past 255 bytes is cut and the last byte is zero in any case. A 6-byte name is followed
    // by 250 zeros.
    for (size_t i = 0; i < MATW_NAME; i++)
        O.push_back(i < s.size() && i < MATW_NAME - 1 ? u8(s[i]) : 0);
}

// Takes 28 bytes: four floats, four 16-bit words and four single bytes. matw_ReadPackage must
// follow the same order.
void matw_Package(std::vector<u8>& O, const tool_material_package& P)
{
    for (f32 v : P.Values)
        matw_F32(O, v);
    matw_U16(O, P.KeyCount);
    matw_U16(O, P.Reserved0);
    matw_U16(O, P.FirstKey);
    matw_U16(O, P.Reserved1);
    matw_U8(O, P.Components);
    matw_U8(O, P.Rate);
    matw_U8(O, P.Mode);
    matw_U8(O, P.Extra);
}

// Little-endian cursor over the input; reads past the end fail.
struct matw_in
{
    const u8* p;
    size_t n, at = 0;
    bool bFailed = false;
    // Compares with what is left rather than testing at + k, which could wrap for a huge k. at
    // never passes n, so the subtraction cannot go below zero.
    bool Has(size_t k) const { return !bFailed && k <= n - at; }
    // Reads k bytes, 1 to 4, low byte first. A failed read returns 0, leaves the position alone
    // and makes all later reads fail too, so a caller can read a run of fields and test bFailed
    // once at the end.
    u32 Get(size_t k)
    {
        if (!Has(k))
        {
            bFailed = true;
            return 0;
        }
        u32 v = 0;
        for (size_t i = 0; i < k; i++)
            v |= u32(p[at + i]) << (8 * i);
        at += k;
        return v;
    }
    u8 U8() { return u8(Get(1)); }
    u16 U16() { return u16(Get(2)); }
    u32 U32() { return Get(4); }
    f32 F32()
    {
        u32 u = Get(4);
        f32 f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    // The text the game reads (up to the first zero, at most 255 bytes);
    // Bytes gets the whole field when it holds more than that and zeros.
    std::string Name(std::vector<u8>& Bytes)
    {
        // Left empty for a plain name; matw_Name takes an empty vector as the sign to build the
        // field from the text.
        Bytes.clear();
        if (!Has(MATW_NAME))
        {
            bFailed = true;
            return std::string();
        }
        // Stops at 255 even when no zero is found, so the text never takes in the field's last
        // byte.
        size_t len = 0;
        while (len < MATW_NAME - 1 && p[at + len])
            len++;
        // Plain means printable ASCII up to the first zero and nothing but zeros after it. A field
        // with "ab", a zero and then a stray "x" reads as "ab" but is not plain, so all 256 bytes
        // are kept.
        bool bPlain = true;
        for (size_t i = 0; i < MATW_NAME; i++)
            if (i < len ? (p[at + i] < 0x20 || p[at + i] > 0x7E) : p[at + i] != 0)
                bPlain = false;
        if (!bPlain)
            Bytes.assign(p + at, p + at + MATW_NAME);
        std::string s(reinterpret_cast<const char*>(p + at), len);
        // Bytes of 0x80 and up are caught on either kind of char: they are negative where char is
        // signed and above 0x7E where it is not.
        if (!bPlain)
            for (char& c : s)
                if (c < 0x20 || c > 0x7E)
                    c = '?'; // shown as text; the bytes build the file
        at += MATW_NAME;
        return s;
    }
};

// Has no error result of its own: past the end the fields become 0 and the cursor's bFailed tells
// the caller.
void matw_ReadPackage(matw_in& In, tool_material_package& P)
{
    for (f32& v : P.Values)
        v = In.F32();
    P.KeyCount = In.U16();
    P.Reserved0 = In.U16();
    P.FirstKey = In.U16();
    P.Reserved1 = In.U16();
    P.Components = In.U8();
    P.Rate = In.U8();
    P.Mode = In.U8();
    P.Extra = In.U8();
}

nlohmann::ordered_json matw_PackageJson(const tool_material_package& P)
{
    nlohmann::ordered_json J;
    J["values"] = {P.Values[0], P.Values[1], P.Values[2], P.Values[3]};
    J["key_count"] = P.KeyCount;
    J["first_key"] = P.FirstKey;
    J["components"] = P.Components;
    J["rate"] = P.Rate;
    J["mode"] = P.Mode;
    J["extra"] = P.Extra;
    J["reserved"] = {P.Reserved0, P.Reserved1};
    return J;
}

// A missing key counts as success and leaves Out as it was, so the struct's defaults stand. Only a
// value that is not a number fails, with the key named in Error.
template <class T> bool matw_Get(const nlohmann::ordered_json& J, const char* pKey, T& Out, std::string& Error)
{
    auto It = J.find(pKey);
    if (It == J.end())
        return true;
    if (!It->is_number())
    {
        Error = std::string("\"") + pKey + "\" is not a number";
        return false;
    }
    Out = It->get<T>();
    return true;
}

// Unlike an absent key, a present one must hold exactly N numbers. Elements before a bad one have
// already been stored when this fails.
template <class T, size_t N>
bool matw_GetArray(const nlohmann::ordered_json& J, const char* pKey, T (&Out)[N], std::string& Error)
{
    auto It = J.find(pKey);
    if (It == J.end())
        return true;
    if (!It->is_array() || It->size() != N)
    {
        Error = std::string("\"") + pKey + "\" must be an array of " + std::to_string(N) + " numbers";
        return false;
    }
    for (size_t i = 0; i < N; i++)
    {
        if (!(*It)[i].is_number())
        {
            Error = std::string("\"") + pKey + "\" holds something that is not a number";
            return false;
        }
        Out[i] = (*It)[i].get<T>();
    }
    return true;
}

bool matw_PackageFromJson(const nlohmann::ordered_json& J, tool_material_package& P, std::string& Error)
{
    if (!J.is_object())
    {
        Error = "an animated value must be an object";
        return false;
    }
    // JSON keeps both reserved words in one array while the struct has two fields. Starting from
    // the current values means a missing "reserved" key writes the same ones back.
    u16 Reserved[2] = {P.Reserved0, P.Reserved1};
    // The && chain stops at the first failure, so Error keeps that message and later keys are not
    // read.
    bool b = matw_GetArray(J, "values", P.Values, Error) && matw_Get(J, "key_count", P.KeyCount, Error) &&
             matw_Get(J, "first_key", P.FirstKey, Error) && matw_Get(J, "components", P.Components, Error) &&
             matw_Get(J, "rate", P.Rate, Error) && matw_Get(J, "mode", P.Mode, Error) &&
             matw_Get(J, "extra", P.Extra, Error) && matw_GetArray(J, "reserved", Reserved, Error);
    P.Reserved0 = Reserved[0];
    P.Reserved1 = Reserved[1];
    return b;
}

// Two lowercase digits per byte, high half first: 0xA5 becomes "a5".
std::string matw_Hex(const u8* p, size_t n)
{
    static const char* d = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; i++)
    {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

bool matw_Unhex(const std::string& s, u8* p, size_t n)
{
    // The exact length is checked first, so every two-digit read below stays inside the string and
    // a success fills all n bytes.
    if (s.size() != 2 * n)
        return false;
    for (size_t i = 0; i < n; i++)
    {
        unsigned v;
        if (std::sscanf(s.c_str() + 2 * i, "%2x", &v) != 1)
            return false;
        p[i] = u8(v);
    }
    return true;
}
} // namespace

// Appends to O without clearing it, so several records can be written one after another. The
// result is 4 + 2564 + 4 bytes plus 4 per key and 256 per texture: 2 keys and 1 texture make 2836.
void tool_MaterialWrite(const tool_material& M, std::vector<u8>& O)
{
    matw_U32(O, M.Lead);
    matw_Name(O, M.Name, &M.NameBytes);
    matw_U32(O, u32(M.Handle));
    matw_U32(O, u32(M.Type));
    matw_U32(O, u32(M.SortOrder));
    matw_U32(O, u32(M.LightingMode));
    matw_U32(O, u32(M.BlendMode));
    // The number in such a field's name is its offset in the record, counted after Lead: 256 name
    // bytes and five 4-byte words come to 276.
    matw_U32(O, u32(M.Reserved276));
    matw_U32(O, M.Flags);
    matw_Package(O, M.Colour);
    matw_Package(O, M.Opacity);
    for (const tool_material_package& L : M.Layers)
        matw_Package(O, L);
    matw_U32(O, u32(M.Reserved564));
    for (const tool_material_map& Map : M.Maps)
    {
        matw_U8(O, Map.CoordSet);
        matw_U8(O, Map.Reserved1);
        matw_U8(O, Map.Flags);
        matw_U8(O, Map.Reserved3);
        matw_U32(O, u32(Map.AddressU));
        matw_U32(O, u32(Map.AddressV));
        matw_U32(O, u32(Map.Filter));
        matw_Package(O, Map.UVAnim);
        matw_U32(O, Map.Texture);
        matw_U16(O, u16(Map.TextureIndex));
        matw_U16(O, u16(Map.TextureSource));
        matw_U16(O, u16(Map.Word52));
        matw_U16(O, u16(Map.Reserved54));
        for (f32 v : Map.UVMatrix)
            matw_F32(O, v);
    }
    for (u8 b : M.Reserved2488)
        matw_U8(O, b);
    for (u16 c : M.CoordIndex)
        matw_U16(O, c);
    matw_F32(O, M.LastTime);
    // The pointer words are carried along as plain numbers. Keys and texture names are found by
    // their position after Middle, not through these.
    matw_U32(O, M.KeyPointer);
    // Counts are taken from the vectors at this point, so they cannot disagree with the data that
    // follows.
    matw_U32(O, u32(M.Keys.size()));
    matw_U32(O, M.TexturePointer);
    matw_U32(O, u32(M.Textures.size()));
    for (u8 b : M.Reserved2528)
        matw_U8(O, b);
    matw_U32(O, M.NamePointer);
    matw_U32(O, M.Middle);
    for (f32 k : M.Keys)
        matw_F32(O, k);
    // TextureBytes may be empty or shorter than Textures; a texture without an entry there is
    // written from its text.
    for (size_t i = 0; i < M.Textures.size(); i++)
        matw_Name(O, M.Textures[i], i < M.TextureBytes.size() ? &M.TextureBytes[i] : nullptr);
}

bool tool_MaterialRead(const u8* pData, size_t Size, tool_material& M, size_t* pUsed, std::string& Error)
{
    // Clears whatever an earlier record left in M. After a failure M may be partly filled, so it
    // should be used only when this returns true.
    M = tool_material();
    matw_in In{pData, Size};
    // Covers Lead, the fixed record and Middle, 2572 bytes in all. Once this passes, no read up to
    // Middle can run out of data; only the keys and textures need further checks.
    if (!In.Has(4 + MATW_RECORD + 4))
    {
        Error = "the record is cut short";
        return false;
    }
    M.Lead = In.U32();
    M.Name = In.Name(M.NameBytes);
    M.Handle = s32(In.U32());
    M.Type = s32(In.U32());
    M.SortOrder = s32(In.U32());
    M.LightingMode = s32(In.U32());
    M.BlendMode = s32(In.U32());
    M.Reserved276 = s32(In.U32());
    M.Flags = In.U32();
    matw_ReadPackage(In, M.Colour);
    matw_ReadPackage(In, M.Opacity);
    for (tool_material_package& L : M.Layers)
        matw_ReadPackage(In, L);
    M.Reserved564 = s32(In.U32());
    for (tool_material_map& Map : M.Maps)
    {
        Map.CoordSet = In.U8();
        Map.Reserved1 = In.U8();
        Map.Flags = In.U8();
        Map.Reserved3 = In.U8();
        Map.AddressU = s32(In.U32());
        Map.AddressV = s32(In.U32());
        Map.Filter = s32(In.U32());
        matw_ReadPackage(In, Map.UVAnim);
        Map.Texture = In.U32();
        Map.TextureIndex = s16(In.U16());
        Map.TextureSource = s16(In.U16());
        Map.Word52 = s16(In.U16());
        Map.Reserved54 = s16(In.U16());
        for (f32& v : Map.UVMatrix)
            v = In.F32();
    }
    for (u8& b : M.Reserved2488)
        b = In.U8();
    for (u16& c : M.CoordIndex)
        c = In.U16();
    M.LastTime = In.F32();
    M.KeyPointer = In.U32();
    const u32 KeyCount = In.U32();
    M.TexturePointer = In.U32();
    const u32 TextureCount = In.U32();
    for (u8& b : M.Reserved2528)
        b = In.U8();
    M.NamePointer = In.U32();
    M.Middle = In.U32();
    // Both counts come from the data, so they are tested before anything is sized by them, and by
    // division so that no product can overflow. With 1000 bytes left, 100 keys pass and leave 600,
    // which holds at most 2 texture names.
    const size_t Left = Size - In.at;
    if (KeyCount > Left / 4)
    {
        Error = "key count " + std::to_string(KeyCount) + " passes the end of the data";
        return false;
    }
    if (TextureCount > (Left - size_t(KeyCount) * 4) / MATW_NAME)
    {
        Error = "texture count " + std::to_string(TextureCount) + " passes the end of the data";
        return false;
    }
    M.Keys.resize(KeyCount);
    for (f32& k : M.Keys)
        k = In.F32();
    M.Textures.resize(TextureCount);
    M.TextureBytes.resize(TextureCount);
    // TextureBytes ends up either with one entry per texture, empty for the plain ones, or empty
    // altogether when all names are plain.
    bool bRawTextures = false;
    for (u32 i = 0; i < TextureCount; i++)
    {
        M.Textures[i] = In.Name(M.TextureBytes[i]);
        bRawTextures = bRawTextures || !M.TextureBytes[i].empty();
    }
    if (!bRawTextures)
        M.TextureBytes.clear();
    if (In.bFailed)
    {
        Error = "the record is cut short";
        return false;
    }
    // Tells the caller where the next record may begin; data after this record is no error. Null
    // is accepted when the caller has no need of it.
    if (pUsed)
        *pUsed = In.at;
    return true;
}

// Key and texture counts are not written, since the lengths of the arrays give them. Values that
// the JSON groups in arrays have no names there, so their order must match tool_MaterialFromJson.
nlohmann::ordered_json tool_MaterialToJson(const tool_material& M)
{
    nlohmann::ordered_json J;
    J["name"] = M.Name;
    J["type"] = M.Type;
    J["sort_order"] = M.SortOrder;
    J["lighting_mode"] = M.LightingMode;
    J["blend_mode"] = M.BlendMode;
    J["flags"] = M.Flags;
    J["colour"] = matw_PackageJson(M.Colour);
    J["opacity"] = matw_PackageJson(M.Opacity);
    nlohmann::ordered_json Layers = nlohmann::ordered_json::array();
    for (const tool_material_package& L : M.Layers)
        Layers.push_back(matw_PackageJson(L));
    J["layers"] = Layers;
    nlohmann::ordered_json Maps = nlohmann::ordered_json::array();
    for (const tool_material_map& Map : M.Maps)
    {
        nlohmann::ordered_json Mj;
        Mj["coord_set"] = Map.CoordSet;
        Mj["flags"] = Map.Flags;
        Mj["address_u"] = Map.AddressU;
        Mj["address_v"] = Map.AddressV;
        Mj["filter"] = Map.Filter;
        Mj["uv_anim"] = matw_PackageJson(Map.UVAnim);
        Mj["texture_index"] = Map.TextureIndex;
        Mj["texture_source"] = Map.TextureSource;
        Mj["word_52"] = Map.Word52;
        Mj["texture"] = Map.Texture;
        // Order: Reserved1, Reserved3, Reserved54. The reader unpacks them by index.
        Mj["reserved"] = {Map.Reserved1, Map.Reserved3, Map.Reserved54};
        nlohmann::ordered_json Mat = nlohmann::ordered_json::array();
        for (f32 v : Map.UVMatrix)
            Mat.push_back(v);
        Mj["uv_matrix"] = Mat;
        Maps.push_back(Mj);
    }
    J["maps"] = Maps;
    J["coord_index"] = M.CoordIndex;
    J["keys"] = M.Keys;
    J["textures"] = M.Textures;
    // Present only for a name that is not plain, which keeps ordinary materials readable.
    if (!M.NameBytes.empty())
        J["name_bytes"] = tool_HexEncode(M.NameBytes);
    if (!M.TextureBytes.empty())
    {
        // Covers all textures once one of them needs it; plain ones get "", which keeps the
        // entries lined up with "textures".
        nlohmann::ordered_json Raw = nlohmann::ordered_json::array();
        for (const std::vector<u8>& B : M.TextureBytes)
            Raw.push_back(tool_HexEncode(B));
        J["texture_bytes"] = Raw;
    }
    J["handle"] = M.Handle;
    J["last_time"] = M.LastTime;
    J["lead"] = M.Lead;
    J["middle"] = M.Middle;
    J["reserved_276"] = M.Reserved276;
    J["reserved_564"] = M.Reserved564;
    J["reserved_2488"] = matw_Hex(M.Reserved2488, sizeof(M.Reserved2488));
    J["reserved_2528"] = matw_Hex(M.Reserved2528, sizeof(M.Reserved2528));
    J["pointers"] = {M.KeyPointer, M.TexturePointer, M.NamePointer};
    return J;
}

// Every key is optional, so {} gives a default material. The first problem ends the read with a
// message in Error and M partly filled.
bool tool_MaterialFromJson(const nlohmann::ordered_json& J, tool_material& M, std::string& Error)
{
    M = tool_material();
    if (!J.is_object())
    {
        Error = "a material must be a JSON object";
        return false;
    }
    // The limit counts bytes, so a letter outside ASCII uses up more than one. If "name_bytes" is
    // given too, tool_MaterialWrite stores those bytes, and editing "name" alone does not change
    // the file.
    if (auto It = J.find("name"); It != J.end())
    {
        if (!It->is_string() || It->get<std::string>().size() >= MATW_NAME)
        {
            Error = "\"name\" must be a string of at most 255 characters";
            return false;
        }
        M.Name = It->get<std::string>();
    }
    // Without a "pointers" key all three stored pointers become 0.
    u32 Pointers[3] = {0, 0, 0};
    if (!matw_Get(J, "type", M.Type, Error) || !matw_Get(J, "sort_order", M.SortOrder, Error) ||
        !matw_Get(J, "lighting_mode", M.LightingMode, Error) || !matw_Get(J, "blend_mode", M.BlendMode, Error) ||
        !matw_Get(J, "flags", M.Flags, Error) || !matw_Get(J, "handle", M.Handle, Error) ||
        !matw_Get(J, "last_time", M.LastTime, Error) || !matw_Get(J, "lead", M.Lead, Error) ||
        !matw_Get(J, "middle", M.Middle, Error) || !matw_Get(J, "reserved_276", M.Reserved276, Error) ||
        !matw_Get(J, "reserved_564", M.Reserved564, Error) || !matw_GetArray(J, "coord_index", M.CoordIndex, Error) ||
        !matw_GetArray(J, "pointers", Pointers, Error))
        return false;
    M.KeyPointer = Pointers[0];
    M.TexturePointer = Pointers[1];
    M.NamePointer = Pointers[2];
    if (auto It = J.find("colour"); It != J.end() && !matw_PackageFromJson(*It, M.Colour, Error))
        return false;
    if (auto It = J.find("opacity"); It != J.end() && !matw_PackageFromJson(*It, M.Opacity, Error))
        return false;
    // Fewer than 8 entries are fine and the remaining layers keep their defaults, whereas
    // matw_GetArray insists on the full length.
    if (auto It = J.find("layers"); It != J.end())
    {
        if (!It->is_array() || It->size() > 8)
        {
            Error = "\"layers\" must be an array of at most 8 animated values";
            return false;
        }
        for (size_t i = 0; i < It->size(); i++)
            if (!matw_PackageFromJson((*It)[i], M.Layers[i], Error))
                return false;
    }
    if (auto It = J.find("maps"); It != J.end())
    {
        if (!It->is_array() || It->size() > 16)
        {
            Error = "\"maps\" must be an array of at most 16 maps";
            return false;
        }
        for (size_t i = 0; i < It->size(); i++)
        {
            const nlohmann::ordered_json& Mj = (*It)[i];
            tool_material_map& Map = M.Maps[i];
            if (!Mj.is_object())
            {
                Error = "a map must be an object";
                return false;
            }
            // Gathers two bytes and one signed word in a common type. A Reserved54 of -2 passes
            // through as 65534 and turns back into -2 in the cast below.
            u16 Reserved[3] = {Map.Reserved1, Map.Reserved3, u16(Map.Reserved54)};
            if (!matw_Get(Mj, "coord_set", Map.CoordSet, Error) || !matw_Get(Mj, "flags", Map.Flags, Error) ||
                !matw_Get(Mj, "address_u", Map.AddressU, Error) || !matw_Get(Mj, "address_v", Map.AddressV, Error) ||
                !matw_Get(Mj, "filter", Map.Filter, Error) ||
                !matw_Get(Mj, "texture_index", Map.TextureIndex, Error) ||
                !matw_Get(Mj, "texture_source", Map.TextureSource, Error) ||
                !matw_Get(Mj, "word_52", Map.Word52, Error) || !matw_Get(Mj, "texture", Map.Texture, Error) ||
                !matw_GetArray(Mj, "reserved", Reserved, Error) || !matw_GetArray(Mj, "uv_matrix", Map.UVMatrix, Error))
                return false;
            Map.Reserved1 = u8(Reserved[0]);
            Map.Reserved3 = u8(Reserved[1]);
            Map.Reserved54 = s16(Reserved[2]);
            if (auto A = Mj.find("uv_anim"); A != Mj.end() && !matw_PackageFromJson(*A, Map.UVAnim, Error))
                return false;
        }
    }
    if (auto It = J.find("keys"); It != J.end())
    {
        if (!It->is_array())
        {
            Error = "\"keys\" must be an array of numbers";
            return false;
        }
        for (const auto& k : *It)
        {
            if (!k.is_number())
            {
                Error = "\"keys\" must be an array of numbers";
                return false;
            }
            M.Keys.push_back(k.get<f32>());
        }
    }
    if (auto It = J.find("textures"); It != J.end())
    {
        if (!It->is_array())
        {
            Error = "\"textures\" must be an array of names";
            return false;
        }
        for (const auto& t : *It)
        {
            if (!t.is_string() || t.get<std::string>().size() >= MATW_NAME)
            {
                Error = "each texture must be a name of at most 255 characters";
                return false;
            }
            M.Textures.push_back(t.get<std::string>());
        }
    }
    // The expected digit count comes from sizeof, so both members have to stay real arrays; with a
    // pointer sizeof would give the pointer's size.
    const struct
    {
        const char* pKey;
        u8* p;
        size_t n;
    } Raw[2] = {{"reserved_2488", M.Reserved2488, sizeof(M.Reserved2488)},
                {"reserved_2528", M.Reserved2528, sizeof(M.Reserved2528)}};
    for (const auto& R : Raw)
        if (auto It = J.find(R.pKey); It != J.end())
        {
            const char* pKey = R.pKey;
            u8* p = R.p;
            const size_t n = R.n;
            if (!It->is_string() || !matw_Unhex(It->get<std::string>(), p, n))
            {
                Error = std::string("\"") + pKey + "\" must be " + std::to_string(2 * n) + " hex digits";
                return false;
            }
        }
    // Stored name fields beyond plain text: 256 bytes each, as hex.
    if (auto It = J.find("name_bytes"); It != J.end())
        if (!It->is_string() || !tool_HexDecode(It->get<std::string>(), M.NameBytes) || M.NameBytes.size() != MATW_NAME)
        {
            Error = "\"name_bytes\" must be 512 hex digits";
            return false;
        }
    // Has to come after "textures", because its length is checked against the names read there.
    if (auto It = J.find("texture_bytes"); It != J.end())
    {
        if (!It->is_array() || It->size() != M.Textures.size())
        {
            Error = "\"texture_bytes\" must hold one entry per texture";
            return false;
        }
        for (const auto& t : *It)
        {
            std::vector<u8> B;
            // An empty entry means the texture's text is used; otherwise the decoded bytes must
            // fill the whole 256-byte field.
            if (!t.is_string() || !tool_HexDecode(t.get<std::string>(), B) || (!B.empty() && B.size() != MATW_NAME))
            {
                Error = "each \"texture_bytes\" entry must be \"\" or 512 hex digits";
                return false;
            }
            M.TextureBytes.push_back(std::move(B));
        }
    }
    return true;
}

// A summary for reading only: layers, reserved words and raw bytes are left out, and nothing here
// parses it back.
std::string tool_MaterialToText(const tool_material& M)
{
    char Line[512];
    std::string s;
    std::snprintf(Line, sizeof(Line), "material \"%s\": type %d, sort order %d, lighting %d, blend %d, flags 0x%x\n",
                  M.Name.c_str(), M.Type, M.SortOrder, M.LightingMode, M.BlendMode, M.Flags);
    s += Line;
    std::snprintf(Line, sizeof(Line), "  colour %g %g %g (%u keys), opacity %g (%u keys)\n", M.Colour.Values[0],
                  M.Colour.Values[1], M.Colour.Values[2], M.Colour.KeyCount, M.Opacity.Values[0],
                  M.Opacity.KeyCount);
    s += Line;
    for (size_t i = 0; i < 16; i++)
    {
        const tool_material_map& Map = M.Maps[i];
        // A map is skipped only if it has no source, a negative index and no uv keys. Source 0
        // with index 0 is still listed.
        if (Map.TextureSource == 0 && Map.TextureIndex < 0 && Map.UVAnim.KeyCount == 0)
            continue;
        std::snprintf(Line, sizeof(Line), "  map %zu: set %u, texture %d (source %d), filter %d, uv %g %g (%u keys)\n",
                      i, Map.CoordSet, Map.TextureIndex, Map.TextureSource, Map.Filter, Map.UVAnim.Values[0],
                      Map.UVAnim.Values[1], Map.UVAnim.KeyCount);
        s += Line;
    }
    std::snprintf(Line, sizeof(Line), "  %zu keys, %zu textures\n", M.Keys.size(), M.Textures.size());
    s += Line;
    // Joined as strings, so these lines do not depend on the size of Line.
    for (const std::string& T : M.Textures)
        s += "  texture \"" + T + "\"\n";
    return s;
}

//------------------------------------------------------------------------------
// Occluder files.

std::vector<u8> tool_OccludersWrite(const tool_occluders& O)
{
    // Layout: lead word, polygon count, then for each polygon a vertex count and three floats per
    // vertex, and last the tail bytes as they were kept.
    std::vector<u8> Out;
    matw_U32(Out, O.Lead);
    matw_U32(Out, u32(O.Polygons.size()));
    for (const std::vector<f32>& P : O.Polygons)
    {
        // Only whole vertices are counted and written, so count and data agree: 7 floats give a
        // count of 2 and 6 floats.
        matw_U32(Out, u32(P.size() / 3));
        for (size_t i = 0; i < (P.size() / 3) * 3; i++)
            matw_F32(Out, P[i]);
    }
    Out.insert(Out.end(), O.Tail.begin(), O.Tail.end());
    return Out;
}

bool tool_OccludersRead(const u8* pData, size_t Size, tool_occluders& O, std::string& Error)
{
    O = tool_occluders();
    matw_in In{pData, Size};
    O.Lead = In.U32();
    const u32 Count = In.U32();
    // One test covers both header reads, because a failed read makes the next one fail as well.
    if (In.bFailed)
    {
        Error = "the header is cut short";
        return false;
    }
    // Each occluder needs at least its own 4-byte vertex count, so 100 remaining bytes can hold no
    // more than 25. This turns away absurd counts before the loop starts.
    if (Count > (Size - In.at) / 4)
    {
        Error = "occluder count " + std::to_string(Count) + " passes the end of the file";
        return false;
    }
    for (u32 i = 0; i < Count; i++)
    {
        const u32 n = In.U32();
        // A vertex is three floats, 12 bytes. Testing n before the vector is created keeps a
        // damaged count from asking for a huge block, and the float reads below cannot fail after
        // it.
        if (In.bFailed || n > (Size - In.at) / 12)
        {
            Error = "occluder " + std::to_string(i) + ": vertex count passes the end of the file";
            return false;
        }
        std::vector<f32> P(size_t(n) * 3);
        for (f32& v : P)
            v = In.F32();
        O.Polygons.push_back(std::move(P));
    }
    // The game reads nothing after the last occluder; keep it for the rewrite.
    O.Tail.assign(pData + In.at, pData + Size);
    return true;
}

nlohmann::ordered_json tool_OccludersToJson(const tool_occluders& O)
{
    nlohmann::ordered_json J;
    J["lead"] = O.Lead;
    nlohmann::ordered_json Polys = nlohmann::ordered_json::array();
    for (const std::vector<f32>& P : O.Polygons)
    {
        nlohmann::ordered_json V = nlohmann::ordered_json::array();
        // Stops before an incomplete last vertex, matching what tool_OccludersWrite stores.
        for (size_t i = 0; i + 2 < P.size(); i += 3)
            V.push_back({P[i], P[i + 1], P[i + 2]});
        Polys.push_back(V);
    }
    J["occluders"] = Polys;
    if (!O.Tail.empty())
        J["tail"] = tool_HexEncode(O.Tail);
    return J;
}

bool tool_OccludersFromJson(const nlohmann::ordered_json& J, tool_occluders& O, std::string& Error)
{
    O = tool_occluders();
    // "occluders" is required here, though it may be an empty array. contains has to come before
    // J["occluders"], since indexing a const JSON object needs the key to exist.
    if (!J.is_object() || !J.contains("occluders") || !J["occluders"].is_array())
    {
        Error = "expected an object with an \"occluders\" array";
        return false;
    }
    if (!matw_Get(J, "lead", O.Lead, Error))
        return false;
    for (const auto& Poly : J["occluders"])
    {
        if (!Poly.is_array())
        {
            Error = "each occluder must be an array of [x, y, z] vertices";
            return false;
        }
        // An empty inner array is accepted and becomes a polygon with no vertices.
        std::vector<f32> P;
        for (const auto& V : Poly)
        {
            if (!V.is_array() || V.size() != 3 || !V[0].is_number() || !V[1].is_number() || !V[2].is_number())
            {
                Error = "each vertex must be [x, y, z]";
                return false;
            }
            for (s32 k = 0; k < 3; k++)
                P.push_back(V[k].get<f32>());
        }
        O.Polygons.push_back(std::move(P));
    }
    // The key may be absent, which leaves the tail empty; if present it must be a string that
    // decodes as hex.
    if (auto It = J.find("tail"); It != J.end() && (!It->is_string() || !tool_HexDecode(It->get<std::string>(), O.Tail)))
    {
        Error = "\"tail\" must be hex digits";
        return false;
    }
    return true;
}
