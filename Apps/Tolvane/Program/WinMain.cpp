// The program's entry: our own switches are taken off the command line, the
// platform layer reads the rest and starts the base library, then the
// application runs. AppKill ends the process through the platform layer.
#include "Apps/Tolvane/AutoRun/AutoRun.h"
#include "Apps/Tolvane/Main.h"
#include "Apps/Tolvane/Program/Wiring.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "q_memory.h"

int main(int argc, char** argv)
{
    s32 Argc = argc;
    s32 ExitStatus = 0;
    if (!autorun_ParseCommandLine(&Argc, argv, &ExitStatus))
        return ExitStatus;
    if (autorun_IsDeveloper())
        g_Main.bDeveloper = TRUE;
    if (autorun_IsTester())
        g_Main.bTester = TRUE;
    char** ppArgv = argv;
    eng_Init(&Argc, &ppArgv);
    autorun_MarkProcessStart();
    g_Main.bDemo = TRUE;
    program_Wire();
    AppMain();
    q_Kill();
    return 0;
}
