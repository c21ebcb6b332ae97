// Level-object builders of the interactive objects of part 2.
#include "level_interact2.h"

#include "level_world1.h"
#include "level_world2.h"

bool level_PushBox(u64 Guid, const level_push_box_desc& D, level_fixture_object& Out, std::string& Error)
{
    level_world1_object R = level_RigidInstance(Guid, D.Name, D.Geometry, D.Pos, {0, D.YawDeg, 0}, {1, 1, 1});
    level_fixture_object Built;
    if (!level_World1Build(R, Built, Error))
        return false;
    Out = level_fixture_object{};
    Out.Type = "PushBox";
    Out.Guid = Guid;
    Out.Fields = {level_FieldGuid("SyncVolume", D.SyncVolume), level_FieldFloat("Radius", D.Radius),
                  level_FieldInt("PushBoxType", D.PushBoxType), level_FieldInt("CanFlip", D.bCanFlip ? 1 : 0)};
    Out.Fields.insert(Out.Fields.end(), Built.Fields.begin(), Built.Fields.end());
    Out.Tables = Built.Tables;
    return true;
}
