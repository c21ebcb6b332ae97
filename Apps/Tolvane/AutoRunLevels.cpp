/*
 * Polls the loaded level once per call and prints a line on stdout when something watched differs
 * from what was last reported, which gives an automated run a log of its level's progress.
 * autorun_WatchLevels recognises the level by name, casts it to its class and compares it with
 * s_Arf; the harbour level has the most to watch, part of it in arf_FennportPieces. The starting
 * values of s_Arf count as already reported, so only departures from them are printed.
 * autorun_ResetLevels restores those values and belongs before a new run, or leftovers of the last
 * one would hide changes.
 */
#include "Apps/Tolvane/AutoRunLevels.h"

#include <cstdio>
#include <string>

#include "Apps/Tolvane/Main.h"
#include "Support/Levels/CinderCrag/CinderCrag_local.h"
#include "Support/Levels/Fennport/LevelFennport.h"
#include "Support/Levels/Quillstead/LevelQuillstead.h"
#include "Support/Levels/SpitSupper/LevelSpitSupper.h"
#include "Support/Levels/Upcliff/LevelUpcliff.h"
#include "Support/Levels/Varnox/LevelVarnox.h"
#include "Support/ObjectMgr/ObjectMgr.h"
#include "Support/Objects/Cinema/Cinema.h"
#include "Support/Objects/FXObject/FXObject.h"
#include "Support/Objects/Wemble/Wemble.h"
#include "Support/Objects/Wemble/WembleObject.h"
#include "Support/UI/Hud.h"

namespace
{
// What was last reported, one member for each thing watched. An initial value is either the quiet
// state, which prints nothing, or one that no real state equals, which makes the first look print.
struct arf_state
{
    u32 Pressed = 0;
    // One digit per door. Should its length differ from FENNPORT_DOORS, the first comparison would
    // count as a change; the same holds for Pads and QUILLSTEAD_PADS.
    std::string Doors = "000000";
    s32 State = 0;
    bool bSwap = false;
    // Empty at first, so the block table is printed on the first harbour frame watched.
    std::string Table;
    std::string Pads = "0000000";
    s32 Apples[QUILLSTEAD_APPLES] = {};
    // This flag, bPageTurn, bEnding and bStruck only ever go from false to true, so each event is
    // printed once until the next reset.
    bool bReward = false;
    s32 RockMode = 0;
    bool bPageTurn = false;
    bool bEnding = false;
    bool bStruck = false;
    // the harbour's escort, countdowns and cinemas
    bool bEscort = false;
    bool Warnings[3] = {};
    guid Torch = 0;
    // -1 means that no lag is being shown.
    s32 Lag = -1;
    s32 Countdown[2] = {};
    bool Clock[2] = {};
    // -1 is none of the three door states, so the first state read is printed whatever it is. The
    // empty PlateDoor texts work the same way.
    s32 CountdownDoor[4] = {-1, -1, -1, -1};
    std::string PlateDoor[FENNPORT_DOORS];
    // The gas counts as running from the start, so only a cut is news.
    bool bGasPuzzle = false, bGasRunning = true, bHit = false;
    qarray<bool> Bursts;
    guid Cinema = 0;
};
arf_state s_Arf;

// The block table as the blocks' names, cell by cell.
std::string arf_Table(const platform_puzzle& P)
{
    std::string Text;
    for (s32 Cell = 0; Cell < PLATFORM_PUZZLE_BLOCKS; Cell++)
    {
        // "-" stands for an empty cell, an object that cannot be found or one without a name. The
        // lookup includes deactivated objects, so such a block still shows its name.
        const guid g = P.GetBlock(Cell);
        object* p = g ? g_ObjMgr.LockObjectEvenIfDeactivated(g) : nullptr;
        Text += Cell ? " " : "";
        Text += p && p->GetName() ? p->GetName() : "-";
    }
    return Text;
}

// The home village: each pad's state (0 closed to 4 closing), the apples, the reward.
void arf_Quillstead(s32 Frame, LevelQuillstead* p)
{
    // One character per pad: states 0, 0 and 4 give "004". This needs states below 10.
    std::string Pads;
    for (s32 i = 0; i < QUILLSTEAD_PADS; i++)
        Pads += char('0' + p->GetPadState(i));
    if (Pads != s_Arf.Pads)
    {
        printf("dumkin: frame %d: quillstead pads %s, open 0x%02x\n", Frame, Pads.c_str(), p->GetOpenMask());
        s_Arf.Pads = Pads;
    }
    for (s32 a = 0; a < QUILLSTEAD_APPLES; a++)
        if (p->GetAppleState(a) != s_Arf.Apples[a])
        {
            // Stored before printing, because the printf picks its word from the stored state. A
            // state that is neither falling nor landed prints as waiting.
            s_Arf.Apples[a] = p->GetAppleState(a);
            printf("dumkin: frame %d: quillstead apple %d %s\n", Frame, a,
                   s_Arf.Apples[a] == APPLE_FALLING ? "falling" : (s_Arf.Apples[a] == APPLE_LANDED ? "landed" : "waiting"));
        }
    if (p->IsRewardGiven() && !s_Arf.bReward)
    {
        printf("dumkin: frame %d: quillstead reward given\n", Frame);
        s_Arf.bReward = true;
    }
}

// Where an object stands, for the report.
std::string arf_At(object* p)
{
    // Null is accepted, so a caller can pass the result of a lookup straight in.
    if (!p)
        return "nowhere";
    char Text[48];
    std::snprintf(Text, sizeof(Text), "%.0f %.0f %.0f", p->GetPosition().x, p->GetPosition().y, p->GetPosition().z);
    return Text;
}

// The harbour's escort (on, off, warnings, the lag in steps of 5, Mossik's
// torch), its countdowns (state, clock, their doors reaching an end) and
// any cinema that starts.
void arf_FennportPieces(s32 Frame, LevelFennport* p)
{
    // The test against FALSE turns any nonzero value into true. Compared raw, a 2 would differ
    // from a stored true, which is 1, on every frame. The flags below are read in the same way.
    if ((p->IsEscortOn() != FALSE) != s_Arf.bEscort)
    {
        s_Arf.bEscort = p->IsEscortOn() != FALSE;
        const std::string Mossik = arf_At(g_ObjMgr.LockObjectByName("Mossik Q002"));
        printf("dumkin: frame %d: fennport escort %s, meter %d, mossik at %s, player at %s\n", Frame,
               s_Arf.bEscort ? "on" : "off", g_Hud.GetCharacterMeter(), Mossik.c_str(), arf_At(GetPlayer()).c_str());
    }
    for (s32 i = 0; i < 3; i++)
        if ((p->IsWarningPlayed(i) != FALSE) != s_Arf.Warnings[i])
        {
            s_Arf.Warnings[i] = p->IsWarningPlayed(i) != FALSE;
            printf("dumkin: frame %d: fennport escort warning %d %s\n", Frame, i + 1,
                   s_Arf.Warnings[i] ? "played" : "cleared");
        }
    // The HUD meter counts as the lag only while the escort is on and the meter is of the
    // harbour's kind.
    const s32 Lag =
        p->IsEscortOn() && g_Hud.GetCharacterMeterKind() == FENNPORT_METER ? g_Hud.GetCharacterMeter() : -1;
    // Prints when the lag enters another step of 5: 12 to 14 is silent, 14 to 15 prints. The sign
    // needs its own test, since integer division makes both -1 / 5 and 3 / 5 equal 0 and the
    // meter's appearance would be missed.
    if ((Lag < 0) != (s_Arf.Lag < 0) || Lag / 5 != s_Arf.Lag / 5)
    {
        s_Arf.Lag = Lag;
        printf("dumkin: frame %d: fennport escort lag %d\n", Frame, Lag);
    }
    if (p->GetTorch() != s_Arf.Torch)
    {
        s_Arf.Torch = p->GetTorch();
        object* pTorch = s_Arf.Torch ? g_ObjMgr.LockObject(s_Arf.Torch) : nullptr;
        printf("dumkin: frame %d: fennport mossik's torch %s\n", Frame, pTorch ? "made" : "gone");
    }
    for (s32 c = 0; c < 2; c++)
    {
        if (p->GetCountdownState(c) != s_Arf.Countdown[c])
        {
            s_Arf.Countdown[c] = p->GetCountdownState(c);
            static const char* const s_States[3] = {"idle", "counting", "done"};
            // The remainder keeps a state above 2 inside the three names.
            printf("dumkin: frame %d: fennport countdown %d %s\n", Frame, c + 1, s_States[s_Arf.Countdown[c] % 3]);
        }
        if ((p->HasClockSound(c) != FALSE) != s_Arf.Clock[c])
        {
            s_Arf.Clock[c] = p->HasClockSound(c) != FALSE;
            printf("dumkin: frame %d: fennport countdown %d clock %s at %.1f s\n", Frame, c + 1,
                   s_Arf.Clock[c] ? "ticking" : "stopped", p->GetCountdownTimer(c));
        }
    }
    // The gas trap: on and off, running or cut, each emitter's bursts, the player's hits.
    if ((p->IsGasPuzzleOn() != FALSE) != s_Arf.bGasPuzzle || (p->IsGasRunning() != FALSE) != s_Arf.bGasRunning)
    {
        // The two flags share one line, so a change of either prints both.
        s_Arf.bGasPuzzle = p->IsGasPuzzleOn() != FALSE;
        s_Arf.bGasRunning = p->IsGasRunning() != FALSE;
        printf("dumkin: frame %d: fennport gas puzzle %s, gas %s\n", Frame, s_Arf.bGasPuzzle ? "on" : "off",
               s_Arf.bGasRunning ? "running" : "cut");
    }
    const qarray<fennport_emitter>& Emitters = p->GetEmitters();
    for (s32 j = 0; j < Emitters.GetCount(); j++)
    {
        // j rises by one from 0, so a single Append is enough to make Bursts[j] valid. A new entry
        // starts quiet, and an emitter already bursting at the first look is printed.
        if (j >= s_Arf.Bursts.GetCount())
            s_Arf.Bursts.Append(false);
        const bool bBurst = Emitters[j].BurstLeft > 0.0f;
        if (bBurst != s_Arf.Bursts[j])
        {
            s_Arf.Bursts[j] = bBurst;
            printf("dumkin: frame %d: fennport gas emitter %d \"%s\" %s\n", Frame, j, Emitters[j].Name,
                   bBurst ? "bursts" : "quiet");
        }
    }
    // A cooldown of -1 is read as no hit, any other value as a hit still counting. Only the change
    // to a hit prints, so a further hit before the value is back at -1 gives no second line.
    const bool bHit = p->GetHitCooldown() != -1.0f;
    if (bHit != s_Arf.bHit)
    {
        s_Arf.bHit = bHit;
        if (bHit)
            printf("dumkin: frame %d: fennport gas hits the player, health %.0f\n", Frame,
                   g_pWemble ? g_pWemble->GetHealth() : 0.0f);
    }
    // The plate doors: the animation each plays, where it stands, its torch.
    for (s32 d = 0; d < FENNPORT_DOORS; d++)
    {
        rigid_instance* pDoor = cinder_AsRigid(g_ObjMgr.LockObject(p->GetDoor(d)));
        const anim_info* pAnim = pDoor ? pDoor->GetCurrAnimInfo() : nullptr;
        f32 At = 0.0f;
        s32 nFrames = 0;
        // With fewer than two frames the start and the end would be the same place. A door skipped
        // here keeps its last reported state.
        if (!pAnim || !cinder_GetAnimFrame(pDoor, At, nFrames) || nFrames < 2)
            continue;
        object* pTorch = g_ObjMgr.LockObject(p->GetDoorTorch(d));
        // The type is tested before the cast, as the lookup returns a plain object.
        const bool bLit = pTorch && pTorch->GetType() == FX_OBJECT_TYPE && static_cast<fx_object*>(pTorch)->IsPlaying();
        // With 30 frames the last is 29: position 0 is the start, 29 the end and 12.5 playing. The
        // position itself stays out of the text, or a moving door would print on every frame.
        const std::string State = std::string(pAnim->Name) +
                                  (At <= 0.0f ? " at its start" : (At >= f32(nFrames - 1) ? " at its end" : " playing")) +
                                  ", torch " + (bLit ? "lit" : "out");
        if (State != s_Arf.PlateDoor[d])
        {
            s_Arf.PlateDoor[d] = State;
            printf("dumkin: frame %d: fennport door %d %s\n", Frame, d, State.c_str());
        }
    }
    for (s32 d = 0; d < 4; d++)
    {
        char Name[32];
        // The names count from 1: d = 0 gives "AI_WH2_Doors001__AI".
        std::snprintf(Name, sizeof(Name), "AI_WH2_Doors00%d__AI", d + 1);
        f32 At = 0.0f;
        s32 nFrames = 0;
        rigid_instance* pDoor = cinder_AsRigid(g_ObjMgr.LockObjectByName(Name));
        if (!pDoor || !cinder_GetAnimFrame(pDoor, At, nFrames) || nFrames < 2)
            continue;
        const s32 End = At <= 0.0f ? 0 : (At >= f32(nFrames - 1) ? 2 : 1); // shut, moving, open
        if (End != s_Arf.CountdownDoor[d])
        {
            s_Arf.CountdownDoor[d] = End;
            static const char* const s_Ends[3] = {"shut", "moving", "open"};
            printf("dumkin: frame %d: fennport countdown door %d %s\n", Frame, d + 1, s_Ends[End]);
        }
    }
    // Comparing the guid catches a start, an end and one cinema directly following another.
    const guid Cinema = cinema::GetActiveCinema();
    if (Cinema != s_Arf.Cinema)
    {
        s_Arf.Cinema = Cinema;
        object* pCinema = Cinema ? g_ObjMgr.LockObjectEvenIfDeactivated(Cinema) : nullptr;
        printf("dumkin: frame %d: fennport cinema %s%s%s\n", Frame, pCinema ? "\"" : "",
               pCinema && pCinema->GetName() ? pCinema->GetName() : (Cinema ? "unnamed" : "none"), pCinema ? "\"" : "");
    }
}
} // namespace

void autorun_ResetLevels() { s_Arf = arf_state(); }

// Each static_cast below rests on the IsNamed test before it, the only check of the level's class,
// so a level's name and class must stay paired.
void autorun_WatchLevels(s32 Frame)
{
    level* pLevel = g_Main.pLevel;
    if (pLevel && pLevel->IsNamed("Ch01_Quillstead"))
        arf_Quillstead(Frame, static_cast<LevelQuillstead*>(pLevel));
    if (pLevel && pLevel->IsNamed("Upcliff") && static_cast<LevelUpcliff*>(pLevel)->GetMode() != s_Arf.RockMode)
    {
        s_Arf.RockMode = static_cast<LevelUpcliff*>(pLevel)->GetMode();
        printf("dumkin: frame %d: upcliff rock-fall mode %d\n", Frame, s_Arf.RockMode);
    }
    // IsCueSequenceOn is called on the level itself without a cast, so one test serves both
    // levels.
    const bool bTrolls = pLevel && (pLevel->IsNamed("CH02a_Cragpit") || pLevel->IsNamed("CH02_SpitSupper"));
    if (bTrolls && pLevel->IsCueSequenceOn() && !s_Arf.bEnding)
    {
        s_Arf.bEnding = true;
        printf("dumkin: frame %d: %s ending\n", Frame, pLevel->IsNamed("CH02a_Cragpit") ? "cragpit" : "spitsupper");
    }
    if (pLevel && pLevel->IsNamed("CH02_SpitSupper") && static_cast<LevelSpitSupper*>(pLevel)->IsStruck() &&
        !s_Arf.bStruck)
    {
        s_Arf.bStruck = true;
        printf("dumkin: frame %d: spitsupper struck\n", Frame);
    }
    if (pLevel && pLevel->IsNamed("CH09_Varnox") && static_cast<LevelVarnox*>(pLevel)->IsPageTurnDone() &&
        !s_Arf.bPageTurn)
    {
        s_Arf.bPageTurn = true;
        printf("dumkin: frame %d: varnox page turn played\n", Frame);
    }
    // Code below this return runs for the harbour level only; a watch for another level belongs
    // above it.
    if (!pLevel || !pLevel->IsNamed("CH08_Fennport"))
        return;
    LevelFennport* p = static_cast<LevelFennport*>(pLevel);
    arf_FennportPieces(Frame, p);
    std::string Doors;
    for (s32 d = 0; d < FENNPORT_DOORS; d++)
        Doors += char('0' + p->GetDoorCommand(d));
    // Only the pressed plates and the door commands trigger the line. A change in the order or the
    // lit mask alone prints nothing and shows up in the next line.
    if (p->GetPressedMask() != s_Arf.Pressed || Doors != s_Arf.Doors)
    {
        // One output line built by several printf calls; the newline comes with the last, so
        // nothing else may print in between.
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
    const bool bSwap = Puzzle.IsSwapping() != FALSE;
    if (bSwap != s_Arf.bSwap)
    {
        printf("dumkin: frame %d: fennport swap %s\n", Frame, bSwap ? "started" : "ended");
        s_Arf.bSwap = bSwap;
    }
    // Built anew on each harbour frame and compared as text, so a block that moves to another cell
    // shows as a change.
    const std::string Table = arf_Table(Puzzle);
    if (Table != s_Arf.Table)
    {
        printf("dumkin: frame %d: fennport blocks %s\n", Frame, Table.c_str());
        s_Arf.Table = Table;
    }
}
