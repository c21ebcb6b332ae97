// Sample part "screens_pc": what the video and performance screens read. The
// video screen's gamma reference "Gamma_snapshot.qbmp" in "common/UI" (grey
// steps from black to white over a colour bar, so a gamma change shows in
// every step), and the scalability database "ScalabilityDatabase.txt" in the
// data root: a flag rule every adapter matches (the offscreen renderer
// included) and the ten render settings, most with three values (fastest,
// balanced, best) and some with one, the balanced values being the ones the
// renderer uses without a database.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "geom_writer.h"
#include "sample_part.h"

namespace
{
namespace fs = std::filesystem;

constexpr int SAMPLEPC_GAMMA_W = 256;
constexpr int SAMPLEPC_GAMMA_H = 128;
constexpr int SAMPLEPC_GAMMA_STEPS = 16;

std::vector<uint32_t> samplepc_GammaPicture()
{
    std::vector<uint32_t> Pixels(size_t(SAMPLEPC_GAMMA_W) * SAMPLEPC_GAMMA_H);
    const uint32_t Bars[3] = {0xFFC03020u, 0xFF30A040u, 0xFF3050C0u};
    for (int y = 0; y < SAMPLEPC_GAMMA_H; y++)
        for (int x = 0; x < SAMPLEPC_GAMMA_W; x++)
        {
            uint32_t c;
            if (y < SAMPLEPC_GAMMA_H * 3 / 4)
            {
                const uint32_t Step = uint32_t(x / (SAMPLEPC_GAMMA_W / SAMPLEPC_GAMMA_STEPS));
                const uint32_t v = Step * 255u / (SAMPLEPC_GAMMA_STEPS - 1);
                c = 0xFF000000u | (v << 16) | (v << 8) | v;
            }
            else
                c = Bars[x * 3 / SAMPLEPC_GAMMA_W];
            Pixels[size_t(y) * SAMPLEPC_GAMMA_W + size_t(x)] = c;
        }
    return Pixels;
}

const char SAMPLEPC_DATABASE[] =
    "[ Flags : 1 ]\n"
    "{ Vendor:d DeviceRange:dd DriverRange:dddd Name:s }\n"
    "  0 0 0 0 0 0 0 \"software\"\n"
    "[ LODScale : 1 ]\n{ Flag:s Values:fff }\n  \"\" 0.5 1 2\n"
    "[ DecimationRate : 1 ]\n{ Flag:s Values:f }\n  \"\" 0\n"
    "[ ParticleDensity : 1 ]\n{ Flag:s Values:fff }\n  \"\" 0.5 1 1\n"
    "[ WaterDensity : 1 ]\n{ Flag:s Values:fff }\n  \"\" 0.5 1 1\n"
    "[ WebDensity : 1 ]\n{ Flag:s Values:fff }\n  \"\" 0.5 1 1\n"
    "[ FogDensity : 1 ]\n{ Flag:s Values:fff }\n  \"\" 0.5 1 1\n"
    "[ FarClip : 1 ]\n{ Flag:s Values:fff }\n  \"\" 6000 10000 10000\n"
    "[ TextureQuality : 1 ]\n{ Flag:s Values:ddd }\n  \"\" 2 0 0\n"
    "[ DynamicLights : 2 ]\n{ Flag:s Values:ddd }\n  \"\" 1 2 4\n  \"software\" 1 2 3\n"
    "[ ShadowsEnabled : 1 ]\n{ Flag:s Values:d }\n  \"\" 1\n";

bool samplepc_Build(sample_context& C)
{
    const fs::path Ui = C.Root / "common" / "UI";
    std::error_code Ec;
    fs::create_directories(Ui, Ec);
    const fs::path Gamma = Ui / "Gamma_snapshot.qbmp";
    if (!tool_TextureWrite(Gamma.string().c_str(), SAMPLEPC_GAMMA_W, SAMPLEPC_GAMMA_H, samplepc_GammaPicture()))
        return sample_PartFail("screens_pc: cannot write " + Gamma.string());
    C.CommonFiles.push_back({"common\\UI\\Gamma_snapshot.qbmp", Gamma});
    return sample_PartWriteText(C.Root / "ScalabilityDatabase.txt", SAMPLEPC_DATABASE);
}

sample_part s_PcScreensPart("screens_pc", samplepc_Build);
} // namespace
