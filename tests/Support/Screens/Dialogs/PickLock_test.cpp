// The pick-lock page opened by the pause manager for a recorded chest: the
// first update skipped, the use slots and the skeleton key read from the
// control map, the chest opened or its trap sprung (effect, poison or
// health, rumble), the resume, and the pages without a chest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/Characters/Wemble/ControlMap.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Render/UI/ui_test_support.h"
#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Dialogs/Ladybug.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "Support/Screens/Dialogs/dlg_PickLock.h"
#include "q_random.h"

namespace
{
// What the page did to the world.
struct picklock_world
{
    bool bChest = true;          // a current chest at the start
    bool bChestGoneLater = false; // gone once the lock is built
    picklock_chest Chest;
    vector3 Player = vector3(0.0f, 0.0f, 100.0f);
    s32 ChestReads = 0;
    s32 Opened = 0;
    struct effect
    {
        std::string Name;
        vector3 Position;
        radian3 Orientation;
        f32 Scale;
    };
    std::vector<effect> Effects;
    std::vector<std::pair<f32, f32>> Poisons;
    std::vector<s32> HealthChanges;
    std::vector<std::pair<s32, f32>> Rumbles;

    static picklock_world& Get()
    {
        static picklock_world s_World;
        return s_World;
    }
};

const picklock_services s_FakeServices = {
    [](picklock_chest* pOut) {
        picklock_world& W = picklock_world::Get();
        const bool bThere = W.bChest && !(W.bChestGoneLater && W.ChestReads > 0);
        W.ChestReads++;
        if (bThere)
            *pOut = W.Chest;
        return bThere;
    },
    []() { picklock_world::Get().Opened++; },
    [](vector3* pOut) {
        *pOut = picklock_world::Get().Player;
        return true;
    },
    [](const char* pName, const vector3& Position, const radian3& Orientation, f32 Scale) {
        picklock_world::Get().Effects.push_back({pName, Position, Orientation, Scale});
    },
    [](f32 Time, f32 Strength) { picklock_world::Get().Poisons.push_back({Time, Strength}); },
    [](s32 Delta) { picklock_world::Get().HealthChanges.push_back(Delta); },
    [](s32 Pulse, f32 Strength) { picklock_world::Get().Rumbles.push_back({Pulse, Strength}); },
};

// The control map reads the fixture's keys.
const control_map_devices s_FakeDevices = {
    [](s32 Id) { return uitest_input::Get().Held.count(Id) != 0; },
    [](s32 Id) { return uitest_input::Get().Edges.count(Id) != 0; },
    [](s32) { return false; },
    [](s32) { return 0.0f; },
    []() { return false; },
};

class picklock_test : public uitest_fixture
{
protected:
    void SetUp() override
    {
        uitest_fixture::SetUp();
        picklock_world::Get() = picklock_world();
        picklock_world::Get().Chest.Gadgets = 1;
        picklock_world::Get().Chest.Time = 20.0f;
        picklock_world::Get().Chest.DamageType = 1;
        picklock_world::Get().Chest.Position = vector3(0.0f, 0.0f, 0.0f);
        picklock_SetServices(&s_FakeServices);
        controlmap_SetDevices(&s_FakeDevices);
        g_ControlMap.SetDefaults();
        g_WembleInventory.Reset();
        audio_SetPlayObserver([](const char* pName, s32) { uitest_Sounds().push_back(pName); });
        const dlg_class_slot Slot = {"pick lock", dlg_pickLock::GetTemplate(), dlg_Creator<dlg_pickLock>};
        dlg_RegisterClasses(m_pMgr, &Slot, 1, "pick-lock test");
        ladybug_sprite_list::Clear();
    }
    void TearDown() override
    {
        if (g_GameState.IsPaused())
            g_PauseMgr.SetPaused(FALSE, PAUSE_PAGE_OPTIONS);
        m_pMgr->EndAllDialogs(m_pUser);
        ladybug_sprite_list::Clear();
        g_PauseMgr.SetPage(0);
        g_PauseMgr.SetPage(0);
        audio_SetPlayObserver(nullptr);
        controlmap_SetDevices(nullptr);
        picklock_SetServices(nullptr);
        g_WembleInventory.Reset();
        q_ResetRand();
        uitest_fixture::TearDown();
    }
    // The pause manager's lock-pick page, opened as the game opens it.
    dlg_pickLock* Open()
    {
        g_PauseMgr.OpenPickLock();
        g_PauseMgr.UpdatePage();
        return dynamic_cast<dlg_pickLock*>(m_pMgr->GetTopDialog(m_pUser));
    }
    // One frame: the keys go down, the dialogs update, the keys are let go.
    void Frame(std::initializer_list<s32> Keys = {})
    {
        for (s32 k : Keys)
            uitest_input::Get().Press(k);
        m_pMgr->Update(0.0333f);
        uitest_input::Get().Reset();
    }
    static bool Heard(const char* pName)
    {
        return std::find(uitest_Sounds().begin(), uitest_Sounds().end(), pName) != uitest_Sounds().end();
    }
    bool PageOpen() const { return dynamic_cast<dlg_pickLock*>(m_pMgr->GetTopDialog(m_pUser)) != nullptr; }

    const s32 m_Use = INPUT_KBD_RETURN;  // control-map slot 8
    const s32 m_Key = INPUT_KBD_K;       // control-map slot 73
};
} // namespace

// While the page is open the UI's user-input switch is off (so the control
// map reaches it) and the audio is ducked; closing gives both back.
TEST_F(picklock_test, OpenPageTakesTheControlMapAndDucks)
{
    const s32 Ducks = g_AudioMgr.GetDuckCount();
    dlg_pickLock* p = Open();
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(m_pMgr->MouseEnabled);
    EXPECT_EQ(g_AudioMgr.GetDuckCount(), Ducks + 1);
    EXPECT_EQ(p->GetController().GetGadgetCount(), 1);
    EXPECT_EQ(p->GetController().GetTotalTime(), 20.0f);
    EXPECT_TRUE(dlg_pickLock::IsSkipping());
    g_PauseMgr.SetPaused(FALSE, PAUSE_PAGE_OPTIONS);
    EXPECT_FALSE(PageOpen());
    EXPECT_TRUE(m_pMgr->MouseEnabled);
    EXPECT_EQ(g_AudioMgr.GetDuckCount(), Ducks);
    EXPECT_FALSE(dlg_pickLock::IsSkipping());
}

// The first update after opening ignores every press and runs no time;
// the next one takes them.
TEST_F(picklock_test, FirstUpdateIgnoresPresses)
{
    q_srand(2); // one door gadget: presses in its first 0.5 s are ignored
    g_WembleInventory.SetItemCount(PICKLOCK_KEY_ITEM, 1);
    dlg_pickLock* p = Open();
    ASSERT_NE(p, nullptr);
    Frame({m_Use, m_Key});
    EXPECT_EQ(p->GetController().GetTimeLeft(), 20.0f);
    EXPECT_EQ(g_WembleInventory.GetItemCount(PICKLOCK_KEY_ITEM), 1.0f);
    EXPECT_FALSE(Heard("OptionSelect"));
    EXPECT_TRUE(PageOpen());
    Frame();
    EXPECT_NEAR(p->GetController().GetTimeLeft(), 20.0f - LOCKPICK_TICK, 1e-5f);
}

// Seed 2 builds one door gadget whose green door is lit from its 41st
// update: the use key pressed then opens the chest and resumes the game.
TEST_F(picklock_test, PickedLockOpensTheChestAndResumes)
{
    q_srand(2);
    ASSERT_NE(Open(), nullptr);
    Frame(); // skipped
    for (s32 i = 0; i < 45; i++)
        Frame();
    EXPECT_TRUE(PageOpen());
    Frame({m_Use});
    Frame();
    EXPECT_TRUE(Heard("ChestOpen"));
    EXPECT_EQ(picklock_world::Get().Opened, 1);
    EXPECT_TRUE(picklock_world::Get().Effects.empty());
    EXPECT_TRUE(picklock_world::Get().Rumbles.empty());
    EXPECT_FALSE(g_GameState.IsPaused());
    EXPECT_FALSE(PageOpen());
}

// The skeleton key opens the lock in the frame it is used, even when the
// minigame fails in that same frame; without a key it only says no.
TEST_F(picklock_test, SkeletonKey)
{
    {
        SCOPED_TRACE("a key, as the time runs out");
        picklock_world::Get().Chest.Time = 0.02f; // less than one tick
        g_WembleInventory.SetItemCount(PICKLOCK_KEY_ITEM, 2);
        ASSERT_NE(Open(), nullptr);
        Frame();
        uitest_Sounds().clear();
        Frame({m_Key});
        EXPECT_TRUE(Heard("OptionSelect"));
        EXPECT_TRUE(Heard("LockFailure")); // the minigame failed this frame
        EXPECT_EQ(g_WembleInventory.GetItemCount(PICKLOCK_KEY_ITEM), 1.0f);
        EXPECT_EQ(picklock_world::Get().Opened, 1);
        EXPECT_TRUE(picklock_world::Get().Effects.empty());
        EXPECT_TRUE(picklock_world::Get().Rumbles.empty());
        EXPECT_FALSE(g_GameState.IsPaused());
    }
    {
        SCOPED_TRACE("no key");
        picklock_world::Get() = picklock_world();
        picklock_world::Get().Chest.Gadgets = 2;
        picklock_world::Get().Chest.Time = 20.0f;
        g_WembleInventory.SetItemCount(PICKLOCK_KEY_ITEM, 0);
        dlg_pickLock* p = Open();
        ASSERT_NE(p, nullptr);
        Frame();
        uitest_Sounds().clear();
        Frame({m_Key});
        EXPECT_EQ(uitest_Sounds(), std::vector<std::string>{"OptionCancel"});
        EXPECT_EQ(picklock_world::Get().Opened, 0);
        EXPECT_TRUE(g_GameState.IsPaused());
        EXPECT_TRUE(PageOpen());
        EXPECT_FALSE(p->GetController().IsOpened());
    }
}

// A failed lock springs the chest's trap: the effect 30 cm towards the
// player and 85 cm up, the poison or the health change of its kind, then
// the rumble (pulse 10, full strength) and the resume. A kind outside 1 to
// 6 only rumbles and resumes.
TEST_F(picklock_test, FailedLockSpringsTheTrap)
{
    struct row
    {
        s32 Type;
        const char* pEffect;
        f32 Scale;
        f32 PoisonTime, PoisonStrength;
        s32 Health;
    };
    const row Rows[] = {
        {1, "PoisonSpitImpact", 0.3f, 10.0f, 2.0f, 0}, {2, "PoisonSpitImpact", 0.6f, 20.0f, 4.0f, 0},
        {3, "PoisonSpitImpact", 1.0f, 30.0f, 4.0f, 0}, {4, "ExplosionSmall", 0.2f, 0.0f, 0.0f, -4},
        {5, "ExplosionSmall", 0.4f, 0.0f, 0.0f, -10},  {6, "ExplosionSmall", 0.6f, 0.0f, 0.0f, -20},
        {7, nullptr, 0.0f, 0.0f, 0.0f, 0},             {0, nullptr, 0.0f, 0.0f, 0.0f, 0},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.Type);
        picklock_world& W = picklock_world::Get();
        W = picklock_world();
        W.Chest.Gadgets = 3;
        W.Chest.Time = 0.02f;
        W.Chest.DamageType = r.Type;
        W.Chest.Position = vector3(100.0f, 0.0f, 0.0f);
        W.Player = vector3(100.0f, 0.0f, 200.0f);
        ASSERT_NE(Open(), nullptr);
        Frame();
        Frame();
        EXPECT_FALSE(g_GameState.IsPaused());
        EXPECT_EQ(W.Opened, 0);
        ASSERT_EQ(W.Rumbles.size(), 1u);
        EXPECT_EQ(W.Rumbles[0].first, 10);
        EXPECT_EQ(W.Rumbles[0].second, 1.0f);
        if (!r.pEffect)
        {
            EXPECT_TRUE(W.Effects.empty());
            EXPECT_TRUE(W.Poisons.empty());
            EXPECT_TRUE(W.HealthChanges.empty());
            continue;
        }
        ASSERT_EQ(W.Effects.size(), 1u);
        EXPECT_EQ(W.Effects[0].Name, r.pEffect);
        EXPECT_EQ(W.Effects[0].Scale, r.Scale);
        EXPECT_EQ(W.Effects[0].Position, vector3(100.0f, 85.0f, 30.0f));
        EXPECT_FLOAT_EQ(W.Effects[0].Orientation.Yaw, 0.0f);
        EXPECT_FLOAT_EQ(W.Effects[0].Orientation.Pitch, 0.0f);
        if (r.PoisonTime > 0.0f)
        {
            ASSERT_EQ(W.Poisons.size(), 1u);
            EXPECT_EQ(W.Poisons[0].first, r.PoisonTime);
            EXPECT_EQ(W.Poisons[0].second, r.PoisonStrength);
            EXPECT_TRUE(W.HealthChanges.empty());
        }
        else
        {
            EXPECT_TRUE(W.Poisons.empty());
            EXPECT_EQ(W.HealthChanges, std::vector<s32>{r.Health});
        }
    }
}

// The trap faces the player: yaw from x and z, pitch down towards a player
// below; a player inside the chest gives no direction.
TEST(PickLockTrap, Placement)
{
    struct row
    {
        const char* pName;
        vector3 Player;
        vector3 Position;
        f32 Pitch, Yaw;
    };
    const f32 h = std::sqrt(0.5f);
    const row Rows[] = {
        {"along +x", vector3(50.0f, 0.0f, 0.0f), vector3(30.0f, 85.0f, 0.0f), 0.0f, 1.5707964f},
        {"above", vector3(0.0f, 10.0f, 0.0f), vector3(0.0f, 115.0f, 0.0f), -1.5707964f, 0.0f},
        {"diagonal below", vector3(0.0f, -10.0f, 10.0f), vector3(0.0f, 85.0f - 30.0f * h, 30.0f * h), 0.7853982f, 0.0f},
        {"in the chest", vector3(0.0f, 0.0f, 0.0f), vector3(0.0f, 85.0f, 0.0f), 0.0f, 0.0f},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        vector3 P;
        radian3 O(9.0f, 9.0f, 9.0f);
        picklock_TrapPlacement(vector3(0.0f, 0.0f, 0.0f), r.Player, &P, &O);
        EXPECT_NEAR(P.x, r.Position.x, 1e-4f);
        EXPECT_NEAR(P.y, r.Position.y, 1e-4f);
        EXPECT_NEAR(P.z, r.Position.z, 1e-4f);
        EXPECT_NEAR(O.Pitch, r.Pitch, 1e-5f);
        EXPECT_NEAR(O.Yaw, r.Yaw, 1e-5f);
        EXPECT_EQ(O.Roll, 0.0f);
    }
}

// Without a current chest the page resumes the game at its first update;
// a chest gone by the time the lock fails springs no trap (the rumble and
// the resume still come).
TEST_F(picklock_test, MissingChest)
{
    {
        SCOPED_TRACE("no chest at all");
        picklock_world::Get().bChest = false;
        dlg_pickLock* p = Open();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetController().GetGadgetCount(), 0);
        EXPECT_TRUE(g_GameState.IsPaused());
        Frame();
        EXPECT_FALSE(g_GameState.IsPaused());
        EXPECT_FALSE(PageOpen());
        EXPECT_EQ(picklock_world::Get().Opened, 0);
        EXPECT_TRUE(picklock_world::Get().Rumbles.empty());
    }
    {
        SCOPED_TRACE("the chest is gone when the trap springs");
        picklock_world& W = picklock_world::Get();
        W = picklock_world();
        W.bChestGoneLater = true;
        W.Chest.Gadgets = 1;
        W.Chest.Time = 0.02f;
        W.Chest.DamageType = 4;
        ASSERT_NE(Open(), nullptr);
        Frame();
        Frame();
        EXPECT_FALSE(g_GameState.IsPaused());
        EXPECT_TRUE(W.Effects.empty());
        EXPECT_TRUE(W.HealthChanges.empty());
        EXPECT_EQ(W.Rumbles.size(), 1u);
    }
}
