// Run-time internals shared by the manager, the instances and the elements.
#pragma once

#include "d3deng_draw.h"
#include "fx_Instance.h"

fx_controller_factory fx_ControllerFactory(s32 Type);
fx_element_factory fx_ElementFactory(s32 Type);
size_t fx_InstanceBytes(const fx_definition& Def);

// Built-in types, registered before the first look-up.
void fx_RegisterControllers();
void fx_RegisterSpEmitter();
void fx_RegisterSpritePlane();
void fx_RegisterMeshes();

// Most vertices a mesh element may build (16-bit indices).
constexpr s32 FX_MAX_MESH_VERTICES = 65535;
// Most particle slots of one emitter.
constexpr s32 FX_MAX_PARTICLES = 65535;

// Opens a batch with the element's flags; a null texture draws untextured.
void fx_BeginDraw(draw_primitive Kind, u32 Flags, const qbitmap* pTexture, bool bClampU, bool bClampV);
