// The application's answers to the automated-run harness: its quit and
// level-end requests, its level-cycle flags, the running level and the back
// buffer's capture.
#include "Apps/Tolvane/AutoRun/AutoRunHost.h"
#include "Apps/Tolvane/Main.h"

namespace
{
void runhost_RequestQuit() { g_App.RequestQuit(); }
qbool runhost_IsInLevel() { return g_App.bInLevel; }
qbool runhost_IsEndLevelRequested() { return g_App.bEndLevelRequest; }
level* runhost_GetLevel() { return g_Main.pLevel; }
void runhost_MarkDemoGame() { g_Main.bDemoMark = TRUE; }
} // namespace

void main_InstallRunHost(std::vector<std::string> (*CheckWiring)(s32* pTables, s32* pMembers))
{
    static autorun_host s_Host;
    s_Host = {runhost_RequestQuit,  RequestEndLevel,         runhost_IsInLevel, runhost_IsEndLevelRequested,
              runhost_GetLevel,     runhost_MarkDemoGame,    main_WriteBackBufferTGA,
              CheckWiring ? CheckWiring : autorun_GetDefaultHost().CheckWiring};
    autorun_SetHost(&s_Host);
}
