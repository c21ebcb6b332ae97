// dumkin-data selsets: a level's named selection sets ("SelectionSets.hss")
// through the game's reader.
//   check FILE.hss  the game's verdict: the sets it reads, each with its
//                   name and member count
#include <cstdio>
#include <string>
#include <vector>

#include "Support/ObjectCore/SelSet/selset.h"
#include "tool_args.h"
#include "tool_command.h"
#include "tool_log.h"

namespace
{
int selsets_Check(int argc, char** argv)
{
    if (argc != 1 || argv[0][0] == '-')
        return tool_Usage("selsets", "check");
    std::string Why;
    std::FILE* f = tool_OpenInput(argv[0], Why);
    if (!f)
    {
        std::fprintf(stderr, "dumkin-data selsets: '%s' %s\n", argv[0], Why.c_str());
        return 1;
    }
    std::fclose(f);
    selset_Init();
    g_SelSetMgr.Clear();
    // The reader's answer is false also for a file that ends in a line break
    // (the sets read stay): the verdict is the sets it read.
    const tool_verdict V = tool_GameVerdict(
        [&] {
            g_SelSetMgr.ReadAll(argv[0]);
            return g_SelSetMgr.GetCount() > 0;
        },
        "it reads no selection set from it");
    int Result = 0;
    if (!V.bAccepted)
    {
        std::printf("%s: the game's reader refuses it: %s\n", argv[0], V.Reason.c_str());
        Result = 1;
    }
    else
    {
        std::printf("%s: the game's reader accepts it: %d selection sets\n", argv[0], int(g_SelSetMgr.GetCount()));
        for (s32 i = 0; i < g_SelSetMgr.GetCount(); i++)
        {
            const selset_named* p = g_SelSetMgr.Get(i);
            std::printf("  \"%s\": %d members\n", p->Name.Get(), int(selset_GetCount(p->Set)));
        }
        for (const std::string& W : V.Warnings)
            std::printf("%s: the game's reader warns: %s\n", argv[0], W.c_str());
    }
    g_SelSetMgr.Clear();
    selset_Kill();
    return Result;
}
} // namespace

tool_command s_SelsetsCheck("selsets", "check", "FILE.hss",
                            "prints the game's verdict on a level's selection sets and lists them", selsets_Check);
