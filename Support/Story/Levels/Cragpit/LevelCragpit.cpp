#include "Support/Story/Levels/Cragpit/LevelCragpit.h"

#include "Support/Characters/Wemble/Inventory.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Story/Levels/Scripts/LevelKit.h"
#include "Support/World/Switch/Switch.h"
#include "q_plus.h"

namespace
{
const char* const s_CragpitEnding[2] = {"TrollDoorUnlock", "MUSIC_COMBAT_Reg2_Level7_Win"};

// The last active switch with the name (any case); 0 when none.
guid cragpit_LastSwitch(const char* pName)
{
    guid Found = 0;
    const s32 Depth = g_ObjMgr.StartTypeLoop(SWITCH_TYPE, __FILE__, __LINE__);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0; Slot = g_ObjMgr.GetNextInTypeLoop())
        if (object* p = g_ObjMgr.GetObjectBySlot(Slot, TRUE))
            if (q_stricmp(p->GetName(), pName) == 0)
                Found = p->GetGuid();
    g_ObjMgr.EndTypeLoop(Depth);
    return Found;
}
} // namespace

void LevelCragpit::Init()
{
    InitFromRow();
    PreloadFromRow();
}

void LevelCragpit::Kill() { KillFromRow(); }

void LevelCragpit::Advance(f32)
{
    // The cue queue steps the ending; out of it, a voice said (the hero's
    // line) is forgotten once it has stopped, and nothing new starts before.
    AdvanceCues();
    if (IsCueSequenceOn() || m_CueVoice)
        return;
    if (m_Lock == 0)
        m_Lock = cragpit_LastSwitch("Troll_Lock Switch");
    const Switch* pLock = levelkit_AsSwitch(m_Lock ? g_ObjMgr.LockObject(m_Lock) : nullptr);
    if (!pLock)
    {
        m_Lock = 0;
        return;
    }
    if (pLock->GetToggleCount() == m_LastCount)
        return;
    if (g_WembleInventory.GetItemCount(CRAGPIT_TROLL_KEY) <= 0.0f)
        m_CueVoice = level_GetServices().Play("Voice_Wemble_00_36");
    else
        StartCueSequence(s_CragpitEnding, 2);
    m_LastCount = pLock->GetToggleCount();
}
