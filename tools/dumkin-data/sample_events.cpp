// Sample part "events": what the animation events of the sample call for.
// The pain table "common/AI/PainTable.Info" with a row for every key the
// sample level makes (the player's swings and jumps at each level with sword
// and staff, his stones, the creatures' bites, stones and arrows, the hot
// coals' environmental pain, which poisons); the event sounds, added to the
// sets the level loads (the player's footsteps on each surface, his wading,
// vine climbing, the sway of a vine or rope he catches and his jump, the
// guard's taunt, the gate's rumble); the effects "Footfall" (a footstep's
// puff of dust) and "GuardTaunt" (a glow on the taunting guard's head); the archer's
// arrow ("arrow_wraith.rgeom" in "common/props", where projectiles look) and
// the dragon's falling stalactites ("rock.rgeom").
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fx_writer.h"
#include "geom_writer.h"
#include "level_events.h"
#include "q_bitmap.h"
#include "q_memory.h"
#include "sample_part.h"

namespace
{
namespace fs = std::filesystem;

// The rows: damage to the player and to creatures (the guard has 20 hit
// points and blocks once it has learnt the player's swings: two staff swings
// and a blocked one fell it, nine stones do). Every swing and jump
// attack is written for no level (the sample's player has learnt none) and
// for levels 1 to 3.
std::vector<events_pain_row> sampleev_PainRows(int Scale)
{
    std::vector<events_pain_row> Rows;
    auto Add = [&Rows](const std::string& Key, int ToPlayer, int ToNpc, const char* pType) {
        events_pain_row R;
        R.CreatureEvent = Key;
        R.DamageToWemble = ToPlayer;
        R.DamageToNPC = ToNpc;
        R.Type = pType;
        Rows.push_back(R);
        return &Rows.back();
    };
    struct attack
    {
        const char* pKey;
        int Damage;
        bool bGlinder; // the sword's column, else the staff's
        bool bKnockback;
    };
    const attack Attacks[] = {
        {"WEMBLE_GLINDER_SWING", 10, true, false}, {"WEMBLE_STAFF_SWING", 9, false, false},
        {"WEMBLE_GLINDER_JUMP", 12, true, true},   {"WEMBLE_STAFF_JUMP", 11, false, true},
        {"WEMBLE_STAFF_AE_JUMP", 8, false, true},
    };
    for (const attack& A : Attacks)
        for (int Level = 0; Level <= 3; Level++)
        {
            const std::string Key = Level ? std::string(A.pKey) + "_" + std::to_string(Level) : std::string(A.pKey);
            events_pain_row* R = Add(Key, 0, A.Damage + 2 * (Level > 0 ? Level - 1 : 0), "Melee");
            R->Glinder = A.bGlinder ? 1 : 0;
            R->Stick = A.bGlinder ? 0 : 1;
            R->Knockback = A.bKnockback ? 1 : 0;
            R->AudioSource = A.bGlinder ? "Glinder" : "Stick";
        }
    for (const char* pKey : {"WEMBLE_STONE_THROW_1", "WEMBLE_STONE_THROW_-1"})
        Add(pKey, 0, 3, "Projectile")->AudioSource = "Stone";
    Add("WEMBLE_STONE_THROW_FIRE", 0, 6, "Projectile")->Fire = 1;
    Add("WEMBLE_STONE_THROW_EXPLODE", 0, 8, "Projectile")->Knockback = 1;
    Add("WEMBLE_STONE_THROW_FREEZE", 0, 2, "Projectile")->Freeze = 1;
    Add("PROJECTILE_WEMBLE_STAFF_JUMP_AE", 0, 6, "Projectile")->Stick = 1;
    Add("PROJECTILE_WEMBLE_GLINDER_JUMP_AE", 0, 6, "Projectile")->Glinder = 1;
    // The creatures of the sample: their bites and blows, their stones and
    // the archers' arrows (the hamlet's and the cave's ranged guardian's).
    // Each striking clip carries a pain event named "Bite" (the troll's
    // blows are named by their clips): the row of the creature and the
    // attack is the damage a player takes, so a bat's nip, a wolf spider's
    // bite and the troll's smash each hurt as much as they should. Another
    // creature standing in a blow takes 1 (the wight's 25), as from an
    // attack volume; a goblin never hurts a goblin. In a scaled sample every
    // second copy of a creature joins a rival side and the two sides fight:
    // there two goblin blows fell a guard of the other side (the team rule
    // keeps a goblin's own side safe), so the fights are won and lost
    // within seconds.
    const int GoblinToGoblin = Scale > 1 ? 10 : 0;
    for (const char* pCreature : {"Goblin Guard", "War Goblin", "Goblin Shaman", "Goblin Ruzgul Guard"})
    {
        Add(std::string(pCreature) + " Bite", 8, GoblinToGoblin, "Melee")->AudioSource = "Claw";
        Add(std::string(pCreature) + " Rocks", 10, 4, "Projectile")->Knockback = 1;
        Add(std::string(pCreature) + " Arrow", 8, 4, "Projectile");
    }
    // The Wilds' practice archers shoot at their butt: an arrow stings a
    // player who walks into the lane and passes through the creatures.
    for (const char* pCreature : {"WarElf", "WarHuman"})
        Add(std::string(pCreature) + " Arrow", 4, 0, "Projectile");
    struct blow
    {
        const char* pCreature;
        const char* pAttack;
        int ToPlayer, ToNpc;
        bool bKnockback;
    };
    const blow Blows[] = {
        {"Dumkin", "Bite", 4, 1, false},          {"Bat", "Bite", 4, 1, false},
        {"WolfSpider", "Bite", 8, 1, false},      {"RedSpider", "Bite", 8, 1, false},
        {"LittleRockBadger", "Bite", 8, 1, false}, {"WaterLeaper", "Bite", 8, 1, false},
        {"EelNPC", "Bite", 10, 1, false},         {"Chicken", "Bite", 2, 1, false},
        {"SleepingChicken", "Bite", 2, 1, false}, {"Crow", "Bite", 2, 1, false},
        {"Wisp", "Bite", 2, 1, false},            {"ElfCommon", "Bite", 10, 1, false},
        {"WarElf", "Bite", 8, 1, false},          {"WarHuman", "Bite", 10, 1, false},
        {"Scarecrow", "Bite", 0, 0, false},       {"BossSpiderWild", "Bite", 15, 1, true},
        {"BigRockBadger", "Bite", 15, 1, true},   {"Goblin Ruzgul", "Bite", 10, 1, false},
        {"Ruzgul Shaman", "Bite", 6, 1, false},   {"Ursk", "Bite", 0, 10, false},
        {"WightBoss", "Bite", 15, 25, true},      {"WightWarrior", "Bite", 10, 1, false},
        {"VarnoxSleeping", "Bite", 0, 0, false},  {"BridgeTroll", "Bite", 10, 5, true},
        {"BridgeTroll", "SlapLow", 10, 5, true},  {"BridgeTroll", "GroundSmash", 15, 5, true},
        {"BridgeTroll", "VerticalSmash", 15, 5, true}, {"BridgeTroll", "JumpSmash", 20, 5, true},
        {"BridgeTroll", "ChargeAttack", 25, 5, true},
    };
    // The chieftain's crossbow bolts: his state deals their damage to the
    // captive; a player who steps into their way takes an arrow's.
    Add("Goblin Ruzgul Arrow", 8, 0, "Projectile");
    for (const blow& B : Blows)
    {
        events_pain_row* R = Add(std::string(B.pCreature) + " " + B.pAttack, B.ToPlayer, B.ToNpc, "Melee");
        R->Knockback = B.bKnockback ? 1 : 0;
        R->AudioSource = "Claw";
    }
    Add("Rocks", 10, 10, "Projectile")->Knockback = 1;
    Add("FallingRock", 20, 20, "Projectile")->Knockback = 1;
    // The stalactites the bridge troll's jump smash and the dragon's stomp bring down.
    Add("BridgeTroll FallingStalactite", 15, 15, "Projectile")->Knockback = 1;
    Add("VarnoxSleeping FallingStalactite", 25, 25, "Projectile")->Knockback = 1;
    // The hot coals: a burn every half second and a poison that lingers.
    events_pain_row* Coals = Add("Environmental", 4, 4, "Environment");
    Coals->PoisonDamage = 2;
    Coals->PoisonTicks = 3;
    Coals->PoisonPct = 0;
    Coals->AudioSource = "Fire";
    // The siege catapults' barrels (the final battle).
    Add("CatapultBarrel", 30, 30, "Projectile")->Knockback = 1;
    // The spike pit: one touch takes more than any health the player can have.
    Add("SpikePit", 1000, 1000, "Environment");
    return Rows;
}

// The sounds, by the set they join.
void sampleev_Sounds(sample_context& C)
{
    C.ExtraSounds.push_back({"SFX_Player.audiopkg",
                             {
                                 {"WembleStepStone", SOUNDKIT_HIT_STONE, 1.8f, 0.2f},
                                 {"WembleStepDirt", SOUNDKIT_THUD, 2.2f, 0.25f},
                                 {"WembleStepWood", SOUNDKIT_HIT_WOOD, 1.6f, 0.2f},
                                 {"WembleStepGrass", SOUNDKIT_SWOOSH, 2.4f, 0.15f},
                                 {"WembleStepLeaves", SOUNDKIT_SWOOSH, 2.8f, 0.15f},
                                 {"WembleStepWater", SOUNDKIT_SPLASH, 2.0f, 0.2f},
                                 {"WembleStepCoin", SOUNDKIT_COINS, 1.5f, 0.2f},
                                 {"WembleWadeWater", SOUNDKIT_SPLASH, 1.4f, 0.5f},
                                 {"WembleRopeClimbVine", SOUNDKIT_CREAK, 1.8f, 0.4f},
                                 {"WembleRopeClimbRope", SOUNDKIT_CREAK, 1.5f, 0.4f},
                                 {"WembleRopeClimbChain", SOUNDKIT_HIT_METAL, 2.0f, 0.3f},
                                 // The swing of a caught vine (the hamlet's) or rope
                                 // (the nest's web strand): a low rush of air.
                                 {"VineSway", SOUNDKIT_SWOOSH, 0.6f, 0.5f},
                                 {"RopeSway", SOUNDKIT_SWOOSH, 0.5f, 0.5f},
                                 {"BoardCreak", SOUNDKIT_CREAK, 1.2f, 0.5f},
                                 {"WembleJumpVox", SOUNDKIT_EFFORT, 1.1f, 0.8f},
                             }});
    // The guard's taunt (a snarl; its words are its subtitle) and the
    // gate's rumble. The creatures' steps and voices are the sounds part's,
    // the spoken lines the level's dialogue.
    C.ExtraSounds.push_back({"SFX_Weapons.audiopkg",
                             {
                                 {"GoblinGuardTaunt01", SOUNDKIT_GROWL, 0.8f, 1.0f},
                                 {"GateRumble", SOUNDKIT_SCRAPE_LOOP, 0.5f, 0.8f},
                             }});
}

// A puff of dust at a foot: a few soft grey dots that spread low and fade.
tool_fx_file sampleev_Footfall()
{
    tool_fx_file F;
    tool_fx_record E = tool_FxElement("SPEMITTER", 49, 0.6f);
    E.SetS(3, 1);
    E.SetU(33, 0x01 | 0x04);
    E.SetS(34, 6);
    E.SetF(35, 0.5f);
    for (s32 a = 0; a < 3; a++)
        E.SetF(39 + a, a == 1 ? 2.0f : -8.0f), E.SetF(42 + a, a == 1 ? 8.0f : 8.0f);
    for (s32 i = 0; i < 3; i++)
        E.SetF(17 + i, 6.0f);
    E.SetF(26, 1), E.SetF(27, 1), E.SetF(28, 1), E.SetF(29, 1);
    const u32 Colors[3] = {0x90A09080u, 0x50908070u, 0x00807060u};
    const f32 Sizes[3] = {6, 12, 16};
    E.SetS(48, 3);
    for (s32 k = 0; k < 3; k++)
        E.SetU(49 + 2 * k, Colors[k]), E.SetF(50 + 2 * k, Sizes[k]);
    F.Elements.push_back(E);
    F.Textures.emplace_back("fx_dust.qbmp", "");
    return F;
}

// A red glow that hangs on the taunting guard's head.
tool_fx_file sampleev_GuardTaunt()
{
    tool_fx_file F;
    tool_fx_record G = tool_FxElement("SPRITE", 34, 1e9f);
    G.SetS(3, 1);
    G.SetF(33, 10.0f);
    for (s32 i = 0; i < 3; i++)
        G.SetF(17 + i, 40.0f);
    G.SetF(26, 1.0f), G.SetF(27, 0.2f), G.SetF(28, 0.1f), G.SetF(29, 0.5f);
    F.Elements.push_back(G);
    F.Textures.emplace_back("fx_dust.qbmp", "");
    return F;
}

bool sampleev_Picture(const fs::path& Path)
{
    const s32 Size = 16;
    qbitmap B;
    B.Setup(QBM_FMT_32_ARGB_8888, Size, Size, TRUE, q_malloc(Size * Size * 4), FALSE, nullptr);
    for (s32 y = 0; y < Size; y++)
        for (s32 x = 0; x < Size; x++)
        {
            const f32 dx = (static_cast<f32>(x) + 0.5f) / 8.0f - 1.0f, dy = (static_cast<f32>(y) + 0.5f) / 8.0f - 1.0f;
            const f32 r = dx * dx + dy * dy;
            const f32 a = r >= 1.0f ? 0.0f : (1.0f - r);
            B.SetPixelColor(qcolor(255, 255, 255, static_cast<u8>(a * 255.0f)), x, y);
        }
    return B.Save(Path.string().c_str()) != 0 || sample_PartFail("cannot write " + Path.string());
}

bool sampleev_Build(sample_context& C)
{
    // The pain table.
    const fs::path AI = C.Root / "common" / "AI";
    std::error_code Ec;
    fs::create_directories(AI, Ec);
    std::string Error;
    if (!events_WritePainTable((AI / "PainTable.Info").string(), sampleev_PainRows(C.Scale), Error))
        return sample_PartFail("events: " + Error);
    C.CommonFiles.push_back({"common\\AI\\PainTable.Info", AI / "PainTable.Info"});

    sampleev_Sounds(C);

    // The effects, loaded by name when an event first asks for them.
    const fs::path Fx = C.Root / "common" / "effects";
    fs::create_directories(Fx, Ec);
    if (!sampleev_Picture(Fx / "fx_dust.qbmp"))
        return false;
    C.CommonFiles.push_back({"common\\effects\\fx_dust.qbmp", Fx / "fx_dust.qbmp"});
    const struct
    {
        const char* pFile;
        tool_fx_file File;
    } Effects[] = {{"Footfall.fxo", sampleev_Footfall()}, {"GuardTaunt.fxo", sampleev_GuardTaunt()}};
    for (const auto& E : Effects)
    {
        const std::vector<u8> Bytes = tool_FxWrite(E.File);
        if (!sample_PartWriteText(Fx / E.pFile, std::string(Bytes.begin(), Bytes.end())))
            return false;
        C.CommonFiles.push_back({std::string("common\\effects\\") + E.pFile, Fx / E.pFile});
    }

    // The arrow: a thin shaft along z.
    const fs::path Props = C.Root / "common" / "props";
    fs::create_directories(Props, Ec);
    std::vector<uint32_t> Wood(16, 0xFF7A5A30u);
    qbitmap Shaft;
    Shaft.Setup(QBM_FMT_32_ARGB_8888, 4, 4, FALSE, Wood.data(), FALSE, nullptr);
    if (!Shaft.Save((Props / "arrow_wraith.qbmp").string().c_str()))
        return sample_PartFail("cannot write " + (Props / "arrow_wraith.qbmp").string());
    const float Min[3] = {-1.0f, -1.0f, -30.0f}, Max[3] = {1.0f, 1.0f, 30.0f};
    const std::vector<uint8_t> Arrow = tool_GeomWrite(tool_GeomBox(Min, Max, "arrow_wraith.qbmp"));
    if (!sample_PartWriteText(Props / "arrow_wraith.rgeom", std::string(Arrow.begin(), Arrow.end())))
        return false;
    C.CommonFiles.push_back({"common\\props\\arrow_wraith.rgeom", Props / "arrow_wraith.rgeom"});
    C.CommonFiles.push_back({"common\\props\\arrow_wraith.qbmp", Props / "arrow_wraith.qbmp"});

    // The falling stalactite: a grey spike of rock, point down.
    if (!tool_TextureWrite((Props / "rock.qbmp").string().c_str(), 8, 8, tool_TextureNoise(8, 8, 0xFF8A847Au, 24, 13u)))
        return sample_PartFail("cannot write " + (Props / "rock.qbmp").string());
    const float RockMin[3] = {-12.0f, -40.0f, -12.0f}, RockMax[3] = {12.0f, 40.0f, 12.0f};
    const std::vector<uint8_t> Rock = tool_GeomWrite(tool_GeomBox(RockMin, RockMax, "rock.qbmp"));
    if (!sample_PartWriteText(Props / "rock.rgeom", std::string(Rock.begin(), Rock.end())))
        return false;
    C.CommonFiles.push_back({"common\\props\\rock.rgeom", Props / "rock.rgeom"});
    C.CommonFiles.push_back({"common\\props\\rock.qbmp", Props / "rock.qbmp"});
    return true;
}
} // namespace

static sample_part s_SamplePartEvents("events", sampleev_Build);
