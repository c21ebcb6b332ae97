// The screen art writer: shapes drawn pixel by pixel into 32-bit ARGB
// pictures, the title's lettering by the UI art's text helper, written as
// .qbmp.
#include "screen_art.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <system_error>

#include "q_bitmap.h"
#include "q_fnv.h"
#include "ui_art.h"

namespace
{
struct scrart_canvas
{
    s32 W, H;
    std::vector<u32> Px;

    scrart_canvas(s32 Width, s32 Height, u32 Fill) : W(Width), H(Height), Px(size_t(Width) * size_t(Height), Fill) {}
    u32& At(s32 x, s32 y) { return Px[size_t(y) * size_t(W) + size_t(x)]; }
    void Rect(s32 x0, s32 y0, s32 x1, s32 y1, u32 Colour)
    {
        for (s32 y = std::max(y0, 0); y < std::min(y1, H); y++)
            for (s32 x = std::max(x0, 0); x < std::min(x1, W); x++)
                At(x, y) = Colour;
    }
    // A filled ellipse inside the box, with a one-pixel soft rim over what lies below.
    void Ellipse(f32 cx, f32 cy, f32 rx, f32 ry, u32 Colour)
    {
        for (s32 y = 0; y < H; y++)
            for (s32 x = 0; x < W; x++)
            {
                const f32 dx = (f32(x) + 0.5f - cx) / rx, dy = (f32(y) + 0.5f - cy) / ry;
                const f32 Edge = (1.0f - std::sqrt(dx * dx + dy * dy)) * std::min(rx, ry);
                const f32 a = std::clamp(Edge + 0.5f, 0.0f, 1.0f);
                if (a <= 0.0f)
                    continue;
                u32& d = At(x, y);
                d = a >= 1.0f || (d >> 24) == 0 ? (Colour & 0x00FFFFFFu) | (u32(a * f32(Colour >> 24)) << 24)
                                                : Colour;
            }
    }
    void To(qbitmap& Out) const
    {
        qbitmap B;
        B.Setup(QBM_FMT_32_ARGB_8888, W, H, FALSE, const_cast<u32*>(Px.data()), FALSE, nullptr);
        Out = B; // storage of its own
    }
};

std::string scrart_Lower(const std::string& s)
{
    std::string Out = s;
    for (char& c : Out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return Out;
}

bool scrart_Has(const std::string& Lower, const char* pPart)
{
    return Lower.find(pPart) != std::string::npos;
}

// A ladybug seen from above, head up: the wander frames differ in their
// spots (the two frames alternate), the flying frame spreads clear wings.
void scrart_Ladybug(scrart_canvas& C, s32 Frame)
{
    const f32 S = f32(C.W);
    if (Frame == 2)
    {
        C.Ellipse(S * 0.22f, S * 0.5f, S * 0.2f, S * 0.3f, 0x90E0E8F0u);
        C.Ellipse(S * 0.78f, S * 0.5f, S * 0.2f, S * 0.3f, 0x90E0E8F0u);
    }
    const f32 r = Frame == 2 ? S * 0.26f : S * 0.4f;
    C.Ellipse(S * 0.5f, S * 0.56f, r, r, SCRART_LADYBUG_SHELL);
    C.Ellipse(S * 0.5f, S * 0.56f - r * 0.95f, r * 0.45f, r * 0.35f, 0xFF101010u);
    C.Rect(s32(S * 0.5f) - 1, s32(S * 0.56f - r * 0.6f), s32(S * 0.5f) + 1, s32(S * 0.56f + r), 0xFF101010u);
    const f32 Shift = Frame == 1 ? r * 0.12f : 0.0f;
    for (s32 i = 0; i < 4; i++)
    {
        const f32 sx = (i % 2 ? 0.45f : -0.45f) * r, sy = (i < 2 ? -0.1f : 0.4f) * r + Shift;
        C.Ellipse(S * 0.5f + sx, S * 0.56f + sy, r * 0.16f, r * 0.16f, 0xFF101010u);
    }
}

// An arrow pointing Dir (0 left, 1 right, 2 up, 3 down) filling the picture.
void scrart_Arrow(scrart_canvas& C, s32 Dir, u32 Colour)
{
    for (s32 y = 0; y < C.H; y++)
        for (s32 x = 0; x < C.W; x++)
        {
            // Along: 0 at the tip, 1 at the base; Across: -1 .. 1.
            f32 Along, Across;
            if (Dir < 2)
            {
                Along = (f32(x) + 0.5f) / f32(C.W);
                Across = ((f32(y) + 0.5f) / f32(C.H)) * 2.0f - 1.0f;
            }
            else
            {
                Along = (f32(y) + 0.5f) / f32(C.H);
                Across = ((f32(x) + 0.5f) / f32(C.W)) * 2.0f - 1.0f;
            }
            if (Dir == 1 || Dir == 3)
                Along = 1.0f - Along;
            if (std::fabs(Across) <= Along * 0.95f)
                C.At(x, y) = Colour;
        }
}

// The shared dialog frame: a wooden rim with a gold inner line and a dark,
// see-through field.
void scrart_Frame(scrart_canvas& C)
{
    const s32 R = SCRART_FRAME_RIM_SIZE;
    C.Rect(0, 0, C.W, C.H, SCRART_FRAME_RIM);
    C.Rect(R - 4, R - 4, C.W - R + 4, C.H - R + 4, 0xFFDCB43Cu);
    C.Rect(R, R, C.W - R, C.H - R, SCRART_FRAME_FIELD);
    // Darker grain lines across the rim.
    for (s32 y = 3; y < C.H; y += 9)
        for (s32 x = 0; x < C.W; x++)
            if (x < R - 6 || x >= C.W - R + 6 || y < R - 6 || y >= C.H - R + 6)
                C.At(x, y) = 0xFF6E4420u;
}

// A ring (the highlight) of the given thickness.
void scrart_Ring(scrart_canvas& C, u32 Colour, f32 Thick)
{
    const f32 cx = f32(C.W) * 0.5f, cy = f32(C.H) * 0.5f, R = f32(C.W) * 0.5f - 1.0f;
    for (s32 y = 0; y < C.H; y++)
        for (s32 x = 0; x < C.W; x++)
        {
            const f32 d = std::hypot(f32(x) + 0.5f - cx, f32(y) + 0.5f - cy);
            if (d <= R && d >= R - Thick)
                C.At(x, y) = Colour;
        }
}

// The spinney's gear, turned by the gadget to its angle: a hub with one
// pointer reaching the picture's top edge, clear elsewhere. Unturned the
// pointer points up; the gadget's pieces lie on an arc just outside the hub,
// so the pointer's tip marks the piece a press would hit and the pieces
// round it stay in sight.
void scrart_Gear(scrart_canvas& C)
{
    const f32 Mid = f32(C.W) * 0.5f;
    const s32 m = C.W / 2, Outline = C.W / 14, Inside = C.W / 26;
    C.Ellipse(Mid, Mid, f32(C.W) * 0.3f, f32(C.W) * 0.3f, 0xFF202428u);
    C.Ellipse(Mid, Mid, f32(C.W) * 0.27f, f32(C.W) * 0.27f, 0xFF8C96A0u);
    C.Rect(m - Outline, 0, m + Outline, m, 0xFF202428u);
    C.Rect(m - Inside, Outline / 2, m + Inside, m, 0xFFF8F0D0u);
}

// A panel: a rim 2 pixels wide, lighter than the field.
void scrart_Panel(scrart_canvas& C, u32 Colour)
{
    u32 Rim = 0xFF000000u;
    for (s32 c = 0; c < 24; c += 8)
        Rim |= std::min(255u, ((Colour >> c) & 0xFFu) + 0x40u) << c;
    C.Rect(0, 0, C.W, C.H, Rim);
    C.Rect(2, 2, C.W - 2, C.H - 2, Colour);
}

// Sizes of the pictures whose screens draw them at a given size.
void scrart_Size(const std::string& Lower, s32& W, s32& H)
{
    W = H = 64;
    struct size
    {
        const char* pPart;
        s32 W, H;
    };
    static const size s_Sizes[] = {
        {"ui_mainframe512", 512, 512}, {"ladybugfly", 64, 64},     {"ladybug", 32, 32},
        {"leftarrow", 16, 32},         {"rightarrow", 16, 32},     {"uparrow", 32, 16},
        {"downarrow", 32, 16},         {"questbox_arrow", 32, 16}, {"questbox_portal", 256, 256},
        {"questbox_text", 256, 128},   {"coverbackgroundplate", 120, 150}, {"gametimerplate", 32, 32},
        {"lockpickback.", 640, 448},   {"gamecorners", 32, 32},    {"timerslider", 32, 32},
        {"_bg", 256, 256},             {"gearbg", 256, 256},       {"frontplate", 128, 128},
        {"line", 64, 8},
    };
    for (const size& S : s_Sizes)
        if (scrart_Has(Lower, S.pPart))
        {
            W = S.W;
            H = S.H;
            return;
        }
}
} // namespace

const std::vector<scrart_title>& scrart_Titles()
{
    static const std::vector<scrart_title> s_Titles = {
        {"ENG", "title_eng.qbmp", "A tale told in twelve chapters"},
        {"FRE", "title_fre.qbmp", "Un conte en douze chapitres"},
        {"GER", "title_ger.qbmp", "Ein Marchen in zwolf Kapiteln"},
        {"SPA", "title_spa.qbmp", "Un cuento en doce capitulos"},
        {"ITA", "title_ita.qbmp", "Una fiaba in dodici capitoli"},
    };
    return s_Titles;
}

bool scrart_MakeTitle(qbitmap& Out, const scrart_title& Title, std::string& Error)
{
    scrart_canvas C(SCRART_TITLE_W, SCRART_TITLE_H, 0x00000000u);
    C.Rect(0, SCRART_TITLE_BANNER_TOP, C.W, SCRART_TITLE_BANNER_BOTTOM, SCRART_TITLE_BANNER);
    C.Rect(0, SCRART_TITLE_BANNER_TOP, C.W, SCRART_TITLE_BANNER_TOP + 4, 0xFFDCB43Cu);
    C.Rect(0, SCRART_TITLE_BANNER_BOTTOM - 4, C.W, SCRART_TITLE_BANNER_BOTTOM, 0xFFDCB43Cu);
    if (!uiart_DrawText(C.Px, C.W, C.H, "THE DUMKIN", 64, true, 110, 0xFFF0D070u, Error) ||
        !uiart_DrawText(C.Px, C.W, C.H, Title.pTagline, 22, false, 152, 0xFFF0E8D8u, Error))
        return false;
    C.To(Out);
    return true;
}

void scrart_MakeTextBox(qbitmap& Out)
{
    scrart_canvas C(256, 128, 0xFF3C2814u);
    C.Rect(3, 3, C.W - 3, C.H - 3, SCRART_TEXTBOX_FIELD);
    C.To(Out);
}

u32 scrart_Colour(const std::string& File)
{
    const std::string Lower = scrart_Lower(File);
    if (scrart_Has(Lower, "ui_mainframe"))
        return SCRART_FRAME_RIM;
    if (scrart_Has(Lower, "ladybug"))
        return SCRART_LADYBUG_SHELL;
    if (scrart_Has(Lower, "arrow"))
        return scrart_Has(Lower, "unlit") ? 0xFF808080u : SCRART_ARROW_LIT;
    // The lock-pick pictures a capture tells apart.
    struct named
    {
        const char* pFile;
        u32 Colour;
    };
    static const named s_Named[] = {
        {"wackamole_bg.qbmp", SCRART_LOCKPICK_DOOR_BG},      {"pendulum_bg.qbmp", SCRART_LOCKPICK_PENDULUM_BG},
        {"spinney_bg.qbmp", SCRART_LOCKPICK_SPINNEY_BG},     {"wackamole2_bg.qbmp", SCRART_LOCKPICK_PISTON_BG},
        {"coverbackgroundplate.qbmp", SCRART_LOCKPICK_SLOT_PLATE}, {"gametimerplate.qbmp", SCRART_LOCKPICK_TIMER_PLATE},
        {"lockpickback.qbmp", SCRART_LOCKPICK_BACK},
        // The doors and bars that are no target are grey, their lit lamp
        // yellow: only the targets show green or red.
        {"wackamole_doorsgrey.qbmp", 0xFF8C8C8Cu}, {"wackamole2_offgrayl.qbmp", 0xFF50505Au},
        {"wackamole2_offr.qbmp", 0xFF3C3C44u},     {"wackamole2_ongrayl.qbmp", 0xFFB4B4B4u},
        {"wackamole2_onr.qbmp", 0xFFF0DC50u},
        // The quest-item pop-up's panels lie under white and pale names.
        {"questbox_text.qbmp", SCRART_QUESTBOX_TEXT}, {"questbox_portal.qbmp", 0xFF3C4658u},
    };
    for (const named& N : s_Named)
        if (Lower == N.pFile)
            return N.Colour;
    if (scrart_Has(Lower, "green"))
        return 0xFF28C83Cu;
    if (scrart_Has(Lower, "red"))
        return 0xFFC83228u;
    // Any other: a mid-bright colour from the name (FNV-1a), each channel 0x40 .. 0xDF.
    const u32 h = q_Fnv1a32(Lower.data(), Lower.size());
    return 0xFF000000u | ((0x40u + (h & 0x9Fu)) << 16) | ((0x40u + ((h >> 8) & 0x9Fu)) << 8) |
           (0x40u + ((h >> 16) & 0x9Fu));
}

void scrart_MakePicture(qbitmap& Out, const std::string& File)
{
    const std::string Lower = scrart_Lower(File);
    s32 W, H;
    scrart_Size(Lower, W, H);
    const u32 Colour = scrart_Colour(File);
    scrart_canvas C(W, H, 0x00000000u);
    if (scrart_Has(Lower, "ui_mainframe"))
        scrart_Frame(C);
    else if (Lower == "lockpickback.qbmp")
    {
        // The gadgets show through a window over each slot.
        scrart_Panel(C, Colour);
        for (s32 r = 0; r < 2; r++)
            for (s32 c = 0; c < 4; c++)
                C.Rect(70 + 125 * c, 112 + 155 * r, 70 + 125 * c + 120, 112 + 155 * r + 150, 0x00000000u);
    }
    else if (scrart_Has(Lower, "ladybug"))
        scrart_Ladybug(C, scrart_Has(Lower, "fly") ? 2 : scrart_Has(Lower, "2") ? 1 : 0);
    else if (scrart_Has(Lower, "arrow"))
        scrart_Arrow(C,
                     scrart_Has(Lower, "left")    ? 0
                     : scrart_Has(Lower, "right") ? 1
                     : scrart_Has(Lower, "up")    ? 2
                                                  : 3,
                     Colour);
    else if (scrart_Has(Lower, "gearbg"))
        scrart_Gear(C);
    else if (scrart_Has(Lower, "frontplate"))
    {
        // The cap over the gear's hub: small, so the gear's pointer shows round it.
        const f32 Mid = f32(C.W) * 0.5f;
        C.Ellipse(Mid, Mid, f32(C.W) * 0.2f, f32(C.W) * 0.2f, 0xFFE8E0C8u);
        C.Ellipse(Mid, Mid, f32(C.W) * 0.16f, f32(C.W) * 0.16f, Colour);
    }
    else if (scrart_Has(Lower, "highlight") || scrart_Has(Lower, "ringhl"))
        scrart_Ring(C, 0xFFFFFFFFu, 6.0f);
    else if (scrart_Has(Lower, "icon") || scrart_Has(Lower, "badges") || scrart_Has(Lower, "piece") ||
             scrart_Has(Lower, "section") || scrart_Has(Lower, "chest") || scrart_Has(Lower, "bag"))
        C.Ellipse(f32(W) * 0.5f, f32(H) * 0.5f, f32(W) * 0.45f, f32(H) * 0.45f, Colour);
    else
        scrart_Panel(C, Colour);
    C.To(Out);
}

const char* scrart_OutroFile(s32 Page)
{
    static const char* const s_Files[SCRART_OUTRO_PAGES] = {
        "02_Exit_Screen_demo.qbmp", "03_Exit_Screen_demo.qbmp", "04_Exit_Screen_demo.qbmp"};
    return Page >= 0 && Page < SCRART_OUTRO_PAGES ? s_Files[Page] : "";
}

bool scrart_MakeOutro(qbitmap& Out, s32 Page, std::string& Error)
{
    if (Page < 0 || Page >= SCRART_OUTRO_PAGES)
    {
        Error = "no closing-screen page " + std::to_string(Page);
        return false;
    }
    const u32 Gold = 0xFFF0D070u, Pale = 0xFFF0E8D8u;
    scrart_canvas C(640, 480, SCRART_OUTRO_GROUND[Page]);
    // A gold border a little inside the edge, clear of the terms link below it.
    C.Rect(12, 12, 628, 16, Gold);
    C.Rect(12, 448, 628, 452, Gold);
    C.Rect(12, 12, 16, 452, Gold);
    C.Rect(624, 12, 628, 452, Gold);
    struct line
    {
        const char* pText;
        s32 Size;
        bool bHeavy;
        s32 Baseline;
        u32 Colour;
    };
    static const line s_Lines[SCRART_OUTRO_PAGES][3] = {
        {{"Thank you for playing", 44, true, 190, Gold}, {"THE DUMKIN", 56, true, 270, Pale},
         {"A tale told in twelve chapters", 22, false, 330, Pale}},
        {{"The tale goes on", 44, true, 190, Gold}, {"Eleven more chapters await", 28, false, 260, Pale},
         {"in the whole game", 28, false, 300, Pale}},
        {{"More tales", 44, true, 140, Gold}, {"Pick a tale to read about it", 22, false, 200, Pale},
         {"", 0, false, 0, 0}},
    };
    for (const line& L : s_Lines[Page])
        if (L.pText[0] && !uiart_DrawText(C.Px, C.W, C.H, L.pText, L.Size, L.bHeavy, L.Baseline, L.Colour, Error))
            return false;
    // A panel with its label centred in it.
    auto Panel = [&](s32 x, s32 y, s32 w, s32 h, u32 Fill, const char* pLabel) {
        C.Rect(x, y, x + w, y + h, Pale);
        C.Rect(x + 2, y + 2, x + w - 2, y + h - 2, Fill);
        if (!pLabel)
            return true;
        scrart_canvas Label(w - 4, h - 4, Fill);
        if (!uiart_DrawText(Label.Px, Label.W, Label.H, pLabel, h - 8, true, h - 9, Pale, Error))
            return false;
        for (s32 ly = 0; ly < Label.H; ly++)
            for (s32 lx = 0; lx < Label.W; lx++)
                C.At(x + 2 + lx, y + 2 + ly) = Label.At(lx, ly);
        return true;
    };
    // The terms-of-use link under every page: its words over its button
    // (148 x 14 at 255, 463), underlined.
    scrart_canvas Terms(148, 14, SCRART_OUTRO_GROUND[Page]);
    if (!uiart_DrawText(Terms.Px, Terms.W, Terms.H, "Terms of use", 11, false, 11, Pale, Error))
        return false;
    for (s32 ly = 0; ly < Terms.H; ly++)
        for (s32 lx = 0; lx < Terms.W; lx++)
            C.At(255 + lx, 463 + ly) = Terms.At(lx, ly);
    C.Rect(290, 476, 368, 477, Pale);
    if (Page == 2)
    {
        // The link panels, each a framed tile of its own colour.
        static const s32 s_Tiles[5][2] = {{221, 73}, {298, 73}, {375, 74}, {452, 73}, {529, 73}};
        static const u32 s_TileColours[5] = {0xFFC86432u, 0xFF3296C8u, 0xFFC8B432u, 0xFF9650C8u, 0xFF32C896u};
        static const char* const s_TileNames[5] = {"Tale 1", "Tale 2", "Tale 3", "Tale 4", "Tale 5"};
        for (s32 i = 0; i < 5; i++)
            if (!Panel(s_Tiles[i][0], 295, s_Tiles[i][1], 23, s_TileColours[i], s_TileNames[i]))
                return false;
        if (!Panel(221, 348, 164, 22, 0xFF7A4A8Au, "Home page") ||
            !Panel(482, 348, 121, 22, SCRART_OUTRO_CONTINUE, "Continue"))
            return false;
    }
    C.To(Out);
    return true;
}

bool scrart_WriteFrontEnd(const std::string& Dir, std::string& Error, std::vector<std::string>* pNames)
{
    namespace fs = std::filesystem;
    std::error_code Ec;
    fs::create_directories(Dir, Ec);
    auto Save = [&](const qbitmap& B, const char* pName) {
        const std::string Path = (fs::path(Dir) / pName).string();
        if (!B.Save(Path.c_str()))
        {
            Error = "cannot write " + Path;
            return false;
        }
        if (pNames)
            pNames->push_back(pName);
        return true;
    };
    for (const scrart_title& T : scrart_Titles())
    {
        qbitmap B;
        if (!scrart_MakeTitle(B, T, Error) || !Save(B, T.pFile))
            return false;
    }
    qbitmap Box;
    scrart_MakeTextBox(Box);
    return Save(Box, "textbox.qbmp");
}

bool scrart_WritePictures(const std::string& Dir, const std::vector<std::string>& Files, std::string& Error)
{
    namespace fs = std::filesystem;
    std::error_code Ec;
    fs::create_directories(Dir, Ec);
    for (const std::string& F : Files)
    {
        qbitmap B;
        scrart_MakePicture(B, F);
        const std::string Path = (fs::path(Dir) / F).string();
        if (!B.Save(Path.c_str()))
        {
            Error = "cannot write " + Path;
            return false;
        }
    }
    return true;
}
