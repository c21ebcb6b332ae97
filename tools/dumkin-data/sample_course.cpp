// Sample part "course": the player's climbing course (tools/lib/level_course)
// in the room's +x half, next to the ledge block.
#include "level_course.h"
#include "sample_part.h"

namespace
{
bool course_Build(sample_context& C)
{
    if (!C.pLevel || C.pLevel->Layers.empty())
        return sample_PartFail("course: the sample level has no layer");
    level_fixture_layer& Layer = C.pLevel->Layers[0];
    level_course_guids Guids;
    std::string Error;
    if (!level_Course(C.LevelDir, 0x0000102700000000ull, Layer.Objects, Layer.Resources, Guids, Error))
        return sample_PartFail("course: " + Error);
    return true;
}

sample_part s_CoursePart("course", course_Build);
} // namespace
