// dumkin-data commands for effect definition files ("fx dump", "fx check",
// "fx build"). The game's effects manager judges every file first.
#include <cstdio>
#include <string>
#include <vector>

#include "Quendle/Auxiliary/fx_RunTime/fx_Mgr.h"
#include "fx_writer.h"
#include "tool_args.h"
#include "tool_command.h"

namespace
{
// Textures are not part of the file's verdict: the check loads none.
s32 fxcmd_NoTexture(const char*, qbitmap** ppBitmap)
{
    *ppBitmap = nullptr;
    // The out pointer has been set to null by now, so the manager does not go on with an unset
    // one.
    return 0;
}

// The definition as the effects manager loads it, then unloaded again.
tool_verdict fxcmd_Verdict(const char* pPath, const std::vector<u8>& Bytes)
{
    return tool_GameVerdict([&] {
        // The manager is a global, so its load callback is saved here and put back once the
        // verdict is known.
        const fx_bitmap_load_fn pLoad = g_FxMgr.GetLoadFn();
        g_FxMgr.SetBitmapCallbacks(fxcmd_NoTexture, nullptr);
        const char* pName = "dumkin-data check";
        // The unload must use the same name as the load. The name is fixed, so an effect left
        // loaded would still hold it at the next check.
        const bool bOk = g_FxMgr.LoadEffect(pName, Bytes.data(), Bytes.size(), pPath) != 0;
        if (bOk)
            g_FxMgr.UnloadEffect(pName);
        g_FxMgr.SetBitmapCallbacks(pLoad, nullptr);
        return bOk;
    });
}

// Two readers see the file: the effects manager decides whether to go on, then tool_FxRead fills
// the structure that is printed.
int fxcmd_Dump(int argc, char** argv)
{
    bool bJson, bRaw;
    const char* pPath;
    if (!tool_DumpArgs(argc, argv, &bJson, &bRaw, pPath))
        return tool_Usage("fx", "dump");
    std::vector<u8> Data;
    if (!tool_ReadInput("fx", pPath, Data))
        return 1;
    // With --raw the short circuit means the manager is not run at all. Without it, a refusal ends
    // the command before anything is listed.
    if (!bRaw && !tool_DumpVerdict("fx", pPath, fxcmd_Verdict(pPath, Data), true))
        return 1;
    tool_fx_file F;
    std::string Error;
    // A reader that stops early does not suppress the output: F is printed as far as it was
    // filled, then the reason goes to stderr and the exit code is 1.
    const bool bWhole = tool_FxRead(Data.data(), Data.size(), F, Error);
    if (bJson)
        std::printf("%s\n", tool_FxToJson(F).dump(2).c_str());
    else
        std::printf("%s", tool_FxToText(F).c_str());
    if (!bWhole)
    {
        std::fprintf(stderr, "dumkin-data fx: %s: the listing stops: %s\n", pPath, Error.c_str());
        return 1;
    }
    return 0;
}

int fxcmd_Check(int argc, char** argv)
{
    return tool_CheckCommand("fx", argc, argv, fxcmd_Verdict);
}

int fxcmd_Build(int argc, char** argv)
{
    if (argc != 2)
        return tool_Usage("fx", "build");
    nlohmann::ordered_json Json;
    if (!tool_ReadJsonFile("fx", argv[0], Json))
        return 1;
    tool_fx_file F;
    std::string Error;
    // Conversion comes before any writing, so JSON that is turned down leaves OUT untouched.
    if (!tool_FxFromJson(Json, F, Error))
    {
        std::fprintf(stderr, "dumkin-data fx: %s: %s\n", argv[0], Error.c_str());
        return 1;
    }
    return tool_WriteBytes(argv[1], tool_FxWrite(F)) ? 0 : 1;
}

tool_command s_FxDump("fx", "dump", "[--json] [--raw] FILE",
                      "prints an effect definition (.fxo) the game's reader accepts: controllers, elements by their "
                      "words, keys and textures (--raw: whatever it holds)",
                      fxcmd_Dump);
tool_command s_FxCheck("fx", "check", "FILE", "prints the game's verdict on an effect definition (.fxo)", fxcmd_Check);
tool_command s_FxBuild("fx", "build", "IN.json OUT", "writes an effect definition (.fxo) from its JSON form",
                       fxcmd_Build);
} // namespace
