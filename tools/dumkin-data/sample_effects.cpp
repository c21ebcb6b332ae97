// Sample part "effects": effects of our own (a torch fire, a fountain of
// sparks, a shockwave ring, the dragon's fire, its splashes and fire-hit
// flames, a rock's dust) with generated textures in the "Common" archive's
// folder "effects", the level's "effects_resources.txt" listing them, and one
// placed effect object of each in the sample level; and the two bursts of a
// level-up (on the player and over the HUD's health meter), built like the
// sparks in gold; and the effects the game fires by name (hits, deaths,
// landings, splashes, glows), drawn without particles.

#include "sample_part.h"

#include <cmath>
#include <string>
#include <system_error>
#include <vector>

#include "fx_writer.h"
#include "level_fx.h"
#include "q_bitmap.h"
#include "q_memory.h"

namespace
{
namespace fs = std::filesystem;

// A Size x Size white picture whose alpha is Fn(distance from the centre, 0 centre .. 1 edge).
template <class FN> bool samplefx_Picture(const fs::path& Path, s32 Size, FN Fn)
{
    qbitmap B;
    B.Setup(QBM_FMT_32_ARGB_8888, Size, Size, TRUE, q_malloc(Size * Size * 4), FALSE, nullptr);
    const f32 Half = 0.5f * static_cast<f32>(Size);
    for (s32 y = 0; y < Size; y++)
        for (s32 x = 0; x < Size; x++)
        {
            const f32 dx = (static_cast<f32>(x) + 0.5f - Half) / Half, dy = (static_cast<f32>(y) + 0.5f - Half) / Half;
            f32 a = Fn(std::sqrt(dx * dx + dy * dy));
            a = a < 0.0f ? 0.0f : (a > 1.0f ? 1.0f : a);
            B.SetPixelColor(qcolor(255, 255, 255, static_cast<u8>(a * 255.0f)), x, y);
        }
    return B.Save(Path.string().c_str()) != 0 || sample_PartFail("cannot write " + Path.string());
}

// Element constants: scale, rotation, translation, colour (0..1).
void samplefx_Constants(tool_fx_record& R, f32 Scale, f32 Red, f32 Green, f32 Blue, f32 Alpha)
{
    for (s32 i = 0; i < 3; i++)
        R.SetF(17 + i, Scale);
    R.SetF(26, Red), R.SetF(27, Green), R.SetF(28, Blue), R.SetF(29, Alpha);
}

// An emitter's velocity range, given in world centimetres a second: the
// element's local-to-world carries the velocity, scale included (the scale
// sizes the random start cube), so the record holds the range over the scale.
void samplefx_Velocity(tool_fx_record& R, f32 Scale, const f32 (&Lo)[3], const f32 (&Hi)[3])
{
    for (s32 a = 0; a < 3; a++)
        R.SetF(39 + a, Lo[a] / Scale), R.SetF(42 + a, Hi[a] / Scale);
}

// Flames rising from a small base: additive soft dots, yellow to deep red, with a glow sprite.
tool_fx_file samplefx_Torch()
{
    tool_fx_file F;
    tool_fx_record E = tool_FxElement("Torch~SPEMITTER", 49, 1e9f);
    E.SetS(3, 1);
    E.SetU(33, 0x01 | 0x04);
    E.SetS(34, 32);
    E.SetF(35, 0.8f);
    E.SetF(37, -1.5f), E.SetF(38, 1.5f);
    samplefx_Velocity(E, 16.0f, {-12, 70, -12}, {12, 130, 12});
    E.SetF(45, -30); // flames rise faster as they go
    E.SetF(46, 0);
    samplefx_Constants(E, 16.0f, 1, 1, 1, 1);
    const u32 Colors[4] = {0xFFFFF0A0u, 0xE0FFA030u, 0x90E04010u, 0x00601000u};
    const f32 Sizes[4] = {14, 22, 26, 30};
    E.SetS(48, 4);
    for (s32 k = 0; k < 4; k++)
        E.SetU(49 + 2 * k, Colors[k]), E.SetF(50 + 2 * k, Sizes[k]);
    F.Elements.push_back(E);

    tool_fx_record G = tool_FxElement("SPRITE", 34, 1e9f);
    G.SetS(3, 1);
    G.SetF(33, 10.0f);
    samplefx_Constants(G, 90.0f, 1.0f, 0.55f, 0.2f, 0.45f);
    G.SetF(24, 20.0f); // a little above the base
    F.Elements.push_back(G);
    F.Textures.emplace_back("fx_soft_dot.qbmp", "");
    return F;
}

// The lair's torches: the burning wood's flames, each a small torch's. The
// dragon scatters thirty of them over the wood, each grown two to three
// times, a hand's breadth or two apart: each must stay a little flame (some
// 30 cm high once grown, a dozen dim particles from its own point, a faint
// glow) for the heap to be a scatter of flames. Grown from the hamlet's
// torch, they were a blaze two metres high and the brightest thing on screen.
tool_fx_file samplefx_LairTorch()
{
    tool_fx_file F = samplefx_Torch();
    tool_fx_record& E = F.Elements[0];
    E.SetU(33, 0x01); // each flame from its own point, not a jittered patch
    E.SetS(34, 12);
    E.SetF(35, 0.5f);
    samplefx_Velocity(E, 16.0f, {-4, 12, -4}, {4, 24, 4});
    const u32 Colors[4] = {0xC0FFE080u, 0x90FF9020u, 0x50D03008u, 0x00601000u};
    const f32 Sizes[4] = {4, 6, 7, 8};
    for (s32 k = 0; k < 4; k++)
        E.SetU(49 + 2 * k, Colors[k]), E.SetF(50 + 2 * k, Sizes[k]);
    samplefx_Constants(F.Elements[1], 12.0f, 1.0f, 0.55f, 0.2f, 0.12f);
    F.Elements[1].SetF(24, 4.0f);
    return F;
}

// Sparks thrown up and falling back under gravity. They are drawn as sprites,
// like the torch, so the sample adds as few new draw states as it can.
tool_fx_file samplefx_Sparks()
{
    tool_fx_file F;
    tool_fx_record E = tool_FxElement("SPEMITTER", 49, 1e9f);
    E.SetS(3, 1);
    E.SetU(33, 0x01 | 0x04);
    E.SetS(34, 64);
    E.SetF(35, 1.6f);
    samplefx_Velocity(E, 10.0f, {-90, 380, -90}, {90, 520, 90});
    E.SetF(45, 600);
    samplefx_Constants(E, 10.0f, 1, 1, 1, 1);
    const u32 Colors[3] = {0xFFFFFFC0u, 0xF0FFB040u, 0x00FF3000u};
    const f32 Sizes[3] = {12, 9, 5};
    E.SetS(48, 3);
    for (s32 k = 0; k < 3; k++)
        E.SetU(49 + 2 * k, Colors[k]), E.SetF(50 + 2 * k, Sizes[k]);
    F.Elements.push_back(E);
    F.Textures.emplace_back("fx_spark.qbmp", "");
    return F;
}

// A level-up burst: the sparks' fountain in gold and lower, over the player
// or (scaled by the UI effects' view) over the health meter.
tool_fx_file samplefx_LevelUp()
{
    const u32 Colors[3] = {0xFFFFFFE0u, 0xF0FFD040u, 0x00FFA000u};
    return sample_SparksEffect(Colors, 300.0f);
}

// Flames streaming along the emitter's +z: the dragon's fire. Its object is
// turned toward the target and scaled by the distance over 1700, so the
// flames reach the target in their second of life. Emission stops after
// Seconds; Spread widens the stream (the splashes fan out more).
tool_fx_file samplefx_Flames(const char* pType, f32 Seconds, f32 Spread, s32 Count)
{
    tool_fx_file F;
    tool_fx_record E = tool_FxElement(pType, 49, Seconds);
    E.SetS(3, 1);
    E.SetU(33, 0x01 | 0x04);
    E.SetS(34, Count);
    E.SetF(35, 1.0f);
    E.SetF(37, -3.0f), E.SetF(38, 3.0f);
    samplefx_Velocity(E, 20.0f, {-Spread, -Spread, 1500}, {Spread, Spread, 1900});
    E.SetF(45, -20); // the flames lift a little as they go
    E.SetF(46, 0);
    samplefx_Constants(E, 20.0f, 1, 1, 1, 1);
    const u32 Colors[4] = {0xFFFFF8C0u, 0xF0FFB030u, 0xB0E04010u, 0x00501000u};
    const f32 Sizes[4] = {40, 110, 170, 210};
    E.SetS(48, 4);
    for (s32 k = 0; k < 4; k++)
        E.SetU(49 + 2 * k, Colors[k]), E.SetF(50 + 2 * k, Sizes[k]);
    F.Elements.push_back(E);
    F.Textures.emplace_back("fx_soft_dot.qbmp", "");
    return F;
}

// The dragon's fire as a whole line of flame from its first frame: the
// stream above takes its second to reach the target, while a player caught
// in the open dies as the breath starts; this element gives each frame a
// few flames born anywhere along the line (its start box runs 1700 along
// +z, the object's scale stretching it to the target), lasting a third of
// a second, drifting on a little.
tool_fx_record samplefx_FireLine(f32 Seconds)
{
    tool_fx_record E = tool_FxElement("SPEMITTER", 49, Seconds);
    E.SetS(3, 1);
    E.SetU(33, 0x01 | 0x04);
    E.SetS(34, 48);
    E.SetF(35, 0.35f);
    E.SetF(37, -3.0f), E.SetF(38, 3.0f);
    const f32 Box[3] = {24.0f, 24.0f, 1700.0f};
    const f32 Lo[3] = {-40, -40, 100}, Hi[3] = {40, 40, 300};
    for (s32 a = 0; a < 3; a++)
    {
        E.SetF(17 + a, Box[a]);
        E.SetF(39 + a, Lo[a] / Box[a]), E.SetF(42 + a, Hi[a] / Box[a]);
    }
    E.SetF(25, 850.0f); // the box from the mouth to the target
    E.SetF(45, -20);
    E.SetF(46, 0);
    E.SetF(26, 1), E.SetF(27, 1), E.SetF(28, 1), E.SetF(29, 1);
    const u32 Colors[3] = {0xF0FFE080u, 0xD0FF9020u, 0x00802000u};
    const f32 Sizes[3] = {220, 360, 440};
    E.SetS(48, 3);
    for (s32 k = 0; k < 3; k++)
        E.SetU(49 + 2 * k, Colors[k]), E.SetF(50 + 2 * k, Sizes[k]);
    return E;
}

// The dragon's fire: the stream and the line of flame. The object's scale
// (the distance over 1700) shrinks the flames with the length of the
// breath: across the lair (a third of that) they keep the size of a man.
// The last flame dies within the breath's clip ("attack_base", 3 s): the
// breath ends (its roar stops, its fire no longer kills) when its effects
// have all ended while the clip still plays; an effect outliving the clip
// would leave the roar sounding on through every later breath.
tool_fx_file samplefx_FireBreath()
{
    tool_fx_file F = samplefx_Flames("SPEMITTER", 1.8f, 120.0f, 64);
    for (s32 k = 0; k < 4; k++)
        F.Elements[0].SetF(50 + 2 * k, 3.0f * F.Elements[0].F(50 + 2 * k));
    F.Elements.push_back(samplefx_FireLine(1.8f));
    return F;
}

// Flames licking up round the player's head (the fire-hit emitter starts its
// particles there), for a second.
tool_fx_file samplefx_FireHit()
{
    tool_fx_file F = samplefx_Torch();
    F.Elements[0].Type = "FireHit~SPEMITTER";
    F.Elements[0].SetF(31, 1.0f);
    F.Elements.resize(1);
    return F;
}

// A puff of grey grit thrown up and falling back: a rock striking the floor.
tool_fx_file samplefx_Dust()
{
    tool_fx_file F = samplefx_Sparks();
    tool_fx_record& E = F.Elements[0];
    E.SetF(31, 0.3f);
    E.SetU(33, 0x01 | 0x04 | 0x08);
    samplefx_Velocity(E, 10.0f, {-160, 80, -160}, {160, 260, 160});
    const u32 Colors[3] = {0xE0A09080u, 0xA0807060u, 0x00605040u};
    const f32 Sizes[3] = {16, 26, 34};
    for (s32 k = 0; k < 3; k++)
        E.SetU(49 + 2 * k, Colors[k]), E.SetF(50 + 2 * k, Sizes[k]);
    return F;
}

// A projectile's burst where it strikes: sparks of its colours thrown out
// for a third of a second.
tool_fx_file samplefx_Burst(u32 Hot, u32 Mid, u32 Cool)
{
    const u32 Colors[3] = {Hot, Mid, Cool};
    tool_fx_file F = sample_SparksEffect(Colors, 260.0f);
    tool_fx_record& E = F.Elements[0];
    E.SetF(31, 0.3f);
    E.SetU(33, 0x01 | 0x04 | 0x08);
    samplefx_Velocity(E, 10.0f, {-220, 60, -220}, {220, 300, 220});
    return F;
}

// A projectile's glow in flight: sparks of its colours shed as it goes, so
// they trail behind it (a spell has no model of its own to show).
tool_fx_file samplefx_Trail(u32 Hot, u32 Mid, u32 Cool)
{
    const u32 Colors[3] = {Hot, Mid, Cool};
    tool_fx_file F = sample_SparksEffect(Colors, 40.0f);
    tool_fx_record& E = F.Elements[0];
    E.SetF(35, 0.5f);
    samplefx_Velocity(E, 10.0f, {-30, -10, -30}, {30, 40, 30});
    E.SetF(45, 0);
    const f32 Sizes[3] = {22, 16, 8};
    for (s32 k = 0; k < 3; k++)
        E.SetF(50 + 2 * k, Sizes[k]);
    return F;
}

// The effects the game fires by name as it plays are drawn from controller
// keys alone, never from particles: an emitter draws each particle's start
// from the game's one random sequence, so an effect that appeared with a hit
// or a death would change every later random choice of the fight.

// A soft dot that swells from Size0 to Size1 and fades from Alpha to nothing
// over Seconds, then ends; Lift raises it above the effect's point.
tool_fx_file samplefx_Flash(f32 Seconds, f32 Size0, f32 Size1, u32 Color, f32 Lift)
{
    const f32 Alpha = static_cast<f32>(Color >> 24) / 255.0f;
    tool_fx_file F;
    F.ValueCount = 2;
    F.Controllers.push_back(tool_FxController("LINEAR KEY", 2, 0, 0, 0.0f, Seconds, 0, {0.0f, 0.3f, 1.0f},
                                              {Size0, 0.2f * Size0 + 0.8f * Size1, Size1, Alpha, 0.8f * Alpha, 0.0f}));
    tool_fx_record G = tool_FxElement("SPRITE", 34, Seconds);
    G.SetS(3, 1);
    G.SetS(4, 0); // both sizes from value 0
    G.SetS(5, 0);
    G.SetS(16, 1); // alpha from value 1
    samplefx_Constants(G, 1.0f, static_cast<f32>((Color >> 16) & 0xFF) / 255.0f,
                       static_cast<f32>((Color >> 8) & 0xFF) / 255.0f, static_cast<f32>(Color & 0xFF) / 255.0f, Alpha);
    G.SetF(24, Lift);
    F.Elements.push_back(G);
    F.Textures.emplace_back("fx_soft_dot.qbmp", "");
    return F;
}

// A glow that stays while its object does: a soft dot breathing between
// Size and 1.2 Size every second.
tool_fx_file samplefx_Glow(f32 Size, u32 Color, f32 Lift)
{
    tool_fx_file F = samplefx_Flash(1.0f, Size, 1.2f * Size, Color, Lift);
    tool_fx_record& C = F.Controllers[0];
    C.SetS(3, 2), C.SetS(4, 2); // to and fro before and after its second
    const f32 Alpha = static_cast<f32>(Color >> 24) / 255.0f;
    C.SetF(15, Alpha), C.SetF(16, 0.8f * Alpha), C.SetF(17, 0.6f * Alpha);
    F.Elements[0].SetF(31, 1e9f);
    return F;
}

// A violet glow of Size that stays while its effect lives.
tool_fx_record samplefx_VioletGlow(f32 Size, f32 Alpha)
{
    tool_fx_record G = tool_FxElement("SPRITE", 34, 1e9f);
    G.SetS(3, 1);
    G.SetF(33, 10.0f);
    for (s32 i = 0; i < 3; i++)
        G.SetF(17 + i, Size);
    G.SetF(26, 0.6f), G.SetF(27, 0.4f), G.SetF(28, 1.0f), G.SetF(29, Alpha);
    return G;
}

// The camp's trapped shape-changer: a violet glow round him and violet
// sparks of the spell thrown up about him; the beams' ends: a small glow each.
tool_fx_file samplefx_UrskTrap()
{
    const u32 Colors[3] = {0xFFE0C0FFu, 0xC09966FFu, 0x003000A0u};
    tool_fx_file F = sample_SparksEffect(Colors, 160.0f);
    F.Elements.push_back(samplefx_VioletGlow(220.0f, 0.45f));
    F.Elements.back().SetF(24, 90.0f); // about his middle
    return F;
}
tool_fx_file samplefx_UrskConnector()
{
    tool_fx_file F;
    F.Elements.push_back(samplefx_VioletGlow(45.0f, 0.8f));
    F.Textures.emplace_back("fx_dust.qbmp", "");
    return F;
}

// A ridged ring on the ground that widens from Inner (to Mid at seven
// tenths of its time) to Outer and fades over
// Seconds: one controller drives the ring's width (value 0) and its alpha
// (value 1), again and again when bLoop, else once, the ring then ending.
tool_fx_file samplefx_RingOf(f32 Seconds, bool bLoop, f32 Inner, f32 Mid, f32 Outer, u32 InnerColor, u32 OuterColor)
{
    tool_fx_file F;
    F.ValueCount = 2;
    const s32 Repeat = bLoop ? 1 : 0;
    F.Controllers.push_back(tool_FxController("LINEAR KEY", 2, Repeat, Repeat, 0.0f, Seconds, 0, {0.0f, 0.7f, 1.0f},
                                              {Inner, Mid, Outer, 1.0f, 0.6f, 0.0f}));
    tool_fx_record E = tool_FxElement("SHOCKWAVE", 45, bLoop ? 1e9f : Seconds);
    E.SetS(3, 1);
    E.SetS(4, 0); // scale x and z from value 0
    E.SetS(6, 0);
    E.SetS(16, 1); // alpha from value 1
    samplefx_Constants(E, 1.0f, 1, 1, 1, 1);
    E.SetF(18, 24.0f); // ridge height
    E.SetS(33, 0);
    E.SetF(34, 1), E.SetF(35, 1);
    E.SetF(38, 0.6f);
    E.SetS(39, 32);
    E.SetF(40, 0.25f);
    E.SetF(41, 0.12f);
    E.SetS(42, 0);
    E.SetU(43, InnerColor);
    E.SetU(44, OuterColor);
    F.Elements.push_back(E);
    F.Textures.emplace_back("fx_ring.qbmp", "");
    return F;
}

// The shock ring: pale blue, again every 1.5 s.
tool_fx_file samplefx_Ring() { return samplefx_RingOf(1.5f, true, 40.0f, 420.0f, 520.0f, 0xFFA0E0FFu, 0x002060FFu); }

bool samplefx_Part(sample_context& C)
{
    const fs::path Dir = C.Root / "common" / "effects";
    std::error_code Ec;
    fs::create_directories(Dir, Ec);
    struct picture
    {
        const char* pName;
        s32 Size;
        f32 (*Fn)(f32);
    };
    const picture Pictures[] = {
        {"fx_soft_dot.qbmp", 32, [](f32 r) { return (1.0f - r) * (1.0f - r); }},
        {"fx_spark.qbmp", 16, [](f32 r) { return 1.0f - r * r; }},
        {"fx_ring.qbmp", 32, [](f32 r) { return 1.0f - std::fabs(r - 0.6f) * 2.5f; }},
    };
    for (const picture& P : Pictures)
    {
        if (!samplefx_Picture(Dir / P.pName, P.Size, P.Fn))
            return false;
        C.CommonFiles.push_back({std::string("common\\effects\\") + P.pName, Dir / P.pName});
    }
    struct effect
    {
        const char* pFile;
        tool_fx_file File;
    };
    const effect Effects[] = {
        {"fx_torch.fxo", samplefx_Torch()},        {"fx_sparks.fxo", samplefx_Sparks()},
        {"fx_ring.fxo", samplefx_Ring()},          {"wemble_levelup.fxo", samplefx_LevelUp()},
        {"hud_levelup.fxo", samplefx_LevelUp()},
        // The dragon's lair: its torches, its fire and the splashes off a
        // blocker, the fire-hit flames, the stalactites' dust.
        {"torch.fxo", samplefx_LairTorch()},
        {"firebreath.fxo", samplefx_FireBreath()},
        // The splashes off a blocker start 0.6 s into a breath and end
        // with it (see samplefx_FireBreath).
        {"firesplash.fxo", samplefx_Flames("SPEMITTER", 1.2f, 500.0f, 32)},
        {"firehit.fxo", samplefx_FireHit()},
        {"dustimpact01.fxo", samplefx_Dust()},
        // The puff where a thrown stone strikes.
        {"stoneimpact.fxo", samplefx_Dust()},
        // What the projectiles show in flight, where they strike and where
        // they burst: rocks in dust, fire in flames and orange sparks,
        // spells and spit in their colours (the wight's violet, the
        // shaman's green, poison and acid yellow-green, frost pale blue).
        {"dustimpact02.fxo", samplefx_Dust()},
        {"boulderexplode.fxo", samplefx_Dust()},
        {"bridgetroll_groundpound.fxo", samplefx_Dust()},
        {"bridgetroll_verticalpound.fxo", samplefx_Dust()},
        {"arrowflames.fxo", samplefx_Trail(0xFFFFF0A0u, 0xE0FFA030u, 0x00601000u)},
        {"firebatattack.fxo", samplefx_Trail(0xFFFFF0A0u, 0xE0FFA030u, 0x00601000u)},
        {"explodingrocktrail.fxo", samplefx_Trail(0xFFFFE0A0u, 0xE0FF8020u, 0x00802000u)},
        {"firebatimpact.fxo", samplefx_FireHit()},
        {"explosionsmall.fxo", samplefx_Burst(0xFFFFFFC0u, 0xF0FF9030u, 0x00A02000u)},
        {"wight_spell_projectile.fxo", samplefx_Trail(0xFFF0D0FFu, 0xD0A060FFu, 0x004000A0u)},
        {"wight_spell_impact.fxo", samplefx_Burst(0xFFF0D0FFu, 0xD0A060FFu, 0x004000A0u)},
        {"shaman_spell_projectile.fxo", samplefx_Trail(0xFFE0FFC0u, 0xD060E060u, 0x00106010u)},
        {"shaman_spell_impact.fxo", samplefx_Burst(0xFFE0FFC0u, 0xD060E060u, 0x00106010u)},
        {"poisonspit.fxo", samplefx_Trail(0xFFF0FFA0u, 0xD0B0D030u, 0x00405000u)},
        {"poisonspitimpact.fxo", samplefx_Burst(0xFFF0FFA0u, 0xD0B0D030u, 0x00405000u)},
        {"acidattack.fxo", samplefx_Trail(0xFFF0FFA0u, 0xD0B0D030u, 0x00405000u)},
        {"acidattackimpact.fxo", samplefx_Burst(0xFFF0FFA0u, 0xD0B0D030u, 0x00405000u)},
        {"podexplode.fxo", samplefx_Burst(0xFFF0FFA0u, 0xD0B0D030u, 0x00405000u)},
        {"imbuedfreezetrail.fxo", samplefx_Trail(0xFFFFFFFFu, 0xD0B0E0FFu, 0x003060A0u)},
        {"imbuedfreezeimpact.fxo", samplefx_Burst(0xFFFFFFFFu, 0xD0B0E0FFu, 0x003060A0u)},
        // The camp's trap round the shape-changer and its beams' ends.
        {"ursk_trap.fxo", samplefx_UrskTrap()},
        {"ursk_trap_connector.fxo", samplefx_UrskConnector()},
        // The jump attacks' strikes at each skill level (1 to 3): the
        // staff's in dust and a golden burst where its area blow lands, the
        // sword's in steel-blue sparks.
        {"stickjumpattack_lvl01.fxo", samplefx_Dust()},
        {"stickjumpattack_lvl02.fxo", samplefx_Dust()},
        {"stickjumpattack_lvl03.fxo", samplefx_Dust()},
        {"stickareadamage1.fxo", samplefx_Burst(0xFFFFF8C0u, 0xE0F0C040u, 0x00806000u)},
        {"stickareadamage2.fxo", samplefx_Burst(0xFFFFF8C0u, 0xE0F0C040u, 0x00806000u)},
        {"stickareadamage3.fxo", samplefx_Burst(0xFFFFF8C0u, 0xE0F0C040u, 0x00806000u)},
        {"glinderjumpattack_lvl01.fxo", samplefx_Burst(0xFFF0F8FFu, 0xD090B0E0u, 0x00304070u)},
        {"glinderjumpattack_lvl02.fxo", samplefx_Burst(0xFFF0F8FFu, 0xD090B0E0u, 0x00304070u)},
        {"glinderjumpattack_lvl03.fxo", samplefx_Burst(0xFFF0F8FFu, 0xD090B0E0u, 0x00304070u)},
        {"glinderjumpattack1.fxo", samplefx_Burst(0xFFF0F8FFu, 0xD090B0E0u, 0x00304070u)},
        {"glinderjumpattack2.fxo", samplefx_Burst(0xFFF0F8FFu, 0xD090B0E0u, 0x00304070u)},
        {"glinderjumpattack3.fxo", samplefx_Burst(0xFFF0F8FFu, 0xD090B0E0u, 0x00304070u)},
        // The mountain level's forge and rune floor: the sparks spiralling up
        // from a pour, the steam off a cooled key and a lit letter's glow.
        {"sparkscontinuous.fxo", samplefx_Sparks()},
        {"steam.fxo", samplefx_Dust()},
        {"letter.fxo", samplefx_Ring()},
        // What the game fires by name as it plays: a hit landing (a white
        // flash off the staff, steel-blue off the sword, orange off stone
        // and metal), an enemy's death (a pale widening ring), a courage
        // point's gold glow on its way to the player, a heavy landing's and
        // a pushed block's ring of dust, a closed chest's soft gold glow,
        // the pale blue rings of entering water and the catapult's burst.
        // The hits are fired at three times their size, often several at
        // once before the camera: small, brief flashes, so a fight stays seen.
        {"hitstick.fxo", samplefx_Flash(0.15f, 4.0f, 14.0f, 0x99FFF8D0u, 0.0f)},
        {"hitglinder.fxo", samplefx_Flash(0.15f, 4.0f, 14.0f, 0x99B0D0FFu, 0.0f)},
        {"sparks.fxo", samplefx_Flash(0.15f, 3.0f, 12.0f, 0x99FFB040u, 0.0f)},
        {"deatheffect.fxo", samplefx_RingOf(1.2f, false, 20.0f, 128.0f, 160.0f, 0xA0E0D8F0u, 0x00504868u)},
        {"glowcp_travel.fxo", samplefx_Glow(20.0f, 0x80FFD060u, 0.0f)},
        {"footfallheavy.fxo", samplefx_RingOf(0.6f, false, 20.0f, 144.0f, 180.0f, 0xC0A89880u, 0x00605448u)},
        {"pushblockdust.fxo", samplefx_RingOf(0.5f, false, 20.0f, 96.0f, 120.0f, 0xA0A89880u, 0x00605448u)},
        {"treasurechestclosed.fxo", samplefx_Glow(40.0f, 0x40FFD060u, 30.0f)},
        {"wemble_splash_small.fxo", samplefx_RingOf(0.5f, false, 10.0f, 64.0f, 80.0f, 0xE0E0F4FFu, 0x004080C0u)},
        {"wemble_splash_medium.fxo", samplefx_RingOf(0.7f, false, 15.0f, 104.0f, 130.0f, 0xE0E0F4FFu, 0x004080C0u)},
        {"wemble_splash_large.fxo", samplefx_RingOf(0.9f, false, 20.0f, 160.0f, 200.0f, 0xE0E0F4FFu, 0x004080C0u)},
        {"explosionmedium.fxo", samplefx_Flash(0.4f, 30.0f, 160.0f, 0xC0FFC060u, 0.0f)},
        // What the level shows round pickups and a save pedestal: a faint
        // white glow round a health or stone pickup, a silver one round a
        // penny, a dim blue one over an unused pedestal.
        {"glowbasic.fxo", samplefx_Glow(24.0f, 0x30FFFFF0u, 10.0f)},
        {"silverpenny.fxo", samplefx_Glow(18.0f, 0x30E0E8F0u, 10.0f)},
        {"saveped_inactive.fxo", samplefx_Glow(40.0f, 0x3080A0FFu, 60.0f)}};
    std::vector<std::string> Listed;
    for (const effect& E : Effects)
    {
        const std::vector<u8> Bytes = tool_FxWrite(E.File);
        const fs::path Path = Dir / E.pFile;
        if (!sample_PartWriteText(Path, std::string(Bytes.begin(), Bytes.end())))
            return false;
        C.CommonFiles.push_back({std::string("common\\effects\\") + E.pFile, Path});
        Listed.push_back(std::string("Effects\\") + E.pFile);
    }
    if (!level_WriteResourceList((C.LevelDir / "effects_resources.txt").string(), Listed))
        return sample_PartFail("cannot write effects_resources.txt");

    // Placed in the sample room, inside the loop the camera path rides; the
    // torch burns on the ramp's high end, facing the start.
    level_fx_placement Torch;
    Torch.Name = "TorchFire";
    Torch.Effect = "fx_torch";
    Torch.Pos[0] = -150, Torch.Pos[1] = 160, Torch.Pos[2] = 100;
    level_fx_placement Sparks;
    Sparks.Name = "SparkFountain";
    Sparks.Effect = "fx_sparks";
    Sparks.Pos[0] = 200, Sparks.Pos[1] = 0, Sparks.Pos[2] = 200;
    level_fx_placement Ring;
    Ring.Name = "ShockRing";
    Ring.Effect = "fx_ring";
    Ring.Pos[0] = 0, Ring.Pos[1] = 2, Ring.Pos[2] = -200;
    std::vector<level_fixture_object>& Objects = C.pLevel->Layers[0].Objects;
    Objects.push_back(level_FxObject(0x0000104500000001ull, Torch));
    Objects.push_back(level_FxObject(0x0000104500000002ull, Sparks));
    Objects.push_back(level_FxObject(0x0000104500000003ull, Ring));
    return true;
}

sample_part s_SampleEffectsPart("effects", samplefx_Part);
} // namespace

tool_fx_file sample_SparksEffect(const u32 (&Colors)[3], f32 MaxRise)
{
    tool_fx_file F = samplefx_Sparks();
    tool_fx_record& E = F.Elements[0];
    E.SetF(43, MaxRise / 10.0f);
    for (s32 k = 0; k < 3; k++)
        E.SetU(49 + 2 * k, Colors[k]);
    return F;
}
