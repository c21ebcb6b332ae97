// Key-framed tracks in level data: one 14-byte key per line of a "Keyframes"
// table, seven integer fields "PosX", "PosY", "PosZ", "OriX", "OriY", "OriZ",
// "OriW" (position in whole units or quantised by the owner; the rotation
// quaternion's components times 32767).
#pragma once

#include "q_quaternion.h"
#include "q_types.h"

class bin_in;
class bin_out;

struct track_key
{
    s16 Pos[3];
    s16 Ori[4];
};

// The header "Keyframes" with Count lines of the seven fields.
void keytable_Export(bin_out& Out, const track_key* pKeys, s32 Count);
// The seven fields of the current record into Key; a missing field leaves its
// component, a value outside -32768..32767 is clamped (answer false).
bool keytable_ReadFields(bin_in& In, track_key& Key);
// The key's rotation: each component / 32767.
quaternion keytable_Rotation(const track_key& Key);
