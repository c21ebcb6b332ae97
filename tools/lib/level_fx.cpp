// Level-object builders of the placed effects.

#include "level_fx.h"

// Turns a placement into one record by copying its values into named fields, with no tables.
// Angles stay in degrees, the start switch becomes 1 or 0, and the guid travels in the object
// itself, not in the field list.
level_fixture_object level_FxObject(u64 Guid, const level_fx_placement& P)
{
    level_fixture_object O;
    O.Type = "FXObject";
    O.Guid = Guid;
    O.Fields = {level_FieldString("Name", P.Name),
                level_FieldFloats("Pos", {P.Pos[0], P.Pos[1], P.Pos[2]}),
                level_FieldFloats("Orient", {P.OrientDegrees[0], P.OrientDegrees[1], P.OrientDegrees[2]}),
                level_FieldFloats("Scale", {P.Scale[0], P.Scale[1], P.Scale[2]}),
                level_FieldFloat("PlaybackRate", P.PlaybackRate),
                level_FieldString("FXResource", P.Effect),
                level_FieldInt("StartOnInit", P.bStartOnInit ? 1 : 0),
                level_FieldInt("ObjectFlags", 1)}; // flag 0x01: the object keeps its name
    return O;
}
