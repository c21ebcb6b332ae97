// Fake devices for the player tests: held, went-down and went-up input ids,
// analog values and the UI dialog flag, behind the control map's device
// table; and a recorder of the inventory's and sounds' outside calls.
#pragma once

#include "Support/Characters/Wemble/ControlMap.h"

#include <map>
#include <set>
#include <string>
#include <vector>

struct fake_devices
{
    std::set<s32> Held, Down, Up;
    std::map<s32, f32> Values;
    bool bDialog = false;

    static fake_devices*& Current()
    {
        static fake_devices* s_p = nullptr;
        return s_p;
    }
    void Install()
    {
        static const control_map_devices s_Table = {
            [](s32 Id) { return Current()->Held.count(Id) != 0; },
            [](s32 Id) { return Current()->Down.count(Id) != 0; },
            [](s32 Id) { return Current()->Up.count(Id) != 0; },
            [](s32 Id) {
                auto It = Current()->Values.find(Id);
                return It == Current()->Values.end() ? 0.0f : It->second;
            },
            []() { return Current()->bDialog; },
        };
        Current() = this;
        controlmap_SetDevices(&s_Table);
    }
    ~fake_devices()
    {
        if (Current() == this)
        {
            controlmap_SetDevices(nullptr);
            Current() = nullptr;
        }
    }
    // A key goes down this step (held and went down).
    void Press(s32 Id)
    {
        Held.insert(Id);
        Down.insert(Id);
    }
    void Release(s32 Id)
    {
        Held.erase(Id);
        Up.insert(Id);
    }
    void EndFrame()
    {
        Down.clear();
        Up.clear();
    }
};

#include "Support/Characters/Wemble/Inventory.h"

// Records the inventory's outside calls; the player is visible, not
// poisoned, in the chapter the test sets.
struct inventory_recorder
{
    std::vector<std::string> Sounds, Effects, QuestEvents;
    s32 Notices = 0;
    s32 LevelUps = 0;
    s32 Chapter = 1;
    bool bInvisible = false;

    static inventory_recorder*& Current()
    {
        static inventory_recorder* s_p = nullptr;
        return s_p;
    }
    void Install()
    {
        static const wemble_inventory_hooks s_Hooks = {
            []() -> qbool { return Current()->bInvisible ? TRUE : FALSE; },
            [](f32*, f32*) -> qbool { return FALSE; },
            []() { Current()->LevelUps++; },
            [](const char* pName) { Current()->Sounds.push_back(pName); },
            [](const char* pName, s32, s32) { Current()->Effects.push_back(pName); },
            []() { Current()->Notices++; },
            [](const char* pId) { Current()->QuestEvents.push_back(pId); },
            []() { return Current()->Chapter; },
            []() -> const char* { return "ENG"; },
        };
        Current() = this;
        wembleinv_SetHooks(&s_Hooks);
    }
    ~inventory_recorder()
    {
        if (Current() == this)
        {
            wembleinv_SetHooks(nullptr);
            Current() = nullptr;
        }
    }
};
