// The prop kit: small rigid models of what the player holds and picks up
// (the sword, the staff, courage points, coins, a potion, a pile of stones),
// built from boxes, prisms and diamonds whose faces all sample one shared
// palette texture (PROPKIT_PALETTE, cells of plain colour). Tools only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "geom_writer.h"

#define PROPKIT_PALETTE "props_palette.qbmp"

// The palette's cells.
enum propkit_colour
{
    PROPKIT_STEEL,
    PROPKIT_GOLD,
    PROPKIT_LEATHER,
    PROPKIT_WOOD,
    PROPKIT_DARK_WOOD,
    PROPKIT_COURAGE,
    PROPKIT_SILVER,
    PROPKIT_POTION,
    PROPKIT_CORK,
    PROPKIT_STONE,
    PROPKIT_COLOURS
};
// The palette bitmap: PROPKIT_COLOURS cells of 4 x 4 pixels in a row.
std::vector<uint32_t> propkit_Palette(int& W, int& H);

// A model being put together (cm, y up).
class propkit_model
{
public:
    void Box(float x0, float y0, float z0, float x1, float y1, float z1, propkit_colour C);
    // An upright prism of Sides sides round the y axis, radius R, from y0 to y1
    // (flat: a coin's disc when the axis is turned to z with bOnEdge).
    void Prism(int Sides, float R, float y0, float y1, propkit_colour C, bool bOnEdge = false, float Cy = 0.0f);
    // A diamond (two four-sided pyramids) of half-height H and half-width W round (0, Cy, 0).
    void Diamond(float W, float H, float Cy, propkit_colour C);
    tool_geom Geometry() const;

private:
    void Face(int Count, const float (*P)[3], const float N[3], propkit_colour C);
    std::vector<tool_geom_face> m_Faces;
};

// The sword, blade up +y from a grip at the origin, in centimetres (the
// player scales its weapon frame's 1 / 2.3 back by 2.3).
tool_geom propkit_Sword();
// The staff, along y round its middle, modelled 2.3 times life size (it
// takes the weapon frame's 1 / 2.3 as it is): 120 cm in the hand.
tool_geom propkit_Staff();
// A courage point: a golden diamond, larger for larger values.
tool_geom propkit_Courage(float Size);
// Coins standing on edge (they spin about y): Count of them in a row.
tool_geom propkit_Coins(int Count, propkit_colour C);
tool_geom propkit_CoinBag();
tool_geom propkit_Potion();
tool_geom propkit_StonePile();
