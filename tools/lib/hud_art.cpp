// The HUD art writer. Every picture is one solid 32-bit ARGB colour with
// power-of-two sides (but the drawn ones: the boss meter's gauge and the
// quest notice's book), written as .qbmp; the marker geometries are rigid
// boxes in the geometry writer's layout.
#include "hud_art.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "q_bitmap.h"

namespace
{
// Colour number i of a palette whose entries differ by at least 64 in a channel.
u32 hudart_Palette(s32 i)
{
    static const u8 s_Levels[4] = {0x30, 0x70, 0xB0, 0xF0};
    const s32 n = i + 1; // skips the darkest grey
    return 0xFF000000u | (u32(s_Levels[n % 4]) << 16) | (u32(s_Levels[(n / 4) % 4]) << 8) | s_Levels[(n / 16) % 4];
}

std::vector<hudart_picture> hudart_Build()
{
    static const char* const s_Textures[] = {
        "BlueBerrieFull.qbmp",        "book.qbmp",
        "cpBorderEnds.qbmp",          "cpBorderMiddle.qbmp",
        "HalfEmptyBlueBerrie.qbmp",   "HUD_Antidote.qbmp",
        "HUD_Berrie.qbmp",            "HUD_Berrie_green.qbmp",
        "HUD_EmptyBerrie.qbmp",       "HUD_HalfEmptyBerrie.qbmp",
        "HUD_HalfEmptyBerrie_green.qbmp", "HUD_RingMeterBase.qbmp",
        "HUD_RingMeterGradation.qbmp", "HUD_targeting.qbmp",
        "JumpAttackMeter_Empty.qbmp", "JumpAttackMeter_Staff.qbmp",
        "JumpAttackMeter_Glinder.qbmp", "JumpAttackMeter_Stones.qbmp",
        "Rock_Icon.qbmp",             "Rock_IconExplosion.qbmp",
        "Rock_IconFire.qbmp",         "Rock_IconIce.qbmp",
        "silver_penny_mf.qbmp",       "HUD_Potion.qbmp",
        "awareness.qbmp",             "ursk_meter.qbmp",
        "bridgetroll_meter.qbmp",     "bridgetroll_meter_bg.qbmp",
        "dalrek_meter.qbmp",          "distance_meter.qbmp",
        "seylla_meter.qbmp",          "BossMeter.qbmp",
    };
    std::vector<hudart_picture> P;
    s32 i = 0;
    for (const char* pName : s_Textures)
    {
        const std::string Name = pName;
        const bool bRound = Name.find("Berrie") != std::string::npos || Name == "silver_penny_mf.qbmp";
        P.push_back({pName, hudart_Palette(i++), 32, 32, bRound});
        // The quest notice: a book; its colour is the cover's.
        if (Name == "book.qbmp")
        {
            hudart_picture& B = P.back();
            B.Gauge = HUDART_BOOK;
            B.W = B.H = HUDART_BOOK_SIZE;
            B.Colour = HUDART_BOOK_COVER;
        }
        // The crosshair: a pale ring over whatever the player looks at.
        if (Name == "HUD_targeting.qbmp")
        {
            hudart_picture& C = P.back();
            C.Colour = 0xFFF4ECD0u;
            C.W = C.H = HUDART_RETICLE_SIZE;
            C.bReticle = true;
        }
        // The boss meter's two pictures; their colour is the frame's stone, or the fill's at mid height.
        if (Name == "bridgetroll_meter_bg.qbmp" || Name == "bridgetroll_meter.qbmp")
        {
            hudart_picture& G = P.back();
            G.Gauge = Name == "bridgetroll_meter.qbmp" ? HUDART_GAUGE_FILL : HUDART_GAUGE_FRAME;
            G.W = G.H = HUDART_GAUGE_SIZE;
            G.Colour = G.Gauge == HUDART_GAUGE_FILL ? hudart_GaugePixel(G.Gauge, 32, 32) : hudart_GaugePixel(G.Gauge, 2, 32);
        }
        // The meters the HUD fills along a bar: each bar where the HUD's layout of that
        // meter has it (the awareness meter's and the character meters' by kind).
        static const struct
        {
            const char* pFile;
            hudart_meter_bar Bar;
            u32 Colour;
        } s_Meters[] = {
            {"awareness.qbmp", {400, 90, 76, 42, 248, 11}, 0xFFF0B020u},
            {"seylla_meter.qbmp", {400, 90, 55, 39, 290, 11}, 0xFFE04830u},
            {"dalrek_meter.qbmp", {256, 32, 12, 11, 234, 13}, 0xFFE04830u},
            {"distance_meter.qbmp", {256, 32, 32, 10, 200, 12}, 0xFF40A0F0u},
            {"ursk_meter.qbmp", {400, 90, 73, 31, 250, 11}, 0xFFE04830u},
            {"BossMeter.qbmp", {256, 32, 15, 12, 226, 10}, 0xFFE04830u},
        };
        for (const auto& M : s_Meters)
            if (Name == M.pFile)
            {
                hudart_picture& G = P.back();
                G.Gauge = HUDART_METER;
                G.Meter = M.Bar;
                G.Colour = M.Colour;
                G.W = 256;
                G.H = M.Bar.LayoutH > 32 ? 64 : 32;
            }
    }
    // The halos multiply the screen: the white one keeps it, the black one darkens it.
    P.push_back({"HUD_RingScreenHalo.qbmp", 0xFFFFFFFFu, 32, 32});
    P.push_back({"HUD_RingScreenHaloBlack.qbmp", 0xFF404040u, 32, 32});
    static const char* const s_Loading[] = {
        "LoadingScreen_00SlumberField.qbmp", "LoadingScreen_01Quillstead.qbmp", "LoadingScreen_02SpitSupper.qbmp",
        "LoadingScreen_02aCragpit.qbmp",     "LoadingScreen_04Cragpit.qbmp",    "LoadingScreen_05Glintfall.qbmp",
        "LoadingScreen_06Gloamwald.qbmp",    "LoadingScreen_07CasksAdrift.qbmp", "LoadingScreen_08Fennport.qbmp",
        "LoadingScreen_09Varnox.qbmp",       "LoadingScreen_10CinderCrag.qbmp", "LoadingScreen_11StormBreak.qbmp",
    };
    for (const char* pName : s_Loading)
        P.push_back({pName, hudart_Palette(i++), 64, 32});
    return P;
}

bool hudart_SaveSolid(const std::string& Path, u32 Colour, s32 W, s32 H, bool bRound = false, s32 Gauge = 0,
                     bool bReticle = false, const hudart_meter_bar& Meter = {})
{
    std::vector<u32> Px(size_t(W) * size_t(H), Colour);
    for (s32 y = 0; Gauge && y < H; y++)
        for (s32 x = 0; x < W; x++)
            Px[size_t(y) * size_t(W) + size_t(x)] = Gauge == HUDART_BOOK    ? hudart_BookPixel(x, y)
                                                    : Gauge == HUDART_METER ? hudart_MeterPixel(Meter, Colour, W, H, x, y)
                                                                            : hudart_GaugePixel(Gauge, x, y);
    for (s32 y = 0; bReticle && y < H; y++)
        for (s32 x = 0; x < W; x++)
            Px[size_t(y) * size_t(W) + size_t(x)] = hudart_ReticlePixel(Colour, x, y);
    // A disc: full inside the inscribed circle, a one-pixel soft rim, clear outside.
    for (s32 y = 0; bRound && y < H; y++)
        for (s32 x = 0; x < W; x++)
        {
            const f32 dx = (f32(x) + 0.5f - f32(W) * 0.5f) / (f32(W) * 0.5f);
            const f32 dy = (f32(y) + 0.5f - f32(H) * 0.5f) / (f32(H) * 0.5f);
            const f32 Edge = (1.0f - std::sqrt(dx * dx + dy * dy)) * f32(W) * 0.5f;
            const f32 a = std::clamp(Edge + 0.5f, 0.0f, 1.0f);
            Px[size_t(y) * size_t(W) + size_t(x)] = (Colour & 0x00FFFFFFu) | (u32(a * f32(Colour >> 24)) << 24);
        }
    qbitmap B;
    B.Setup(QBM_FMT_32_ARGB_8888, W, H, FALSE, Px.data(), FALSE, nullptr);
    return B.Save(Path.c_str()) != 0;
}

void hudart_AddBox(tool_geom& G, const float Min[3], const float Max[3], int32_t Index)
{
    tool_geom Box = tool_GeomBox(Min, Max, "");
    const int32_t FirstPart = int32_t(G.Parts.size());
    for (tool_geom_part P : Box.Parts)
    {
        P.StreamIndex = int32_t(G.Streams.size());
        G.Parts.push_back(P);
    }
    G.Streams.push_back(Box.Streams[0]);
    tool_geom_mesh M = Box.Meshes[0];
    M.FirstPart = FirstPart;
    G.Meshes.push_back(M);
    tool_geom_submesh S;
    S.Name = "seg" + std::to_string(Index);
    S.MeshCount = 1;
    S.FirstMesh = int32_t(G.Meshes.size()) - 1;
    G.SubMeshes.push_back(S);
    for (int k = 0; k < 3; k++)
    {
        G.BBox[k] = std::min(G.BBox[k], Min[k]);
        G.BBox[3 + k] = std::max(G.BBox[3 + k], Max[k]);
    }
}

tool_geom hudart_Start(const std::string& Texture, const float Min[3], const float Max[3])
{
    tool_geom G;
    for (int k = 0; k < 3; k++)
        G.BBox[k] = 1e9f, G.BBox[3 + k] = -1e9f;
    // A white textured material (an untouched colour package would draw it
    // black), unlit: a marker shows its own colour in the darkest corner of a level.
    tool_material Mat = tool_GeomMaterial("hudmarker", Texture);
    Mat.LightingMode = 1;
    G.Materials.push_back(Mat);
    // The markers never collide: one box round the whole marker stands in.
    G.CollMesh = tool_GeomBox(Min, Max, "").CollMesh;
    return G;
}
} // namespace

u32 hudart_GaugePixel(s32 Gauge, s32 x, s32 y)
{
    const s32 N = HUDART_GAUGE_SIZE, R = 10;
    // Outside the rounded corners: clear.
    const s32 cx = std::clamp(x, R, N - 1 - R), cy = std::clamp(y, R, N - 1 - R);
    const f32 dx = f32(x - cx), dy = f32(y - cy);
    if (dx * dx + dy * dy > f32(R * R))
        return 0;
    const s32 Edge = std::min(std::min(x, y), std::min(N - 1 - x, N - 1 - y));
    const bool bFrame = Edge < HUDART_GAUGE_BAND;
    if (Gauge == HUDART_GAUGE_FILL)
    {
        if (bFrame)
            return 0;
        // Deep red at the bottom to amber at the top; a lighter streak down the left.
        const f32 t = f32(N - 1 - y) / f32(N - 1);
        s32 r = s32(0x90 + t * (0xF0 - 0x90)), g = s32(0x18 + t * (0xB0 - 0x18)), b = s32(0x08 + t * (0x20 - 0x08));
        if (x >= 11 && x <= 14)
            r = std::min(255, r + 40), g = std::min(255, g + 40), b = std::min(255, b + 40);
        return 0xFF000000u | u32(r) << 16 | u32(g) << 8 | u32(b);
    }
    if (bFrame)
    {
        // Stone, a lit rim on the outside and a dark line along the well.
        if (Edge == 0)
            return 0xFF7A7066u;
        if (Edge == HUDART_GAUGE_BAND - 1)
            return 0xFF241E1Au;
        return 0xFF4A423Au;
    }
    // The dark well, with notches at the quarters along both sides.
    const s32 Inner = N - 2 * HUDART_GAUGE_BAND;
    for (s32 q = 1; q < 4; q++)
        if (y == HUDART_GAUGE_BAND + Inner * q / 4 && (Edge < HUDART_GAUGE_BAND + 5))
            return 0xFF5A4A40u;
    return 0xFF1C1210u;
}

u32 hudart_MeterPixel(const hudart_meter_bar& M, u32 BarColour, s32 W, s32 H, s32 x, s32 y)
{
    // The pixel's middle in the layout's units.
    const f32 u = (f32(x) + 0.5f) * M.LayoutW / f32(W), v = (f32(y) + 0.5f) * M.LayoutH / f32(H);
    const f32 Rim = 3.0f;
    if (u >= M.BarX && u < M.BarX + M.BarW && v >= M.BarY && v < M.BarY + M.BarH)
        return BarColour;
    if (u >= M.BarX - Rim && u < M.BarX + M.BarW + Rim && v >= M.BarY - Rim && v < M.BarY + M.BarH + Rim)
        return HUDART_METER_RIM;
    return HUDART_METER_PLATE;
}

u32 hudart_BookPixel(s32 x, s32 y)
{
    // The cover from (10, 5) to (53, 58), its corners cut by a pixel.
    const s32 L = 10, T = 5, R = 53, B = 58;
    if (x < L || x > R || y < T || y > B || ((x == L || x == R) && (y == T || y == B)))
        return 0;
    if (x == L || x == R || y == T || y == B)
        return 0xFF2A0C08u; // a dark outline round it all
    if (x >= R - 4)
        return (y % 3 == 0) ? 0xFFC8BC9Cu : 0xFFF2EAD0u; // the pages' edge, lined
    if (x <= L + 6)
        return x == L + 6 ? 0xFF3A100Cu : 0xFF6C1C16u; // the spine and the crease beside it
    // The mark in the middle of the cover: a bar and its dot, outlined.
    const s32 Cx = (L + 7 + R - 5) / 2;
    const bool bBar = x >= Cx - 3 && x <= Cx + 3 && y >= 14 && y <= 38;
    const bool bDot = x >= Cx - 3 && x <= Cx + 3 && y >= 43 && y <= 49;
    const bool bNearBar = x >= Cx - 4 && x <= Cx + 4 && y >= 13 && y <= 39;
    const bool bNearDot = x >= Cx - 4 && x <= Cx + 4 && y >= 42 && y <= 50;
    if (bBar || bDot)
        return HUDART_BOOK_MARK;
    if (bNearBar || bNearDot)
        return 0xFF4A1410u;
    return HUDART_BOOK_COVER;
}

u32 hudart_ReticlePixel(u32 Colour, s32 x, s32 y)
{
    // Distances from the middle of the square, in pixels.
    const f32 c = f32(HUDART_RETICLE_SIZE) * 0.5f;
    const f32 dx = f32(x) + 0.5f - c, dy = f32(y) + 0.5f - c;
    const f32 r = std::sqrt(dx * dx + dy * dy);
    // The ring, its edges soft by half a pixel.
    f32 a = std::clamp(std::min(r - f32(HUDART_RETICLE_INNER), f32(HUDART_RETICLE_OUTER) - r) + 0.5f, 0.0f, 1.0f);
    // The ticks: two pixels wide along each axis, from the ring in.
    const bool bOnAxis = std::fabs(dx) < 1.0f || std::fabs(dy) < 1.0f;
    if (bOnAxis && r >= f32(HUDART_RETICLE_TICK) && r <= f32(HUDART_RETICLE_INNER))
        a = 1.0f;
    if (a <= 0.0f)
        return 0;
    return (Colour & 0x00FFFFFFu) | (u32(a * f32(Colour >> 24)) << 24);
}

const std::vector<hudart_picture>& hudart_Pictures()
{
    static const std::vector<hudart_picture> s_Pictures = hudart_Build();
    return s_Pictures;
}

u32 hudart_Colour(const std::string& File)
{
    for (const hudart_picture& P : hudart_Pictures())
        if (P.File == File)
            return P.Colour;
    return 0;
}

bool hudart_WriteAll(const std::string& Dir, std::string& Error, std::vector<std::string>* pNames)
{
    std::error_code Ec;
    std::filesystem::create_directories(Dir, Ec);
    for (const hudart_picture& P : hudart_Pictures())
    {
        const std::string Path = (std::filesystem::path(Dir) / P.File).string();
        if (!hudart_SaveSolid(Path, P.Colour, P.W, P.H, P.bRound, P.Gauge, P.bReticle, P.Meter))
        {
            Error = "cannot write " + Path;
            return false;
        }
        if (pNames)
            pNames->push_back(P.File);
    }
    return true;
}

tool_geom hudart_ConeGeom(const std::string& Texture)
{
    // A small crown of slim upright pins floating over the head: a marker
    // that reads as one from any side and stays small beside the target (a
    // wide flat ring reads as a long bar from the side, filling the view
    // when the target comes near the camera). Its pins stand apart and it
    // floats clear of the head, so from a camera looking down it does not
    // cover a small creature (thick staves close over the head did, and
    // from afar ran together into a slab).
    const float R = 14.0f, Half = 1.5f, Low = 18.0f, High = 32.0f;
    const float Min[3] = {-R - Half, Low, -R - Half}, Max[3] = {R + Half, High, R + Half};
    tool_geom G = hudart_Start(Texture, Min, Max);
    for (int32_t j = 0; j < 20; j++)
    {
        const float a = float(j) * 0.31415927f;
        const float cx = R * std::cos(a), cz = R * std::sin(a);
        const float BMin[3] = {cx - Half, Low, cz - Half}, BMax[3] = {cx + Half, High, cz + Half};
        hudart_AddBox(G, BMin, BMax, j);
    }
    return G;
}

tool_geom hudart_ExclamGeom(const std::string& Texture)
{
    const float Min[3] = {-6, 0, -6}, Max[3] = {6, 60, 6};
    tool_geom G = hudart_Start(Texture, Min, Max);
    const float Bar[3][2] = {{-5, 5}, {20, 58}, {-5, 5}};
    const float Dot[3][2] = {{-5, 5}, {0, 10}, {-5, 5}};
    const float BMin[3] = {Bar[0][0], Bar[1][0], Bar[2][0]}, BMax[3] = {Bar[0][1], Bar[1][1], Bar[2][1]};
    const float DMin[3] = {Dot[0][0], Dot[1][0], Dot[2][0]}, DMax[3] = {Dot[0][1], Dot[1][1], Dot[2][1]};
    hudart_AddBox(G, BMin, BMax, 0);
    hudart_AddBox(G, DMin, DMax, 1);
    return G;
}

bool hudart_WriteMarkers(const std::string& Dir, std::string& Error, std::vector<std::string>* pNames)
{
    std::error_code Ec;
    std::filesystem::create_directories(Dir, Ec);
    struct marker
    {
        const char* pGeom;
        const char* pTexture;
        u32 Colour;
        bool bCone;
    };
    static const marker s_Markers[] = {
        {"ConeOfPower_red.rgeom", "ConeOfPower_red.qbmp", 0xFFE03020u, true},
        {"ConeOfPower_yellow.rgeom", "ConeOfPower_yellow.qbmp", 0xFFE0D020u, true},
        {"exclam_pulse.rgeom", "exclam_pulse.qbmp", 0xFFF0F0F0u, false},
    };
    for (const marker& M : s_Markers)
    {
        const std::filesystem::path Base(Dir);
        if (!hudart_SaveSolid((Base / M.pTexture).string(), M.Colour, 16, 16))
        {
            Error = "cannot write " + (Base / M.pTexture).string();
            return false;
        }
        const std::vector<uint8_t> Bytes =
            tool_GeomWrite(M.bCone ? hudart_ConeGeom(M.pTexture) : hudart_ExclamGeom(M.pTexture));
        std::ofstream Out(Base / M.pGeom, std::ios::binary);
        Out.write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
        if (!Out.good())
        {
            Error = "cannot write " + (Base / M.pGeom).string();
            return false;
        }
        if (pNames)
        {
            pNames->push_back(M.pTexture);
            pNames->push_back(M.pGeom);
        }
    }
    return true;
}
