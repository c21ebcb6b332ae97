// Lightning bolts of the weather manager: main bolts and their branches,
// midpoint displacement, eye-facing three-edge ribbons (segments outside
// every active view left out) and the 10-frame fade.
#include "Support/Render/WeatherMgr/WeatherMgr.h"

#include <cstring>

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Support/Render/WeatherMgr/WeatherCull.h"
#include "q_math.h"
#include "q_memory.h"
#include "q_random.h"

namespace
{
// Creates, draws and ages lightning bolts held in two tables of reusable records.
// TriggerLightningChain picks the look, CreateLightningBolt takes a free record, and BuildBolt
// shapes it with DisplaceMidpoints and widens the line into a ribbon, first for the main bolt and
// then for its branches. RenderBolts draws the living records and counts down FramesLeft; a record
// at 0 can be used again by a later bolt. Memory is kept between bolts until FreeBolts releases
// both tables.
constexpr u32 BOLT_DRAW_FLAGS = DRAW_USE_ALPHA | DRAW_NO_ZWRITE | DRAW_BLEND_ADD; // 164
// Share of its starting width a branch loses at each point; a branch that starts 5 wide narrows by
// about 0.27 per point.
constexpr f32 BOLT_BRANCH_WIDTH_STEP = 0.053333335f;
// Used when there is no main view or no usable screen size to derive a width from.
constexpr f32 BOLT_FALLBACK_WIDTH = 10.0f;

lightning_bolt* bolt_New(s32 nSegments)
{
    lightning_bolt* p = new lightning_bolt;
    p->nSegments = s16(nSegments);
    // Three vertices (left, centre, right) for each of nSegments + 1 points: 2 segments need 9
    // vectors.
    p->pVerts = static_cast<vector3*>(q_malloc((nSegments + 1) * 3 * s32(sizeof(vector3))));
    if (!p->pVerts)
    {
        delete p;
        return nullptr;
    }
    for (s32 i = 0; i < (nSegments + 1) * 3; i++)
        p->pVerts[i].Zero();
    return p;
}

// A zeroed table of record pointers.
lightning_bolt** bolt_NewTable(s32 n)
{
    lightning_bolt** p = static_cast<lightning_bolt**>(q_malloc(n * s32(sizeof(lightning_bolt*))));
    // Null entries mark slots without a record; the branch search and FreeBolts both depend on
    // that.
    if (p)
        std::memset(static_cast<void*>(p), 0, size_t(n) * sizeof(lightning_bolt*));
    return p;
}

void bolt_Delete(lightning_bolt* p)
{
    // Lets FreeBolts pass every slot, used or not.
    if (!p)
        return;
    q_free(p->pVerts);
    delete p;
}

// Pitch and yaw of a direction, as the bolts turn their offsets.
void bolt_PitchYaw(const vector3& d, f32* pPitch, f32* pYaw)
{
    // Turning +Z by this pitch about X and then this yaw about Y points it along d. For (1, 0, 0)
    // the pitch is 0 and the yaw a quarter turn; for (0, 1, 0) the pitch is minus a quarter turn.
    const f32 Horizontal = q_sqrt(d.x * d.x + d.z * d.z);
    *pPitch = -q_atan2(d.y, Horizontal);
    *pYaw = q_atan2(d.x, d.z);
}
} // namespace

void weather_mgr::FreeBolts()
{
    if (m_pBolts)
        for (s32 i = 0; i < BOLT_MAX_MAIN; i++)
            bolt_Delete(m_pBolts[i]);
    if (m_pBranches)
        for (s32 i = 0; i < BOLT_MAX_BRANCH_SLOTS; i++)
            bolt_Delete(m_pBranches[i]);
    q_free(m_pBolts);
    q_free(m_pBranches);
    // Cleared pointers make the next CreateLightningBolt allocate new tables, and the counts must
    // restart with them.
    m_pBolts = m_pBranches = nullptr;
    m_nBolts = m_nBranches = 0;
}

// Keeps the ribbon about equally wide on screen at any distance. The 200 units across a radius of
// 100 cover Size pixels, so 1000 / Size units cover about 5 pixels to each side: a Size of 200
// gives 5 units, a Size of 50 gives 20.
f32 weather_mgr::BoltWidthFor(const view& View, const vector3& From)
{
    f32 Size = View.GetScreenDiameter(From, 100.0f, VIEW_SPACE_WORLD);
    if (!(Size > 0.0f))
    {
        // Behind the eye the view gives no size: take it from the distance instead.
        f32 Distance = (From - View.GetPosition()).Length();
        // Keeps the division below away from zero when the bolt starts at the eye.
        if (Distance < 100.0f)
            Distance = 100.0f;
        Size = 2.0f * 100.0f * View.GetPixelDistance() / Distance;
    }
    return Size > 0.0f ? 1000.0f / Size : BOLT_FALLBACK_WIDTH;
}

s32 weather_mgr::TriggerLightningChain(const vector3& From, const vector3& To, f32 Jitter, qbool bDense,
                                       qbool bPersistent)
{
    const view* pView = m_pEnv->GetMainView();
    const f32 w = pView ? BoltWidthFor(*pView, From) : BOLT_FALLBACK_WIDTH;
    // The width drops by a sixtieth of its start per point. A dense bolt tries a branch at every
    // segment; otherwise the chance starts at 0.5 and falls by 1/30, reaching 0 after 15 segments.
    // At most 10 branches are asked for.
    return CreateLightningBolt(From, To, w, -w / 60.0f, bDense ? 1.0f : 0.5f, bDense ? 0.0f : -1.0f / 30.0f, 10, Jitter,
                               qcolor(180, 230, 255, 255), bPersistent);
}

// P[First] and P[Last] must be set; the points between are filled in by halving. The first half is
// done by recursion and the second by the loop, each with half the amplitude, so 0 to 8 sets point
// 4, then 2 and 6, then the odd ones.
void weather_mgr::DisplaceMidpoints(vector3* P, s32 First, s32 Last, f32 Amplitude)
{
    while (Last - First > 1)
    {
        const s32 Mid = First + (Last - First) / 2;
        f32 Pitch, Yaw;
        bolt_PitchYaw(P[Last] - P[First], &Pitch, &Yaw);
        // A sideways push of up to 0.3 of the amplitude. It is spun around Z and then turned so
        // that Z lies along the segment, which keeps it at right angles to the line.
        vector3 Offset(q_frand(0.0f, Amplitude * 0.3f), 0.0f, 0.0f);
        Offset.RotateZ(q_frand(0.0f, 2.0f * Q_PI));
        Offset.RotateX(Pitch);
        Offset.RotateY(Yaw);
        P[Mid] = (P[First] + P[Last]) * 0.5f + Offset;
        DisplaceMidpoints(P, First, Mid, Amplitude * 0.5f);
        First = Mid;
        Amplitude *= 0.5f;
    }
}

void weather_mgr::BuildBolt(lightning_bolt& Bolt, s32 n, const vector3& From, const vector3& To, f32 Width,
                            f32 WidthStep, f32 Jitter)
{
    vector3 P[BOLT_MAIN_SEGMENTS + 1];
    // P has room for a main bolt's points and the record for its own nSegments; a count outside
    // either leaves the vertices as they were.
    if (n < 1 || n > BOLT_MAIN_SEGMENTS || n > Bolt.nSegments)
        return;
    P[0] = From;
    P[n] = To;
    DisplaceMidpoints(P, 0, n, (To - From).Length() * Jitter);
    const view* pView = m_pEnv->GetMainView();
    const vector3 Eye = pView ? pView->GetPosition() : vector3(0, 0, 0);
    vector3 Side(0, 0, 0);
    for (s32 i = 0; i <= n; i++)
    {
        if (i < n)
        {
            // At right angles to both the segment and the line of sight, so the ribbon faces the
            // eye where it stands now. The vertices are not rebuilt later if the view moves.
            vector3 s = (Eye - P[i]).Cross(P[i + 1] - P[i]);
            s.SafeNormalize();
            if (i > 0)
            {
                // Averaging with the previous side softens the joint between segments; the last
                // point has no segment after it and reuses the last side.
                s = Side + s;
                s.SafeNormalize();
            }
            Side = s;
        }
        Bolt.pVerts[i * 3 + 0] = P[i] - Side * Width;
        Bolt.pVerts[i * 3 + 1] = P[i];
        Bolt.pVerts[i * 3 + 2] = P[i] + Side * Width;
        Width += WidthStep;
    }
}

s32 weather_mgr::CreateLightningBolt(const vector3& From, const vector3& To, f32 Width, f32 WidthStep,
                                     f32 BranchChance, f32 ChanceStep, s32 MaxBranches, f32 Jitter,
                                     const qcolor& Colour, qbool bPersistent)
{
    if (!m_pBolts)
        m_pBolts = bolt_NewTable(BOLT_MAX_MAIN);
    if (!m_pBranches)
        m_pBranches = bolt_NewTable(BOLT_MAX_BRANCH_SLOTS);
    if (!m_pBolts || !m_pBranches)
        return -1;
    s32 Index = -1;
    // A burnt-out record is taken before a new one is made. Entries below m_nBolts are never null,
    // which the loops over them rely on.
    for (s32 i = 0; i < m_nBolts && Index < 0; i++)
        if (m_pBolts[i]->FramesLeft == 0)
            Index = i;
    if (Index < 0)
    {
        if (m_nBolts >= BOLT_MAX_MAIN)
            return -1;
        lightning_bolt* p = bolt_New(BOLT_MAIN_SEGMENTS);
        if (!p)
            return -1;
        Index = m_nBolts++;
        m_pBolts[Index] = p;
    }
    lightning_bolt& Bolt = *m_pBolts[Index];
    BuildBolt(Bolt, BOLT_MAIN_SEGMENTS, From, To, Width, WidthStep, Jitter);
    Bolt.Core = Colour;
    Bolt.Outer = qcolor(128, 200, 255, 0);
    Bolt.FramesLeft = BOLT_LIFE;
    Bolt.bPersistent = bPersistent ? 1 : 0;

    const vector3 d = To - From;
    const f32 L = d.Length();
    f32 Pitch, Yaw;
    bolt_PitchYaw(d, &Pitch, &Yaw);
    s32 Added = 0;
    // Caps the request at the number of slots a single main bolt owns.
    const s32 Limit = MaxBranches < BOLT_BRANCHES_PER_BOLT ? MaxBranches : BOLT_BRANCHES_PER_BOLT;
    bool bSlotsLeft = true;
    for (s32 i = 0; i < BOLT_MAIN_SEGMENTS && bSlotsLeft && Added < Limit; i++)
    {
        if (q_frand(0.0f, 1.0f) < BranchChance)
        {
            lightning_bolt* pBranch = nullptr;
            // Each main bolt owns a fixed run of slots, bolt 2 starting at 2 *
            // BOLT_BRANCHES_PER_BOLT, so a new bolt does not take branches from another.
            const s32 Base = Index * BOLT_BRANCHES_PER_BOLT;
            for (s32 s = 0; s < BOLT_BRANCHES_PER_BOLT && !pBranch; s++)
                if (m_pBranches[Base + s] && m_pBranches[Base + s]->FramesLeft == 0)
                    pBranch = m_pBranches[Base + s];
            // Reached when no finished branch was found. One allocation is tried, and if it fails
            // no branch is returned and the search for this bolt ends.
            for (s32 s = 0; s < BOLT_BRANCHES_PER_BOLT && !pBranch; s++)
                if (!m_pBranches[Base + s])
                {
                    pBranch = m_pBranches[Base + s] = bolt_New(BOLT_BRANCH_SEGMENTS);
                    if (pBranch)
                        m_nBranches++;
                    break;
                }
            if (!pBranch)
                bSlotsLeft = false;
            else
            {
                // Angle away from the main direction, up to Jitter times 60 degrees: 30 for a
                // jitter of 0.5, and never capped below 6.
                const f32 Theta = q_frand(0.0f, Jitter > 0.1f ? Jitter : 0.1f) * Q_PI / 3.0f;
                const f32 Phi = q_frand(0.0f, 2.0f * Q_PI);
                // Branches that stray further are shorter: half the main length at 0 degrees, 0.35
                // of it at 30 and 0.2 at 60.
                const f32 Length = ((1.0f - Theta * 3.0f / Q_PI) * 0.6f + 0.4f) * L * 0.5f;
                vector3 v(0, 0, Length);
                v.RotateY(Theta);
                v.RotateZ(Phi);
                v.RotateX(Pitch);
                v.RotateY(Yaw);
                // The centre vertex of point i, so the branch grows out of the displaced line and
                // not the straight one.
                const vector3 Start = Bolt.pVerts[i * 3 + 1];
                const f32 BranchWidth = Width * 0.5f;
                BuildBolt(*pBranch, BOLT_BRANCH_SEGMENTS, Start, Start + v, BranchWidth,
                          -BranchWidth * BOLT_BRANCH_WIDTH_STEP, Jitter);
                pBranch->Core = Colour;
                pBranch->Outer = qcolor(128, 200, 255, 0);
                pBranch->FramesLeft = BOLT_LIFE;
                pBranch->bPersistent = bPersistent ? 1 : 0;
                Added++;
            }
        }
        // Follows the taper BuildBolt gave its own copy of the width, so a branch starts at half
        // the bolt's width at that point.
        Width += WidthStep;
        BranchChance += ChanceStep;
    }
    return Index;
}

// Emits four triangles per visible segment and has to be called between draw_Begin and draw_End.
// Core colour in the middle and Outer at the rims make the ribbon fade sideways.
void weather_mgr::DrawBolt(const lightning_bolt& B, const weather_view_planes& Views)
{
    for (s32 i = 0; i < B.nSegments; i++)
    {
        const vector3* a = &B.pVerts[i * 3];
        const vector3* b = &B.pVerts[(i + 1) * 3];
        // A segment no active view shows is left out (its six points are
        // consecutive: left, centre, right of points i and i + 1).
        vector3 Centre;
        const f32 Radius = weather_view_planes::Bound(a, 6, Centre);
        if (!Views.SphereSeen(Centre, Radius))
            continue;
        // left, centre, right of points i (a) and i + 1 (b)
        const struct
        {
            const vector3* p;
            bool bCore;
        } Tri[12] = {{&a[0], false}, {&b[0], false}, {&b[1], true},  {&a[0], false}, {&b[1], true}, {&a[1], true},
                     {&a[1], true},  {&b[1], true},  {&b[2], false}, {&a[1], true},  {&b[2], false}, {&a[2], false}};
        for (const auto& V : Tri)
        {
            draw_Color(V.bCore ? B.Core : B.Outer);
            draw_Vertex(*V.p);
        }
    }
}

// The only place here where bolts age, so the fade runs per call and not by time; if eng_Begin
// refuses, they neither draw nor grow older.
void weather_mgr::RenderBolts()
{
    bool bAny = false;
    for (s32 i = 0; i < m_nBolts && !bAny; i++)
        bAny = m_pBolts[i]->FramesLeft > 0;
    if (m_pBranches)
        for (s32 i = 0; i < BOLT_MAX_BRANCH_SLOTS && !bAny; i++)
            bAny = m_pBranches[i] && m_pBranches[i]->FramesLeft > 0;
    if (!bAny || !eng_Begin("Lightning Forks"))
        return;
    draw_ClearL2W();
    draw_Begin(DRAW_TRIANGLES, BOLT_DRAW_FLAGS);
    weather_view_planes Views;
    Views.Collect();
    auto Draw = [this, &Views](lightning_bolt& B) {
        B.FramesLeft--;
        B.Outer.A = 0;
        // The countdown comes first, so with a life of 10 the first drawn frame has 9 left and an
        // alpha of 229, and the tenth has 0.
        B.Core.A = u8(s32(f32(B.FramesLeft) / f32(BOLT_LIFE) * 255.0f));
        // In its last frame the core is as clear as the edges: every fragment
        // fails the alpha test and adds nothing, so its vertices are not sent.
        if (B.Core.A != 0)
            DrawBolt(B, Views);
    };
    for (s32 i = 0; i < m_nBolts; i++)
        if (m_pBolts[i]->FramesLeft > 0)
            Draw(*m_pBolts[i]);
    // Branch slots can have gaps, so the whole table is walked; m_nBranches counts records and is
    // not an upper index.
    for (s32 i = 0; m_pBranches && i < BOLT_MAX_BRANCH_SLOTS; i++)
    {
        lightning_bolt* p = m_pBranches[i];
        if (!p || p->FramesLeft <= 0)
            continue;
        Draw(*p);
        // A persistent branch begins its fade again as soon as it ends, so its slot does not come
        // free for a new one.
        if (p->bPersistent && p->FramesLeft == 0)
            p->FramesLeft = BOLT_LIFE;
    }
    draw_End();
    eng_End();
}
