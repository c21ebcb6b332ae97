// The material record material2: type (pass-table row), lighting and blend
// modes, flags, animated colour, opacity and layers, sixteen texture maps, the
// key array and the textures; loaded from its stored form inside geometry and
// tree-leaf files, evaluated for the game time and bound by the pass programs.
// Main thread only.
#pragma once

#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "q_matrix.h"
#include "q_types.h"

class qreader;

constexpr s32 MATERIAL_RECORD_SIZE = 2564;   // stored record
constexpr s32 MATERIAL_PACKAGE_SIZE = 28;    // stored animated value
constexpr s32 MATERIAL_MAP_SIZE = 120;       // stored texture map
constexpr s32 MATERIAL_NAME_SIZE = 256;      // record name and each texture name
constexpr s32 MATERIAL_MAP_COUNT = 16;
constexpr s32 MATERIAL_LAYER_COUNT = 8;
constexpr s32 MATERIAL_COORD_SETS = 8;
constexpr s32 MATERIAL_TYPE_COUNT = 15;      // pass-table rows
constexpr s32 MATERIAL_MAX_COMPONENTS = 4;
constexpr s32 MATERIAL_MAX_KEYS = 1 << 20;   // floats in one key array
constexpr s32 MATERIAL_MAX_TEXTURES = 1024;  // names in one texture list
constexpr f32 MATERIAL_NEVER_EVALUATED = 1.23e28f;

// Record flags.
enum : u32
{
    MATERIAL_FLAG_TWO_SIDED = 0x01,
    MATERIAL_FLAG_ALPHA_TEST = 0x02,
    MATERIAL_FLAG_TIME_OFFSET = 0x04,
    MATERIAL_FLAG_UV_ANIM = 0x10,
    MATERIAL_FLAG_ANIM_STOPPED = 0x40,
};

// Map flags.
enum : u8
{
    MATERIAL_MAP_MATRIX_DIRTY = 0x01,
    MATERIAL_MAP_NO_TRANSFORM = 0x02,
};

// One animated value: four values driven by keys of the record's key array.
struct material_package
{
    f32 Values[4];
    u16 KeyCount;
    u16 Reserved0;
    u16 FirstKey;   // index of the first float in the key array
    u16 Reserved1;
    u8 Components;  // floats per key (at most 4 are used)
    u8 Rate;        // keys per second
    u8 Mode;        // 2 holds the values
    u8 Extra;
};

// One texture map: coordinate set, sampling, UV animation, texture.
struct material_map
{
    u8 CoordSet;       // 0..7; 255 in a new map
    u8 Reserved1;
    u8 Flags;          // MATERIAL_MAP_*
    u8 Reserved3;
    s32 AddressU;      // texture address value; -1 leaves the stage alone
    s32 AddressV;
    s32 Filter;        // 0 bilinear, 1 trilinear, 2 point, 3 anisotropic
    material_package UVAnim;
    rhandle Texture;
    s16 TextureIndex;  // into the texture list, -1 none
    s16 TextureSource; // 1: the handle comes from the texture list
    s16 Word52;
    s16 Reserved54;
    matrix4 UVMatrix;
};

class material2
{
public:
    material2();
    ~material2();
    material2(const material2& Other);
    material2& operator=(const material2& Other);

    // Reads the stored form (lead word, record, word, keys, texture names) and
    // names each texture prefix + its file name; false, logged once with the
    // file name and the failed check, on bad input (the record is then left
    // empty). Does not register.
    qbool Read(qreader& In, const char* pPrefix, const char* pFileName);
    // Read, then evaluate for time 0 and register with the material manager.
    qbool Load(qreader& In, const char* pPrefix, const char* pFileName);

    // 1 when it evaluated, 0 when Time is the time of the last evaluation.
    s32 Evaluate(f32 Time);
    s32 EvaluatePackage(material_package& Package, f32 Time);
    void EvaluateMap(material_map& Map, f32 Time);
    // <0, 0, >0: the order that finds identical records; null sorts first.
    static s32 Compare(const material2* pA, const material2* pB);

    qbool IsOpaque() const;
    qbool IsTranslucent() const;
    qbool IsLit() const { return m_LightingMode == 0 || m_LightingMode == 2; }
    qbool IsTinted() const;
    qbool IsTypeTranslucent() const; // the pass-table row's flag
    // The 9-bit state key the pass programs cache their state blocks by.
    u32 GetStateKey() const;

    // Pass-program helpers: bind a map's texture to a stage and set its sampling.
    void BindMapTexture(s32 Stage, material_map& Map);
    void SetupMap(s32 Stage, material_map& Map);
    void SetupMapTransformed(s32 Stage, material_map& Map, f32 UOffset, f32 VOffset, f32 UScale, f32 VScale,
                             u32 CoordFlags);
    // Texture factor helpers (alpha factor of the material manager applied where asked).
    static void SetTextureFactorFromColour(const f32* pColour, f32 Opacity);
    static void SetTextureFactorGrey(f32 Level, qbool bScaleAlpha, qbool bScaleColour);
    static void SetTextureFactorBrightness(f32 Level);
    static void SetTextureFactorColour(u32 Colour, qbool bScaleAlpha, qbool bScaleColour);

    // The coordinate index a map binds with (an unset or invalid set reads as set 0).
    u32 GetMapCoordIndex(const material_map& Map) const;
    const char* GetTextureName(s32 Index) const; // null outside the list

    // Stored record fields, in stored order.
    char m_Name[MATERIAL_NAME_SIZE];
    s32 m_Handle;
    s32 m_Type;
    s32 m_SortOrder;
    s32 m_LightingMode;
    s32 m_BlendMode;
    s32 m_Reserved276;
    u32 m_Flags;
    material_package m_Colour;
    material_package m_Opacity;
    material_package m_Layers[MATERIAL_LAYER_COUNT];
    s32 m_Reserved564;
    material_map m_Maps[MATERIAL_MAP_COUNT];
    u8 m_Reserved2488[4];
    u16 m_CoordIndex[MATERIAL_COORD_SETS];
    f32 m_LastTime;
    // Run-time side of the pointer fields.
    f32* m_pKeys;
    s32 m_KeyCount;
    rhandle* m_pTextures;
    s32 m_TextureCount;
    u8 m_Reserved2528[32];
    char* m_pTextureNames; // m_TextureCount x 256 bytes

private:
    void Free();
    void CopyFrom(const material2& Other);
};

// Fills a package with its defaults (rate 30, no keys).
void material_InitPackage(material_package& Package);
// Fills a map with its defaults (coordinate set 255, no texture).
void material_InitMap(material_map& Map);
