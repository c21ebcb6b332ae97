// Edges: ledges are not marked in the level, they are found at run time in
// the collision triangles round the player's hands (a floor-like and a
// wall-like triangle meeting at a convex side), chained through shared
// corners; the player catches one, hangs, shimmies along the chain (round
// corners too), pulls up, lets go or jumps away backwards.
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Characters/Wemble/WembleObjects.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

#include "Support/Base/Animation/AnimGroup.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_context.h"
#include "q_math.h"
#include "q_plus.h"

#include <algorithm>
#include <cmath>

namespace
{
// Half a turn, added to a yaw to face the opposite way: from the edge's outward normal to the
// wall, or from the wall to the jump direction.
constexpr f32 WEDGE_PI = 3.14159265f;

// Turns a body-relative offset about the vertical axis by Yaw.
vector3 wedge_Turn(const vector3& v, f32 Yaw)
{
    // Yaw 0 looks along +z and a quarter turn along +x, so an offset of (0, 0, 29) turned by a
    // quarter becomes (29, 0, 0). Height is untouched.
    f32 s, c;
    q_sincos(Yaw, &s, &c);
    return vector3(v.x * c + v.z * s, v.y, v.z * c - v.x * s);
}

// The point of the segment A..B nearest to P (the projection clamped).
vector3 wedge_Nearest(const vector3& A, const vector3& B, const vector3& P)
{
    const vector3 AB = B - A;
    const f32 L2 = AB.LengthSquared();
    // A segment of no length gives t = 0, so A is returned and nothing is divided by zero. With A
    // at x = 0, B at x = 100 and P at x = 130, t is cut from 1.3 to 1 and the result is B.
    const f32 t = L2 > 0.0f ? std::clamp((P - A).Dot(AB) / L2, 0.0f, 1.0f) : 0.0f;
    return A + AB * t;
}

// A push box offers its rim only while nothing stands on it (the top is
// free) and it is large enough to hang from: a smaller box would leave the
// hanging body below the floor it stands on.
bool wedge_PushBoxOffersEdges(object* pBox)
{
    // Where a hook is not installed, the default (a stack of 1, the minimum radius) passes its
    // test, so the box keeps its rim.
    const wemble_objects& O = wembleobjects_Get();
    const s32 Stack = O.PushBox_GetStackCount ? O.PushBox_GetStackCount(pBox) : 1;
    const f32 Radius = O.PushBox_GetRadius ? O.PushBox_GetRadius(pBox) : WEMBLE_EDGE_PUSH_BOX_MIN_RADIUS;
    return Stack == 1 && Radius >= WEMBLE_EDGE_PUSH_BOX_MIN_RADIUS;
}

// Whether an object's edges may be held.
bool wedge_Usable(object* pObj)
{
    if (!pObj)
        return false;
    // The world hook has the first word: 0 refuses and a positive answer accepts, both without
    // looking at the push-box rule or the attribute bit. A negative answer, or no hook, leaves the
    // decision to the tests below.
    const s32 Owner = wembleworld_Get().EdgeUsable ? wembleworld_Get().EdgeUsable(pObj) : -1;
    if (Owner >= 0)
        return Owner != 0;
    if (pObj->GetType() == PUSH_BOX_TYPE_ID && !wedge_PushBoxOffersEdges(pObj))
        return false;
    return (pObj->GetAttrBits() & WEMBLE_EDGE_USABLE_ATTR) != 0;
}
} // namespace

//------------------------------------------------------------------ the probe

void wemble::SetEdgeProbePoint(const vector3& Position, f32 Yaw)
{
    m_vEdgeProbePoint = Position + wedge_Turn(m_pTuning->m_vEdgeHangOffset, Yaw);
}

// The plane normal points out of the wall, so half a turn is added to look into it. A normal of
// (0, 0, -1) has yaw pi, which becomes 0: facing +z.
f32 wemble::EdgeFacingYaw() const { return q_ModAngle(q_atan2(m_EdgePlane.Normal.x, m_EdgePlane.Normal.z) + WEDGE_PI); }

// Rebuilds the edge table from the collision triangles in stages: usable triangles, welded
// corners, shared sides, accepted edges, links and one ordered chain. It does not choose an edge:
// SelectNearestEdge must follow, because m_EdgeIndex and the other held-edge fields still describe
// the previous table. With bRecompute false, Position and Yaw are ignored and the probe point set
// beforehand is used.
qbool wemble::EdgeProbe(const vector3& Position, f32 Yaw, qbool bRecompute)
{
    qcontext Scope("wemble::EdgeProbe");
    m_bEdgeFound = 0;
    m_NumEdgeVerts = m_NumEdgeTris = m_NumEdges = 0;
    // After a jump or a deliberate release this delay keeps the same ledge from being caught again
    // at once. The table is already emptied by then, so no old edges remain to be selected.
    if (m_fEdgeRegrabDelay > 0.0f)
        return FALSE;
    const wemble_tuning& T = *m_pTuning;
    if (bRecompute)
        SetEdgeProbePoint(Position, Yaw);
    const f32 Range = T.m_fEdgeGrabRange;
    m_EdgeProbeBox.Min = m_vEdgeProbePoint - vector3(Range, Range, Range);
    m_EdgeProbeBox.Max = m_vEdgeProbePoint + vector3(Range, Range, Range);

    // 3. The triangles round the hands.
    g_CollisionMgr.GatherTriangles(&m_EdgeProbeBox, WEMBLE_EDGE_GATHER_ATTR);
    const s32 nGathered = std::clamp(g_CollisionMgr.m_NumGathered, 0, COLLISION_MAX_GATHER);
    if (nGathered == 0)
        return FALSE;

    // 4-5. Usable triangles with their corners and sides.
    guid LastGuid = 0;
    // The verdict is kept for a run of triangles with the same guid, so the object is looked up
    // once per run and not once per triangle.
    bool bLastUsable = false;
    for (s32 i = 0; i < nGathered && m_NumEdgeTris < WEMBLE_EDGE_MAX_TRIS; i++)
    {
        const collision_gather_tri& G = g_CollisionMgr.m_GatherTris[i];
        if (i == 0 || G.Guid != LastGuid)
        {
            LastGuid = G.Guid;
            bLastUsable = wedge_Usable(g_ObjMgr.LockObject(G.Guid));
        }
        if (!bLastUsable)
            continue;
        vector3 n = (G.V1 - G.V0).Cross(G.V2 - G.V0);
        // A triangle without area has no normal and cannot be sorted into floor or wall.
        if (!n.SafeNormalize())
            continue;
        // Bit 2 marks floor-like and bit 1 wall-like. Depending on how the two tuning limits
        // overlap, a slope between them gets both bits or neither; with neither it is dropped. The
        // wall test has no lower limit on the normal's height.
        s32 Kind = 0;
        if (n.y > T.m_fEdgeNormalMin)
            Kind |= 2;
        if (n.y < T.m_fEdgeNormalMax)
            Kind |= 1;
        if (Kind == 0)
            continue;
        const vector3* pCorner[3] = {&G.V0, &G.V1, &G.V2};
        s32 Index[3];
        bool bRoom = true;
        for (s32 k = 0; k < 3 && bRoom; k++)
        {
            Index[k] = -1;
            // Corners less than one unit apart are welded to the first one stored. Sides are later
            // compared by corner index, so without this, neighbouring triangles with slightly
            // different coordinates would not share a side.
            for (s32 v = 0; v < m_NumEdgeVerts && Index[k] < 0; v++)
                if ((m_EdgeVerts[v] - *pCorner[k]).LengthSquared() < 1.0f)
                    Index[k] = v;
            if (Index[k] < 0)
            {
                // When the corner table is full the whole triangle is skipped. Corners it has
                // already added stay in the table and can be matched by later triangles.
                if (m_NumEdgeVerts >= WEMBLE_EDGE_MAX_VERTS)
                    bRoom = false;
                else
                {
                    m_EdgeVerts[m_NumEdgeVerts] = *pCorner[k];
                    Index[k] = m_NumEdgeVerts++;
                }
            }
        }
        if (!bRoom)
            continue;
        const s32 t = m_NumEdgeTris++;
        wemble_edge_tri& Tri = m_EdgeTris[t];
        for (s32 k = 0; k < 3; k++)
            Tri.Corner[k] = Index[k];
        Tri.Normal = n;
        // With this D, Normal.Dot(P) + D is the signed distance of P from the triangle's plane,
        // positive on the side the normal points to. The convexity test relies on it.
        Tri.D = -n.Dot(G.V0);
        Tri.Centre = (G.V0 + G.V1 + G.V2) * 0.33333f;
        Tri.Kind = Kind;
        Tri.Guid = G.Guid;
        for (s32 k = 0; k < 3; k++)
        {
            // The smaller index goes first, so two triangles that run along the same side in
            // opposite directions find the same entry: 7 to 3 and 3 to 7 are both stored as (3,
            // 7).
            const s16 a = static_cast<s16>(std::min(Index[k], Index[(k + 1) % 3]));
            const s16 b = static_cast<s16>(std::max(Index[k], Index[(k + 1) % 3]));
            s32 e = -1;
            for (s32 j = 0; j < m_NumEdges && e < 0; j++)
                if (m_Edges[j].Corner[0] == a && m_Edges[j].Corner[1] == b)
                    e = j;
            if (e < 0)
            {
                if (m_NumEdges >= WEMBLE_EDGE_MAX_EDGES)
                    continue;
                e = m_NumEdges++;
                m_Edges[e] = wemble_edge{};
                m_Edges[e].Corner[0] = a;
                m_Edges[e].Corner[1] = b;
                m_Edges[e].Tri[0] = m_Edges[e].Tri[1] = -1;
            }
            wemble_edge& E = m_Edges[e];
            // A side records the first two triangles that use it; further ones are not entered.
            if (E.nTris < 2)
                E.Tri[E.nTris++] = static_cast<s16>(t);
        }
    }

    // 6. Accepted edges: floor meets wall at a convex side within reach.
    s32 nAccepted = 0;
    for (s32 e = 0; e < m_NumEdges; e++)
    {
        // E is a copy, and accepted edges are written back to the front of the same array.
        // nAccepted never passes e, so no unread entry is overwritten.
        wemble_edge E = m_Edges[e];
        // A side with a single triangle is an open border with no second face to form a ledge.
        if (E.nTris != 2)
            continue;
        const wemble_edge_tri& A = m_EdgeTris[E.Tri[0]];
        const wemble_edge_tri& B = m_EdgeTris[E.Tri[1]];
        // Between them the two triangles must supply both the floor and the wall bit, and their
        // normals must differ enough. The second test also turns down the diagonal between two
        // triangles of one flat face.
        if ((A.Kind | B.Kind) != 3 || A.Normal.Dot(B.Normal) > T.m_fEdgeFacingDot)
            continue;
        // Each triangle's centre must lie on or behind the other's plane. For a floor at height
        // 100, a wall hanging below it with its centre at 50 gives -50 and passes; a wall rising
        // from it with its centre at 150 gives +50 and is rejected.
        if (A.Normal.Dot(B.Centre) + A.D > 0.001f || B.Normal.Dot(A.Centre) + B.D > 0.001f)
            continue; // concave
        E.Start = m_EdgeVerts[E.Corner[0]];
        E.End = m_EdgeVerts[E.Corner[1]];
        E.Nearest = wedge_Nearest(E.Start, E.End, m_vEdgeProbePoint);
        E.NearestDist = (E.Nearest - m_vEdgeProbePoint).Length();
        if (E.NearestDist > Range)
            continue;
        // The edge plane's normal is horizontal and points out of the wall.
        vector3 n = vector3(0.0f, -100.0f, 0.0f).Cross(E.End - E.Start);
        // The cross product keeps only the edge's horizontal part, so a vertical edge, or one
        // whose corners were welded together, gives no normal and is skipped.
        if (!n.SafeNormalize())
            continue;
        const wemble_edge_tri& Wall = (A.Kind & 1) && !(A.Kind & 2) ? A : B;
        // Start and end are swapped along with the normal, so each edge runs the same way relative
        // to its wall: towards the side EdgeGrab_Advance treats as right. The corner indices must
        // be swapped too, since Link[0] belongs to the start and Link[1] to the end.
        if (n.Dot(Wall.Normal) < 0.0f)
        {
            n = -n;
            std::swap(E.Start, E.End);
            std::swap(E.Corner[0], E.Corner[1]);
        }
        E.PlaneNormal = n;
        E.PlaneD = -n.Dot(E.Start);
        E.Dir = E.End - E.Start;
        E.Length = E.Dir.Length();
        if (E.Length <= 0.0f)
            continue;
        E.Dir *= 1.0f / E.Length;
        // The edge belongs to the wall's object, which can differ from the one that supplies the
        // floor.
        E.Guid = Wall.Guid;
        m_Edges[nAccepted++] = E;
    }
    m_NumEdges = nAccepted;

    // 7. Links through shared corners.
    for (s32 e = 0; e < m_NumEdges; e++)
    {
        m_Edges[e].Link[0] = m_Edges[e].Link[1] = -1;
        m_Edges[e].nLinks = 0;
    }
    for (s32 i = 0; i < m_NumEdges; i++)
        for (s32 j = i + 1; j < m_NumEdges; j++)
        {
            wemble_edge& A = m_Edges[i];
            wemble_edge& B = m_Edges[j];
            // An edge has one link for each end, so the first match found for an end keeps it.
            if (A.nLinks >= 2 || B.nLinks >= 2)
                continue;
            for (s32 ca = 0; ca < 2; ca++)
                for (s32 cb = 0; cb < 2; cb++)
                    if (A.Corner[ca] == B.Corner[cb] && A.Link[ca] < 0 && B.Link[cb] < 0)
                    {
                        A.Link[ca] = static_cast<s16>(j);
                        B.Link[cb] = static_cast<s16>(i);
                        A.nLinks++;
                        B.nLinks++;
                    }
        }

    // 8. The chain from the first open start along the second links.
    s32 First = -1;
    // The chain starts at an edge with nothing linked to its start. If there is no such edge,
    // First stays -1, the chain is empty and the probe reports nothing.
    for (s32 e = 0; e < m_NumEdges && First < 0; e++)
        if (m_Edges[e].Link[0] < 0)
            First = e;
    s16 NewIndex[WEMBLE_EDGE_MAX_EDGES];
    for (s32 e = 0; e < m_NumEdges; e++)
        NewIndex[e] = -1;
    s32 Order[WEMBLE_EDGE_MAX_EDGES];
    s32 nChain = 0;
    // The NewIndex test ends the walk if the links lead back to an edge already taken.
    for (s32 e = First; e >= 0 && NewIndex[e] < 0; e = m_Edges[e].Link[1])
    {
        NewIndex[e] = static_cast<s16>(nChain);
        Order[nChain++] = e;
    }
    // The chain is built in a separate array because copying in place could overwrite edges that
    // have yet to be moved.
    wemble_edge Chain[WEMBLE_EDGE_MAX_EDGES];
    for (s32 k = 0; k < nChain; k++)
    {
        Chain[k] = m_Edges[Order[k]];
        // Links are translated to the new positions. A link to an edge that is not in the chain
        // becomes -1, so it acts as an open end.
        for (s16& L : Chain[k].Link)
            L = L >= 0 ? NewIndex[L] : static_cast<s16>(-1);
    }
    for (s32 k = 0; k < nChain; k++)
        m_Edges[k] = Chain[k];
    // Accepted edges that the walk did not reach are dropped here, and only this one chain can be
    // held or shimmied along.
    m_NumEdges = nChain;
    m_bEdgeFound = m_NumEdges > 0 ? 1 : 0;
    return m_bEdgeFound;
}

// Picks the edge of the last probed table nearest to Point and copies it into the held-edge
// fields, which the grab, shimmy and pull-up code read. It gathers no triangles itself. On failure
// only m_bEdgeFound is cleared; the other fields keep their old values.
qbool wemble::SelectNearestEdge(const vector3& Point)
{
    m_bEdgeFound = 0;
    s32 Best = -1;
    f32 BestDist = 0.0f;
    for (s32 e = 0; e < m_NumEdges; e++)
    {
        wemble_edge& E = m_Edges[e];
        E.Nearest = wedge_Nearest(E.Start, E.End, Point);
        E.NearestDist = (E.Nearest - Point).Length();
        // On equal distances the later edge in the chain wins, as happens at a corner shared by
        // two edges.
        if (E.NearestDist <= m_pTuning->m_fEdgeGrabRange && (Best < 0 || E.NearestDist <= BestDist))
        {
            Best = e;
            BestDist = E.NearestDist;
        }
    }
    if (Best < 0)
        return FALSE;
    const wemble_edge& E = m_Edges[Best];
    m_bEdgeFound = 1;
    m_vEdgeStart = E.Start;
    m_vEdgeEnd = E.End;
    m_vEdgeDir = E.Dir;
    m_fEdgeLength = E.Length;
    m_vEdgePoint = E.Nearest;
    m_EdgePlane.Normal = E.PlaneNormal;
    m_EdgePlane.D = E.PlaneD;
    m_EdgeGuid = E.Guid;
    m_EdgeIndex = Best;
    // The hands' place along the edge as a fraction from 0 at the start to 1 at the end;
    // MoveAlongEdge multiplies it by the length again.
    m_fEdgeParam = E.Length > 0.0f ? (E.Nearest - E.Start).Length() / E.Length : 0.0f;
    return TRUE;
}

// Probes from the current pose, then requires an edge in reach, a body turned to the wall and free
// space to hang in. Callers must go by the return value: m_bEdgeFound stays set when the facing or
// space test fails.
qbool wemble::CanGrabEdge()
{
    qcontext Scope("wemble::CanGrabEdge");
    if (!EdgeProbe(GetPosition(), m_AnimPlayer.m_Yaw, TRUE) || !SelectNearestEdge(m_vEdgeProbePoint))
        return FALSE;
    f32 s, c;
    q_sincos(m_AnimPlayer.m_Yaw, &s, &c);
    // Looking straight at the wall gives -1. The limit of 0.1 also admits a body turned slightly
    // past parallel, up to about 96 degrees away from the wall.
    if (vector3(s, 0.0f, c).Dot(m_EdgePlane.Normal) >= 0.1f)
        return FALSE; // not facing the wall
    // The hanging body must fit below the edge.
    const vector3 Hang = m_vEdgePoint - wedge_Turn(m_pTuning->m_vEdgeHangOffset, EdgeFacingYaw());
    const vector3 A = Hang + vector3(0.0f, 75.0f, 0.0f), B = Hang - vector3(0.0f, 25.0f, 0.0f);
    g_CollisionMgr.CylinderSetup(GetGuid(), &A, &B, 25.0f, 16.0f, 0x1800);
    g_CollisionMgr.IgnoreObject(GetGuid());
    // One hit is enough to refuse the grab, so no more are collected.
    g_CollisionMgr.SetMaxCollisions(1);
    g_CollisionMgr.CheckCollisions();
    return g_CollisionMgr.GetNumCollisions() == 0 ? TRUE : FALSE;
}

//------------------------------------------------------------------ moving along the chain

void wemble::EdgeGrab_HandleMove(vector3& Position, vector3& Displacement, s32 Mode)
{
    qcontext Scope("wemble::EdgeGrab_HandleMove");
    if (Displacement.LengthSquared() < 0.0001f)
        return;
    const vector3 From = Position;
    // Cleared first, so that a guid found afterwards must come from this move and not from an
    // earlier one.
    m_LastHitGuid = 0;
    HandleMove(Position, Displacement, 0.0f, -1.0f, Mode, Mode != 0, TRUE);
    // A side wall across the edge (its normal not along the edge plane's)
    // stops the move at once.
    if (m_LastHitGuid && std::fabs(m_LastHitPlane.Normal.Dot(m_EdgePlane.Normal)) < 0.6119f)
    {
        Position = From;
        Displacement = vector3(0.0f, 0.0f, 0.0f);
        return;
    }
    // The caller gets back the distance really travelled, which MoveAlongEdge then uses to advance
    // the hands.
    Displacement = Position - From;
}

// The body is moved through collision first, and only the displacement that survives is walked
// along the chain. HandPoint and Displacement are both updated. It needs a table from EdgeProbe
// and returns FALSE if no edge is in reach before or after the move.
qbool wemble::MoveAlongEdge(vector3& HandPoint, vector3& Displacement)
{
    if (!SelectNearestEdge(HandPoint))
        return FALSE;
    const vector3 Offset = wedge_Turn(m_pTuning->m_vEdgeHangOffset, EdgeFacingYaw());
    vector3 Body = HandPoint - Offset;
    EdgeGrab_HandleMove(Body, Displacement, 0);
    HandPoint = Body + Offset;

    // The hands walk the chain by the move's part along the edge.
    s32 e = m_EdgeIndex;
    // Positive d goes towards the edge's end, negative towards its start; any part of the move
    // across the edge is discarded.
    f32 d = Displacement.Dot(m_vEdgeDir);
    f32 s = m_fEdgeParam * m_fEdgeLength;
    // What is left over at a corner carries on along the next edge. On an edge of length 100 with
    // s = 90 and d = 30, s2 is 120, so the next edge is entered at 0 with d = 20. Guard limits the
    // number of edges crossed in one step.
    for (s32 Guard = 0; std::fabs(d) > 0.01f && e >= 0 && e < m_NumEdges && Guard < WEMBLE_EDGE_MAX_EDGES; Guard++)
    {
        const wemble_edge& E = m_Edges[e];
        const f32 s2 = s + d;
        if (s2 >= 0.0f && s2 <= E.Length)
        {
            s = s2;
            break;
        }
        if (s2 > E.Length)
        {
            // An open end stops the hands at the corner and the rest of the move is lost.
            if (E.Link[1] < 0)
            {
                s = E.Length;
                break;
            }
            d = s2 - E.Length;
            e = E.Link[1];
            s = 0.0f;
        }
        else
        {
            if (E.Link[0] < 0)
            {
                s = 0.0f;
                break;
            }
            // Here s2 is the negative remainder: from s = 10 with d = -25, 15 units are still to
            // go, counted back from the previous edge's end.
            d = s2;
            e = E.Link[0];
            s = m_Edges[e].Length;
        }
    }
    // The hands are put exactly on the edge, so sideways or vertical drift from the collision move
    // does not build up.
    if (e >= 0 && e < m_NumEdges)
        HandPoint = m_Edges[e].Start + m_Edges[e].Dir * s;
    // Selecting again updates the plane after a corner was passed, which lets the caller turn the
    // body to the new wall.
    return SelectNearestEdge(HandPoint);
}

void wemble::Nav_EdgeGrab()
{
    vector3 D = RootMotionStep(TRUE);
    // Without stick input the animation must not carry the player along, but the hands are still
    // fitted to the edge below.
    if (m_Input.MoveMagnitude < 0.1f)
        D = vector3(0.0f, 0.0f, 0.0f);
    const vector3 Before = GetPosition();
    SetEdgeProbePoint(Before, m_AnimPlayer.m_Yaw);
    vector3 Q = m_vEdgeProbePoint;
    // With no edge in reach the body stays where it is; EdgeGrab_Advance decides whether to drop.
    if (!MoveAlongEdge(Q, D))
        return;
    const f32 e = EdgeFacingYaw();
    // The body is placed back from the hands using the new edge's yaw, so it swings round a corner
    // while the hands stay on the ledge.
    const vector3 H = Q - wedge_Turn(m_pTuning->m_vEdgeHangOffset, e);
    Move(H, FALSE);
    m_vVelocity = (H - Before) * (1.0f / m_fDeltaTime);
    if (m_bEdgeFound)
        m_AnimPlayer.SetRotation(m_AnimPlayer.m_Pitch, e, m_AnimPlayer.m_Roll);
}

// Root motion carried along with the object that holds the edge.
void wemble::Nav_EdgeMount()
{
    const vector3 D = RootMotionStep(TRUE);
    Move(GetPosition() + D, FALSE);
    TurnTowardsFacing();
}

//------------------------------------------------------------------ EDGE_GRAB

void wemble::EdgeGrab_Enter()
{
    FadeGlinderLight(); // the hands are busy: the sword's light goes
    m_vMoveVelocity = vector3(0.0f, 0.0f, 0.0f);
    m_fTurnSpeed = 100000.0f;
    // The chase camera stops correcting round obstacles while the player hangs.
    const wemble_world& W = wembleworld_Get();
    // The hook's answer is kept as the note for EdgeGrab_Exit, which turns the correction back on
    // only if this is non-zero.
    m_bEdgeCameraCorrection = W.SetCameraCorrection ? W.SetCameraCorrection(FALSE) : FALSE;
    m_fMoveSpeedScale = 1.0f;
    PlayAnim("EDGE_IDLE", m_OldStates[0] == STATE_EDGE_MOUNT ? 0.25f : 0.0f, TRUE);
    m_AnimPlayer.m_RootOffset = m_pTuning->m_vPullUpOffset;
    m_AnimPlayer.SetDirty();
    SetNextState(NAV_EDGE_GRAB);
    SetEdgeProbePoint(GetPosition(), m_AnimPlayer.m_Yaw);
    // Selects from the table left by the last probe, so the state must be entered after an
    // EdgeProbe near this position.
    SelectNearestEdge(m_vEdgeProbePoint);
}

// Clears the hanging root offset before the change, so the next state does not start with the body
// shifted. Line is the caller's, so State_ChangeTo receives the place where the decision was made.
void wemble::EdgeLeave(s32 State, s32 Line)
{
    m_AnimPlayer.m_RootOffset = vector3(0.0f, 0.0f, 0.0f);
    m_AnimPlayer.SetDirty();
    State_ChangeTo(State, __FILE__, Line);
}

// Probes afresh, then tests the ways out in a fixed order: ground, lost edge, pull-up, climbing
// down onto the wall, jump, release. Shimmying comes last, and the first exit that applies ends
// the step.
void wemble::EdgeGrab_Advance()
{
    const wemble_tuning& T = *m_pTuning;
    const wemble_input& In = m_Input;
    EdgeProbe(GetPosition(), m_AnimPlayer.m_Yaw, TRUE);
    const qbool bFound = m_bEdgeFound;
    if (bFound)
        SelectNearestEdge(m_vEdgeProbePoint);
    vector3 G;
    plane Plane;
    // Tested before the lost edge, so a player whose feet are within 4 units of the ground goes to
    // idle and not into a drop.
    if (FindGroundBelow(&G, &Plane) && GetPosition().y - G.y < 4.0f)
        return EdgeLeave(STATE_IDLE, __LINE__);
    if (!bFound)
        return EdgeLeave(STATE_EDGE_DROP_OFF, __LINE__);
    f32 MoveX = In.MoveX;
    // On the keyboard, sideways input counts only while a strafe key is held.
    if (In.KeyboardMove && !In.StrafeLeftKeyHeld && !In.StrafeRightKeyHeld)
        MoveX = 0.0f;
    f32 s, c;
    q_sincos(m_AnimPlayer.m_Yaw, &s, &c);
    const vector3 f(s, 0.0f, c);
    if (In.MoveMagnitude != 0.0f && m_fStateTime > 0.5f)
    {
        // Keys give no graded push, so forward is set one above the threshold and passes for sure.
        // A stick is measured by how far it points along the facing.
        const f32 p = In.KeyboardMove ? (In.MoveY > 0.0f ? T.m_fEdgePullUpStick + 1.0f : 0.0f) : f.Dot(In.MoveDir);
        if (p > T.m_fEdgePullUpStick)
        {
            if (HasPullUpRoom())
                return EdgeLeave(STATE_EDGE_PULLUP, __LINE__);
            // Without room above, the step ends here, so jumping, releasing and shimmying are not
            // looked at while the push continues.
            return;
        }
    }
    if (m_fStateTime > 0.5f && In.MoveDigitalY < 0.0f && In.MoveY < -0.25f)
    {
        plane Wall;
        vector3 WallPoint;
        if (ProbeWall(GetPosition(), m_AnimPlayer.m_Yaw, T.m_fNavProbeDistance, T.m_fNavProbeHeight, &Wall, &WallPoint))
            return EdgeLeave(STATE_CLIMB_WALL, __LINE__);
    }
    if (In.JumpPressed)
    {
        // EdgeProbe finds nothing while this is above zero, which gives the player time to get
        // clear of the ledge.
        m_fEdgeRegrabDelay = 0.5f;
        const f32 Back = q_ModAngle(m_AnimPlayer.m_Yaw + WEDGE_PI);
        m_AnimPlayer.SetRotation(m_AnimPlayer.m_Pitch, Back, m_AnimPlayer.m_Roll);
        f32 bs, bc;
        q_sincos(Back, &bs, &bc);
        m_vVelocity = vector3(bs, 0.0f, bc) * T.m_fClimbSideSpeed;
        return EdgeLeave(STATE_JUMP, __LINE__);
    }
    if (In.UsePressed)
    {
        // Letting go keeps the hanging root offset: the drop eases it out.
        m_vVelocity = vector3(0.0f, 0.0f, 0.0f);
        m_fEdgeRegrabDelay = 0.5f;
        WEMBLE_CHANGE_STATE(this, STATE_EDGE_DROP_OFF);
        return;
    }
    // Shimmy.
    f32 q = 0.0f;
    if (In.MoveMagnitude != 0.0f)
    {
        if (In.KeyboardMove)
            q = MoveX > 0.0f ? T.m_fEdgeShimmyStick + 1.0f : (MoveX < 0.0f ? -(T.m_fEdgeShimmyStick + 1.0f) : 0.0f);
        else
        {
            // The direction to the right of the facing: for f = (0, 0, 1) it is (-1, 0, 0), which
            // is also the way an edge runs from start to end.
            vector3 r(-f.z, 0.0f, f.x);
            r.SafeNormalize();
            q = r.Dot(In.MoveDir);
        }
    }
    if (q > T.m_fEdgeShimmyStick || q < -T.m_fEdgeShimmyStick)
    {
        PlayAnim(q > 0.0f ? "EDGE_RIGHT" : "EDGE_LEFT", 0.125f, TRUE);
        m_fMoveSpeedScale = In.MoveMagnitude * 1.2f;
    }
    else if (!(IsAnimPlaying("edge_mount_easy") && !IsAnimFinished()))
    {
        m_fMoveSpeedScale = 1.0f;
        PlayAnim("EDGE_IDLE", 0.125f, TRUE);
    }
    m_AnimPlayer.m_RootOffset = T.m_vPullUpOffset;
    m_AnimPlayer.SetDirty();
}

void wemble::EdgeGrab_Exit()
{
    const wemble_world& W = wembleworld_Get();
    if (m_bEdgeCameraCorrection && W.SetCameraCorrection)
        W.SetCameraCorrection(TRUE);
    m_bEdgeCameraCorrection = 0;
    m_AnimPlayer.m_Pitch = 0.0f;
    m_AnimPlayer.SetDirty();
    // Only the flag is cleared. m_vEdgePoint must survive, because EdgePullup_Advance reads the
    // ledge height from it.
    m_bEdgeFound = 0;
}

//------------------------------------------------------------------ EDGE_PULLUP

void wemble::EdgePullup_Enter()
{
    PlayAnim("EDGE_PULLUP", 0.125f, TRUE);
    m_AnimPlayer.m_RootOffset = m_pTuning->m_vPullUpOffset;
    m_AnimPlayer.SetDirty();
    m_vMoveVelocity = vector3(0.0f, 0.0f, 0.0f);
    m_fTurnSpeed = 0.0f;
    SetNextState(NAV_PULLUP);
}

void wemble::EdgePullup_Advance()
{
    const anim_track_controller& B = m_AnimPlayer.m_BaseLayer;
    // Progress through the animation: with 32 frames, frame 18 gives 18 / 30 = 0.6. A missing or
    // very short animation counts as finished, so the state cannot get stuck.
    const f32 h = (B.m_iAnim >= 0 && B.m_nFrames > 2) ? B.m_Frame / static_cast<f32>(B.m_nFrames - 2) : 1.0f;
    // The root offset moves from the hanging offset to the last frame's root height.
    f32 K = 0.0f;
    anim_group* pGroup = m_AnimPlayer.GetAnimGroup();
    if (const anim_info* pInfo = pGroup ? pGroup->GetAnim(B.m_iAnim) : nullptr; pInfo && pInfo->nFrames > 0)
    {
        anim_key Key;
        anim_keys::GetRawKey(pGroup, pInfo, pInfo->nFrames - 1, 0, Key);
        K = Key.Translation.y;
    }
    const vector3& O = m_pTuning->m_vPullUpOffset;
    const f32 hc = std::min(h, 1.0f);
    // At progress 0 this is the hanging offset, at 1 it is (0, K, 0). With O.y = 50 and K = 10,
    // halfway gives a height of 30.
    m_AnimPlayer.m_RootOffset = vector3(O.x * (1.0f - hc), O.y + hc * (K - O.y), O.z * (1.0f - hc));
    m_AnimPlayer.SetDirty();
    if (h > 0.6f)
    {
        // The body ends standing on the ledge ahead when the animation itself did not lift it there.
        f32 s, c;
        q_sincos(m_AnimPlayer.m_Yaw, &s, &c);
        const vector3 P = GetPosition();
        const vector3 Top(P.x + s * 60.0f, m_vEdgePoint.y + 40.0f, P.z + c * 60.0f);
        vector3 G;
        plane Plane;
        // The body is moved only if it is still more than a unit below the ledge and the ground
        // found is higher than it is, so a lift already made is not repeated.
        if (GetPosition().y < m_vEdgePoint.y - 1.0f && FindGround(Top, FALSE, &G, &Plane) && G.y > GetPosition().y)
            Move(G + vector3(0.0f, 1.0f, 0.0f), FALSE);
        WEMBLE_CHANGE_STATE(this, m_Input.MoveMagnitude > m_pTuning->m_fStickDeadZone ? STATE_RUN : STATE_IDLE);
    }
}

void wemble::EdgePullup_Exit()
{
    m_AnimPlayer.m_RootOffset = vector3(0.0f, 0.0f, 0.0f);
    m_AnimPlayer.m_Pitch = 0.0f;
    m_AnimPlayer.SetDirty();
    m_EdgeGuid = 0;
    SetYaw(m_AnimPlayer.m_Yaw);
}

//------------------------------------------------------------------ EDGE_DROP_OFF

void wemble::EdgeDropOff_Enter()
{
    SetNextState(NAV_FALL);
    m_vStateVelocity = vector3(0.0f, 0.0f, 0.0f);
    m_vVelocity = vector3(0.0f, 0.0f, 0.0f);
    // The fall is measured from the height where the ledge was let go.
    m_fFallStartY = m_fFallRefY = GetPosition().y;
}

void wemble::EdgeDropOff_Advance()
{
    vector3 G;
    plane Plane;
    const bool bGround = FindGroundBelow(&G, &Plane);
    // The deadly-ground check comes before landing, so it can take over the state first.
    if (bGround && StandOnDeathCheck())
        return;
    if (bGround && GetPosition().y - G.y <= m_pTuning->m_fStepHeight)
    {
        WEMBLE_CHANGE_STATE(this, STATE_LAND);
        return;
    }
    // The offset shrinks by a fixed factor each step: a length of 50 falls below 1 after 8 steps,
    // and then the real fall begins. If EdgeLeave has already cleared it, the change comes on the
    // first step.
    m_AnimPlayer.m_RootOffset *= 0.6f;
    m_AnimPlayer.SetDirty();
    if (m_AnimPlayer.m_RootOffset.LengthSquared() < 1.0f)
    {
        m_AnimPlayer.m_RootOffset = vector3(0.0f, 0.0f, 0.0f);
        WEMBLE_CHANGE_STATE(this, STATE_FALL);
    }
}

//------------------------------------------------------------------ EDGE_MOUNT

void wemble::EdgeMount_Enter()
{
    PlayAnim("idle_no_weapon", 0.125f);
    m_vMoveVelocity = vector3(0.0f, 0.0f, 0.0f);
    SetNextState(NAV_EDGE_MOUNT);
    m_fTurnSpeed = 1.5f * m_pTuning->m_fRunTurnSpeed;
    // The point lies 29 units ahead at the body's own height, not at the hanging hands, so the
    // probe is called with bRecompute false to keep it.
    m_vEdgeProbePoint = GetPosition() + wedge_Turn(vector3(0.0f, 0.0f, 29.0f), m_AnimPlayer.m_Yaw);
    // If no edge is found, the facing yaw keeps its earlier value and the turn goes towards that.
    if (EdgeProbe(GetPosition(), m_AnimPlayer.m_Yaw, FALSE) && SelectNearestEdge(m_vEdgeProbePoint))
        m_fFacingYaw = EdgeFacingYaw();
    m_bEdgeMounted = 0;
}

void wemble::EdgeMount_Advance()
{
    EdgeProbe(GetPosition(), m_AnimPlayer.m_Yaw, TRUE);
    const qbool bMounting = IsAnimPlaying("edge_mount_above");
    // The mount starts once the body is within 10 degrees (0.1745 radians) of the wall direction;
    // the small remainder is then snapped away.
    if (!bMounting && std::fabs(q_MinAngleDiff(m_fFacingYaw, m_AnimPlayer.m_Yaw)) < 0.17453294f)
    {
        SetYaw(m_fFacingYaw);
        PlayAnim("edge_mount_above", 0.0f, TRUE);
        m_fMoveSpeedScale = 1.0f;
        m_AnimPlayer.m_RootOffset = vector3(0.0f, 25.0f, 0.0f);
        m_AnimPlayer.SetDirty();
        m_bEdgeMounted = 1;
        return;
    }
    if (bMounting && IsAnimFinished())
    {
        // EdgeGrab_Enter selects without gathering, so the table has to match the position where
        // the animation ended.
        EdgeProbe(GetPosition(), m_AnimPlayer.m_Yaw, TRUE);
        WEMBLE_CHANGE_STATE(this, STATE_EDGE_GRAB);
    }
}

void wemble::EdgeMount_Exit()
{
    m_AnimPlayer.m_RootOffset = vector3(0.0f, 0.0f, 0.0f);
    m_bEdgeMounted = 0;
    m_AnimPlayer.SetDirty();
}
