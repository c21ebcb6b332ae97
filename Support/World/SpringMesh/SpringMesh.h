// spring_mesh: point masses and distance constraints between pairs of them,
// advanced by Verlet integration under one constant acceleration and a chosen
// number of relaxation passes. A plain member of its owner (web walls, the
// player's web strands), not a game object. Main thread only.
#pragma once

#include "q_types.h"
#include "q_vector.h"

// Point flag bits.
enum : u32
{
    SPRING_POINT_ACTIVE = 0x1, // integrated
    SPRING_POINT_PINNED = 0x2, // never moved by integration or relaxation
};

struct spring_point
{
    vector3 Position;
    vector3 Previous;
    vector3 Acceleration;
    vector3 Force;
    u32 Flags;
};

struct spring_constraint
{
    s32 A, B;
    f32 RestLength;
    f32 SecondaryLength; // stored and returned only
    s32 bActive;
};

// Constraints shorter than this are skipped for the pass: their direction is undefined.
constexpr f32 SPRING_MIN_LENGTH = 1e-6f;

class spring_mesh
{
public:
    spring_mesh();
    ~spring_mesh();
    spring_mesh(const spring_mesh&) = delete;
    spring_mesh& operator=(const spring_mesh&) = delete;

    // Frees the old arrays; n points and m constraints, all zero (inactive).
    void Init(s32 nPoints, s32 nConstraints);
    void Kill();
    void SetGravity(const vector3& G) { m_Gravity = G; }
    // One step; the summed distance the integration moved the points.
    f32 Advance(f32 Step, s32 Passes);

    // Index checked operations: an index outside the arrays is ignored (reads give zeros).
    void SetPoint(s32 i, const vector3& Position, u32 Flags);
    void SetPointFlags(s32 i, u32 Flags);
    vector3& GetPointPosition(vector3& Out, s32 i) const;
    void MovePoint(s32 i, const vector3& Position, qbool bForced);
    void CopyPoint(s32 From, s32 To);
    void AddForce(s32 i, const vector3& Force);
    void SetConstraint(s32 i, s32 A, s32 B, f32 Rest, f32 Secondary, s32 bActive);
    void SetConstraintLength(s32 i, f32 Rest, f32 Secondary);
    void GetConstraintLength(s32 i, f32* pRest, f32* pSecondary) const;
    void SetConstraintPoints(s32 i, s32 A, s32 B);
    void GetConstraintPoints(s32 i, s32* pA, s32* pB) const;
    void SetConstraintActive(s32 i, s32 bActive);
    void SetInertia(qbool bOn) { m_bInertia = bOn; }

    s32 GetPointCount() const { return m_nPoints; }
    s32 GetConstraintCount() const { return m_nConstraints; }
    const spring_point* GetPoints() const { return m_pPoints; }
    const spring_constraint* GetConstraints() const { return m_pConstraints; }
    f32 GetStep() const { return m_Step; }

private:
    bool PointOk(s32 i) const { return i >= 0 && i < m_nPoints; }
    bool ConstraintOk(s32 i) const { return i >= 0 && i < m_nConstraints; }

    f32 m_Step;
    vector3 m_Gravity;
    s32 m_nPoints;
    spring_point* m_pPoints;
    s32 m_nConstraints;
    spring_constraint* m_pConstraints;
    qbool m_bInertia;
};
