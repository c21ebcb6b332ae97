/*
 * Writes track keys as rows of seven named integers, reads such a row back into a key, and turns a
 * key's stored rotation into a quaternion. Export and reading share one field name table, whose
 * order must match the component order both list.
 */
#include "Support/ObjectCore/ObjectMgr/KeyTable.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"

static const char* const s_KeyTableFields[7] = {"PosX", "PosY", "PosZ", "OriX", "OriY", "OriZ", "OriW"};

void keytable_Export(bin_out& Out, const track_key* pKeys, s32 Count)
{
    Out.AddHeader("Keyframes", Count);
    for (s32 k = 0; k < Count; k++)
    {
        const track_key& K = pKeys[k];
        const s16 Values[7] = {K.Pos[0], K.Pos[1], K.Pos[2], K.Ori[0], K.Ori[1], K.Ori[2], K.Ori[3]};
        for (s32 v = 0; v < 7; v++)
            Out.AddS32(s_KeyTableFields[v], Values[v]);
        Out.AddEndLine();
    }
}

bool keytable_ReadFields(bin_in& In, track_key& Key)
{
    s16* const pSlots[7] = {&Key.Pos[0], &Key.Pos[1], &Key.Pos[2], &Key.Ori[0], &Key.Ori[1], &Key.Ori[2], &Key.Ori[3]};
    bool bInRange = true;
    for (s32 v = 0; v < 7; v++)
    {
        // Seeded with the present component; a missing field skips the store below.
        s32 Value = *pSlots[v];
        if (!In.GetS32(s_KeyTableFields[v], Value))
            continue;
        if (Value < -32768 || Value > 32767)
        {
            bInRange = false;
            // 40000 becomes 32767 and -40000 becomes -32768; the remaining fields are still read.
            Value = Value < 0 ? -32768 : 32767;
        }
        *pSlots[v] = static_cast<s16>(Value);
    }
    return bInRange;
}

quaternion keytable_Rotation(const track_key& Key)
{
    return quaternion(Key.Ori[0] / 32767.0f, Key.Ori[1] / 32767.0f, Key.Ori[2] / 32767.0f, Key.Ori[3] / 32767.0f);
}
