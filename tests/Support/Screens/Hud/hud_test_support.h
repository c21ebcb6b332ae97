// Shared set-up of the HUD tests: a fake of the HUD's neighbours (player,
// cinema, pause, info box, level, clocks, camera and render manager) whose
// values the tests set, a fake pool-object host that records what the markers
// do to their objects, the HUD art written once into a scratch data root, and
// a fixture that installs them around a freshly reset g_Hud.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Characters/Level/Level.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Screens/Hud/Hud.h"
#include "hud_art.h"
#include "test_support.h"

class hudtest_env : public hud_env
{
public:
    hud_player_info Player;
    qbool bPaused = FALSE, bInfoOpen = FALSE, bCinema = FALSE, bCinematic = FALSE, bSkip = FALSE;
    s32 Chapter = 1;
    qbool bStoryLevel = TRUE;
    f32 GameTime = 0.0f;
    level* pLevel = nullptr;
    s32 ToggleRequests = 0;
    s32 InvisibleOffCalls = 0;
    f32 ViewBlend = -1.0f;
    s32 SpecialFog = -1;

    hudtest_env()
    {
        Player.bExists = TRUE;
        Player.bAlive = TRUE;
    }
    void GetPlayerInfo(hud_player_info& Out) override { Out = Player; }
    void SetPlayerInvisible(qbool bOn, qbool) override
    {
        if (!bOn)
            InvisibleOffCalls++;
        Player.bInvisible = bOn;
    }
    void RequestRingToggle() override { ToggleRequests++; }
    s32 GetChapter() override { return Chapter; }
    qbool IsStoryLevel() override { return bStoryLevel; }
    qbool IsPaused() override { return bPaused; }
    qbool IsInfoMessageOpen() override { return bInfoOpen; }
    qbool IsCinemaRunning() override { return bCinema; }
    qbool IsActiveCinematic() override { return bCinematic; }
    qbool CanSkipActiveCinema() override { return bSkip; }
    f32 GetGameTime() override { return GameTime; }
    level* GetLevel() override { return pLevel; }
    void SetViewBlend(f32 Blend) override { ViewBlend = Blend; }
    void SetSpecialFog(qbool bOn) override { SpecialFog = bOn ? 1 : 0; }
};

// Pool objects 1001.. that remember what was done to them.
class hudtest_host : public hud_marker_host
{
public:
    struct object_state
    {
        qbool bHidden = TRUE;
        qbool bDestroyed = FALSE;
        std::set<s32> HiddenSubMeshes;
        s32 Geometry = -1; // the handle slot given (by index in the HUD's table), -1 none
        std::string Anim;
        qbool bLoop = FALSE;
        s32 AnimStarts = 0;
        vector3 Position = vector3(0, 0, 0);
        radian3 Rotation = radian3(0, 0, 0);
        qcolor Ambient = qcolor(0, 0, 0, 0);
        f32 Scale = 0.0f;
    };
    std::map<guid, object_state> Objects;
    guid Next = 1001;
    qbool bAnimDone = FALSE;
    s32 Limit = 1000; // objects it can make

    guid CreatePoolObject() override
    {
        if (Limit-- <= 0)
            return 0;
        Objects[Next] = object_state();
        return Next++;
    }
    qbool Exists(guid Obj) override
    {
        auto It = Objects.find(Obj);
        return It != Objects.end() && !It->second.bDestroyed;
    }
    void Destroy(guid Obj) override { Objects[Obj].bDestroyed = TRUE; }
    void SetHidden(guid Obj, qbool b) override { Objects[Obj].bHidden = b; }
    void ShowAllSubMeshes(guid Obj) override { Objects[Obj].HiddenSubMeshes.clear(); }
    void ShowSubMesh(guid Obj, s32 SubMesh, qbool bShow) override
    {
        if (bShow)
            Objects[Obj].HiddenSubMeshes.erase(SubMesh);
        else
            Objects[Obj].HiddenSubMeshes.insert(SubMesh);
    }
    void ReleaseAnimPlayer(guid Obj) override { Objects[Obj].Anim.clear(); }
    void SetGeometry(guid Obj, const rhandle& Geometry) override
    {
        Objects[Obj].Geometry = -1;
        for (s32 i = 0; i < HUD_MARKER_GEOMS; i++)
            if (&Geometry == &g_Hud.m_hGeoms[i])
                Objects[Obj].Geometry = i;
    }
    void PlayAnim(guid Obj, const char* pAnim, qbool bLoop, f32) override
    {
        Objects[Obj].Anim = pAnim;
        Objects[Obj].bLoop = bLoop;
        Objects[Obj].AnimStarts++;
    }
    qbool IsAnimDone(guid) override { return bAnimDone; }
    void SetScale(guid Obj, f32 s) override { Objects[Obj].Scale = s; }
    void Move(guid Obj, const vector3& P) override { Objects[Obj].Position = P; }
    void SetRotation(guid Obj, const radian3& R) override { Objects[Obj].Rotation = R; }
    void SetAmbient(guid Obj, const qcolor& C) override { Objects[Obj].Ambient = C; }
    void SetDoesNotCollide(guid) override {}
};

// A level object answering to one name.
class hudtest_level : public level
{
public:
    explicit hudtest_level(const char* pName) : m_Name(pName) {}
    qbool IsNamed(const char* pName) override { return m_Name == pName ? TRUE : FALSE; }
    std::string m_Name;
};

// The data root with "hud" (HUD art) and "props" (markers); file names also in lower case.
inline const std::string& hudtest_Root()
{
    static dumkin_test::temp_dir s_Dir;
    static bool s_bWritten = false;
    if (!s_bWritten)
    {
        s_bWritten = true;
        std::string Error;
        for (const char* pFolder : {"hud", "props"})
        {
            const std::string Dir = s_Dir.File(pFolder);
            std::vector<std::string> Names;
            const bool bOk = std::string(pFolder) == "hud" ? hudart_WriteAll(Dir, Error, &Names)
                                                           : hudart_WriteMarkers(Dir, Error, &Names);
            EXPECT_TRUE(bOk) << Error;
            for (const std::string& N : Names)
            {
                std::string Lower = N;
                for (char& c : Lower)
                    c = char(std::tolower(u8(c)));
                std::error_code Ec;
                if (Lower != N)
                    std::filesystem::copy_file(Dir + "/" + N, Dir + "/" + Lower, Ec);
            }
        }
    }
    static std::string s_Root = s_Dir.Path() + "/";
    return s_Root;
}

// g_Hud with the fakes installed, reset at the given resolution, inventory reset.
class hudtest_fixture : public testing::Test
{
protected:
    void SetUp() override
    {
        SetRes(m_W, m_H);
        g_Hud.SetEnv(&m_Env);
        g_Hud.SetMarkerHost(&m_Host);
        g_WembleInventory.Reset();
        // Level 6: 24 points of health (the demo's fixed level range lifted).
        g_WembleInventory.SetItemRange(WEMBLE_ITEM_LEVEL, 0.0f, 100.0f);
        g_WembleInventory.SetItemCount(WEMBLE_ITEM_LEVEL, 6.0f);
        g_Hud.Reset();
    }
    void TearDown() override
    {
        g_Hud.SetEnv(nullptr);
        g_Hud.SetMarkerHost(nullptr);
        g_EngState.Params.BackBufferWidth = 0;
        g_EngState.Params.BackBufferHeight = 0;
    }
    static void SetRes(s32 W, s32 H)
    {
        g_EngState.Params.BackBufferWidth = u32(W);
        g_EngState.Params.BackBufferHeight = u32(H);
    }

    hudtest_env m_Env;
    hudtest_host m_Host;
    s32 m_W = 640;
    s32 m_H = 480;
};
