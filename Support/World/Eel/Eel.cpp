// Eel holes (occupancy, reservation, the opening animation) and eel colonies
// (the hole list from level data, hole queries, the shared eel tweaks).
#include "Support/World/Eel/Eel.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/Geometry/RigidRI.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_plus.h"
#include "q_random.h"
#include "q_string.h"

#include <cfloat>

// Manages eel holes and the colonies that list them. Each hole tracks an occupant, a reservation
// time and an animation that follows whether it is occupied; a colony stores hole guids, looks the
// objects up again for each query, and hands back 0 when none fits. Colonies check their holes
// while reading level data, so the hole objects must exist by then. Colonies all point at the one
// g_EelTweaks, so a tweak imported or edited through one applies to the rest.
eel_tweaks g_EelTweaks = {};

namespace
{
qarray<qstring>* s_pHoleTypeNames = nullptr;

const qarray<qstring>& eel_HoleTypeNames()
{
    // Built on first use, so it does not depend on the order in which static objects are
    // constructed.
    if (!s_pHoleTypeNames)
    {
        s_pHoleTypeNames = new qarray<qstring>;
        s_pHoleTypeNames->Append(qstring("Ground"));
        s_pHoleTypeNames->Append(qstring("Wall"));
    }
    return *s_pHoleTypeNames;
}

// Frees the shared choice list at program end.
struct eel_names_free
{
    ~eel_names_free()
    {
        delete s_pHoleTypeNames;
        s_pHoleTypeNames = nullptr;
    }
} s_EelNamesFree;

f32 eel_Clamp(f32 v, f32 Lo, f32 Hi) { return v < Lo ? Lo : (v > Hi ? Hi : v); }
s32 eel_ClampEels(s32 v) { return v < 0 ? 0 : (v > EEL_COLONY_MAX_EELS ? EEL_COLONY_MAX_EELS : v); }

// The hole's animation player seen frame by frame.
struct eel_player_anim : eel_hole_anim
{
    // Held by reference, so the adapter must not outlive the player; OnAdvanceLogic makes one on
    // the stack for each step.
    simple_anim_player& P;
    explicit eel_player_anim(simple_anim_player& Player) : P(Player) {}
    f32 GetFrame() override { return P.m_Frame; }
    s32 GetFrameCount() override { return P.m_nFrames; }
    void Advance(f32 dt) override { P.Advance(dt); }
    void Rewind() override
    {
        P.m_Frame = 0.0f;
        P.m_nLoops = 0;
        P.m_bEnd = 0;
    }
};
} // namespace

//==============================================================================
// Eel hole.

eel_hole::eel_hole() : m_Occupant(0), m_HoleType(0), m_ReserveTimer(0.0f), m_ParentColony(0) {}

eel_hole::~eel_hole() = default;

// Scales the hole to half size and clears occupant, type, reservation and parent colony, so
// anything read from level data has to come after it.
void eel_hole::SetupHole(const vector3& Position, const radian3& Orientation, const bbox& Box)
{
    Setup(Position, Orientation, vector3(0.5f, 0.5f, 0.5f), Box, qcolor(255, 255, 255, 255), FALSE, FALSE, FALSE,
          FALSE, FALSE, TRUE, FALSE);
    m_Occupant = 0;
    m_HoleType = 0;
    m_MinLightColor = qcolor(0, 0, 0, 255);
    m_ParentColony = 0;
    m_ReserveTimer = 0.0f;
}

void eel_hole::OnInit()
{
    rigid_instance::OnInit();
    SetupHole(vector3(0, 0, 0), radian3(0, 0, 0), bbox(vector3(-100, -100, -100), vector3(100, 100, 100)));
}

// The first half of the animation plays while the hole is occupied, the rest after it is left.
// With 42 frames Last is 40: an occupied hole advances until frame 20 or just past it and holds
// there; once empty it runs on to 40 and is rewound to 0, where it rests. With 2 frames or fewer
// Last is 0 or less, and frame 0 never advances.
void eel_hole::StepAnimation(eel_hole_anim& A, qbool bOccupied, f32 dt)
{
    const f32 f = A.GetFrame();
    const f32 Last = static_cast<f32>(A.GetFrameCount() - 2);
    if (!bOccupied)
    {
        if (f <= 0.0f || f >= Last)
        {
            A.Rewind();
            return;
        }
        A.Advance(dt);
        // A frame lower than before means the player wrapped round in this step; the rewind drops
        // what it ran past the start.
        if (A.GetFrame() < f)
            A.Rewind();
        return;
    }
    if (f < Last * 0.5f)
        A.Advance(dt);
}

void eel_hole::OnAdvanceLogic(f32 dt)
{
    qcontext Scope("eel_hole::OnAdvanceLogic");
    if (m_ReserveTimer > 0.0f)
        m_ReserveTimer -= dt;
    // The base class's advance is not called: StepAnimation alone moves the frame, which lets an
    // occupied hole stay half-way.
    if (AnimDataAvailable() && GetAnimPlayer())
    {
        eel_player_anim A(*GetAnimPlayer());
        StepAnimation(A, m_Occupant != 0 ? TRUE : FALSE, dt);
    }
}

void eel_hole::OnImport(bin_in& In)
{
    qcontext Scope("eel_hole::OnImport");
    u64 G = m_ParentColony;
    if (In.GetGuid("ParentColony", G))
        m_ParentColony = G;
    rigid_instance::OnImport(In);
}

void eel_hole::OnExport(bin_out& Out)
{
    Out.AddGuid("ParentColony", m_ParentColony);
    rigid_instance::OnExport(Out);
}

void eel_hole::RenderDebug() { draw_BBox(GetBBox(), qcolor(255, 255, 255, 255)); }

void eel_hole::Render()
{
    // Without geometry there is nothing to hand the render instance.
    if (!HasGeometry())
        return;
    matrix4 M;
    // Drawn 6.67 above the hole's own position; m_Position itself is not changed.
    BuildPlacement(&M, m_Orientation, m_Scale, m_Position + vector3(0, 6.67f, 0));
    RigidRI* pRI = BuildRenderInstance(M, FALSE, FALSE);
    if (!pRI)
        return;
    pRI->m_FlagWord |= RIGID_RI_BIT0;
    pRI->Render(this);
}

void eel_hole::EnumerateProperties(prop_enum& List)
{
    rigid_instance::EnumerateProperties(List);
    for (const char* p : {"System\\Layer", "Animation Resource"})
    {
        const s32 i = List.Find(p);
        if (i >= 0)
            List[i].Flags |= 0x04;
    }
    if (!prop_IsSavedOnly())
        List.AddEnum("Hole Type", eel_HoleTypeNames(), 0x02);
}

qbool eel_hole::SetProperty(const char* pName, const prop_query& Q)
{
    if (!pName)
        return FALSE;
    if (q_strcmp(pName, "Hole Type") == 0)
    {
        if (Q.Kind != PROP_TYPE_INT && Q.Kind != PROP_TYPE_ENUM)
            return FALSE;
        m_HoleType = Q.Data.Int;
        object::Move(m_Position, FALSE);
        return TRUE;
    }
    if (q_strcmp(pName, "Animation Resource") == 0)
    {
        SetAnimationResource("");
        return TRUE;
    }
    return rigid_instance::SetProperty(pName, Q);
}

qbool eel_hole::GetProperty(prop_query* pOut, const char* pName)
{
    if (!pOut || !pName)
        return FALSE;
    if (q_strcmp(pName, "Hole Type") == 0)
    {
        pOut->Kind = PROP_TYPE_ENUM;
        pOut->Data.Int = m_HoleType;
        return TRUE;
    }
    return rigid_instance::GetProperty(pOut, pName);
}

//==============================================================================
// Eel colony.

namespace
{
// Describes one float tweak. A null pKey keeps it out of level data; Lo and Hi limit values set
// through SetProperty, not those read by OnImport.
struct eel_tweak_prop
{
    const char* pName; // property name
    const char* pKey;  // level-data key, or null
    f32 eel_tweaks::*pField;
    f32 Lo, Hi;
};

// Shared by import, enumeration, SetProperty and GetProperty, so a new row reaches all four. As an
// example of the limits, an AnimSpeed of 5 is stored as 3, and 0 as 0.01.
const eel_tweak_prop s_EelTweakProps[] = {
    {"Eel Tweaks\\WhipAttackFreq", "WhipAttackFreq", &eel_tweaks::WhipAttackFreq, 0.0f, 1.0f},
    {"Eel Tweaks\\MovePatrolSpeed", "MovePatrolSpeed", &eel_tweaks::MovePatrolSpeed, 0.0f, 1e6f},
    {"Eel Tweaks\\MoveHuntSpeed", "MoveHuntSpeed", &eel_tweaks::MoveHuntSpeed, 0.0f, 1e6f},
    {"Eel Tweaks\\IdleLengthMin", "IdleLengthMin", &eel_tweaks::IdleLengthMin, 0.0f, 1e6f},
    {"Eel Tweaks\\IdleLengthMax", "IdleLengthMax", &eel_tweaks::IdleLengthMax, 0.0f, 1e6f},
    {"Eel Tweaks\\NoiseMemoryTime", "NoiseMemoryTime", &eel_tweaks::NoiseMemoryTime, 0.0f, 1e6f},
    {"Eel Tweaks\\YawRate", "YawRate", &eel_tweaks::YawRate, 0.0f, 1e6f},
    {"Eel Tweaks\\AnimSpeed", "AnimSpeed", &eel_tweaks::AnimSpeed, 0.01f, 3.0f},
    {"Eel Tweaks\\BBoxInflateX", "BBoxInflateX", &eel_tweaks::BBoxInflateX, -49.0f, 1e6f},
    {"Eel Tweaks\\BBoxInflateY", "BBoxInflateY", &eel_tweaks::BBoxInflateY, 0.0f, 1e6f},
    {"Eel Tweaks\\BBoxInflateZ", "BBoxInflateZ", &eel_tweaks::BBoxInflateZ, -49.0f, 1e6f},
    {"Eel Tweaks\\BurstHeightMod", nullptr, &eel_tweaks::BurstHeightMod, -200.0f, 500.0f},
};

// Keeps x and z no smaller than the hole's radius, while y only has to be 0 or more: with a hole
// radius of 400, (300, 200, 300) becomes (400, 200, 400).
void eel_ClampRadius(eel_tweaks& T)
{
    const f32 Hole = T.HoleAudibleRadius;
    T.AudibleRadius.x = eel_Clamp(T.AudibleRadius.x, Hole, 1e6f);
    T.AudibleRadius.y = eel_Clamp(T.AudibleRadius.y, 0.0f, 1e6f);
    T.AudibleRadius.z = eel_Clamp(T.AudibleRadius.z, Hole, 1e6f);
}
} // namespace

eel_colony::eel_colony() : m_pTweaks(&g_EelTweaks), m_nHoles(0), m_pHoles(nullptr), m_EelCount(0), m_Team(2), m_Flags(0)
{
    // The global starts zeroed, so a Marker of 0 means the defaults are not filled in yet. Once
    // they are, later colonies leave the shared values alone, changes included. The initialiser
    // goes by position and must follow the field order of eel_tweaks.
    if (g_EelTweaks.Marker == 0)
    {
        g_EelTweaks = eel_tweaks{1,    6,    10.0f, vector3(300, 200, 300), 300.0f, 15.0f, 5.0f, 0.2f, 125.0f, 500.0f,
                                 1.0f, 3.0f, 8.0f, 4.0f, 0.0f, 100.0f, 0.0f, 0.5f, 0.0f, 0.85f};
    }
}

eel_colony::~eel_colony() { delete[] m_pHoles; }

void eel_colony::SetupColony(const vector3& Position, const bbox& Box)
{
    m_WorldBBox = Box;
    // The local box is relative to the position: a world Min.x of -100 with Position.x 10 gives
    // -110.
    m_LocalBBox = bbox(Box.Min - Position, Box.Max - Position);
    object::Move(Position, FALSE);
    m_Flags &= static_cast<u16>(~0x2);
    delete[] m_pHoles;
    m_pHoles = nullptr;
    // No list has been read yet: with -1, loops over the holes run zero times and GetHoleGuid
    // returns 0.
    m_nHoles = -1;
    m_EelCount = 0;
}

void eel_colony::OnInit()
{
    object::OnInit();
    SetupColony(vector3(0, 0, 0), bbox(vector3(-100, -100, -100), vector3(100, 100, 100)));
}

void eel_colony::OnAdvanceLogic(f32) {}

void eel_colony::OnExport(bin_out&) {}

void eel_colony::RenderDebug() {}

void eel_colony::Render() { RenderDebug(); }

guid eel_colony::GetHoleGuid(s32 Index) const
{
    return (Index >= 0 && Index < m_nHoles && m_pHoles) ? m_pHoles[Index] : 0;
}

guid eel_colony::PickFreeHole() const
{
    guid Choice = 0;
    s32 n = 0;
    for (s32 i = 0; i < m_nHoles; i++)
    {
        // Holes are looked up by guid each time, so one that cannot be locked is skipped rather
        // than used through a stale pointer.
        object* p = g_ObjMgr.LockObject(m_pHoles[i]);
        if (!p || p->GetType() != EEL_HOLE_TYPE_ID || static_cast<eel_hole*>(p)->GetOccupant() != 0)
            continue;
        // With three free holes the limits are 100, 50 and 33, so the first one is sure to be
        // taken before later ones may replace it.
        n++;
        // Kept as the eels are tuned: each later free hole replaces the choice with chance 1/n
        // rounded down in percent, which favours later holes a little.
        if (q_irand(0, 100) <= 100 / n)
            Choice = m_pHoles[i];
    }
    return Choice;
}

guid eel_colony::NearestHole(const vector3& Point, vector3* pCentre) const
{
    // Compares squared distances to box centres, which gives the same order without a square root.
    // A tie keeps the earlier hole, occupied holes count too, and pCentre is left untouched when 0
    // is returned.
    f32 Best = FLT_MAX;
    guid Answer = 0;
    for (s32 i = 0; i < m_nHoles; i++)
    {
        object* p = g_ObjMgr.LockObject(m_pHoles[i]);
        if (!p)
            continue;
        const vector3 C = (p->GetBBox().Min + p->GetBBox().Max) * 0.5f;
        const f32 d = (C - Point).LengthSquared();
        if (d < Best)
        {
            Best = d;
            Answer = m_pHoles[i];
            if (pCentre)
                *pCentre = C;
        }
    }
    return Answer;
}

void eel_colony::OnImport(bin_in& In)
{
    qcontext Scope("eel_colony::OnImport");
    eel_tweaks& T = *m_pTweaks;
    In.GetVector3("Position", m_Position);
    In.GetBBox("WorldBBox", m_WorldBBox);
    In.GetBBox("LocalBBox", m_LocalBBox);
    s32 v = 0;
    if (In.GetS32("EelsRegen", v))
        m_Flags = v ? static_cast<u16>(m_Flags | 0x2) : static_cast<u16>(m_Flags & ~0x2);
    if (In.GetS32("nEels", v))
    {
        // The colony's eel list has 31 entries: a larger count from data is cut to it.
        if (v != eel_ClampEels(v))
            q_DebugMsg("eel_colony::OnImport: nEels %d outside 0..%d, clamped\n", v, EEL_COLONY_MAX_EELS);
        m_EelCount = eel_ClampEels(v);
    }
    s32 Expected = 0;
    In.GetS32("nHoles", Expected);
    In.GetS32("Team", m_Team);
    if (In.GetS32("MaxActive", v))
    {
        if (v != eel_ClampEels(v))
            q_DebugMsg("eel_colony::OnImport: MaxActive %d outside 0..%d, clamped\n", v, EEL_COLONY_MAX_EELS);
        T.MaxActive = eel_ClampEels(v);
    }
    In.GetVector3("AudibleRadius", T.AudibleRadius);
    In.GetF32("HoleAudibleRadius", T.HoleAudibleRadius);
    for (const eel_tweak_prop& P : s_EelTweakProps)
        if (P.pKey)
            In.GetF32(P.pKey, T.*P.pField);

    delete[] m_pHoles;
    m_pHoles = nullptr;
    m_nHoles = 0;
    // ReadHeader moves on to the hole table, so the colony's own fields above have to be read
    // before it.
    if (In.ReadHeader())
    {
        s32 n = In.GetHeaderValue();
        if (n < 0 || n > EEL_COLONY_MAX_HOLES)
        {
            q_DebugMsg("eel_colony::OnImport: hole table count %d outside 0..%d, cut\n", n, EEL_COLONY_MAX_HOLES);
            n = n < 0 ? 0 : EEL_COLONY_MAX_HOLES;
        }
        // Room for every record; m_nHoles counts only those accepted, so it never passes n.
        m_pHoles = n > 0 ? new guid[n] : nullptr;
        for (s32 k = 0; k < n; k++)
        {
            if (!In.ReadFields())
            {
                q_DebugMsg("eel_colony::OnImport: hole table ends at record %d of %d\n", k, n);
                break;
            }
            u64 G = 0;
            if (!In.GetGuid("Guid", G))
                continue;
            // Deactivated holes count as well; a guid that finds no object, or an object of
            // another type, is dropped.
            object* p = g_ObjMgr.LockObjectEvenIfDeactivated(G);
            if (p && p->GetType() == EEL_HOLE_TYPE_ID)
                m_pHoles[m_nHoles++] = G;
        }
    }
    // Expected is the nHoles key, or 0 if it is missing. Five records with one rejected give 4
    // against 5 and the warning; the colony goes on with the holes it has.
    if (m_nHoles != Expected)
        q_DebugMsg("Warning- Some eel colony holes were found invalid!!\n");
    if (m_nHoles == 0)
        q_printf("Eel Colony could not find Eel Holes! (Check layers match)\n");
}

void eel_colony::EnumerateProperties(prop_enum& List)
{
    object::EnumerateProperties(List);
    if (prop_IsSavedOnly())
        return;
    List.AddInt("Eel Count", 0x02, 0, -1);
    List.AddBool("Eels Regenerate", 0x02);
    List.AddInt("Team", 0x02, 0, -1);
    List.AddInt("Maximum Active Eels at One Time", 0x02, 0, -1);
    const f32 Lo = PROP_FLOAT_MIN_NORMAL, Hi = PROP_FLOAT_MAX;
    List.AddVector3("AudibleRadius", 0x03, vector3(Lo, Lo, Lo), vector3(Hi, Hi, Hi));
    List.AddFloat("HoleAudibleRadius", 0x02, Lo, Hi);
    List.AddHeader("Eel Tweaks", 0x17, 0);
    // YawRate is not listed, though SetProperty and GetProperty still answer to its name. The wide
    // limits here are only what the list is given; the table's own limits act in SetProperty.
    for (const eel_tweak_prop& P : s_EelTweakProps)
        if (q_strcmp(P.pName, "Eel Tweaks\\YawRate") != 0)
            List.AddFloat(P.pName, 0x02, Lo, Hi);
}

qbool eel_colony::SetProperty(const char* pName, const prop_query& Q)
{
    if (!pName)
        return FALSE;
    eel_tweaks& T = *m_pTweaks;
    if (q_strcmp(pName, "Eels Regenerate") == 0)
    {
        if (Q.Kind != PROP_TYPE_BOOL)
            return FALSE;
        m_Flags = Q.Data.Bool ? static_cast<u16>(m_Flags | 0x2) : static_cast<u16>(m_Flags & ~0x2);
        return TRUE;
    }
    const struct
    {
        const char* pName;
        s32* pField;
        bool bCap;
    } Ints[] = {{"Eel Count", &m_EelCount, true},
                {"Team", &m_Team, false},
                {"Maximum Active Eels at One Time", &T.MaxActive, true}};
    for (const auto& I : Ints)
        if (q_strcmp(pName, I.pName) == 0)
        {
            if (Q.Kind != PROP_TYPE_INT)
                return FALSE;
            *I.pField = I.bCap ? eel_ClampEels(Q.Data.Int) : Q.Data.Int;
            return TRUE;
        }
    // Thirteen characters are the length of AudibleRadius, so names that continue after it match
    // too; HoleAudibleRadius does not, as it starts differently.
    if (q_strncmp(pName, "AudibleRadius", 13) == 0)
    {
        // A copy is changed, so a refused value leaves the shared radius as it was.
        vector3 R = T.AudibleRadius;
        if (!prop_query::ApplyVector3(pName, Q, "AudibleRadius", &R))
            return FALSE;
        T.AudibleRadius = R;
        eel_ClampRadius(T);
        return TRUE;
    }
    if (q_strcmp(pName, "HoleAudibleRadius") == 0)
    {
        if (Q.Kind != PROP_TYPE_FLOAT)
            return FALSE;
        T.HoleAudibleRadius = eel_Clamp(Q.Data.Float, 0.0f, 1e6f);
        // Raising the hole radius pulls x and z up with it; lowering it later does not bring them
        // back down.
        eel_ClampRadius(T);
        return TRUE;
    }
    for (const eel_tweak_prop& P : s_EelTweakProps)
        if (q_strcmp(pName, P.pName) == 0)
        {
            if (Q.Kind != PROP_TYPE_FLOAT)
                return FALSE;
            // The two idle lengths bound each other, so the minimum cannot be set above the
            // maximum. With 1 and 3 stored, a minimum of 4 becomes 3 and a maximum of 0.5 becomes
            // 1.
            f32 Lo = P.Lo, Hi = P.Hi;
            if (P.pField == &eel_tweaks::IdleLengthMin)
                Hi = T.IdleLengthMax;
            if (P.pField == &eel_tweaks::IdleLengthMax)
                Lo = T.IdleLengthMin;
            T.*P.pField = eel_Clamp(Q.Data.Float, Lo, Hi);
            return TRUE;
        }
    return object::SetProperty(pName, Q);
}

qbool eel_colony::GetProperty(prop_query* pOut, const char* pName)
{
    if (!pOut || !pName)
        return FALSE;
    const eel_tweaks& T = *m_pTweaks;
    if (q_strcmp(pName, "Eels Regenerate") == 0)
    {
        pOut->SetBool(GetEelsRegenerate());
        return TRUE;
    }
    // Holds plain values because nothing is written back; the table in SetProperty needs pointers
    // to the fields.
    const struct
    {
        const char* pName;
        s32 Value;
    } Ints[] = {{"Eel Count", m_EelCount}, {"Team", m_Team}, {"Maximum Active Eels at One Time", T.MaxActive}};
    for (const auto& I : Ints)
        if (q_strcmp(pName, I.pName) == 0)
        {
            pOut->SetInt(I.Value);
            return TRUE;
        }
    if (q_strncmp(pName, "AudibleRadius", 13) == 0)
        return prop_query::AnswerVector3(pName, *pOut, "AudibleRadius", T.AudibleRadius);
    if (q_strcmp(pName, "HoleAudibleRadius") == 0)
    {
        pOut->SetFloat(T.HoleAudibleRadius);
        return TRUE;
    }
    for (const eel_tweak_prop& P : s_EelTweakProps)
        if (q_strcmp(pName, P.pName) == 0)
        {
            pOut->SetFloat(T.*P.pField);
            return TRUE;
        }
    return object::GetProperty(pOut, pName);
}
