// Sample part "sounds": the sound-effect sets that a level outside the
// story's list (the sample level) loads, made by the sound kit: the player's
// voice, swings, hits and pickups ("SFX_Player"), the impacts of weapons and
// claws, the sample guard's snarl and fading, the bosses' loops, shouts and
// steps ("SFX_Weapons"; the sample levels load no creature set), the rain ("SFX_AMB_Weather") and the ring's hum
// ("SFX_Ring"). Each identifier is one the game plays by that name.
#include "sample_part.h"

#include "sound_kit.h"

#include <system_error>

namespace
{
struct samplesounds_package
{
    const char* pFile;
    std::vector<soundkit_sound> Sounds;
};

const std::vector<samplesounds_package>& samplesounds_Packages()
{
    static const std::vector<samplesounds_package> s_Packages = {
        {"SFX_Player.audiopkg",
         {
             {"WembleAttackVox", SOUNDKIT_EFFORT},
             {"WembleEffortGrunt", SOUNDKIT_EFFORT, 0.85f},
             {"JumpFromVine", SOUNDKIT_EFFORT, 1.15f},
             {"WembleFlinchVox", SOUNDKIT_OUCH},
             {"WembleFlinchWater", SOUNDKIT_OUCH, 0.9f},
             {"SFX_WEMBLE_DEATH01", SOUNDKIT_GROAN},
             {"WembleDeathWater", SOUNDKIT_GROAN, 0.85f},
             {"WembleLandDeathStone", SOUNDKIT_THUD, 0.8f},
             {"WembleSplashWater", SOUNDKIT_SPLASH},
             {"Wemble_Splash_Small", SOUNDKIT_SPLASH, 1.3f},
             {"Wemble_Splash_Medium", SOUNDKIT_SPLASH},
             {"Wemble_Splash_Large", SOUNDKIT_SPLASH, 0.7f},
             {"StickSwingSwoosh", SOUNDKIT_SWOOSH, 0.8f},
             {"GlinderSwingSwoosh", SOUNDKIT_SWOOSH, 1.25f},
             {"StoneThrowSwoosh", SOUNDKIT_SWOOSH, 1.6f},
             {"StickReady", SOUNDKIT_HIT_WOOD, 1.3f, 0.6f},
             {"GlinderReady", SOUNDKIT_HIT_METAL, 1.6f, 0.5f},
             {"StonesReady", SOUNDKIT_HIT_STONE, 1.4f, 0.6f},
             {"TargetingOn", SOUNDKIT_BLIP},
             {"TargetSwitch", SOUNDKIT_BLIP, 1.25f},
             {"StickPlantStone", SOUNDKIT_HIT_STONE, 0.8f, 0.7f},
             {"StickPlantDirt", SOUNDKIT_THUD, 1.4f, 0.7f},
             {"StickPlantLeaves", SOUNDKIT_SWOOSH, 2.0f, 0.5f},
             {"StickPlantGrass", SOUNDKIT_THUD, 1.6f, 0.6f},
             {"StickPlantWater", SOUNDKIT_SPLASH, 1.4f, 0.7f},
             {"StickPlantWood", SOUNDKIT_HIT_WOOD, 0.8f, 0.7f},
             {"StickPlantCoin", SOUNDKIT_COINS, 0.8f, 0.7f},
             {"StickPlantWetGrass", SOUNDKIT_SPLASH, 1.8f, 0.5f},
             {"PlayerJumpCoin", SOUNDKIT_COINS, 1.2f},
             {"PushBlock_Loop", SOUNDKIT_SCRAPE_LOOP},
             {"PushBlockWood_Loop", SOUNDKIT_SCRAPE_LOOP, 1.4f},
             {"PushBlockHay_Loop", SOUNDKIT_SCRAPE_LOOP, 0.7f},
             {"CPPickup01", SOUNDKIT_CHIME},
             {"HealthPickup", SOUNDKIT_CHIME_LOW, 1.5f},
             {"RocksPickup", SOUNDKIT_HIT_STONE, 1.2f},
             {"QuestItemPickup", SOUNDKIT_CHIME_LOW},
             {"QuestLogUpdated", SOUNDKIT_CHIME_LOW, 1.25f},
             {"LevelUp", SOUNDKIT_CHIME_LOW, 2.0f},
             {"CoinsToInventory", SOUNDKIT_COINS},
             {"ChurnDrop", SOUNDKIT_THUD},
             {"ChestOpen", SOUNDKIT_CREAK},
             {"MineTrackLever", SOUNDKIT_CREAK, 1.5f},
             {"VineLower", SOUNDKIT_CREAK, 0.7f},
             {"ChainLower", SOUNDKIT_HIT_METAL, 0.5f, 0.5f},
             {"VineSnap", SOUNDKIT_SNAP},
         }},
        {"SFX_Weapons.audiopkg",
         {
             {"EnemyBladeImpactFlesh", SOUNDKIT_HIT_FLESH},
             {"EnemyBladeImpactEnemyBlade", SOUNDKIT_HIT_METAL},
             {"EnemyBladeImapctWood", SOUNDKIT_HIT_WOOD},
             {"EnemyBladeImpactStone", SOUNDKIT_HIT_STONE},
             {"GlinderImpactFlesh", SOUNDKIT_HIT_FLESH, 1.2f},
             {"GlinderImpactWood", SOUNDKIT_HIT_WOOD, 1.2f},
             {"GlinderImpactEenemyBlade", SOUNDKIT_HIT_METAL, 1.2f},
             {"GlinderImpactStone", SOUNDKIT_HIT_STONE, 1.2f},
             {"StickImpactFlesh", SOUNDKIT_HIT_FLESH, 0.9f},
             {"StickImpactWood", SOUNDKIT_HIT_WOOD, 0.9f},
             {"StickImpactEnemyBlade", SOUNDKIT_HIT_METAL, 0.8f},
             {"StickImpactStone", SOUNDKIT_HIT_STONE, 0.9f},
             {"ClawImpactFlesh", SOUNDKIT_HIT_FLESH, 1.1f},
             {"BiteImpactFlesh", SOUNDKIT_HIT_FLESH, 0.8f},
             {"StoneImpact", SOUNDKIT_HIT_STONE, 1.5f},
             {"PillarImpactStone", SOUNDKIT_HIT_STONE, 0.6f},
             {"GlinderCutWeb", SOUNDKIT_SNAP, 0.8f},
             {"GoblinFlinchVox", SOUNDKIT_GROWL},
             {"EnemyDeathFade", SOUNDKIT_POOF},
             // The dragon's fire roaring while it breathes, and its long,
             // low draw of air before (named with its creature type: an
             // animation's sound).
             {"Varnox_FireBreath_Loop", SOUNDKIT_RAIN_LOOP, 0.45f},
             {"VarnoxSleeping_BreathIn", SOUNDKIT_SWOOSH, 0.3f},
             // The camp: the shamans' spell humming round the trapped
             // shape-changer, and the chieftain's shout of orders.
             {"UrskSpell_Loop", SOUNDKIT_SHIMMER_LOOP, 0.6f},
             {"RUZGUL_11_05", SOUNDKIT_GROWL, 0.75f},
             {"Goblin_Ruzgul_FireCrossbow", SOUNDKIT_SNAP, 0.6f},
             // The bridge troll's heavy tread.
             {"BridgeTroll_StepDirt", SOUNDKIT_THUD, 0.55f, 0.7f},
         }},
        {"SFX_AMB_Weather.audiopkg",
         {
             {"RainOutdoorLoop", SOUNDKIT_RAIN_LOOP},
             {"LightningCrack", SOUNDKIT_THUD, 0.6f},
         }},
        {"SFX_Ring.audiopkg",
         {
             {"RingEffect_Loop", SOUNDKIT_SHIMMER_LOOP},
             {"RingEffect_Off", SOUNDKIT_SHIMMER_OFF},
         }},
    };
    return s_Packages;
}

bool samplesounds_Build(sample_context& Context)
{
    const std::filesystem::path Dir = Context.Root / "common" / "Audio";
    std::error_code Ec;
    std::filesystem::create_directories(Dir, Ec);
    for (const samplesounds_package& P : samplesounds_Packages())
    {
        audiopkg_package Package;
        std::string Error;
        const std::filesystem::path Path = Dir / P.pFile;
        std::vector<soundkit_sound> Sounds = P.Sounds;
        for (const auto& Extra : Context.ExtraSounds)
            if (Extra.first == P.pFile)
                Sounds.insert(Sounds.end(), Extra.second.begin(), Extra.second.end());
        if (!soundkit_Package(Sounds, Package, Error) || !audiopkg_Write(Path.string().c_str(), Package, Error))
            return sample_PartFail(std::string("sounds: ") + P.pFile + ": " + Error);
        Context.AudioFiles.push_back({std::string("Audio\\") + P.pFile, Path});
    }
    return true;
}
} // namespace

static sample_part s_SamplePartSounds("sounds", samplesounds_Build);
