// The pass table of the material types: per type the pass program that sets
// the device state for one pass, the translucent flag, the pass-count
// operation and the texture maps the type uses. The form of the table is
// chosen once per run from the card's capabilities. Main thread only.
#pragma once

#include "q_types.h"

class material2;

typedef void (*material_pass_fn)(material2& Material, s32 Pass);
typedef s32 (*material_pass_count_fn)(const material2& Material);

struct material_pass_row
{
    material_pass_fn Program;
    s32 bTranslucent;
    material_pass_count_fn PassCount; // null: one pass
    u8 UsedMaps[16];                  // 1 where the type uses the map
};

// Chooses the table form when none is chosen yet.
void material_SelectPassTable();
qbool material_IsPassTableSelected();
// The row of a type of the selected table (selecting it first); null outside 0..14.
const material_pass_row* material_GetPassRow(s32 Type);

// Table forms.
enum material_pass_form : s32
{
    MATERIAL_FORM_BASIC = 0,       // up to three texture stages, several passes
    MATERIAL_FORM_COMBINER = 1,    // vendor 0x10DE register combiners
    MATERIAL_FORM_MULTISTAGE = 2,  // four or more texture stages, one pass
};
// The form selected (selecting it first).
s32 material_GetPassForm();
// Forgets the selected form and every recorded state block (handles are
// dropped without deleting them: the device that made them may be gone).
void material_ResetPassTable();
// Test switch: the stage count and vendor the selection sees (-1: the device's).
void material_SetTestCaps(s32 MaxStages, s32 bNVidia);
// State blocks recorded so far (since start or the last reset).
s32 material_GetStateBlockRecordCount();

// ---- The blend language --------------------------------------------------------
// Argument codes.
enum : u32
{
    PC_ARG_DIFFUSE = 0,
    PC_ARG_CURRENT = 1,
    PC_ARG_TEXTURE = 2,
    PC_ARG_FACTOR = 3,
    PC_ARG_SPECULAR = 4,
    PC_ARG_TEMP = 5,
    PC_ARG_FRAME = 14,
    PC_ARG_ZERO = 15,
    PC_ARG_COMPLEMENT = 0x10,
    PC_ARG_ALPHA = 0x20,
    PC_ARG_ONE = PC_ARG_ZERO | PC_ARG_COMPLEMENT,
};
// Compiles the colour and alpha expressions of a texture stage (null leaves a channel alone, "" passes through).
qbool PCSetupStage(s32 Stage, const char* pColour, const char* pAlpha);
// Colour and alpha of a stage off.
void PCDisableStage(s32 Stage);
// Compiles only the alpha of a stage; true when the alpha varies.
qbool PCSetupAlphaStage(s32 Stage, qbool bVertexAlpha, qbool bFactorAlpha);
// Compiles the frame-buffer blend and alpha test; true when blending is on.
qbool PCSetupFrameBlend(const char* pBlend, qbool bAlphaTest);
// The frame blend of a material's blend mode and translucency.
qbool PCSetupMaterialBlend(const material2& Material);
// One logical stage of the register-combiner form.
qbool PCSetupCombiner(s32 Stage, const char* pColour, const char* pAlpha);
// Blend factor of an argument code; false (logged) for a code that has none.
qbool PCGetBlend(u32 Code, u32* pBlend);
// Simultaneous texture stages of the device.
s32 PCGetMaxStages();
// Whether the display adapter's vendor id is 0x10DE.
qbool PCIsNVidia();
