// pickup: placed and spawned collectable items.
//
// Level data: one record of the "Pickup" table with these keys, then the
// rigid instance's keys (and tables):
//   "Type" s (the inventory's item name, at most 63 characters), "Amount" d
//   (low 16 bits kept), "RotatesSlowly" "BobsSlowly" "Regenerates" d (0/1),
//   "GlowOffDist" "GlowOnDist" d (centimetres, low 16 bits), "DoesVacuum" d.
// A missing "RotatesSlowly" reads as 0 and a missing "DoesVacuum" as 1; every
// other missing key keeps its value. An unknown item name gives the type the
// inventory answers for it and leaves the geometry alone.
#include "Support/World/Pickup/Pickup.h"

#include <cmath>

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "Support/Render/Geometry/RigidRI.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/Pickup/InteractServices.h"
#include "Support/World/Pickup/PickupSpawn.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_math.h"
#include "q_plus.h"
#include "q_random.h"

// Runs collectable items that lie in a level or are thrown into it, until they are taken or time
// out. A launched item goes through UpdateFlight to its landing and, if transient or marked
// collect-on-landing, through UpdateTravel to the player, where interact_CollectPickup takes it.
// m_Flags picks the steps OnAdvanceLogic runs, and m_pTravel holds a flight's numbers until
// EndFlight frees it. Render zeroes m_Unseen and the step raises it, which decides when the
// standing glow is dropped. Spawners create the object, call Launch and only then adjust it,
// because Launch sets amount and save flag itself.
OBJECT_DESC(s_PickupDesc, PICKUP_TYPE, "Pickup", pickup, PICKUP_ATTR, TRUE);

namespace
{
// Counts constructed pickups. The destructor that brings it to zero frees the shared name list, so
// a pointer from GetTypeChoices must not be kept beyond the last pickup.
s32 s_PickupLive = 0;
qarray<qstring>* s_pPickupTypeNames = nullptr;

constexpr f32 PICKUP_PI = 3.1415927f;
constexpr u32 PICKUP_GROUND_MASK = 0x800 | 0x1000;
constexpr u32 PICKUP_LANDING_MASK = 0x101C00;

struct pickup_type_row
{
    s32 Type;
    const char* pGeometry; // set by the "Type" property; null: unchanged
    s32 Amount;            // set by the "Type" property; 0: unchanged
    const char* pGlow;
};

// Amounts of types 10 to 14 match CourageValue and s_Amount in SpawnCouragePickups; change them
// together. Type 13 is worth 25, although its geometry name says 20.
const pickup_type_row s_PickupRows[] = {
    {1, "inst_silverpenny.rgeom", 0, "silverPenny"},
    {2, "stonepile.rgeom", 0, "GlowBasic"},
    {4, "health.rgeom", 0, "GlowBasic"},
    {9, "CouragePoints.rgeom", 0, "GlowCP"},
    {10, "inst_couragepoint_1.rgeom", 1, "GlowCP"},
    {11, "inst_couragepoint_5.rgeom", 5, "GlowCP"},
    {12, "inst_couragepoint_10.rgeom", 10, "GlowCP"},
    {13, "inst_couragepoint_20.rgeom", 25, "GlowCP"},
    {14, "inst_couragepoint_50.rgeom", 50, "GlowCP"},
    {15, "coinbag.rgeom", 0, "GlowBasic"},
};

const pickup_type_row* pickup_FindRow(s32 Type)
{
    for (const pickup_type_row& R : s_PickupRows)
        if (R.Type == Type)
            return &R;
    return nullptr;
}

// A table row wins over the ranges below it. The range 29 to 46 is the one pickup_IsSkillItem
// tests, so the two must stay equal.
const char* pickup_GlowName(s32 Type)
{
    if (const pickup_type_row* pRow = pickup_FindRow(Type))
        return pRow->pGlow;
    if (Type >= 29 && Type <= 46)
        return "ScrollGlow";
    if (Type == 148)
        return "Vesperine";
    return "GlowBasic";
}

bool pickup_IsSkillItem(s32 Type) { return Type >= 29 && Type <= 46; }

// Gives null for a zero guid, a vanished object or one of another type, so callers can hold a guid
// across frames and test it before each use.
fx_object* pickup_LiveEffect(guid g)
{
    if (!g)
        return nullptr;
    object* p = g_ObjMgr.LockObject(g);
    return (p && p->GetType() == FX_OBJECT_TYPE) ? static_cast<fx_object*>(p) : nullptr;
}

// The point on a flight: the straight line plus a sine arch.
vector3 pickup_ArcPoint(const vector3& From, const vector3& To, f32 t, f32 Arc)
{
    // At t = 0.5 with Arc 150 the point lies 150 above the middle of the line; at t = 0 and t = 1
    // the sine is about zero, so the path meets both ends.
    vector3 P = From + (To - From) * t;
    P.y += q_sin(t * PICKUP_PI) * Arc;
    return P;
}

// The spawn hook of the rigid instances' destruction: a spawned pickup.
guid pickup_SpawnFromRequest(const pickup_spawn_request& R)
{
    return pickup::SpawnPickup(R.Start, R.Target, R.ItemType, R.Source, R.Amount);
}

struct pickup_hook_installer
{
    // The constructor of this static object registers the hook during static initialisation, so no
    // other code has to do it.
    pickup_hook_installer() { pickup_SetSpawnHook(pickup_SpawnFromRequest); }
} s_PickupHookInstaller;

} // namespace

s32 pickup::GetLiveCount() { return s_PickupLive; }
const qarray<qstring>* pickup::GetTypeChoices() { return s_pPickupTypeNames; }
void pickup::SetTypeChoices(qarray<qstring>* pNames)
{
    // The old list is deleted first, so pNames must be null or a different list allocated with
    // new.
    delete s_pPickupTypeNames;
    s_pPickupTypeNames = pNames;
}

pickup::pickup()
    : m_pTravel(nullptr), m_Glow(0), m_Amount(0), m_Type(0), m_Flags(0), m_RegenCountdown(0), m_Unseen(0),
      m_RegenTime(0), m_LifeCounter(0), m_GlowOffDist(2000), m_GlowOnDist(1000), m_GlowFrame(-1)
{
    s_PickupLive++;
}

pickup::~pickup()
{
    // The effects are separate objects and would outlive the pickup if they were not ended here.
    ReleaseGlow();
    EndFlight();
    if (--s_PickupLive == 0)
    {
        delete s_pPickupTypeNames;
        s_pPickupTypeNames = nullptr;
    }
}

//------------------------------------------------------------------------------
// Set-up and type.

void pickup::SetType(s32 Type)
{
    // PICKUP_COURAGE_FX is worked out afresh for each type, but PICKUP_REGENERATES is only ever
    // cleared: types 1 and 9 to 20 lose it, and a later change to another type does not bring it
    // back.
    m_Flags &= static_cast<u16>(~PICKUP_COURAGE_FX);
    m_Type = static_cast<s16>(Type);
    if (Type == 1 || (Type >= 15 && Type <= 20))
        m_Flags &= static_cast<u16>(~PICKUP_REGENERATES);
    else if (Type >= 9 && Type <= 14)
    {
        m_Flags &= static_cast<u16>(~PICKUP_REGENERATES);
        m_Flags |= PICKUP_COURAGE_FX;
    }
}

qstring pickup::GetTypeName() const { return qstring(wembleInventory::GetItemName(m_Type)); }

s32 pickup::CourageValue(s32 Type)
{
    static const s32 s_Values[6] = {1, 1, 5, 10, 25, 50};
    return (Type >= 9 && Type <= 14) ? s_Values[Type - 9] : 0;
}

void pickup::ForceSaveFlag()
{
    // The save bit follows PICKUP_TRANSIENT as it is now, so whoever changes that flag later must
    // also update the bit, as SpawnPickup does.
    if (m_Flags & PICKUP_TRANSIENT)
        m_FlagsC &= static_cast<u8>(~OBJECT_FLAG_C_SAVE);
    else
        m_FlagsC |= OBJECT_FLAG_C_SAVE;
}

void pickup::MakeUncollidable()
{
    SetDoesNotCollide(TRUE, 0);
    SetDoesNotCollide(TRUE, WEMBLE_TYPE);
    SetDoesNotCollide(TRUE, NPC_TYPE_ID);
    SetCollides(FALSE);
    SetCollidesWithPlayer(FALSE);
    SetCollidesWithNPCs(FALSE);
    SetCameraCollision(FALSE);
    SetCameraFade(FALSE);
}

void pickup::OnInit()
{
    qcontext Scope("pickup::OnInit");
    special_surfaces::OnInit();
    Setup(vector3(0, 0, 0), radian3(0, 0, 0), vector3(3, 3, 3),
          bbox(vector3(-100, -100, -100), vector3(100, 100, 100)));
}

void pickup::Setup(const vector3& Position, const radian3& Orientation, const vector3& Scale, const bbox& Box)
{
    m_Flags &= static_cast<u16>(~PICKUP_COURAGE_FX);
    m_Unseen = PICKUP_UNSEEN_START;
    SetHidden(FALSE);
    rigid_instance::Setup(Position, Orientation, Scale, Box, qcolor(0, 0, 0, 255), FALSE, FALSE, FALSE, FALSE, FALSE,
                          TRUE, FALSE);
    SetMinLightColor(qcolor(255, 255, 255, 255));
    SetType(2);
    m_Amount = 5;
    m_RegenTime = PICKUP_REGEN_DEFAULT;
    // The mask drops the picked-up, collected, launched, timed-life, travelling, transient and
    // collect-on-landing bits. 0x213 then turns on rotating, bobbing, regenerating and vacuum.
    // This must follow SetType, which may clear the regenerate bit.
    m_Flags = static_cast<u16>((m_Flags & 0xE613) | 0x213);
    SetGeometryName("stonepile.rgeom");
    m_Glow = 0;
    MakeUncollidable();
    ForceSaveFlag();
    m_pTravel = nullptr;
}

void pickup::OnReset() { SetCollected(FALSE); }

//------------------------------------------------------------------------------
// Taking, glow and flights.

void pickup::SetCollected(qbool bCollected)
{
    // Both bits change together. Taking also restarts the regeneration countdown, and either
    // direction ends a flight in progress.
    const u16 Bits = PICKUP_PICKED_UP | PICKUP_COLLECTED;
    m_Flags = bCollected ? static_cast<u16>(m_Flags | Bits) : static_cast<u16>(m_Flags & ~Bits);
    if (bCollected)
    {
        m_RegenCountdown = m_RegenTime;
        ReleaseGlow();
    }
    EndFlight();
}

void pickup::ReleaseGlow()
{
    // The effect may already be gone while its guid is still held, so it is looked up before it is
    // destroyed.
    if (m_Glow && g_ObjMgr.LockObject(m_Glow))
        g_ObjMgr.DestroyObject(m_Glow);
    m_Glow = 0;
}

void pickup::EndFlight()
{
    // Frees m_pTravel, so references into it are dead after this call, including when it is
    // reached through SetCollected. The flight effect is told to stop emitting and is not
    // destroyed here.
    m_Flags &= static_cast<u16>(~(PICKUP_LAUNCHED | PICKUP_TRAVELLING));
    if (!m_pTravel)
        return;
    if (fx_object* pGlow = pickup_LiveEffect(m_pTravel->FlightGlow))
        pGlow->StopEmitting();
    delete m_pTravel;
    m_pTravel = nullptr;
}

void pickup::CreateGlow(const bbox&)
{
    if (m_Glow)
        return;
    // At most one creation per frame: a glow that cannot be made is not retried
    // within the frame.
    const s32 Frame = obj_GetFrameNumber();
    // The frame is noted before the attempt, so a failure counts too. StartFlightGlow uses the
    // same field, which limits both kinds of glow together to one creation per frame for this
    // pickup.
    if (Frame == m_GlowFrame)
        return;
    m_GlowFrame = Frame;
    guid Made = 0;
    fx_object* pGlow = static_cast<fx_object*>(interact_CreateEffect(&Made));
    if (!pGlow)
        return;
    // Storing the guid stops later calls from making a second glow.
    m_Glow = Made;
    interact_KeepThroughRestore(pGlow);
    pGlow->SetFXResource(pickup_GlowName(m_Type));
    pGlow->SetColor(qcolor(255, 255, 255, 255));
    pGlow->Start();
}

void pickup::StartFlightGlow()
{
    if (!m_pTravel)
        return;
    const s32 Frame = obj_GetFrameNumber();
    if (Frame == m_GlowFrame)
        return;
    m_GlowFrame = Frame;
    guid Made = 0;
    fx_object* pGlow = static_cast<fx_object*>(interact_CreateEffect(&Made));
    if (!pGlow)
        return;
    pGlow->SetFXResource("GlowCP_Travel");
    pGlow->SetColor(qcolor(255, 255, 255, 255));
    interact_KeepThroughRestore(pGlow);
    prop_query Q;
    Q.SetBBox(m_LocalBBox);
    pGlow->SetProperty("LocalBBox", Q);
    pGlow->SetScale(vector3(2.5f, 2.5f, 2.5f));
    pGlow->Start();
    m_pTravel->FlightGlow = Made;
}

void pickup::KeepFlightGlow()
{
    // Replaces an effect that vanished during the flight. A guid of 0 means the flight has no
    // glow, and none is started from here.
    if (!m_pTravel || !m_pTravel->FlightGlow)
        return;
    if (!pickup_LiveEffect(m_pTravel->FlightGlow))
    {
        m_pTravel->FlightGlow = 0;
        StartFlightGlow();
    }
}

void pickup::SetModel(const char* pModel)
{
    const qstring InProps(qfs("Props/%s", pModel));
    bool bFound = false;
    if (g_RscMgr.IsInitialised())
    {
        // A successful lock shows that the model can be had under "Props". The lock and the handle
        // are given back at once, since only the answer is needed.
        rhandle h;
        g_RscMgr.SetRHandle(&h, InProps.Get());
        bFound = g_RscMgr.LockRHandle(&h) != nullptr;
        if (bFound)
            g_RscMgr.UnlockRHandle(&h);
        g_RscMgr.ReleaseRHandle(&h);
    }
    prop_query Q;
    Q.SetText(PROP_TYPE_RESOURCE, bFound ? InProps.Get() : pModel);
    // Calls the base class directly, so the pickup's own SetProperty override is not entered.
    rigid_instance::SetProperty("Geometry Resource", Q);
}

void pickup::Launch(const vector3& Start, const vector3& Landing, s32 Type, s32 Amount)
{
    SetType(Type);
    ForceSaveFlag();
    // Runs after SetType, which leaves the regenerate bit alone for some types; a launched item
    // must not come back once taken.
    m_Flags &= static_cast<u16>(~(PICKUP_PICKED_UP | PICKUP_COLLECTED | PICKUP_REGENERATES));
    m_Flags |= PICKUP_ROTATES | PICKUP_BOBS;
    m_Glow = 0;
    m_Amount = static_cast<s16>(Amount);

    SetModel(wembleInventory::GetItemGeometryName(Type));

    MoveAndUpdate(Start, m_Orientation);
    // The landing point becomes the home position, so an item taken in mid-air is put there by the
    // next step and not at the launch point.
    m_InitialPosition = Landing;
    m_Flags |= PICKUP_LAUNCHED;
    if (!m_pTravel)
        m_pTravel = new pickup_travel;
    m_pTravel->LaunchStart = Start;
    m_pTravel->LaunchEnd = Landing;
    // Each flight draws its own time of 0.5 to 1 second and arch height of 100 to 200, so pieces
    // launched together spread out.
    m_pTravel->LaunchDuration = q_frand(0.5f, 1.0f);
    m_pTravel->LaunchElapsed = 0.0f;
    m_pTravel->LaunchArc = q_frand(100.0f, 200.0f);
    if (!m_pTravel->FlightGlow)
        StartFlightGlow();
}

void pickup::UpdateFlight(f32 DeltaTime)
{
    if ((m_Flags & (PICKUP_PICKED_UP | PICKUP_COLLECTED)) || !m_pTravel)
    {
        EndFlight();
        m_Position = m_InitialPosition;
        return;
    }
    pickup_travel& T = *m_pTravel;
    // Elapsed time is capped at the duration, so t ends at exactly 1 and the landing test below is
    // sure to pass. A zero duration counts as landed at once.
    T.LaunchElapsed = T.LaunchElapsed + DeltaTime < T.LaunchDuration ? T.LaunchElapsed + DeltaTime : T.LaunchDuration;
    const f32 t = T.LaunchDuration > 0.0f ? T.LaunchElapsed / T.LaunchDuration : 1.0f;
    const vector3 P = pickup_ArcPoint(T.LaunchStart, T.LaunchEnd, t, T.LaunchArc);
    MoveAndUpdate(P, m_Orientation);
    KeepFlightGlow();
    if (m_pTravel && m_pTravel->FlightGlow)
        if (fx_object* pGlow = pickup_LiveEffect(m_pTravel->FlightGlow))
            pGlow->Move(P, FALSE);
    if (t < 1.0f)
        return;
    // Landed.
    interact_PlaySound("CPPickup01");
    // The life counter starts at landing, not at launch, so time in the air does not use up the
    // item's life.
    m_LifeCounter = 0;
    m_Flags |= PICKUP_TIMED_LIFE;
    EndFlight();
    // EndFlight has just freed the launch data, so StartTravel allocates a new block.
    // OnAdvanceLogic tests the travelling flag after this call, so the flight to the player takes
    // its first step within the same update.
    if (m_Flags & (PICKUP_TRANSIENT | PICKUP_COLLECT_ON_LANDING))
    {
        m_Flags &= static_cast<u16>(~PICKUP_TRAVELLING);
        StartTravel();
    }
    const radian3 Zero(0, 0, 0);
    const vector3 One(1, 1, 1);
    fx_object::FireAndForget("Letter", &m_Position, &Zero, &One);
}

void pickup::StartTravel()
{
    // A second call during the flight changes nothing; otherwise it would restart the timer from
    // the present position.
    if (m_Flags & PICKUP_TRAVELLING)
        return;
    ForceSaveFlag();
    m_Flags &= static_cast<u16>(~PICKUP_LAUNCHED);
    m_Flags |= PICKUP_TRAVELLING;
    if (!m_pTravel)
        m_pTravel = new pickup_travel;
    // The start of this flight becomes the home position, where OnAdvanceLogic puts the item back
    // once it is taken.
    m_InitialPosition = m_Position;
    m_pTravel->TravelStart = m_Position;
    m_pTravel->TravelDuration = q_frand(0.5f, 1.0f);
    m_pTravel->TravelElapsed = 0.0f;
    m_pTravel->TravelArc = q_frand(100.0f, 200.0f);
    // The standing glow gives way to the flight glow.
    ReleaseGlow();
    if (!m_pTravel->FlightGlow)
        StartFlightGlow();
}

void pickup::UpdateTravel(f32 DeltaTime)
{
    if ((m_Flags & (PICKUP_PICKED_UP | PICKUP_COLLECTED)) || !m_pTravel)
    {
        m_Flags &= static_cast<u16>(~PICKUP_TRAVELLING);
        EndFlight();
        return;
    }
    pickup_travel& T = *m_pTravel;
    T.TravelElapsed = T.TravelElapsed + DeltaTime < T.TravelDuration ? T.TravelElapsed + DeltaTime : T.TravelDuration;
    const f32 t = T.TravelDuration > 0.0f ? T.TravelElapsed / T.TravelDuration : 1.0f;
    // Without a player the pickup flies nowhere and is taken where it is.
    object* pPlayer = interact_GetPlayer();
    // The target is read again in each step, so the path bends after a moving player and ends 50
    // above his position.
    const vector3 Target = pPlayer ? pPlayer->GetPosition() + vector3(0, 50, 0) : T.TravelStart;
    MoveAndUpdate(pickup_ArcPoint(T.TravelStart, Target, t, pPlayer ? T.TravelArc : 0.0f), m_Orientation);
    KeepFlightGlow();
    if (m_pTravel && m_pTravel->FlightGlow)
        if (fx_object* pGlow = pickup_LiveEffect(m_pTravel->FlightGlow))
            pGlow->Move(m_WorldBBox.GetCenter(), FALSE);
    // The default collection frees m_pTravel, so T must not be used after this call. A replacement
    // hook has to mark the pickup collected, or it is called again in the next step.
    if (t >= 1.0f)
        interact_CollectPickup(this);
}

f32 pickup::GetBobOffset() const
{
    // The low 16 guid bits give a phase of 0 to 6.5535 radians, about one full turn, so
    // neighbouring items do not bob in step.
    const f32 g = static_cast<f32>(guid_Lo(m_Guid) & 0xFFFF);
    // The sine is shifted to 0..2, so the offset runs from 0 to 15 and never sinks below the
    // resting height. One cycle takes 4 seconds.
    return (q_sin(render_GetGameTime() * 1.5707964f + g * 0.0001f) + 1.0f) * 7.5f;
}

//------------------------------------------------------------------------------
// The step.

void pickup::OnAdvanceLogic(f32 DeltaTime)
{
    qcontext Scope("pickup::OnAdvanceLogic");
    // Fractions of a tick are dropped: a step of 1/60 s gives 2.08, counted as 2.
    const s32 n = TicksOf(DeltaTime);
    const s32 Unseen = static_cast<s32>(m_Unseen) + n;
    // The sum is made in 32 bits because m_Unseen starts at 32000 and could overflow 16. Past the
    // limit it is held at 1000, so each further tick releases the glow again until Render resets
    // it.
    if (Unseen > PICKUP_UNSEEN_LIMIT)
    {
        m_Unseen = PICKUP_UNSEEN_LIMIT;
        ReleaseGlow();
    }
    else
        m_Unseen = static_cast<s16>(Unseen);

    if ((m_Flags & PICKUP_PICKED_UP) && (m_Flags & PICKUP_REGENERATES))
    {
        // The item returns when the countdown falls below zero, not at zero. From 3750 with 2
        // ticks a step, step 1875 reaches 0 and step 1876 brings it back.
        const s32 Left = static_cast<s32>(m_RegenCountdown) - n;
        m_RegenCountdown = static_cast<s16>(Left < -32768 ? -32768 : Left);
        if (Left < 0)
            SetCollected(FALSE);
    }
    // A taken item is held at its home position, ready to reappear there if it regenerates.
    if (m_Flags & (PICKUP_PICKED_UP | PICKUP_COLLECTED))
    {
        EndFlight();
        MoveAndUpdate(m_InitialPosition, m_Orientation);
    }
    // These are two separate tests, not an else chain, because UpdateFlight may switch the pickup
    // from launched to travelling.
    if (m_Flags & PICKUP_LAUNCHED)
        UpdateFlight(DeltaTime);
    if (m_Flags & PICKUP_TRAVELLING)
        UpdateTravel(DeltaTime);

    // Ageing pauses while the item flies to the player or a cinema blocks the controls, so it
    // cannot expire when the player has no chance to take it.
    if ((m_Flags & PICKUP_TIMED_LIFE) && !(m_Flags & PICKUP_TRAVELLING) && !cinema::BlocksPlayerControl())
    {
        const s32 Life = static_cast<s32>(m_LifeCounter) + n;
        m_LifeCounter = static_cast<s16>(Life > 32767 ? 32767 : Life);
        // Hidden is toggled in every step, so the blinking speed follows the step rate.
        if (m_LifeCounter > PICKUP_BLINK_TICKS)
            SetHidden(IsHidden() ? FALSE : TRUE);
        if (m_LifeCounter > PICKUP_LIFE_TICKS)
        {
            // An item already taken still ages and is destroyed, but is not counted as lost. The
            // destroy test keeps a later step from counting it twice; a lost type 13 adds 25.
            if (!IsMarkedForDestroy() && !(m_Flags & PICKUP_PICKED_UP))
                g_WembleInventory.AddItemCount(PICKUP_COURAGE_LOST_ITEM, static_cast<f32>(CourageValue(m_Type)));
            MarkForDestroy();
        }
    }
}

//------------------------------------------------------------------------------
// Drawing.

void pickup::RenderDebug() { draw_BBox(m_WorldBBox, qcolor(255, 255, 255, 255)); }

void pickup::Render()
{
    // A skill item the player already owns is not drawn. The early returns leave m_Unseen running,
    // so the glow of an undrawn item goes too.
    if (pickup_IsSkillItem(m_Type) && g_WembleInventory.GetItemCount(m_Type) > 0.0f)
        return;
    if (IsHidden() || (m_Flags & PICKUP_PICKED_UP))
        return;
    m_Unseen = 0;
    radian3 Spin(0, 0, 0);
    f32 Bob = 0.0f;
    if (!(m_Flags & (PICKUP_LAUNCHED | PICKUP_TRAVELLING)))
    {
        // One turn takes 12 seconds, and the remainder keeps the yaw below a full circle. Items in
        // flight neither spin nor bob.
        if (m_Flags & PICKUP_ROTATES)
            Spin.Yaw = q_fmod(render_GetGameTime() * 0.5235988f, 6.2831855f);
        if (m_Flags & PICKUP_BOBS)
            Bob = GetBobOffset();
    }
    SetMinLightColor(qcolor(200, 200, 200, 255));
    const bbox Box = m_WorldBBox;
    if (IsGeometryLoaded())
    {
        matrix4 M;
        BuildPlacement(&M, Spin, m_Scale, m_Position + vector3(0, Bob, 0));
        if (RigidRI* pRI = BuildRenderInstance(M, TRUE, TRUE))
            pRI->Render(this);
    }
    // Courage items and items flying to the player have no standing glow.
    if (m_Flags & (PICKUP_TRAVELLING | PICKUP_COURAGE_FX))
        return;
    view* pView = eng_GetView(0);
    if (!pView)
        return;
    UpdateGlow(pView->GetPosition(), Box, Bob, Spin);
}

void pickup::UpdateGlow(const vector3& Eye, const bbox& Box, f32 Bob, const radian3& Spin)
{
    const vector3 ToEye = m_Position - Eye;
    const f32 d2 = ToEye.x * ToEye.x + ToEye.y * ToEye.y + ToEye.z * ToEye.z;
    const f32 Off = static_cast<f32>(m_GlowOffDist), On = static_cast<f32>(m_GlowOnDist);
    // Squared distances are compared, so a root is taken only when the fade needs it.
    if (d2 >= Off * Off)
    {
        ReleaseGlow();
        return;
    }
    if (!m_Glow)
    {
        CreateGlow(Box);
        if (fx_object* pNew = pickup_LiveEffect(m_Glow))
        {
            prop_query Q;
            Q.SetBBox(bbox(m_LocalBBox.Min - vector3(2, 2, 2), m_LocalBBox.Max + vector3(2, 2, 2)));
            pNew->SetProperty("LocalBBox", Q);
            pNew->SetFixedBounds(TRUE);
            pNew->SetRotation(m_Orientation);
        }
    }
    else if (!pickup_LiveEffect(m_Glow))
    {
        // CreateGlow does nothing while m_Glow is set, so the dead guid has to be cleared first.
        m_Glow = 0;
        CreateGlow(Box);
    }
    fx_object* pGlow = pickup_LiveEffect(m_Glow);
    if (!pGlow)
        return;
    vector3 Centre = (Box.Min + Box.Max) * 0.5f;
    Centre.y += Bob;
    vector3 Dir = Centre - Eye;
    const f32 Len = std::sqrt(Dir.x * Dir.x + Dir.y * Dir.y + Dir.z * Dir.z);
    // With the eye at the centre, or so close that the reciprocal overflows, the direction becomes
    // zero and the glow stays at the centre.
    const f32 Inv = Len > 0.0f ? 1.0f / Len : 0.0f;
    Dir = std::isfinite(Inv) ? Dir * Inv : vector3(0, 0, 0);
    const vector3 Ext = Box.Max - Box.Min;
    f32 Length;
    if (Dir.x > Dir.y && Dir.x > Dir.z)
        Length = Ext.x;
    else if (Dir.y > Dir.z)
        Length = Ext.y;
    else
        Length = Ext.z;
    pGlow->Move(Centre + Dir * (Length * 0.5f), FALSE);
    s32 Alpha = 255;
    // Fades between the two distances: with 1000 and 2000, an eye 1500 away gives half of 255, cut
    // to 127. Requiring Off above On also keeps the division from reaching zero.
    if (d2 > On * On && Off > On)
    {
        Alpha = static_cast<s32>((1.0f - (std::sqrt(d2) - On) / (Off - On)) * 255.0f);
        Alpha = Alpha < 0 ? 0 : (Alpha > 255 ? 255 : Alpha);
    }
    pGlow->SetColor(qcolor(255, 255, 255, static_cast<u8>(Alpha)));
    pGlow->SetRotation(Spin);
}

//------------------------------------------------------------------------------
// Activation.

void pickup::OnObjectActivate()
{
    // The start value is above the limit, so until its first drawing the pickup counts as long
    // unseen.
    m_Unseen = PICKUP_UNSEEN_START;
    rigid_instance::OnObjectActivate();
}

void pickup::OnObjectDeactivate()
{
    // An item on its way to the player is taken now, since its flight would otherwise be left
    // unfinished.
    if (m_Flags & PICKUP_TRAVELLING)
        interact_CollectPickup(this);
    object::OnObjectDeactivate();
    ReleaseGlow();
}

//------------------------------------------------------------------------------
// Spawners.

guid pickup::SpawnPickup(const vector3& Start, const vector3& Landing, s32 Type, guid, f32 Amount)
{
    const guid Made = g_ObjMgr.CreateObject(PICKUP_TYPE, guid_New());
    object* p = Made ? g_ObjMgr.LockObject(Made) : nullptr;
    if (!p || p->GetType() != PICKUP_TYPE)
        return 0;
    pickup* pPickup = static_cast<pickup*>(p);
    pPickup->Launch(Start, Landing, Type, 1);
    // Launch ran before the pickup was transient and so set the save bit; it is cleared by hand
    // below. Being transient also sends the item on to the player after landing.
    pPickup->m_Flags &= static_cast<u16>(~PICKUP_TIMED_LIFE);
    pPickup->m_Flags |= PICKUP_TRANSIENT;
    pPickup->m_FlagsC &= static_cast<u8>(~OBJECT_FLAG_C_SAVE);
    pPickup->m_Amount = static_cast<s16>(Amount);
    return Made;
}

void pickup::SplitCourage(pickup_courage_split& Out, s32 Value, s32 Budget)
{
    static const s32 s_Worth[5] = {1, 5, 10, 25, 50};
    // The worth of all pieces always adds up to Value. Budget is tested only between passes, so
    // the last pass may exceed it.
    Out = pickup_courage_split();
    s32 n = Budget;
    if (n <= 0)
        return;
    s32 v = Value;
    for (;;)
    {
        // Taken once per pass, from its starting value. They force a value equal to one
        // denomination into smaller ones: 50 becomes 25 + 25, and 25 becomes 10 + 10 + 5.
        const bool b50 = v == 50, b25 = v == 25, b10 = v == 10, b5 = v == 5;
        while (v > 0)
        {
            s32 Piece;
            if (v < 5 || b5)
                Piece = 0;
            else if (v < 10 || b10)
                Piece = 1;
            else if (v < 25 || b25)
                Piece = 2;
            else if (v < 50 || b50)
                Piece = 3;
            else
                Piece = 4;
            Out.Count[Piece]++;
            v -= s_Worth[Piece];
            n--;
        }
        if (n <= 0)
            return;
        // While budget is left, the largest piece above 1 is taken back and broken up. For 10 with
        // budget 6, two 5s come first, then one 5 turns into five 1s: six pieces. With only 1s
        // left there is nothing to break.
        s32 Back = -1;
        for (s32 i = 4; i >= 1 && Back < 0; i--)
            if (Out.Count[i] > 0)
                Back = i;
        if (Back < 0)
            return;
        Out.Count[Back]--;
        v = s_Worth[Back];
    }
}

void pickup::FindLandingSpot(const vector3& Origin, guid Ignore, vector3* pSpot, f32 MaxRadius, f32 MinAngle,
                             f32 MaxAngle)
{
    // Keeps the range for the random radius from running backwards.
    if (MaxRadius <= 100.0f)
        MaxRadius = 100.0f;
    for (s32 Try = 0; Try < PICKUP_LANDING_TRIES; Try++)
    {
        const f32 r = q_frand(100.0f, MaxRadius);
        const f32 a = q_frand(MinAngle, MaxAngle);
        const vector3 Candidate = Origin + vector3(r * q_sin(a), 2.0f, r * q_cos(a));
        const vector3 From = Origin + vector3(0, 100, 0);
        const vector3 To = Candidate - vector3(0, 10, 0);
        // The first ray has to miss every character, or the try is used up. The second needs its
        // own set-up with the other mask and must hit something to land on.
        g_CollisionMgr.RaySetup(Ignore, &From, &To, OBJECT_ATTR_CHARACTERS);
        g_CollisionMgr.IgnoreObject(Ignore);
        if (g_CollisionMgr.CheckCollisions())
            continue;
        g_CollisionMgr.RaySetup(Ignore, &From, &To, PICKUP_LANDING_MASK);
        g_CollisionMgr.IgnoreObject(Ignore);
        if (!g_CollisionMgr.CheckCollisions())
            continue;
        const collision_record& R = g_CollisionMgr.GetRecord(0);
        // Hits too close to the start of the ray are refused. An accepted point is moved back 5
        // along the ray, so the item does not sit in the surface.
        if (R.Time > 0.1f && R.Time < 1.0f)
        {
            vector3 Dir = To - From;
            Dir.SafeNormalize();
            *pSpot = R.Point - Dir * 5.0f;
            return;
        }
    }
    // After 16 failed tries the item lands at the player, or at the origin when there is none, so
    // pSpot is set on every path.
    object* pPlayer = interact_GetPlayer();
    *pSpot = pPlayer ? pPlayer->GetPosition() : Origin;
}

void pickup::SpawnCouragePickups(s32 Total, const vector3& Position, guid Ignore, qbool bCollectOnLanding)
{
    qcontext Scope("pickup::SpawnCouragePickups");
    if (Total <= 0)
        return;
    // Larger totals may split into more pieces: 7 gets a budget of 4, and 60 gets 8.
    const s32 Limit = Total < 10 ? 4 : (Total < 50 ? 6 : (Total < 100 ? 8 : 10));
    pickup_courage_split Split;
    SplitCourage(Split, Total, Limit);

    const vector3 From = Position + vector3(0, 2, 0);
    const vector3 To = Position - vector3(0, 500, 0);
    g_CollisionMgr.RaySetup(Ignore, &From, &To, PICKUP_GROUND_MASK);
    g_CollisionMgr.IgnoreObject(Ignore);
    vector3 Ground;
    // Looks for ground from 2 above to 500 below the position. Landing spots are searched around
    // that ground point, while the pieces still launch from Position itself.
    if (g_CollisionMgr.CheckCollisions())
        Ground = g_CollisionMgr.GetRecord(0).Point;
    else
    {
        object* pPlayer = interact_GetPlayer();
        Ground = pPlayer ? pPlayer->GetPosition() : Position;
    }

    static const s32 s_Amount[5] = {1, 5, 10, 25, 50};
    for (s32 d = 0; d < 5; d++)
        for (s32 k = 0; k < Split.Count[d]; k++)
        {
            const guid Made = g_ObjMgr.CreateObject(PICKUP_TYPE, guid_New());
            object* p = Made ? g_ObjMgr.LockObject(Made) : nullptr;
            // A piece that cannot be created is passed over and the remaining ones still spawn.
            if (!p || p->GetType() != PICKUP_TYPE)
                continue;
            pickup* pPickup = static_cast<pickup*>(p);
            vector3 Spot;
            FindLandingSpot(Ground, Ignore, &Spot, 400.0f, 0.0f, 6.2831855f);
            // Index d maps to types 10 to 14, so d = 3 launches type 13 with amount 25.
            pPickup->Launch(Position, Spot, 10 + d, s_Amount[d]);
            pPickup->m_Flags = bCollectOnLanding ? static_cast<u16>(pPickup->m_Flags | PICKUP_COLLECT_ON_LANDING)
                                                 : static_cast<u16>(pPickup->m_Flags & ~PICKUP_COLLECT_ON_LANDING);
        }
}
