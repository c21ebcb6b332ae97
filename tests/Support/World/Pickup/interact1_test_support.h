// Shared set-up of the interactive-object tests: the world-object fixture
// (managers, scratch resource root, level import through the level writer)
// with recorders behind the interactive objects' neighbour hooks (sounds,
// the player's taking of pickups, the lock-pick and save pages), a fake
// player, an injected game clock and frame counter, and the inventory reset.
#pragma once

#include <string>
#include <vector>

#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/Pickup/InteractServices.h"
#include "Support/World/Pickup/Pickup.h"
#include "Support/World/RigidInstance/world1_test_support.h"
#include "level_interact1.h"
#include "q_random.h"

struct i1test_log
{
    std::vector<std::string> Sounds;
    std::vector<guid> Collected;
    vector3 CollectedAt; // where the last taken pickup was
    std::vector<guid> PickLocks;
    s32 SavePages = 0;
    object* pPlayer = nullptr;
    f32 GameTime = 0.0f;
    s32 Frame = 0;
};
inline i1test_log& i1test_Log()
{
    static i1test_log s_Log;
    return s_Log;
}

class i1_world : public w1_world
{
protected:
    void SetUp() override
    {
        w1_world::SetUp();
        i1test_Log() = i1test_log();
        interact_services S;
        S.PlaySound = [](const char* p) { i1test_Log().Sounds.push_back(p); };
        S.CollectPickup = [](pickup* p) {
            i1test_Log().Collected.push_back(p->GetGuid());
            i1test_Log().CollectedAt = p->GetPosition();
            p->SetCollected(TRUE);
        };
        S.OpenPickLock = [](treasure_chest* p) { i1test_Log().PickLocks.push_back(reinterpret_cast<object*>(p)->GetGuid()); };
        S.OpenSaveGame = []() { i1test_Log().SavePages++; };
        S.GetPlayer = []() { return i1test_Log().pPlayer; };
        interact_SetServices(&S);
        render_SetGameClock([]() { return i1test_Log().GameTime; });
        obj_SetFrameNumberHook([]() { return i1test_Log().Frame; });
        g_WembleInventory.Reset();
        q_srand(7);
    }
    void TearDown() override
    {
        interact_SetServices(nullptr);
        render_SetGameClock(nullptr);
        obj_SetFrameNumberHook(nullptr);
        i1test_Log().pPlayer = nullptr;
        w1_world::TearDown();
    }

    // Writes the objects as one layer with the level writer and imports them.
    std::vector<guid> ImportI1(const std::vector<level_interact1_object>& Objects)
    {
        return ImportBuilt(Objects, level_Interact1Build);
    }
    // Exports one object into a fresh file and imports it into a new object of the same type.
    template <class T> T* RoundTrip(T* pSource, const char* pTypeName)
    {
        const std::string Path = m_Dir.File("round.export");
        {
            bin_out Out;
            EXPECT_TRUE(Out.OpenFile(Path.c_str()));
            Out.AddHeader(pTypeName, 1);
            pSource->OnExport(Out);
            Out.Close();
        }
        const std::vector<guid> Made = ImportFile(Path);
        return Made.empty() ? nullptr : Get<T>(Made[0]);
    }
    static void Steps(object* p, s32 n, f32 Dt = 1.0f / 30.0f)
    {
        for (s32 i = 0; i < n; i++)
            p->OnAdvanceLogic(Dt);
    }
    static s32 CountType(s32 Type)
    {
        s32 n = 0;
        for (s32 Slot = 0;; Slot++)
        {
            if (!g_ObjMgr.FindNextOfType(&Slot, Type))
                break;
            n++;
        }
        return n;
    }
    static std::vector<object*> AllOfType(s32 Type)
    {
        std::vector<object*> Out;
        for (s32 Slot = 0;; Slot++)
        {
            object* p = g_ObjMgr.FindNextOfType(&Slot, Type);
            if (!p)
                break;
            Out.push_back(p);
        }
        return Out;
    }
    // Two bones ("root", "_coll"); the root moves 10 cm along x per frame; 30 frames a second.
    void PutSlide(const std::string& Name, s32 nFrames, bool bLoop)
    {
        animw_group G = anim_test::Chain(2, "slide", nFrames, 30, bLoop, [](s32 f) {
            return anim_test::KeyAt(10.0f * static_cast<f32>(f));
        });
        G.Bones[0].Name = "root";
        G.Bones[1].Name = "_coll";
        PutAnim(Name, G);
    }
    guid Globals() { return g_ObjMgr.CreateObject(W1TEST_GLOBALS_TYPE, 0); }
    std::vector<s32> MessageTypes()
    {
        std::vector<s32> Out;
        for (const w1test_message& M : w1test_Messages())
            Out.push_back(M.Type);
        return Out;
    }
    static s32 CountSound(const char* pName)
    {
        s32 n = 0;
        for (const std::string& s : i1test_Log().Sounds)
            n += s == pName ? 1 : 0;
        return n;
    }
    static bool Heard(const char* pName)
    {
        for (const std::string& s : i1test_Log().Sounds)
            if (s == pName)
                return true;
        return false;
    }
};
