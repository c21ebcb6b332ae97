// The fixture of the player's lights and glow tests: the real player object
// with the lights' and the glow's install functions, and a drawn sword.
#pragma once

#include "Apps/Tolvane/Program/Wiring.h"
#include "Support/NPC/Links/NPCLinks.h"
#include "Support/Render/Light/PlayerLights.h"

#include "Support/NPC/AI/AIStateHooks.h"
#include "Support/NPC/AI/SenseController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/Render/GameLib/RenderGlow.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/Internal/Internal.h"
#include "Support/Render/Light/Light.h"
#include "Support/World/Pickup/InteractServices.h"
#include "Support/World/Projectiles/Projectile.h"
#include "Support/World/PushBox/PushBox.h"
#include "Support/World/RigidInstance/RigidInstanceHooks.h"
#include "Support/World/Trigger/TriggerHooks.h"
#include "Support/World/Pickup/Pickup.h"
#include "Support/Characters/Wemble/WembleObjects.h"
#include "Support/Characters/Wemble/WembleRope.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "program_sample_level.h"
#include "q_plus.h"

#include <gtest/gtest.h>

// Gives light and glow tests a live player in an otherwise fresh object world. SetUp restarts the
// object manager, the spatial database and the guids, installs the light and glow hooks, and then
// creates the player, so the hooks are in place from its creation on. A test moves the sword with
// DrawSword and looks at the resulting lights through Light. TearDown clears the hooks before it
// destroys the objects.
class PlayerGlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        g_SpatialDBase.Init(2400.0f, 3200.0f, 2000.0f, 2000.0f, 600.0f, 600.0f, 360000.0f);
        guid_Init();
        g_WembleInventory.Reset();
        light_InstallPlayerLights();
        npclinks_InstallGlow();
        // A failed assertion here ends SetUp; the test body is then skipped, but TearDown still
        // runs.
        ASSERT_EQ(g_ObjMgr.CreateObject(WEMBLE_TYPE, PLAYER_GUID), PLAYER_GUID);
        m_pPlayer = g_pWemble;
        ASSERT_NE(m_pPlayer, nullptr);
    }
    void TearDown() override
    {
        render_SetGlowEnv(nullptr);
        wemblelight_SetHooks(nullptr);
        g_ObjMgr.Kill();
        g_SpatialDBase.Kill();
        // The player's animations outlive it (kept from level to level) until
        // the program's shutdown frees them: so does each test here.
        g_RscMgr.UnloadAll(FALSE);
    }
    // Gives null for guid 0, for an unknown object and for one of another type. The cast relies on
    // Type naming a class derived from light_object, so pass no other type.
    light_object* Light(guid g, s32 Type = LIGHT_TYPE_ID)
    {
        object* p = g ? g_ObjMgr.LockObjectEvenIfDeactivated(g) : nullptr;
        return (p && p->GetType() == Type) ? static_cast<light_object*>(p) : nullptr;
    }
    void DrawSword(const vector3& At)
    {
        // The identity clears any earlier rotation, leaving a matrix that holds the position
        // alone. The flag and matrix are set before the update that follows them.
        m_pPlayer->m_WeaponMatrix.Identity();
        m_pPlayer->m_WeaponMatrix.SetTranslation(At);
        m_pPlayer->m_bGlinderGlow = 1;
        m_pPlayer->UpdateGlinderLights();
    }
    // Borrowed from the object manager; it dangles once TearDown has killed the objects.
    wemble* m_pPlayer = nullptr;
};
