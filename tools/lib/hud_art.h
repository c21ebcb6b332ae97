// Our own HUD art: solid pictures in distinct colours (so frame probes can
// tell the widgets apart; the berries and the coin are discs of their
// colour, the boss meter a framed gauge, the other meters a bar on a plate,
// the crosshair a ring, the quest notice a book) for the 23 HUD textures, the potion icon, the 8 meters, the
// two halos and the 12 loading pictures, and the marker
// geometries (two target cones of 20 segment sub-meshes, the exclamation
// mark). The sample data and the HUD tests' fixtures both come from here.
#pragma once

#include <string>
#include <vector>

#include "geom_writer.h"
#include "q_types.h"

// The awareness meter and the character meters: a dark plate with a pale rim
// round a bright bar where the HUD shows the meter's value (the HUD blacks
// out the bar's empty end), so the fill stands out from the plate and from
// what is empty. The bar lies where the HUD's layout of that meter puts it
// (in the layout's units: the plate LayoutW x LayoutH, the bar from BarX,
// BarY, BarW wide and BarH high); the picture's colour is the bar's.
enum : s32
{
    HUDART_METER = 4,
};
constexpr u32 HUDART_METER_PLATE = 0xFF2E2A26u;
constexpr u32 HUDART_METER_RIM = 0xFF9A9080u;
struct hudart_meter_bar
{
    f32 LayoutW, LayoutH, BarX, BarY, BarW, BarH;
};
// The meter picture's pixel at (x, y) of its W x H pixels, 0xAARRGGBB.
u32 hudart_MeterPixel(const hudart_meter_bar& M, u32 BarColour, s32 W, s32 H, s32 x, s32 y);

struct hudart_picture
{
    std::string File;
    u32 Colour; // 0xAARRGGBB of every pixel drawn
    s32 W, H;
    bool bRound = false; // a disc (berries, the coin): clear outside the inscribed circle
    s32 Gauge = 0;       // a drawn picture: HUDART_GAUGE_FRAME, HUDART_GAUGE_FILL or HUDART_BOOK
    bool bReticle = false; // the crosshair: a ring with four ticks, clear elsewhere
    hudart_meter_bar Meter = {}; // the bar of a HUDART_METER picture
};

// The boss meter is a rounded gauge: its background a stone frame round a
// dark well with notches at the quarters, its fill the well's inside alone
// (clear over the frame), glowing from deep red at the bottom to amber at
// the top, so the frame stays in sight round the rising fill.
enum : s32
{
    HUDART_GAUGE_FRAME = 1,
    HUDART_GAUGE_FILL = 2,
    HUDART_GAUGE_SIZE = 64, // both pictures' sides
    HUDART_GAUGE_BAND = 6,  // the frame's width
};
// The gauge picture's pixel at (x, y), 0xAARRGGBB (0 outside its rounded corners).
u32 hudart_GaugePixel(s32 Gauge, s32 x, s32 y);

// The quest log's notice ("book.qbmp"): a closed book, its red leather cover
// with a dark spine down the left and the pages' cream edge down the right,
// a gold exclamation mark on the cover, clear round it.
enum : s32
{
    HUDART_BOOK = 3,
    HUDART_BOOK_SIZE = 64,
};
constexpr u32 HUDART_BOOK_COVER = 0xFFA8302Au;
constexpr u32 HUDART_BOOK_MARK = 0xFFF4C838u;
// The book's pixel at (x, y), 0xAARRGGBB (0 where the picture is clear).
u32 hudart_BookPixel(s32 x, s32 y);

// The crosshair is a ring (radii HUDART_RETICLE_INNER to HUDART_RETICLE_OUTER
// pixels round the middle of its 64-pixel square) with a tick pointing in
// from it on each axis, leaving the middle clear for the range marker.
enum : s32
{
    HUDART_RETICLE_SIZE = 64,
    HUDART_RETICLE_INNER = 20,
    HUDART_RETICLE_OUTER = 24,
    HUDART_RETICLE_TICK = 10, // the ticks reach in to this radius
};
// The crosshair picture's pixel at (x, y) in its colour, 0xAARRGGBB (0 where clear).
u32 hudart_ReticlePixel(u32 Colour, s32 x, s32 y);

// Every HUD picture (textures, potion icon, meters, halos) and the loading pictures.
const std::vector<hudart_picture>& hudart_Pictures();
// The colour of a HUD picture by file name; 0 for an unknown name.
u32 hudart_Colour(const std::string& File);
// Writes every picture as .qbmp into Dir (one folder holds the HUD art and
// the loading pictures); the file names written go to pNames.
bool hudart_WriteAll(const std::string& Dir, std::string& Error, std::vector<std::string>* pNames = nullptr);

// A target cone: 20 upright segment boxes round a small ring (36 cm across,
// 8 to 26 cm over its origin), each its own sub-mesh, in the colour's
// texture name; the exclamation mark: one tall box.
tool_geom hudart_ConeGeom(const std::string& Texture);
tool_geom hudart_ExclamGeom(const std::string& Texture);
// Writes "ConeOfPower_red.rgeom", "ConeOfPower_yellow.rgeom" and
// "exclam_pulse.rgeom" with their textures into Dir.
bool hudart_WriteMarkers(const std::string& Dir, std::string& Error, std::vector<std::string>* pNames = nullptr);
