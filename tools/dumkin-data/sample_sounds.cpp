// Sample part "sounds": the sound-effect sets that a level outside the
// story's list (the sample level) loads, made by the sound kit: the player's
// voice, swings, hits and pickups ("SFX_Player"), the impacts of weapons and
// claws, the sample guard's snarl and fading, the bosses' loops, shouts and
// steps ("SFX_Weapons"; the sample levels load no creature set), the rain ("SFX_AMB_Weather") and the ring's hum and heartbeat
// ("SFX_Ring"). Each identifier is one the game plays by that name. The
// creatures' voices and steps are kept by sound set (the story levels load
// those sets; the sample levels load none and find them with the weapons').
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
             {"TargetingOn", SOUNDKIT_BLIP, 1.0f, 0.8f},
             {"TargetSwitch", SOUNDKIT_BLIP, 1.25f, 0.6f},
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
             // A pushed box landing after a fall, by its material.
             {"WembleLandHardWood", SOUNDKIT_HIT_WOOD, 0.6f},
             {"WembleLandHardGrass", SOUNDKIT_THUD, 1.2f},
             {"WembleLandHardStone", SOUNDKIT_HIT_STONE, 0.6f},
             {"WmebleLandStone", SOUNDKIT_HIT_STONE, 0.7f, 0.8f},
             {"ChestOpen", SOUNDKIT_CREAK},
             {"MineTrackLever", SOUNDKIT_CREAK, 1.5f},
             {"VineLower", SOUNDKIT_CREAK, 0.7f},
             {"ChainLower", SOUNDKIT_HIT_METAL, 0.5f, 0.5f},
             {"VineSnap", SOUNDKIT_SNAP},
             // His grunt as web strands first hold him, and the dream's shimmer
             // as the screen starts to waver.
             {"Wemble_00_41", SOUNDKIT_EFFORT, 0.9f},
             {"DreamEffect", SOUNDKIT_SHIMMER_OFF, 1.2f, 0.6f},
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
             // A falling rock's rumble as it flies and its crash as it
             // bursts on the path, a mine cart's rattle as it rolls, a
             // goblin's bag of powder going off.
             {"BoulderFly_Loop", SOUNDKIT_SCRAPE_LOOP, 0.6f, 0.8f},
             {"BoulderImpactPath", SOUNDKIT_HIT_STONE, 0.5f},
             {"MineCartMovement_Loop", SOUNDKIT_SCRAPE_LOOP, 1.3f, 0.7f},
             {"GoblinBagExplosion", SOUNDKIT_THUD, 0.8f},
             {"GlinderCutWeb", SOUNDKIT_SNAP, 0.8f},
             {"EnemyDeathFade", SOUNDKIT_POOF},
             // The dragon's fire roaring while it breathes, over the
             // lair's music, and its long draw of air before, its whole
             // four seconds (named with its creature type: an animation's
             // sound).
             {"Varnox_FireBreath_Loop", SOUNDKIT_FIRE_LOOP},
             {"VarnoxSleeping_BreathIn", SOUNDKIT_INHALE},
             // The camp: the shamans' spell humming round the trapped
             // shape-changer and the chieftain's crossbow's twang (his shout
             // of orders is the camp's dialogue).
             {"UrskSpell_Loop", SOUNDKIT_SHIMMER_LOOP, 0.6f},
             {"Goblin_Ruzgul_FireCrossbow", SOUNDKIT_SNAP, 0.6f},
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
             // While the ring is strong the player hears his heart: a beat
             // and its lower answer, a third of a second apart.
             {"Heartbeat_Up", SOUNDKIT_THUD, 1.1f, 0.6f},
             {"Heartbeat_Down", SOUNDKIT_THUD, 0.85f, 0.5f},
         }},
    };
    return s_Packages;
}

// The creatures' sounds by the set that holds them: each flinch a cry of
// its own size, each step on dirt as heavy as its walker, the big ones'
// voices a roar, a grunt, a snort.
const std::vector<samplesounds_package>& samplesounds_Creatures()
{
    static const std::vector<samplesounds_package> s_Sets = {
        {"SFX_Goblins.audiopkg",
         {
             {"GoblinFlinchVox", SOUNDKIT_YELP, 1.1f},
             {"Goblin_Guard_StepDirt", SOUNDKIT_STEP, 1.0f, 0.8f},
             {"Goblin_Guard_Attack", SOUNDKIT_GROWL, 1.2f, 0.9f},
             {"War_Goblin_StepDirt", SOUNDKIT_STEP, 1.1f, 0.8f},
             {"War_Goblin_Attack", SOUNDKIT_GROWL, 1.4f, 0.9f},
             {"Goblin_Shaman_StepDirt", SOUNDKIT_STEP, 1.2f, 0.7f},
             {"Goblin_Shaman_Attack", SOUNDKIT_GROWL, 1.6f, 0.9f},
             {"Goblin_Ruzgul_Guard_StepDirt", SOUNDKIT_STEP, 0.95f, 0.8f},
         }},
        {"SFX_Dumkins.audiopkg", {{"Dumkin_StepDirt", SOUNDKIT_STEP, 1.4f, 0.6f}}},
        {"SFX_Badgers.audiopkg", {{"BadgerFlinchVox", SOUNDKIT_YELP, 0.8f}}},
        {"SFX_Bats.audiopkg", {{"BatFlinchVox", SOUNDKIT_YELP, 1.9f, 0.8f}}},
        {"SFX_Leapers.audiopkg", {{"LeaperFlinchVox", SOUNDKIT_YELP, 1.35f}}},
        {"SFX_Spiders.audiopkg",
         {
             {"SpiderWolfFlinchVox", SOUNDKIT_YELP, 1.15f},
             {"SpiderMediumFlinchVox", SOUNDKIT_YELP, 1.0f},
             {"SpiderSmallFlinchVox", SOUNDKIT_YELP, 1.6f, 0.8f},
         }},
        {"SFX_Elves.audiopkg", {{"ElfCommon_StepDirt", SOUNDKIT_STEP, 1.3f, 0.6f}}},
        {"SFX_HumansWar.audiopkg", {{"WarHuman_StepDirt", SOUNDKIT_STEP, 0.9f, 0.8f}}},
        {"SFX_Wights.audiopkg",
         {
             {"WightSoldierFlinchVox", SOUNDKIT_YELP, 0.6f},
             {"WightBoss_StepDirt", SOUNDKIT_STEP, 0.8f, 0.9f},
             {"WightBoss_Attack", SOUNDKIT_GROWL, 0.7f},
             {"WightWarrior_StepDirt", SOUNDKIT_STEP, 0.9f, 0.8f},
             {"WightWarrior_Attack", SOUNDKIT_GROWL, 0.85f, 0.9f},
         }},
        {"SFX_BridgeTroll.audiopkg",
         {
             {"BridgeTroll_StepDirt", SOUNDKIT_STEP, 0.55f},
             {"BridgeTroll_Roar", SOUNDKIT_ROAR, 1.0f},
             {"BridgeTroll_Grunt", SOUNDKIT_GROWL, 0.55f},
         }},
        // The dragon has no set of its own: the weapons' set carries it.
        {"SFX_Weapons.audiopkg",
         {
             {"VarnoxSleeping_Roar", SOUNDKIT_ROAR, 0.7f},
             {"VarnoxSleeping_Growl", SOUNDKIT_ROAR, 0.85f, 0.6f},
             {"VarnoxSleeping_Snort", SOUNDKIT_SNORT, 0.8f, 0.7f},
         }},
    };
    return s_Sets;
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
        // The levels outside the story load no creature set: the weapons'
        // set holds every creature's sounds for them.
        if (std::string(P.pFile) == "SFX_Weapons.audiopkg")
            for (const samplesounds_package& Set : samplesounds_Creatures())
                Sounds.insert(Sounds.end(), Set.Sounds.begin(), Set.Sounds.end());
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

std::vector<soundkit_sound> sample_CreatureSetSounds(const std::string& File)
{
    for (const samplesounds_package& Set : samplesounds_Creatures())
        if (File == Set.pFile && File != "SFX_Weapons.audiopkg")
            return Set.Sounds;
    return {};
}
