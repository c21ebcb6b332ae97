// The troll chapter's stand-ins (see level_trolls.h).
#include "level_trolls.h"

#include "level_interact1.h"
#include "level_trigger.h"
#include "level_world1.h"

bool level_CragpitObjects(u64& Next, std::vector<level_fixture_object>& Out, std::string& Error)
{
    level_interact1_object Lock = level_Interact1Object("Switch", ++Next, "Troll_Lock Switch", "room_crate.rgeom",
                                                        {0, 0, -330}, {0, 0, 0}, {0.3, 0.8, 0.3});
    level_interact1_object Key =
        level_Interact1Object("Pickup", ++Next, "Troll Key 001", "room_crate.rgeom", {0, 30, -420}, {0, 0, 0},
                              {0.15, 0.15, 0.15});
    Key.Values.push_back(level_W1Text("Type", "Troll Key"));
    Key.Values.push_back(level_W1("Amount", {1}));
    for (const level_interact1_object* p : {&Lock, &Key})
    {
        level_fixture_object O;
        if (!level_Interact1Build(*p, O, Error))
            return false;
        Out.push_back(O);
    }
    return true;
}

bool level_SpitSupperObjects(u64& Next, std::vector<level_fixture_object>& Out, std::string& Error)
{
    level_trigger_desc Wet;
    Wet.Name = "WetTrigger";
    Wet.Pos = {0, 100, -540};
    // With the centre at z -540 this is a band 400 wide and 40 deep, from z -560 to -520.
    Wet.Half = {200, 100, 20};
    // Needed because a description is one-shot by default.
    Wet.OneTimeShot = false;
    Out.push_back(level_Trigger(++Next, Wet));
    level_interact1_object Wallet = level_Interact1Object("Switch", ++Next, "RigidWallet", "room_crate.rgeom",
                                                          {0, 0, -330}, {0, 0, 0}, {0.3, 0.3, 0.3});
    level_fixture_object O;
    if (!level_Interact1Build(Wallet, O, Error))
        return false;
    Out.push_back(O);
    return true;
}
