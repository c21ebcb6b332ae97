// The opening dream's trapped chests and skeleton keys (see level_picklock.h).
#include "level_picklock.h"

#include <array>

#include "level_interact1.h"
#include "level_world1.h"

namespace
{
bool picklock_Place(const level_interact1_object& O, std::vector<level_fixture_object>& Objects, std::string& Error)
{
    level_fixture_object Built;
    if (!level_Interact1Build(O, Built, Error))
        return false;
    Objects.push_back(Built);
    return true;
}
} // namespace

bool level_PickLockObjects(u64& Next, std::vector<level_fixture_object>& Objects, std::string& Error)
{
    // The chests are the room's crate. The first stands 90 cm behind the
    // start, near enough to use without turning and off the way to the save
    // pedestal (which turns right from the start); the second further off
    // behind the altar's side, out of reach from the start and from the
    // altar. Neither is on the way ahead nor on the way to the potions.
    struct chest
    {
        const char* pName;
        std::array<f64, 3> Pos;
        s32 DamageType;
    };
    const chest Chests[] = {{"ChestPoisonTrap", {0, 30, -740}, 1}, {"ChestDudTrap", {300, 30, -900}, 7}};
    for (const chest& C : Chests)
    {
        level_interact1_object O =
            level_Interact1Object("TreasureChest", ++Next, C.pName, "room_crate.rgeom", C.Pos, {0, 0, 0}, {1, 1, 1});
        O.Values.push_back(level_W1("Contents\\Count", {1}));
        O.Values.push_back(level_W1Text("Contents\\Item000\\Type", "Coin"));
        O.Values.push_back(level_W1("Contents\\Item000\\Value", {10}));
        O.Values.push_back(level_W1("TrapNumGadgets", {3}));
        O.Values.push_back(level_W1("TrapDifficulty", {1}));
        O.Values.push_back(level_W1("TrapTime", {20}));
        O.Values.push_back(level_W1("TrapDamageType", {static_cast<f64>(C.DamageType)}));
        if (!picklock_Place(O, Objects, Error))
            return false;
    }
    // Two skeleton keys: one just behind the start, which flies to the player
    // at once, and one back on the left, away from the way ahead.
    struct key
    {
        std::array<f64, 3> Pos;
        bool bVacuum;
    };
    const key Keys[] = {{{60, 40, -760}, true}, {{-350, 40, -350}, false}};
    for (size_t i = 0; i < 2; i++)
    {
        level_interact1_object O = level_Interact1Object("Pickup", ++Next, "SkeletonKey" + std::to_string(i + 1),
                                                         "room_crate.rgeom", Keys[i].Pos, {0, 0, 0}, {0.3, 0.3, 0.3});
        O.Values.push_back(level_W1Text("Type", "Skeleton Key"));
        O.Values.push_back(level_W1("Amount", {1}));
        O.Values.push_back(level_W1("RotatesSlowly", {1}));
        O.Values.push_back(level_W1("BobsSlowly", {1}));
        O.Values.push_back(level_W1("Regenerates", {0}));
        O.Values.push_back(level_W1("DoesVacuum", {Keys[i].bVacuum ? 1.0 : 0.0}));
        if (!picklock_Place(O, Objects, Error))
            return false;
    }
    return true;
}
