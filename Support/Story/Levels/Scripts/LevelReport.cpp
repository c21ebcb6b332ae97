/*
 * Watches the running level and prints one line to standard output when something it follows
 * differs from what was last seen. report_Levels runs once per level frame, picks the checks by
 * the level's name and only then casts to that level's class. The last seen values are in the
 * single s_Arf, which each check compares with and then updates, so a steady state prints nothing.
 * One-time events are flags there that only report_ResetLevels clears, so it must run before a new
 * run for them to print again.
 */
#include "Support/Story/Levels/Scripts/LevelReport.h"
#include "Support/Story/Levels/CinderCrag/CinderCragReport.h"
#include "Support/Story/Levels/Fennport/FennportReport.h"

#include <cstdio>
#include <string>

#include "Support/Story/Levels/CinderCrag/CinderBoardsReport.h"
#include "Support/Story/Levels/CinderCrag/CragTreasuryReport.h"
#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/Characters/Globals/Globals.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Render/WeatherMgr/WeatherMgr.h"
#include "Support/Story/Levels/Fennport/LevelFennport.h"
#include "Support/Story/Levels/Gloamwald/LevelGloamwald.h"
#include "Support/Story/Levels/Quillstead/LevelQuillstead.h"
#include "Support/Story/Levels/SpitSupper/LevelSpitSupper.h"
#include "Support/Story/Levels/Upcliff/LevelUpcliff.h"
#include "Support/Story/Levels/Varnox/LevelVarnox.h"

namespace
{
// The values last reported. The defaults describe a level at rest, so a level that starts in that
// state prints nothing until it changes. Doors and Pads are compared as whole strings, so their
// length counts too: six zeros match six doors with command 0.
struct arf_state
{
    u32 Pressed = 0;
    std::string Doors = "000000";
    s32 State = 0;
    bool bSwap = false;
    std::string Table;
    std::string Pads = "0000000";
    s32 Apples[QUILLSTEAD_APPLES] = {};
    bool bReward = false;
    s32 RockMode = 0;
    bool bPageTurn = false;
    bool bEnding = false;
    bool bStruck = false;
    // Means something only once bStruck is set; the periodic look is counted from it.
    s32 StruckFrame = 0;
    bool bHintArmed = false;
    bool bHintShown = false;
    bool bEndRequested = false;
    bool bLevelEnd = false;
};
arf_state s_Arf;

// The block table as the blocks' names, cell by cell.
std::string arf_Table(const platform_puzzle& P)
{
    // Example: a block named A, an empty cell and a block named B give "A - B". An id of 0, an
    // object that is not found and an object without a name all read "-", so the number of entries
    // stays the same.
    std::string Text;
    for (s32 Cell = 0; Cell < PLATFORM_PUZZLE_BLOCKS; Cell++)
    {
        const guid g = P.GetBlock(Cell);
        // Deactivated blocks are looked up too, so a block that is switched off keeps its name in
        // the table.
        object* p = g ? g_ObjMgr.LockObjectEvenIfDeactivated(g) : nullptr;
        Text += Cell ? " " : "";
        Text += p && p->GetName() ? p->GetName() : "-";
    }
    return Text;
}

// The home village: each pad's state (0 closed to 4 closing), the apples, the reward.
void arf_Quillstead(s32 Frame, LevelQuillstead* p)
{
    // One digit per pad, in pad order: states 0, 2 and 4 at the front give "024...". The form
    // holds only while a state stays within 0 to 9.
    std::string Pads;
    for (s32 i = 0; i < QUILLSTEAD_PADS; i++)
        Pads += char('0' + p->GetPadState(i));
    if (Pads != s_Arf.Pads)
    {
        // The open mask is printed for information only; a change in the mask alone prints
        // nothing.
        printf("dumkin: frame %d: quillstead pads %s, open 0x%02x\n", Frame, Pads.c_str(), p->GetOpenMask());
        s_Arf.Pads = Pads;
    }
    // Each apple is compared by itself, so two apples that change in one frame give two lines.
    for (s32 a = 0; a < QUILLSTEAD_APPLES; a++)
        if (p->GetAppleState(a) != s_Arf.Apples[a])
        {
            s_Arf.Apples[a] = p->GetAppleState(a);
            // A state that is neither falling nor landed reads "waiting", so an apple that returns
            // to its start is reported as well.
            printf("dumkin: frame %d: quillstead apple %d %s\n", Frame, a,
                   s_Arf.Apples[a] == APPLE_FALLING ? "falling" : (s_Arf.Apples[a] == APPLE_LANDED ? "landed" : "waiting"));
        }
    if (p->IsRewardGiven() && !s_Arf.bReward)
    {
        printf("dumkin: frame %d: quillstead reward given\n", Frame);
        s_Arf.bReward = true;
    }
}

// The troll camp's look on the level's first frame, at the strike and each
// second after it: the fog, the wet materials' layer 0 value, the cicadas'
// volume and the rain.
void arf_SpitSupper(s32 Frame, LevelSpitSupper* p)
{
    // A strike restored from a save counts from the first frame.
    if (p->IsStruck() && !s_Arf.bStruck)
    {
        // Set before the frame test below, so the difference is 0 on this very call and the look
        // is printed on the frame of the strike. The "struck" line itself needs a running fade; a
        // strike seen without one starts the count silently.
        s_Arf.bStruck = true;
        s_Arf.StruckFrame = Frame;
        if (p->IsFading())
            printf("dumkin: frame %d: spitsupper struck\n", Frame);
    }
    // Example: a strike first seen at frame 100 prints the look at 100, 130, 160 and so on. Frame
    // 1 prints it with or without a strike.
    if (Frame != 1 && !(s_Arf.bStruck && (Frame - s_Arf.StruckFrame) % 30 == 0))
        return;
    // This starts a line that the wet values continue and the cicadas' print ends. The branch
    // without globals therefore still prints a fog part, which keeps the line's layout.
    if (g_pGlobals)
        printf("dumkin: frame %d: spitsupper fog %d %d %d start %.0f end %.0f,", Frame, g_pGlobals->m_FogColor.R,
               g_pGlobals->m_FogColor.G, g_pGlobals->m_FogColor.B, double(g_pGlobals->m_FogStart),
               double(g_pGlobals->m_FogEnd));
    else
        printf("dumkin: frame %d: spitsupper fog none,", Frame);
    printf(" wet");
    for (s32 i = 0; i < SPITSUPPER_WET_MATERIALS; i++)
    {
        // A negative handle means the material was not found and prints "none", so the values keep
        // their positions in the line.
        const s32 Handle = g_MaterialMgr.FindUVAnimMaterial(LevelSpitSupper::WetMaterial(i));
        f32 Params[4] = {0, 0, 0, 0};
        g_MaterialMgr.GetLayerParams(Params, Handle, 0);
        if (Handle >= 0)
            printf(" %.2f", double(Params[0]));
        else
            printf(" none");
    }
    const u32 Voice = p->GetCicadas();
    // The tests run left to right: voice 0 or an audio manager that is not initialised stops
    // before the voice is queried. The volume is read only for a playing voice; otherwise the line
    // says "silent 0.00".
    const bool bCicadas = Voice && g_AudioMgr.IsInitialised() && g_AudioMgr.IsPlaying(voice_id(Voice));
    printf(", cicadas %s%.2f, rain %.2f\n", bCicadas ? "" : "silent ",
           bCicadas ? double(g_AudioMgr.GetVolume(voice_id(Voice))) : 0.0, double(g_WeatherMgr.GetRainIntensity()));
}

// The forest: the help hint armed, then shown; the end of the chapter asked for.
void arf_Gloamwald(s32 Frame, const LevelGloamwald* p)
{
    if (p->IsHintArmed() && !s_Arf.bHintArmed)
    {
        s_Arf.bHintArmed = true;
        printf("dumkin: frame %d: gloamwald help hint armed\n", Frame);
    }
    // Showing is inferred: the hint was seen armed and is armed no longer. A hint armed and
    // cleared between two calls would print neither line.
    if (!p->IsHintArmed() && s_Arf.bHintArmed && !s_Arf.bHintShown)
    {
        s_Arf.bHintShown = true;
        printf("dumkin: frame %d: gloamwald help hint shown\n", Frame);
    }
    if (p->IsEndRequested() && !s_Arf.bEndRequested)
    {
        s_Arf.bEndRequested = true;
        printf("dumkin: frame %d: gloamwald end of chapter requested\n", Frame);
    }
}
} // namespace

void report_ResetLevels()
{
    // A fresh object restores every default at once, so a field added to arf_state needs no line
    // here. The three reports below are reset with it so that all start the new run together.
    s_Arf = arf_state();
    report_ResetCragTreasury();
    report_ResetCinderCrag();
    report_ResetCinderBoards();
}

void report_Levels(s32 Frame, level* pLevel, qbool bEndLevelRequested)
{
    report_CragTreasury(Frame, pLevel);
    if (bEndLevelRequested && !s_Arf.bLevelEnd)
    {
        s_Arf.bLevelEnd = true;
        printf("dumkin: frame %d: level end requested\n", Frame);
    }
    report_CinderCrag(Frame);
    report_CinderBoards(Frame, pLevel);
    if (pLevel && pLevel->IsNamed("Ch01_Quillstead"))
        arf_Quillstead(Frame, static_cast<LevelQuillstead*>(pLevel));
    // The name tested is the row's stored name, not its key "Ch4_Upcliff". It must come before the
    // cast, which checks nothing at run time.
    if (pLevel && pLevel->IsNamed("Upcliff") && static_cast<LevelUpcliff*>(pLevel)->GetMode() != s_Arf.RockMode)
    {
        s_Arf.RockMode = static_cast<LevelUpcliff*>(pLevel)->GetMode();
        printf("dumkin: frame %d: upcliff rock-fall mode %d\n", Frame, s_Arf.RockMode);
    }
    // True only for a non-null level, which lets the next test use pLevel directly. Both troll
    // levels share bEnding, so one ending is printed per reset.
    const bool bTrolls = pLevel && (pLevel->IsNamed("CH02a_Cragpit") || pLevel->IsNamed("CH02_SpitSupper"));
    if (bTrolls && pLevel->IsCueSequenceOn() && !s_Arf.bEnding)
    {
        s_Arf.bEnding = true;
        printf("dumkin: frame %d: %s ending\n", Frame, pLevel->IsNamed("CH02a_Cragpit") ? "cragpit" : "spitsupper");
    }
    if (pLevel && pLevel->IsNamed("CH02_SpitSupper"))
        arf_SpitSupper(Frame, static_cast<LevelSpitSupper*>(pLevel));
    if (pLevel && pLevel->IsNamed("CH06: Gloamwald"))
        arf_Gloamwald(Frame, static_cast<const LevelGloamwald*>(pLevel));
    if (pLevel && pLevel->IsNamed("CH09_Varnox") && static_cast<LevelVarnox*>(pLevel)->IsPageTurnDone() &&
        !s_Arf.bPageTurn)
    {
        s_Arf.bPageTurn = true;
        printf("dumkin: frame %d: varnox page turn played\n", Frame);
    }
    // Everything below belongs to the harbour level; a check for another level must stand above
    // this return.
    if (!pLevel || !pLevel->IsNamed("CH08_Fennport"))
        return;
    LevelFennport* p = static_cast<LevelFennport*>(pLevel);
    report_Fennport(Frame, p);
    std::string Doors;
    for (s32 d = 0; d < FENNPORT_DOORS; d++)
        Doors += char('0' + p->GetDoorCommand(d));
    // Only the pressed mask and the door commands trigger the line. The order and the lit mask are
    // printed along with them, but a change in those alone waits for the next trigger.
    if (p->GetPressedMask() != s_Arf.Pressed || Doors != s_Arf.Doors)
    {
        printf("dumkin: frame %d: fennport plates pressed 0x%02x, order", Frame, p->GetPressedMask());
        for (s32 i = 0; i < p->GetOrderCount(); i++)
            printf(" %d", p->GetOrder(i));
        printf(", lit 0x%02x, doors %s\n", p->GetSequenceMask(), Doors.c_str());
        s_Arf.Pressed = p->GetPressedMask();
        s_Arf.Doors = Doors;
    }
    platform_puzzle& Puzzle = p->GetPuzzle();
    if (Puzzle.GetState() != s_Arf.State)
    {
        printf("dumkin: frame %d: fennport platform puzzle state %d\n", Frame, Puzzle.GetState());
        s_Arf.State = Puzzle.GetState();
    }
    // Comparing with FALSE turns any nonzero value into true, so bSwap changes only at a real
    // start or end.
    const bool bSwap = Puzzle.IsSwapping() != FALSE;
    if (bSwap != s_Arf.bSwap)
    {
        printf("dumkin: frame %d: fennport swap %s\n", Frame, bSwap ? "started" : "ended");
        s_Arf.bSwap = bSwap;
    }
    // Rebuilt every frame and compared as text. The remembered table starts empty, so the starting
    // layout is printed the first time.
    const std::string Table = arf_Table(Puzzle);
    if (Table != s_Arf.Table)
    {
        printf("dumkin: frame %d: fennport blocks %s\n", Frame, Table.c_str());
        s_Arf.Table = Table;
    }
}
