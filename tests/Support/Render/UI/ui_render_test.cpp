// The UI drawn on the GL device (headless, Mesa): one 1024 x 768 frame of a
// template dialog probed at a few pixels, the text colours, the drawing order
// of the dialog stack and the re-centring after a resolution change.
#include "ui_test_support.h"

#include <cstdlib>

#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Quendle/Bravik/Linux/d3d8_test.h"
#include "q_bitmap.h"

namespace
{
// Draws the UI through a GL device into a 1024 x 768 back buffer and compares pixels, drawing
// counts and window positions with expected values. The device is made once and kept, while the
// view, the texture and drawing layers and the UI manager are set up and torn down around each
// test. A test opens dialogs, lets the manager render, then calls Read, which closes the scene and
// returns the frame as an array of colours. The global engine state is shared by all of this, and
// the tests are skipped when no device can be made.
constexpr s32 UIR_W = 1024;
constexpr s32 UIR_H = 768;

IDirect3DDevice8* uirender_Device()
{
    static bool s_bTried = false;
    static IDirect3DDevice8* s_pDev = nullptr;
    // The attempt is remembered apart from its result: after a failed creation s_pDev stays null,
    // and later tests get that null at once instead of trying again.
    if (!s_bTried)
    {
        s_bTried = true;
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        HWND hWnd = nullptr;
        s_pDev = d3dtest_CreateGLDevice(UIR_W, UIR_H, &hWnd);
    }
    return s_pDev;
}

enum
{
    UIR_ID_OK = 1,
    UIR_ID_CANCEL,
    UIR_ID_FRAME,
    UIR_ID_CHECK,
    UIR_ID_LIST,
    UIR_ID_SLIDER,
    UIR_ID_TEXTBOX,
};

const ui_control_template s_RenderControls[] = {
    {UIR_ID_OK, nullptr, "button", 220, 300, 200, 30, 0, 0, 1, 1, WF_VISIBLE},
    {UIR_ID_CANCEL, nullptr, "button", 220, 340, 200, 30, 0, 1, 1, 1, WF_VISIBLE},
    {UIR_ID_FRAME, nullptr, "frame", 0, 0, 200, 150, 0, 2, 1, 1, WF_VISIBLE},
    {UIR_ID_CHECK, nullptr, "check", 440, 20, 180, 24, 1, 0, 1, 1, WF_VISIBLE},
    {UIR_ID_LIST, nullptr, "listbox", 440, 60, 180, 120, 1, 1, 1, 1, WF_VISIBLE},
    {UIR_ID_SLIDER, nullptr, "slider", 440, 200, 180, 20, 1, 2, 1, 1, WF_VISIBLE},
    {UIR_ID_TEXTBOX, nullptr, "textbox", 440, 240, 180, 120, 1, 3, 1, 1, WF_VISIBLE},
};
// The 7 must equal the number of entries in s_RenderControls. The 2 and 4 cover the cell pairs
// after the rectangles, which run from 0 to 1 and from 0 to 3.
const ui_dialog_template s_RenderTemplate = {nullptr, 2, 4, 7, s_RenderControls};

// Returns the largest difference among the three colour channels. For 0xFF969696 and 0x0096908C
// the differences are 10, 6 and 0, so the result is 10; the loop stops before bit 24, which leaves
// alpha out.
s32 uirender_Diff(u32 a, u32 b)
{
    s32 d = 0;
    for (s32 s = 0; s < 24; s += 8)
    {
        const s32 x = std::abs(s32((a >> s) & 0xFF) - s32((b >> s) & 0xFF));
        d = x > d ? x : d;
    }
    return d;
}

// A dialog that counts its drawings.
class uirender_counting : public ui_dialog
{
public:
    static ui_dialog* Creator(ui_user* pUser, ui_manager* pMgr, const ui_dialog_template* pTemplate, const irect& Rect,
                              ui_win* pParent, u32 Flags, s32 Value)
    {
        uirender_counting* p = new uirender_counting;
        p->Create(pUser, pMgr, pTemplate, Rect, pParent, Flags, Value);
        return p;
    }
    void Render(s32 x, s32 y) override
    {
        ++Drawn;
        ui_dialog::Render(x, y);
    }
    s32 Drawn = 0;
};
} // namespace

class ui_render : public uitest_fixture
{
protected:
    void SetUp() override
    {
        m_pDev = uirender_Device();
        // The skip leaves SetUp here, but googletest still runs TearDown, which is why that one
        // checks m_pDev before undoing anything.
        if (m_pDev == nullptr)
            GTEST_SKIP() << "no OpenGL context could be made (SDL_VIDEODRIVER=offscreen)";
        eng_state& E = g_EngState;
        E.pd3dDevice = m_pDev;
        E.bDeviceReady = 1;
        E.bInScene = 0;
        E.DeviceVP = 1;
        E.VPMode = 1;
        E.BackColor[0] = E.BackColor[1] = E.BackColor[2] = 0;
        E.BackColor[3] = 255;
        view V;
        V.SetViewport(0, 0, UIR_W - 1, UIR_H - 1);
        eng_SetView(V, 0);
        eng_ActivateView(0);
        vram_Init();
        draw_Init();
        // The base SetUp copies these into the back buffer size, so they must be set before it
        // runs; otherwise the manager would start at 640 x 480.
        m_ScreenW = UIR_W;
        m_ScreenH = UIR_H;
        uitest_fixture::SetUp();
        m_pMgr->RegisterDialogClass("frametest", &s_RenderTemplate, uitest_dialog::Creator);
        m_pMgr->RegisterDialogClass("counting", nullptr, uirender_counting::Creator);
    }
    void TearDown() override
    {
        if (m_pDev == nullptr)
            return;
        // Undoes SetUp in reverse: the manager goes while the drawing and texture layers are still
        // up. The device is dropped from the engine state but not released, because the next test
        // uses it again.
        uitest_fixture::TearDown();
        draw_Kill();
        vram_Kill();
        g_EngState.pd3dDevice = nullptr;
        g_EngState.bDeviceReady = 0;
        g_EngState.bInScene = 0;
    }
    // Ends the frame's scene and reads it back.
    std::vector<u32> Read()
    {
        // The scene is ended on the device directly, so the engine's own flag has to be cleared by
        // hand; left set, it would claim a scene that is already closed.
        m_pDev->EndScene();
        g_EngState.bInScene = 0;
        std::vector<u32> Px(size_t(UIR_W) * UIR_H);
        EXPECT_TRUE(d3dtest_ReadBackBuffer(m_pDev, Px.data(), UIR_W, UIR_H));
        return Px;
    }
    static u32 At(const std::vector<u32>& Px, s32 x, s32 y) { return Px[size_t(y) * UIR_W + size_t(x)]; }
    // The brightest pixel of a rectangle (largest channel sum).
    static u32 Brightest(const std::vector<u32>& Px, const irect& R)
    {
        u32 Best = 0;
        // Starting at -1 lets even a black pixel, whose sum is 0, count as a first find. An empty
        // rectangle returns 0, and of equally bright pixels the first in row order is kept.
        s32 BestSum = -1;
        for (s32 y = R.t; y < R.b; ++y)
            for (s32 x = R.l; x < R.r; ++x)
            {
                const u32 c = At(Px, x, y);
                const s32 Sum = s32((c >> 16) & 255) + s32((c >> 8) & 255) + s32(c & 255);
                if (Sum > BestSum)
                {
                    BestSum = Sum;
                    Best = c;
                }
            }
        return Best;
    }

    IDirect3DDevice8* m_pDev = nullptr;
};

TEST_F(ui_render, TemplateDialogFrame)
{
    ui_dialog* pDlg = m_pMgr->OpenDialog(m_pUser, "frametest", 0, 0, UIR_W, UIR_H, nullptr, WF_VISIBLE, 0);
    ASSERT_NE(pDlg, nullptr);
    ui_listbox* pList = dynamic_cast<ui_listbox*>(pDlg->FindChild(UIR_ID_LIST));
    ASSERT_NE(pList, nullptr);
    pList->AddItem(u"First", 1);
    pList->AddItem(u"Second", 2);
    pList->SetSelection(0);
    dynamic_cast<ui_slider*>(pDlg->FindChild(UIR_ID_SLIDER))->SetValue(50);
    pDlg->FindChild(UIR_ID_TEXTBOX)->SetLabel(qwstring(u"A text box holding a few words of text."));
    pDlg->FindChild(UIR_ID_CHECK)->SetLabel(u"Check");
    pDlg->FindChild(UIR_ID_OK)->SetLabel(u"OK OK OK");
    pDlg->FindChild(UIR_ID_CANCEL)->SetLabel(u"Cancel");
    ASSERT_EQ(m_pUser->pFocus, pDlg->FindChild(UIR_ID_OK));

    // A control at virtual (0, 0) sits at (192, 144) of the dialog.
    const irect F = pDlg->FindChild(UIR_ID_FRAME)->GetPosition();
    // These match a 640 x 480 layout centred on the screen: (1024 - 640) / 2 = 192 and (768 - 480)
    // / 2 = 144.
    EXPECT_EQ(F.l, 192);
    EXPECT_EQ(F.t, 144);

    m_pMgr->Render();
    ASSERT_TRUE(eng_Begin("text"));
    // A tag between two words: the first word white, the tag's text green.
    m_pMgr->RenderText(0, {700, 700, 1000, 740}, 0, qcolor(255, 255, 255, 255), u"ab<x>cd");
    eng_End();
    const std::vector<u32> Px = Read();
    // DUMKIN_UI_DUMP=FILE.tga keeps the frame for a person to look at.
    if (const char* pDump = std::getenv("DUMKIN_UI_DUMP"))
    {
        std::vector<u32> Copy = Px;
        qbitmap B;
        B.Setup(QBM_FMT_32_ARGB_8888, UIR_W, UIR_H, FALSE, Copy.data(), FALSE, nullptr);
        B.SaveTGA(pDump);
    }

    // Nine-patch: corners at their natural 8 x 8 size, edges and centre stretched.
    const s32 c = UIART_FRAME_CORNER_SIZE;
    // Offsets near the corner's end pin its size: with c = 8 the pixel at 6 must still be corner
    // and the one at 11 must already be edge, so a corner stretched with the frame fails.
    const struct
    {
        const char* pName;
        s32 x, y;
        u32 Want;
    } Probes[] = {
        {"top-left corner", F.l + 2, F.t + 2, UIART_FRAME_CORNER},
        {"top-left corner's far pixel", F.l + c - 2, F.t + c - 2, UIART_FRAME_CORNER},
        {"top edge past the corner", F.l + c + 3, F.t + 3, UIART_FRAME_EDGE},
        {"middle of the top edge", (F.l + F.r) / 2, F.t + 4, UIART_FRAME_EDGE},
        {"left edge", F.l + 4, (F.t + F.b) / 2, UIART_FRAME_EDGE},
        {"bottom-right corner", F.r - c + 2, F.b - c + 2, UIART_FRAME_CORNER},
        {"right edge just above the corner", F.r - 4, F.b - c - 3, UIART_FRAME_EDGE},
    };
    for (const auto& p : Probes)
        EXPECT_LE(uirender_Diff(At(Px, p.x, p.y), p.Want), 24)
            << p.pName << " at (" << p.x << ", " << p.y << ") is " << std::hex << At(Px, p.x, p.y);

    // The focused button's label is white, the other grey 150.
    const irect Ok = pDlg->FindChild(UIR_ID_OK)->GetPosition();
    const irect Cancel = pDlg->FindChild(UIR_ID_CANCEL)->GetPosition();
    EXPECT_LE(uirender_Diff(Brightest(Px, {Ok.l, Ok.t - 6, Ok.r, Ok.b}), 0xFFFFFFFFu), 8);
    // 0x96 is 150, so each channel may lie between 142 and 158. The brightest pixel stands for the
    // label because the blended rims of letters are darker; a white label here would fail.
    EXPECT_LE(uirender_Diff(Brightest(Px, {Cancel.l, Cancel.t - 4, Cancel.r, Cancel.b}), 0xFF969696u), 8);

    // The slider's bar and the other controls drew something.
    const irect S = pDlg->FindChild(UIR_ID_SLIDER)->GetPosition();
    EXPECT_LE(uirender_Diff(At(Px, S.l + 20, (S.t + S.b) / 2), 0xFF8C8C8Cu), 24)
        << std::hex << At(Px, S.l + 20, (S.t + S.b) / 2) << " " << At(Px, S.l + 20, (S.t + S.b) / 2 - 1);
    for (s32 Id : {s32(UIR_ID_CHECK), s32(UIR_ID_LIST), s32(UIR_ID_TEXTBOX)})
    {
        const irect R = pDlg->FindChild(Id)->GetPosition();
        // Alpha is masked off because an opaque black pixel would otherwise count as something
        // drawn.
        EXPECT_NE(Brightest(Px, R) & 0xFFFFFFu, 0u) << "control " << Id;
    }

    // Green only where the tag's text is.
    s32 Green = 0, WhiteLeft = 0, GreenLeft = 1 << 30;
    for (s32 y = 700; y < 740; ++y)
        for (s32 x = 700; x < 1000; ++x)
        {
            const u32 p = At(Px, x, y);
            const s32 r = s32((p >> 16) & 255), g = s32((p >> 8) & 255), b = s32(p & 255);
            if (g > 150 && r < 60 && b < 60)
            {
                ++Green;
                GreenLeft = x < GreenLeft ? x : GreenLeft;
            }
            if (r > 200 && g > 200 && b > 200 && x < 700 + 8)
                ++WhiteLeft;
        }
    EXPECT_GT(Green, 10);
    EXPECT_GT(WhiteLeft, 0);
    irect Ab;
    m_pMgr->GetTextExtent(0, Ab, u"ab");
    // The tag's colour may not begin inside "ab". GreenLeft keeps its huge start value when no
    // green is found and would pass here, which is why the Green count is checked first.
    EXPECT_GE(GreenLeft, 700 + Ab.r);
}

TEST_F(ui_render, OpaqueFullScreenDialogHidesThoseBelow)
{
    // Want is indexed by opening order, 0 being the lowest. An opaque dialog in the middle hides
    // number 0 but is drawn itself, as is number 2 above it.
    struct row
    {
        const char* pName;
        u32 MiddleFlags;
        s32 Want[3];
    };
    const row Rows[] = {
        {"middle opaque", WF_VISIBLE | WF_RENDERMODAL, {0, 1, 1}},
        {"none opaque", WF_VISIBLE, {1, 1, 1}},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        uirender_counting* p[3];
        for (s32 i = 0; i < 3; ++i)
            p[i] = static_cast<uirender_counting*>(m_pMgr->OpenDialog(m_pUser, "counting", 0, 0, 100, 100, nullptr,
                                                                      i == 1 ? r.MiddleFlags : WF_VISIBLE, 0));
        m_pMgr->Render();
        // The pixels are not used here; the call closes the scene so that the next row renders
        // into a new one.
        Read();
        for (s32 i = 0; i < 3; ++i)
            EXPECT_EQ(p[i]->Drawn, r.Want[i]) << "dialog " << i;
        m_pMgr->EndAllDialogs(m_pUser);
    }
}

TEST_F(ui_render, ResolutionChangeKeepsTheOffsetFromTheCentre)
{
    ui_dialog* pDlg = m_pMgr->OpenDialog(m_pUser, "frametest", 0, 0, UIR_W, UIR_H, nullptr, WF_VISIBLE, 0);
    ASSERT_NE(pDlg, nullptr);
    m_pUser->pFocus = nullptr;
    g_EngState.Params.BackBufferWidth = 800;
    g_EngState.Params.BackBufferHeight = 600;
    m_pMgr->Render();
    Read();
    const irect R = pDlg->GetPosition();
    // The left edge lay 512 left of the old centre and must lie 512 left of the new one: 400 - 512
    // = -112. The right edge gives 1024 - 512 + 400 = 912, so the dialog keeps its width of 1024.
    EXPECT_EQ(R.l, 0 - 512 + 400);
    EXPECT_EQ(R.t, 0 - 384 + 300);
    EXPECT_EQ(R.r, UIR_W - 512 + 400);
    // The focus went back to the last focused control.
    EXPECT_EQ(m_pUser->pFocus, pDlg->FindChild(UIR_ID_OK));
    g_EngState.Params.BackBufferWidth = UIR_W;
    g_EngState.Params.BackBufferHeight = UIR_H;
}

// Device loss drops the TrueType glyph atlas's texture; after the reset the
// text draws again from a new one.
TEST_F(ui_render, TrueTypeTextSurvivesADeviceReset)
{
    ui_truetype_font Font;
    ASSERT_TRUE(Font.Create("DejaVu Sans", 24));
    auto Draw = [&]() {
        EXPECT_TRUE(eng_Begin("text"));
        Font.RenderText({100, 100, 400, 140}, 0, qcolor(255, 255, 255, 255), reinterpret_cast<const qwchar*>(u"Reset"));
        eng_End();
        const std::vector<u32> Px = Read();
        return Brightest(Px, {100, 100, 400, 140});
    };
    EXPECT_LE(uirender_Diff(Draw(), 0xFFFFFFFFu), 8);
    // The test runs the loss and the restore itself, in that order, on the same Font object, so
    // the font has to recover without a second Create.
    eng_DeviceLost();
    g_EngState.bDeviceLost = 0;
    eng_DeviceRestored();
    EXPECT_LE(uirender_Diff(Draw(), 0xFFFFFFFFu), 8);
}
