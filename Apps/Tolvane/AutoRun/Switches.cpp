// The usage text and the checks of the platform layer's switches (see Switches.h).
#include "Apps/Tolvane/AutoRun/Switches.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "q_plus.h"

namespace
{
// The platform layer's switches and how many values each takes.
const struct
{
    // The three lookups below share this table. A new switch that takes values also needs a branch
    // in switches_CheckPlatform, which otherwise counts its values as present without looking at
    // them.
    const char* pName;
    s32 Values;
} s_PlatformSwitches[] = {
    {"/adapter", 1}, {"/fullscreen", 0}, {"/windowed", 0}, {"/validate", 0}, {"/32", 0},
    {"/16", 0},      {"/safe", 0},       {"/size", 2},     {"/gamma", 1},    {"/info", 0},
};

// A whole number written with digits only, above 0 when bPositive, and
// small enough to read whole (at most 9 digits).
bool switches_WholeNumber(const char* pText, bool bPositive)
{
    // Nine digits fit a 32-bit long, so strtol cannot overflow. The strspn test refuses signs and
    // spaces, which strtol would accept.
    const size_t Length = strlen(pText);
    if (Length == 0 || Length > 9 || strspn(pText, "0123456789") != Length)
        return false;
    // "0" passes only when bPositive is false: a display number may be 0, a width may not.
    return !bPositive || strtol(pText, nullptr, 10) > 0;
}

// A decimal number, a fraction allowed ("1.2"), nothing after it.
bool switches_Decimal(const char* pText)
{
    // Empty text needs its own test: strtod would read it as 0 with the end pointer on the
    // terminator, and the checks below would all pass.
    if (!pText[0] || strlen(pText) > 32)
        return false;
    char* pEnd = nullptr;
    errno = 0;
    const double V = strtod(pText, &pEnd);
    // The end test refuses "1.2.3", and the character set refuses "inf", "1e3" and leading spaces.
    // A sign is allowed, so "-1" counts as a number and is left to the caller's range check.
    return errno == 0 && *pEnd == 0 && std::isfinite(V) && strspn(pText, "+-.0123456789") == strlen(pText);
}
} // namespace

// The text is fixed: the gamma range in it is typed out, whereas switches_CheckPlatform prints
// ENG_GAMMA_MIN and ENG_GAMMA_MAX, so a change to those constants needs an edit here too.
void switches_PrintUsage()
{
    fputs("usage: dumkin [SWITCH ...]\n"
          "Runs the game on the data folder it is started in (one that holds\n"
          "\"common\") or on the one /data names. Switches take any letter case;\n"
          "the program's own are given once each. README.md describes each.\n"
          "  /level NAME            start the level NAME at once, with no title or menu\n"
          "  /newgame               with /level: start it as New Game would\n"
          "  /data DIR              the data folder (also DUMKIN_DATA=DIR)\n"
          "  /dev                   the developer switch: debug keys, the System Menu\n"
          "  /tester                the tester switch: the backquote and capture keys\n"
          "Automated runs (they end by themselves; exit status 1 when they fail):\n"
          "  /frames N, /seconds S  run N level frames (S seconds), quit, print figures\n"
          "  /savetest              with /frames: save, load the save back, run again\n"
          "  /input SEQUENCE        the player's controls by level frame (\"0:0,0/20:0,1\")\n"
          "  /keys SEQUENCE         device input by program frame (\"0:/40:KBD_RETURN/42:\")\n"
          "  /capture FILE          with /frames: the run's last frame as a TGA file\n"
          "  /shots F1,F2,...       with /capture PREFIX and /keys or /frames: those\n"
          "                         program frames as PREFIX<frame>.tga\n"
          "  /camera FILE           with /frames: how the camera showed the player\n"
          "  /cues FILE             a line for each sound asked for\n"
          "  /frontend STATE[,CHAPTER[,PENNIES]]  start the front end in a state\n"
          "  /wiring                check the program's hook tables once a level loaded\n"
          "Display:\n"
          "  /size W H              the back buffer's size in pixels (at most the\n"
          "                         display's largest mode)\n"
          "  /safe                  the display settings' defaults, once\n"
          "  /adapter N             the display to use\n"
          "  /info, /validate       the system information box; the device's validation\n"
          "  /windowed, /fullscreen, /16, /32, /gamma G (0.5 to 3)\n"
          "                         read (the later of two holds, a gamma outside is\n"
          "                         clamped), but the saved display settings replace them\n"
          "  -h, --help, /help      this text\n"
          "An unknown or malformed switch is refused with exit status 2.\n",
          stdout);
}

bool switches_IsHelp(const char* pText)
{
    return q_stricmp(pText, "--help") == 0 || q_stricmp(pText, "-h") == 0 || q_stricmp(pText, "/help") == 0;
}

// 0 is a real answer, a switch without values, so a caller must compare with -1 to learn that the
// text is no platform switch.
s32 switches_PlatformValues(const char* pText)
{
    for (const auto& S : s_PlatformSwitches)
        if (q_stricmp(pText, S.pName) == 0)
            return S.Values;
    return -1;
}

namespace
{
// Switches that contradict each other, and why.
const struct
{
    // The order within a pair does not matter, as Take tests it both ways round.
    const char* pFirst;
    const char* pSecond;
    const char* pWhy;
} s_Contradictions[] = {
    {"/frames", "/seconds", "each sets when the run ends"},
    {"/windowed", "/fullscreen", "a window or the full screen"},
    {"/16", "/32", "one colour depth"},
};

// The values of a given switch as the line shows them: ' "10"' or ' "800" "600"'.
std::string switches_ValueText(char* const* ppValues, s32 Count)
{
    std::string Text;
    for (s32 i = 0; i < Count; i++)
        Text += std::string(i ? " \"" : "\"") + ppValues[i] + "\"";
    return Text;
}
} // namespace

// Compares the new name with the recorded ones and prints at most one line, for the first repeat
// or contradiction found. A refused switch is not recorded. The values serve only for the message;
// their form is not checked here.
bool switches_given::Take(const char* pName, char* const* ppValues, s32 ValueCount)
{
    // The platform layer reads its switches in order, the later of two
    // holding, and a launcher's command line must still start the game: they
    // are taken, with a line about the latest switch met. The program's own
    // switches are refused.
    const bool bPlatform = switches_IsPlatform(pName);
    bool bMet = false;
    // Newest first, so the line names the switch that was in force. For "/windowed /fullscreen
    // /windowed" the third is reported against "/fullscreen", not as a repeat of the first.
    for (s32 i = m_Count - 1; i >= 0 && !bMet; i--)
    {
        const given& G = m_Given[i];
        const char* pEnd = bPlatform ? "the later holds" : "give it once";
        if (q_stricmp(G.pName, pName) == 0)
        {
            // Values are shown only when both uses have some; otherwise the shorter line is
            // printed.
            if (ValueCount > 0 && G.ValueCount > 0)
                fprintf(stderr, "dumkin: %s is given twice (%s, then %s): %s\n", pName,
                        switches_ValueText(G.ppValues, G.ValueCount).c_str(),
                        switches_ValueText(ppValues, ValueCount).c_str(), pEnd);
            else
                fprintf(stderr, "dumkin: %s is given twice: %s\n", pName, pEnd);
            bMet = true;
        }
        for (const auto& C : s_Contradictions)
        {
            const bool bPair = (q_stricmp(G.pName, C.pFirst) == 0 && q_stricmp(pName, C.pSecond) == 0) ||
                               (q_stricmp(G.pName, C.pSecond) == 0 && q_stricmp(pName, C.pFirst) == 0);
            if (!bPair || bMet)
                continue;
            // bPlatform describes the new switch, but it speaks for both, since no pair in the
            // table mixes a platform switch with one of the program's own.
            if (bPlatform)
                fprintf(stderr, "dumkin: %s and %s do not go together (%s): the later, %s, holds\n", G.pName, pName,
                        C.pWhy, pName);
            else
                fprintf(stderr, "dumkin: %s and %s do not go together (%s): give one\n", G.pName, pName, C.pWhy);
            bMet = true;
        }
    }
    if (bMet && !bPlatform)
        return false;
    // Once MAX_GIVEN switches are recorded, a further one is taken without being recorded, which
    // keeps the write inside the array. Only the pointers are stored, not the texts.
    if (m_Count < MAX_GIVEN)
        m_Given[m_Count++] = {pName, ppValues, ValueCount};
    return true;
}

bool switches_IsPlatform(const char* pText)
{
    for (const auto& S : s_PlatformSwitches)
        if (q_stricmp(pText, S.pName) == 0)
            return true;
    return false;
}

// The result lets a caller step over the switch and its values: 3 for a well-formed "/size 1280
// 720", 2 for "/gamma 1.2", 1 for "/windowed".
s32 switches_CheckPlatform(s32 Argc, char* const* ppArgv, s32 i, bool (*IsSwitch)(const char*))
{
    const char* pName = ppArgv[i];
    // -1 marks a name not found, because 0 is a valid number of values.
    s32 Values = -1;
    for (const auto& S : s_PlatformSwitches)
        if (q_stricmp(pName, S.pName) == 0)
            Values = S.Values;
    if (Values < 0)
        return 0;
    // The values present before the next switch or the end.
    s32 Given = 0;
    // Stops at the next switch, so "/size 800 /safe" counts one value and is refused for the
    // missing height instead of reading "/safe" as one. The Argc test comes before the token is
    // read.
    while (Given < Values && i + 1 + Given < Argc && !IsSwitch(ppArgv[i + 1 + Given]))
        Given++;
    // The empty text is never judged as a value: the branches that read pValue first return when
    // Given is 0.
    const char* pValue = Given > 0 ? ppArgv[i + 1] : "";
    if (q_stricmp(pName, "/size") == 0)
    {
        if (Given < 2)
        {
            fprintf(stderr, "dumkin: /size needs a width and a height in pixels (/size 1280 720)\n");
            return -1;
        }
        // Given is 2 here, so both tokens lie inside the command line.
        if (!switches_WholeNumber(ppArgv[i + 1], true) || !switches_WholeNumber(ppArgv[i + 2], true))
        {
            fprintf(stderr, "dumkin: /size takes a width and a height in whole pixels above 0 (/size 1280 720), "
                            "not \"%s\" \"%s\"\n",
                    ppArgv[i + 1], ppArgv[i + 2]);
            return -1;
        }
    }
    else if (q_stricmp(pName, "/adapter") == 0)
    {
        if (Given < 1)
        {
            fprintf(stderr, "dumkin: /adapter needs a value (a display number)\n");
            return -1;
        }
        // Only the form is checked; whether such a display exists is not asked here.
        if (!switches_WholeNumber(pValue, false))
        {
            fprintf(stderr, "dumkin: /adapter takes a display number (0, 1, ...), not \"%s\"\n", pValue);
            return -1;
        }
    }
    else if (q_stricmp(pName, "/gamma") == 0)
    {
        if (Given < 1)
        {
            fprintf(stderr, "dumkin: /gamma needs a value (a gamma from %g to %g)\n", double(ENG_GAMMA_MIN),
                    double(ENG_GAMMA_MAX));
            return -1;
        }
        if (!switches_Decimal(pValue))
        {
            fprintf(stderr, "dumkin: /gamma takes a number (1.2), not \"%s\"\n", pValue);
            return -1;
        }
        // The platform layer clamps the gamma to the display's range: a value
        // outside is read at the edge, and says so.
        const f32 Gamma = f32(strtod(pValue, nullptr));
        // The range only decides whether the line is printed. With a top of 3, "/gamma 5" gets the
        // line and still returns 2 as well formed.
        if (!(Gamma >= ENG_GAMMA_MIN && Gamma <= ENG_GAMMA_MAX))
            fprintf(stderr, "dumkin: /gamma \"%s\" is outside %g to %g: it is read as %g\n", pValue,
                    double(ENG_GAMMA_MIN), double(ENG_GAMMA_MAX), double(eng_ClampGamma(Gamma)));
    }
    // A switch short of values has returned -1 above, so this count does not reach past Argc.
    return 1 + Values;
}
