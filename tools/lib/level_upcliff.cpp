// The mountain pass's stand-in rock fall (see level_upcliff.h).
#include "level_upcliff.h"

#include "level_trigger.h"
#include "level_world2.h"

// Lays out the triggers and plain volumes of two levels, giving each the next GUID and appending
// it to Out. From Next = 10, the rock fall takes 11 to 15, triggers first.
void level_UpcliffObjects(u64& Next, std::vector<level_fixture_object>& Out)
{
    const struct
    {
        const char* pName;
        f64 z;
    } Triggers[] = {{"RockFall_Medium 001", -560}, {"RockFall_Light 001", -420}, {"RockFall_Stop 001", -330}};
    for (const auto& T : Triggers)
    {
        level_trigger_desc D;
        D.Name = T.pName;
        D.Pos = {0, 100, T.z};
        D.Half = {200, 100, 20};
        D.OneTimeShot = false;
        Out.push_back(level_Trigger(++Next, D));
    }
    // Spans z -800 to -500, so it overlaps the medium trigger's band of -580 to -540.
    Out.push_back(level_Volume(++Next, "RockFall_Target NR 001", {0, 100, -650}, {150, 100, 150}, {0, 0, 0}, ""));
    Out.push_back(level_Volume(++Next, "RockFall_Target 002", {400, 100, -400}, {200, 100, 200}, {0, 0, 0}, ""));
}

void level_VarnoxObjects(u64& Next, std::vector<level_fixture_object>& Out)
{
    Out.push_back(level_Volume(++Next, "Wemble Starting Spot Ph03", {0, 100, -520}, {150, 100, 30}, {0, 0, 0}, ""));
}
