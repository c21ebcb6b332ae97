// PainInfo: one hit (source, sphere, damage, force, kind, damage factors and
// how it was blocked), and the table of pain-type names.
#pragma once

#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_types.h"
#include "q_vector.h"

constexpr s32 PAIN_TYPE_COUNT = 19;

class PainInfo
{
public:
    PainInfo(guid Attacker, f32 x, f32 y, f32 z, f32 Radius, f32 Damage, f32 Force, s32 Type);
    PainInfo(); // no source, no damage; the position is left unset
    virtual ~PainInfo() {}

    guid m_AttackerGuid;
    vector3 m_Position;
    f32 m_Radius;
    f32 m_Damage;
    f32 m_Force;
    s32 m_Type;
    f32 m_DamageFactor;
    f32 m_BlockFactor;
    s32 m_BlockResult; // 0 not blocked, 1 shield, 2 weapon, 3 armour

    // The damage done after both factors.
    f32 GetFinalDamage() const { return m_Damage * m_DamageFactor * m_BlockFactor; }
};

// The pain type's name; "Unknown" outside 0..18.
const char* GetPainTypeName(s32 Index);
// The index of the name (whole string, case-sensitive); 0 when none is equal.
s32 GetPainTypeIndex(const char* pName);
