// Level-object builder of triggers: see level_trigger.h.
#include "level_trigger.h"

#include "level_world2.h"

level_fixture_object level_Trigger(u64 Guid, const level_trigger_desc& D)
{
    level_fixture_object O = level_Volume(Guid, D.Name, D.Pos, D.Half, D.OrientDeg, "");
    O.Type = "Trigger";
    std::vector<level_fixture_field> Head = {
        level_FieldInt("bHasTargetGuids", D.Targets.empty() ? 0 : 1),
        level_FieldInt("UsesInven", D.UsesInven ? 1 : 0),
        level_FieldInt("UsesBButton", D.UsesBButton ? 1 : 0),
        level_FieldInt("OneDirectional", D.OneDirectional ? 1 : 0),
        level_FieldInt("OneTimeShot", D.OneTimeShot ? 1 : 0),
        level_FieldInt("CallUpdateInside", D.CallUpdateInside ? 1 : 0),
        level_FieldInt("OrderIrrelevant", D.OrderIrrelevant ? 1 : 0),
        level_FieldInt("MultItemsCanActivate", D.MultItemsCanActivate ? 1 : 0),
        level_FieldInt("DisableOnFull", D.DisableOnFull ? 1 : 0),
        level_FieldInt("PlayerOnly", D.PlayerOnly ? 1 : 0),
        level_FieldInt("MaxItems", D.MaxItems),
        level_FieldInt("nActivators", D.nActivators),
    };
    if (!D.Script.empty())
        Head.push_back(level_FieldString("ScriptResource", D.Script));
    O.Fields.insert(O.Fields.begin(), Head.begin(), Head.end());
    if (D.UsesInven)
    {
        level_fixture_table Items;
        Items.Name = "ItemList";
        for (s32 Item : D.Activators)
            Items.Records.push_back({level_FieldInt("Item", Item)});
        O.Tables.push_back(Items);
        level_fixture_table Valid;
        Valid.Name = "ValidItems";
        for (const std::vector<s32>& Slot : D.ValidItems)
        {
            std::vector<level_fixture_field> R = {level_FieldInt("Number", static_cast<s32>(Slot.size()))};
            for (size_t i = 0; i < Slot.size(); i++)
                R.push_back(level_FieldInt("ValidItem" + std::to_string(i), Slot[i]));
            Valid.Records.push_back(R);
        }
        O.Tables.push_back(Valid);
    }
    if (!D.Targets.empty())
    {
        level_fixture_table T;
        T.Name = "TargetGuids";
        for (u64 g : D.Targets)
            T.Records.push_back({level_FieldGuid("Guid", g)});
        O.Tables.push_back(T);
    }
    return O;
}
