// Shared set-up of the debug screen tests: a GPU-less recording device behind
// the engine state, the on-screen text captured at each page flip, the input
// module over injected SDL events, and a per-frame script that the screens'
// loops run through their frame hook (keys pressed or released in frame n).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Apps/Tolvane/DebugScreen.h"
#include "Quendle/Bravik/Common/b_ScratchMem.h"
#include "Quendle/Bravik/Common/b_Text.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vcache.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Quendle/Bravik/Linux/Input/dinput8.h"
#include "Quendle/Bravik/Linux/Input/dinput8_testkit.h"
#include "Quendle/Bravik/Linux/d3d8_test.h"

struct debugscreen_text_run
{
    std::string Text;
    s32 Column;
    s32 Row;
};

// Text runs of the last page flip (cleared by the script before each frame).
inline std::vector<debugscreen_text_run>& debugscreen_Runs()
{
    static std::vector<debugscreen_text_run> s_Runs;
    return s_Runs;
}

inline void debugscreen_CaptureText(const char* pText, s32 Len, s32 Left, s32 Top, u32)
{
    s32 Column = 0;
    s32 Row = 0;
    text_ScreenToCell(Left, Top, &Column, &Row);
    debugscreen_Runs().push_back({std::string(pText, static_cast<size_t>(Len)), Column, Row});
}

// The text at a cell of the last flipped frame, or "" when no run starts there.
inline std::string debugscreen_TextAt(s32 Column, s32 Row)
{
    for (const debugscreen_text_run& Run : debugscreen_Runs())
        if (Run.Column == Column && Run.Row == Row)
            return Run.Text;
    return "";
}

inline bool debugscreen_HasText(const std::string& Text)
{
    for (const debugscreen_text_run& Run : debugscreen_Runs())
        if (Run.Text.find(Text) != std::string::npos)
            return true;
    return false;
}

// Frame n runs Steps[n] (if any) before the screen reads input; after the
// script the hook presses Escape every frame so a loop that should have ended
// cannot hang the test.
struct debugscreen_script
{
    std::vector<std::function<void()>> Steps;
    s32 Frame = 0;
    s32 FramesSeen = 0;
    std::vector<std::vector<debugscreen_text_run>> FrameText; // text of each frame before its input step
};

inline void debugscreen_ScriptHook(void* pUser)
{
    debugscreen_script& S = *static_cast<debugscreen_script*>(pUser);
    S.FrameText.push_back(debugscreen_Runs());
    debugscreen_Runs().clear();
    if (S.Frame < static_cast<s32>(S.Steps.size()))
    {
        if (S.Steps[S.Frame])
            S.Steps[S.Frame]();
    }
    else
    {
        dinputtest_PushKey(DIK_ESCAPE, (S.Frame & 1) == 0);
    }
    S.Frame++;
    S.FramesSeen++;
}

// A key event in a script step.
inline std::function<void()> debugscreen_Key(s32 Dik, bool bDown)
{
    return [Dik, bDown] { dinputtest_PushKey(Dik, bDown); };
}

class debugscreen_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        smem_Init(256 * 1024);
        text_Init();
        text_BeginFrame();
        text_SetRenderHooks(nullptr, debugscreen_CaptureText);
        debugscreen_Runs().clear();

        static IDirect3DDevice8* s_pRecorder = d3dtest_CreateRecorder(nullptr);
        eng_state& E = g_EngState;
        E.pd3dDevice = s_pRecorder;
        E.DeviceVP = 1;
        E.VPMode = 1;
        E.Params.BackBufferWidth = 640;
        E.Params.BackBufferHeight = 480;
        E.Params.Windowed = 1;
        E.bDeviceReady = 1;
        vram_Init();
        draw_Init();

        ASSERT_TRUE(dinputtest_Start());
        ASSERT_EQ(input_Init(nullptr), 1);
        input_UpdateState();
        debugscreen_SetFrameHook(debugscreen_ScriptHook, &m_Script);
    }

    void TearDown() override
    {
        debugscreen_SetFrameHook(nullptr, nullptr);
        // Keys a script left down would still be down in the next test.
        for (s32 Dik : {DIK_ESCAPE, DIK_RETURN, DIK_GRAVE, DIK_UP, DIK_DOWN, DIK_LEFT, DIK_RIGHT, DIK_SPACE})
            dinputtest_PushKey(Dik, false);
        input_UpdateState();
        input_Kill();
        dinputtest_Stop();
        draw_Kill();
        eng_KillVertexCaches();
        eng_ReleaseDeviceCopies();
        vram_Kill();
        g_EngState.bDeviceReady = 0;
        g_EngState.pd3dDevice = nullptr;
        text_SetRenderHooks(nullptr, nullptr);
        text_Kill();
        smem_Kill();
    }

    debugscreen_script m_Script;
};
