// Test and benchmark support: a minimal direct OpenGL drawer of screen-space
// triangles on the current GL context (the device's), the reference the
// device layer's overhead is measured against. It saves and restores every GL
// state it touches. Main thread only, with the device's context current.
#pragma once

#include "q_types.h"

// One vertex: position in pixels (x right, y down), depth 0..1, colour 0xAARRGGBB.
struct lxgl_vertex
{
    f32 x, y, z;
    u32 Color;
};

struct lxgl_reference;

// A drawer for a Width x Height target; NULL when the GL driver lacks buffer objects.
lxgl_reference* lxgl_CreateReference(s32 Width, s32 Height);
void lxgl_DestroyReference(lxgl_reference* pRef);
// Static triangle strips of StripLength vertices each, uploaded once into a buffer object.
void lxgl_ReferenceSetStatic(lxgl_reference* pRef, const lxgl_vertex* pVerts, s32 Count, s32 StripLength);
// One frame: the dynamic triangle list (uploaded now, as immediate drawing
// does) and then the static strips.
void lxgl_ReferenceDrawTriangles(lxgl_reference* pRef, const lxgl_vertex* pDynamic, s32 DynamicCount);
// Waits until the GL has finished every command given so far.
void lxgl_Finish();
// Hands every command given so far to the GL (as the device's end of scene does).
void lxgl_Flush();
