// Details shared by the HUD's files: sprite and rectangle helpers that fall
// back to an untextured sprite when a texture slot is empty, and the seams'
// default services. Main thread only.
#pragma once

#include "Support/Screens/Hud/Hud.h"
#include "q_color.h"
#include "q_vector.h"

class qbitmap;

// Sprite flags of the HUD: screen space, textured, alpha blend, no depth test.
constexpr u32 HUD_SPRITE_FLAGS = 0x01u | 0x02u | 0x04u | 0x10u;
constexpr u32 HUD_NO_ZWRITE = 0x20u;

// One screen sprite (top-left corner at x, y). A null or empty texture draws
// the sprite untextured in its colour, so a missing picture still shows its place.
void hudi_Sprite(const qbitmap* pTex, f32 x, f32 y, f32 w, f32 h, const qcolor& Color, u32 ExtraFlags = 0);
void hudi_SpriteUV(const qbitmap* pTex, f32 x, f32 y, f32 w, f32 h, const vector2& UV0, const vector2& UV1,
                   const qcolor& Color, u32 ExtraFlags = 0);
// Sprites of one texture and flags in a row go out as one batch: the batch
// stays open until another texture, another primitive or this flush.
void hudi_Flush();
// An opaque black rectangle from (l, t) to (r, b): the mask over a bar beyond its fill.
void hudi_Mask(f32 l, f32 t, f32 r, f32 b);
// Text of the font "large" in a rectangle with alignment flags.
void hudi_Text(const char* pText, s32 l, s32 t, s32 r, s32 b, u32 Flags, const qcolor& Color);
// A texture slot's bitmap when it holds a registered picture, else null.
const qbitmap* hudi_Tex(const qbitmap& B, qbool bLoaded);
// Moves Value toward Target by at most Rate x Time (at least 1 with bMinStep), never past it.
f32 hudi_StepTowards(f32 Value, f32 Target, f32 Rate, f32 Time, qbool bMinStep);
