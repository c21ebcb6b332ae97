// The sample level's glow pictures in "FX": the soft dot the sword glow
// strings along the blade and its electric charge picture, and the two star
// pictures that turn over special pickups. White with the shape in the
// alpha: the draws colour them.
#include "geom_writer.h"
#include "sample_part.h"

#include <cmath>
#include <system_error>

namespace
{
constexpr int SAMPLEGLOW_SIZE = 32;

// Alpha of a point at radius r (0 centre, 1 edge) and angle a for each picture.
f32 sampleglow_Dot(f32 r, f32) { return r >= 1.0f ? 0.0f : (1.0f - r) * (1.0f - r); }
f32 sampleglow_Charge(f32 r, f32 a)
{
    const f32 Ring = 1.0f - std::fabs(r - 0.5f) * 3.0f;
    const f32 Spark = 0.5f + 0.5f * std::cos(7.0f * a);
    return std::fmax(0.0f, Ring) * Spark;
}
f32 sampleglow_SharpStar(f32 r, f32 a)
{
    const f32 Reach = 0.25f + 0.75f * std::pow(std::fabs(std::cos(2.0f * a)), 8.0f);
    return r >= Reach ? 0.0f : 1.0f - r / Reach;
}
f32 sampleglow_SpikeyStar(f32 r, f32 a)
{
    const f32 Reach = 0.2f + 0.8f * std::pow(std::fabs(std::cos(3.0f * a)), 16.0f);
    return r >= Reach ? 0.0f : 1.0f - r / Reach;
}

bool sampleglow_Build(sample_context& Context)
{
    const std::filesystem::path Dir = Context.LevelDir / "fx";
    std::error_code Ec;
    std::filesystem::create_directories(Dir, Ec);
    const struct
    {
        const char* pName;
        f32 (*Shape)(f32 r, f32 a);
    } Pictures[] = {
        {"glinderglowsprite.qbmp", sampleglow_Dot},
        {"charge_electric.qbmp", sampleglow_Charge},
        {"blurred_sharp_star2.qbmp", sampleglow_SharpStar},
        {"blurred_spikey_star.qbmp", sampleglow_SpikeyStar},
    };
    const f32 Half = static_cast<f32>(SAMPLEGLOW_SIZE) * 0.5f;
    for (const auto& P : Pictures)
    {
        std::vector<uint32_t> Px(static_cast<size_t>(SAMPLEGLOW_SIZE * SAMPLEGLOW_SIZE));
        for (int y = 0; y < SAMPLEGLOW_SIZE; y++)
            for (int x = 0; x < SAMPLEGLOW_SIZE; x++)
            {
                const f32 dx = (static_cast<f32>(x) + 0.5f) / Half - 1.0f;
                const f32 dy = (static_cast<f32>(y) + 0.5f) / Half - 1.0f;
                const f32 r = std::sqrt(dx * dx + dy * dy);
                const f32 a = std::fmin(1.0f, std::fmax(0.0f, P.Shape(r, std::atan2(dy, dx))));
                Px[static_cast<size_t>(y * SAMPLEGLOW_SIZE + x)] =
                    (static_cast<uint32_t>(a * 255.0f) << 24) | 0xFFFFFFu;
            }
        const std::filesystem::path Path = Dir / P.pName;
        if (!tool_TextureWrite(Path.string().c_str(), SAMPLEGLOW_SIZE, SAMPLEGLOW_SIZE, Px))
            return sample_PartFail("cannot write " + Path.string());
    }
    return true;
}

sample_part s_SampleGlowPart("glow", sampleglow_Build);
} // namespace
