// Synthetic level for the player in motion: the collision test room (mesh
// writer) plus course pieces as flagged triangle objects (slide, deadly,
// climbable, death-fall, coin pile), water volumes, the player with the
// character kit's animations through the resource manager, fake devices
// driven by a scripted stick and buttons, a fake outside world (HUD fade
// that the real camera's death mode starts, respawn rule, surfaces) and the
// camera harness's 30 Hz stepper.
#pragma once

#include "../../../Render/CameraMgr/camera_harness.h"
#include "../../../ObjectCore/CollisionMgr/collmesh_scene.h"
#include "../wemble_fakes.h"
#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Support/Base/Animation/AnimDecompress.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/World/Water/Water.h"
#include "anim_kit_player.h"
#include "q_random.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

constexpr s32 WHARN_GEOM_TYPE = 5;
constexpr u32 WHARN_SLIDE = 0x04; // the surface flag of slide surfaces
constexpr u32 WHARN_DEADLY = 0x10;

// A course piece: world triangles with one set of surface flags and the
// world-object answers the player asks for.
class wharn_geom : public camharness_geom
{
public:
    u32 m_Flags = 0;
    bool bDeathFall = false, bClimb = false, bGold = false, bNoSlip = false;
    qbool HasCollisionGeometry(qbool) override { return TRUE; }
    u32 GetSurfaceFlags(s32) override { return m_Flags; }
    void AddAttributes(u32 Bits) { m_AttrBits |= Bits; }
};

// A moving platform (type 14): a box of triangles in its own space, carried
// by its position and yaw, moving at a set velocity and turn rate.
constexpr s32 WHARN_PLATFORM_TYPE = 14;
class wharn_platform : public object
{
public:
    std::vector<std::array<vector3, 3>> Local;
    vector3 Velocity = vector3(0, 0, 0);
    f32 TurnRate = 0.0f, Yaw = 0.0f;
    void SetShape(const vector3& Lo, const vector3& Hi)
    {
        const f32 x0 = Lo.x, y0 = Lo.y, z0 = Lo.z, x1 = Hi.x, y1 = Hi.y, z1 = Hi.z;
        const vector3 C[8] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1},
                              {x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}};
        const int F[6][4] = {{4, 5, 6, 7}, {0, 3, 2, 1}, {0, 4, 7, 3}, {1, 2, 6, 5}, {0, 1, 5, 4}, {3, 7, 6, 2}};
        for (const auto& f : F)
        {
            // Both windings: the queries meet front faces only.
            Local.push_back({C[f[0]], C[f[1]], C[f[2]]});
            Local.push_back({C[f[0]], C[f[2]], C[f[3]]});
            Local.push_back({C[f[0]], C[f[2]], C[f[1]]});
            Local.push_back({C[f[0]], C[f[3]], C[f[2]]});
        }
        m_LocalBBox.Clear();
        for (const vector3& v : C)
            m_LocalBBox.AddPoint(v);
    }
    void OnAdvanceLogic(f32 dt) override
    {
        Yaw += TurnRate * dt;
        SetRotation(radian3(0, Yaw, 0));
        Move(GetPosition() + Velocity * dt, FALSE);
    }
    void CheckCollision() override
    {
        matrix4 L2W, W2L;
        GetL2W(&L2W);
        W2L = L2W;
        W2L.InvertAffine();
        g_CollisionMgr.StartApply(GetGuid(), &L2W, &W2L);
        u32 Key = 0;
        for (const auto& T : Local)
            g_CollisionMgr.ApplyTriangle(&T[0], &T[1], &T[2], Key++);
        g_CollisionMgr.EndApply();
    }
    void GatherTriangles() override
    {
        matrix4 L2W;
        GetL2W(&L2W);
        u32 Key = 0;
        for (const auto& T : Local)
        {
            const vector3 W[3] = {L2W.Transform(T[0]), L2W.Transform(T[1]), L2W.Transform(T[2])};
            g_CollisionMgr.AddGatherTriangle(&W[0], &W[1], &W[2], Key++, 0, GetGuid());
        }
    }
};


// The camera sees the real player; the HUD fade runs at the rate it is given and holds at 1.
class wharn_env : public camharness_env
{
public:
    f32 FadeRate = 0.0f;
    qbool GetPlayerInfo(camera_player_info& Out) override { return camera_env::GetPlayerInfo(Out); }
    void StartHudFade(const qcolor&, f32 Rate) override
    {
        Fades++;
        FadeRate = Rate;
        HudFade = 0.001f;
    }
    void Advance(f32 dt)
    {
        if (FadeRate > 0.0f && HudFade > 0.0f)
            HudFade = std::min(HudFade + FadeRate * dt, 1.0f);
    }
};

// The scripted controls of one step.
struct wharn_pad
{
    f32 StickX = 0.0f, StickY = 0.0f;
    bool bJump = false, bSneak = false, bUse = false, bRing = false;
};

class wemble_harness
{
public:
    camera_harness Cam;
    wharn_env Env;
    fake_devices Dev;
    wharn_pad Pad;
    dumkin_test::temp_dir Dir;
    std::vector<std::unique_ptr<collmesh>> Meshes;
    wemble* p = nullptr;

    // What the outside world answered or was asked.
    bool bRespawnAtSafePoint = true;
    s32 Restores = 0;
    // The HUD calls of the player's return: meters hidden, iris wipes run (open?, seconds).
    s32 MeterHides = 0;
    std::vector<std::pair<bool, f32>> IrisWipes;
    s32 Rumbles = 0;
    std::vector<std::string> Sounds;

    static wemble_harness*& Current()
    {
        static wemble_harness* s_p = nullptr;
        return s_p;
    }

    wemble_harness()
    {
        Current() = this;
        q_srand(1234);
        g_CameraMgr.SetEnv(&Env);
        g_WembleInventory.Reset();
        // The player's animation group under its folder.
        animw_group G;
        animkit_PlayerSet(G);
        std::vector<u8> Bytes;
        std::string Error;
        EXPECT_TRUE(animw_Write(G, Bytes, Error, nullptr)) << Error;
        std::filesystem::create_directories(Dir.File("wemble"));
        EXPECT_TRUE(dumkin_test::WriteFileBytes(Dir.File("wemble/wemblepcanims.charanim"), Bytes));
        g_RscMgr.Init();
        g_RscMgr.SetRootPath(Dir.Path().c_str(), 0);
        InstallWorld();
        Dev.Install();
        g_ControlMap.SetDefaults();
        // The collision test room.
        Meshes.push_back(cmscene_Mesh(collmesh_TestRoom()));
        cmscene_Place(Meshes.back().get(), vector3(0, 0, 0));
    }
    ~wemble_harness()
    {
        if (g_pWemble)
            g_ObjMgr.DestroyObject(PLAYER_GUID);
        wembleworld_Set(nullptr);
        wemblesnd_SetServices(nullptr);
        g_RscMgr.Kill();
        anim_FlushKeyCache();
        Current() = nullptr;
    }

    void InstallWorld()
    {
        static const wemble_world s_World = [] {
            wemble_world W = {};
            W.GetHudFadeLevel = []() { return Current()->Env.HudFade; };
            W.StartHudFade = [](qbool bTo, const qcolor& C, f32 Seconds) {
                if (bTo)
                    Current()->Env.StartHudFade(C, Seconds > 0.0f ? 1.0f / Seconds : 1000.0f);
                else
                    Current()->Env.HudFade = 0.0f, Current()->Env.FadeRate = 0.0f;
            };
            W.RespawnAtSafePoint = []() -> qbool { return Current()->bRespawnAtSafePoint; };
            W.RequestRestoreState = []() { Current()->Restores++; };
            W.HideHudMeters = []() { Current()->MeterHides++; };
            W.RunHudIrisWipe = [](qbool bOpen, f32 Seconds, const qcolor&) {
                Current()->IrisWipes.push_back({bOpen != 0, Seconds});
            };
            W.IsDeathSurface = [](object* pGround) -> qbool {
                return pGround->GetType() == WHARN_GEOM_TYPE && static_cast<wharn_geom*>(pGround)->bDeathFall;
            };
            W.IsClimbable = [](guid g, u32) -> qbool {
                object* o = g_ObjMgr.LockObject(g);
                return o && o->GetType() == WHARN_GEOM_TYPE && static_cast<wharn_geom*>(o)->bClimb;
            };
            W.ForbidsSlip = [](object* pGround) -> qbool {
                return pGround->GetType() == WHARN_GEOM_TYPE && static_cast<wharn_geom*>(pGround)->bNoSlip;
            };
            W.IsGoldPile = [](object* pGround) -> qbool {
                return pGround->GetType() == WHARN_GEOM_TYPE && static_cast<wharn_geom*>(pGround)->bGold;
            };
            return W;
        }();
        wembleworld_Set(&s_World);
        static const wemble_sound_services s_Sounds = {
            [](const char* pName) -> u32 {
                Current()->Sounds.push_back(pName);
                return 1;
            },
            [](u32) { return false; },
            [](u32) {},
            []() {},
            []() {},
            [](f32, f32, s32) { Current()->Rumbles++; },
            []() -> qbool { return TRUE; },
        };
        wemblesnd_SetServices(&s_Sounds);
    }

    // The player, spawned at a position (the level start of a test).
    wemble* Spawn(const vector3& At, f32 Yaw = 0.0f)
    {
        EXPECT_EQ(g_ObjMgr.CreateObject(WEMBLE_TYPE, PLAYER_GUID), PLAYER_GUID);
        p = g_pWemble;
        p->Move(At, TRUE);
        p->SetYaw(Yaw);
        p->SetSafePoints();
        return p;
    }

    // A course quad of two faces (both ways) with surface flags.
    wharn_geom* Quad(const vector3& A, const vector3& B, const vector3& C, const vector3& D, u32 Flags = 0)
    {
        wharn_geom* q = static_cast<wharn_geom*>(Cam.Quad(A, B, C, D));
        q->m_Flags = Flags;
        return q;
    }
    // A closed box; each face one object, so each can carry its own flags.
    std::vector<wharn_geom*> Box(const vector3& Lo, const vector3& Hi, u32 Flags = 0)
    {
        const f32 x0 = Lo.x, y0 = Lo.y, z0 = Lo.z, x1 = Hi.x, y1 = Hi.y, z1 = Hi.z;
        return {Quad({x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}, Flags),
                Quad({x0, y0, z0}, {x0, y1, z0}, {x0, y1, z1}, {x0, y0, z1}, Flags),
                Quad({x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, Flags),
                Quad({x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}, Flags),
                Quad({x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, Flags)};
    }
    // A ladder slab x0..x1, z0..z1 (thin), 0..Height, as one object of triangles both ways.
    wharn_geom* Ladder(const vector3& Lo, const vector3& Hi, bool bOneQuad = false)
    {
        guid g = g_ObjMgr.CreateObject(WHARN_GEOM_TYPE, 0);
        wharn_geom* q = static_cast<wharn_geom*>(g_ObjMgr.LockObject(g));
        q->AddAttributes(WEMBLE_LADDER_ATTR);
        const f32 x0 = Lo.x, y0 = Lo.y, z0 = Lo.z, x1 = Hi.x, y1 = Hi.y, z1 = Hi.z;
        // Each big face as two triangles whose longest side (the diagonal) is
        // followed by a rung edge: the top edge in one, the bottom edge in the other.
        auto Tri = [q](const vector3& a, const vector3& b, const vector3& c) { q->Tris.push_back({a, b, c}); };
        const vector3 A(x0, y0, z0), B(x0, y1, z0), C(x1, y1, z0), D(x1, y0, z0);
        Tri(D, B, C); // front, facing -z
        Tri(B, D, A);
        if (!bOneQuad)
        {
            const vector3 A1(x0, y0, z1), B1(x0, y1, z1), C1(x1, y1, z1), D1(x1, y0, z1);
            Tri(A1, C1, B1); // back, facing +z
            Tri(C1, A1, D1);
            Tri(A, A1, B1); // the narrow sides
            Tri(A, B1, B);
            Tri(D, C1, D1);
            Tri(D, C, C1);
        }
        // The object's box reaches a little beyond its collision (the rungs stand out).
        bbox Box;
        Box.Min = Lo - vector3(5, 0, 5);
        Box.Max = Hi + vector3(5, 0, 5);
        q->SetBox(Box);
        q->Move(vector3(0, 0, 0), TRUE);
        g_PolyCache.InvalidateAllCells();
        return q;
    }
    // One object of one-sided triangles (front faces (b - a) x (c - a)) whose
    // edges may be held; corners shared exactly, as a level's mesh has them.
    // Type: another type whose class derives from wharn_geom.
    wharn_geom* Edges(const std::vector<std::array<vector3, 3>>& Tris, s32 Type = WHARN_GEOM_TYPE)
    {
        guid g = g_ObjMgr.CreateObject(Type, 0);
        wharn_geom* q = static_cast<wharn_geom*>(g_ObjMgr.LockObject(g));
        q->AddAttributes(0x400);
        bbox Box;
        Box.Clear();
        for (const auto& T : Tris)
        {
            q->Tris.push_back(T);
            Box.AddPoints(T.data(), 3);
        }
        Box.Min -= vector3(1, 1, 1);
        Box.Max += vector3(1, 1, 1);
        q->SetBox(Box);
        q->Move(vector3(0, 0, 0), TRUE);
        g_PolyCache.InvalidateAllCells();
        return q;
    }
    // A quad a b c d (counter-clockwise seen from its front) as two triangles.
    static void QuadTris(std::vector<std::array<vector3, 3>>& T, const vector3& a, const vector3& b, const vector3& c,
                         const vector3& d)
    {
        T.push_back({a, b, c});
        T.push_back({a, c, d});
    }
    // A solid box of outward faces whose top rim may be held.
    wharn_geom* Solid(const vector3& Lo, const vector3& Hi, s32 Type = WHARN_GEOM_TYPE)
    {
        const f32 x0 = Lo.x, y0 = Lo.y, z0 = Lo.z, x1 = Hi.x, y1 = Hi.y, z1 = Hi.z;
        std::vector<std::array<vector3, 3>> T;
        QuadTris(T, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}); // top, up
        QuadTris(T, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}); // bottom, down
        QuadTris(T, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}); // front, -z
        QuadTris(T, {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}); // back, +z
        QuadTris(T, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}); // left, -x
        QuadTris(T, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}); // right, +x
        return Edges(T, Type);
    }
    wharn_platform* Platform(const vector3& At, const vector3& Lo, const vector3& Hi)
    {
        guid g = g_ObjMgr.CreateObject(WHARN_PLATFORM_TYPE, 0);
        wharn_platform* q = static_cast<wharn_platform*>(g_ObjMgr.LockObject(g));
        q->SetShape(Lo, Hi);
        q->Move(At, TRUE);
        return q;
    }
    // A real water filling the box: its surface at the box's top.
    water* Water(const bbox& Box)
    {
        water* w = static_cast<water*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(WATER_TYPE_ID, 0)));
        w->SetPlacement(Box.GetCenter(), (Box.Max - Box.Min) * 0.5f, radian3(0, 0, 0));
        for (f32& h : w->m_Heights)
            h = Box.Max.y - Box.Min.y;
        w->m_CurHeight = w->m_DesiredHeight = w->m_Heights[0];
        w->Rebuild();
        return w;
    }

    // One 30 Hz step with the pad's controls.
    void Step(s32 n = 1)
    {
        for (s32 i = 0; i < n; i++)
        {
            Dev.Values[INPUT_PC_STICK_X] = Pad.StickX;
            Dev.Values[INPUT_PC_STICK_Y] = Pad.StickY;
            Hold(g_ControlMap.GetInput(0), Pad.bJump);
            Hold(g_ControlMap.GetInput(14), Pad.bSneak);
            Hold(g_ControlMap.GetInput(3), Pad.bUse);
            Hold(g_ControlMap.GetInput(19), Pad.bRing);
            Cam.Step();
            Env.Advance(CAMHARNESS_DT);
            Dev.EndFrame();
        }
    }
    // Steps until the player is in a state (at most Max steps); true when reached.
    bool StepUntil(s32 State, s32 Max = 300)
    {
        for (s32 i = 0; i < Max; i++)
        {
            if (p->m_CurrentState == State)
                return true;
            Step();
        }
        return p->m_CurrentState == State;
    }
    void Seconds(f32 s) { Step(static_cast<s32>(s / CAMHARNESS_DT + 0.5f)); }
    void Press(bool wharn_pad::*pButton)
    {
        Pad.*pButton = true;
        Step();
        Pad.*pButton = false;
    }
    f32 Health() { return g_WembleInventory.GetItemCount("Health"); }
    f32 HorizontalSpeed() { return std::sqrt(p->m_vVelocity.x * p->m_vVelocity.x + p->m_vVelocity.z * p->m_vVelocity.z); }

private:
    void Hold(s32 Id, bool bDown)
    {
        const bool bWas = Dev.Held.count(Id) != 0;
        if (bDown && !bWas)
            Dev.Press(Id);
        else if (!bDown && bWas)
            Dev.Release(Id);
    }
};
