/*
 * Runs the set pieces of the harbour level: an escort with a distance meter, six pressure plates
 * that drive six doors, a timed gas trap and two countdown doors, beside a platform puzzle kept in
 * its own object. Init looks up the world objects by name and keeps their guids; Advance then
 * steps the pieces in a fixed order and locks the objects afresh each time. Much of the world is
 * reached through the function table behind s_pEnv, which can be swapped. The gas emitters come
 * from a script that fills shared lists, which BuildEmitters turns into the level's own records.
 */
#include "Support/Story/Levels/Fennport/LevelFennport.h"

#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/Story/Levels/Scripts/LevelKit.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Characters/Character/Character.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/Surfaces/SpecialSurfaces.h"
#include "Support/World/Switch/Switch.h"
#include "Support/World/Trigger/Trigger.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Base/Animation/AnimGroup.h"
#include "Support/Base/ScriptVM/vm_core.h"
#include "Support/Screens/Hud/Hud.h"
#include "Support/Screens/Hud/Subtitles.h"
#include "q_debug.h"
#include "q_hooktable.h"
#include "q_math.h"
#include "q_plus.h"

#include <algorithm>
#include <cmath>

namespace
{
// The order must match the BARREL_ values below, which index m_Barrels.
const char* const s_Barrels[FENNPORT_BARRELS] = {"Inst_FP_BarrelLite_001", "Inst_FP_BarrelMed_001",
                                                 "Inst_FP_BarrelHvy_001"};
// A plate's place here is its number everywhere: the bit in the pressed and lit masks, the entry
// in the press order and the n of trigger "TrigPPn". UpdatePlates also relies on 0 and 1 being the
// light plates and 2 and 3 the medium ones.
const char* const s_Plates[FENNPORT_PLATES] = {"Inst_FP_PPlateLite_001", "Inst_FP_PPlateLite_002",
                                               "Inst_FP_PPlateMed_001",  "Inst_FP_PPlateMed_002",
                                               "Inst_FP_PPlateHvy_001",  "Inst_FP_PPlateHvy_002"};
const char* const s_LitPlates[FENNPORT_PLATES] = {"Inst_FP_PPlateLite_on 001", "Inst_FP_PPlateLite_on 002",
                                                  "Inst_FP_PPlateMed_on 001",  "Inst_FP_PPlateMed_on 002",
                                                  "Inst_FP_PPlateHvy_on 001",  "Inst_FP_PPlateHvy_on 002"};
// Doors go in pairs, 0 with 1, 2 with 3 and 4 with 5; DoorTable moves the two leaves of a pair by
// these numbers. The torches below follow the same order.
const char* const s_Doors[FENNPORT_DOORS] = {"Inst_WH2_LT_BigDoor_O_15_001", "Inst_WH2_RT_BigDoor_O_15_001",
                                             "Inst_WH2_LT_Door_O_15_003",    "Inst_WH2_RT_Door_O_15_002",
                                             "Inst_WH2_LT_Door_O_15_001",    "Inst_WH2_RT_Door_O_15_001"};
const char* const s_Torches[FENNPORT_DOORS] = {"Torch1_011", "Torch1_012", "Torch1_009",
                                               "Torch1_010", "Torch1_007", "Torch1_008"};
const char* const s_Warnings[3] = {"Wemble_08_33", "Wemble_08_34", "Wemble_08_35"};
enum : s32
{
    BARREL_LIGHT = 0,
    BARREL_MEDIUM = 1,
    BARREL_HEAVY = 2,
};

//------------------------------------------------------------------------------ the gas emitter lists
// The script fills them while the level builds its table; they live as long
// as the program, like the script's calls.
struct fennport_gas_lists
{
    // Parallel lists: entry j of all five together describes one emitter, so they must be filled
    // and cleared together.
    qarray<qstring> Emitters, Effects;
    qarray<f32> BurstTimes, FirstDelays, Periods;
};
fennport_gas_lists& fennport_Lists()
{
    // Built on the first call, so the lists are ready whenever a script call first arrives.
    static fennport_gas_lists s_Lists;
    return s_Lists;
}

//------------------------------------------------------------------------------ the default environment
qbool fenv_IsInside(object* pTrigger, guid Object)
{
    trigger* p = levelkit_AsTrigger(pTrigger);
    return (p && p->IsInside(Object)) ? TRUE : FALSE;
}
// By default no barrel counts as carried, so UpdatePlates treats whatever lies inside a plate's
// trigger as standing there.
qbool fenv_IsCarried(guid) { return FALSE; }
CharacterObject* fenv_Player() { return dynamic_cast<CharacterObject*>(GetPlayer()); }
guid fenv_Ground()
{
    CharacterObject* p = fenv_Player();
    return p ? p->GetGroundGuid() : 0;
}
void fenv_Health(f32 Amount)
{
    if (CharacterObject* p = fenv_Player())
        p->ModifyHealth(Amount);
}
void fenv_Poison(f32, f32) {}
qbool fenv_Alive() { return wemble_IsAlive(); }
// Height and Radius are written only when TRUE is returned; the caller must not use them
// otherwise.
qbool fenv_Shape(f32& Height, f32& Radius)
{
    CharacterObject* p = fenv_Player();
    if (!p)
        return FALSE;
    Height = p->GetCollisionHeight();
    Radius = p->GetCollisionRadius();
    return TRUE;
}
void fenv_Meter(s32 Value, s32 Kind) { g_Hud.SetCharacterMeter(Value, Kind, 0); }
guid fenv_HeldProp(object* pCharacter)
{
    NPCObject* p = dynamic_cast<NPCObject*>(pCharacter);
    return p ? p->GetWeaponGuid() : 0;
}
qbool fenv_PropHidden(guid Prop)
{
    // The hook may be unset; a held prop then counts as visible, and the torch burns.
    const npc_prop_hooks& H = npc_GetPropHooks();
    return H.IsHidden ? H.IsHidden(Prop) : FALSE;
}
// Turns a guid into an effect, or null for 0, an object that can't be locked or one of another
// type. The type test must come before the static cast. The start, suspend and stop calls below
// thus do nothing for a missing effect.
fx_object* fenv_FX(guid g)
{
    object* p = g ? g_ObjMgr.LockObject(g) : nullptr;
    return (p && p->GetType() == FX_OBJECT_TYPE) ? static_cast<fx_object*>(p) : nullptr;
}
void fenv_Start(guid g)
{
    if (fx_object* p = fenv_FX(g))
        p->Start();
}
void fenv_Suspend(guid g)
{
    if (fx_object* p = fenv_FX(g))
        p->Suspend();
}
void fenv_Stop(guid g)
{
    if (fx_object* p = fenv_FX(g))
        p->Stop();
}
qbool fenv_Playing(guid g)
{
    fx_object* p = fenv_FX(g);
    return (p && p->IsPlaying()) ? TRUE : FALSE;
}
// Returns 0 when the object can't be made or has another type; UpdateEscort keeps that 0 and tries
// again on its next call.
guid fenv_MakeTorch(guid Host)
{
    // A torch of the level's own, never kept in save states.
    const guid g = g_ObjMgr.CreateObject(FX_OBJECT_TYPE, 0);
    object* p = g ? g_ObjMgr.LockObjectEvenIfDeactivated(g) : nullptr;
    if (!p || p->GetType() != FX_OBJECT_TYPE)
        return 0;
    // The new object may still be inactive, and the calls that later start and suspend the torch
    // look for active objects only.
    if (!p->IsActive())
        g_ObjMgr.ActivateSlot(p->GetSlot());
    fx_object* pFX = static_cast<fx_object*>(p);
    pFX->SetFXResource("Torch");
    pFX->SetHost(Host);
    pFX->SetHostPart("Bone_HandR");
    pFX->Move(vector3(-6.0f, -10.0f, -50.0f), TRUE);
    pFX->Start();
    return g;
}
u32 fenv_Play3D(const char* pCue, const vector3& At)
{
    // A voice of 0 means no sound throughout this file, so a missing audio system needs no special
    // case in the callers.
    return g_AudioMgr.IsInitialised() ? u32(g_AudioMgr.Play3D(pCue, At)) : 0;
}
void fenv_StopSound(u32 Voice)
{
    if (Voice && g_AudioMgr.IsInitialised())
        g_AudioMgr.Release(voice_id(Voice), 0.0f);
}
f32 fenv_Length(u32 Voice) { return (Voice && g_AudioMgr.IsInitialised()) ? g_AudioMgr.GetLength(voice_id(Voice)) : 0.0f; }
void fenv_Subtitle(const char* pKey, f32 MinSeconds) { g_SubtitleMgr.PlaySubTitleKeepPopup(pKey, MinSeconds); }
// The script object's "OnActivate", with the object itself as its receiver.
void fenv_RunGasScript(object* pScript)
{
    // The script answers through fennport_SetGasBurstParameters. Without a script machine the
    // lists stay empty, and BuildEmitters sees that as a failed attempt.
    if (g_ScriptVM)
        pScript->CallScriptFunction("OnActivate", "v", g_ScriptVM->MakeObject(pScript));
}

// The entries are matched by position, so their order must follow the fields of fennport_env.
// Start, suspend and stop have the same signature: swapping them would still compile.
const fennport_env s_DefaultEnv = {GetPlayer, fenv_IsInside, fenv_IsCarried, fenv_Ground,   fenv_Health,  fenv_Poison,
                                   fenv_Alive,    fenv_Shape,     fenv_Meter,    fenv_HeldProp, fenv_PropHidden,
                                   fenv_Start,    fenv_Suspend,   fenv_Stop,     fenv_Playing, fenv_MakeTorch,
                                   fenv_Play3D,   fenv_StopSound, fenv_Length,   fenv_Subtitle, fenv_RunGasScript};
// Never null, because fennport_SetEnv turns null into the defaults; the code below calls through
// it without a test.
const fennport_env* s_pEnv = &s_DefaultEnv;

//------------------------------------------------------------------------------ helpers
guid fennport_Find(const char* pName) { return g_ObjMgr.GetGuidByNameEvenIfDeactivated(pName); }
guid fennport_Find(const char* pFormat, s32 n)
{
    char Name[64];
    q_sprintf(Name, sizeof(Name), pFormat, n);
    return fennport_Find(Name);
}
// Finds active objects only, while fennport_Any also finds deactivated ones. Switches and the
// escort's volumes are read through the latter, so deactivating them doesn't hide their state or
// place.
object* fennport_Active(guid g) { return g ? g_ObjMgr.LockObject(g) : nullptr; }
object* fennport_Any(guid g) { return g ? g_ObjMgr.LockObjectEvenIfDeactivated(g) : nullptr; }

qbool fennport_SwitchOn(guid g)
{
    // A missing switch reads as off. Where off has a meaning of its own, the caller must test that
    // the switch exists, as UpdateGasSwitches does.
    const Switch* p = levelkit_AsSwitch(fennport_Any(g));
    return (p && p->IsOn()) ? TRUE : FALSE;
}

qbool fennport_BoxesOverlap(const bbox& a, const bbox& b)
{
    // The limits are inclusive: boxes that merely touch count as overlapping.
    return (a.Min.x <= b.Max.x && a.Max.x >= b.Min.x && a.Min.y <= b.Max.y && a.Max.y >= b.Min.y &&
            a.Min.z <= b.Max.z && a.Max.z >= b.Min.z)
               ? TRUE
               : FALSE;
}

// A rigid instance's named animation, when it has one; the current one kept.
void fennport_Anim(rigid_instance* p, const char* pName, f32 Rate)
{
    if (!p)
        return;
    // An animation that is already current isn't set again, so repeating a door's command only
    // renews its speed and looping.
    const anim_info* pInfo = p->GetCurrAnimInfo();
    if (!pInfo || q_stricmp(pInfo->Name, pName) != 0)
        p->SetCurrAnimByName(pName);
    p->SetLooping(FALSE);
    p->SetAnimSpeed(Rate);
    levelkit_SetAnimating(p, TRUE);
}
qbool fennport_AnimIs(rigid_instance* p, const char* pName)
{
    const anim_info* pInfo = p ? p->GetCurrAnimInfo() : nullptr;
    return (pInfo && q_stricmp(pInfo->Name, pName) == 0) ? TRUE : FALSE;
}
} // namespace

Q_HOOK_TABLE(fennport_env);
// Keeps the pointer and not a copy, so the caller's table must live for as long as it is
// installed.
void fennport_SetEnv(const fennport_env* pEnv) { s_pEnv = pEnv ? pEnv : &s_DefaultEnv; }
const fennport_env& fennport_GetEnv() { return *s_pEnv; }
const fennport_env& fennport_GetDefaultEnv() { return s_DefaultEnv; }

void fennport_SetGasBurstParameters(const char* pEmitter, const char* pEffect, f32 BurstTime, f32 FirstDelay,
                                    f32 Period)
{
    // Adds one entry to each of the five lists, even for null names, so their counts stay equal.
    // Entries take effect only when made during the script run that BuildEmitters starts, as it
    // clears the lists before and after.
    fennport_gas_lists& L = fennport_Lists();
    L.Emitters.Append(qstring(pEmitter ? pEmitter : ""));
    L.Effects.Append(qstring(pEffect ? pEffect : ""));
    L.BurstTimes.Append(BurstTime);
    L.FirstDelays.Append(FirstDelay);
    L.Periods.Append(Period);
}

void fennport_GetGasListCounts(s32 Counts[5])
{
    const fennport_gas_lists& L = fennport_Lists();
    Counts[0] = L.Emitters.GetCount();
    Counts[1] = L.Effects.GetCount();
    Counts[2] = L.BurstTimes.GetCount();
    Counts[3] = L.FirstDelays.GetCount();
    Counts[4] = L.Periods.GetCount();
}

void fennport_ClearGasLists()
{
    fennport_gas_lists& L = fennport_Lists();
    L.Emitters.Clear();
    L.Effects.Clear();
    L.BurstTimes.Clear();
    L.FirstDelays.Clear();
    L.Periods.Clear();
    L.Emitters.SetCapacity(FENNPORT_LIST_SIZE);
    L.Effects.SetCapacity(FENNPORT_LIST_SIZE);
    L.BurstTimes.SetCapacity(FENNPORT_LIST_SIZE);
    L.FirstDelays.SetCapacity(FENNPORT_LIST_SIZE);
    L.Periods.SetCapacity(FENNPORT_LIST_SIZE);
}

//------------------------------------------------------------------------------ the level
qbool fennport_PuzzleTakesPauseKey(level* pLevel)
{
    // The name test is what allows the cast below: a level with this name must be a LevelFennport.
    if (!pLevel || !pLevel->IsNamed("CH08_Fennport"))
        return FALSE;
    return static_cast<LevelFennport*>(pLevel)->GetPuzzle().GetState() == PLATFORM_PUZZLE_CONTROL ? TRUE : FALSE;
}

LevelFennport::LevelFennport(const level_row* pRow)
    : level(pRow), m_bEscort(FALSE), m_Mossik(0), m_Prop(0), m_Torch(0), m_StartVolume(0), m_EndVolume(0),
      m_OrderCount(0), m_PressedMask(0), m_SequenceMask(0), m_GasIn(0), m_GasOut(0), m_GasSwitch(0),
      m_bEmittersBuilt(FALSE), m_bGasPuzzle(FALSE), m_bInSeen(FALSE), m_bOutSeen(FALSE), m_bGasRunning(TRUE),
      m_HitCooldown(-1.0f), m_ShutOff(0.0f)
{
    for (s32 i = 0; i < 3; i++)
        m_Warning[i] = FALSE;
    for (s32 i = 0; i < FENNPORT_ORDER; i++)
        m_Order[i] = 0;
    for (s32 i = 0; i < FENNPORT_BARRELS; i++)
        m_Barrels[i] = 0;
    for (s32 i = 0; i < FENNPORT_PLATES; i++)
    {
        // One loop clears plate and door arrays alike, which holds only while FENNPORT_PLATES and
        // FENNPORT_DOORS are equal. Init shares a loop between them too.
        m_Doors[i] = m_Plates[i] = m_LitPlates[i] = m_PlateTriggers[i] = m_Torches[i] = 0;
        m_DoorCommand[i] = FENNPORT_DOOR_CLOSE;
    }
    for (s32 i = 0; i < 4; i++)
        m_WallSwitches[i] = m_CountDoors[i] = 0;
    for (s32 c = 0; c < 2; c++)
    {
        m_DoorCinemas[c] = 0;
        m_CountTimer[c] = 0.0f;
        m_CountState[c] = FENNPORT_COUNT_IDLE;
        m_ClockSound[c] = 0;
        m_Reserved[c] = FALSE;
    }
}

void LevelFennport::Init()
{
    // Must come before the lookups by name below, which need the objects of the packages to exist.
    InitFromRow(); // name, key cache budget (307200), packages
    m_bEscort = FALSE;
    m_Puzzle.Init(vector3(-1740.0f, -3400.0f, 1520.0f));

    for (s32 i = 0; i < FENNPORT_ORDER; i++)
        m_Order[i] = 0;
    m_OrderCount = 0;
    m_PressedMask = m_SequenceMask = 0;
    for (s32 i = 0; i < FENNPORT_BARRELS; i++)
        m_Barrels[i] = fennport_Find(s_Barrels[i]);
    for (s32 i = 0; i < FENNPORT_DOORS; i++)
    {
        m_Doors[i] = fennport_Find(s_Doors[i]);
        m_Torches[i] = fennport_Find(s_Torches[i]);
        m_Plates[i] = fennport_Find(s_Plates[i]);
        m_LitPlates[i] = fennport_Find(s_LitPlates[i]);
        m_DoorCommand[i] = FENNPORT_DOOR_CLOSE;
    }
    // Puts the torches out to match the doors, whose commands were just set to closed.
    for (guid Torch : m_Torches)
        if (Torch)
            s_pEnv->StopFX(Torch);
    for (s32 i = 0; i < FENNPORT_PLATES; i++)
    {
        // These names count from 0, unlike those of the wall switches and countdown doors, which
        // count from 1.
        m_PlateTriggers[i] = fennport_Find("TrigPP%d", i);
        if (trigger* p = levelkit_AsTrigger(fennport_Any(m_PlateTriggers[i])))
        {
            // UpdatePlates asks on each frame who is inside, so the trigger must keep its list,
            // and it must not be used up by the first press.
            p->SetTracksInside(TRUE);
            p->SetSavesInsideList(TRUE);
            p->SetOneTimeShot(FALSE);
        }
    }

    m_Mossik = fennport_Find("Mossik Q002");
    m_StartVolume = fennport_Find("Start Volume Q02 001");
    m_EndVolume = fennport_Find("End Volume Q02 001");
    m_Warning[0] = m_Warning[1] = m_Warning[2] = FALSE;
    m_Prop = m_Torch = 0;

    m_Emitters.Clear();
    fennport_ClearGasLists();
    m_GasIn = fennport_Find("WH3 In Door");
    m_GasOut = fennport_Find("WH3 Out Door");
    m_GasSwitch = fennport_Find("WH3 SwitchA Gas");
    m_bGasPuzzle = FALSE;
    m_bGasRunning = TRUE;
    m_HitCooldown = -1.0f;
    m_bEmittersBuilt = FALSE;
    // A first attempt; if the script gives no usable lists yet, m_bEmittersBuilt stays FALSE and
    // Advance repeats it.
    BuildEmitters();

    // Countdown 1: start switch 1, finish switch 3, doors 3 and 4, cinema 2;
    // countdown 2: start switch 2, finish switch 4, doors 1 and 2, cinema 1.
    for (s32 i = 0; i < 4; i++)
    {
        m_WallSwitches[i] = fennport_Find("Wh2 WallSwitch 00%d", i + 1);
        m_CountDoors[i] = fennport_Find("AI_WH2_Doors00%d__AI", i + 1);
    }
    m_DoorCinemas[0] = fennport_Find("Q05 WH2 Door Cam 00%d", 2);
    m_DoorCinemas[1] = fennport_Find("Q05 WH2 Door Cam 00%d", 1);
    for (s32 c = 0; c < 2; c++)
    {
        m_CountState[c] = FENNPORT_COUNT_IDLE;
        m_CountTimer[c] = 0.0f;
        m_ClockSound[c] = 0;
    }
    PreloadFromRow();
}

void LevelFennport::Kill()
{
    KillFromRow();
    m_Puzzle.Kill();
}

void LevelFennport::PreHudRender() { m_Puzzle.RenderHelpText(); }

void LevelFennport::Advance(f32 Seconds)
{
    if (!m_bEmittersBuilt)
        BuildEmitters();
    UpdateEscort();
    m_Puzzle.Advance(Seconds);
    UpdatePlates();
    // While cut gas runs out, the trap's three switches are not read. A change made meanwhile
    // isn't lost, because UpdateGasSwitches compares with remembered states and notices it
    // afterwards.
    if (m_ShutOff > 0.0f)
        UpdateShutOff(Seconds);
    else
        UpdateGasSwitches();
    // Comes after the switches, so a switch thrown this frame already decides whether gas flows in
    // this step.
    UpdateGas(Seconds);
    UpdateCountdown(0, Seconds);
    UpdateCountdown(1, Seconds);
}

//------------------------------------------------------------------------------ gas trap
void LevelFennport::BuildEmitters()
{
    fennport_gas_lists& L = fennport_Lists();
    // Each attempt starts from empty lists: the script's entries of a failed
    // attempt never pile up under the next one's.
    fennport_ClearGasLists();
    if (object* pScript = g_ObjMgr.LockObjectByNameEvenIfDeactivated("FennportGasPuzzle"))
        s_pEnv->RunGasScript(pScript);
    const s32 n = L.Emitters.GetCount();
    // The lists are usable only if there is at least one emitter and all five counts agree.
    // Returning here keeps the old emitters and leaves the attempt to be repeated by the next
    // Advance.
    if (n == 0 || n != L.FirstDelays.GetCount() || n != L.Periods.GetCount() || n != L.Effects.GetCount() ||
        n != L.BurstTimes.GetCount())
        return;
    m_Emitters.Clear();
    for (s32 j = 0; j < n; j++)
    {
        fennport_emitter E;
        q_strncpy(E.Name, L.Emitters[j].Get(), FENNPORT_NAME); // cut to 31 characters
        E.Name[FENNPORT_NAME - 1] = 0;
        E.FirstDelay = L.FirstDelays[j];
        E.Period = L.Periods[j];
        E.BurstTime = L.BurstTimes[j];
        E.Effect = fennport_Find(L.Effects[j].Get());
        // Looked up with the full name from the list, not with the shortened copy in E.Name, so a
        // long name still finds its object.
        if (object* p = g_ObjMgr.LockObjectByNameEvenIfDeactivated(L.Emitters[j].Get()))
        {
            E.Position = p->GetPosition();
            E.Rotation = p->GetRotation();
        }
        // The timer counts down only while the trap is on, so the first delay starts when the
        // player enters and not when the level loads.
        E.Timer = E.FirstDelay;
        m_Emitters.Append(E);
    }
    m_bEmittersBuilt = TRUE;
    fennport_ClearGasLists();
    m_ShutOff = 0.0f;
    // Remembers how the doors' switches stand now. The trap reacts to a change from this state, so
    // a switch that is already on doesn't start it.
    m_bInSeen = fennport_SwitchOn(m_GasIn);
    m_bOutSeen = fennport_SwitchOn(m_GasOut);
}

// Switches the trap on when the entry switch changes, lets the gas switch cut or restore the flow,
// and switches the trap off when the exit switch changes. The entry and exit switches count by
// change, so going from on to off works as well as off to on.
void LevelFennport::UpdateGasSwitches()
{
    if (!m_bGasPuzzle)
    {
        const qbool bIn = fennport_SwitchOn(m_GasIn);
        if (bIn != m_bInSeen)
        {
            m_bInSeen = bIn;
            m_bGasPuzzle = TRUE;
            q_DebugMsg("Gas Puzzle turned on- Wemble entered.\n");
        }
        return;
    }
    // The switch set against the gas: on while it runs, off while it is cut.
    const qbool bSwitch = fennport_SwitchOn(m_GasSwitch);
    // Equal values mean that the switch has just been thrown: on while gas runs cuts it, off while
    // it is cut brings it back. The existence test matters because a missing switch reads as off
    // and would otherwise restore cut gas.
    if (m_GasSwitch && fennport_Any(m_GasSwitch) && bSwitch == m_bGasRunning)
    {
        if (bSwitch)
            m_ShutOff = FENNPORT_GAS_RUNOUT;
        m_bGasRunning = bSwitch ? FALSE : TRUE;
        q_DebugMsg("Gas Puzzle turned %s- Wemble hit switch.\n", bSwitch ? "Off" : "On");
    }
    const qbool bOut = fennport_SwitchOn(m_GasOut);
    if (bOut != m_bOutSeen)
    {
        m_bOutSeen = bOut;
        m_bGasPuzzle = FALSE;
        q_DebugMsg("Gas Puzzle turned off- Wemble left.\n");
    }
}

// Counts the run-out down and, when it ends, suspends the effects still playing and stops their
// sounds. Advance calls it instead of UpdateGasSwitches while m_ShutOff is above 0.
void LevelFennport::UpdateShutOff(f32 Seconds)
{
    m_ShutOff -= Seconds;
    if (m_ShutOff > 0.0f)
        return;
    for (s32 j = 0; j < m_Emitters.GetCount(); j++)
    {
        fennport_emitter& E = m_Emitters[j];
        if (s_pEnv->IsFXPlaying(E.Effect))
            s_pEnv->SuspendFX(E.Effect);
        if (E.Sound)
            s_pEnv->StopSound(E.Sound);
        E.Sound = 0;
    }
    m_ShutOff = 0.0f;
}

// Gives the direction in which an emitter blows. With no rotation it is (0, 1, 0), straight up; a
// pitch of 90 degrees turns it to (0, 0, 1), and a yaw of 90 degrees on top of that to (1, 0, 0).
// The order of the three turns must stay, since another order gives another direction.
vector3 LevelFennport::UpAxis(const radian3& R)
{
    // (0, 1, 0) turned by roll about Z, then pitch about X, then yaw about Y.
    vector3 v(-std::sin(R.Roll), std::cos(R.Roll), 0.0f);
    const f32 cp = std::cos(R.Pitch), sp = std::sin(R.Pitch);
    v = vector3(v.x, v.y * cp - v.z * sp, v.y * sp + v.z * cp);
    const f32 cy = std::cos(R.Yaw), sy = std::sin(R.Yaw);
    return vector3(v.x * cy + v.z * sy, v.y, -v.x * sy + v.z * cy);
}

// Tests a gas sphere against the player in two stages: first the cube around the sphere against
// the player's box, which is cheap, then the sphere against two spheres of the player's radius
// inside the body.
qbool LevelFennport::SphereTouchesPlayer(const vector3& Centre, f32 Radius, object* pPlayer)
{
    // Written as a negated comparison so that a radius that is not a number is refused as well as
    // a negative one.
    if (!pPlayer || !(Radius >= 0.0f))
        return FALSE;
    const vector3 r(Radius, Radius, Radius);
    bbox Cube;
    Cube.Min = Centre - r;
    Cube.Max = Centre + r;
    if (!fennport_BoxesOverlap(Cube, pPlayer->GetBBox()))
        return FALSE;
    f32 Height = 0.0f, PlayerRadius = 0.0f;
    if (!s_pEnv->GetPlayerShape(Height, PlayerRadius))
        return FALSE;
    const vector3 At = pPlayer->GetPosition();
    const f32 Reach = Radius + PlayerRadius;
    // The body spheres sit at three quarters and one quarter of the height: for a height of 180
    // their centres are 135 and 45 above the player's position.
    for (f32 Part : {0.75f, 0.25f})
    {
        const vector3 d = Centre - vector3(At.x, At.y + Height * Part, At.z);
        // Squared lengths are compared, which avoids a square root. Spheres that only just touch
        // do not count.
        if (d.Dot(d) < Reach * Reach)
            return TRUE;
    }
    return FALSE;
}

void LevelFennport::UpdateGas(f32 Seconds)
{
    // Runs before the early return, so a cooldown also ends while no gas flows. With steps of 0.1
    // s it reads 0.1, 0.2 and 0.3; the last is past the quarter second, so it becomes -1 and a hit
    // is possible again in the same call.
    if (m_HitCooldown != -1.0f)
    {
        m_HitCooldown += Seconds;
        if (m_HitCooldown > FENNPORT_GAS_COOLDOWN)
            m_HitCooldown = -1.0f;
    }
    if (!m_bGasPuzzle || !(m_bGasRunning || m_ShutOff > 0.0f))
        return;
    object* pPlayer = s_pEnv->GetPlayer();
    for (s32 j = 0; j < m_Emitters.GetCount(); j++)
    {
        fennport_emitter& E = m_Emitters[j];
        object* pEffect = fennport_Active(E.Effect);
        // An emitter whose effect is not active stands still: neither its timer nor its burst
        // moves on until the effect is back.
        if (!pEffect)
            continue;
        E.Timer -= Seconds;
        if (E.Timer <= 0.0f)
        {
            // Adding the period keeps the overshoot, so bursts don't drift with the frame rate: a
            // timer at 0.02 less a step of 0.05 is -0.03, and a period of 4 makes it 3.97.
            E.Timer += E.Period;
            // The extra second is the tail of the burst, in which the effect is already suspended
            // but the gas can still hurt.
            E.BurstLeft = E.BurstTime + 1.0f;
            s_pEnv->StartFX(E.Effect);
            // The old voice must be stopped before its handle is overwritten, or nothing could
            // stop it later.
            if (E.Sound)
                s_pEnv->StopSound(E.Sound);
            E.Sound = s_pEnv->Play3D("GasTrap", pEffect->GetPosition());
        }
        if (!(E.BurstLeft > 0.0f))
            continue;
        // e is the time since the burst began, and g grows from 0 to 1 over the first second. With
        // a burst time of 3, BurstLeft 3.5 gives e = 0.5 and g = 0.5: spheres of radius 25 and 20,
        // at 95 and 40 along the jet.
        const f32 e = E.BurstTime + 1.0f - E.BurstLeft;
        const f32 g = e < 1.0f ? e : 1.0f;
        const vector3 Up = UpAxis(E.Rotation);
        const f32 Radii[2] = {50.0f * g, 40.0f * g};
        const f32 Along[2] = {190.0f * g, 80.0f * g};
        for (s32 s = 0; s < 2; s++)
            if (m_HitCooldown == -1.0f && SphereTouchesPlayer(E.Position + Up * Along[s], Radii[s], pPlayer))
            {
                // The cooldown counts from this hit: the next can come no
                // sooner than the full quarter second later.
                m_HitCooldown = 0.0f;
                s_pEnv->ModifyPlayerHealth(FENNPORT_GAS_DAMAGE);
                s_pEnv->PoisonPlayer(1.0f, 0.0f);
            }
        if (E.BurstLeft <= 1.0f && s_pEnv->IsFXPlaying(E.Effect))
            s_pEnv->SuspendFX(E.Effect);
        E.BurstLeft -= Seconds;
    }
}

//------------------------------------------------------------------------------ escort
void LevelFennport::PlayWarning(s32 i, const char* pCue)
{
    const u32 Voice = level_GetServices().Play(pCue);
    // The same cue names the voice and the subtitle, and the voice's length is the least time the
    // text stays.
    s_pEnv->Subtitle(pCue, s_pEnv->GetSoundLength(Voice));
    m_Warning[i] = TRUE;
}

// Keeps Mossik's torch in step with the prop he holds, starts the escort when he reaches the start
// volume, then turns his distance from the player into a lag that drives the meter, the warnings
// and the loss. It ends when the player dies, falls too far behind or reaches the end volume.
void LevelFennport::UpdateEscort()
{
    object* pMossik = fennport_Active(m_Mossik);
    if (!pMossik)
        return;
    // Both lookups are repeated on each call until they succeed; they also run again after Load,
    // which sets both guids to 0.
    if (m_Prop == 0)
        m_Prop = s_pEnv->GetHeldProp(pMossik);
    if (m_Torch == 0)
        m_Torch = s_pEnv->MakeTorch(m_Mossik);
    if (m_Prop && m_Torch)
    {
        // The torch is the flame of the held prop: it is suspended while the prop is hidden and
        // started again when it shows. Testing IsFXPlaying first avoids a new start on each frame.
        if (s_pEnv->IsPropHidden(m_Prop))
        {
            if (s_pEnv->IsFXPlaying(m_Torch))
                s_pEnv->SuspendFX(m_Torch);
        }
        else if (!s_pEnv->IsFXPlaying(m_Torch))
            s_pEnv->StartFX(m_Torch);
    }
    if (!m_bEscort)
    {
        object* pStart = fennport_Any(m_StartVolume);
        if (pStart && fennport_BoxesOverlap(pMossik->GetBBox(), pStart->GetBBox()))
            m_bEscort = TRUE;
        // Also returns on the frame in which the escort starts, so the lag is first measured on
        // the next one.
        return;
    }
    object* pPlayer = s_pEnv->GetPlayer();
    if (!pPlayer)
        return;
    const vector3 d = pMossik->GetPosition() - pPlayer->GetPosition();
    // Works on squared distance: 250000 is 500 squared and 6250000 is 2500 squared, so the lag is
    // 0 up to 500 and 100 at 2500. Between them it isn't linear: at 1500 it is 100 * 2000000 /
    // 6000000, about 33.
    const f32 Lag = 100.0f * std::max(0.0f, (d.Dot(d) - 250000.0f) / (6250000.0f - 250000.0f));
    // The cap keeps a huge distance within the range of the integer conversion; values above 98
    // all lead to the same branch.
    const s32 L = s32(Lag < 1000.0f ? Lag : 1000.0f);
    // At most one branch runs per call. A sudden lag of 99 therefore plays the three warnings on
    // three calls and costs the player's health on the fourth. A warning isn't repeated when the
    // lag falls and rises again.
    if (L >= 25 && !m_Warning[0])
        PlayWarning(0, s_Warnings[0]);
    else if (L >= 50 && !m_Warning[1])
        PlayWarning(1, s_Warnings[1]);
    else if (L >= 75 && !m_Warning[2])
        PlayWarning(2, s_Warnings[2]);
    else if (L > 98)
    {
        s_pEnv->ModifyPlayerHealth(-5000.0f);
        // Cleared so that a new escort gives its warnings again.
        m_Warning[0] = m_Warning[1] = m_Warning[2] = FALSE;
        m_bEscort = FALSE;
        s_pEnv->SetMeter(-1, FENNPORT_METER);
    }
    if (s_pEnv->IsPlayerAlive())
        s_pEnv->SetMeter(L, FENNPORT_METER);
    else
    {
        s_pEnv->SetMeter(-1, FENNPORT_METER);
        m_bEscort = FALSE;
    }
    object* pEnd = fennport_Any(m_EndVolume);
    // The player's box decides the end, whereas Mossik's box decided the start.
    if (pEnd && fennport_BoxesOverlap(pPlayer->GetBBox(), pEnd->GetBBox()))
    {
        s_pEnv->SetMeter(-1, FENNPORT_METER);
        m_bEscort = FALSE;
    }
}

//------------------------------------------------------------------------------ plates and doors
void LevelFennport::UpdateOrder(s32* pOrder, s32& Count, u32 Before, u32 After)
{
    // A count outside the array is treated as an empty list before it is used as an index.
    if (Count < 0 || Count > FENNPORT_ORDER)
        Count = 0;
    // Released plates leave the list (and anything not pressed before).
    s32 n = 0;
    // Closes the gaps in place and keeps the press order: {0, 3, 5} with plate 3 released becomes
    // {0, 5}. n never passes i, so no entry is overwritten before it is read.
    for (s32 i = 0; i < Count; i++)
        if (pOrder[i] >= 0 && pOrder[i] < FENNPORT_PLATES && (After & (1u << pOrder[i])))
            pOrder[n++] = pOrder[i];
    Count = n;
    // Newly pressed plates join in ascending order while there is room.
    for (s32 j = 0; j < FENNPORT_PLATES && Count < FENNPORT_ORDER; j++)
        if ((After & (1u << j)) && !(Before & (1u << j)))
            pOrder[Count++] = j;
    // Unused entries are 0, which is also the number of a plate, so Count alone tells which
    // entries are valid.
    for (s32 i = Count; i < FENNPORT_ORDER; i++)
        pOrder[i] = 0;
}

// Turns the order of the presses into one command for each door and the mask of plates to light.
// FALSE means that the order has no row here, and the caller then leaves the doors as they stand.
// TRUE with an untouched table closes them.
qbool LevelFennport::DoorTable(const s32* pOrder, s32 Count, s32 Commands[FENNPORT_DOORS], u32& Mask)
{
    for (s32 d = 0; d < FENNPORT_DOORS; d++)
        Commands[d] = FENNPORT_DOOR_CLOSE;
    Mask = 0;
    // A second door of -1 means that only one leaf moves.
    auto Set = [Commands](s32 a, s32 b, s32 Kind) {
        Commands[a] = Kind;
        if (b >= 0)
            Commands[b] = Kind;
    };
    const s32 a = Count > 0 ? pOrder[0] : -1, b = Count > 1 ? pOrder[1] : -1, c = Count > 2 ? pOrder[2] : -1;
    switch (Count)
    {
    case 0: return TRUE;
    case 1:
        // Pressed alone, plates 0, 1 and 4 begin a sequence: each opens its door or pair halfway
        // and lights itself. Another single plate leaves all the doors commanded closed and no
        // plate lit.
        if (a == 0)
            Set(0, -1, FENNPORT_DOOR_HALF), Mask = 1;
        else if (a == 1)
            Set(2, -1, FENNPORT_DOOR_HALF), Mask = 2;
        else if (a == 4)
            Set(4, 5, FENNPORT_DOOR_HALF), Mask = 16;
        return TRUE;
    case 2:
        if (a == 0)
        {
            // Plate 3 is the right second step after plate 0: both leaves open halfway and mask 9
            // (1 + 8) lights the two plates. A wrong second plate leaves door 0 half open but
            // lights nothing.
            Set(0, b == 3 ? 1 : -1, FENNPORT_DOOR_HALF);
            Mask = b == 3 ? 9 : 0;
        }
        else if (a == 1)
        {
            Set(2, b == 2 ? 3 : -1, FENNPORT_DOOR_HALF);
            Mask = b == 2 ? 6 : 0;
        }
        else if (a == 4)
        {
            // The sequence that starts with plate 4 needs two plates, so 4 then 5 already opens
            // its pair fully, with mask 48 (16 + 32).
            Set(4, 5, b == 5 ? FENNPORT_DOOR_FULL : FENNPORT_DOOR_HALF);
            Mask = b == 5 ? 48 : 0;
        }
        else
            return FALSE;
        return TRUE;
    case 3:
        if (a == 0)
        {
            if (b == 3)
                Set(0, 1, c == 5 ? FENNPORT_DOOR_FULL : FENNPORT_DOOR_HALF), Mask = c == 5 ? 41 : 0;
            else
                Set(0, -1, FENNPORT_DOOR_HALF);
        }
        else if (a == 1)
        {
            if (b == 2)
                Set(2, 3, c == 3 ? FENNPORT_DOOR_FULL : FENNPORT_DOOR_HALF), Mask = c == 3 ? 14 : 0;
            else
                Set(2, -1, FENNPORT_DOOR_HALF);
        }
        else if (a == 4)
            Set(4, 5, b == 5 ? FENNPORT_DOOR_FULL : FENNPORT_DOOR_HALF), Mask = b == 5 ? 48 : 0;
        else
            return FALSE;
        return TRUE;
    default: return FALSE;
    }
}

// Carries out one command on a door and its torch. UpdatePlates sends all six commands whenever
// the pressed plates change, so a door often gets the command it already has, and repeating one
// must do no harm.
void LevelFennport::CommandDoor(s32 Door, s32 Kind)
{
    m_DoorCommand[Door] = Kind;
    // The torch of door 5 burns only while its door is fully open.
    const bool bLit = Door == 5 ? Kind == FENNPORT_DOOR_FULL : Kind != FENNPORT_DOOR_CLOSE;
    // The torch is handled before the door is looked up, so it follows the command even while the
    // door itself isn't active.
    if (m_Torches[Door] && bLit)
        s_pEnv->StartFX(m_Torches[Door]);
    else if (m_Torches[Door])
        s_pEnv->StopFX(m_Torches[Door]);
    rigid_instance* p = levelkit_AsRigid(fennport_Active(m_Doors[Door]));
    if (!p)
        return;
    if (Kind == FENNPORT_DOOR_CLOSE)
    {
        // A half-open door closes by playing its own animation backwards, while a fully opened one
        // has a separate closing animation. A door in neither state is left with the animation it
        // has.
        if (fennport_AnimIs(p, "partly_opening"))
            p->SetAnimSpeed(-1.0f);
        else if (fennport_AnimIs(p, "opening"))
            fennport_Anim(p, "closing", 1.0f);
    }
    else if (Kind == FENNPORT_DOOR_HALF)
    {
        if (fennport_AnimIs(p, "opening"))
            p->SetAnimSpeed(-1.0f);
        else
            fennport_Anim(p, "partly_opening", 1.0f);
    }
    else
        fennport_Anim(p, "opening", 1.0f);
    // Needed for the branches that only set the speed, which don't switch the animating on
    // themselves.
    levelkit_SetAnimating(p, TRUE);
    q_DebugMsg("Fennport door %d: %s\n", Door, Kind == 0 ? "closing" : (Kind == 1 ? "half open" : "open"));
}

// Moves the barrels along with their plates, works out which plates are pressed, and on a change
// updates the press order, the doors and the lights. The lit forms are settled on each frame,
// because they wait for the plate's animation.
void LevelFennport::UpdatePlates()
{
    object* pPlayer = s_pEnv->GetPlayer();
    const guid PlayerGuid = pPlayer ? pPlayer->GetGuid() : 0;
    // The barrels ride the plates they stand on.
    for (s32 j = 0; j < FENNPORT_PLATES; j++)
    {
        object* pPlate = fennport_Active(m_Plates[j]);
        object* pTrigger = fennport_Active(m_PlateTriggers[j]);
        if (!pPlate || !pTrigger)
            continue;
        for (guid Barrel : m_Barrels)
        {
            object* p = fennport_Active(Barrel);
            // A carried barrel must be left alone, or it would be pulled down to the plate while
            // passing through the trigger.
            if (!p || s_pEnv->IsCarried(Barrel) || !s_pEnv->IsInside(pTrigger, Barrel))
                continue;
            const vector3 At = p->GetPosition();
            // Only the height changes: the barrel is put 1 unit above the plate's top, so it
            // follows the plate down and up.
            p->Move(vector3(At.x, pPlate->GetBBox().Max.y + 1.0f, At.z), FALSE);
        }
    }

    u32 Pressed = 0;
    const guid Ground = s_pEnv->GetPlayerGround();
    for (s32 j = 0; j < FENNPORT_PLATES; j++)
    {
        object* pTrigger = fennport_Active(m_PlateTriggers[j]);
        if (!pTrigger)
            return; // a plate trigger missing: nothing further this frame
        // A guid of 0 stands for a missing barrel or player and never holds a plate down.
        auto Holds = [&](guid g) { return g != 0 && s_pEnv->IsInside(pTrigger, g); };
        const bool bLight = Holds(m_Barrels[BARREL_LIGHT]), bMedium = Holds(m_Barrels[BARREL_MEDIUM]);
        // The player, the heavy barrel, or the medium and light barrels together press any plate.
        // Alone, the light barrel presses plates 0 and 1 and the medium one 2 and 3: a medium
        // barrel on plate 4 does nothing until the light one joins it.
        bool bOn = Holds(PlayerGuid) || Holds(m_Barrels[BARREL_HEAVY]) || (bMedium && bLight);
        if (j < 2 && bLight)
            bOn = true;
        if (j >= 2 && j < 4 && bMedium)
            bOn = true;
        // A barrel with the player standing on it presses any plate, as the player's weight would.
        // The bMedium and bLight tests tie the barrel to this plate's trigger.
        if ((bMedium && Ground == m_Barrels[BARREL_MEDIUM]) || (bLight && Ground == m_Barrels[BARREL_LIGHT]))
            bOn = true;
        if (bOn)
            Pressed |= 1u << j;
        // Animates only on a change from the last frame, so a plate that stays down isn't started
        // again.
        if (bOn != ((m_PressedMask >> j) & 1u))
            fennport_Anim(levelkit_AsRigid(fennport_Active(m_Plates[j])), bOn ? "PlateDown" : "PlateUp", 1.0f);
    }

    if (Pressed != m_PressedMask)
    {
        UpdateOrder(m_Order, m_OrderCount, m_PressedMask, Pressed);
        s32 Commands[FENNPORT_DOORS];
        u32 Mask = 0;
        // Cleared first, so an order without a table row lights no plate, although its doors keep
        // their last commands.
        m_SequenceMask = 0;
        if (DoorTable(m_Order, m_OrderCount, Commands, Mask))
        {
            m_SequenceMask = Mask;
            // Stepping on 0, 3 and 5 in turn gives door 0 half open, doors 0 and 1 half open, then
            // both fully open.
            for (s32 d = 0; d < FENNPORT_DOORS; d++)
                CommandDoor(d, Commands[d]);
        }
    }

    for (s32 j = 0; j < FENNPORT_PLATES; j++)
    {
        rigid_instance* pPlate = levelkit_AsRigid(fennport_Active(m_Plates[j]));
        special_surfaces* pLit = levelkit_AsSurface(fennport_Active(m_LitPlates[j]));
        const bool bLit = (m_SequenceMask >> j) & 1u;
        if (bLit && pPlate && fennport_AnimIs(pPlate, "PlateDown"))
        {
            f32 Frame = 0.0f;
            s32 nFrames = 0;
            // The lit form appears only within the last two frames of the way down: with 20 frames
            // the swap waits until frame 17.
            if (levelkit_IsAnimating(pPlate) && levelkit_GetAnimFrame(pPlate, Frame, nFrames) &&
                Frame < f32(nFrames - 1) - 2.0f)
                continue; // still going down: the present form stays
        }
        // The lit and the plain form are hidden in opposition, so one of the two is shown at a
        // time.
        if (pLit)
            pLit->SetHidden(bLit ? FALSE : TRUE);
        if (special_surfaces* pPlain = levelkit_AsSurface(pPlate))
            pPlain->SetHidden(bLit ? TRUE : FALSE);
    }
    // Stored last, because the steps above compare with the previous frame's mask. The early
    // return for a missing trigger skips it, so the change is still noticed later.
    m_PressedMask = Pressed;
}

//------------------------------------------------------------------------------ countdown doors
void LevelFennport::UpdateCountdown(s32 c, f32 Seconds)
{
    // The wall switches are laid out as start 0, start 1, finish 2, finish 3; the finish is thus
    // always two after its start.
    const s32 Start = c, Finish = c + 2;
    const s32 DoorA = c == 0 ? 2 : 0, DoorB = c == 0 ? 3 : 1; // doors 3 and 4, or 1 and 2
    // Drives both doors of this countdown: a rate of 1 opens them, and -1 plays the same animation
    // backwards to close them.
    auto Doors = [this, DoorA, DoorB](f32 Rate) {
        for (s32 d : {DoorA, DoorB})
            if (rigid_instance* p = levelkit_AsRigid(fennport_Active(m_CountDoors[d])))
            {
                p->SetAnimSpeed(Rate);
                p->SetLooping(FALSE);
                levelkit_SetAnimating(p, TRUE);
            }
    };
    auto StopClock = [this, c]() {
        if (m_ClockSound[c] && level_GetServices().IsPlaying(m_ClockSound[c]))
            s_pEnv->StopSound(m_ClockSound[c]);
        // Set to 0 even if the voice has already ended, since the next countdown starts its clock
        // only when this is 0.
        m_ClockSound[c] = 0;
    };
    // Tested before the time is counted down, so a finish in the last frame still wins. It also
    // works from idle, without the start switch. DONE matches none of the branches below, so the
    // doors stay open.
    if (m_CountState[c] != FENNPORT_COUNT_DONE && fennport_SwitchOn(m_WallSwitches[Finish]))
    {
        m_CountState[c] = FENNPORT_COUNT_DONE;
        StopClock();
        m_CountTimer[c] = 0.0f;
        level_GetServices().Play("QuestItemSuccess");
        Doors(1.0f);
    }
    if (m_CountState[c] == FENNPORT_COUNT_IDLE && fennport_SwitchOn(m_WallSwitches[Start]))
    {
        levelkit_StartView(fennport_Active(m_DoorCinemas[c]));
        // The time begins to run on the next call, because the running branch is the other half of
        // this test.
        m_CountTimer[c] = FENNPORT_COUNTDOWN;
        Doors(1.0f);
        m_CountState[c] = FENNPORT_COUNT_RUNNING;
    }
    else if (m_CountState[c] == FENNPORT_COUNT_RUNNING)
    {
        m_CountTimer[c] -= Seconds;
        // The clock joins for the last part of the countdown only. While Play returns 0 it is
        // tried again on the next call.
        if (m_CountTimer[c] < FENNPORT_CLOCK && m_ClockSound[c] == 0)
            m_ClockSound[c] = level_GetServices().Play("CountdownClock");
        if (m_CountTimer[c] < 0.0f)
        {
            m_CountState[c] = FENNPORT_COUNT_IDLE;
            StopClock();
            level_GetServices().Play("QuestItemFailure");
            Doors(-1.0f);
            // The start switch must go off, or the idle test would see it still on and begin a new
            // countdown on the next call.
            if (Switch* p = levelkit_AsSwitch(fennport_Any(m_WallSwitches[Start])))
                p->SetOn(FALSE);
        }
    }
}

//------------------------------------------------------------------------------ saved state
void LevelFennport::Save(bitstream& BS)
{
    // The base class writes first, and Load must read the same fields in the same order and width.
    // Emitters, sounds, the torch and the hit cooldown are not saved.
    level::Save(BS);
    for (s32 i = 0; i < FENNPORT_ORDER; i++)
        BS.WriteS32(m_Order[i]);
    BS.WriteS32(m_OrderCount);
    BS.WriteU32(m_PressedMask);
    BS.WriteU32(m_SequenceMask);
    for (qbool b : m_Warning)
        BS.WriteFlag(b);
    BS.WriteFlag(m_bGasPuzzle);
    BS.WriteFlag(m_bInSeen);
    BS.WriteFlag(m_bOutSeen);
    BS.WriteFlag(m_bGasRunning);
    BS.WriteFlag(m_bEscort);
    // These two flags only hold their places in the stream; Load reads them into m_Reserved, which
    // keeps the fields after them aligned.
    BS.WriteFlag(FALSE);
    BS.WriteFlag(FALSE);
    BS.WriteF32(m_ShutOff);
    for (s32 c = 0; c < 2; c++)
    {
        BS.WriteF32(m_CountTimer[c]);
        BS.WriteS32(m_CountState[c]);
    }
}

void LevelFennport::Load(bitstream& BS)
{
    level::Load(BS);
    s32 Order[FENNPORT_ORDER];
    // Entries are limited to valid plate numbers because UpdateOrder shifts by them and DoorTable
    // picks doors from them.
    for (s32 i = 0; i < FENNPORT_ORDER; i++)
        Order[i] = ReadChecked(BS, 32, 0, FENNPORT_PLATES - 1, 0, "plate order entry");
    const s32 Count = ReadChecked(BS, 32, 0, FENNPORT_ORDER, 0, "plate order count");
    for (s32 i = 0; i < FENNPORT_ORDER; i++)
        m_Order[i] = Order[i];
    m_OrderCount = Count;
    // The limit is (1 << 6) - 1 = 63 for six plates, one bit each. The next UpdatePlates compares
    // with this mask, so plates still pressed as saved are not taken for new presses.
    m_PressedMask = u32(ReadChecked(BS, 32, 0, (1 << FENNPORT_PLATES) - 1, 0, "pressed plates"));
    m_SequenceMask = u32(ReadChecked(BS, 32, 0, (1 << FENNPORT_PLATES) - 1, 0, "lit plates"));
    for (qbool& b : m_Warning)
        b = BS.ReadFlag() ? TRUE : FALSE;
    m_bGasPuzzle = BS.ReadFlag() ? TRUE : FALSE;
    m_bInSeen = BS.ReadFlag() ? TRUE : FALSE;
    m_bOutSeen = BS.ReadFlag() ? TRUE : FALSE;
    m_bGasRunning = BS.ReadFlag() ? TRUE : FALSE;
    m_bEscort = BS.ReadFlag() ? TRUE : FALSE;
    m_Reserved[0] = BS.ReadFlag() ? TRUE : FALSE;
    m_Reserved[1] = BS.ReadFlag() ? TRUE : FALSE;
    m_ShutOff = ReadCheckedF32(BS, 0.0f, FENNPORT_GAS_RUNOUT, 0.0f, "gas shut-off timer");
    for (s32 c = 0; c < 2; c++)
    {
        // The lower limit is negative because a timer can pass below 0 in its last step.
        m_CountTimer[c] = ReadCheckedF32(BS, -FENNPORT_COUNTDOWN, FENNPORT_COUNTDOWN, 0.0f, "countdown timer");
        m_CountState[c] = ReadChecked(BS, 32, FENNPORT_COUNT_IDLE, FENNPORT_COUNT_DONE, FENNPORT_COUNT_IDLE,
                                      "countdown state");
        // A voice handle has no meaning after loading. With 0 here, a countdown in its last part
        // starts its clock again on the next Advance.
        m_ClockSound[c] = 0;
    }
    // The torch is made anew on the next Advance.
    m_Torch = 0;
    // Forgotten along with the torch, so UpdateEscort asks again which prop Mossik holds.
    m_Prop = 0;
}
