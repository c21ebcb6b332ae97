// Test scene for character movement: the shared collision test room (floor
// and walls from the mesh writer) plus extra boxes and ramps as meshes, and a
// plain character type that stands in for an NPC.
#pragma once

#include "../../ObjectCore/CollisionMgr/collmesh_scene.h"
#include "Support/Characters/Character/Character.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

#include <memory>
#include <vector>

class chartest_npc : public CharacterObject
{
public:
    qbool IsAlive(qbool) override { return m_bAlive; }
    f32 GetFacingYaw() override { return 0.0f; }
    f32 GetNoiseLevel() override { return 0.0f; }
    char_anim_player* GetAnimPlayer() override { return &m_Player; }
    const bbox& GetLocalBBox() override
    {
        m_Box.Min = vector3(-m_CollRadius, 0.0f, -m_CollRadius);
        m_Box.Max = vector3(m_CollRadius, m_CollHeight, m_CollRadius);
        return m_Box;
    }

    qbool m_bAlive = TRUE;
    char_anim_player m_Player;
    bbox m_Box;
};

// One axis-aligned quad, front face towards N (nine floats per triangle).
inline void chartest_Quad(std::vector<float>& T, const vector3& a, const vector3& b, const vector3& c, const vector3& d,
                          const vector3& N)
{
    auto Tri = [&T, &N](const vector3& p, const vector3& q, const vector3& r) {
        vector3 n = (q - p).Cross(r - p);
        const vector3* v[3] = {&p, &q, &r};
        if (n.Dot(N) < 0.0f)
            std::swap(v[1], v[2]);
        for (const vector3* pv : v)
        {
            T.push_back(pv->x);
            T.push_back(pv->y);
            T.push_back(pv->z);
        }
    };
    Tri(a, b, c);
    Tri(a, c, d);
}

// A closed box with outward faces.
inline std::vector<float> chartest_Box(const vector3& Lo, const vector3& Hi)
{
    std::vector<float> T;
    const f32 x0 = Lo.x, y0 = Lo.y, z0 = Lo.z, x1 = Hi.x, y1 = Hi.y, z1 = Hi.z;
    chartest_Quad(T, {x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}, {0, 1, 0});
    chartest_Quad(T, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, {0, -1, 0});
    chartest_Quad(T, {x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}, {-1, 0, 0});
    chartest_Quad(T, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {1, 0, 0});
    chartest_Quad(T, {x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}, {0, 0, -1});
    chartest_Quad(T, {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {0, 0, 1});
    return T;
}

// A slope rising along +x from (x0, 0) by Rise over Run, z from z0 to z1, facing up and back.
inline std::vector<float> chartest_Slope(f32 x0, f32 Run, f32 Rise, f32 z0, f32 z1)
{
    std::vector<float> T;
    vector3 N(-Rise, Run, 0.0f);
    chartest_Quad(T, {x0, 0, z0}, {x0 + Run, Rise, z0}, {x0 + Run, Rise, z1}, {x0, 0, z1}, N);
    return T;
}

class chartest_scene
{
public:
    void Start()
    {
        cmscene_Reset();
        Add(collmesh_TestRoom(), vector3(0, 0, 0));
    }
    void Stop()
    {
        cmscene_Kill();
        m_Meshes.clear();
    }
    void Add(const std::vector<float>& Tris, const vector3& At)
    {
        m_Meshes.push_back(cmscene_Mesh(Tris));
        cmscene_Place(m_Meshes.back().get(), At);
    }
    chartest_npc* AddCharacter(const vector3& At, f32 PersonalSpace = 30.0f)
    {
        guid g = g_ObjMgr.CreateObject(NPC_TYPE_ID, 0);
        auto* p = static_cast<chartest_npc*>(g_ObjMgr.LockObjectEvenIfDeactivated(g));
        p->SetCollisionSize(25.0f, 100.0f);
        p->SetPersonalSpace(PersonalSpace);
        p->Move(At, TRUE);
        return p;
    }

    std::vector<std::unique_ptr<collmesh>> m_Meshes;
};
