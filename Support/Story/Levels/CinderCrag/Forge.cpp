/*
 * Runs a forge that turns a mold placed in a cart into a key during a timed run, together with the
 * fire, steam and spark effects around it. forge_quest::Update reads the triggers, starts or ends
 * the run and acts on the pour and cool windows when the timer enters them. Refresh then carries
 * the stored state out to the triggers, coals, sounds, cart sub-meshes and the dwarf's
 * conversation, so it follows every state change here. Init has to come before Update, since it
 * finds the placed objects by name. forge_fx needs its own Update each frame to move and end the
 * sparks.
 */
#include "Support/Story/Levels/CinderCrag/Forge.h"

#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Support/Characters/Level/Level.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/Story/Levels/Scripts/LevelKit.h"
#include "Support/World/AudioEmitter/AudioEmitter.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/Surfaces/SpecialSurfaces.h"
#include "Support/World/Trigger/Trigger.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_math.h"

namespace
{
// Same order as the FORGE_CONV_ values, which index the guids found from these names. The numbers
// inside the names do not follow that order: "002 - Mold" stands at index 4.
const char* const s_ConversationNames[6] = {
    "Conv Morvit Forge 001 - Intro", "Conv Morvit Forge 003 - Bellows", "Conv Morvit Forge 004 - Fire",
    "Conv Morvit Forge 005 - Hot",   "Conv Morvit Forge 002 - Mold",    "Conv Morvit Forge 006 - Done",
};
enum
{
    FORGE_CONV_INTRO,
    FORGE_CONV_BELLOWS,
    FORGE_CONV_FIRE,
    FORGE_CONV_HOT,
    FORGE_CONV_MOLD,
    FORGE_CONV_DONE
};
// Row is the mold kind less one, column the mold stage less one. A treasury mold (kind 3) that is
// hot (stage 2) is [2][1], "vespkeyHOT".
const char* const s_SubMeshNames[3][3] = {
    {"key2mold", "key2HOT", "key2"},
    {"keymold", "keyHOT", "key"},
    {"vespmold01", "vespkeyHOT", "vesp_key"},
};
// Both item tables are indexed by mold kind. Entry 0 stands for no mold and is never handed out,
// because Update tests for a kind above 0 first.
const s32 s_MoldItems[4] = {0, FORGE_ITEM_THRONE_MOLD_1, FORGE_ITEM_THRONE_MOLD_2, FORGE_ITEM_TREASURY_MOLD};
const s32 s_KeyItems[4] = {0, FORGE_ITEM_THRONE_KEY_1, FORGE_ITEM_THRONE_KEY_2, FORGE_ITEM_TREASURY_KEY};

// One clock for every forge_quest, as it belongs to the file and not to an object.
forge_quest::clock_fn s_ForgeClock = nullptr;

f64 forge_Now()
{
    return s_ForgeClock ? s_ForgeClock() : f64(q_GetTime()) / f64(q_GetTicksPerSecond());
}

trigger* forge_Trigger(guid Guid) { return levelkit_AsTrigger(Guid ? g_ObjMgr.LockObject(Guid) : nullptr); }
rigid_instance* forge_Rigid(guid Guid) { return levelkit_AsRigid(Guid ? g_ObjMgr.LockObject(Guid) : nullptr); }

// The placed fire effect i, active or not.
fx_object* forge_Bright(s32 i)
{
    char Name[24];
    // The four effects are numbered from 0, "ForgeBright000" to "ForgeBright003".
    q_sprintf(Name, sizeof(Name), "ForgeBright00%i", i);
    object* p = g_ObjMgr.LockObjectByNameEvenIfDeactivated(Name);
    return (p && p->GetType() == FX_OBJECT_TYPE) ? static_cast<fx_object*>(p) : nullptr;
}

void forge_SetEmitter(const char* pName, qbool bOn)
{
    object* p = g_ObjMgr.LockObjectByNameEvenIfDeactivated(pName);
    if (p && p->GetType() == AUDIO_EMITTER_TYPE_ID)
        static_cast<audio_emitter*>(p)->SetEnabled(bOn);
}

void forge_SetHidden(guid Guid, qbool bHidden)
{
    if (special_surfaces* p = levelkit_AsSurface(Guid ? g_ObjMgr.LockObject(Guid) : nullptr))
        p->SetHidden(bHidden);
}

vector3 forge_BoxCentre(object* p)
{
    const bbox& B = p->GetBBox();
    return (B.Min + B.Max) * 0.5f;
}
} // namespace

//------------------------------------------------------------------------------ forge_fx
forge_fx::forge_fx() : m_Steam(0), m_Sparks(0), m_Cart(0), m_SparksTime(0.0f), m_bFireOn(FALSE) {}

void forge_fx::Init()
{
    m_bFireOn = FALSE;
    m_Cart = g_ObjMgr.GetGuidByName("AA Cart");
}

// Refresh calls this after each change while fire and bellows are both on; the flag keeps effects
// that already burn from being started again.
void forge_fx::FireOn()
{
    if (m_bFireOn)
        return;
    m_bFireOn = TRUE;
    for (s32 i = 0; i < 4; i++)
        if (fx_object* p = forge_Bright(i))
            p->Start();
}

// Unlike FireOn this has no early return. The Refresh in forge_quest::Init comes here with
// m_bFireOn still FALSE, and the placed effects must be suspended all the same.
void forge_fx::FireOff()
{
    for (s32 i = 0; i < 4; i++)
        if (fx_object* p = forge_Bright(i))
            p->Suspend();
    m_bFireOn = FALSE;
}

// Gives 0 when no effect object could be made, which callers must test. Without a cart the effect
// stays where it was created.
guid forge_fx::MakeEffect(const char* pEffect)
{
    const guid Effect = g_ObjMgr.CreateObject("FXObject", guid_New());
    object* p = Effect ? g_ObjMgr.LockObjectEvenIfDeactivated(Effect) : nullptr;
    if (!p || p->GetType() != FX_OBJECT_TYPE)
        return 0;
    static_cast<fx_object*>(p)->SetFXResource(pEffect);
    if (object* pCart = m_Cart ? g_ObjMgr.LockObject(m_Cart) : nullptr)
        p->Move(forge_BoxCentre(pCart), FALSE);
    return Effect;
}

// One steam object is kept and started again for each puff. It is made anew only when its guid no
// longer leads to an object.
void forge_fx::StartSteam()
{
    object* p = m_Steam ? g_ObjMgr.LockObjectEvenIfDeactivated(m_Steam) : nullptr;
    if (!p)
    {
        m_Steam = MakeEffect("Steam");
        p = m_Steam ? g_ObjMgr.LockObjectEvenIfDeactivated(m_Steam) : nullptr;
        if (!p)
            return;
        p->SetRotation(radian3(3.0f, 3.0f, 3.0f));
    }
    // The cast needs no type test here, because m_Steam is only ever set from MakeEffect, which
    // has tested the type.
    static_cast<fx_object*>(p)->Start();
}

void forge_fx::StartSparks()
{
    // A spiral still under way is left to finish; m_Sparks goes back to 0 in Update when its time
    // is up.
    if (m_Sparks)
        return;
    m_Sparks = MakeEffect("SparksContinuous");
    if (object* p = m_Sparks ? g_ObjMgr.LockObjectEvenIfDeactivated(m_Sparks) : nullptr)
        static_cast<fx_object*>(p)->Start();
    m_SparksTime = FORGE_SPARKS_TIME;
}

// Moves the sparks for FORGE_SPARKS_TIME seconds and then lets go of them. The guid is dropped as
// well when the object has gone early, so StartSparks can make a new one.
void forge_fx::Update(f32 dt)
{
    if (!m_Sparks)
        return;
    if (m_SparksTime > 0.0f)
        m_SparksTime -= dt;
    object* p = g_ObjMgr.LockObjectEvenIfDeactivated(m_Sparks);
    if (m_SparksTime <= 0.0f || !p || p->GetType() != FX_OBJECT_TYPE)
    {
        // Emission ends; the object deletes itself when its particles are done.
        if (p && p->GetType() == FX_OBJECT_TYPE)
            static_cast<fx_object*>(p)->StopEmitting();
        m_Sparks = 0;
        return;
    }
    // u runs from 0 to 1 over the spiral's life. With 1.25 of 2.5 seconds left, u is 0.5 and a is
    // three half turns, so the sparks are 15 units above the cart's centre and 1 unit to its side.
    const f32 u = 1.0f - m_SparksTime / FORGE_SPARKS_TIME;
    const f32 a = 18.849556f * u; // three turns
    vector3 At(0.0f, 0.0f, 0.0f);
    // With no cart the spiral is drawn around the world origin.
    if (object* pCart = m_Cart ? g_ObjMgr.LockObject(m_Cart) : nullptr)
        At = forge_BoxCentre(pCart);
    p->Move(At + vector3(q_sin(a), 30.0f * u, q_cos(a)), FALSE);
}

void forge_fx::Kill()
{
    for (s32 i = 0; i < 4; i++)
        if (fx_object* p = forge_Bright(i))
        {
            p->Stop();
            g_ObjMgr.DestroyObject(p->GetGuid());
        }
    if (m_Steam)
        g_ObjMgr.DestroyObject(m_Steam);
    m_Steam = 0;
}

//------------------------------------------------------------------------------ forge_quest
forge_quest::forge_quest()
    : m_Phase(FORGE_IDLE), m_MoldKind(FORGE_MOLD_NONE), m_MoldStage(FORGE_STAGE_EMPTY), m_bBellows(FALSE),
      m_bCooler(FALSE), m_bFire(FALSE), m_TimerStart(0.0), m_bTimerRunning(FALSE), m_TimeScale(1.0f), m_pFX(nullptr), m_Brazier(0), m_BrazierTrigger(0),
      m_CoalHot(0), m_CoalCold(0), m_Switch(0), m_SwitchTrigger(0), m_Cart(0), m_Bellows(0), m_PlacementTrigger(0),
      m_RetrieveTrigger(0), m_Dwarf(0)
{
    for (guid& g : m_Conversations)
        g = 0;
    // -1 marks a sub-mesh that was not found; Refresh skips those.
    for (auto& Row : m_SubMeshes)
        for (s32& i : Row)
            i = -1;
}

// Not to be changed during a run: m_TimerStart was read from the old clock, and the elapsed time
// would mix the two.
void forge_quest::SetClock(clock_fn Clock) { s_ForgeClock = Clock; }

// Looks up the placed objects, then calls Refresh last because that uses the guids and sub-mesh
// indices found here. The dwarf and his conversations are found even while deactivated. The mold,
// fire and canal states are not reset here.
void forge_quest::Init(forge_fx* pFX)
{
    m_pFX = pFX;
    m_Brazier = g_ObjMgr.GetGuidByName("AA Brazier");
    m_BrazierTrigger = g_ObjMgr.GetGuidByName("ForgeBrazierTrigger");
    m_CoalHot = g_ObjMgr.GetGuidByName("PS_forge_coalpile_hot");
    m_CoalCold = g_ObjMgr.GetGuidByName("PS_forge_coalpile_cold");
    m_Switch = g_ObjMgr.GetGuidByName("AA Switch Forge 001");
    m_SwitchTrigger = g_ObjMgr.GetGuidByName("ForgeTrigger");
    m_Cart = g_ObjMgr.GetGuidByName("AA Cart");
    m_Bellows = g_ObjMgr.GetGuidByName("AA Bellows");
    m_PlacementTrigger = g_ObjMgr.GetGuidByName("ForgePlacementTrigger");
    m_RetrieveTrigger = g_ObjMgr.GetGuidByName("ForgeRetrieveTrigger");
    m_Dwarf = g_ObjMgr.GetGuidByNameEvenIfDeactivated("Dwarf Morvit Forge");
    for (s32 i = 0; i < 6; i++)
        m_Conversations[i] = g_ObjMgr.GetGuidByNameEvenIfDeactivated(s_ConversationNames[i]);
    special_surfaces* pCart = levelkit_AsSurface(m_Cart ? g_ObjMgr.LockObject(m_Cart) : nullptr);
    for (s32 k = 0; k < 3; k++)
        for (s32 s = 0; s < 3; s++)
            m_SubMeshes[k][s] = pCart ? pCart->FindSubMesh(s_SubMeshNames[k][s]) : -1;
    Refresh();
}

// Scaled seconds since the start: pour from 2.5 up to 5.5, cool from 8 up to 11, finished from 13,
// running in the gaps between. With a time scale of 2 the pour window opens 1.25 real seconds
// after the start and the run is over after 6.5. The phase stays finished until FinishForge stops
// the timer.
s32 forge_quest::GetPhase() const
{
    if (!m_bTimerRunning)
        return FORGE_IDLE;
    const f32 t = f32(forge_Now() - m_TimerStart) * m_TimeScale;
    if (t >= 2.5f && t < 5.5f)
        return FORGE_POUR;
    if (t >= 8.0f && t < 11.0f)
        return FORGE_COOL;
    if (t >= FORGE_RUN_TIME)
        return FORGE_FINISHED;
    return FORGE_RUNNING;
}

void forge_quest::SetBellowsRunning(qbool bOn)
{
    // Both sides are brought to 0 or 1 first, since a qbool may hold another nonzero value.
    // Without a change there is no Refresh, which would reset the cart's open trigger.
    if ((m_bBellows ? 1 : 0) == (bOn ? 1 : 0))
        return;
    m_bBellows = bOn ? TRUE : FALSE;
    Refresh();
}

void forge_quest::SetCoolerRunning(qbool bOn)
{
    if ((m_bCooler ? 1 : 0) == (bOn ? 1 : 0))
        return;
    m_bCooler = bOn ? TRUE : FALSE;
    Refresh();
}

void forge_quest::SetFireLit(qbool bOn)
{
    if ((m_bFire ? 1 : 0) == (bOn ? 1 : 0))
        return;
    m_bFire = bOn ? TRUE : FALSE;
    Refresh();
}

// The cart's triggers come first, then the switch, the brazier and last the phase. m_Phase is the
// phase of the previous update until the end of this method, which lets the last step see a window
// being entered.
void forge_quest::Update()
{
    trigger* pPlace = forge_Trigger(m_PlacementTrigger);
    if (pPlace && pPlace->IsEnabled() && pPlace->WasTriggered())
    {
        // Only slot 0 is looked at; an item that is none of the three molds gives kind 0 and is
        // ejected.
        const s32 Item = pPlace->GetSlotItem(0);
        const s32 Kind = Item == FORGE_ITEM_TREASURY_MOLD   ? FORGE_MOLD_TREASURY
                         : Item == FORGE_ITEM_THRONE_MOLD_1 ? FORGE_MOLD_THRONE_1
                         : Item == FORGE_ITEM_THRONE_MOLD_2 ? FORGE_MOLD_THRONE_2
                                                            : FORGE_MOLD_NONE;
        static const char* const s_Logs[4] = {"", "Removed Wemble's Throne Key 1 Mold\n",
                                              "Removed Wemble's Throne Key 2 Mold\n",
                                              "Removed Wemble's Treasury Key Mold\n"};
        if (Kind != FORGE_MOLD_NONE)
        {
            q_DebugMsg("%s", s_Logs[Kind]);
            levelkit_Play("EnemyBladeImpactEnemyBlade");
            m_MoldKind = Kind;
            g_WembleInventory.RemoveItem(Item);
            m_MoldStage = FORGE_STAGE_MOLD;
        }
        else
        {
            // Anything but a mold goes back to the player: the cart stays
            // empty rather than holding a mold of no kind that nothing casts.
            q_DebugMsg("forge_quest::Update: item %d in the forge's placement trigger is no mold: ejected\n", Item);
            pPlace->EjectItems();
            pPlace->SetTriggered(FALSE);
            levelkit_Play("QuestItemFailure");
        }
        Refresh();
    }

    trigger* pTake = forge_Trigger(m_RetrieveTrigger);
    if (pTake && pTake->IsEnabled() && pTake->WasTriggered())
    {
        // The player gets back what the cart holds, the mold if it was never filled or the key if
        // it was cast and cooled. A hot mold cannot be taken, as Refresh does not open this
        // trigger for that stage.
        if (m_MoldStage == FORGE_STAGE_MOLD && m_MoldKind > 0)
            g_WembleInventory.AddItem(s_MoldItems[m_MoldKind]);
        else if (m_MoldStage == FORGE_STAGE_KEY && m_MoldKind > 0)
        {
            g_WembleInventory.AddItem(s_KeyItems[m_MoldKind]);
            levelkit_Play("QuestItemPickup");
        }
        m_MoldStage = FORGE_STAGE_EMPTY;
        m_MoldKind = FORGE_MOLD_NONE;
        // Comes after AddItem, because Refresh looks for the treasury key in the inventory when it
        // picks the dwarf's conversation.
        Refresh();
    }

    trigger* pSwitch = forge_Trigger(m_SwitchTrigger);
    if (pSwitch && pSwitch->WasTriggered())
    {
        // Tests the phase stored by the previous update, so the run is finished one update after
        // the timer passes its end at the earliest. In the phases between, the switch does
        // nothing.
        if (m_Phase == FORGE_IDLE)
            StartForge();
        else if (m_Phase == FORGE_FINISHED)
            FinishForge();
    }

    // The fire catches when the brazier has been triggered and its animation is over. Once lit,
    // the brazier is not asked again.
    if (!m_bFire)
    {
        trigger* pBrazierTrigger = forge_Trigger(m_BrazierTrigger);
        rigid_instance* pBrazier = forge_Rigid(m_Brazier);
        if (pBrazierTrigger && pBrazierTrigger->WasTriggered() && pBrazier && pBrazier->IsAnimDone())
            SetFireLit(TRUE);
    }

    const s32 Phase = GetPhase();
    // A window acts once, at the first update that falls inside it. Fire, bellows and mold have to
    // be ready at that moment: a fire lit at 3 seconds is too late for a pour window entered at
    // 2.5.
    if (Phase != m_Phase)
    {
        if (Phase == FORGE_POUR)
            OnPourWindow();
        else if (Phase == FORGE_COOL)
            OnCoolWindow();
        m_Phase = Phase;
    }
}

// The timer starts only when the cart is found; without it the forge stays idle although the
// switch moves and the view is started.
void forge_quest::StartForge()
{
    if (rigid_instance* pSwitch = forge_Rigid(m_Switch))
    {
        pSwitch->SetCurrAnim(0);
        pSwitch->SetAnimSpeed(0.5f);
        levelkit_SetAnimating(pSwitch, TRUE);
        pSwitch->SetLooping(FALSE);
    }
    if (rigid_instance* pCart = forge_Rigid(m_Cart))
    {
        m_TimerStart = forge_Now();
        m_bTimerRunning = TRUE;
        pCart->SetCurrAnim(0);
        levelkit_SetAnimating(pCart, TRUE);
        pCart->SetLooping(FALSE);
        // Read after SetCurrAnim(0), so the record is that of the animation just chosen. Its rate
        // keeps the pour and cool windows in step with the cart.
        const rigid_anim* pAnim = pCart->GetAnimRecord();
        // A rate that is no positive number would stop or reverse the run: 1.0 then.
        m_TimeScale = (pAnim && pAnim->Rate > 0.0f && pAnim->Rate < 1000.0f) ? pAnim->Rate : 1.0f;
    }
    levelkit_StartViewByName("View Working Forge", TRUE);
    // The timer runs by now, so this closes both cart triggers for the length of the run.
    Refresh();
}

void forge_quest::FinishForge()
{
    // Stopped before the Refresh below, which then sees an idle forge and can open a cart trigger
    // again.
    m_bTimerRunning = FALSE;
    if (rigid_instance* pSwitch = forge_Rigid(m_Switch))
    {
        pSwitch->SetCurrAnim(0);
        pSwitch->RewindAnim(TRUE);
        pSwitch->SetAnimSpeed(-1.0f);
        levelkit_SetAnimating(pSwitch, TRUE);
        pSwitch->SetLooping(FALSE);
    }
    // Cleared so that the same pull of the switch does not start another run.
    if (trigger* pSwitchTrigger = forge_Trigger(m_SwitchTrigger))
        pSwitchTrigger->SetTriggered(FALSE);
    Refresh();
}

// Needs fire, bellows and something in the cart. A finished key left there is heated again too,
// and then has to pass the cool window once more to become a key.
void forge_quest::OnPourWindow()
{
    if (m_bFire && m_bBellows && (m_MoldStage == FORGE_STAGE_MOLD || m_MoldStage == FORGE_STAGE_KEY))
    {
        levelkit_Play("KeyMoldWhoosh");
        m_MoldStage = FORGE_STAGE_HOT;
        if (m_pFX)
            m_pFX->StartSparks();
    }
    Refresh();
}

// Without the cooler the metal stays hot and locked in the cart. A later run with the cooler on
// can still finish it, since the pour window leaves a hot mold as it is.
void forge_quest::OnCoolWindow()
{
    if (m_MoldStage == FORGE_STAGE_HOT && m_bCooler)
    {
        levelkit_Play("MetalSteam");
        if (m_pFX)
            m_pFX->StartSteam();
        m_MoldStage = FORGE_STAGE_KEY;
    }
    Refresh();
}

// Sets everything outside from the stored state and keeps nothing of its own, so it can be called
// at any time. A new method that changes fire, canals, mold or timer has to call it too.
void forge_quest::Refresh()
{
    if (m_pFX)
    {
        if (m_bFire && m_bBellows)
            m_pFX->FireOn();
        else
            m_pFX->FireOff();
    }

    trigger* pPlace = forge_Trigger(m_PlacementTrigger);
    trigger* pTake = forge_Trigger(m_RetrieveTrigger);
    // Takes back an earlier triggering as it enables, so that Update does not act on a touch from
    // before.
    auto Open = [](trigger* p) {
        p->SetEnabled(TRUE);
        p->OnReset();
        p->SetTriggered(FALSE);
    };
    if (pPlace && pTake)
    {
        // At most one of the two triggers is open: none during a run, placement for an empty cart,
        // retrieval for a mold or key. The hot stage matches no branch, so both stay closed as the
        // run left them.
        if (GetPhase() != FORGE_IDLE)
        {
            pPlace->SetEnabled(FALSE);
            pTake->SetEnabled(FALSE);
        }
        else if (m_MoldStage == FORGE_STAGE_EMPTY)
        {
            pTake->SetEnabled(FALSE);
            Open(pPlace);
        }
        else if (m_MoldStage == FORGE_STAGE_MOLD || m_MoldStage == FORGE_STAGE_KEY)
        {
            pPlace->SetEnabled(FALSE);
            Open(pTake);
        }
    }

    // One coal pile shows at a time. The huge fire sound needs the bellows as well, the small one
    // plays for a fire without them, and neither plays when the fire is out.
    forge_SetHidden(m_CoalHot, m_bFire ? FALSE : TRUE);
    forge_SetHidden(m_CoalCold, m_bFire ? TRUE : FALSE);
    forge_SetEmitter("Forge Fire Huge", (m_bFire && m_bBellows) ? TRUE : FALSE);
    forge_SetEmitter("Forge Fire Small", (m_bFire && !m_bBellows) ? TRUE : FALSE);

    if (special_surfaces* pCart = levelkit_AsSurface(m_Cart ? g_ObjMgr.LockObject(m_Cart) : nullptr))
    {
        // Every sub-mesh found gets TRUE first, then the one for the present kind and stage gets
        // FALSE, so nothing of the earlier stage carries over. An empty cart stops after the first
        // step.
        for (auto& Row : m_SubMeshes)
            for (s32 i : Row)
                if (i >= 0)
                    pCart->ShowSubMesh(i, TRUE);
        if (m_MoldKind >= 1 && m_MoldKind <= 3 && m_MoldStage >= 1 && m_MoldStage <= 3 &&
            m_SubMeshes[m_MoldKind - 1][m_MoldStage - 1] >= 0)
            pCart->ShowSubMesh(m_SubMeshes[m_MoldKind - 1][m_MoldStage - 1], FALSE);
    }

    object* pDwarf = m_Dwarf ? g_ObjMgr.LockObjectEvenIfDeactivated(m_Dwarf) : nullptr;
    NPCObject* pNPC = pDwarf ? dynamic_cast<NPCObject*>(pDwarf) : nullptr;
    if (StateController* pController = pNPC ? pNPC->GetStateController() : nullptr)
    {
        s32 Conv;
        // The tests go by priority: holding the treasury key wins over all else, then the fire,
        // the bellows and the cooler are asked in turn. Fire and bellows on with the cooler off
        // gives FORGE_CONV_HOT.
        if (g_WembleInventory.GetItemCount(FORGE_ITEM_TREASURY_KEY) != 0.0f)
            Conv = FORGE_CONV_DONE;
        else if (!m_bFire)
            Conv = m_bBellows ? FORGE_CONV_FIRE : FORGE_CONV_INTRO;
        else if (!m_bBellows)
            Conv = FORGE_CONV_BELLOWS;
        else if (!m_bCooler)
            Conv = FORGE_CONV_HOT;
        else
            Conv = FORGE_CONV_MOLD;
        pController->SetTriggeredCinemaGuid(m_Conversations[Conv]);
    }
}

// Load reads the same fields in the same order and widths, so the two must change together. Kind
// and stage run from 0 to 3 and just fit their 2 bits.
void forge_quest::Save(bitstream& BS) const
{
    BS.WriteU32(u32(m_Phase), 16);
    BS.WriteU32(u32(m_MoldKind), 2);
    BS.WriteU32(u32(m_MoldStage), 2);
    BS.WriteFlag(m_bBellows);
    BS.WriteFlag(m_bCooler);
    BS.WriteFlag(m_bFire);
}

void forge_quest::Load(bitstream& BS)
{
    // Values out of range fall back to idle, no mold or empty. A phase saved during a run is only
    // held until the end of the next Update, where the stopped timer gives FORGE_IDLE.
    m_Phase = level::ReadChecked(BS, 16, FORGE_IDLE, FORGE_FINISHED, FORGE_IDLE, "forge phase");
    m_MoldKind = level::ReadChecked(BS, 2, 0, 3, FORGE_MOLD_NONE, "forge mold kind");
    m_MoldStage = level::ReadChecked(BS, 2, 0, 3, FORGE_STAGE_EMPTY, "forge mold stage");
    m_bBellows = BS.ReadFlag() ? TRUE : FALSE;
    m_bCooler = BS.ReadFlag() ? TRUE : FALSE;
    m_bFire = BS.ReadFlag() ? TRUE : FALSE;
    // The timer is not saved: a loaded forge is idle.
    m_bTimerRunning = FALSE;
    Refresh();
}
