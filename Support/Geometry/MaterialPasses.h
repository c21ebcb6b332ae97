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
