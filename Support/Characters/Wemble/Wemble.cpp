// The player object: global access, construction, set-up, the level start
// and its starting equipment, reset, movement within the world limits, and
// the framework-facing helpers.
#include "Support/Characters/Wemble/WembleObject.h"

#include "Support/Base/Animation/AnimGroup.h"
#include "Support/Characters/Character/HeldProps.h"
#include "Support/Characters/Globals/Globals.h"
#include "Support/Characters/Wemble/WembleObjects.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_debug.h"
#include "q_plus.h"

#include <cfloat>
#include <cmath>

wemble_tuning g_WembleTuning;
wemble* g_pWemble = nullptr;
qbool g_WembleDontUsePedestals = FALSE;
static qbool s_bWembleFlyMode = FALSE;

//------------------------------------------------------------------ global access

guid GetPlayerGuid() { return PLAYER_GUID; }
object* GetPlayer() { return g_pWemble; }
qbool PlayerExists() { return g_pWemble ? TRUE : FALSE; }
object* wemble_New() { return new wemble; }

void wemble_InitForLevel()
{
    if (g_pWemble)
        g_pWemble->InitForLevel();
}

void wemble_SetInputEnabled(qbool bOn)
{
    if (g_pWemble)
        g_pWemble->SetInputEnabled(bOn);
}

void wemble_ClearInput()
{
    if (g_pWemble)
        wembleinput_Clear(g_pWemble->m_Input);
}

qbool wemble_IsAlive() { return g_pWemble ? g_pWemble->IsAlive(TRUE) : FALSE; }
quest_item_popup* wemble_GetQuestItemPopup() { return g_pWemble ? g_pWemble->m_pQuestItemPopup : nullptr; }
qbool wemble_IsPoisoned() { return g_pWemble && g_pWemble->m_bIsPoisoned ? TRUE : FALSE; }
void wemble_CurePoison()
{
    if (g_pWemble)
        g_pWemble->ResetPoison();
}

void wemble_SetFlyMode(qbool bFly) { s_bWembleFlyMode = bFly; }
qbool wemble_GetFlyMode() { return s_bWembleFlyMode; }
// The System Menu's "CHEAT - All Pickups": every pickup of the level comes to the player.
void wemble_GrabAllPickups()
{
    if (g_pWemble)
        g_pWemble->CollectAllPickups();
}

//------------------------------------------------------------------ life

wemble::wemble()
{
    g_pWemble = this;
    SetCameraFade(FALSE);
    SetCameraCollision(FALSE);
    m_GlinderMatrix.Identity();
    m_WeaponMatrix.Identity();
    m_PlatformMatrix.Identity();
    m_TakeoffPlatformMatrix.Identity();
    m_LadderPlane.Normal = m_WallPlane.Normal = vector3(0.0f, 1.0f, 0.0f);
    m_LadderPlane.D = m_WallPlane.D = 0.0f;
    m_LadderBox.Clear();
    // The quest-item pop-up lives and dies with the player.
    if (const wemble_objects& O = wembleobjects_Get(); O.NewQuestItemPopUp && O.FreeQuestItemPopUp)
    {
        m_pQuestItemPopup = O.NewQuestItemPopUp();
        m_pFreeQuestItemPopup = O.FreeQuestItemPopUp;
    }
    // The player and its inventory (health, items, quests) are part of every
    // save state: a death that reloads the last state and a loaded save both
    // bring them back.
    MarkForSaving();
}

wemble::~wemble()
{
    ReleaseDrawing();
    if (g_pWemble == this)
        g_pWemble = nullptr;
    delete[] m_pBoneNoiseA;
    delete[] m_pBoneNoiseB;
    m_pBoneNoiseA = m_pBoneNoiseB = nullptr;
    m_AnimPlayer.SetTrack(1, nullptr);
    m_AnimPlayer.SetTrack(3, nullptr);
    if (m_hAnimGroup.IsLocked())
        g_RscMgr.UnlockRHandle(&m_hAnimGroup);
    if (m_pQuestItemPopup && m_pFreeQuestItemPopup)
        m_pFreeQuestItemPopup(m_pQuestItemPopup);
    m_pQuestItemPopup = nullptr;
}

qbool wemble::IsQuestItemPopupActive() const
{
    const wemble_objects& O = wembleobjects_Get();
    return m_pQuestItemPopup && O.IsQuestItemPopUpActive && O.IsQuestItemPopUpActive(m_pQuestItemPopup) ? TRUE
                                                                                                       : FALSE;
}

void wemble::OnInit() { Setup(); }

// The level's mine-cart ride stops with the player and forgets its cart.
void wemble::OnKill()
{
    const wemble_cart_hooks* pCart = wemblecart_GetHooks();
    if (pCart && pCart->Reset)
        pCart->Reset();
    if (pCart && pCart->Kill)
        pCart->Kill();
}

void wemble::OnObjectDeactivate()
{
    m_AnimPlayer.FreeBoneCache();
    CharacterObject::OnObjectDeactivate();
}

void wemble::OnRotate(const radian3* pRotation)
{
    if (pRotation)
        SetYaw(pRotation->Yaw);
}

void wemble::InitTuning()
{
    g_WembleTuning = wemble_tuning();
    m_pTuning = &g_WembleTuning;
    m_GroundRadius = m_pTuning->m_fGroundRadius;
    m_MinGroundNormalY = m_pTuning->m_fMaxSlopeCos;
    m_GroundIterations = m_pTuning->m_nGroundIterations;
    m_ContactSkin = m_pTuning->m_fContactSkin;
    m_CollRadius = m_pTuning->m_fRadius;
}

void wemble::Setup()
{
    // 1. Tuning record, animation group name, light channels.
    m_pTuning = &g_WembleTuning;
    g_RscMgr.SetRHandleName(&m_hAnimGroup, "Wemble/WemblePCAnims.charanim");
    // The web strands' ribbon texture, beside the player's other pictures.
    g_RscMgr.SetRHandleName(&m_hWebStrandTexture, "Wemble/WembleWebStrand2.qbmp");
    m_LightChannels = 255;

    // 3. The animation group on the player's own animation player.
    if (g_RscMgr.LockRHandle(&m_hAnimGroup))
        g_RscMgr.SetRHandlePersistent(&m_hAnimGroup, TRUE);
    m_AnimPlayer.SetAnimGroup(m_hAnimGroup);
    m_AnimPlayer.SetDirty();
    m_AnimPlayer.m_Scale = 1.0f;

    // 4. Facing, tuning, motion.
    m_fFacingYaw = 0.0f;
    InitTuning();
    m_CollHeight = m_pTuning->m_fHeight;
    m_PersonalSpace = m_pTuning->m_fRadius;
    m_vVelocity = vector3(0.0f, 0.0f, 0.0f);
    m_bOnGround = 0;
    m_fNavStateTime = 0.0f;
    m_fStateTime = 0.0f;

    // 5. The three props, hidden until a weapon is in hand: the sword and the
    // staff tinted, with their trails set up but off. They are world objects,
    // made through the held-prop services the program installs (without
    // them a bare "Prop" object stands in).
    const npc_prop_hooks& PropHooks = npc_GetPropHooks();
    const struct
    {
        const char* pName;
        const char* pGeometry; // "<name>.rgeom" in "Props"
        guid* pGuid;
        bool bTinted;
        qcolor Tint, Trail;
    } Props[3] = {
        {"Glinder", "glinder", &m_GlinderPropGuid, true, qcolor(200, 150, 150, 255), qcolor(112, 107, 255, 255)},
        {"Stick", "staff", &m_StaffPropGuid, false, qcolor(0, 0, 0, 0), qcolor(200, 173, 67, 255)},
        {"ThrowingStone", "throwingstone", &m_StonePropGuid, false, qcolor(0, 0, 0, 0), qcolor(0, 0, 0, 0)},
    };
    for (const auto& P : Props)
    {
        guid& G = *P.pGuid;
        G = PropHooks.Create ? PropHooks.Create(P.pGeometry) : g_ObjMgr.CreateObject("Prop", 0);
        if (object* pProp = g_ObjMgr.LockObjectEvenIfDeactivated(G))
        {
            pProp->SetObjectFlags(static_cast<u16>(pProp->GetObjectFlags() | 1)); // a name needs flag bit 0
            pProp->SetName(P.pName);
        }
        if (!G)
            continue;
        if (PropHooks.SetTint && P.bTinted)
            PropHooks.SetTint(G, P.Tint);
        if (P.Trail.A)
        {
            if (PropHooks.EnableSwoosh)
                PropHooks.EnableSwoosh(G, FALSE);
            if (PropHooks.StartSwoosh)
                PropHooks.StartSwoosh(G, 6, 4.0f, P.Trail.Get(), "FX/swooshmap.qbmp");
        }
        if (PropHooks.SetLightChannels)
            PropHooks.SetLightChannels(G, 255);
    }

    // 6-7. The sword-glow record and the player's lights.
    m_GlinderGlow = wemble_glinder_glow();
    CreateLights();

    // 8. Weapons.
    m_bUsingStone = m_bStoneInHand = 0;
    m_bUsingGlinder = m_bSavedUsingGlinder = m_bGlinderInHand = m_bSavedGlinderInHand = 0;
    m_bUsingStaff = m_bSavedUsingStaff = m_bStaffInHand = m_bSavedStaffInHand = 0;
    g_WembleInventory.SelectWeaponSlot(2);
    g_WembleInventory.SetItemCount(g_WembleInventory.FindItem("Health"), g_WembleInventory.GetMaxHealth());

    // 9. Impulse, team, input.
    AddImpulse(vector3(0.0f, 0.0f, 0.0f), 0.0f);
    SetTeam(1);
    m_InitialTeam = 1;
    m_bInputEnabled = 1;
    wembleinput_Clear(m_Input);

    // 10. Cinema control off, object name.
    m_bUnderCinemaControl = 0;
    m_bLineHoldsControl = 0;
    // Objects keep a name only while flag bit 0 is set: set it before naming.
    SetObjectFlags(static_cast<u16>(GetObjectFlags() | 1));
    SetName("Wemble");

    // 11. Box, start position, yaw, level start.
    const f32 r = m_pTuning->m_fRadius;
    m_LocalBBox.Min = vector3(-r, 0.0f, -r);
    m_LocalBBox.Max = vector3(r, m_pTuning->m_fHeight, r);
    m_vSafePoint = m_vSafePointNear = vector3(0.0f, 25.0f, 0.0f);
    Move(vector3(0.0f, 25.0f, 0.0f), FALSE);
    SetYaw(0.0f);
    InitForLevel();

    // 12. State machine from scratch, then a fall onto the ground.
    m_bSlipping = 0;
    m_vSafePoint = m_vSafePointNear = GetPosition();
    m_NavState = 0;
    m_CurrentState = STATE_NULL;
    m_CurrentStateFile = __FILE__;
    m_CurrentStateLine = __LINE__;
    for (s32 i = 0; i < WEMBLE_STATE_HISTORY; i++)
    {
        m_OldStates[i] = 0;
        m_OldStateFiles[i] = nullptr;
        m_OldStateLines[i] = 0;
    }
    WEMBLE_CHANGE_STATE(this, STATE_FALL);

    // 13. Targeting.
    m_bTargeting = 0;
    m_TargetIndex = -1;
    m_GlinderMatrix.Identity();

    // 14. The idle animation and the mouth layer.
    anim_group* pGroup = m_AnimPlayer.GetAnimGroup();
    if (pGroup)
    {
        s32 iIdle = pGroup->FindAnimIndex("IDLE_WEAPON");
        if (iIdle >= 0)
            m_AnimPlayer.SetAnim(iIdle, 0, 0, 0.25f);
        s32 iMouth = pGroup->FindAnimIndex("MOUTH_LAYER");
        if (iMouth >= 0)
        {
            m_MouthTrack.SetAnimGroup(m_hAnimGroup);
            m_MouthTrack.SetAnim(iMouth, 0.0f);
            m_MouthTrack.SetWeight(1.0f);
            m_AnimPlayer.SetTrack(1, &m_MouthTrack);
        }
    }

    // 15. Push box, visibility, hit meter, equip layer.
    m_fPushBoxDistance = FLT_MAX;
    m_bLevelWithholdsGlinder = m_bLevelWithholdsRing = 0;
    m_bInvisible = m_bForcedVisible = 0;
    m_WeaponMatrix.Identity();
    m_fWetFeetTime = 0.0f;
    m_BodyAlpha = 255;
    SetObjectFlags(static_cast<u16>(GetObjectFlags() | 1));
    m_FadeAlpha = 255;
    m_fPushBoxRange = 150.0f;
    m_fPushBoxAngle = 0.785398f;
    m_fPushBoxFactor = 0.5f;
    m_vStateVelocity = vector3(0.0f, 0.0f, 0.0f);
    m_fTurnSpeed = 0.0f;
    m_fHitMeter = 10.0f;
    if (pGroup)
    {
        m_EquipTrack.SetAnimGroup(m_hAnimGroup);
        m_EquipTrack.SetWeight(1.0f);
        m_AnimPlayer.SetTrack(3, &m_EquipTrack);
    }

    // 16. Poison, lip sync, last position.
    m_bIsPoisoned = 0;
    m_fPoisonTime = m_fPoisonDelay = m_fPoisonDamage = 0.0f;
    m_fBlinkDelay = 0.0f;
    m_bRingToggleRequest = 0;
    SetLipSyncAnim("conversation");
    m_fInvisibleEffect = 0.0f;
    m_vLastPosition = GetPosition();

    // 17. Bone-noise arrays, one entry per bone.
    delete[] m_pBoneNoiseA;
    delete[] m_pBoneNoiseB;
    m_nBoneNoise = pGroup ? pGroup->m_nBones : 0;
    m_pBoneNoiseA = new f32[m_nBoneNoise > 0 ? m_nBoneNoise : 1];
    m_pBoneNoiseB = new f32[m_nBoneNoise > 0 ? m_nBoneNoise : 1];
    for (s32 i = 0; i < (m_nBoneNoise > 0 ? m_nBoneNoise : 1); i++)
        m_pBoneNoiseA[i] = m_pBoneNoiseB[i] = -1.0f;
}

//------------------------------------------------------------------ level start

static qbool wemble_NameInList(const char* pName, const char* const* pList, s32 Count)
{
    for (s32 i = 0; i < Count; i++)
        if (q_stricmp(pName, pList[i]) == 0)
            return TRUE;
    return FALSE;
}

void wemble::InitForLevel()
{
    globals_start Start;
    if (!globals_GetLevelStart(&Start))
        return;
    Start.LevelName[GLOBALS_LEVEL_NAME_SIZE - 1] = 0;
    const char* pLevel = Start.LevelName;

    Move(Start.Position, FALSE);
    SetRotation(radian3(0.0f, Start.Yaw, 0.0f));

    // The mine-cart ride exists on its chapter only.
    if (q_stricmp(pLevel, "Ch05_Glintfall") == 0)
        if (const wemble_cart_hooks* pCart = wemblecart_GetHooks(); pCart && pCart->Init)
            pCart->Init();

    if (q_stricmp(pLevel, "Ch01_Quillstead") != 0)
        g_WembleInventory.SetItemCount(g_WembleInventory.FindItem("Staff"), 1.0f);

    static const char* const s_NoGlinder[] = {"Ch02_SpitSupper", "Ch02a_Cragpit", "Ch01_Quillstead"};
    m_bLevelWithholdsGlinder = wemble_NameInList(pLevel, s_NoGlinder, 3) ? 1 : 0;
    if (!m_bLevelWithholdsGlinder)
        g_WembleInventory.SetItemCount(g_WembleInventory.FindItem("Sword Glinder"), 1.0f);

    static const char* const s_NoRing[] = {"Ch00_SlumberField", "Ch02_SpitSupper", "Ch02a_Cragpit", "CH04: Upcliff",
                                           "Ch4_Upcliff",       "Upcliff",         "Ch05_Glintfall", "Ch01_Quillstead"};
    m_bLevelWithholdsRing = wemble_NameInList(pLevel, s_NoRing, 8) ? 1 : 0;
    if (!m_bLevelWithholdsRing)
        g_WembleInventory.SetItemCount(g_WembleInventory.FindItem("The Ring"), 1.0f);
}

// Only the restore of a saved state resets objects, and for the player that
// restore is the level starting over from it (a death's reload): the saved
// position and properties are set after this.
void wemble::OnReset()
{
    // 1. Let go of a push box; out of the water.
    PushBox_Exit();
    m_bInWater = 0;
    m_fWaterDepth = m_fWadeTime = m_fDrownTime = m_fEntryDepth = 0.0f;
    m_fWetFeetTime = 0.0f;
    CharacterObject::OnReset();
    // 2. Back to the level's start, falling onto the ground (a request made
    // before the restore, such as a death from pain that arrived after the
    // last one, no longer stands, nor does a pain reaction still pending).
    m_bPainPending = 0;
    globals_start Start;
    if (globals_GetLevelStart(&Start))
    {
        Move(Start.Position, FALSE);
        SetYaw(Start.Yaw);
    }
    m_vSafePoint = m_vSafePointNear = GetPosition();
    m_bSlipping = 0;
    m_NavState = 0;
    m_fFallStartY = m_fFallRefY = 0.0f;
    m_vLastPosition = GetPosition();
    WEMBLE_CHANGE_STATE(this, STATE_FALL);
    // 3. The screen comes up from black.
    wembleworld_StartHudFade(FALSE, qcolor(0, 0, 0, 255), 0.66f);
}

//------------------------------------------------------------------ movement and rotation

void wemble::Move(const vector3& Position, qbool bSetInitial)
{
    if (!(std::fabs(Position.x) <= WEMBLE_WORLD_XZ && std::fabs(Position.z) <= WEMBLE_WORLD_XZ &&
          std::fabs(Position.y) <= WEMBLE_WORLD_Y))
    {
        ReturnToSafePoint();
        return;
    }
    m_AnimPlayer.SetPosition(Position);
    CharacterObject::Move(Position, bSetInitial);
}

void wemble::SetPosition(const vector3& Position)
{
    Move(Position, FALSE);
    m_fFallStartY = m_fFallRefY = GetPosition().y;
}

void wemble::SetYaw(f32 Yaw)
{
    m_AnimPlayer.SetRotation(m_AnimPlayer.m_Pitch, Yaw, m_AnimPlayer.m_Roll);
    m_Rotation = radian3(m_AnimPlayer.m_Pitch, Yaw, m_AnimPlayer.m_Roll);
    m_fFacingYaw = Yaw;
}

void wemble::SetRotation(const radian3& Rotation)
{
    SetYaw(Rotation.Yaw);
    m_Rotation = radian3(m_AnimPlayer.m_Pitch, m_AnimPlayer.m_Yaw, m_AnimPlayer.m_Roll);
    CharacterObject::SetRotation(Rotation);
}

void wemble::SetInputEnabled(qbool bOn)
{
    m_bInputEnabled = bOn ? 1 : 0;
    if (!bOn)
    {
        wembleinput_Clear(m_Input);
    }
}

void wemble::AddImpulse(const vector3& Velocity, f32 Duration)
{
    m_vImpulseStart = Velocity;
    m_vImpulse = Velocity;
    m_fImpulseDuration = Duration;
    m_fImpulseTime = 0.0f;
}

void wemble::ForceIdle()
{
    SetPolyCacheCountdown(2);
    vector3 Ground;
    plane Plane;
    if (FindGround(GetPosition(), FALSE, &Ground, &Plane))
    {
        Move(Ground, FALSE);
        m_bOnGround = 1;
    }
    // Put down where he stands, as a return to a safe point puts him: a fall
    // he was in when moved (a cinema's or an AI action's move) is over and
    // does not hurt him as he leaves the air.
    m_vVelocity = vector3(0.0f, 0.0f, 0.0f);
    m_fVerticalSpeed = 0.0f;
    m_fFallStartY = m_fFallRefY = GetPosition().y;
    WEMBLE_CHANGE_STATE(this, STATE_IDLE);
    if (anim_group* pGroup = m_AnimPlayer.GetAnimGroup())
    {
        const char* pName = (m_bUsingGlinder || m_bUsingStaff || m_bUsingStone) ? "IDLE_WEAPON" : "IDLE_NO_WEAPON";
        s32 iAnim = pGroup->FindAnimIndex(pName);
        if (iAnim >= 0)
            m_AnimPlayer.SetAnim(iAnim, 0, 0, 0.125f);
    }
}

void wemble::ResetToIdle()
{
    ResetPoison();
    m_GroundGuid = 0;
    m_fWetFeetTime = 0.0f;
    m_bUsingStone = m_bStoneInHand = 0;
    m_bUsingGlinder = m_bGlinderInHand = 0;
    m_bUsingStaff = m_bStaffInHand = 0;
    m_bGlinderGlow = 0;
    m_GlinderFadeLightGuid = 0;
    g_WembleInventory.ClearWeaponSlots();
    m_vMoveVelocity = vector3(0.0f, 0.0f, 0.0f);
    m_fTurnSpeed = 0.0f;
    SetNextState(NAV_GROUND);
    const wemble_world& W = wembleworld_Get();
    if (W.RequestRestoreState)
        W.RequestRestoreState();
    if (W.ResetCamera)
        W.ResetCamera();
    WEMBLE_CHANGE_STATE(this, STATE_IDLE);
}

s32 wemble::GetWeaponPainType() const
{
    if (m_bUsingStone)
        return 3;
    if (m_bUsingGlinder)
        return 0;
    if (m_bUsingStaff)
        return 1;
    return 2;
}

qbool wemble::IsAlive(qbool)
{
    return g_WembleInventory.GetItemCount(g_WembleInventory.FindItem("Health")) > 0.0f ? TRUE : FALSE;
}

std::vector<std::u16string>& wemble::GetAnimNameList()
{
    std::vector<std::u16string>& List = CharacterObject::GetAnimNameList();
    if (anim_group* pGroup = m_AnimPlayer.GetAnimGroup())
    {
        for (s32 i = 0; i < pGroup->m_nAnims; i++)
        {
            const char* pName = pGroup->GetAnim(i)->Name;
            std::u16string W;
            for (s32 c = 0; c < ANIM_NAME_SIZE && pName[c]; c++)
                W.push_back(static_cast<char16_t>(static_cast<u8>(pName[c])));
            List.push_back(W);
        }
    }
    List.push_back(u"NONE");
    return List;
}

void wemble::CollectResourceNames(std::vector<std::string>& Names)
{
    const char* pName = g_RscMgr.GetRHandleName(&m_hAnimGroup);
    Names.push_back(pName ? pName : "");
}

void wemble::SetOverrideAnimGroup(const override_anim_request& Request)
{
    if (Request.pGroupName && Request.pGroupName[0])
    {
        CharacterObject::SetOverrideAnimGroup(Request);
        return;
    }
    ReleaseOverrideAnimPlayer();
    m_CinemaAnimName = Request.pAnimName ? Request.pAnimName : "";
    m_CinemaAnimArg = Request.MinDuration;
    WEMBLE_CHANGE_STATE(this, STATE_CINEMATIC);
    m_bReenterState = 1;
}
