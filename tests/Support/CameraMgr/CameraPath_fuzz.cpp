// The camera object types' level data over any binary field file: every
// record of every header is imported into a camera path, a camera influence
// and a camera modifier; the path is then evaluated across its time range
// and everything is destroyed cleanly.
#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/CameraMgr/CameraObjects.h"
#include "Support/ObjectMgr/ObjectMgr.h"
#include "q_debug.h"
#include "q_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
std::string campathfuzz_Path()
{
    static std::string s_Path;
    if (s_Path.empty())
    {
        q_FileInit();
        q_DebugMsgMute(TRUE);
        g_ObjMgr.Init();
        char Name[] = "/tmp/campathfuzz-XXXXXX";
        int fd = mkstemp(Name);
        if (fd < 0)
            abort();
        close(fd);
        s_Path = Name;
    }
    return s_Path;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    std::string Path = campathfuzz_Path();
    FILE* f = fopen(Path.c_str(), "wb");
    if (!f)
        return 0;
    if (Size)
        fwrite(pData, 1, Size, f);
    fclose(f);

    const s32 Types[3] = {CAMERA_PATH_TYPE, OBJECT_TYPE_CAMERA_INFLUENCE, OBJECT_TYPE_CAMERA_MODIFIER};
    bin_in In;
    if (!In.OpenFile(Path.c_str()))
        return 0;
    s32 Records = 0;
    while (In.ReadHeader() && Records < 32)
    {
        for (s32 i = 0; i < 8 && Records < 32 && In.ReadFields(); i++, Records++)
        {
            guid g = g_ObjMgr.CreateObject(Types[Records % 3], 0);
            object* p = g_ObjMgr.LockObject(g);
            if (!p)
                continue;
            p->OnImport(In);
            if (p->GetType() == CAMERA_PATH_TYPE)
                for (f32 t : {-1.0f, 0.0f, 0.3f, 1.0f, 2.0f})
                    static_cast<camera_path*>(p)->EvaluateMatrix(t);
            g_ObjMgr.DestroyObject(g);
        }
    }
    return 0;
}
