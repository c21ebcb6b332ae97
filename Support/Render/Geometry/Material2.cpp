// Material records: the stored form, evaluation, comparison and the binding
// helpers of the pass programs.
//
// Stored form of one material (little-endian), as geometry and tree-leaf files
// embed it:
//   u32   lead word (not read)
//   2564  the record:
//           0   name, 256 bytes, zero-terminated
//           256 s32 handle (-1 before registration)   260 s32 type (0..14)
//           264 s32 sort order                         268 s32 lighting mode
//           272 s32 blend mode                         276 s32 reserved
//           280 u32 flags
//           284 colour, 312 opacity, 340 eight layers: animated values of 28 bytes
//               (4 x f32 values, u16 key count, u16, u16 first key, u16,
//                u8 components, u8 rate, u8 mode, u8)
//           564 s32 reserved
//           568 sixteen maps of 120 bytes (u8 coordinate set, u8, u8 flags, u8,
//               s32 address U, s32 address V, s32 filter, 28-byte UV animation,
//               u32 texture handle (0 stored), s16 texture index, s16 texture
//               source, s16 word, s16, 64-byte UV matrix)
//           2488 4 bytes   2492 8 x u16 coordinate index per set
//           2508 f32 time of the last evaluation   2512 u32 key pointer (0 stored)
//           2516 s32 key count (floats)   2520 u32 texture list pointer (0 stored)
//           2524 s32 texture count   2528 32 bytes   2560 u32 name list pointer (0 stored)
//   u32   word (not read)
//   key count x f32 keys
//   texture count x 256-byte texture names
// Every count and key range is checked against the data before use.
#include "Support/Render/Geometry/Material2.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Render/Geometry/MaterialPasses.h"
#include "q_debug.h"
#include "q_plus.h"
#include "q_reader.h"

// Fills a material record from a geometry stream, animates its values over time, orders records
// for comparison and sets up Direct3D 8 texture stages from them. Load drives the first part: Read
// parses and checks the record, Evaluate computes the values at time 0, then the manager registers
// the result. Evaluation writes interpolated keys into the packages and marks UV matrices dirty;
// the setup helpers rebuild a dirty matrix when the map is next bound. Key, texture and name
// arrays belong to the record, so Free must run before they are replaced. Drawing code reaches the
// device through the shared engine state.
void material_InitPackage(material_package& P)
{
    // A zero key count makes the package a constant: evaluation leaves Values as they are.
    std::memset(&P, 0, sizeof(P));
    P.Rate = 30;
}

// Source 0 with index -1 means no texture. Coordinate set 255 lies outside the sets, so
// GetMapCoordIndex falls back to set 0 for such a map.
void material_InitMap(material_map& M)
{
    M.CoordSet = 255;
    M.Reserved1 = M.Flags = M.Reserved3 = 0;
    M.AddressU = M.AddressV = M.Filter = 0;
    material_InitPackage(M.UVAnim);
    M.Texture = rhandle();
    M.TextureIndex = -1;
    M.TextureSource = 0;
    M.Word52 = 30;
    M.Reserved54 = 0;
    M.UVMatrix.Identity();
}

// The array pointers must be null before anything else runs, because Free, the destructor and
// assignment act on them.
material2::material2()
{
    std::memset(m_Name, 0, sizeof(m_Name));
    m_Handle = -1;
    m_Type = 0;
    m_SortOrder = 50;
    m_LightingMode = 2;
    m_BlendMode = 0;
    m_Reserved276 = 0;
    m_Flags = 0;
    material_InitPackage(m_Colour);
    material_InitPackage(m_Opacity);
    for (material_package& L : m_Layers)
        material_InitPackage(L);
    m_Reserved564 = 0;
    for (material_map& M : m_Maps)
        material_InitMap(M);
    std::memset(m_Reserved2488, 0, sizeof(m_Reserved2488));
    std::memset(m_CoordIndex, 0, sizeof(m_CoordIndex));
    m_LastTime = 0.0f;
    m_pKeys = nullptr;
    m_KeyCount = 0;
    m_pTextures = nullptr;
    m_TextureCount = 0;
    std::memset(m_Reserved2528, 0, sizeof(m_Reserved2528));
    m_pTextureNames = nullptr;
}

material2::~material2()
{
    Free();
}

// Drops the owned arrays and the texture references, leaving scalar fields such as type and flags
// alone. Pointers and counts are cleared, so a second call finds nothing to do.
void material2::Free()
{
    delete[] m_pKeys;
    m_pKeys = nullptr;
    m_KeyCount = 0;
    // Handles are released while the array and its count still exist; deleting the array or
    // zeroing the count first would leave no way to reach them.
    if (m_pTextures)
        for (s32 i = 0; i < m_TextureCount; i++)
            g_RscMgr.ReleaseRHandle(&m_pTextures[i]);
    delete[] m_pTextures;
    m_pTextures = nullptr;
    delete[] m_pTextureNames;
    m_pTextureNames = nullptr;
    m_TextureCount = 0;
    // Maps hold their own references, separate from those in the texture list, so they are
    // released as well.
    for (material_map& M : m_Maps)
        if (!M.Texture.IsNone())
            g_RscMgr.ReleaseRHandle(&M.Texture);
}

// Delegates to the default constructor first, since CopyFrom writes a pointer only when the source
// has data and would otherwise leave it uninitialised.
material2::material2(const material2& Other) : material2()
{
    CopyFrom(Other);
}

material2& material2::operator=(const material2& Other)
{
    // Assigning a record to itself would free the arrays it is about to copy.
    if (this != &Other)
    {
        Free();
        CopyFrom(Other);
    }
    return *this;
}

// Expects freshly constructed or freed arrays: it allocates without deleting what was there. Keys
// and names are deep copies, so either record may be freed first. The registration handle and the
// last evaluation time come along too, so evaluating the copy at that same time returns early.
void material2::CopyFrom(const material2& O)
{
    std::memcpy(m_Name, O.m_Name, sizeof(m_Name));
    m_Handle = O.m_Handle;
    m_Type = O.m_Type;
    m_SortOrder = O.m_SortOrder;
    m_LightingMode = O.m_LightingMode;
    m_BlendMode = O.m_BlendMode;
    m_Reserved276 = O.m_Reserved276;
    m_Flags = O.m_Flags;
    m_Colour = O.m_Colour;
    m_Opacity = O.m_Opacity;
    for (s32 i = 0; i < MATERIAL_LAYER_COUNT; i++)
        m_Layers[i] = O.m_Layers[i];
    m_Reserved564 = O.m_Reserved564;
    for (s32 i = 0; i < MATERIAL_MAP_COUNT; i++)
        m_Maps[i] = O.m_Maps[i]; // the handle copy keeps the lock state and adds a reference
    std::memcpy(m_Reserved2488, O.m_Reserved2488, sizeof(m_Reserved2488));
    std::memcpy(m_CoordIndex, O.m_CoordIndex, sizeof(m_CoordIndex));
    m_LastTime = O.m_LastTime;
    std::memcpy(m_Reserved2528, O.m_Reserved2528, sizeof(m_Reserved2528));
    if (O.m_pKeys && O.m_KeyCount > 0)
    {
        m_pKeys = new f32[O.m_KeyCount];
        std::memcpy(m_pKeys, O.m_pKeys, sizeof(f32) * O.m_KeyCount);
        m_KeyCount = O.m_KeyCount;
    }
    if (O.m_TextureCount > 0)
    {
        m_TextureCount = O.m_TextureCount;
        m_pTextures = new rhandle[m_TextureCount];
        for (s32 i = 0; i < m_TextureCount; i++)
            m_pTextures[i] = O.m_pTextures[i];
        // Names are optional beside the handles; without them GetTextureName returns null for the
        // copy as well.
        if (O.m_pTextureNames)
        {
            m_pTextureNames = new char[size_t(m_TextureCount) * MATERIAL_NAME_SIZE];
            std::memcpy(m_pTextureNames, O.m_pTextureNames, size_t(m_TextureCount) * MATERIAL_NAME_SIZE);
        }
    }
}

//------------------------------------------------------------------------------
// Reading.

static void material_ReadPackage(qreader& In, material_package& P)
{
    // Takes 28 bytes in stored order: 16 of values, 8 of key words and 4 single bytes. Changing
    // the order or width of a read shifts everything after it.
    for (f32& v : P.Values)
        v = In.ReadF32("material value");
    P.KeyCount = In.ReadU16();
    P.Reserved0 = In.ReadU16();
    P.FirstKey = In.ReadU16();
    P.Reserved1 = In.ReadU16();
    P.Components = In.ReadU8();
    P.Rate = In.ReadU8();
    P.Mode = In.ReadU8();
    P.Extra = In.ReadU8();
}

// True when the package's keys lie inside a key array of KeyCount floats.
static bool material_KeysInside(const material_package& P, s32 KeyCount)
{
    // A package without keys passes whatever its first key says, as nothing will be read through
    // it.
    if (P.KeyCount == 0)
        return true;
    // FirstKey counts floats, not keys. Ten keys of three components starting at 12 end at 42, so
    // the array needs at least 42 floats.
    const s64 End = s64(P.FirstKey) + s64(P.KeyCount) * P.Components;
    return End <= KeyCount;
}

// Parses one material at the cursor and advances past it. The record is reset to defaults up front
// and again on a later refusal, so FALSE leaves an empty material rather than a half-read one.
// pPrefix goes in front of each texture's file name; null counts as no prefix.
qbool material2::Read(qreader& In, const char* pPrefix, const char* pFileName)
{
    const char* pFile = pFileName ? pFileName : "?";
    Free();
    *this = material2();
    // Covers the fixed part, lead and trailing words included. The variable tail can be checked
    // only once its two counts are known.
    if (!In.Has(4 + MATERIAL_RECORD_SIZE + 4))
    {
        q_DebugMsg("material2::Read: %s: record cut short (%zu bytes left)\n", pFile, In.Remaining());
        return FALSE;
    }
    In.ReadU32();
    In.ReadBytes(m_Name, MATERIAL_NAME_SIZE);
    // A stored name may fill the whole field; the forced terminator bounds later string calls such
    // as the strcmp in Compare.
    m_Name[MATERIAL_NAME_SIZE - 1] = 0;
    m_Handle = In.ReadS32();
    m_Type = In.ReadS32();
    m_SortOrder = In.ReadS32();
    m_LightingMode = In.ReadS32();
    m_BlendMode = In.ReadS32();
    m_Reserved276 = In.ReadS32();
    m_Flags = In.ReadU32();
    material_ReadPackage(In, m_Colour);
    material_ReadPackage(In, m_Opacity);
    for (material_package& L : m_Layers)
        material_ReadPackage(In, L);
    m_Reserved564 = In.ReadS32();
    for (material_map& M : m_Maps)
    {
        M.CoordSet = In.ReadU8();
        M.Reserved1 = In.ReadU8();
        M.Flags = In.ReadU8();
        M.Reserved3 = In.ReadU8();
        M.AddressU = In.ReadS32();
        M.AddressV = In.ReadS32();
        M.Filter = In.ReadS32();
        material_ReadPackage(In, M.UVAnim);
        // A handle saved by another run means nothing here; the map's texture is resolved from its
        // index once the texture list is built.
        In.ReadU32(); // run-time texture handle
        M.TextureIndex = In.ReadS16();
        M.TextureSource = In.ReadS16();
        M.Word52 = In.ReadS16();
        M.Reserved54 = In.ReadS16();
        for (s32 r = 0; r < 4; r++)
            for (s32 c = 0; c < 4; c++)
                M.UVMatrix(r, c) = In.ReadF32("texture matrix", r == c ? 1.0f : 0.0f);
    }
    In.ReadBytes(m_Reserved2488, sizeof(m_Reserved2488));
    for (u16& c : m_CoordIndex)
        c = In.ReadU16();
    m_LastTime = In.ReadF32("material time");
    In.ReadU32(); // key pointer
    const s32 KeyCount = In.ReadS32();
    In.ReadU32(); // texture list pointer
    const s32 TextureCount = In.ReadS32();
    In.ReadBytes(m_Reserved2528, sizeof(m_Reserved2528));
    In.ReadU32(); // name list pointer
    In.ReadU32(); // trailing word

    // The order of these tests matters. Negative counts are refused before the cast to size_t
    // would turn them huge, and the subtraction in the texture test cannot wrap because the key
    // test has already passed. With 1000 bytes left, 100 keys take 400, so two names of 256 bytes
    // fit in the remaining 600 and three do not.
    const char* pCheck = nullptr;
    if (In.Failed())
        pCheck = "record cut short";
    else if (KeyCount < 0 || KeyCount > MATERIAL_MAX_KEYS || size_t(KeyCount) * 4 > In.Remaining())
        pCheck = "key count outside the file";
    else if (TextureCount < 0 || TextureCount > MATERIAL_MAX_TEXTURES ||
             size_t(TextureCount) * MATERIAL_NAME_SIZE > In.Remaining() - size_t(KeyCount) * 4)
        pCheck = "texture count outside the file";
    if (pCheck)
    {
        // Logged before the reset, which clears the name being printed.
        q_DebugMsg("material2::Read: %s: material \"%s\": %s\n", pFile, q_printable(m_Name).Get(), pCheck);
        *this = material2();
        return FALSE;
    }

    // Components per key beyond four are never read; key ranges must lie in the key array.
    material_package* Packages[2 + MATERIAL_LAYER_COUNT + MATERIAL_MAP_COUNT];
    // The value number in the refusal message follows this filling order: 0 is colour, 1 opacity,
    // 2 to 9 the layers and 10 to 25 the UV animations of the maps.
    s32 n = 0;
    Packages[n++] = &m_Colour;
    Packages[n++] = &m_Opacity;
    for (material_package& L : m_Layers)
        Packages[n++] = &L;
    for (material_map& M : m_Maps)
        Packages[n++] = &M.UVAnim;
    for (s32 i = 0; i < n; i++)
    {
        material_package& P = *Packages[i];
        // Clamped before the range check, so that the check and EvaluatePackage use the same
        // number of floats per key.
        if (P.Components > MATERIAL_MAX_COMPONENTS)
            P.Components = MATERIAL_MAX_COMPONENTS;
        if (!material_KeysInside(P, KeyCount))
        {
            q_DebugMsg("material2::Read: %s: material \"%s\": key range of value %d passes the %d keys\n", pFile,
                       q_printable(m_Name).Get(), i, KeyCount);
            *this = material2();
            return FALSE;
        }
    }

    // Allocation waits until the counts and key ranges have passed, so a corrupt count cannot ask
    // for a huge block.
    if (KeyCount > 0)
    {
        m_pKeys = new f32[KeyCount];
        m_KeyCount = KeyCount;
        for (s32 i = 0; i < KeyCount; i++)
            m_pKeys[i] = In.ReadF32("material key");
    }
    if (TextureCount > 0)
    {
        // The count is set along with the arrays because Free uses it to find the handles to
        // release.
        m_TextureCount = TextureCount;
        m_pTextures = new rhandle[TextureCount];
        m_pTextureNames = new char[size_t(TextureCount) * MATERIAL_NAME_SIZE];
        for (s32 i = 0; i < TextureCount; i++)
        {
            char* pName = m_pTextureNames + size_t(i) * MATERIAL_NAME_SIZE;
            In.ReadBytes(pName, MATERIAL_NAME_SIZE);
            pName[MATERIAL_NAME_SIZE - 1] = 0;
            char File[MATERIAL_NAME_SIZE];
            // The stored name stays intact in the name block for GetTextureName; the resource
            // handle gets the prefix plus the bare file name instead. An empty name leaves its
            // handle unnamed but keeps its slot, so texture indices still match.
            q_GetFileName(pName, File);
            // The prefix is the geometry file's folder from the data root:
            // the name is built whole, however long the root.
            if (File[0])
                g_RscMgr.SetRHandleName(&m_pTextures[i], (std::string(pPrefix ? pPrefix : "") + File).c_str());
        }
    }

    // Runs after the texture list is filled, as maps with source 1 copy their handle from it. An
    // index outside the list is logged and leaves the map without a texture, but the material
    // still loads.
    for (material_map& M : m_Maps)
    {
        M.Texture = rhandle();
        if (M.TextureSource == 1 && M.TextureIndex >= 0 && M.TextureIndex < m_TextureCount)
            M.Texture = m_pTextures[M.TextureIndex];
        else if (M.TextureSource == 1)
            q_DebugMsg("material2::Read: %s: material \"%s\": map %d names texture %d of %d; it has no texture\n",
                       pFile, m_Name, static_cast<s32>(&M - m_Maps), M.TextureIndex, m_TextureCount);
        // Without keys the offset is fixed, so the stored flags are replaced: a non-zero offset
        // asks for one matrix build, a zero offset turns the transform off. Maps with keys keep
        // their stored flags.
        if (M.UVAnim.KeyCount == 0)
            M.Flags = (M.UVAnim.Values[0] != 0.0f || M.UVAnim.Values[1] != 0.0f) ? MATERIAL_MAP_MATRIX_DIRTY
                                                                                  : MATERIAL_MAP_NO_TRANSFORM;
    }
    // Replaces the time from the file. Had a stored 0 been kept, the Evaluate(0.0f) in Load would
    // return early and leave the values uncomputed.
    m_LastTime = MATERIAL_NEVER_EVALUATED;
    return TRUE;
}

// The pass table is selected first because Evaluate looks up the row of the material's type.
// Registration comes last, so the manager receives a complete, evaluated record and a failed read
// registers nothing.
qbool material2::Load(qreader& In, const char* pPrefix, const char* pFileName)
{
    material_SelectPassTable();
    if (!Read(In, pPrefix, pFileName))
        return FALSE;
    Evaluate(0.0f);
    g_MaterialMgr.RegisterMaterial(*this);
    return TRUE;
}

const char* material2::GetTextureName(s32 Index) const
{
    // The returned pointer lies inside the record's name block and dies with the next Free, Read
    // or assignment.
    if (Index < 0 || Index >= m_TextureCount || !m_pTextureNames)
        return nullptr;
    return m_pTextureNames + size_t(Index) * MATERIAL_NAME_SIZE;
}

//------------------------------------------------------------------------------
// Evaluation.

s32 material2::EvaluatePackage(material_package& P, f32 Time)
{
    g_MaterialMgr.m_nPackagesEvaluated++;
    // Interpolation needs two keys. Returning 0 tells EvaluateMap that the value is constant and
    // the matrix can stay.
    if (P.KeyCount < 2)
        return 0;
    // These packages keep their current values but still return 1, so a map using one has its
    // matrix marked dirty.
    if (P.Mode == 2 || !m_pKeys)
        return 1;
    const s32 Components = P.Components > MATERIAL_MAX_COMPONENTS ? MATERIAL_MAX_COMPONENTS : P.Components;
    // The read check keeps the range inside the array; a record built in code is checked here.
    if (!material_KeysInside(P, m_KeyCount))
        return 1;
    // Time in seconds times keys per second gives a position in keys. For rate 30, time 0.75 and
    // 11 keys: f is 22.5, g is 22, the span is 10, so k is 2 and t is 0.5, halfway between keys 2
    // and 3.
    f64 f = f64(P.Rate) * f64(Time);
    // An infinite or NaN position would make the integer conversion below undefined.
    if (!std::isfinite(f))
        f = 0.0;
    const f64 g = std::trunc(f);
    // One less than the key count, so k stops at the last but one key and pB stays in range. The
    // cycle wraps on reaching the last key, so a seamless loop needs equal first and last keys.
    const f64 Span = f64(P.KeyCount - 1);
    f64 kk = std::fmod(g, Span);
    // fmod keeps the sign of its input, so negative times need lifting: -2 with a span of 10
    // becomes 8, not an index in front of the keys.
    if (kk < 0)
        kk += Span;
    const s32 k = s32(kk);
    const f32 t = f32(f - g);
    const f32* pA = m_pKeys + P.FirstKey + k * Components;
    const f32* pB = pA + Components;
    for (s32 i = 0; i < Components; i++)
        P.Values[i] = pA[i] + t * (pB[i] - pA[i]);
    return 1;
}

// Only marks the matrix; the rebuild waits for SetupMap or SetupMapTransformed, so maps that are
// never bound cost no matrix work.
void material2::EvaluateMap(material_map& Map, f32 Time)
{
    g_MaterialMgr.m_nMapsEvaluated++;
    if (EvaluatePackage(Map.UVAnim, Time))
        Map.Flags |= MATERIAL_MAP_MATRIX_DIRTY;
}

// Returns 0 when the values already belong to this exact time, else 1, including while animation
// is stopped.
s32 material2::Evaluate(f32 Time)
{
    g_MaterialMgr.m_nMaterialsEvaluated++;
    if (Time == m_LastTime)
    {
        g_MaterialMgr.m_nEvalsAvoided++;
        return 0;
    }
    // Stopping freezes the values and leaves m_LastTime at the last real evaluation, so it keeps
    // describing the values held.
    if (!(m_Flags & MATERIAL_FLAG_ANIM_STOPPED))
    {
        EvaluatePackage(m_Colour, Time);
        EvaluatePackage(m_Opacity, Time);
        for (material_package& L : m_Layers)
            EvaluatePackage(L, Time);
        // Maps outside the type's pass row are skipped and keep their old UV values; a type
        // without a row evaluates no maps.
        if (const material_pass_row* pRow = material_GetPassRow(m_Type))
            for (s32 i = 0; i < MATERIAL_MAP_COUNT; i++)
                if (pRow->UsedMaps[i])
                    EvaluateMap(m_Maps[i], Time);
        m_LastTime = Time;
    }
    return 1;
}

//------------------------------------------------------------------------------
// Predicates and comparison.

qbool material2::IsTypeTranslucent() const
{
    // A type without a pass row counts as not translucent.
    const material_pass_row* pRow = material_GetPassRow(m_Type);
    return pRow && pRow->bTranslucent ? TRUE : FALSE;
}

// Not the opposite of IsTranslucent. A non-translucent type at opacity 128 answers yes to both,
// and so does a translucent type with alpha test.
qbool material2::IsOpaque() const
{
    return !IsTypeTranslucent() || (m_Flags & MATERIAL_FLAG_ALPHA_TEST);
}

qbool material2::IsTranslucent() const
{
    return m_Opacity.Values[0] < 255.0f || IsTypeTranslucent();
}

// Compares whole steps after truncation: 255.9 still counts as untinted, while 254.9 becomes 254
// and counts as tinted.
qbool material2::IsTinted() const
{
    return s32(m_Colour.Values[0]) != 255 || s32(m_Colour.Values[1]) != 255 || s32(m_Colour.Values[2]) != 255;
}

// Relies on less-than alone, so two values of which neither is below the other count as equal.
template <class T> static s32 material_Cmp(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Values are the currently evaluated ones, so animated packages compare by their state at the
// moment of the call. The reserved words and Extra take no part.
static s32 material_ComparePackage(const material_package& A, const material_package& B)
{
    if (s32 c = material_Cmp(A.KeyCount, B.KeyCount))
        return c;
    if (s32 c = material_Cmp(A.Components, B.Components))
        return c;
    if (s32 c = material_Cmp(A.FirstKey, B.FirstKey))
        return c;
    if (s32 c = material_Cmp(A.Rate, B.Rate))
        return c;
    if (s32 c = material_Cmp(A.Mode, B.Mode))
        return c;
    for (s32 i = 0; i < 4; i++)
        if (s32 c = material_Cmp(A.Values[i], B.Values[i]))
            return c;
    return 0;
}

// Returns -1, 0 or 1 from the first difference found, with type weighing most and null sorting
// before any record. Handle, evaluation time, map flags, UV animations and UV matrices are not
// compared, so 0 does not mean the records are identical.
s32 material2::Compare(const material2* pA, const material2* pB)
{
    if (!pA || !pB)
        return pA ? 1 : (pB ? -1 : 0);
    const material2& A = *pA;
    const material2& B = *pB;
    if (s32 c = material_Cmp(A.m_Type, B.m_Type))
        return c;
    // Testing the flags of both sides together gives the same choice when the arguments are
    // swapped. As UV animations are not compared below, the name keeps differently named animated
    // materials apart.
    if ((A.m_Flags | B.m_Flags) & MATERIAL_FLAG_UV_ANIM)
        if (s32 c = std::strcmp(A.m_Name, B.m_Name))
            return c < 0 ? -1 : 1;
    // Byte order, not numeric order: on a little-endian machine 256 (bytes 00 01) sorts before 1
    // (bytes 01 00). Equal arrays still give 0.
    if (s32 c = std::memcmp(A.m_CoordIndex, B.m_CoordIndex, sizeof(A.m_CoordIndex)))
        return c < 0 ? -1 : 1;
    if (s32 c = material_Cmp(A.m_SortOrder, B.m_SortOrder))
        return c;
    if (s32 c = material_Cmp(A.m_LightingMode, B.m_LightingMode))
        return c;
    if (s32 c = material_Cmp(A.m_BlendMode, B.m_BlendMode))
        return c;
    if (s32 c = material_Cmp(A.m_Reserved276, B.m_Reserved276))
        return c;
    if (s32 c = material_Cmp(A.m_Flags, B.m_Flags))
        return c;
    if (s32 c = material_Cmp(A.m_Reserved564, B.m_Reserved564))
        return c;
    if (s32 c = material_ComparePackage(A.m_Colour, B.m_Colour))
        return c;
    if (s32 c = material_ComparePackage(A.m_Opacity, B.m_Opacity))
        return c;
    if (s32 c = material_Cmp(A.m_TextureCount, B.m_TextureCount))
        return c;
    if (s32 c = material_Cmp(A.m_KeyCount, B.m_KeyCount))
        return c;
    // Key counts are equal by this point, so one length serves both arrays. The comparison is
    // bitwise, which makes 0.0 and -0.0 differ.
    if (A.m_pKeys && B.m_pKeys)
    {
        if (s32 c = std::memcmp(A.m_pKeys, B.m_pKeys, sizeof(f32) * A.m_KeyCount))
            return c < 0 ? -1 : 1;
    }
    else if (A.m_pKeys || B.m_pKeys)
        return A.m_pKeys ? 1 : -1;
    if (A.m_pTextures && B.m_pTextures)
    {
        // Compares resource indices rather than stored names; the shared bound holds because the
        // counts matched above.
        for (s32 i = 0; i < A.m_TextureCount; i++)
            if (s32 c = material_Cmp(A.m_pTextures[i].GetIndex(), B.m_pTextures[i].GetIndex()))
                return c;
    }
    else if (A.m_pTextures || B.m_pTextures)
        return A.m_pTextures ? 1 : -1;
    // Types are already equal here, so two type 9 materials differing only in their layers compare
    // as equal.
    if (A.m_Type != 9)
        for (s32 i = 0; i < MATERIAL_LAYER_COUNT; i++)
            if (s32 c = material_ComparePackage(A.m_Layers[i], B.m_Layers[i]))
                return c;
    for (s32 i = 0; i < MATERIAL_MAP_COUNT; i++)
    {
        const material_map& a = A.m_Maps[i];
        const material_map& b = B.m_Maps[i];
        if (s32 c = material_Cmp(a.CoordSet, b.CoordSet))
            return c;
        if (s32 c = material_Cmp(a.AddressU, b.AddressU))
            return c;
        if (s32 c = material_Cmp(a.AddressV, b.AddressV))
            return c;
        if (s32 c = material_Cmp(a.Filter, b.Filter))
            return c;
        if (s32 c = material_Cmp(a.TextureIndex, b.TextureIndex))
            return c;
        if (s32 c = material_Cmp(a.TextureSource, b.TextureSource))
            return c;
        if (s32 c = material_Cmp(a.Word52, b.Word52))
            return c;
    }
    return 0;
}

//------------------------------------------------------------------------------
// Binding.

u32 material2::GetMapCoordIndex(const material_map& Map) const
{
    const s32 Set = Map.CoordSet < MATERIAL_COORD_SETS ? Map.CoordSet : 0;
    // Keeping the low byte leaves the upper bits free for the coordinate generation flags that
    // SetupMapTransformed adds.
    return m_CoordIndex[Set] & 0xFFu;
}

void material2::BindMapTexture(s32 Stage, material_map& Map)
{
    IDirect3DDevice8* pDev = g_EngState.pd3dDevice;
    if (!pDev || Map.Texture.IsNone())
        return;
    // The lock is held just while the bitmap is activated. The early return below has no lock to
    // give back, and it also skips the coordinate, address and filter states.
    const qbitmap* pBitmap = static_cast<const qbitmap*>(g_RscMgr.LockRHandle(&Map.Texture));
    if (!pBitmap)
        return; // the stage keeps the texture it had
    vram_Activate(pBitmap, Stage);
    g_RscMgr.UnlockRHandle(&Map.Texture);
    pDev->SetTextureStageState(Stage, D3DTSS_TEXCOORDINDEX, GetMapCoordIndex(Map));
    // An address mode of -1 leaves the stage's current mode in place.
    if (Map.AddressU != -1)
        pDev->SetTextureStageState(Stage, D3DTSS_ADDRESSU, u32(Map.AddressU));
    if (Map.AddressV != -1)
        pDev->SetTextureStageState(Stage, D3DTSS_ADDRESSV, u32(Map.AddressV));
    // Modes 0 and 1 both filter linearly and differ in blending between mip levels; 3 uses the
    // device's highest anisotropy. Other values leave the stage's filters alone.
    switch (Map.Filter)
    {
    case 0:
    case 1:
        pDev->SetTextureStageState(Stage, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        pDev->SetTextureStageState(Stage, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        pDev->SetTextureStageState(Stage, D3DTSS_MIPFILTER, Map.Filter == 1 ? D3DTEXF_LINEAR : D3DTEXF_POINT);
        break;
    case 2:
        pDev->SetTextureStageState(Stage, D3DTSS_MAGFILTER, D3DTEXF_POINT);
        pDev->SetTextureStageState(Stage, D3DTSS_MINFILTER, D3DTEXF_POINT);
        pDev->SetTextureStageState(Stage, D3DTSS_MIPFILTER, D3DTEXF_POINT);
        break;
    case 3:
        pDev->SetTextureStageState(Stage, D3DTSS_MAGFILTER, D3DTEXF_ANISOTROPIC);
        pDev->SetTextureStageState(Stage, D3DTSS_MINFILTER, D3DTEXF_ANISOTROPIC);
        pDev->SetTextureStageState(Stage, D3DTSS_MIPFILTER, D3DTEXF_POINT);
        pDev->SetTextureStageState(Stage, D3DTSS_MAXANISOTROPY, g_EngState.Caps.MaxAnisotropy);
        break;
    default:
        break;
    }
}

// Rebuilds the matrix from the UV offset only when marked, then clears the mark so later binds
// reuse it. Values of 0.25 and 0.5 turn (u, v) into (u - 0.25, v + 0.5).
static void material_UpdateUVMatrix(material_map& Map)
{
    if (!(Map.Flags & MATERIAL_MAP_MATRIX_DIRTY))
        return;
    Map.UVMatrix.Identity();
    // A two-coordinate set is padded with 1 (u, v, 1): the translation is the third row of the
    // device's row-vector matrix, column 2 of ours.
    Map.UVMatrix(0, 2) = -Map.UVAnim.Values[0];
    Map.UVMatrix(1, 2) = Map.UVAnim.Values[1];
    Map.Flags &= u8(~MATERIAL_MAP_MATRIX_DIRTY);
}

void material2::SetupMap(s32 Stage, material_map& Map)
{
    BindMapTexture(Stage, Map);
    IDirect3DDevice8* pDev = g_EngState.pd3dDevice;
    if (!pDev)
        return;
    // The transform must be switched off explicitly, since stage states persist and an earlier
    // material's matrix would otherwise still apply.
    if (Map.Flags & MATERIAL_MAP_NO_TRANSFORM)
    {
        pDev->SetTextureStageState(Stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
        return;
    }
    material_UpdateUVMatrix(Map);
    pDev->SetTextureStageState(Stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    pDev->SetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + Stage), d3d_FromMatrix4(&Map.UVMatrix));
}

// Binds the map with an extra scale and offset applied after its own UV matrix, so u becomes
// UScale * u' + UOffset. With a map shift of -0.25, scale 2 and offset 0.1, the result is 2u -
// 0.4.
void material2::SetupMapTransformed(s32 Stage, material_map& Map, f32 UOffset, f32 VOffset, f32 UScale, f32 VScale,
                                    u32 CoordFlags)
{
    BindMapTexture(Stage, Map);
    IDirect3DDevice8* pDev = g_EngState.pd3dDevice;
    if (!pDev)
        return;
    // Whole repeats are dropped and the sign is kept: 3.25 becomes 0.25 and -1.5 becomes -0.5. For
    // wrapped textures the picture is the same.
    UOffset = std::fmod(UOffset, 1.0f);
    VOffset = std::fmod(VOffset, 1.0f);
    matrix4 M;
    M.Identity();
    if (Map.Flags & MATERIAL_MAP_NO_TRANSFORM)
    {
        M(0, 0) = UScale;
        M(1, 1) = VScale;
        M(0, 2) = UOffset;
        M(1, 2) = VOffset;
    }
    else
    {
        material_UpdateUVMatrix(Map);
        // Works on a local copy; scaling the map's own matrix would build up from one bind to the
        // next.
        M = Map.UVMatrix;
        // Scaling the full row includes the map's translation. The caller's offset is added
        // afterwards so that it stays unscaled.
        for (s32 c = 0; c < 4; c++)
        {
            M(0, c) *= UScale;
            M(1, c) *= VScale;
        }
        M(0, 2) += UOffset;
        M(1, 2) += VOffset;
    }
    // Must follow BindMapTexture, which writes the same state without the flags.
    pDev->SetTextureStageState(Stage, D3DTSS_TEXCOORDINDEX, GetMapCoordIndex(Map) + CoordFlags);
    pDev->SetTextureStageState(Stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    pDev->SetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + Stage), d3d_FromMatrix4(&M));
}

static u32 material_Clamp255(f32 v)
{
    // Written as a negation so that NaN also gives 0. Both limits come before the cast, which is
    // undefined for values u32 cannot hold; the rest truncates, 127.9 to 127.
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return u32(v);
}

static void material_SetFactor(u32 Colour)
{
    if (IDirect3DDevice8* pDev = g_EngState.pd3dDevice)
        pDev->SetRenderState(D3DRS_TEXTUREFACTOR, Colour);
}

// Colour is packed as alpha, red, green, blue from the top byte down. When the manager supplies a
// factor, the chosen channels are scaled by it in integers: alpha 200 with factor 128 gives 25600
// / 255, so 100. Without a factor the colour passes unchanged.
void material2::SetTextureFactorColour(u32 Colour, qbool bScaleAlpha, qbool bScaleColour)
{
    u8 Factor = 255;
    if (g_MaterialMgr.GetAlphaFactor(&Factor))
    {
        u32 a = Colour >> 24, r = (Colour >> 16) & 0xFF, g = (Colour >> 8) & 0xFF, b = Colour & 0xFF;
        if (bScaleAlpha)
            a = a * Factor / 255;
        if (bScaleColour)
        {
            r = r * Factor / 255;
            g = g * Factor / 255;
            b = b * Factor / 255;
        }
        Colour = (a << 24) | (r << 16) | (g << 8) | b;
    }
    material_SetFactor(Colour);
}

// Takes three colour floats and an opacity on the 0 to 255 scale. The manager's factor dims alpha
// alone here; the colour channels are only clamped.
void material2::SetTextureFactorFromColour(const f32* pColour, f32 Opacity)
{
    const u32 r = material_Clamp255(pColour[0]), g = material_Clamp255(pColour[1]), b = material_Clamp255(pColour[2]);
    u32 a = material_Clamp255(Opacity);
    u8 Factor = 255;
    if (g_MaterialMgr.GetAlphaFactor(&Factor))
        a = u32(f32(a) * f32(Factor) / 255.0f);
    material_SetFactor((a << 24) | (r << 16) | (g << 8) | b);
}

// The level fills alpha as well as the three colours, and the two switches decide which of them
// the manager's factor scales.
void material2::SetTextureFactorGrey(f32 Level, qbool bScaleAlpha, qbool bScaleColour)
{
    const u32 l = material_Clamp255(Level);
    SetTextureFactorColour((l << 24) | (l << 16) | (l << 8) | l, bScaleAlpha, bScaleColour);
}

// Packs the same grey as SetTextureFactorGrey but bypasses the manager's alpha factor.
void material2::SetTextureFactorBrightness(f32 Level)
{
    const u32 l = material_Clamp255(Level);
    material_SetFactor((l << 24) | (l << 16) | (l << 8) | l);
}
