// Recorded runs' report of the harbour chapter's set pieces (see FennportReport.h).
#include "Support/Story/Levels/Fennport/FennportReport.h"

#include <cstdio>
#include <string>

#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Screens/Hud/Hud.h"
#include "Support/Story/Levels/Fennport/LevelFennport.h"
#include "Support/Story/Levels/Scripts/LevelKit.h"
#include "Support/World/FXObject/FXObject.h"

namespace
{
// Holds the values last reported. Its defaults match a level that has just been set up (no escort,
// gas running, countdowns idle), so a fresh run prints no line for those until something changes.
struct arp_state
{
    s32 LastFrame = 0; // a run starts again from frame 1 (a save test's reloaded run)
    bool bEscort = false;
    bool Warnings[3] = {};
    guid Torch = 0;
    // -1 stands for no lag to report: the escort is off or the meter shows another kind.
    s32 Lag = -1;
    s32 Countdown[2] = {};
    bool Clock[2] = {};
    // -1 is none of the three door positions, so the first readable frame of a door prints where
    // it stands.
    s32 CountdownDoor[4] = {-1, -1, -1, -1};
    std::string PlateDoor[FENNPORT_DOORS];
    bool bGasPuzzle = false, bGasRunning = true, bHit = false;
    qarray<bool> Bursts;
    guid Cinema = 0;
};
arp_state s_Arp;

// Where an object stands, for the report.
std::string arp_At(object* p)
{
    if (!p)
        return "nowhere";
    char Text[48];
    std::snprintf(Text, sizeof(Text), "%.0f %.0f %.0f", p->GetPosition().x, p->GetPosition().y, p->GetPosition().z);
    return Text;
}
} // namespace

// Each block below compares the level's present value with the one in s_Arp, stores the new one
// and prints a line, so a steady state is printed once and not on each frame.
void report_Fennport(s32 Frame, LevelFennport* p)
{
    // Frame numbers must rise from call to call. After frame 900, a call with frame 1 clears the
    // stored state; so does a second call with the same number.
    if (Frame <= s_Arp.LastFrame)
        s_Arp = arp_state();
    s_Arp.LastFrame = Frame;
    if ((p->IsEscortOn() != FALSE) != s_Arp.bEscort)
    {
        s_Arp.bEscort = p->IsEscortOn() != FALSE;
        // Kept in a named string because the text must outlive this statement; the player's text
        // is a temporary that lasts until printf returns.
        const std::string Mossik = arp_At(g_ObjMgr.LockObjectByName("Mossik Q002"));
        printf("dumkin: frame %d: fennport escort %s, meter %d, mossik at %s, player at %s\n", Frame,
               s_Arp.bEscort ? "on" : "off", g_Hud.GetCharacterMeter(), Mossik.c_str(), arp_At(GetPlayer()).c_str());
    }
    for (s32 i = 0; i < 3; i++)
        if ((p->IsWarningPlayed(i) != FALSE) != s_Arp.Warnings[i])
        {
            s_Arp.Warnings[i] = p->IsWarningPlayed(i) != FALSE;
            printf("dumkin: frame %d: fennport escort warning %d %s\n", Frame, i + 1,
                   s_Arp.Warnings[i] ? "played" : "cleared");
        }
    // The meter is shared through the HUD, so its value counts as lag only while the escort is on
    // and the kind is the escort's own.
    const s32 Lag =
        p->IsEscortOn() && g_Hud.GetCharacterMeterKind() == FENNPORT_METER ? g_Hud.GetCharacterMeter() : -1;
    // Whole steps of 5 are compared: 12 to 14 stays in step 2 and prints nothing, 14 to 15 enters
    // step 3 and prints. The sign needs its own test because -1 / 5 is 0, the same step as a lag
    // of 0 to 4.
    if ((Lag < 0) != (s_Arp.Lag < 0) || Lag / 5 != s_Arp.Lag / 5)
    {
        s_Arp.Lag = Lag;
        printf("dumkin: frame %d: fennport escort lag %d\n", Frame, Lag);
    }
    if (p->GetTorch() != s_Arp.Torch)
    {
        s_Arp.Torch = p->GetTorch();
        // A torch guid that no longer leads to an active object is reported as gone, like a guid
        // of 0.
        object* pTorch = s_Arp.Torch ? g_ObjMgr.LockObject(s_Arp.Torch) : nullptr;
        printf("dumkin: frame %d: fennport mossik's torch %s\n", Frame, pTorch ? "made" : "gone");
    }
    for (s32 c = 0; c < 2; c++)
    {
        if (p->GetCountdownState(c) != s_Arp.Countdown[c])
        {
            s_Arp.Countdown[c] = p->GetCountdownState(c);
            static const char* const s_States[3] = {"idle", "counting", "done"};
            printf("dumkin: frame %d: fennport countdown %d %s\n", Frame, c + 1, s_States[s_Arp.Countdown[c] % 3]);
        }
        if ((p->HasClockSound(c) != FALSE) != s_Arp.Clock[c])
        {
            s_Arp.Clock[c] = p->HasClockSound(c) != FALSE;
            printf("dumkin: frame %d: fennport countdown %d clock %s at %.1f s\n", Frame, c + 1,
                   s_Arp.Clock[c] ? "ticking" : "stopped", p->GetCountdownTimer(c));
        }
    }
    // The gas trap: on and off, running or cut, each emitter's bursts, the player's hits.
    if ((p->IsGasPuzzleOn() != FALSE) != s_Arp.bGasPuzzle || (p->IsGasRunning() != FALSE) != s_Arp.bGasRunning)
    {
        s_Arp.bGasPuzzle = p->IsGasPuzzleOn() != FALSE;
        s_Arp.bGasRunning = p->IsGasRunning() != FALSE;
        printf("dumkin: frame %d: fennport gas puzzle %s, gas %s\n", Frame, s_Arp.bGasPuzzle ? "on" : "off",
               s_Arp.bGasRunning ? "running" : "cut");
    }
    const qarray<fennport_emitter>& Emitters = p->GetEmitters();
    for (s32 j = 0; j < Emitters.GetCount(); j++)
    {
        // One append is enough, since j rises by one and the list is never more than one entry
        // short here. A new entry starts as quiet.
        if (j >= s_Arp.Bursts.GetCount())
            s_Arp.Bursts.Append(false);
        const bool bBurst = Emitters[j].BurstLeft > 0.0f;
        if (bBurst != s_Arp.Bursts[j])
        {
            s_Arp.Bursts[j] = bBurst;
            printf("dumkin: frame %d: fennport gas emitter %d \"%s\" %s\n", Frame, j, Emitters[j].Name,
                   bBurst ? "bursts" : "quiet");
        }
    }
    // Comparing with exactly -1 works because the level assigns that value directly when the
    // cooldown ends; a running cooldown counts up from 0.
    const bool bHit = p->GetHitCooldown() != -1.0f;
    if (bHit != s_Arp.bHit)
    {
        s_Arp.bHit = bHit;
        if (bHit)
            printf("dumkin: frame %d: fennport gas hits the player, health %.0f\n", Frame,
                   g_pWemble ? g_pWemble->GetHealth() : 0.0f);
    }
    // The plate doors: the animation each plays, where it stands, its torch.
    for (s32 d = 0; d < FENNPORT_DOORS; d++)
    {
        rigid_instance* pDoor = levelkit_AsRigid(g_ObjMgr.LockObject(p->GetDoor(d)));
        const anim_info* pAnim = pDoor ? pDoor->GetCurrAnimInfo() : nullptr;
        f32 At = 0.0f;
        s32 nFrames = 0;
        // A door that can't be read now keeps its last reported state. Fewer than two frames would
        // make the start and the end the same place.
        if (!pAnim || !levelkit_GetAnimFrame(pDoor, At, nFrames) || nFrames < 2)
            continue;
        object* pTorch = g_ObjMgr.LockObject(p->GetDoorTorch(d));
        const bool bLit = pTorch && pTorch->GetType() == FX_OBJECT_TYPE && static_cast<fx_object*>(pTorch)->IsPlaying();
        // The whole state is built as one text, so a change of animation, position or torch prints
        // one line. With 30 frames, frame 0 is the start, 29 the end, and what lies between is
        // playing.
        const std::string State = std::string(pAnim->Name) +
                                  (At <= 0.0f ? " at its start" : (At >= f32(nFrames - 1) ? " at its end" : " playing")) +
                                  ", torch " + (bLit ? "lit" : "out");
        if (State != s_Arp.PlateDoor[d])
        {
            s_Arp.PlateDoor[d] = State;
            printf("dumkin: frame %d: fennport door %d %s\n", Frame, d, State.c_str());
        }
    }
    for (s32 d = 0; d < 4; d++)
    {
        char Name[32];
        std::snprintf(Name, sizeof(Name), "AI_WH2_Doors00%d__AI", d + 1);
        f32 At = 0.0f;
        s32 nFrames = 0;
        rigid_instance* pDoor = levelkit_AsRigid(g_ObjMgr.LockObjectByName(Name));
        if (!pDoor || !levelkit_GetAnimFrame(pDoor, At, nFrames) || nFrames < 2)
            continue;
        // With 30 frames, 0 gives shut, 12.5 gives moving and 29 gives open. Moving is a state of
        // its own, so a door that turns back halfway prints nothing until it reaches an end.
        const s32 End = At <= 0.0f ? 0 : (At >= f32(nFrames - 1) ? 2 : 1); // shut, moving, open
        if (End != s_Arp.CountdownDoor[d])
        {
            s_Arp.CountdownDoor[d] = End;
            static const char* const s_Ends[3] = {"shut", "moving", "open"};
            printf("dumkin: frame %d: fennport countdown door %d %s\n", Frame, d + 1, s_Ends[End]);
        }
    }
    const guid Cinema = cinema::GetActiveCinema();
    if (Cinema != s_Arp.Cinema)
    {
        s_Arp.Cinema = Cinema;
        // Looked up even if deactivated, so that the name can still be printed; the quotes appear
        // only when the object was found.
        object* pCinema = Cinema ? g_ObjMgr.LockObjectEvenIfDeactivated(Cinema) : nullptr;
        printf("dumkin: frame %d: fennport cinema %s%s%s\n", Frame, pCinema ? "\"" : "",
               pCinema && pCinema->GetName() ? pCinema->GetName() : (Cinema ? "unnamed" : "none"), pCinema ? "\"" : "");
    }
}
