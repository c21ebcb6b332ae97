// FreeType for the platform folder, opened at first use: include this in
// place of its headers (see lx_import_local.h).
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include "Quendle/Bravik/Linux/Import/lx_import_local.h"

#define FT_Done_Face LXIMPORT(LXIMPORT_FREETYPE, FT_Done_Face)
#define FT_Done_FreeType LXIMPORT(LXIMPORT_FREETYPE, FT_Done_FreeType)
#define FT_Get_Char_Index LXIMPORT(LXIMPORT_FREETYPE, FT_Get_Char_Index)
#define FT_Init_FreeType LXIMPORT(LXIMPORT_FREETYPE, FT_Init_FreeType)
#define FT_Load_Char LXIMPORT(LXIMPORT_FREETYPE, FT_Load_Char)
#define FT_Load_Glyph LXIMPORT(LXIMPORT_FREETYPE, FT_Load_Glyph)
#define FT_New_Face LXIMPORT(LXIMPORT_FREETYPE, FT_New_Face)
#define FT_Set_Pixel_Sizes LXIMPORT(LXIMPORT_FREETYPE, FT_Set_Pixel_Sizes)
