// Character movement: the ground search under a character, the five-pass
// collide-and-slide move of its cylinder (creases, the steep-wall tangent and
// the blocked flag), climbing low steps, and pushing characters out of each
// other's personal space.
#include "Support/Characters/Character/Character.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "q_context.h"

#include <algorithm>
#include <cmath>

// Runs one cylinder sweep of the character (its own GUID ignored) and gives
// the number of hits, at most CHARACTER_MAX_HITS, sorted by time. With
// bFilter the geometry filter takes Filter: cached geometry whose collision
// classes share no bit with it is ignored (without it, the set-up's classes 3).
static s32 chr_Sweep(CharacterObject* pChar, const vector3& Start, const vector3& End, f32 Height, f32 Radius, u32 Mask,
                     bool bFilter, u32 Filter)
{
    g_CollisionMgr.CylinderSetup(pChar->GetGuid(), &Start, &End, Height, Radius, Mask);
    if (bFilter)
        g_CollisionMgr.UsePolyCache(Filter);
    g_CollisionMgr.IgnoreObject(pChar->GetGuid());
    g_CollisionMgr.SetMaxCollisions(CHARACTER_MAX_HITS);
    g_CollisionMgr.CheckCollisions();
    // The records belong to the latest sweep only, so a caller copies what it needs before it
    // sweeps again.
    return g_CollisionMgr.GetNumCollisions();
}

// Sweeps the character's cylinder from 10 above Pos to 50 below it and keeps the first walkable
// hit and the first steep one. With bPreferWalkable a steep hit alone is no ground. A miss returns
// FALSE but still fills pOut and pPlane, with the sweep's end and a level plane through it.
qbool CharacterObject::FindGround(const vector3& Pos, qbool bPreferWalkable, vector3* pOut, plane* pPlane)
{
    qcontext Scope("Character::FindGround");
    m_GroundGuid = 0;
    m_GroundSurface = CHARACTER_NO_SURFACE;
    m_GroundFlags = 0;

    const vector3 Start(Pos.x, Pos.y + 10.0f, Pos.z);
    const vector3 End(Pos.x, Pos.y - 50.0f, Pos.z);
    const bbox& Box = GetBBox();
    // The start is raised by 10, so the cylinder gives up 10 of the box's height: a box 100 high
    // sweeps 90. Flat boxes still sweep at least 10.
    f32 Height = std::max(Box.Max.y - Box.Min.y - 10.0f, 10.0f);
    s32 n = chr_Sweep(this, Start, End, Height, m_CollRadius, CHARACTER_GROUND_MASK, g_CharacterGroundFilter != FALSE,
                      GetFilterMask());

    s32 W = -1, S = -1;
    for (s32 i = 0; i < n; i++)
    {
        const collision_record& R = g_CollisionMgr.GetRecord(i);
        f32 ny = R.Plane.Normal.y;
        // Walls and ceilings cannot carry the character.
        if (ny < 0.02f)
            continue;
        if (ny >= m_MinGroundNormalY)
        {
            // Hits come sorted by time, so the first index of each sort is the earliest contact.
            if (W < 0)
                W = i;
        }
        else if (S < 0)
            S = i;
    }

    // The sweep is 60 long, so 1/60 of its time is one unit of height. Walkable ground wins unless
    // it lies a unit or more below the steep hit: steep at 0.50 and walkable at 0.51 picks the
    // walkable one, walkable at 0.53 picks the steep one.
    s32 Choice;
    if (bPreferWalkable)
        Choice = W;
    else if (W < 0)
        Choice = S;
    else if (S < 0)
        Choice = W;
    else
        Choice = (g_CollisionMgr.GetRecord(W).Time - g_CollisionMgr.GetRecord(S).Time < 1.0f / 60.0f) ? W : S;

    // A flagged steep surface within 8 of the walkable contact's height replaces it, even when
    // walkable ground is preferred.
    if (Choice >= 0 && Choice == W && S >= 0)
    {
        const collision_record& RS = g_CollisionMgr.GetRecord(S);
        const collision_record& RW = g_CollisionMgr.GetRecord(W);
        if (std::fabs(RS.Point.y - RW.Point.y) < 8.0f &&
            (g_CollisionMgr.GetSurfaceFlags(&RS.Guid, RS.Key) & CHARACTER_SURFACE_FLAGGED))
            Choice = S;
    }

    if (Choice >= 0)
    {
        const collision_record& R = g_CollisionMgr.GetRecord(Choice);
        // Stops 0.1 units short of the contact, so the next sweep does not start in touch with it.
        // A hit at time 0.5 puts the character 29.9 below the start, at Pos.y - 19.9.
        f32 s = std::max(R.Time - 0.1f / 60.0f, 0.0f);
        vector3 Q = Start + (End - Start) * s;
        guid Hit = R.Guid;
        u32 Key = R.Key;
        plane Plane = R.Plane;
        if (pOut)
            *pOut = Q;
        if (pPlane)
            *pPlane = Plane;
        m_GroundGuid = Hit;
        m_GroundSurface = g_CollisionMgr.GetSurfaceMaterial(&Hit, Key);
        m_GroundFlags = g_CollisionMgr.GetSurfaceFlags(&Hit, Key);
        m_GroundPlane = Plane;
        return TRUE;
    }

    plane Flat;
    Flat.Normal = vector3(0.0f, 1.0f, 0.0f);
    Flat.D = -End.y;
    if (pOut)
        *pOut = End;
    if (pPlane)
        *pPlane = Flat;
    // The plane is kept on a miss too, so m_GroundGuid, still 0 here, is what tells that there is
    // no ground.
    m_GroundPlane = Flat;
    return FALSE;
}

// Each pass sweeps what is left of D, moves up to the first contact and turns the rest along the
// surface, less the Damping share. Motion left after the fifth pass is dropped.
void CharacterObject::HandleMove(vector3& Pos, vector3 D, f32 Damping, f32 SlopeLimit, s32 Kind, qbool bPersonalSpace,
                                 qbool bStepOver)
{
    qcontext Scope("Character::HandleMove");
    m_LastHitGuid = 0;
    // A move shorter than 0.01 ends here, before the personal-space push as well.
    if (D.LengthSquared() < 0.0001f)
        return;

    const u32 Mask = character_MoveMask(Kind);
    const u32 Filter = GetFilterMask();
    const u32 StepFilter = bStepOver ? Filter : 0;
    const bool bFilter = g_CharacterGroundFilter != FALSE;
    vector3 N1(0.0f, 0.0f, 0.0f);

    for (s32 Pass = 1; Pass <= 5; Pass++)
    {
        vector3 Start = Pos;
        f32 L = D.Length();
        vector3 End = Pos + D;
        // Written as a negated test so that a length that is not a number ends the loop too.
        if (!(L >= 0.1f))
            break;

        if (chr_Sweep(this, Start, End, m_CollHeight, m_CollRadius, Mask, bFilter, Filter) == 0)
        {
            Pos = End;
            break;
        }

        const collision_record& R = g_CollisionMgr.GetRecord(0);
        m_LastHitGuid = R.Guid;
        m_LastHitPlane = R.Plane;
        guid HitGuid = R.Guid;
        u32 HitKey = R.Key;
        // Copied, not referenced: the step-over below runs its own sweeps and replaces the
        // records, while this plane is still needed afterwards.
        const plane P = R.Plane2;
        // Keeps m_ContactSkin units away from the surface. With L 20, a skin of 1 and a hit at
        // 0.5, t is 0.45: the character moves 9 and 11 remain.
        f32 t = std::max(R.Time - m_ContactSkin / L, 0.0f);
        qbool bFlagged = (g_CollisionMgr.GetSurfaceFlags(&HitGuid, HitKey) & CHARACTER_SURFACE_FLAGGED) ? TRUE : FALSE;

        // Only a steep surface met in the first tenth of the move is tried as a step. The result
        // can be ignored, since Pos is set to the contact position when the step fails.
        if (bStepOver && t < 0.1f && P.Normal.y < 0.7f)
            HandleMoveStepOver(Pos, D, t, StepFilter, Mask);
        else
            Pos += D * t;

        D *= (1.0f - t);

        // N1 is the previous pass's normal. When the two normals do not lean the same way, sliding
        // along one plane could lead back into the other.
        if (Pass >= 2 && N1.Dot(P.Normal) <= 0.0f)
        {
            // A crease: keep only the motion along the line where the two planes meet.
            vector3 c = N1.Cross(P.Normal);
            f32 cl = c.Length();
            // Directly opposed planes have no common line; the zero vector stops the motion and
            // the next pass ends the loop.
            if (cl > 0.0f && std::isfinite(1.0f / cl))
                c *= 1.0f / cl;
            else
                c = vector3(0.0f, 0.0f, 0.0f);
            D = c * c.Dot(D) * (1.0f - Damping);
            N1 = P.Normal;
            continue;
        }

        if (Pass == 1)
            m_MoveFlags &= ~CHARACTER_MOVE_BLOCKED;
        N1 = P.Normal;
        f32 Before = D.Length();
        // Takes out the part of the motion that runs along the normal.
        D = D - P.Normal * D.Dot(P.Normal);
        if (P.Normal.y > SlopeLimit || D.y < 0.0f || bFlagged)
        {
            D *= (1.0f - Damping);
        }
        else
        {
            // A steep wall while moving up: slide only horizontally along it.
            vector3 T(-P.Normal.z, 0.0f, P.Normal.x);
            D = T * T.Dot(D) * (1.0f - Damping);
            D.y = 0.0f;
            // Only a first-pass contact with no room to advance can count as blocked.
            if (Pass == 1 && t == 0.0f && Before > 0.0f && D.LengthSquared() / Before < 0.25f)
                m_MoveFlags |= CHARACTER_MOVE_BLOCKED;
        }
    }

    // Done last, on the final position. The pushes call HandleMove with bPersonalSpace FALSE,
    // which keeps the two from calling each other endlessly.
    if (bPersonalSpace && AcceptsPush(0))
        SolvePersonalSpace(Pos);
}

// Tries the step as three sweeps: up 25, across by the whole horizontal part of D, down 25. Record
// 0 must still be the hit of the caller's sweep. Pos is written either way.
qbool CharacterObject::HandleMoveStepOver(vector3& Pos, const vector3& D, f32 T, u32 FilterMask, u32 Mask)
{
    qcontext Scope("Character::HandleMoveStepOver");
    const vector3 P = Pos + D * T;
    const collision_record& Hit = g_CollisionMgr.GetRecord(0);
    // A contact 25 or more above the character's position is too high to climb, so no sweep is
    // spent on it.
    if (Hit.Point.y >= P.y + 25.0f)
    {
        Pos = P;
        return FALSE;
    }

    const vector3 Offsets[3] = {vector3(0.0f, 25.0f, 0.0f), vector3(D.x, 0.0f, D.z), vector3(0.0f, -25.0f, 0.0f)};
    vector3 c = Pos;
    s32 FirstHit = -1;
    f32 HitTime = 0.0f, HitNormalY = 0.0f;
    for (s32 i = 0; i < 3; i++)
    {
        if (chr_Sweep(this, c, c + Offsets[i], m_CollHeight, m_CollRadius, Mask, true, FilterMask) > 0)
        {
            FirstHit = i;
            HitTime = g_CollisionMgr.GetRecord(0).Time;
            HitNormalY = g_CollisionMgr.GetRecord(0).Plane.Normal.y;
            break;
        }
        c += Offsets[i];
    }

    // The first two sweeps must be free and the third must land on something not too steep. A free
    // third sweep means there is no floor to stand on, and is refused as well.
    if (FirstHit == 2 && HitNormalY > 0.4f)
    {
        // With a skin of 1 and a hit at 0.6, s is 0.56: the character comes down 14 of the 25 and
        // has climbed 11.
        f32 s = std::max(HitTime - m_ContactSkin / 25.0f, 0.0f);
        Pos = c + vector3(0.0f, -25.0f * s, 0.0f);
        return TRUE;
    }
    Pos = P;
    return FALSE;
}

// Handles the candidates one after another, each push starting from the Pos the previous one left.
// m_PersonalSpaceGuid ends as the last character pushed away from, or 0.
void CharacterObject::SolvePersonalSpace(vector3& Pos)
{
    qcontext Scope("CharacterObject::SolvePersonalSpace");
    m_PersonalSpaceGuid = 0;
    const vector3 o = GetPosition();
    const bbox& MyBox = GetBBox();
    bbox Query;
    Query.Min = vector3(o.x - 200.0f, o.y - 300.0f, o.z - 200.0f);
    Query.Max = vector3(o.x + 200.0f, o.y + (MyBox.Max.y - MyBox.Min.y), o.z + 200.0f);

    // Candidates: the player, then every NPC (in a list kept between calls,
    // as every moving character looks through them all each step; a call
    // made from a push below would take a list of its own).
    static std::vector<CharacterObject*> s_Candidates;
    static bool s_bInUse = false;
    std::vector<CharacterObject*> Own;
    std::vector<CharacterObject*>& Candidates = s_bInUse ? Own : s_Candidates;
    // Noted before the flag is set, so only the call that took the shared list gives it back. A
    // return added before that point would leave the flag set for good.
    const bool bShared = !s_bInUse;
    s_bInUse = true;
    Candidates.clear();
    if (object* pPlayer = g_ObjMgr.LockObject(GetPlayerGuid()))
        if (pPlayer->IsCharacter())
            Candidates.push_back(static_cast<CharacterObject*>(pPlayer));
    s32 Depth = g_ObjMgr.StartTypeLoop(NPC_TYPE_ID);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0; Slot = g_ObjMgr.GetNextInTypeLoop())
    {
        object* p = g_ObjMgr.GetObjectBySlot(Slot, TRUE);
        if (p && p->IsCharacter())
            Candidates.push_back(static_cast<CharacterObject*>(p));
    }
    g_ObjMgr.EndTypeLoop(Depth);

    for (CharacterObject* e : Candidates)
    {
        // The distance first: most candidates stand far away, and the tests
        // below ask the candidate's own code.
        const vector3 q = e->GetPosition();
        vector3 v(Pos.x - q.x, 0.0f, Pos.z - q.z);
        f32 r2 = v.x * v.x + v.z * v.z;
        f32 R = e->m_PersonalSpace + m_PersonalSpace;
        if (!(r2 < R * R))
            continue;
        if (e == this || e->GetGuid() == GetGuid() || !e->IsActive())
            continue;
        if (!e->IsAlive(TRUE) || !e->AcceptsPush(GetType()))
            continue;
        const bbox& EBox = e->GetBBox();
        if (EBox.Max.y < MyBox.Min.y || EBox.Min.y > MyBox.Max.y || !coll_BoxesOverlap(EBox, Query))
            continue;
        m_PersonalSpaceGuid = e->GetGuid();
        f32 r = std::sqrt(r2);
        // Stretches v to the overlap: with two spaces of 30 and a distance of 40, v becomes 20
        // long. At distance 0 there is no direction, so no push.
        if (r > 0.0f)
            v *= (R - r) / r;
        else
            v = vector3(0.0f, 0.0f, 0.0f);
        // A slope limit of -1 keeps the push out of the steep-wall case. The call also resets
        // m_LastHitGuid, which then tells of the push and not of the move before it.
        HandleMove(Pos, v, 0.0f, -1.0f, 0, FALSE, TRUE);
    }
    if (bShared)
        s_bInUse = false;
}
