// The camera's part of the sample data: one camera modifier filling the room,
// whose tuning fits the sample's hero (100 tall, the kit's skeleton and body):
// the keyboard-steered chase camera keeps at least 200 from him, so it comes
// back out to a distance where he is drawn solid after a wall held it in, and
// the first-person eye sits just before his face instead of where the
// default offset puts it, behind his head and beside his shoulder.
#include <array>
#include <string>

#include "level_fixture.h"
#include "level_world2.h"
#include "sample_part.h"

namespace
{
constexpr u64 CAMERA_SAMPLE_GUID = 0x0000104100000001ull;
// The room's walls stand at about +-766 round the origin, its ceiling at 765.
constexpr f64 CAMERA_SAMPLE_HALF = 800.0;

bool camera_SamplePart(sample_context& C)
{
    level_fixture_object O = level_Volume(CAMERA_SAMPLE_GUID, "RoomCamera", {0, CAMERA_SAMPLE_HALF - 100, 0},
                                          {CAMERA_SAMPLE_HALF, CAMERA_SAMPLE_HALF, CAMERA_SAMPLE_HALF}, {0, 0, 0}, "");
    O.Type = "CameraModifier";
    O.Fields.push_back(level_FieldFloat("AutoMinDist_PC", 200.0));
    // From the left brow bone (1.7 left of his middle, at the front of his
    // head) to a point 4 before it on his middle line.
    O.Fields.push_back(level_FieldFloats("FirstPersonOffset", {-1.7, 0.0, 4.0}));
    C.pLevel->Layers[0].Objects.push_back(O);
    return true;
}

sample_part s_CameraPart("camera", camera_SamplePart);
} // namespace
