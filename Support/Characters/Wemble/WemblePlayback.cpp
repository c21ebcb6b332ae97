// Input playback: a text sequence of steps, each holding the stick and a set
// of control-map slots from a level frame on, read with every number checked,
// and a device table for the control map that answers from the current step
// (a slot goes down on the frame its step starts and up when a step drops it).
#include "Support/Characters/Wemble/WemblePlayback.h"

#include "Quendle/Bravik/D3DEngine/d3deng_input.h"
#include "Support/Characters/Wemble/ControlMap.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace
{
// Reads one number at p and moves p past it only on success. errno is cleared first because strtod
// reports a range error there but does not reset an old one; the finite test is needed because NaN
// passes both range comparisons.
bool wplay_Number(const char*& p, f64 Min, f64 Max, f64& Out)
{
    char* pEnd = nullptr;
    errno = 0;
    const f64 v = std::strtod(p, &pEnd);
    if (pEnd == p || errno != 0 || !std::isfinite(v) || v < Min || v > Max)
        return false;
    Out = v;
    p = pEnd;
    return true;
}

bool wplay_Held(const wemble_playback_step& S, s32 Slot)
{
    // Slot 70 is word 70 >> 6 = 1, bit 70 & 63 = 6. The range test keeps the index within the two
    // words.
    return Slot >= 0 && Slot < 128 && ((S.Slots[Slot >> 6] >> (Slot & 63)) & 1u) != 0;
}

struct wplay_state
{
    std::vector<wemble_playback_step> Steps;
    s32 Frame = 0;
    size_t Current = 0;     // the step in force
    size_t Previous = 0;    // the step of the frame before
    bool bActive = false;
};
wplay_state s_WPlay;

const wemble_playback_step& wplay_Step(size_t i)
{
    static const wemble_playback_step s_None;
    // Until a step's frame has come the neutral step answers: with a first step at frame 10,
    // frames 0 to 9 read a centred stick and no slots.
    return i < s_WPlay.Steps.size() && s_WPlay.Steps[i].Frame <= s_WPlay.Frame ? s_WPlay.Steps[i] : s_None;
}

// The input ids of the held slots of a step.
bool wplay_IdHeld(const wemble_playback_step& S, s32 Id)
{
    if (Id == 0)
        return false;
    for (s32 Slot = 0; Slot < CONTROL_MAP_SLOTS; Slot++)
        if (wplay_Held(S, Slot) && g_ControlMap.GetInput(Slot) == Id)
            return true;
    return false;
}

// Filled by position, so the order must match control_map_devices. The lambdas capture nothing and
// read s_WPlay, so their answers change as wembleplayback_Advance moves it on.
const control_map_devices s_WPlayDevices = {
    [](s32 Id) { return wplay_IdHeld(wplay_Step(s_WPlay.Current), Id); },
    [](s32 Id) {
        const bool bNow = wplay_IdHeld(wplay_Step(s_WPlay.Current), Id);
        // On frame 0 there is no earlier step to compare with, so a held id counts as newly
        // pressed.
        return bNow && (s_WPlay.Frame == 0 || !wplay_IdHeld(wplay_Step(s_WPlay.Previous), Id));
    },
    [](s32 Id) {
        return s_WPlay.Frame > 0 && wplay_IdHeld(wplay_Step(s_WPlay.Previous), Id) &&
               !wplay_IdHeld(wplay_Step(s_WPlay.Current), Id);
    },
    [](s32 Id) {
        const wemble_playback_step& S = wplay_Step(s_WPlay.Current);
        if (Id == INPUT_PC_STICK_X)
            return S.StickX;
        if (Id == INPUT_PC_STICK_Y)
            return S.StickY;
        return wplay_IdHeld(S, Id) ? 1.0f : 0.0f;
    },
    []() { return false; },
};
} // namespace

bool wembleplayback_Parse(const char* pText, std::vector<wemble_playback_step>& Out, std::string& Error)
{
    // Steps are added to Out as they are read, so after a failure it may still hold some; use it
    // only when the result is true.
    Out.clear();
    if (!pText)
        return Error = "no sequence", false;
    const char* p = pText;
    while (*p)
    {
        if (static_cast<s32>(Out.size()) >= WEMBLE_PLAYBACK_MAX_STEPS)
            return Error = "more than 256 steps", false;
        wemble_playback_step S;
        f64 v = 0.0;
        if (!wplay_Number(p, 0.0, 1000000.0, v) || v != std::floor(v))
            return Error = "step " + std::to_string(Out.size()) + ": a frame 0..1000000 is needed", false;
        S.Frame = static_cast<s32>(v);
        if (!Out.empty() && S.Frame <= Out.back().Frame)
            return Error = "step " + std::to_string(Out.size()) + ": frames must rise", false;
        // On a mismatch p may step past the terminator, which does no harm because the function
        // returns at once.
        if (*p++ != ':')
            return Error = "step " + std::to_string(Out.size()) + ": ':' after the frame", false;
        f64 x = 0.0, y = 0.0;
        if (!wplay_Number(p, -1.0, 1.0, x) || *p++ != ',' || !wplay_Number(p, -1.0, 1.0, y))
            return Error = "step " + std::to_string(Out.size()) + ": the stick X,Y in -1..1", false;
        S.StickX = static_cast<f32>(x);
        S.StickY = static_cast<f32>(y);
        while (*p == ',')
        {
            ++p;
            f64 Slot = 0.0;
            if (!wplay_Number(p, 0.0, CONTROL_MAP_SLOTS - 1, Slot) || Slot != std::floor(Slot))
                return Error = "step " + std::to_string(Out.size()) + ": a slot 0..82", false;
            const s32 n = static_cast<s32>(Slot);
            // The 64-bit one is needed: shifting a plain int by up to 63 would be undefined. A
            // slot named twice just sets the same bit again.
            S.Slots[n >> 6] |= u64(1) << (n & 63);
        }
        Out.push_back(S);
        if (*p == '/')
            ++p;
        else if (*p)
            return Error = "step " + std::to_string(Out.size() - 1) + ": '/' between steps", false;
    }
    if (Out.empty())
        return Error = "no steps", false;
    return true;
}

void wembleplayback_Start(const std::vector<wemble_playback_step>& Steps)
{
    s_WPlay = wplay_state();
    if (Steps.empty())
    {
        wembleplayback_Stop();
        return;
    }
    s_WPlay.Steps = Steps;
    s_WPlay.bActive = true;
    controlmap_SetDevices(&s_WPlayDevices);
}

void wembleplayback_Advance()
{
    if (!s_WPlay.bActive)
        return;
    // Previous is taken before Current can move, so the two differ only on a frame where the step
    // changes: with steps at 0 and 45 they are 0 and 1 on frame 45, and both 1 on frame 46. The
    // last step stays in force until playback is stopped.
    s_WPlay.Previous = s_WPlay.Current;
    s_WPlay.Frame++;
    while (s_WPlay.Current + 1 < s_WPlay.Steps.size() && s_WPlay.Steps[s_WPlay.Current + 1].Frame <= s_WPlay.Frame)
        s_WPlay.Current++;
}

void wembleplayback_Stop()
{
    // The devices are reset only if playback was active, so stopping twice changes nothing.
    if (s_WPlay.bActive)
        controlmap_SetDevices(nullptr);
    s_WPlay = wplay_state();
}

bool wembleplayback_IsActive() { return s_WPlay.bActive; }
