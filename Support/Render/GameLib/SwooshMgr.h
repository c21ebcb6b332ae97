// The swoosh manager g_SwooshMgr: ribbon trails between a top and a bottom
// edge sampled at up to 64 moments (newest first), smoothed, tapered and
// faded from a head to a tail alpha; callers hold the index of a swoosh in
// the manager's array. Trails age by one pair per drawn frame once their
// owner stops pushing. Main thread only.
#pragma once

#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include <vector>

#include "q_color.h"
#include "q_types.h"
#include "q_vector.h"

constexpr s32 SWOOSH_MIN_PAIRS = 2;
constexpr s32 SWOOSH_MAX_PAIRS = 64;
constexpr s32 SWOOSH_MAX_POINTS = 64;                     // smoothed points per edge
constexpr s32 SWOOSH_MAX_VERTICES = SWOOSH_MAX_POINTS * 12; // four triangles per segment
constexpr f32 SWOOSH_TANGENT_SCALE = 0.55f;

enum : u8
{
    SWOOSH_FLAG_TAPER = 0x01,
    SWOOSH_FLAG_ADDITIVE = 0x02,
    SWOOSH_FLAG_PUSHED = 0x04, // a pair came since the last ageing
};

struct swoosh
{
    vector3* pTop = nullptr;    // pair 0 the newest
    vector3* pBottom = nullptr;
    s32 MaxPairs = 0;
    s32 nPairs = 0;
    qcolor Colour = qcolor(255, 255, 255, 255);
    rhandle Texture;
    f32 UVOffset = 0.0f;
    f32 UVScale = 1.0f;
    f32 HeadAlpha = 0.66f;
    f32 TailAlpha = 0.0f;
    u8 Flags = SWOOSH_FLAG_TAPER | SWOOSH_FLAG_ADDITIVE;
};

// One vertex of a built ribbon.
struct swoosh_vertex
{
    vector3 Position;
    f32 U, V;
    qcolor Colour;
};

class swoosh_mgr
{
public:
    ~swoosh_mgr();

    // The swoosh index. MaxPairs' low 8 bits give the texture scale and,
    // clamped to 2..64, the size of the trail.
    s32 AddSwoosh(s32 MaxPairs, const qcolor& Colour, const char* pTexture, f32 HeadAlpha, f32 TailAlpha,
                  qbool bAdditive);
    // Calls with an index that names no swoosh do nothing.
    void RemoveSwoosh(s32 Index);
    void AddPoint(s32 Index, const vector3& Top, const vector3& Bottom);
    void SetPoint(s32 Index, s32 Pair, const vector3& Top, const vector3& Bottom);
    void SetAlphaRamp(s32 Index, f32 HeadAlpha, f32 TailAlpha, qbool bAdditive);
    void SetUVOffset(s32 Index, f32 Offset);
    void SetTexture(s32 Index, const char* pTexture, f32 Scale);
    void SetTaper(s32 Index, qbool bOn);

    void Init(); // each level load
    void Kill(); // deletes every swoosh
    void OnAdvanceLogic(f32 Seconds);
    void Render();

    // The drawn triangles of a swoosh (12 vertices a segment); 0 when it draws nothing.
    s32 BuildVertices(s32 Index, swoosh_vertex* pOut, s32 MaxVertices) const;
    // Smooths an edge of n pairs of a swoosh of MaxPairs into pOut (64 room); the point count.
    static s32 Smooth(const vector3* pPoints, s32 n, s32 MaxPairs, vector3* pOut);

    // Inspection for statistics and tests.
    const swoosh* GetSwoosh(s32 Index) const;
    s32 GetArraySize() const { return s32(m_Active.size()); }
    s32 GetCreatedCount() const { return m_Created; }
    qbool WasDrawn() const { return m_bDrawn; }

private:
    swoosh* Lookup(s32 Index) const;
    static void FreeArrays(swoosh& S);

    s32 m_Created = 0;
    qbool m_bDrawn = FALSE;
    std::vector<swoosh*> m_Active; // index = swoosh index; NULL for a removed one
    std::vector<swoosh*> m_Free;   // released objects, the last the most recent
};
extern swoosh_mgr g_SwooshMgr;
