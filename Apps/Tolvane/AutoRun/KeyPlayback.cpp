// The "/keys" sequence: its parser and its playback into the input layer.
#include "Apps/Tolvane/AutoRun/KeyPlayback.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "q_plus.h"

namespace
{
// The single playback state. keyplay_Start fills it, while keyplay_Stop clears only bActive, so
// keyplay_GetFrame and keyplay_GetLastFrame still answer from the old steps after a stop.
struct keyplay_state
{
    std::vector<keyplay_step> Steps;
    u64 Frame0 = 0;
    bool bActive = false;
};
keyplay_state s_Play;

// A whole number of digits only, within [Min, Max].
bool keyplay_Int(const std::string& Text, s64 Min, s64 Max, s64& Out)
{
    // Nine digits keep the value below a billion, so strtoll cannot overflow and the callers can
    // narrow it to s32.
    if (Text.empty() || Text.size() > 9)
        return false;
    // strtoll itself would accept a sign or leading spaces; this loop refuses them.
    for (char c : Text)
        if (c < '0' || c > '9')
            return false;
    // Out is written even when the range check then fails, so a caller may use it only on true.
    Out = std::strtoll(Text.c_str(), nullptr, 10);
    return Out >= Min && Out <= Max;
}

// A stick value: a plain decimal number within -1 to 1.
bool keyplay_Axis(const std::string& Text, f32& Out)
{
    if (Text.empty() || Text.size() > 16)
        return false;
    // strtod also reads "inf", "nan", hexadecimal and exponents; only digits, "-" and "." get
    // through to it.
    for (char c : Text)
        if (!((c >= '0' && c <= '9') || c == '-' || c == '.'))
            return false;
    char* pEnd = nullptr;
    errno = 0;
    const double V = std::strtod(Text.c_str(), &pEnd);
    // The end pointer catches text that strtod reads in part: "0.5-" stops before the last
    // character, and a lone "-" is not read at all.
    if (errno != 0 || pEnd != Text.c_str() + Text.size() || !std::isfinite(V) || V < -1.0 || V > 1.0)
        return false;
    Out = f32(V);
    return true;
}

// One input token into the step's state; false with the reason.
bool keyplay_Token(const std::string& Token, input_playback_frame& F, std::string& Error)
{
    // Without "=" Eq is npos, so Name is the whole token and Value is empty. A stick named without
    // a value then fails in keyplay_Axis.
    const size_t Eq = Token.find('=');
    const std::string Name = Token.substr(0, Eq);
    const std::string Value = Eq == std::string::npos ? std::string() : Token.substr(Eq + 1);
    if (Name == "PC_STICK_X" || Name == "PC_STICK_Y")
    {
        f32 V = 0.0f;
        if (!keyplay_Axis(Value, V))
        {
            Error = "\"" + Token + "\": a stick takes a value from -1 to 1 (" + Name + "=0.5)";
            return false;
        }
        (Name == "PC_STICK_X" ? F.StickX : F.StickY) = V;
        return true;
    }
    if (Name == "POINTER")
    {
        // The split is at the first "x", so "320x240x1" fails: "240x1" is not all digits.
        const size_t x = Value.find('x');
        s64 X = 0, Y = 0;
        if (x == std::string::npos || !keyplay_Int(Value.substr(0, x), 0, 16383, X) ||
            !keyplay_Int(Value.substr(x + 1), 0, 16383, Y))
        {
            Error = "\"" + Token + "\": the pointer takes pixels XxY (POINTER=320x240)";
            return false;
        }
        F.bPointer = TRUE;
        F.PointerX = s32(X);
        F.PointerY = s32(Y);
        return true;
    }
    // The inputs that take a value have returned by now, so "KBD_RETURN=1" is refused although the
    // key exists.
    if (Eq != std::string::npos)
    {
        Error = "\"" + Token + "\": only PC_STICK_X, PC_STICK_Y and POINTER take a value";
        return false;
    }
    if (Name == "EXIT")
    {
        F.bExit = TRUE;
        return true;
    }
    const std::string Full = "INPUT_" + Name;
    const input_id Id = Name.size() < 40 ? input_GetIdFromName(Full.c_str()) : 0;
    // The range test keeps the index inside Keys, and the prefix test keeps a name of another kind
    // from being taken for a key. The ranges below bound their arrays in the same way.
    if (Id >= INPUT_KBD_ESCAPE && Id - INPUT_KBD__BEGIN < INPUT_KBD_KEYS && Name.compare(0, 4, "KBD_") == 0)
        F.Keys[Id - INPUT_KBD__BEGIN] = 1;
    else if (Id == INPUT_MOUSE_BTN_L)
        F.MouseButtons[0] = 1;
    else if (Id == INPUT_MOUSE_BTN_R)
        F.MouseButtons[1] = 1;
    else if (Id == INPUT_MOUSE_BTN_C)
        F.MouseButtons[2] = 1;
    else if (Id >= INPUT_PC_BTN_0 && Id <= INPUT_PC_BTN_31)
        F.PadButtons[Id - INPUT_PC_BTN_0] = 1;
    else if (Id >= INPUT_PC_POV_UP && Id <= INPUT_PC_POV_LEFT)
        F.Pov[Id - INPUT_PC_POV_UP] = 1;
    else
    {
        Error = '"';
        Error += Token.substr(0, 40);
        Error += "\" is no key, button, hat direction, stick or pointer";
        return false;
    }
    return true;
}

// The input layer's callback. The steps rise, so the last one reached is the one in force: with
// steps at 0, 40 and 42, frame 41 gets the step at 40. Before the first step pFrame is left as it
// came.
void keyplay_Source(input_playback_frame* pFrame)
{
    const s32 Now = keyplay_GetFrame();
    const keyplay_step* pStep = nullptr;
    for (const keyplay_step& S : s_Play.Steps)
        if (S.Frame <= Now)
            pStep = &S;
    if (pStep)
        *pFrame = pStep->State;
}
} // namespace

// Cuts the text at "/", each step at its first ":" and the inputs at ",". After a failure Out may
// still hold the steps read before the bad one, so it counts only on true.
bool keyplay_Parse(const char* pText, std::vector<keyplay_step>& Out, std::string& Error)
{
    Out.clear();
    if (!pText || !pText[0])
    {
        Error = "the sequence is empty";
        return false;
    }
    const std::string Text = pText;
    size_t Pos = 0;
    s32 Pointer[2] = {0, 0};
    bool bPointer = false;
    // The <= lets the empty step behind a trailing "/" be seen and refused: "0:/" reads "0:" and
    // then "", which has no colon.
    while (Pos <= Text.size())
    {
        size_t End = Text.find('/', Pos);
        if (End == std::string::npos)
            End = Text.size();
        const std::string Step = Text.substr(Pos, End - Pos);
        Pos = End + 1;
        if (s32(Out.size()) >= KEYPLAY_MAX_STEPS)
        {
            Error = "more than 4096 steps";
            return false;
        }
        const size_t Colon = Step.find(':');
        s64 Frame = 0;
        if (Colon == std::string::npos || !keyplay_Int(Step.substr(0, Colon), 0, KEYPLAY_MAX_FRAME, Frame))
        {
            Error = "step \"" + Step.substr(0, 40) + "\": FRAME:INPUTS with a frame from 0 to 1000000";
            return false;
        }
        // keyplay_Source and keyplay_GetLastFrame both rely on this order.
        if (!Out.empty() && Frame <= Out.back().Frame)
        {
            Error = "step \"" + Step.substr(0, 40) + "\": the frames must rise from step to step";
            return false;
        }
        // Each step starts from an empty state, so a key held in one step is released in the next
        // unless listed again.
        keyplay_step S;
        S.Frame = s32(Frame);
        std::string Inputs = Step.substr(Colon + 1);
        size_t T = 0;
        // An empty list skips the loop and holds nothing, while "KBD_DOWN," comes round once more
        // and fails on the empty token.
        while (!Inputs.empty() && T <= Inputs.size())
        {
            size_t Comma = Inputs.find(',', T);
            if (Comma == std::string::npos)
                Comma = Inputs.size();
            const std::string Token = Inputs.substr(T, Comma - T);
            T = Comma + 1;
            if (Token.empty())
            {
                Error = "step \"" + Step.substr(0, 40) + "\": an empty input";
                return false;
            }
            if (!keyplay_Token(Token, S.State, Error))
                return false;
        }
        // The pointer stays where it was put.
        if (S.State.bPointer)
        {
            bPointer = true;
            Pointer[0] = S.State.PointerX;
            Pointer[1] = S.State.PointerY;
        }
        else if (bPointer)
        {
            // In "0:POINTER=320x240/40:KBD_RETURN" the step at 40 therefore also has the pointer
            // at 320, 240.
            S.State.bPointer = TRUE;
            S.State.PointerX = Pointer[0];
            S.State.PointerY = Pointer[1];
        }
        Out.push_back(S);
        if (End == Text.size())
            break;
    }
    return true;
}

// Copies the steps, which must rise as keyplay_Parse leaves them. The state is filled before the
// callback is set, since the callback reads it.
void keyplay_Start(const std::vector<keyplay_step>& Steps, u64 Frame0)
{
    s_Play.Steps = Steps;
    s_Play.Frame0 = Frame0;
    s_Play.bActive = true;
    input_SetPlayback(keyplay_Source);
}

// Without a running playback this leaves the input layer's source alone.
void keyplay_Stop()
{
    if (!s_Play.bActive)
        return;
    s_Play.bActive = false;
    input_SetPlayback(nullptr);
}

bool keyplay_IsActive()
{
    return s_Play.bActive;
}

s32 keyplay_GetFrame()
{
    const u64 Now = eng_GetFrameNumber();
    // A count still below Frame0 reads as frame 0, because the unsigned difference would wrap.
    // With Frame0 at 100, count 140 is frame 40.
    return Now >= s_Play.Frame0 ? s32(Now - s_Play.Frame0) : 0;
}

s32 keyplay_GetLastFrame()
{
    return s_Play.Steps.empty() ? -1 : s_Play.Steps.back().Frame;
}
