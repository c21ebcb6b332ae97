// Level-object builder of triggers (type "Trigger"): the record with its
// flags and the volume's keys, then the item, valid-item and target tables,
// as level_fixture objects written by the engine's field writer. Shared by
// tests and the sample-data builder.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "level_fixture.h"

struct level_trigger_desc
{
    std::string Name = "Trigger";
    std::string Script;                // "ScriptResource" ("" for none)
    std::array<f64, 3> Pos = {0, 0, 0}, Half = {50, 50, 50}, OrientDeg = {0, 0, 0};
    bool UsesInven = false, UsesBButton = false, OneDirectional = false, OneTimeShot = true;
    bool CallUpdateInside = false, OrderIrrelevant = false, MultItemsCanActivate = false;
    bool DisableOnFull = true, PlayerOnly = false;
    s32 MaxItems = 0, nActivators = 0;
    std::vector<s32> Activators;              // "ItemList" (written when UsesInven)
    std::vector<std::vector<s32>> ValidItems; // "ValidItems", one per slot (written when UsesInven)
    std::vector<u64> Targets;                 // "TargetGuids" (written when not empty)
};
level_fixture_object level_Trigger(u64 Guid, const level_trigger_desc& D);
