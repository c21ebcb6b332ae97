// The benchmarks' player: the engine's own player object (the wemble type
// under the player's GUID), its animations from the character kit written
// into a scratch resource root. Benchmark programs only; main thread. Start
// the object manager (and the level) first; Release() before main() returns.
#pragma once

#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "anim_kit_player.h"
#include "anim_writer.h"
#include "bench_scratch.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

struct bench_player_data
{
    bench_scratch Scratch;
    std::filesystem::path Dir;

    explicit bench_player_data(const char* pScratch) : Scratch(pScratch), Dir(Scratch.Path())
    {
        std::filesystem::create_directories(Dir / "wemble");
        animw_group G;
        animkit_PlayerSet(G);
        std::vector<u8> Bytes;
        std::string Error;
        animw_Write(G, Bytes, Error, nullptr);
        std::ofstream(Dir / "wemble" / "wemblepcanims.charanim", std::ios::binary)
            .write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
        g_RscMgr.Init();
        g_RscMgr.SetRootPath(Dir.string().c_str(), 0);
        g_WembleInventory.Reset();
    }

    // The player made under its GUID; NULL when the manager made none of its type.
    wemble* Make()
    {
        g_ObjMgr.CreateObject(WEMBLE_TYPE, PLAYER_GUID);
        object* p = g_ObjMgr.LockObject(PLAYER_GUID);
        return p && p->GetType() == WEMBLE_TYPE ? g_pWemble : nullptr;
    }

    void Release()
    {
        g_ObjMgr.Kill();
        g_RscMgr.Kill();
        Scratch.Remove();
    }
};
