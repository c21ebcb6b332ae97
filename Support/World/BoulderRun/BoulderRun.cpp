// boulder_run: sequences of animations that hurt on contact.
//
// Level data: one record of the "BoulderRun" table with these keys, then the
// rigid instance's keys (and tables):
//   "TimerOffset" f (sets the countdown too), "IsRunning" "Continuous" d (0/1),
//   "AnimationTime" "PainRadius" "PainDamage" f, "NumberOfAnimations" d
//   (the list's length, 0 .. BOULDER_RUN_MAX_ANIMS; a negative count reads as
//   0, a larger one is refused and keeps the list), then "AnimationName%d" s
//   (at most 511 characters) for each index below that number.
// A missing key leaves its field (or list entry) as it was.
#include "Support/World/BoulderRun/BoulderRun.h"

#include <cstdio>

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/GameLib/DecalMgr.h"
#include "Support/World/Pickup/InteractServices.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_plus.h"

// Steps a piece of animated level geometry through a list of named animations, giving each the
// same time, then starts over or stops. OnAdvanceLogic drives it: m_Countdown says when
// m_CurrentIndex moves on, and between those moments the base class advances, the player is hurt
// if the boxes touch, and the shadow decal is placed again. The length of m_Names decides which
// numbered keys and properties exist, so the count has to be set before the names.
OBJECT_DESC(s_BoulderRunDesc, BOULDER_RUN_TYPE, "BoulderRun", boulder_run, BOULDER_RUN_ATTR, TRUE);

namespace
{
// Shared faces count as touching: a Max.x of 100 meets a Min.x of 100. One separated axis makes
// the result false.
bool boulder_BoxesTouch(const bbox& a, const bbox& b)
{
    return a.Min.x <= b.Max.x && b.Min.x <= a.Max.x && a.Min.y <= b.Max.y && b.Min.y <= a.Max.y &&
           a.Min.z <= b.Max.z && b.Min.z <= a.Max.z;
}
} // namespace

// Index -1 means no animation has started, so the first increment lands on entry 0; with the
// countdown at 0 that happens on the first advance. Decal -1 means none is held.
boulder_run::boulder_run()
    : m_bRunning(1), m_bContinuous(1), m_AnimationTime(15.0f), m_TimerOffset(0.0f), m_Countdown(0.0f),
      m_CurrentIndex(-1), m_PainRadius(150.0f), m_PainDamage(1.0f), m_ShadowDecal(-1)
{
}

boulder_run::~boulder_run() { g_DecalMgr.FreeDecal(m_ShadowDecal); }

void boulder_run::OnInit()
{
    qcontext Scope("boulder_run::OnInit");
    special_surfaces::OnInit();
    Setup(vector3(0, 0, 0), radian3(0, 0, 0), vector3(1, 1, 1), bbox(vector3(-100, -100, -100), vector3(100, 100, 100)),
          qcolor(40, 40, 40, 255), FALSE, FALSE, FALSE, FALSE, FALSE, TRUE, FALSE);
    // The id is kept across calls, so a second OnInit does not create another decal over one still
    // held; a negative id makes UpdateShadow do nothing.
    if (m_ShadowDecal < 0)
        m_ShadowDecal = g_DecalMgr.CreateDecal(2, -1.0f);
    if (g_RscMgr.IsInitialised())
        g_RscMgr.SetRHandleName(&m_hShadowTexture, "FX/ShadowDisc.qbmp");
}

void boulder_run::OnReset()
{
    // Back before the first entry, with TimerOffset as the wait until it starts. m_bRunning is not
    // touched, so a sequence that has ended stays stopped.
    m_CurrentIndex = -1;
    m_Countdown = m_TimerOffset;
}

void boulder_run::SetNameCount(s32 n)
{
    // A negative n has to become 0 before the cast, or it would turn into a huge size. The upper
    // limit is left to the callers.
    m_Names.resize(static_cast<size_t>(n < 0 ? 0 : n));
}

void boulder_run::OnAdvanceLogic(f32 DeltaTime)
{
    qcontext Scope("boulder_run::OnAdvanceLogic");
    if (!m_bRunning)
        return;
    // With an offset of 2, an animation time of 15 and steps of 0.5, entry 0 starts on the 4th
    // step and each later entry 30 steps after the one before.
    m_Countdown -= DeltaTime;
    if (m_Countdown <= 0.0f)
    {
        // The full time is set, not added, so any overshoot is dropped: 0.01 left and a step of
        // 0.05 gives 15, not 14.96.
        m_Countdown = m_AnimationTime;
        m_CurrentIndex++;
        const s32 n = static_cast<s32>(m_Names.size());
        if (m_CurrentIndex >= n)
        {
            if (m_bContinuous)
                m_CurrentIndex = 0;
            else
            {
                m_bRunning = 0;
                // Index and countdown return to their state before a first start, so if the flag
                // is set again the next advance begins at entry 0.
                m_CurrentIndex = -1;
                m_Countdown = 0.0f;
                return;
            }
        }
        // A continuous run with an empty list arrives here with index 0 and n 0; the test keeps it
        // from reading an entry that does not exist.
        if (m_CurrentIndex < n)
            SetCurrAnimByName(m_Names[m_CurrentIndex].c_str());
        // The step that changes animation ends here: the base class does not advance, and neither
        // pain nor shadow is handled until the next one.
        return;
    }
    rigid_instance::OnAdvanceLogic(DeltaTime);
    // The box tested is the one the base class's step left. Pain is applied on each such advance
    // while the boxes touch, whatever DeltaTime is.
    if (object* pPlayer = interact_GetPlayer())
        if (boulder_BoxesTouch(m_WorldBBox, pPlayer->GetBBox()))
        {
            const vector3 Centre = m_WorldBBox.GetCenter();
            g_ObjMgr.ApplyPain(m_Guid, &Centre, m_PainRadius, m_PainDamage, m_PainDamage, 1, RIGID_ATTR_PAIN_TARGET, 0,
                               0, 0);
        }
    UpdateShadow();
}

void boulder_run::UpdateShadow()
{
    if (m_ShadowDecal < 0)
        return;
    const vector3 Diag = m_WorldBBox.Max - m_WorldBBox.Min;
    // Half the box diagonal, cut to three quarters: a cube 200 on a side has a diagonal of about
    // 346.4, giving 129.9. Height counts in the diagonal, so a taller box gets a wider shadow.
    const f32 Half = Diag.Length() * 0.5f * 0.75f;
    const vector3 c = m_WorldBBox.GetCenter();
    const vector3 Corners[4] = {vector3(c.x - Half, c.y, c.z - Half), vector3(c.x - Half, c.y, c.z + Half),
                                vector3(c.x + Half, c.y, c.z + Half), vector3(c.x + Half, c.y, c.z - Half)};
    rhandle Texture = m_hShadowTexture; // the decal takes this reference over
    g_DecalMgr.UpdateDecal(m_ShadowDecal, Corners, 400.0f, Texture, qcolor(200, 200, 200, 255), FALSE);
    g_DecalMgr.ShowDecal(m_ShadowDecal);
}

//------------------------------------------------------------------------------
// Level data.

void boulder_run::OnExport(bin_out& Out)
{
    Out.AddF32("TimerOffset", m_TimerOffset);
    Out.AddBool("IsRunning", m_bRunning ? TRUE : FALSE);
    Out.AddBool("Continuous", m_bContinuous ? TRUE : FALSE);
    Out.AddF32("AnimationTime", m_AnimationTime);
    Out.AddF32("PainRadius", m_PainRadius);
    Out.AddF32("PainDamage", m_PainDamage);
    Out.AddS32("NumberOfAnimations", static_cast<s32>(m_Names.size()));
    for (size_t i = 0; i < m_Names.size(); i++)
    {
        char Key[32];
        std::snprintf(Key, sizeof(Key), "AnimationName%d", static_cast<s32>(i));
        Out.AddString(Key, m_Names[i].c_str());
    }
    rigid_instance::OnExport(Out);
}

void boulder_run::OnImport(bin_in& In)
{
    qcontext Scope("boulder_run::OnImport");
    if (In.GetF32("TimerOffset", m_TimerOffset))
        m_Countdown = m_TimerOffset;
    qbool b = m_bRunning ? TRUE : FALSE;
    if (In.GetBool("IsRunning", b))
        m_bRunning = b ? 1 : 0;
    b = m_bContinuous ? TRUE : FALSE;
    if (In.GetBool("Continuous", b))
        m_bContinuous = b ? 1 : 0;
    In.GetF32("AnimationTime", m_AnimationTime);
    In.GetF32("PainRadius", m_PainRadius);
    In.GetF32("PainDamage", m_PainDamage);
    s32 n = 0;
    // Read before the names because the loop below runs over the list's length; with a missing or
    // refused count that is the length it already had.
    if (In.GetS32("NumberOfAnimations", n))
    {
        if (n > BOULDER_RUN_MAX_ANIMS)
            q_DebugMsg(3, "boulder_run::OnImport: '%s' animation count %d above %d\n", GetName(), n,
                       BOULDER_RUN_MAX_ANIMS);
        else
            SetNameCount(n);
    }
    for (size_t i = 0; i < m_Names.size(); i++)
    {
        char Key[32];
        std::snprintf(Key, sizeof(Key), "AnimationName%d", static_cast<s32>(i));
        char Name[BOULDER_RUN_NAME_SIZE];
        if (In.GetString(Key, Name, sizeof(Name)))
            m_Names[i] = Name;
    }
    rigid_instance::OnImport(In);
}

//------------------------------------------------------------------------------
// Editor properties.

void boulder_run::EnumerateProperties(prop_enum& List)
{
    rigid_instance::EnumerateProperties(List);
    if (prop_IsSavedOnly())
        return;
    List.AddBool("Is Running", 0x02);
    List.AddBool("Continuous", 0x02);
    List.AddFloat("Time of Animations", 0x02, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
    List.AddFloat("Timer Offset", 0x02, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
    List.AddFloat("Pain Radius", 0x02, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
    List.AddFloat("Pain Damage", 0x02, PROP_FLOAT_MIN_NORMAL, PROP_FLOAT_MAX);
    List.AddInt("Number of Animations", 0x02, 0, -1);
    for (size_t i = 0; i < m_Names.size(); i++)
    {
        char Name[PROP_NAME_SIZE];
        std::snprintf(Name, sizeof(Name), "Animation %d", static_cast<s32>(i));
        List.AddString(Name, 0x00);
    }
}

qbool boulder_run::SetProperty(const char* pName, const prop_query& Q)
{
    if (q_strcmp(pName, "Is Running") == 0 || q_strcmp(pName, "Continuous") == 0)
    {
        if (Q.Kind != PROP_TYPE_BOOL)
            return FALSE;
        (pName[0] == 'I' ? m_bRunning : m_bContinuous) = Q.Data.Bool ? 1 : 0;
        return TRUE;
    }
    struct float_key
    {
        const char* pName;
        f32* pField;
    };
    const float_key Floats[] = {
        {"Time of Animations", &m_AnimationTime}, {"Pain Radius", &m_PainRadius}, {"Pain Damage", &m_PainDamage}};
    for (const float_key& K : Floats)
        if (q_strcmp(pName, K.pName) == 0)
        {
            if (Q.Kind != PROP_TYPE_FLOAT)
                return FALSE;
            *K.pField = Q.Data.Float;
            return TRUE;
        }
    // Kept out of the table above because it also moves the running countdown.
    if (q_stricmp(pName, "Timer Offset") == 0)
    {
        if (Q.Kind != PROP_TYPE_FLOAT)
            return FALSE;
        m_Countdown = m_Countdown + m_TimerOffset - Q.Data.Float;
        if (m_Countdown < 0.0f)
            m_Countdown += m_AnimationTime;
        m_TimerOffset = Q.Data.Float;
        return TRUE;
    }
    if (q_stricmp(pName, "Number of Animations") == 0)
    {
        if (Q.Kind != PROP_TYPE_INT)
            return FALSE;
        // Clamped here, while OnImport refuses a count that is too large: 300 becomes 256, and -5
        // becomes 0 in SetNameCount.
        SetNameCount(Q.Data.Int < BOULDER_RUN_MAX_ANIMS ? Q.Data.Int : BOULDER_RUN_MAX_ANIMS);
        return TRUE;
    }
    // Tail catches anything after the number: "Animation 3" converts one item and is accepted,
    // "Animation 3x" converts two and goes to the base class, as does an index outside the list.
    s32 i = -1;
    char Tail = 0;
    if (std::sscanf(pName, "Animation %d%c", &i, &Tail) == 1 && i >= 0 && i < static_cast<s32>(m_Names.size()))
    {
        if (Q.Kind != PROP_TYPE_STRING)
            return FALSE;
        m_Names[i] = Q.Data.Text;
        return TRUE;
    }
    return rigid_instance::SetProperty(pName, Q);
}

qbool boulder_run::GetProperty(prop_query* pOut, const char* pName)
{
    if (q_strcmp(pName, "Is Running") == 0 || q_strcmp(pName, "Continuous") == 0)
    {
        pOut->SetBool((pName[0] == 'I' ? m_bRunning : m_bContinuous) ? TRUE : FALSE);
        return TRUE;
    }
    struct float_key
    {
        const char* pName;
        f32 Value;
    };
    const float_key Floats[] = {{"Time of Animations", m_AnimationTime},
                                {"Timer Offset", m_TimerOffset},
                                {"Pain Radius", m_PainRadius},
                                {"Pain Damage", m_PainDamage}};
    for (const float_key& K : Floats)
        if (q_strcmp(pName, K.pName) == 0)
        {
            pOut->SetFloat(K.Value);
            return TRUE;
        }
    if (q_strcmp(pName, "Number of Animations") == 0)
    {
        pOut->SetInt(static_cast<s32>(m_Names.size()));
        return TRUE;
    }
    s32 i = -1;
    char Tail = 0;
    if (std::sscanf(pName, "Animation %d%c", &i, &Tail) == 1 && i >= 0 && i < static_cast<s32>(m_Names.size()))
    {
        pOut->SetString(m_Names[i].c_str());
        return TRUE;
    }
    return rigid_instance::GetProperty(pOut, pName);
}
