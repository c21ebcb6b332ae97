/*
 * Starts two events that each happen once: a page turn when the player reaches a named spot, and a
 * camera view when the player first slides. Init finds the spot and clears both flags, and Advance
 * tests the conditions and sets each flag as its event starts. Save and Load carry the flags and
 * the awareness meter; Load must come after Init, which would clear the flags again.
 */
#include "Support/Story/Levels/Varnox/LevelVarnox.h"

#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Screens/Hud/Hud.h"
#include "Support/Story/Levels/Fennport/LevelFennport.h"
#include "Support/Story/Levels/Scripts/LevelKit.h"
#include "q_debug.h"
#include "q_hooktable.h"

namespace
{
void varnox_NoPageTurn() { q_DebugMsg("LevelVarnox: no page turn installed: it counts as done\n"); }
qbool varnox_NoSlide() { return FALSE; }
const varnox_hooks s_VarnoxDefaults = {varnox_NoPageTurn, varnox_NoSlide};
const varnox_hooks* s_pVarnoxHooks = &s_VarnoxDefaults;

// The awareness meter's values: -1 hidden, else the watch's awareness (it
// passes 100 for a moment when the dragon sees the player, 200 at most).
constexpr s32 VARNOX_METER_MIN = -1, VARNOX_METER_MAX = 200;
} // namespace

Q_HOOK_TABLE(varnox_hooks);
// The table is used through this pointer and not copied, so it must outlive its use here.
void varnox_SetHooks(const varnox_hooks* pHooks) { s_pVarnoxHooks = pHooks ? pHooks : &s_VarnoxDefaults; }
const varnox_hooks& varnox_GetHooks() { return *s_pVarnoxHooks; }
const varnox_hooks& varnox_GetDefaultHooks() { return s_VarnoxDefaults; }

LevelVarnox::LevelVarnox(const level_row* pRow)
    : level(pRow), m_Ambience(0), m_Spot(0), m_bPageTurn(FALSE), m_bGold(FALSE)
{
}

void LevelVarnox::Init()
{
    InitFromRow();
    m_Ambience = level_GetServices().Play("CH09_Ambience_Loop");
    // The spot may be deactivated, so both this search and the lock in Advance use the calls that
    // accept such objects.
    m_Spot = g_ObjMgr.GetGuidByNameEvenIfDeactivated("Wemble Starting Spot Ph03");
    m_bPageTurn = m_bGold = FALSE;
}

void LevelVarnox::Kill() { KillFromRow(); }

void LevelVarnox::Advance(f32)
{
    object* pPlayer = fennport_GetEnv().GetPlayer();
    if (!m_bPageTurn && pPlayer)
    {
        object* pSpot = m_Spot ? g_ObjMgr.LockObjectEvenIfDeactivated(m_Spot) : nullptr;
        if (pSpot)
        {
            const bbox& a = pSpot->GetBBox();
            const bbox& b = pPlayer->GetBBox();
            // The boxes must overlap on all three axes, and touching counts: x ranges 0 to 100 and
            // 100 to 150 meet.
            if (a.Min.x <= b.Max.x && a.Max.x >= b.Min.x && a.Min.y <= b.Max.y && a.Max.y >= b.Min.y &&
                a.Min.z <= b.Max.z && a.Max.z >= b.Min.z)
            {
                s_pVarnoxHooks->PageTurn();
                m_bPageTurn = TRUE;
                // Back from the movie: the view fades in from opaque black.
                g_Hud.SetFadeLevel(1.0f);
                g_Hud.StartFade(FALSE, qcolor(0, 0, 0, 255), 0.66f);
            }
        }
    }
    // This doesn't wait for the page turn; either event can come first.
    if (!m_bGold && s_pVarnoxHooks->IsPlayerSliding())
    {
        levelkit_StartViewByName("Base_Wemble_Steps_on_Gold", FALSE);
        m_bGold = TRUE;
    }
}

void LevelVarnox::Save(bitstream& BS)
{
    level::Save(BS);
    // Load reads these in the same order: meter, gold, page turn.
    BS.WriteS32(g_Hud.GetAwarenessMeter());
    BS.WriteFlag(m_bGold);
    BS.WriteFlag(m_bPageTurn);
}

void LevelVarnox::Load(bitstream& BS)
{
    level::Load(BS);
    // A value outside -1 to 200 is replaced by -1, which hides the meter.
    const s32 Meter = ReadChecked(BS, 32, VARNOX_METER_MIN, VARNOX_METER_MAX, VARNOX_METER_MIN, "awareness meter");
    g_Hud.SetAwarenessMeter(Meter);
    m_bGold = BS.ReadFlag() ? TRUE : FALSE;
    m_bPageTurn = BS.ReadFlag() ? TRUE : FALSE;
}
