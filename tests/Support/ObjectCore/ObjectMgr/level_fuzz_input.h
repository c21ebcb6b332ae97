// Shared set-up of the level-data fuzz harnesses. The binary field reader
// reads files, so each input goes to a private temporary file (made once per
// process, after the file system and the object manager are started, in
// $TMPDIR or /tmp, and removed when the process exits) and is opened from
// there.
#pragma once

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_debug.h"
#include "q_file.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

// What the first call starts besides the file system and the object manager.
enum : u32
{
    LEVELFUZZ_MUTE = 0x1,    // no debug messages (bad records are expected)
    LEVELFUZZ_SPATIAL = 0x2, // the spatial database, for objects that file themselves in it
};

// Every object goes, the object manager stays started: an input's objects
// are its own, while the manager's start (its slot table) is the process's
// set-up and is paid once.
inline void levelfuzz_DestroyObjects()
{
    for (s32 i = 0; i < g_ObjMgr.GetSlotCapacity(); i++)
        if (object* p = g_ObjMgr.GetObjectBySlot(i, FALSE))
            g_ObjMgr.DestroyObject(p->GetGuid());
}

// Writes the input to the process's temporary file and opens it in In; false
// when the file cannot be written or opened.
inline bool levelfuzz_OpenInput(bin_in& In, const uint8_t* pData, size_t Size, u32 Start = 0)
{
    static std::string s_Path;
    if (s_Path.empty())
    {
        q_FileInit();
        if (Start & LEVELFUZZ_MUTE)
            q_DebugMsgMute(TRUE);
        g_ObjMgr.Init();
        if (Start & LEVELFUZZ_SPATIAL)
            g_SpatialDBase.Init(2400.0f, 3200.0f, 2000.0f, 2000.0f, 600.0f, 600.0f, 360000.0f);
        const char* pDir = getenv("TMPDIR");
        std::string Name = std::string(pDir && *pDir ? pDir : "/tmp") + "/levelfuzz-XXXXXX";
        const int fd = mkstemp(Name.data());
        if (fd < 0)
            abort();
        close(fd);
        s_Path = Name;
        atexit([] { unlink(s_Path.c_str()); });
    }
    FILE* f = fopen(s_Path.c_str(), "wb");
    if (!f)
        return false;
    const bool bWritten = Size == 0 || fwrite(pData, 1, Size, f) == Size;
    fclose(f);
    return bWritten && In.OpenFile(s_Path.c_str());
}
