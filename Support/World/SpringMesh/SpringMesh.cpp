// The spring mesh's step: forces, Verlet integration and relaxation passes.
#include "Support/World/SpringMesh/SpringMesh.h"

#include <cstring>
#include <new>

// Simulates points joined by distance constraints. Init allocates both arrays, the setters fill
// them, and each Advance first integrates the points from gravity and the forces gathered by
// AddForce, then runs passes that pull constrained pairs towards their rest length. Speed is not
// stored: it is the difference between a point's Position and Previous, so whatever changes one
// without the other changes the speed.
spring_mesh::spring_mesh()
    : m_Step(0.0f), m_Gravity(0, 0, 0), m_nPoints(0), m_pPoints(nullptr), m_nConstraints(0), m_pConstraints(nullptr),
      m_bInertia(TRUE)
{
}

spring_mesh::~spring_mesh() { Kill(); }

void spring_mesh::Init(s32 nPoints, s32 nConstraints)
{
    // The old arrays go first, so calling Init again discards all points and constraints.
    Kill();
    if (nPoints < 0)
        nPoints = 0;
    if (nConstraints < 0)
        nConstraints = 0;
    if (nPoints > 0)
    {
        m_pPoints = new (std::nothrow) spring_point[nPoints];
        if (m_pPoints)
        {
            std::memset(static_cast<void*>(m_pPoints), 0, sizeof(spring_point) * static_cast<size_t>(nPoints));
            // The count is set only once the allocation has succeeded. After a failure it stays 0
            // and the index checks turn each access away.
            m_nPoints = nPoints;
        }
    }
    if (nConstraints > 0)
    {
        m_pConstraints = new (std::nothrow) spring_constraint[nConstraints];
        if (m_pConstraints)
        {
            std::memset(static_cast<void*>(m_pConstraints), 0,
                        sizeof(spring_constraint) * static_cast<size_t>(nConstraints));
            m_nConstraints = nConstraints;
        }
    }
}

// Can be called repeatedly, since delete[] accepts null. Gravity and the inertia setting are kept.
void spring_mesh::Kill()
{
    delete[] m_pPoints;
    delete[] m_pConstraints;
    m_pPoints = nullptr;
    m_pConstraints = nullptr;
    m_nPoints = m_nConstraints = 0;
    m_Step = 0.0f;
}

f32 spring_mesh::Advance(f32 Step, s32 Passes)
{
    m_Step = Step;
    const f32 t2 = Step * Step;
    f32 Moved = 0.0f;
    for (s32 i = 0; i < m_nPoints; i++)
    {
        spring_point& P = m_pPoints[i];
        P.Acceleration = m_Gravity + P.Force;
        // A force lasts for one step and must be added again before the next.
        P.Force = vector3(0, 0, 0);
        if ((P.Flags & SPRING_POINT_ACTIVE) && !(P.Flags & SPRING_POINT_PINNED))
        {
            const vector3 Old = P.Position;
            // The last step's movement is repeated and the acceleration added. With Position 10,
            // Previous 8, acceleration 4 and Step 0.5 the new position is 10 + 2 + 1 = 13. The
            // movement is not rescaled for Step, so a varying step length alters the speed.
            if (m_bInertia)
                P.Position = P.Position + (P.Position - P.Previous) + P.Acceleration * t2;
            else
                P.Position = P.Position + P.Acceleration * t2;
            P.Previous = Old;
            Moved += (Old - P.Position).Length();
        }
    }
    for (s32 Pass = 0; Pass < Passes; Pass++)
    {
        for (s32 c = 0; c < m_nConstraints; c++)
        {
            const spring_constraint& K = m_pConstraints[c];
            // The point indices are checked here because the constraint setters store them
            // unchecked.
            if (!K.bActive || !PointOk(K.A) || !PointOk(K.B))
                continue;
            spring_point& A = m_pPoints[K.A];
            spring_point& B = m_pPoints[K.B];
            const vector3 d = B.Position - A.Position;
            const f32 L = d.Length();
            // Written as a negation so that a length that is not a number is skipped too.
            if (!(L > SPRING_MIN_LENGTH))
                continue;
            // The share of d to correct. Length 4 with rest 3 gives 0.25: two free points each
            // move 0.5 closer, while beside a pinned point the free one moves the full 1. A length
            // below the rest gives a negative value and pushes them apart. Later constraints see
            // these moves at once, so one pass can disturb earlier pairs and more passes settle
            // them.
            const f32 k = (L - K.RestLength) / L;
            const bool bPinA = (A.Flags & SPRING_POINT_PINNED) != 0, bPinB = (B.Flags & SPRING_POINT_PINNED) != 0;
            if (!bPinA && bPinB)
                A.Position += d * k;
            else if (!bPinA && !bPinB)
            {
                A.Position += d * (k * 0.5f);
                B.Position -= d * (k * 0.5f);
            }
            else if (bPinA && !bPinB)
                B.Position -= d * k;
        }
    }
    return Moved;
}

void spring_mesh::SetPoint(s32 i, const vector3& Position, u32 Flags)
{
    if (!PointOk(i))
        return;
    spring_point& P = m_pPoints[i];
    // Setting both positions places the point at rest.
    P.Position = P.Previous = Position;
    P.Force = vector3(0, 0, 0);
    P.Flags = Flags | SPRING_POINT_ACTIVE;
}

void spring_mesh::SetPointFlags(s32 i, u32 Flags)
{
    if (PointOk(i))
        m_pPoints[i].Flags = Flags | SPRING_POINT_ACTIVE;
}

vector3& spring_mesh::GetPointPosition(vector3& Out, s32 i) const
{
    Out = PointOk(i) ? m_pPoints[i].Position : vector3(0, 0, 0);
    return Out;
}

void spring_mesh::MovePoint(s32 i, const vector3& Position, qbool bForced)
{
    if (!PointOk(i))
        return;
    if ((m_pPoints[i].Flags & SPRING_POINT_PINNED) && !bForced)
        return;
    // Previous is left alone, so with inertia on, an unpinned point carries this displacement into
    // the next step as speed.
    m_pPoints[i].Position = Position;
}

void spring_mesh::CopyPoint(s32 From, s32 To)
{
    // Copies the whole point, including its speed, pending force and flags.
    if (PointOk(From) && PointOk(To))
        m_pPoints[To] = m_pPoints[From];
}

void spring_mesh::AddForce(s32 i, const vector3& Force)
{
    if (PointOk(i))
        m_pPoints[i].Force += Force;
}

void spring_mesh::SetConstraint(s32 i, s32 A, s32 B, f32 Rest, f32 Secondary, s32 bActive)
{
    if (ConstraintOk(i))
        m_pConstraints[i] = spring_constraint{A, B, Rest, Secondary, bActive};
}

void spring_mesh::SetConstraintLength(s32 i, f32 Rest, f32 Secondary)
{
    if (!ConstraintOk(i))
        return;
    m_pConstraints[i].RestLength = Rest;
    m_pConstraints[i].SecondaryLength = Secondary;
}

void spring_mesh::GetConstraintLength(s32 i, f32* pRest, f32* pSecondary) const
{
    const bool b = ConstraintOk(i);
    if (pRest)
        *pRest = b ? m_pConstraints[i].RestLength : 0.0f;
    if (pSecondary)
        *pSecondary = b ? m_pConstraints[i].SecondaryLength : 0.0f;
}

void spring_mesh::SetConstraintPoints(s32 i, s32 A, s32 B)
{
    if (!ConstraintOk(i))
        return;
    m_pConstraints[i].A = A;
    m_pConstraints[i].B = B;
}

void spring_mesh::GetConstraintPoints(s32 i, s32* pA, s32* pB) const
{
    const bool b = ConstraintOk(i);
    // Either pointer may be null. The -1 given for a bad index is itself an index that PointOk
    // rejects.
    if (pA)
        *pA = b ? m_pConstraints[i].A : -1;
    if (pB)
        *pB = b ? m_pConstraints[i].B : -1;
}

void spring_mesh::SetConstraintActive(s32 i, s32 bActive)
{
    if (ConstraintOk(i))
        m_pConstraints[i].bActive = bActive;
}
