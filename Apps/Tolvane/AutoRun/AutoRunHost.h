// What the automated runs ask of the application they drive: quitting, ending
// the level, the level-cycle flags, the running level, the back buffer and
// the program's wiring check. The application installs its answers at
// start-up; until then every answer is neutral (nothing happens, no level).
// Main thread only.
#pragma once

#include "q_types.h"

#include <string>
#include <vector>

class level;

struct autorun_host
{
    void (*RequestQuit)();     // the program ends after this frame
    void (*RequestEndLevel)(); // the level ends as an exit trigger ends it
    qbool (*IsInLevel)();
    qbool (*IsEndLevelRequested)();
    level* (*GetLevel)();      // the running level, or null
    void (*MarkDemoGame)();    // a demo game was just begun, as New marks it
    // Writes the back buffer as a TGA file; false, with no file left, when it cannot.
    bool (*WriteBackBufferTGA)(const char* pPath);
    // The program's wiring check: one line per problem, and the number of
    // hook tables and of their members it looked at.
    std::vector<std::string> (*CheckWiring)(s32* pTables, s32* pMembers);
};

void autorun_SetHost(const autorun_host* pHost); // null: the neutral answers
const autorun_host& autorun_GetHost();
const autorun_host& autorun_GetDefaultHost();
