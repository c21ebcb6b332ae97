// The camera's part of the sample data: one camera modifier filling the room,
// whose tuning fits the sample's hero (100 tall, the kit's skeleton and body):
// the keyboard-steered chase camera keeps at least 200 from him, so it comes
// back out to a distance where he is drawn solid after a wall held it in, and
// the first-person eye sits just before his face instead of where the
// default offset puts it, behind his head and beside his shoulder. The
// creatures' level and the arenas carry the same modifier round all they
// place (sample_AddCameraModifier).
#include <algorithm>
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
// Room round a level's objects where the hero still stands in the modifier:
// above the highest thing he can climb or be thrown onto, below a pit's floor.
constexpr f64 CAMERA_LEVEL_MARGIN = 500.0;

level_fixture_object camera_Modifier(const std::array<f64, 3>& Centre, const std::array<f64, 3>& Half)
{
    level_fixture_object O = level_Volume(CAMERA_SAMPLE_GUID, "RoomCamera", Centre, Half, {0, 0, 0}, "");
    O.Type = "CameraModifier";
    O.Fields.push_back(level_FieldFloat("AutoMinDist_PC", 200.0));
    // Locked on, the camera looks down on him from higher (37 degrees, not
    // 18): from the default the ground his body hid from the eye reached
    // four metres past him, and an enemy of half his height at arm's length
    // (the boss spider) stood hidden behind him.
    O.Fields.push_back(level_FieldFloat("TargetBestPitch", 0.65));
    // From the left brow bone (1.7 left of his middle, at the front of his
    // head) to a point 4 before it on his middle line.
    O.Fields.push_back(level_FieldFloats("FirstPersonOffset", {-1.7, 0.0, 4.0}));
    return O;
}

bool camera_SamplePart(sample_context& C)
{
    C.pLevel->Layers[0].Objects.push_back(
        camera_Modifier({0, CAMERA_SAMPLE_HALF - 100, 0}, {CAMERA_SAMPLE_HALF, CAMERA_SAMPLE_HALF, CAMERA_SAMPLE_HALF}));
    return true;
}

sample_part s_CameraPart("camera", camera_SamplePart);
} // namespace

void sample_AddCameraModifier(level_fixture& Level)
{
    // The hamlet's box round the room every sample level holds, grown round
    // whatever else the level places (objects' positions and boxes, the
    // player's start).
    std::array<f64, 3> Min = {-CAMERA_SAMPLE_HALF, -100, -CAMERA_SAMPLE_HALF};
    std::array<f64, 3> Max = {CAMERA_SAMPLE_HALF, 2 * CAMERA_SAMPLE_HALF - 100, CAMERA_SAMPLE_HALF};
    auto Take = [&Min, &Max](const f64* p) {
        for (int a = 0; a < 3; a++)
        {
            Min[a] = std::min(Min[a], p[a]);
            Max[a] = std::max(Max[a], p[a]);
        }
    };
    for (const level_fixture_layer& L : Level.Layers)
        for (const level_fixture_object& O : L.Objects)
            for (const level_fixture_field& F : O.Fields)
                if ((F.Text == "Pos:fff" || F.Text == "WembleStartPos:fff") && F.Floats.size() == 3)
                    Take(F.Floats.data());
                else if (F.Text == "BBox:ffffff" && F.Floats.size() == 6)
                {
                    Take(F.Floats.data());
                    Take(F.Floats.data() + 3);
                }
    std::array<f64, 3> Centre, Half;
    for (int a = 0; a < 3; a++)
    {
        Centre[a] = (Min[a] + Max[a]) / 2;
        Half[a] = (Max[a] - Min[a]) / 2 + CAMERA_LEVEL_MARGIN;
    }
    Level.Layers[0].Objects.push_back(camera_Modifier(Centre, Half));
}
