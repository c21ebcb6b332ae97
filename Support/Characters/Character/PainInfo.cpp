// PainInfo construction and the pain-type name table.
#include "Support/Characters/Character/PainInfo.h"

#include <cstring>

// The position in this table is the pain type's index, so the order must not change. A missing
// name would leave a null that the search below compares.
static const char* const s_PainTypeNames[PAIN_TYPE_COUNT] = {
    "Unknown", "Glinder", "Stick", "Stone", "GlinderCharged", "StickCharged", "StoneCharged",
    "MeleeAttack", "Eel", "Grab", "SpiderProjectile", "Dot", "Stun", "Slow", "Pain", "Poison",
    "Environmental", "EnvironmentalPoison", "Freeze"};

// Both factors start at 1, so the final damage equals Damage until something changes them.
PainInfo::PainInfo(guid Attacker, f32 x, f32 y, f32 z, f32 Radius, f32 Damage, f32 Force, s32 Type)
    : m_AttackerGuid(Attacker), m_Position(x, y, z), m_Radius(Radius), m_Damage(Damage), m_Force(Force), m_Type(Type),
      m_DamageFactor(1.0f), m_BlockFactor(1.0f), m_BlockResult(0)
{
}

PainInfo::PainInfo()
    : m_AttackerGuid(0), m_Radius(0.0f), m_Damage(0.0f), m_Force(0.0f), m_Type(0), m_DamageFactor(1.0f),
      m_BlockFactor(1.0f), m_BlockResult(0)
{
}

const char* GetPainTypeName(s32 Index)
{
    if (Index < 0 || Index >= PAIN_TYPE_COUNT)
        return s_PainTypeNames[0];
    return s_PainTypeNames[Index];
}

s32 GetPainTypeIndex(const char* pName)
{
    if (!pName)
        return 0;
    for (s32 i = 0; i < PAIN_TYPE_COUNT; i++)
        if (std::strcmp(s_PainTypeNames[i], pName) == 0)
            return i;
    // An unmatched name gives the same 0 as "Unknown", so callers cannot tell the two apart.
    return 0;
}
