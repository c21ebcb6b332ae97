// Shared set-up of the UI toolkit tests: the UI art written once by the art
// writer into a scratch data root, a fake input source whose held keys,
// press edges, axes and pointer the tests set, a sound catcher, and a UI
// manager started on that art.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Render/UI/UIManager.h"
#include "Support/Render/UI/ui_controls.h"
#include "Support/Render/UI/ui_dialog.h"
#include "Support/Render/UI/ui_font.h"
#include "test_support.h"
#include "ui_art.h"

// The data root holding "ui/" with the art (file names also in lower case,
// as the resource paths ask for them).
inline const std::string& uitest_Root()
{
    static dumkin_test::temp_dir s_Dir;
    static bool s_bWritten = false;
    if (!s_bWritten)
    {
        s_bWritten = true;
        const std::string Dir = s_Dir.File("ui");
        std::string Error;
        std::vector<std::string> Names;
        EXPECT_TRUE(uiart_WriteAll(Dir, Error, &Names)) << Error;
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
    static std::string s_Root = s_Dir.Path() + "/";
    return s_Root;
}

// The fake input devices.
struct uitest_input
{
    std::set<s32> Held;     // held this pass
    std::set<s32> Edges;    // went down this frame
    f32 StickX = 0.0f, StickY = 0.0f;
    f32 MouseX = 0.0f, MouseY = 0.0f;
    bool bMouseMoved = false;

    static uitest_input& Get()
    {
        static uitest_input s_Input;
        return s_Input;
    }
    void Reset() { *this = uitest_input(); }
    // A key or button that goes down this frame and is held.
    void Press(s32 Id)
    {
        Held.insert(Id);
        Edges.insert(Id);
    }
    // Next frame: edges gone, held keys stay.
    void NextFrame() { Edges.clear(); }
    void MovePointer(s32 x, s32 y)
    {
        MouseX = f32(x);
        MouseY = f32(y);
        bMouseMoved = true;
    }
};

inline const ui_input_source* uitest_Source()
{
    static const ui_input_source s_Source = {
        [](s32 Id) { return uitest_input::Get().Held.count(Id) != 0; },
        [](s32 Id) { return uitest_input::Get().Edges.count(Id) != 0; },
        [](s32 Id) -> f32 {
            const uitest_input& I = uitest_input::Get();
            switch (Id)
            {
            case INPUT_PC_STICK_X: return I.StickX;
            case INPUT_PC_STICK_Y: return I.StickY;
            case INPUT_MOUSE_X_ABS: return I.MouseX;
            case INPUT_MOUSE_Y_ABS: return I.MouseY;
            default: return uitest_input::Get().Held.count(Id) ? 1.0f : 0.0f;
            }
        },
        []() -> s64 { return uitest_input::Get().bMouseMoved ? 0 : 1000; },
    };
    return &s_Source;
}

inline std::vector<std::string>& uitest_Sounds()
{
    static std::vector<std::string> s_Sounds;
    return s_Sounds;
}

// A started UI manager on the fixture art with the fake input and sounds;
// its user enabled. No device: drawing calls do nothing.
class uitest_fixture : public testing::Test
{
protected:
    void SetUp() override
    {
        g_RscMgr.SetRootPath(uitest_Root().c_str(), 1);
        g_EngState.Params.BackBufferWidth = u32(m_ScreenW);
        g_EngState.Params.BackBufferHeight = u32(m_ScreenH);
        uitest_input::Get().Reset();
        ui_SetInputSource(uitest_Source());
        uitest_Sounds().clear();
        ui_SetSoundHook([](const char* pName) { uitest_Sounds().push_back(pName); });
        m_pMgr = NewManager();
        g_UiMgr = m_pMgr;
        m_pMgr->Init();
        m_pUser = g_UiUser;
        m_pMgr->EnableUser(m_pUser, TRUE);
    }
    void TearDown() override
    {
        delete m_pMgr;
        g_UiMgr = nullptr;
        ui_SetInputSource(nullptr);
        ui_SetSoundHook(nullptr);
        g_EngState.Params.BackBufferWidth = 0;
        g_EngState.Params.BackBufferHeight = 0;
    }
    // The manager the fixture starts (a test may record what it draws).
    virtual ui_manager* NewManager() { return new ui_manager; }
    // One UI update at the game's step, then the input's next frame.
    void Update()
    {
        m_pMgr->Update(0.0333444f);
        uitest_input::Get().NextFrame();
    }
    // A key that goes down for one update, then is released.
    void Key(s32 Id)
    {
        uitest_input::Get().Press(Id);
        Update();
        uitest_input::Get().Held.clear();
    }
    // One frame's input pass, then the edges are gone.
    qbool Pass()
    {
        const qbool b = m_pMgr->ProcessInput(1.0f);
        uitest_input::Get().NextFrame();
        uitest_input::Get().bMouseMoved = false;
        return b;
    }
    // Presses an input for one pass and lets it go up in the next.
    void Tap(s32 Input)
    {
        uitest_input::Get().Press(Input);
        Pass();
        uitest_input::Get().Held.clear();
        Pass();
    }
    // Moves the pointer over a point of a window (in its own coordinates;
    // its centre when none is given) and runs one pass.
    void PointAt(ui_win* pWin, s32 x, s32 y)
    {
        pWin->LocalToScreen(x, y);
        uitest_input::Get().MovePointer(x, y);
        Pass();
    }
    void PointAt(ui_win* pWin) { PointAt(pWin, pWin->GetWidth() / 2, pWin->GetHeight() / 2); }

    ui_manager* m_pMgr = nullptr;
    ui_user* m_pUser = nullptr;
    s32 m_ScreenW = 640;
    s32 m_ScreenH = 480;
};

// A dialog that logs what reaches it: navigation, accepts, backs and
// notifications, in order.
struct uitest_event
{
    std::string What;
    ui_win* pTarget;
    s32 a, b, c;
};

class uitest_dialog : public ui_dialog
{
public:
    static ui_dialog* Creator(ui_user* pUser, ui_manager* pMgr, const ui_dialog_template* pTemplate, const irect& Rect,
                              ui_win* pParent, u32 Flags, s32 Value)
    {
        uitest_dialog* p = new uitest_dialog;
        p->Create(pUser, pMgr, pTemplate, Rect, pParent, Flags, Value);
        return p;
    }
    void OnNavigate(ui_win* pTarget, s32 Dir, s32 Presses, s32 Repeats) override
    {
        Log.push_back({"navigate", pTarget, Dir, Presses, Repeats});
        if (bNavigate)
            ui_dialog::OnNavigate(pTarget, Dir, Presses, Repeats);
    }
    void OnAccept(ui_win* pTarget) override
    {
        Log.push_back({"accept", pTarget, 0, 0, 0});
        if (OnAcceptHook)
            OnAcceptHook(this);
    }
    void OnBack(ui_win* pTarget) override { Log.push_back({"back", pTarget, 0, 0, 0}); }
    void OnLButtonDown(ui_win* pTarget) override { Log.push_back({"lbutton", pTarget, 0, 0, 0}); }
    void OnNotify(ui_win* pTarget, ui_win* pSender, s32 Code, s32 Data) override
    {
        Log.push_back({"notify", pSender, Code, Data, 0});
        (void)pTarget;
    }
    s32 Count(const std::string& What) const
    {
        s32 n = 0;
        for (const uitest_event& e : Log)
            n += e.What == What ? 1 : 0;
        return n;
    }
    std::vector<uitest_event> Log;
    bool bNavigate = false;
    void (*OnAcceptHook)(uitest_dialog*) = nullptr;
};
