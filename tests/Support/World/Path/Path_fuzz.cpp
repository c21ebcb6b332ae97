// Fuzz target: a path's level record and key table from arbitrary field-file
// bytes, then evaluation along it and a re-export.
#include "Support/World/Path/Path.h"

#include "../../ObjectCore/CollisionMgr/collmesh_scene.h"
#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/ObjectCore/ObjectMgr/level_fuzz_input.h"
#include "q_debug.h"
#include "test_support.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    cmscene_Reset();
    path_ResetKeyFormFlag();
    {
        // The shared set-up starts the file layer (its hooks) and the object
        // manager before the first input is opened.
        bin_in In;
        if (levelfuzz_OpenInput(In, pData, Size, LEVELFUZZ_MUTE) && In.ReadHeader() && In.ReadFields())
        {
            path* p = static_cast<path*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(PATH_TYPE, 0)));
            if (p)
            {
                p->OnImport(In);
                matrix4 M;
                for (f32 t : {0.0f, 0.37f, 1.0f})
                    p->Evaluate(t, M);
                p->RecomputeBBox();
                // The re-export goes to the process's own scratch folder,
                // removed as it exits.
                static const dumkin_test::temp_dir s_Dir;
                static const std::string s_Out = s_Dir.File("path.out");
                bin_out Out;
                if (Out.OpenFile(s_Out.c_str()))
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
