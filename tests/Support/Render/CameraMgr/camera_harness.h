// Scripted-step camera harness: a small room of triangle walls applied by a
// fake geometry object, a fake player behind the camera's player interface,
// a fake volume type, and a 30 Hz stepper that runs the object pass and then
// the camera manager, recording the camera position and look-at per step
// (printed when CAMERA_HARNESS_PRINT is set). Shared by the camera tests and
// by later tests that need a camera following something.
#pragma once

#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/CollisionMgr/PolyCache.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/Render/CameraMgr/CameraMgr.h"
#include "Support/Render/CameraMgr/CameraObjects.h"
#include "q_debug.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

constexpr s32 CAMHARNESS_GEOM_TYPE = 5;   // draws the fade level
constexpr u32 CAMHARNESS_GEOM_ATTR = 0x1001;
constexpr f32 CAMHARNESS_DT = 1.0f / 30.0f;

// Geometry that applies its world-space triangles to every query.
class camharness_geom : public object
{
public:
    std::vector<std::array<vector3, 3>> Tris;
    void SetBox(const bbox& Box) { m_LocalBBox = Box; }
    void CheckCollision() override
    {
        g_CollisionMgr.StartApply(GetGuid());
        u32 Key = 0;
        for (const auto& T : Tris)
            g_CollisionMgr.ApplyTriangle(&T[0], &T[1], &T[2], Key++);
        g_CollisionMgr.EndApply();
    }
    void GatherTriangles() override
    {
        u32 Key = 0;
        for (const auto& T : Tris)
            g_CollisionMgr.AddGatherTriangle(&T[0], &T[1], &T[2], Key++, 0, GetGuid());
    }
};

// The player: an object with a box 100 high standing on its position.
class camharness_player : public object
{
public:
    camharness_player() { m_LocalBBox = bbox(vector3(-20, 0, -20), vector3(20, 100, 20)); }
    void SetBox(const bbox& Box) { m_LocalBBox = Box; }
};

// A camera volume: its world box is the inside.
class camharness_volume : public volume
{
public:
    void SetBox(const bbox& Box) { m_LocalBBox = Box; }
};

// The player, front end, HUD and render settings as the test sets them.
class camharness_env : public camera_env
{
public:
    camera_player_info Info;
    bool bPlayer = true;
    s32 Chapter = 1;
    f32 HudFade = 0.0f;
    s32 Fades = 0;
    f32 FarClip = 20000.0f;
    object* GetPlayer() override { return bPlayer ? g_ObjMgr.LockObject(PLAYER_GUID) : nullptr; }
    qbool GetPlayerInfo(camera_player_info& Out) override
    {
        if (!GetPlayer())
            return FALSE;
        Out = Info;
        return TRUE;
    }
    vector3 GetPlayerHead() override
    {
        object* p = GetPlayer();
        return p ? p->GetPosition() + vector3(0, 90, 0) : vector3(0, 0, 0);
    }
    s32 GetChapter() override { return Chapter; }
    f32 GetHudFadeLevel() override { return HudFade; }
    void StartHudFade(const qcolor&, f32) override { Fades++; HudFade = 0.01f; }
    f32 GetFarClip() override { return FarClip; }
};

inline s64& camharness_Now()
{
    static s64 s_Now = 978328800 + 9000;
    return s_Now;
}
inline s64 camharness_Clock() { return camharness_Now(); }

struct camharness_step
{
    vector3 Position, LookAt;
    s32 Mode;
};

class camera_harness
{
public:
    camharness_env Env;
    std::vector<camharness_step> Steps;
    bool bPrint = std::getenv("CAMERA_HARNESS_PRINT") != nullptr;

    camera_harness()
    {
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        g_SpatialDBase.Init(2400.0f, 3200.0f, 2000.0f, 2000.0f, 600.0f, 600.0f, 360000.0f);
        g_PolyCache.Init();
        guid_SetTimeSourceForTests(camharness_Clock);
        camharness_Now()++;
        guid_Init();
        g_CollisionMgr.ClearQuery();
        g_CameraMgr.SetEnv(&Env);
        g_CameraMgr.m_Mode = 0;
        g_CameraMgr.m_Flags = 0;
        g_CameraMgr.m_Desired.Set(0, 0, 0);
        g_CameraMgr.m_LookAt.Set(0, 0, 0);
        g_CameraMgr.m_PCMinDistance = 100.0f;
        g_CameraMgr.m_ViewBlend = 0.0f;
        g_CameraMgr.Init();
    }
    ~camera_harness()
    {
        g_CameraMgr.Kill();
        g_CameraMgr.SetEnv(nullptr);
        g_ObjMgr.Kill();
        g_SpatialDBase.Kill();
        g_PolyCache.Init();
        guid_SetTimeSourceForTests(nullptr);
    }

    object* Player(const vector3& At, f32 Yaw = 0.0f)
    {
        object* p = g_ObjMgr.LockObject(PLAYER_GUID);
        if (!p)
            p = g_ObjMgr.LockObject(g_ObjMgr.CreateObject(WEMBLE_TYPE, PLAYER_GUID));
        p->Move(At, TRUE);
        p->SetRotation(radian3(0, Yaw, 0));
        return p;
    }

    // A wall: the quad of corners A, B, C, D as two triangles, facing either way.
    camharness_geom* Quad(const vector3& A, const vector3& B, const vector3& C, const vector3& D, bool bFade = false)
    {
        guid g = g_ObjMgr.CreateObject(CAMHARNESS_GEOM_TYPE, 0);
        camharness_geom* p = static_cast<camharness_geom*>(g_ObjMgr.LockObject(g));
        p->Tris = {{A, B, C}, {A, C, D}, {A, C, B}, {A, D, C}};
        bbox Box;
        Box.Clear();
        for (const vector3& V : {A, B, C, D})
            Box.AddPoint(V);
        p->SetBox(Box);
        p->SetCameraCollision(TRUE);
        p->SetCameraFade(bFade ? TRUE : FALSE);
        p->SetAlpha(255);
        p->Move(vector3(0, 0, 0), TRUE);
        g_PolyCache.InvalidateAllCells();
        return p;
    }

    // The collision test room: a floor and four walls 1000 wide and 500 high round the origin.
    void Room()
    {
        const f32 h = 500.0f, s = 500.0f;
        Quad(vector3(-s, 0, -s), vector3(s, 0, -s), vector3(s, 0, s), vector3(-s, 0, s));
        Quad(vector3(-s, 0, s), vector3(s, 0, s), vector3(s, h, s), vector3(-s, h, s));
        Quad(vector3(-s, 0, -s), vector3(s, 0, -s), vector3(s, h, -s), vector3(-s, h, -s));
        Quad(vector3(s, 0, -s), vector3(s, 0, s), vector3(s, h, s), vector3(s, h, -s));
        Quad(vector3(-s, 0, -s), vector3(-s, 0, s), vector3(-s, h, s), vector3(-s, h, -s));
    }

    camharness_volume* Volume(const bbox& Box)
    {
        guid g = g_ObjMgr.CreateObject(VOLUME_TYPE_ID, 0);
        camharness_volume* p = static_cast<camharness_volume*>(g_ObjMgr.LockObject(g));
        p->SetBox(Box);
        p->Move(vector3(0, 0, 0), TRUE);
        return p;
    }

    camera* Camera() { return g_CameraMgr.GetCamera(); }

    // One 30 Hz logic step: the object pass (the camera object moves), then the camera manager.
    void Step(s32 n = 1)
    {
        for (s32 i = 0; i < n; i++)
        {
            g_ObjMgr.AdvanceLogic(CAMHARNESS_DT);
            g_CameraMgr.OnAdvanceLogic(CAMHARNESS_DT);
            camharness_step S{Camera()->GetPosition(), g_CameraMgr.m_LookAt, g_CameraMgr.GetMode()};
            Steps.push_back(S);
            if (bPrint)
                std::printf("step %3d mode %d pos (%.3f, %.3f, %.3f) look (%.3f, %.3f, %.3f)\n",
                            static_cast<int>(Steps.size()), S.Mode, S.Position.x, S.Position.y, S.Position.z,
                            S.LookAt.x, S.LookAt.y, S.LookAt.z);
        }
    }
};

// Captures q_DebugMsg text while alive.
class camharness_log
{
public:
    camharness_log() { Text().clear(); q_SetDebugSink(&Sink); }
    ~camharness_log() { q_SetDebugSink(nullptr); }
    static std::string& Text()
    {
        static std::string s_Text;
        return s_Text;
    }
private:
    static void Sink(const char* p) { Text() += p; }
};
