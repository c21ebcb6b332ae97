/*
 * Drops rocks around the player at random, at a rate set by the triggers the player enters. Init
 * sorts triggers and target volumes into lists by name prefix, and Advance turns a new entrant
 * into a mode and rolls for a rock. DropRock picks a point near the player, FitAim moves it into a
 * target volume, and the installed hook launches the rock. The mode is the state that links these
 * steps and the only value saved here beyond the base level's. One number serves as mode, trigger
 * list index and index into the name and message tables, so their orders must agree.
 */
#include "Support/Story/Levels/Upcliff/LevelUpcliff.h"

#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "Support/Render/WeatherMgr/WeatherMgr.h"
#include "Support/Story/Levels/Fennport/LevelFennport.h"
#include "Support/Story/Levels/Scripts/LevelKit.h"
#include "Support/World/Trigger/Trigger.h"
#include "q_debug.h"
#include "q_hooktable.h"
#include "q_plus.h"
#include "q_random.h"

#include <cstring>

namespace
{
const char* const s_Prefixes[3] = {"RockFall_Stop", "RockFall_Light", "RockFall_Medium"};
const char* const s_ModeLines[3] = {"Upcliff stop rock fall trigger hit.\n", "Upcliff Light rock fall trigger hit.\n",
                                    "Upcliff Medium rock fall trigger hit.\n"};

void upcliff_NoLaunch(const vector3&, const vector3&) {}
qbool upcliff_NoCinema() { return FALSE; }
const upcliff_hooks s_UpcliffDefaults = {upcliff_NoLaunch, upcliff_NoCinema};
const upcliff_hooks* s_pUpcliffHooks = &s_UpcliffDefaults;

// Compares only the prefix's length, so "RockFall_Light02" matches "RockFall_Light"; a null name
// matches nothing.
qbool upcliff_Begins(const char* pName, const char* pPrefix)
{
    return (pName && q_strncmp(pName, pPrefix, s32(std::strlen(pPrefix))) == 0) ? TRUE : FALSE;
}

volume* upcliff_Volume(guid g)
{
    object* p = g ? g_ObjMgr.LockObject(g) : nullptr;
    // The type is checked before the cast, so a guid of another kind of object gives null.
    return (p && p->GetType() == VOLUME_TYPE_ID) ? static_cast<volume*>(p) : nullptr;
}
} // namespace

Q_HOOK_TABLE(upcliff_hooks);
// The pointer is kept, not a copy, so the caller's table must live as long as it is installed.
void upcliff_SetHooks(const upcliff_hooks* pHooks) { s_pUpcliffHooks = pHooks ? pHooks : &s_UpcliffDefaults; }
const upcliff_hooks& upcliff_GetHooks() { return *s_pUpcliffHooks; }
const upcliff_hooks& upcliff_GetDefaultHooks() { return s_UpcliffDefaults; }

LevelUpcliff::LevelUpcliff(const level_row* pRow) : level(pRow), m_Mode(UPCLIFF_MODE_OFF) {}

void LevelUpcliff::Init()
{
    InitFromRow(); // name, key cache budget (307200), packages, music region
    // The lists are emptied first, or a second Init would append the same guids again.
    for (qarray<guid>& L : m_Triggers)
        L.Clear();
    m_Targets.Clear();
    s32 Depth = g_ObjMgr.StartTypeLoop(TRIGGER_TYPE_ID, __FILE__, __LINE__);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0; Slot = g_ObjMgr.GetNextInTypeLoop())
    {
        trigger* p = levelkit_AsTrigger(g_ObjMgr.GetObjectBySlot(Slot, TRUE));
        if (!p)
            continue;
        for (s32 l = 0; l < 3; l++)
            if (upcliff_Begins(p->GetName(), s_Prefixes[l]))
            {
                m_Triggers[l].Append(p->GetGuid());
                p->SetTracksInside(TRUE);
                p->SetAttrMask(UPCLIFF_TRIGGER_ATTR);
                // A trigger goes into the first list it matches and no other.
                break;
            }
    }
    g_ObjMgr.EndTypeLoop(Depth);
    Depth = g_ObjMgr.StartTypeLoop(VOLUME_TYPE_ID, __FILE__, __LINE__);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0; Slot = g_ObjMgr.GetNextInTypeLoop())
        if (object* p = g_ObjMgr.GetObjectBySlot(Slot, TRUE))
            if (p->GetType() == VOLUME_TYPE_ID && upcliff_Begins(p->GetName(), "RockFall_Target"))
                m_Targets.Append(p->GetGuid());
    g_ObjMgr.EndTypeLoop(Depth);
    m_Mode = UPCLIFF_MODE_OFF;
    g_WeatherMgr.EnableRain(TRUE, 0.1f);
    g_WeatherMgr.EnableStorm(TRUE, 0.1f);
    PreloadFromRow();
}

void LevelUpcliff::Kill() { KillFromRow(); }

void LevelUpcliff::Advance(f32 Seconds)
{
    // Medium first, then light, then stop: the first list with an entrant sets the mode.
    for (s32 l = 2; l >= 0; l--)
    {
        // The search stops at the first trigger with an entrant; the remaining ones are not asked
        // in this step.
        bool bHit = false;
        for (s32 i = 0; i < m_Triggers[l].GetCount() && !bHit; i++)
        {
            trigger* p = levelkit_AsTrigger(g_ObjMgr.LockObject(m_Triggers[l][i]));
            bHit = p && p->HasNewEntrant();
        }
        if (bHit)
        {
            m_Mode = l;
            q_DebugMsg(3, "%s", s_ModeLines[l]);
            break;
        }
    }
    // This check comes after the triggers, so the mode still changes during a cinematic although
    // no rock falls.
    if (m_Mode == UPCLIFF_MODE_OFF || s_pUpcliffHooks->IsPlayerInCinema())
        return;
    const f32 Interval = m_Mode == UPCLIFF_MODE_LIGHT ? 1.5f : 1.0f;
    // The chance per step is Seconds / Interval, which keeps the rate the same at any frame rate:
    // on average a rock every 1.5 seconds in light mode and every second in medium. One step drops
    // one rock at most.
    if (q_frand(0.0f, Interval) <= Seconds)
        DropRock();
}

vector3 LevelUpcliff::PointInside(volume* pVolume)
{
    const bbox& Box = pVolume->GetBBox();
    for (s32 n = 0; n < UPCLIFF_FIT_TRIES; n++)
    {
        const vector3 P(q_frand(Box.Min.x, Box.Max.x), q_frand(Box.Min.y, Box.Max.y), q_frand(Box.Min.z, Box.Max.z));
        if (pVolume->IsPointInside(P))
            return P;
    }
    // A turned volume may leave little of its box inside it: its centre then.
    return (Box.Min + Box.Max) * 0.5f;
}

// Keeps the aim's x and z and tries it at the middle height of each volume; a box from y 100 to
// 300 tests it at 200. If no volume contains the point, a random point inside the closest one is
// used.
vector3 LevelUpcliff::FitAim(const vector3& Aim, qbool bNear)
{
    if (m_Targets.GetCount() == 0)
        return Aim;
    vector3 Point = Aim;
    volume* pClosest = nullptr;
    // A near rock first tries every volume, then (like a far one) those without "NR".
    for (s32 Pass = bNear ? 0 : 1; Pass < 2; Pass++)
    {
        // The closest volume is forgotten between passes, so a near rock that hits nothing also
        // falls back to a volume without "NR" in its name.
        pClosest = nullptr;
        f32 Best = 0.0f;
        for (s32 i = 0; i < m_Targets.GetCount(); i++)
        {
            volume* v = upcliff_Volume(m_Targets[i]);
            if (!v || (Pass == 1 && q_strstr(v->GetName(), "NR")))
                continue;
            const bbox& Box = v->GetBBox();
            Point.y = (Box.Min.y + Box.Max.y) * 0.5f;
            if (v->IsPointInside(Point))
                return Point;
            const f32 d = (v->GetPosition() - Point).Length();
            if (!pClosest || d < Best)
                pClosest = v, Best = d;
        }
    }
    // Without a closest volume, as when each one has "NR" in its name, the point itself is
    // returned, with the height of the last volume tried.
    return pClosest ? PointInside(pClosest) : Point;
}

void LevelUpcliff::DropRock()
{
    object* pPlayer = fennport_GetEnv().GetPlayer();
    if (!pPlayer)
        return;
    // Half of the rocks are near ones, within 50 of the player on each axis; the others spread up
    // to 500.
    const qbool bNear = q_frand(0.0f, 2.0f) <= 1.0f ? TRUE : FALSE;
    const f32 Spread = bNear ? 50.0f : 500.0f;
    const vector3 At = pPlayer->GetPosition();
    const vector3 Aim(At.x + q_frand(-Spread, Spread), At.y + q_frand(-Spread, Spread), At.z + q_frand(-Spread, Spread));
    const vector3 Target = FitAim(Aim, bNear);
    // The start differs from the target in height alone, so the rock comes straight down.
    s_pUpcliffHooks->LaunchRock(Target + vector3(0.0f, UPCLIFF_DROP_HEIGHT, 0.0f), Target);
}

void LevelUpcliff::Save(bitstream& BS)
{
    level::Save(BS);
    // The range has room for 3, which is no mode, so Load has to check the value after reading it.
    BS.WriteRangedS32(m_Mode, 0, 3);
}

void LevelUpcliff::Load(bitstream& BS)
{
    level::Load(BS);
    const s32 Mode = BS.ReadRangedS32(0, 3);
    if (BS.HasError() || Mode < UPCLIFF_MODE_OFF || Mode > UPCLIFF_MODE_MEDIUM)
    {
        q_DebugMsg("level::Load: saved rock-fall mode %d %s (range 0 to 2): 0 used\n", Mode,
                   BS.HasError() ? "missing" : "out of range");
        m_Mode = UPCLIFF_MODE_OFF;
    }
    else
        m_Mode = Mode;
}
