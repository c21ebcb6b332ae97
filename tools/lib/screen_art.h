// Our own art for the game screens: the title images by language, the text
// box, and every picture of the pause pages and the lock-pick screens, drawn
// as plain shapes in colours that frame probes can tell apart (the frame, the
// ladybugs, the arrows and the highlight have shapes of their own). The
// sample data and the screens' tests both come from here. Any thread (the
// title's lettering is rendered by the platform's face service per call).
#pragma once

#include <string>
#include <vector>

#include "q_types.h"

class qbitmap;

// ---- the title images (640 x 512, drawn with their top at virtual y 82) ----
struct scrart_title
{
    const char* pLanguage; // "ENG" ...
    const char* pFile;     // "title_eng.qbmp" ...
    const char* pTagline;  // the line under the name, in the language
};
const std::vector<scrart_title>& scrart_Titles();
constexpr s32 SCRART_TITLE_W = 640;
constexpr s32 SCRART_TITLE_H = 512;
// The banner across the image's top (rows BannerTop to BannerBottom - 1):
// opaque, in this colour where no letter is; the rest of the image is clear
// so the title movie shows through.
constexpr u32 SCRART_TITLE_BANNER = 0xFF5A1E2Au;
constexpr s32 SCRART_TITLE_BANNER_TOP = 16;
constexpr s32 SCRART_TITLE_BANNER_BOTTOM = 176;
// The title image of a language; false when the face cannot be read.
bool scrart_MakeTitle(qbitmap& Out, const scrart_title& Title, std::string& Error);

// ---- the text box "textbox.qbmp": a parchment panel with a dark rim ----
constexpr u32 SCRART_TEXTBOX_FIELD = 0xFFD2BE96u;
void scrart_MakeTextBox(qbitmap& Out);

// ---- pause and lock-pick pictures, by file name ----
// The shared dialog frame "Ui_mainFrame512.qbmp" (512 x 512, drawn as
// 640 x 480): an opaque rim of SCRART_FRAME_RIM_SIZE pixels and a
// see-through field. The rim stays thin (about 13 pixels on the screen's
// bottom edge) so the lowest controls the screens place (Done at 455 to
// 471) lie inside it.
constexpr u32 SCRART_FRAME_RIM = 0xFF8C5A2Bu;
constexpr u32 SCRART_FRAME_FIELD = 0xB0181410u;
constexpr s32 SCRART_FRAME_RIM_SIZE = 14;
// The ladybugs: a red shell (spotted, with a black head) on a clear ground.
constexpr u32 SCRART_LADYBUG_SHELL = 0xFFD21E1Eu;
// The lit arrows; the unlit ones are grey.
constexpr u32 SCRART_ARROW_LIT = 0xFFF0C828u;
// The lock-pick screen: the frame "LockPickBack.qbmp" (640 x 448, drawn at
// the virtual screen's top left) is a panel with a clear window over each of
// the eight slots (120 x 150 at (70 + 125 c, 112 + 155 r), c 0..3, r 0..1);
// the four gadget kinds' backgrounds, the slot plate that covers the gadgets
// not reached yet and the rolling timer plate each have a colour of their own.
constexpr u32 SCRART_LOCKPICK_DOOR_BG = 0xFF2850C8u;     // "WackaMole_BG.qbmp"
constexpr u32 SCRART_LOCKPICK_PENDULUM_BG = 0xFFC88C28u; // "Pendulum_BG.qbmp"
constexpr u32 SCRART_LOCKPICK_SPINNEY_BG = 0xFF9628C8u;  // "Spinney_BG.qbmp"
constexpr u32 SCRART_LOCKPICK_PISTON_BG = 0xFF28B4B4u;   // "WackaMole2_BG.qbmp"
constexpr u32 SCRART_LOCKPICK_SLOT_PLATE = 0xFF5A5A5Au;  // "CoverBackgroundPlate.qbmp"
constexpr u32 SCRART_LOCKPICK_TIMER_PLATE = 0xFFF0F0DCu; // "GameTimerPlate.qbmp"
// The quest-item pop-up's text panel "QuestBox_Text.qbmp": dark, so its
// white and pale item names read on it.
constexpr u32 SCRART_QUESTBOX_TEXT = 0xFF302438u;
// "LockPickBack.qbmp": dark, so the page's white words and key count read on it.
constexpr u32 SCRART_LOCKPICK_BACK = 0xFF2C3240u;
// The picture of a pause or lock-pick file name (any other name gets a plain
// panel of the name's colour).
void scrart_MakePicture(qbitmap& Out, const std::string& File);
// The main colour of a pause or lock-pick picture: distinct for the names of
// one set, so probes can tell which was drawn.
u32 scrart_Colour(const std::string& File);

// ---- the closing screen's three pictures (640 x 480), pages 0 to 2 ----
// Each page has a ground of its own colour for probes; the third carries the
// link panels where the screen's link buttons lie (five product tiles, the
// home page and "Continue", lighter than the ground).
constexpr s32 SCRART_OUTRO_PAGES = 3;
constexpr u32 SCRART_OUTRO_GROUND[SCRART_OUTRO_PAGES] = {0xFF1E2A5Au, 0xFF1E5A2Au, 0xFF4A1E5Au};
constexpr u32 SCRART_OUTRO_CONTINUE = 0xFF50B450u;
// The picture's file name ("02_Exit_Screen_demo.qbmp" ...).
const char* scrart_OutroFile(s32 Page);
bool scrart_MakeOutro(qbitmap& Out, s32 Page, std::string& Error);

// Writes the title images and "textbox.qbmp" into Dir (created when missing);
// the names written go to pNames. False with the reason.
bool scrart_WriteFrontEnd(const std::string& Dir, std::string& Error, std::vector<std::string>* pNames = nullptr);
// Writes the pictures of the given file names into Dir.
bool scrart_WritePictures(const std::string& Dir, const std::vector<std::string>& Files, std::string& Error);
