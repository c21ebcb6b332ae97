/*
 * Gives levels their default behaviour: empty hooks for derived classes to override, and a saved
 * state of one pedestal GUID. Save and Load must keep the same 64-bit width to stay in step.
 */
#include "Support/Levels/Level.h"

#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Support/Objects/SavePedestal/SavePedestal.h"
#include "q_plus.h"

level::level() : m_RespawnAtSafePoint(0)
{
    m_Name[0] = 0;
}

level::~level() = default;

qbool level::IsNamed(const char* pName)
{
    return (pName && q_stricmp(pName, m_Name) == 0) ? TRUE : FALSE;
}

void level::Init() {}
void level::Kill() {}
void level::PreHudRender() {}
void level::PostHudRender() {}
void level::Advance(f32) {}

void level::Save(bitstream& BS)
{
    BS.WriteU64(save_pedestal::GetCurrentGuid(), 64);
}

void level::Load(bitstream& BS)
{
    save_pedestal::ActivateByGuid(BS.ReadU64(64));
}
