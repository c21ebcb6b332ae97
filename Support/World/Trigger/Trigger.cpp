// trigger: life cycle, the logic step (inside tracking with the face-plane
// test, enter, exit, empty and pivot events, the timer, the looping sound and
// the Triggered pulse), inventory slots and activators, the B button, pain
// and drawing.
#include "Support/World/Trigger/Trigger.h"

#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/ScriptVM/vm_core.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/SelSet/selset.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_math.h"
#include "q_plane.h"

namespace
{
constexpr u32 TRIGGER_RIGID_ATTR = 0x1000;     // rigid-instance geometry
constexpr u32 TRIGGER_STATIC_ATTR = 0x1;

voice_id trig_DefaultPlay(const char* pName)
{
    return g_AudioMgr.IsInitialised() ? g_AudioMgr.Play(pName, 1) : 0;
}
voice_id trig_DefaultPlay3D(const char* pName, const vector3& Position)
{
    return g_AudioMgr.IsInitialised() ? g_AudioMgr.Play3D(pName, Position, 1) : 0;
}
void trig_DefaultRelease(voice_id Voice)
{
    if (g_AudioMgr.IsInitialised())
        g_AudioMgr.Release(Voice);
}
const trigger_sound_hooks s_TriggerDefaultSounds = {trig_DefaultPlay, trig_DefaultPlay3D, trig_DefaultRelease};
trigger_sound_hooks s_TriggerSounds = s_TriggerDefaultSounds;

bool trig_BoxesOverlap(const bbox& a, const bbox& b)
{
    return a.Min.x <= b.Max.x && a.Max.x >= b.Min.x && a.Min.y <= b.Max.y && a.Max.y >= b.Min.y &&
           a.Min.z <= b.Max.z && a.Max.z >= b.Min.z;
}

bool trig_Contains(const std::vector<guid>& List, guid g)
{
    for (guid x : List)
        if (x == g)
            return true;
    return false;
}
} // namespace

void trigger_SetSoundHooks(const trigger_sound_hooks* pHooks)
{
    s_TriggerSounds = pHooks ? *pHooks : s_TriggerDefaultSounds;
}
const trigger_sound_hooks& trigger_GetSoundHooks() { return s_TriggerSounds; }

s32 trigger::s_LiveCount = 0;
qarray<qstring>* trigger::s_pItemNames = nullptr;

//------------------------------------------------------------------------------
trigger::trigger()
    : m_AttrMask(0), m_Flags(0), m_Timer(0.0f), m_TargetCount(-1), m_pTargets(nullptr), m_MaxItems(0),
      m_nActivators(0), m_HandlerCache(0), m_LoopVoice(0), m_LoopTimeLeft(0.0f)
{
    s_LiveCount++;
    FullReset();
}

trigger::~trigger()
{
    FreeTargets();
    if (m_LoopVoice && s_TriggerSounds.pRelease)
        s_TriggerSounds.pRelease(m_LoopVoice);
    if (--s_LiveCount == 0)
    {
        delete s_pItemNames;
        s_pItemNames = nullptr;
    }
}

void trigger::FreeTargets()
{
    delete[] m_pTargets;
    m_pTargets = nullptr;
}

void trigger::FullReset()
{
    m_Inside.clear();
    m_Activators.clear();
    m_ValidChoices.clear();
    m_Slots.clear();
    m_MaxItems = 0;
    m_nActivators = 0;
    m_AttrMask = 0;
    m_Timer = 0.0f;
    m_LoopVoice = 0;
    m_LoopTimeLeft = 0.0f;
    m_HandlerCache = 0;
    FreeTargets();
    m_TargetCount = -1;
    m_Flags = (m_Flags & TRIGGER_FLAG_SAVE_INSIDE) | TRIGGER_FLAG_FIRST_STEP | TRIGGER_FLAG_ENABLED |
              TRIGGER_FLAG_ONE_TIME_SHOT | TRIGGER_FLAG_DISABLE_ON_FULL | TRIGGER_FLAG_ONINIT_PENDING;
    m_FlagsC |= OBJECT_FLAG_C_SAVE;
}

void trigger::OnInit()
{
    volume::OnInit();
    SetDimensions(vector3(0, 0, 0), 100.0f, 100.0f, 100.0f);
    FullReset();
    m_AttrMask = 2;
    m_Flags &= ~TRIGGER_FLAG_SAVE_INSIDE;
}

void trigger::OnReset()
{
    m_Flags &= ~(TRIGGER_FLAG_TRIGGERED | TRIGGER_FLAG_ENTERED);
    m_Flags |= TRIGGER_FLAG_FIRST_STEP | TRIGGER_FLAG_ENABLED;
    m_Slots.assign(static_cast<size_t>(m_MaxItems), -1);
    m_HandlerCache = 0;
    if (IsLayerActive())
        DeliverInit();
}

void trigger::OnObjectActivate()
{
    volume::OnObjectActivate();
    DeliverInit();
}

void trigger::DeliverInit()
{
    if (!HasFlag(TRIGGER_FLAG_ONINIT_PENDING))
        return;
    m_Flags &= ~TRIGGER_FLAG_ONINIT_PENDING;
    RaiseEvent("OnInit", "v");
}

//------------------------------------------------------------------------------
// Script events: methods of the first class of the trigger's script module,
// called with the trigger as their first word.
void trigger::RaiseEvent(const char* pEvent, const char* pSignature, const u32* pExtra, s32 nExtra)
{
    if (!g_ScriptVM || !g_RscMgr.IsInitialised())
        return;
    rhandle& Handle = GetScriptHandle();
    if (Handle.IsNone())
        return;
    script_module* pModule = static_cast<script_module*>(g_RscMgr.LockRHandle(&Handle));
    if (!pModule)
        return;
    if (pModule->GetClassCount() > 0)
    {
        u32 Args[4] = {g_ScriptVM->MakeObject(static_cast<object*>(this)), 0, 0, 0};
        for (s32 i = 0; i < nExtra && i < 3; i++)
            Args[1 + i] = pExtra[i];
        g_ScriptVM->CallMethodArgs(pModule->GetClassName(0), pEvent, pSignature, Args, nullptr, 1 + nExtra);
    }
    g_RscMgr.UnlockRHandle(&Handle);
}

void trigger::RaiseObjectEvent(const char* pEvent, guid Object)
{
    object* p = g_ObjMgr.LockObject(Object);
    if (!p || !g_ScriptVM)
        return;
    const u32 Word = g_ScriptVM->MakeObject(p);
    RaiseEvent(pEvent, "v&lobject;", &Word, 1);
}

//------------------------------------------------------------------------------
void trigger::SetTriggered(qbool b)
{
    SetFlag(TRIGGER_FLAG_TRIGGERED, b);
    m_Flags &= ~TRIGGER_FLAG_TRIGGERED_AGING;
}

void trigger::ResetTimer()
{
    m_Flags &= ~TRIGGER_FLAG_TIMER_RUNNING;
    m_Timer = 0.0f;
}

void trigger::SetTracksInside(qbool b)
{
    SetFlag(TRIGGER_FLAG_FORCED_TRACKING, b);
    m_HandlerCache = b ? 1 : 2;
}

qbool trigger::IsInside(guid Guid) const { return trig_Contains(m_Inside, Guid) ? TRUE : FALSE; }

qbool trigger::SpentOrDisabled() const
{
    return !IsEnabled() || (IsOneTimeShot() && WasTriggered());
}

void trigger::Activate()
{
    if (!SpentOrDisabled())
        RaiseEvent("OnActivate", "v");
}

void trigger::PressB()
{
    if (!SpentOrDisabled())
        RaiseEvent("OnPressB", "v");
}

//------------------------------------------------------------------------------
void trigger::OnAdvanceLogic(f32 DeltaTime)
{
    qcontext Scope("trigger::OnAdvanceLogic");
    if (m_HandlerCache == 0)
    {
        const bool bTracks = HasScriptFunction("OnEnter", "v&lobject;") ||
                             HasScriptFunction("OnPivotEnter", "v&lobject;") ||
                             HasScriptFunction("OnExit", "v&lobject;") || HasScriptFunction("OnEmpty", "v") ||
                             HasScriptFunction("OnNotEmpty", "v");
        m_HandlerCache = bTracks ? 1 : 2;
        if (HasFlag(TRIGGER_FLAG_FORCED_TRACKING))
            m_HandlerCache = 1;
    }
    if (m_LoopVoice)
    {
        if (m_LoopTimeLeft > 0.0f)
            m_LoopTimeLeft -= DeltaTime;
        else
        {
            if (s_TriggerSounds.pRelease)
                s_TriggerSounds.pRelease(m_LoopVoice);
            m_LoopVoice = 0;
            m_LoopTimeLeft = 0.0f;
        }
    }
    if (IsEnabled() && IsTimerRunning())
    {
        m_Timer += DeltaTime;
        RaiseEvent("OnUpdate", "v");
    }
    if (!HasFlag(TRIGGER_FLAG_FIRST_STEP) && SpentOrDisabled())
        return;
    if (m_HandlerCache == 2)
    {
        if (HasFlag(TRIGGER_FLAG_FIRST_STEP))
        {
            DeliverInit();
            m_Flags &= ~TRIGGER_FLAG_FIRST_STEP;
        }
    }
    else
    {
        const bool bFirst = HasFlag(TRIGGER_FLAG_FIRST_STEP);
        Track();
        if (bFirst)
            return;
    }
    if (HasFlag(TRIGGER_FLAG_ENTERED) && HasFlag(TRIGGER_FLAG_CALL_UPDATE_INSIDE))
        RaiseEvent("OnUpdate", "v");
    if (WasTriggered() && !IsOneTimeShot())
    {
        if (HasFlag(TRIGGER_FLAG_TRIGGERED_AGING))
            m_Flags &= ~(TRIGGER_FLAG_TRIGGERED_AGING | TRIGGER_FLAG_TRIGGERED);
        else
            m_Flags |= TRIGGER_FLAG_TRIGGERED_AGING;
    }
}

// One tracking step: the candidates, filtered by the box test and the six face
// planes, become the inside list; entrants, leavers and the empty/occupied
// changes raise their events.
void trigger::Track()
{
    plane Planes[6];
    GetFacePlanes(Planes);
    s32 Set = -1;
    if (HasFlag(TRIGGER_FLAG_PLAYER_ONLY))
    {
        Set = selset_Alloc(nullptr);
        if (Set >= 0)
            selset_Add(Set, GetPlayerGuid());
    }
    else
        Set = g_ObjMgr.SelectBBox(m_AttrMask, m_WorldBBox);

    std::vector<guid> Candidates;
    if (Set >= 0)
    {
        selset_BeginIterate(Set);
        guid g = 0;
        while (selset_GetNext(Set, &g))
        {
            object* p = g_ObjMgr.LockObject(g);
            if (p)
            {
                if (p->GetType() == PROP_TYPE)
                    continue;
                if (p->GetAttrBits() & TRIGGER_RIGID_ATTR)
                {
                    rigid_instance* pRigid = dynamic_cast<rigid_instance*>(p);
                    if (pRigid && pRigid->IsDestructible())
                    {
                        if (pRigid->IsDestroyed())
                            continue;
                    }
                    else if (p->GetAttrBits() & TRIGGER_STATIC_ATTR)
                        continue;
                }
                const bbox& Box = p->GetBBox();
                if (!trig_BoxesOverlap(Box, m_WorldBBox))
                    continue;
                bool bOutside = false;
                for (s32 i = 0; i < 6 && !bOutside; i++)
                {
                    const vector3& N = Planes[i].Normal;
                    const vector3 Far(N.x > 0.0f ? Box.Max.x : Box.Min.x, N.y > 0.0f ? Box.Max.y : Box.Min.y,
                                      N.z > 0.0f ? Box.Max.z : Box.Min.z);
                    bOutside = N.Dot(Far) + Planes[i].D < 0.0f;
                }
                if (bOutside)
                    continue;
            }
            Candidates.push_back(g);
        }
        selset_Free(Set);
    }

    if (HasFlag(TRIGGER_FLAG_FIRST_STEP))
    {
        DeliverInit();
        if (!Candidates.empty())
            m_Inside = Candidates;
        m_Flags &= ~TRIGGER_FLAG_FIRST_STEP;
        return;
    }

    m_Flags &= ~TRIGGER_FLAG_ENTERED;
    std::vector<guid> Entrants, Leavers;
    for (guid g : Candidates)
        if (!trig_Contains(m_Inside, g))
        {
            Entrants.push_back(g);
            m_Flags |= TRIGGER_FLAG_ENTERED;
        }
    for (guid g : m_Inside)
        if (!trig_Contains(Candidates, g) && g_ObjMgr.LockObject(g))
            Leavers.push_back(g);
    const bool bWasEmpty = m_Inside.empty();
    m_Inside = Candidates;
    for (guid g : Entrants)
        RaiseObjectEvent("OnEnter", g);
    for (guid g : Leavers)
        RaiseObjectEvent("OnExit", g);
    if (bWasEmpty && !Candidates.empty())
        RaiseEvent("OnNotEmpty", "v");
    else if (!bWasEmpty && Candidates.empty())
        RaiseEvent("OnEmpty", "v");

    if (!HasFlag(TRIGGER_FLAG_RAN_PIVOT_INSIDE))
    {
        const std::vector<guid> Now = m_Inside;
        for (guid g : Now)
        {
            object* p = g_ObjMgr.LockObject(g);
            if (!p)
                continue;
            const vector3 Pos = p->GetPosition();
            if (m_WorldBBox.Contains(Pos))
            {
                m_Flags |= TRIGGER_FLAG_RAN_PIVOT_INSIDE;
                RaiseObjectEvent("OnPivotEnter", g);
            }
        }
    }
}

//------------------------------------------------------------------------------
qbool trigger::CanActivate(const vector3& Position)
{
    if (SpentOrDisabled())
        return FALSE;
    if (UsesBButton())
    {
        if (!HasFlag(TRIGGER_FLAG_ONE_DIRECTIONAL))
            return TRUE;
        // (0, 0, 100) turned by the roll about Z, the pitch about X, then the yaw about Y.
        vector3 v(0.0f, 0.0f, 100.0f);
        v.Rotate(m_Orientation);
        return v.Dot(Position - m_Position) > 0.0f ? TRUE : FALSE;
    }
    if (UsesInven())
        return (HasFlag(TRIGGER_FLAG_DISABLE_ON_FULL) && IsFull()) ? FALSE : TRUE;
    return FALSE;
}

void trigger::UseItem(s32 Item)
{
    if (Item == -1 || !UsesInven())
        return;
    s32 Slot = -1;
    for (s32 i = 0; i < static_cast<s32>(m_Slots.size()) && Slot < 0; i++)
    {
        if (m_Slots[i] != -1)
            continue;
        const std::vector<s32>* pChoices = i < static_cast<s32>(m_ValidChoices.size()) ? &m_ValidChoices[i] : nullptr;
        bool bAccepts = !pChoices || pChoices->empty();
        if (!bAccepts)
            for (s32 c : *pChoices)
                bAccepts = bAccepts || c == Item;
        if (bAccepts)
            Slot = i;
    }
    if (Slot < 0)
    {
        if (s_TriggerSounds.pPlay)
            s_TriggerSounds.pPlay("QuestItemFailure");
        return;
    }
    m_Slots[Slot] = Item;
    if (g_ScriptVM)
    {
        const u32 Args[2] = {g_ScriptVM->MakeString(wembleInventory::GetItemName(Item)), static_cast<u32>(Slot)};
        RaiseEvent("OnUse", "vSi", Args, 2);
    }
    if (m_MaxItems == 1 && HasFlag(TRIGGER_FLAG_MULT_ITEMS))
    {
        if (m_Slots.size() == 1 && m_Slots[0] != -1)
            UseItems();
        return;
    }
    for (s32 v : m_Slots)
        if (v == -1)
            return;
    UseItems();
}

void trigger::UseItems()
{
    q_DebugMsg("UseItems called\n");
    bool bMatch = false;
    if (m_MaxItems == 1 && HasFlag(TRIGGER_FLAG_MULT_ITEMS))
    {
        for (s32 a : m_Activators)
            bMatch = bMatch || (!m_Slots.empty() && m_Slots[0] == a);
    }
    else if (m_Slots.empty())
        bMatch = true;
    else if (HasFlag(TRIGGER_FLAG_ORDER_IRRELEVANT))
    {
        bMatch = !m_Activators.empty();
        for (s32 v : m_Slots)
        {
            bool bFound = false;
            for (s32 a : m_Activators)
                bFound = bFound || a == v;
            bMatch = bMatch && bFound;
        }
    }
    else
    {
        bMatch = true;
        for (size_t i = 0; i < m_Slots.size(); i++)
            bMatch = bMatch && i < m_Activators.size() && m_Slots[i] == m_Activators[i];
    }
    if (bMatch)
    {
        q_DebugMsg("UseItems - Match- Calling OnActivate\n");
        RaiseEvent("OnActivate", "v");
    }
    else
    {
        q_DebugMsg("UseItems - No match- Calling OnFailedActivate\n");
        RaiseEvent("OnFailedActivate", "v");
    }
}

void trigger::EjectItems()
{
    for (s32& v : m_Slots)
    {
        if (v != -1)
            g_WembleInventory.AddItem(v);
        v = -1;
    }
    RaiseEvent("OnEject", "v");
}

s32 trigger::CountItems() const
{
    s32 n = 0;
    for (s32 v : m_Slots)
        n += v != -1 ? 1 : 0;
    return n;
}

const char* trigger::GetItemName(s32 n) const
{
    for (s32 v : m_Slots)
        if (v != -1 && n-- == 0)
            return wembleInventory::GetItemName(v);
    return "";
}

s32 trigger::GetSlotItem(s32 Slot) const
{
    return (Slot >= 0 && Slot < static_cast<s32>(m_Slots.size())) ? m_Slots[Slot] : -1;
}

void trigger::SetMaxItems(s32 n)
{
    if (n < 0)
        n = 0;
    if (n > TRIGGER_MAX_ITEMS)
        n = TRIGGER_MAX_ITEMS;
    m_MaxItems = n;
    m_Activators.resize(static_cast<size_t>(n), 0);
    m_ValidChoices.resize(static_cast<size_t>(n));
    m_Slots.resize(static_cast<size_t>(n), -1);
}

//------------------------------------------------------------------------------
void trigger::PlayLoopingSound(const char* pSound, const char* pObject, f32 Seconds)
{
    if (m_LoopVoice && s_TriggerSounds.pRelease)
        s_TriggerSounds.pRelease(m_LoopVoice);
    m_LoopVoice = 0;
    m_LoopTimeLeft = 0.0f;
    if (!pSound)
        return;
    object* p = (pObject && pObject[0]) ? g_ObjMgr.LockObjectByName(pObject) : nullptr;
    if (p)
        m_LoopVoice = s_TriggerSounds.pPlay3D ? s_TriggerSounds.pPlay3D(pSound, p->GetPosition()) : 0;
    else
        m_LoopVoice = s_TriggerSounds.pPlay ? s_TriggerSounds.pPlay(pSound) : 0;
    m_LoopTimeLeft = Seconds;
}

qbool trigger::OnPain(guid Source, const vector3*, f32, f32, f32, s32 Pain7, s32, s32)
{
    if (SpentOrDisabled())
        return TRUE;
    object* p = g_ObjMgr.LockObject(Source);
    if (p && (p->GetAttrBits() & m_AttrMask) && g_ScriptVM)
    {
        const u32 Args[2] = {g_ScriptVM->MakeObject(p), static_cast<u32>(Pain7)};
        RaiseEvent("OnPain", "v&lobject;i", Args, 2);
    }
    return TRUE;
}

//------------------------------------------------------------------------------
void trigger::RenderCustom()
{
    qcontext Scope("trigger::RenderCustom");
    static const u16 s_Faces[24] = {0, 1, 3, 2, 4, 6, 7, 5, 0, 2, 6, 4, 1, 5, 7, 3, 2, 3, 7, 6, 0, 4, 5, 1};
    vector3 Corners[8];
    for (s32 n = 0; n < 8; n++)
        Corners[n] = GetCorner(n, TRUE);
    draw_Begin(DRAW_QUADS, DRAW_USE_ALPHA);
    draw_Color(qcolor(0x00, 0xFF, 0x00, 0x20));
    for (u16 i : s_Faces)
        draw_Vertex(Corners[i]);
    draw_End();
}

void trigger::RenderEditorShape()
{
    vector3 Corners[8];
    GetBoxCorners(m_WorldBBox, Corners);
    draw_Begin(DRAW_LINES, DRAW_USE_ALPHA);
    draw_Color(qcolor(0x00, 0x00, 0xFF, 0x40));
    draw_Verts(Corners, 8);
    draw_Execute(g_VolumeEdges, 24);
    draw_End();
}
