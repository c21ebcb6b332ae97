// Sample part "trigger": the rain trigger (the level's rain starts from its
// script six seconds in) and the gate trigger in front of a gate that opens when the player
// walks in, with the gate's geometry and animation and the two trigger
// scripts assembled from tools/sample-data/scripts.
#include "level_trigger.h"
#include "sample_part.h"

namespace
{
constexpr u64 TRIGGER_SAMPLE_GUID_BASE = 0x0000335300000000ull;

bool trigger_SamplePart(sample_context& C)
{
    if (!C.pLevel || C.pLevel->Layers.empty())
        return sample_PartFail("trigger: the sample level has no layer");
    level_trigger_sample S;
    std::string Error;
    if (!level_TriggerSample(DUMKIN_SOURCE_ROOT, C.LevelDir.string(), TRIGGER_SAMPLE_GUID_BASE, "room_crate.qbmp", S,
                             Error))
        return sample_PartFail("trigger: " + Error);
    level_fixture_layer& Layer = C.pLevel->Layers[0];
    Layer.Objects.insert(Layer.Objects.end(), S.Objects.begin(), S.Objects.end());
    Layer.Resources.insert(Layer.Resources.end(), S.Resources.begin(), S.Resources.end());
    return true;
}
} // namespace

sample_part s_TriggerSamplePart("trigger", trigger_SamplePart);
