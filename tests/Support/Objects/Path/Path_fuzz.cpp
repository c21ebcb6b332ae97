// Fuzz target: a path's level record and key table from arbitrary field-file
// bytes, then evaluation along it and a re-export.
#include "Support/Objects/Path/Path.h"

#include "../../CollisionMgr/collmesh_scene.h"
#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "q_debug.h"

#include <cstdio>
#include <string>
#include <unistd.h>

// Writes each input to a temporary file, because the reader opens files by name, and imports a
// path only if the first header and its fields can be read. Evaluation, the box and the export
// then run on whatever the import produced. The scene is reset before this and killed after it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    static bool s_bInit = false;
    if (!s_bInit)
    {
        q_DebugMsgMute(TRUE);
        s_bInit = true;
    }
    // The process id keeps fuzzers running side by side from overwriting each other's file.
    static const std::string s_File = "/tmp/path_fuzz_" + std::to_string(getpid()) + ".export";
    FILE* f = std::fopen(s_File.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(pData, 1, Size, f);
    std::fclose(f);
    cmscene_Reset();
    path_ResetKeyFormFlag();
    {
        // This scope ends the reader's life before the scene is killed.
        bin_in In;
        if (In.OpenFile(s_File.c_str()) && In.ReadHeader() && In.ReadFields())
        {
            path* p = static_cast<path*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(PATH_TYPE, 0)));
            if (p)
            {
                p->OnImport(In);
                matrix4 M;
                for (f32 t : {0.0f, 0.37f, 1.0f})
                    p->Evaluate(t, M);
                p->RecomputeBBox();
                bin_out Out;
                if (Out.OpenFile((s_File + ".out").c_str()))
                {
                    Out.AddHeader("Path", 1);
                    p->OnExport(Out);
                    Out.Close();
                }
            }
        }
    }
    cmscene_Kill();
    return 0;
}
