// A fake light store for the player's light hooks: lights by GUID with their
// names, every write counted, fade starts recorded (a new fade light is 900).
#pragma once

#include "Support/Characters/Wemble/WembleLight.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

struct wlt_fade
{
    guid Reuse;
    std::string Name;
    wemble_light Light;
    f32 Seconds;
};

// Lights by GUID with their names; fades and writes are recorded.
struct wlt_store
{
    std::map<guid, std::pair<std::string, wemble_light>> Lights;
    std::vector<wlt_fade> Fades;
    s32 Writes = 0;
    s32 BodyLights = 0;       // what the body's lights answer
    f32 BodyInfluence = 0.0f;
    guid Next = 100;

    static wlt_store*& Current()
    {
        static wlt_store* s_p = nullptr;
        return s_p;
    }
    void Install()
    {
        static const wemble_light_hooks s_Hooks = {
            [](const char* pName, const wemble_light& L) {
                const guid g = Current()->Next++;
                Current()->Lights[g] = {pName, L};
                return g;
            },
            [](guid g, wemble_light* pOut) -> qbool {
                auto It = Current()->Lights.find(g);
                if (It == Current()->Lights.end())
                    return FALSE;
                *pOut = It->second.second;
                return TRUE;
            },
            [](guid g, const wemble_light& L) {
                Current()->Writes++;
                auto It = Current()->Lights.find(g);
                if (It != Current()->Lights.end())
                    It->second.second = L;
            },
            [](guid Reuse, const char* pName, const wemble_light& L, f32 Seconds) -> guid {
                Current()->Fades.push_back({Reuse, pName, L, Seconds});
                return Reuse ? Reuse : 900;
            },
            [](f32* pInfluence) {
                *pInfluence = Current()->BodyInfluence;
                return Current()->BodyLights;
            },
        };
        Current() = this;
        wemblelight_SetHooks(&s_Hooks);
    }
    ~wlt_store()
    {
        wemblelight_SetHooks(nullptr);
        Current() = nullptr;
    }
    const wemble_light& Of(guid g) { return Lights.at(g).second; }
};
