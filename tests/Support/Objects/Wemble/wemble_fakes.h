// Fake devices for the player tests: held, went-down and went-up input ids,
// analog values and the UI dialog flag, behind the control map's device
// table; and a recorder of the inventory's and sounds' outside calls.
#pragma once

#include "Support/Objects/Wemble/ControlMap.h"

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
