// Immediate-mode drawing (draw_Begin / draw_Vertex / draw_End, arrays,
// sprites), the one-call debug shapes built on it, and the system font of the
// on-screen text. Main thread only, inside a drawing task of the engine core.
#pragma once

#include "q_color.h"
#include "q_matrix.h"
#include "q_types.h"
#include "q_vector.h"

class qbitmap;
class view;
struct bbox;

enum draw_primitive : s32
{
    DRAW_POINTS = 0,
    DRAW_LINES = 1,
    DRAW_LINE_STRIPS = 2,
    DRAW_TRIANGLES = 3,
    DRAW_TRIANGLE_STRIPS = 4,
    DRAW_QUADS = 5,
    DRAW_RECTS = 6,
    DRAW_SPRITES = 7
};

#define DRAW_2D 0x00000001u
#define DRAW_TEXTURED 0x00000002u
#define DRAW_USE_ALPHA 0x00000004u
#define DRAW_WIRE_FRAME 0x00000008u
#define DRAW_NO_ZBUFFER 0x00000010u
#define DRAW_NO_ZWRITE 0x00000020u
#define DRAW_BLEND_ADD 0x00000080u
#define DRAW_BLEND_SUB 0x00000100u
#define DRAW_U_CLAMP 0x00000200u
#define DRAW_V_CLAMP 0x00000400u
#define DRAW_CULL_NONE 0x20000000u
#define DRAW_HAS_NORMAL 0x80000000u

constexpr s32 DRAW_BATCH_VERTICES = 1200;
constexpr s32 DRAW_BATCH_RECTS = 300;
constexpr s32 DRAW_MAX_SPRITES = 300;
constexpr s32 DRAW_MAX_FLUSH_CALLBACKS = 32;

typedef void (*draw_flush_fn)(s32);

// ---- immediate mode ------------------------------------------------------------
void draw_Init();
void draw_Kill();
void draw_Enable(s32 bEnabled);
s32 eng_RegisterFlushCallback(draw_flush_fn Function);

void draw_Begin(draw_primitive Kind, u32 Flags);
void draw_End();
// Draws an empty triangle in each of the helper's layouts and state sets
// (screen or world, textured or not, alpha tested and blended or opaque): the
// device builds their programs then, behind a loading screen, not at the first
// draw in play that needs one (rain starting, the HUD's black-out).
void draw_BuildPrograms();
void draw_SetL2W(const matrix4& L2W);
void draw_GetL2W(matrix4& L2W);
void draw_ClearL2W();
void draw_SetTexture(const qbitmap& Bitmap, s32 Stage = 0);
void draw_SetTexture(const qbitmap& Bitmap, s32 bClampU, s32 bClampV);
void draw_ClearTexture();
void draw_SetPointFilter();

void draw_Color(const qcolor& Color);
void draw_Color(f32 R, f32 G, f32 B, f32 A = 1.0f);
void draw_UV(f32 U, f32 V);
void draw_UV(const vector2& UV);
void draw_Vertex(const vector3& P);
void draw_Vertex(f32 X, f32 Y, f32 Z);

void draw_Verts(const vector3* pPositions, s32 Count, s32 Stride = sizeof(vector3));
void draw_VertsNormals(const vector3* pPositions, const vector3* pNormals, s32 Count, s32 Stride = sizeof(vector3));
void draw_Colors(const u32* pColors, s32 Count, s32 Stride = sizeof(u32));
void draw_UVs(const f32* pUVs, s32 Count, s32 Stride = 2 * sizeof(f32));
void draw_Execute(const u16* pIndices, s32 Count);
void draw_Index(s32 Index);

void draw_Sprite(const vector3& Position, const vector2& Size, const qcolor& Color);
void draw_SpriteUV(const vector3& Position, const vector2& Size, const vector2& UV0, const vector2& UV1,
                   const qcolor& Color);
void draw_SpriteRotated(const vector3& Position, const vector2& Size, const vector2& UV0, const vector2& UV1,
                        const qcolor& Color, f32 Angle);
// Count square sprites at once, each as draw_SpriteRotated with size pSizes[i] across,
// texture corners (0, 0) and (1, 1), colour pColors[i] (0xAARRGGBB) and angle pAngles[i].
void draw_SquareSpritesRotated(const vector3* pPositions, const f32* pSizes, const u32* pColors,
                               const f32* pAngles, s32 Count);

void draw_Beam(const vector3& Start, const vector3& End, const vector2& UV0, const vector2& UV1, const qcolor& C0,
               const qcolor& C1, f32 Width);
void draw_TaperedBeam(const vector3& Start, const vector3& End, const vector2& UV0, const vector2& UV1,
                      const qcolor& C0, const qcolor& C1, f32 W0, f32 W1);
void draw_Ribbon(const vector3* pPoints, s32 Count, const vector2& UV0, const vector2& UV1, const qcolor& C0,
                 const qcolor& C1, f32 Width);

// The 16-bit angle polynomial the sprites use: sine and cosine of a turn/65536 angle.
void draw_SinCos16(s32 Angle, f32* pSin, f32* pCos);

// ---- debug shapes ----------------------------------------------------------------
void draw_Line(const vector3& A, const vector3& B, const qcolor& Color = qcolor(255, 255, 255, 255), u32 Flags = 0);
void draw_BBox(const bbox& Box, const qcolor& Color = qcolor(255, 255, 255, 255));
void draw_SolidBBox(const bbox& Box, const qcolor& Color = qcolor(255, 255, 255, 255));
void draw_Sphere(const vector3& Centre, f32 Radius, const qcolor& Color = qcolor(255, 255, 255, 255), s32 bWire = 1);
void draw_Cylinder(const vector3& A, const vector3& B, f32 Radius, const qcolor& Color = qcolor(255, 255, 255, 255));
void draw_Cone(const vector3& Base, const vector3& Axis, f32 Height, f32 Radius, s32 Segments, const qcolor& Color);
void draw_Torus(const vector3& Position, const radian3& Rotation, f32 R0, f32 R1,
                const qcolor& Color = qcolor(255, 255, 255, 255), s32 bWire = 1);
void draw_Polygon(const vector3* pPoints, s32 Count, const qcolor& Color, s32 bFilled);
void draw_Grid(const vector3& Origin, const vector3& A, const vector3& B, const qcolor& Color, s32 Divisions);
void draw_Axes(f32 Length);
void draw_Frustum(const view& View, const qcolor& Color, f32 Distance);
void draw_Marker(const vector3& Point, const qcolor& Color);
void draw_Label(const vector3& Point, const qcolor& Color, const char* pFormat, ...) Q_PRINTF_FORMAT(3, 4);
void draw_Rect(f32 Left, f32 Top, f32 Right, f32 Bottom, const qcolor& Color, s32 bOutline);
void draw_Rect(s32 Left, s32 Top, s32 Right, s32 Bottom, const qcolor& Color, s32 bOutline);
void draw_GouraudRect(s32 Left, s32 Top, s32 Right, s32 Bottom, const qcolor& C0, const qcolor& C1, const qcolor& C2,
                      const qcolor& C3, s32 bOutline);
void draw_Point(const vector3& Point, const qcolor& Color);
void draw_SetZBias(s32 Bias);

// Unit sphere of the debug sphere: 162 vertices, 960 indices.
const vector3* draw_GetUnitSphere(s32* pVertexCount, const u16** ppIndices, s32* pIndexCount);

// ---- system font -------------------------------------------------------------------
// Cell size of the system font in pixels.
constexpr s32 DRAW_FONT_CELL_W = 7;
constexpr s32 DRAW_FONT_CELL_H = 12;
// Draws Len characters of text with the top-left corner at (Left, Top), one
// 7 x 12 cell per character, in colour 0xAARRGGBB (eng_DrawText's body).
void draw_SystemText(const char* pText, s32 Len, s32 Left, s32 Top, u32 Color);
