// The dragon's lair sample level.
#include "level_lair.h"

#include "anim_kit_beasts.h"
#include "anim_kit_events.h"
#include "anim_kit_player.h"
#include "anim_writer.h"
#include "geom_writer.h"
#include "level_cinema.h"
#include "level_cindercrag.h"
#include "level_world1.h"
#include "level_world2.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
namespace fs = std::filesystem;

constexpr u64 LAIR_GUID_BASE = 0x0000104B00000000ull;
constexpr f32 LAIR_DRAGON_SCALE = 5.0f;
// The dragon lies at (0, 0, LAIR_DRAGON_Z) facing the player's start (-z),
// its tail reaching to the far wall; its jaw is then 235 up at z 0 (the
// kit's jaw bone, scaled).
constexpr f64 LAIR_DRAGON_Z = 215.0;
const std::array<f64, 3> s_Mouth = {0, 235, 0};
// The hall beyond the dragon's left flank (north-east), past the first
// treasure; the lair's mouth, its way out, in the west wall before the
// dragon (the way there runs past its jaws, under the ramp's low end).
constexpr std::array<f64, 3> LAIR_HALL = {420, 100, 600};
constexpr std::array<f64, 3> LAIR_MOUTH = {-700, 100, -100};

// The named clips of its three states: kind, frames. The one-shots end their
// goals (a breath lasts as long as "attack_base", the breath in four seconds,
// the middle of the fight's breath-in tweaks); the sleep and the tail loop.
struct lair_clip
{
    const char* pName;
    animkit_kind Kind;
    s32 nFrames;
};
const lair_clip s_LairClips[] = {
    {"attack_breathin", ANIMKIT_ONESHOT, 120}, {"attack_stomp", ANIMKIT_ONESHOT, 45},
    {"attack_base", ANIMKIT_ONESHOT, 90},     {"attack_look0000", ANIMKIT_ONESHOT, 45},
    {"attack_look0100", ANIMKIT_ONESHOT, 45}, {"attack_look0200", ANIMKIT_ONESHOT, 45},
    {"attack_breath0000", ANIMKIT_IDLE, 31},  {"attack_breath0100", ANIMKIT_IDLE, 31},
    {"attack_breath0200", ANIMKIT_IDLE, 31},  {"alert_base", ANIMKIT_ONESHOT, 61},
    {"alert_snort", ANIMKIT_ONESHOT, 45},     {"alert_neck0000", ANIMKIT_IDLE, 31},
    {"alert_neck0100", ANIMKIT_IDLE, 31},     {"alert_neck0200", ANIMKIT_IDLE, 31},
    {"alert_tail", ANIMKIT_IDLE, 41},         {"sleep_idle", ANIMKIT_IDLE, 61},
    {"sleep_snort", ANIMKIT_ONESHOT, 45},     {"sleep_fidget1", ANIMKIT_ONESHOT, 45},
    {"sleep_snuzzle", ANIMKIT_ONESHOT, 45},   {"sleep_wake50", ANIMKIT_ONESHOT, 60},
    {"sleep_wake75", ANIMKIT_ONESHOT, 60},    {"sleep_tail", ANIMKIT_IDLE, 41},
};

bool lair_Write(const fs::path& Path, const std::vector<u8>& Bytes, std::string& Error)
{
    FILE* f = std::fopen(Path.string().c_str(), "wb");
    if (!f)
    {
        Error = "cannot write " + Path.string();
        return false;
    }
    const bool bOk = Bytes.empty() || std::fwrite(Bytes.data(), 1, Bytes.size(), f) == Bytes.size();
    if (std::fclose(f) == 0 && bOk)
        return true;
    Error = "cannot write " + Path.string();
    return false;
}

bool lair_Texture(const fs::path& Dir, const char* pName, const std::vector<uint32_t>& Pixels, int Side,
                  std::string& Error)
{
    if (tool_TextureWrite((Dir / pName).string().c_str(), Side, Side, Pixels))
        return true;
    Error = std::string("cannot write ") + (Dir / pName).string();
    return false;
}

// A one-bone animation ("root" moved, "_coll" under it) of Frames frames:
// Rise(t) is the root's height at t from 0 to 1.
bool lair_RigidAnim(const fs::path& Path, const char* pName, s32 Frames, f32 (*Rise)(f32), std::string& Error)
{
    animw_group G;
    G.Name = pName;
    animw_bone Root;
    Root.Name = "root";
    animw_bone Coll;
    Coll.Name = "_coll";
    Coll.Parent = 0;
    G.Bones = {Root, Coll};
    animw_anim A;
    A.Name = pName;
    A.Fps = 30;
    A.nFrames = Frames;
    A.Static.assign(2, 0);
    for (s32 f = 0; f < Frames; f++)
    {
        animw_key Key;
        Key.Translation = vector3(0.0f, Rise(static_cast<f32>(f) / static_cast<f32>(Frames - 1)), 0.0f);
        A.Keys.push_back(Key);
        A.Keys.push_back(animw_key());
    }
    G.Anims.push_back(A);
    std::vector<u8> Bytes;
    if (!animw_Write(G, Bytes, Error, nullptr))
        return false;
    return lair_Write(Path, Bytes, Error);
}

bool lair_Add(std::vector<level_fixture_object>& Objects, const level_world1_object& O, std::string& Error)
{
    level_fixture_object Built;
    if (!level_World1Build(O, Built, Error))
        return false;
    Objects.push_back(Built);
    return true;
}

// The clips its states play on layers over the body (the tail's sway, the
// neck's and the breath's look grids) drive only their own bones: masked,
// every other channel static. Unmasked, a layer at full weight puts its
// whole pose over the body's, the root with it, and the root carries the
// creature's scale and place. A grid clip ("...0000", "...0100", "...0200":
// column then row) turns the neck and head to its column's side: column 0
// looks toward the dragon's right, where its blend puts a target on the
// world's -x while it faces -z.
void lair_MaskLayer(animw_group& G, animw_anim& A)
{
    const bool bTail = A.Name.find("_tail") != std::string::npos;
    const size_t nChannels = static_cast<size_t>(G.Channels(A));
    A.bMasked = true;
    f32 Yaw = 0.0f;
    if (!bTail && A.Name.size() > 4)
        Yaw = (static_cast<f32>(std::atoi(A.Name.substr(A.Name.size() - 4, 2).c_str())) - 1.0f) * 35.0f;
    for (size_t c = 0; c < nChannels; c++)
    {
        const std::string& Bone = c < G.Bones.size() ? G.Bones[c].Name : std::string();
        const bool bNeck = Bone == "neck" || Bone == "head";
        const bool bDriven = bTail ? Bone.find("Tail") != std::string::npos
                                   : (bNeck || Bone == "BoneJaw" || Bone.find("Eyelid") != std::string::npos);
        A.Static[c] = bDriven ? 0 : 1;
        if (!bNeck || Yaw == 0.0f)
            continue;
        // Half the turn at the neck, half at the head.
        const f32 h = 0.25f * Yaw * 3.14159265f / 180.0f;
        for (s32 f = 0; f < A.nFrames; f++)
        {
            animw_key& K = A.Keys[static_cast<size_t>(f) * nChannels + c];
            K.Rotation = K.Rotation * quaternion(0.0f, std::sin(h), 0.0f, std::cos(h));
        }
    }
}

f32 lair_Sink(f32 t) { return -280.0f * t * t; }
f32 lair_Jingle(f32 t) { return 6.0f * std::sin(t * 3.14159265f * 4.0f) * (1.0f - t); }

// A slab of one material named Name.
tool_geom lair_Slab(const float Lo[3], const float Hi[3], const char* pTexture, const char* pName, float Tile)
{
    tool_geom_style S;
    S.Texture = pTexture;
    S.TileSize = Tile;
    S.SubMesh = pName;
    return tool_GeomSlab(Lo, Hi, S);
}

std::array<f64, 3> lair_Along(f64 Degrees, f64 Distance, f64 y)
{
    const f64 a = Degrees * 3.14159265358979 / 180.0;
    return {s_Mouth[0] + Distance * std::sin(a), y, s_Mouth[2] - Distance * std::cos(a)};
}
} // namespace

npcdata_creature level_LairCreature()
{
    npcdata_creature C;
    C.Name = "VarnoxSleeping"; // the creature type of the sleeping dragon
    C.StateList = C.AnimList = "Varnox";
    C.MaxHitPoints = 1000.0f;
    C.HitsTillAngry = 1000;
    C.Scale = LAIR_DRAGON_SCALE;
    C.PersonalSpace = 30.0f * LAIR_DRAGON_SCALE;
    C.DefaultCP = 0;
    return C;
}

bool level_LairCommonFiles(std::vector<level_lair_file>& Out, std::string& Error)
{
    animw_group G;
    animkit_Dragon(G, "Varnox");
    std::vector<npcdata_anim> Anims = {{"IDLE", "IDLE"}, {"WALK", "WALK"}, {"DIE", "DEATH_BACK", 0, 0x200}};
    for (const lair_clip& C : s_LairClips)
    {
        animw_anim& A = G.Anims[static_cast<size_t>(animkit_AddAnim(G, C.pName, C.Kind, C.nFrames, 30))];
        const std::string Name = C.pName;
        if (Name.find("_tail") != std::string::npos || Name.rfind("alert_neck", 0) == 0 ||
            Name.rfind("attack_breath0", 0) == 0 || Name.rfind("attack_look", 0) == 0)
            lair_MaskLayer(G, A);
        // The breath in is heard over the whole lair: a long, low draw of air.
        if (Name == "attack_breathin")
            A.Events.push_back({"Audio_OneShot", "inhale", {1, 1, 0}, {}, {}, {}, {"BreathIn", "Whole Lair"}});
        Anims.push_back({C.pName, "NONE"});
    }
    // The fight's head track: a 3 x 3 grid of head looks in one clip.
    animkit_AddAnim(G, "attack_head_track", ANIMKIT_HEADGRID, 0, 30, 0.0f, 3, 3);
    // Its voice (the creature type before each sound): snorts in its sleep
    // and as it watches, a growl as it half wakes, a roar as it rises to
    // fight and as it stomps.
    static const struct
    {
        const char* pClip;
        s32 Frame;
        const char* pSound;
    } s_Voices[] = {{"sleep_snort", 10, "Snort"}, {"alert_snort", 10, "Snort"}, {"sleep_wake50", 8, "Growl"},
                    {"sleep_wake75", 8, "Growl"}, {"alert_base", 6, "Roar"},    {"attack_stomp", 4, "Roar"}};
    for (const auto& V : s_Voices)
        animkit_AddVoice(G, V.pClip, V.Frame, V.pSound);
    level_lair_file Group{"Characters/VarnoxAnims.charanim", {}};
    if (!animw_Write(G, Group.Bytes, Error))
    {
        Error = "dragon animations: " + Error;
        return false;
    }
    auto Text = [&Out](const char* pName, const std::string& Body) {
        Out.push_back({pName, std::vector<u8>(Body.begin(), Body.end())});
    };
    Text("AI/VarnoxAnims.Info", npcdata_TextFile(npcdata_AnimTables("Varnox", Anims)));
    Text("AI/VarnoxStates.Info",
         npcdata_TextFile(npcdata_StateTables({"VarnoxIdle", "VarnoxAlert", "VarnoxAttack"}, 2, 1000.0f,
                                              // its whole length, the long tail too, so it is drawn
                                              // whenever any of it is in view
                                              "-80 0 -540 80 270 540")));
    Out.push_back(Group);
    return true;
}

bool level_LairSample(const fs::path& Dir, level_lair_sample& Out, std::string& Error)
{
    Out = level_lair_sample();
    u64 Next = LAIR_GUID_BASE;
    std::vector<level_fixture_object>& O = Out.Objects;
    auto Volume = [&](const char* pName, const std::array<f64, 3>& At, const std::array<f64, 3>& Half) {
        const u64 g = ++Next;
        O.push_back(level_Volume(g, pName, At, Half, {0, 0, 0}, ""));
        return g;
    };

    // Pictures: the dragon's hide (its body's palette: dark red scales,
    // horns, the wings' membrane), stone, the glows' fire, gold, charred wood.
    int HideSide = 0;
    const std::vector<uint32_t> Hide = animkit_LookTexture(ANIMKIT_LOOK_DRAGON, 0x6E1E14u, HideSide);
    if (!lair_Texture(Dir, "lair_varnox.qbmp", Hide, HideSide, Error) ||
        !lair_Texture(Dir, "lair_stone.qbmp", tool_TextureNoise(32, 32, 0xFF7A7468u, 28, 11u), 32, Error) ||
        !lair_Texture(Dir, "lair_glow.qbmp", tool_TextureNoise(16, 16, 0xFFFF8A20u, 40, 3u), 16, Error) ||
        !lair_Texture(Dir, "lair_gold.qbmp", tool_TextureChecker(16, 16, 4, 0xFFE8C040u, 0xFFB08A20u), 16, Error) ||
        !lair_Texture(Dir, "lair_wood.qbmp", tool_TextureNoise(16, 16, 0xFF2E2018u, 20, 9u), 16, Error))
        return false;
    // Its skinned body on the long-tailed, winged skeleton (laid out at the
    // kit's size; the creature row scales it).
    if (!lair_Write(Dir / "lair_varnox.npcgeom",
                    tool_GeomWrite(animkit_LookBody(ANIMKIT_LOOK_DRAGON, "lair_varnox.qbmp")), Error) ||
        !lair_RigidAnim(Dir / "lair_crumble.anim", "lair_crumble", 31, lair_Sink, Error) ||
        !lair_RigidAnim(Dir / "lair_jingle.anim", "lair_jingle", 21, lair_Jingle, Error))
        return false;
    // The head volume at its jaw (the fire's source), the ceiling over the
    // hiding places (where stalactites fall), the watch's volumes: it wakes to
    // a player by its treasures, sleeps on when he is in the hall.
    const u64 Head = Volume("LairHeadVolume", s_Mouth, {30, 30, 30});
    const u64 Ceiling = Volume("LairCeiling", {0, 700, -250}, {280, 20, 160});
    const u64 Activate = Volume("LairActivate", {0, 100, 215}, {700, 100, 265});
    const u64 Deactivate = Volume("LairDeactivate", LAIR_HALL, {150, 100, 100});
    Out.HallGuid = Volume("LairHall", LAIR_HALL, {150, 100, 100});

    // Three safety zones on rays from its mouth (75 degrees to its right,
    // on the player's way back from the hall east of the first treasure, 6 m
    // from the hall: a run of two seconds, while the dragon breathes in for
    // four; ahead; 40 degrees to its left):
    // a stone blocker 330 out, its glow on the face toward the dragon, the
    // hiding place 500 out. They take 2, 3 and 1 strikes: a blocker glows
    // from its second strike on (a strike lights it to the strikes counted
    // before it), so the first shows its glow as it crumbles. The glow
    // stands out 20 round the stone, seen from behind it too.
    const char* const Glows[3] = {LAIR_GLOW_0, LAIR_GLOW_1, LAIR_GLOW_2};
    const f64 Angles[3] = {75.0, 0.0, -40.0};
    const s32 Strikes[3] = {2, 3, 1};
    const float BLo[3] = {-50, 0, -30}, BHi[3] = {50, 170, 30};
    const float GLo[3] = {-70, 0, -2}, GHi[3] = {70, 190, 2};
    if (!lair_Write(Dir / "lair_blocker.rgeom", tool_GeomWrite(lair_Slab(BLo, BHi, "lair_stone.qbmp", "lair_blocker", 60)),
                    Error))
        return false;
    std::vector<level_fixture_field> AttackKeys = {level_FieldGuid("HeadVolume", Head),
                                                   level_FieldGuid("CeilingVolume", Ceiling),
                                                   level_FieldInt("SafetyZoneCount", 3)};
    for (s32 z = 0; z < 3; z++)
    {
        // The glow: its material animates (its opacity is the zone's glow), clear until struck.
        tool_geom Glow = lair_Slab(GLo, GHi, "lair_glow.qbmp", Glows[z], 40);
        for (tool_material& M : Glow.Materials)
        {
            M.Flags |= 0x10 | 0x01;
            M.Opacity.Values[0] = 0.0f;
        }
        const std::string GlowFile = std::string("lair_glow") + std::to_string(z) + ".rgeom";
        if (!lair_Write(Dir / GlowFile, tool_GeomWrite(Glow), Error))
            return false;
        const std::array<f64, 3> B = lair_Along(Angles[z], 330.0, 0.0);
        const std::array<f64, 3> Hide = lair_Along(Angles[z], 500.0, 100.0);
        const u64 Blocker = Out.Blockers[z] = ++Next;
        level_world1_object Stone = level_RigidInstance(Blocker, "LairBlocker" + std::to_string(z), "lair_blocker.rgeom",
                                                        B, {0, 0, 0}, {1, 1, 1});
        Stone.Values.push_back(level_W1Text("Surface Type", "Stone"));
        Stone.Values.push_back(level_W1Text("AnimationResource", "lair_crumble.anim"));
        Stone.Values.push_back(level_W1("IsAnimating", {0}));
        const u64 GlowGuid = ++Next;
        level_world1_object Face = level_RigidInstance(GlowGuid, "LairGlow" + std::to_string(z), GlowFile,
                                                       {B[0], 0, B[2] + 33}, {0, 0, 0}, {1, 1, 1});
        Face.Values.push_back(level_W1Text("AnimationResource", "lair_crumble.anim"));
        Face.Values.push_back(level_W1("IsAnimating", {0}));
        Face.Values.push_back(level_W1("DoesNotCollide", {1}));
        if (!lair_Add(O, Stone, Error) || !lair_Add(O, Face, Error))
            return false;
        Out.ZoneVolumes[z] = Volume(("LairHide" + std::to_string(z)).c_str(), Hide, {90, 100, 70});
        Out.Resources.push_back(GlowFile);
        const std::string n = std::to_string(z);
        AttackKeys.push_back(level_FieldGuid("SafetyZone" + n + "Blocker", Blocker));
        AttackKeys.push_back(level_FieldGuid("SafetyZone" + n + "Glow", GlowGuid));
        AttackKeys.push_back(level_FieldGuid("SafetyZone" + n + "Volume", Out.ZoneVolumes[z]));
        AttackKeys.push_back(level_FieldInt("SafetyZone" + n + "HitCount", Strikes[z]));
    }

    // Burnt wood by the east wall, clear of the way to the hall: fifteen
    // charred beams in a heap, thirty faces looking up (the torches' places
    // once the fight starts).
    std::vector<tool_geom_face> Beams;
    for (s32 i = 0; i < 15; i++)
    {
        const float x = static_cast<float>((i % 5) * 34 - 68), z = static_cast<float>((i / 5) * 46 - 46);
        const float y = static_cast<float>((i * 7) % 3) * 6.0f;
        const float Lo[3] = {x - 14, y, z - 20}, Hi[3] = {x + 14, y + 10 + static_cast<float>(i % 4) * 3, z + 20};
        tool_GeomBoxFaces(Lo, Hi, false, Beams);
    }
    tool_geom_style Charred;
    Charred.Texture = "lair_wood.qbmp";
    Charred.TileSize = 40;
    Charred.SubMesh = "lair_burntwood";
    if (!lair_Write(Dir / "lair_burntwood.rgeom", tool_GeomWrite(tool_GeomFromFaces(Beams, Charred)), Error))
        return false;
    level_world1_object Wood =
        level_RigidInstance(++Next, "BurntWood_Heap", "lair_burntwood.rgeom", {660, 0, 250}, {0, 0, 0}, {1, 1, 1});
    Wood.Values.push_back(level_W1Text("Surface Type", "Wood"));
    if (!lair_Add(O, Wood, Error))
        return false;

    // Two treasures of gold by its flanks, loud underfoot; each with a fidget
    // volume round it (it stirs when a fidget is armed and the player steps
    // in). The first lies straight ahead of the player's start.
    const float TLo[3] = {-80, 0, -50}, THi[3] = {80, 8, 50};
    if (!lair_Write(Dir / "lair_treasure.rgeom", tool_GeomWrite(lair_Slab(TLo, THi, "lair_gold.qbmp", "lair_gold", 40)),
                    Error))
        return false;
    std::vector<level_fixture_field> IdleKeys = {level_FieldInt("FidgetCount", 2)};
    const std::array<f64, 3> TreasureAt[2] = {{420, 0, 150}, {-450, 0, 420}};
    for (s32 t = 0; t < 2; t++)
    {
        const u64 Treasure = ++Next;
        level_world1_object Gold = level_RigidInstance(Treasure, "LairTreasure" + std::to_string(t),
                                                       "lair_treasure.rgeom", TreasureAt[t], {0, 0, 0},
                                                       {1, 1, 1});
        Gold.Values.push_back(level_W1("IsGoldPile", {1}));
        Gold.Values.push_back(level_W1Text("Surface Type", "Coin"));
        Gold.Values.push_back(level_W1Text("AnimationResource", "lair_jingle.anim"));
        Gold.Values.push_back(level_W1("IsAnimating", {0}));
        if (!lair_Add(O, Gold, Error))
            return false;
        const u64 Fidget = Volume(("LairFidget" + std::to_string(t)).c_str(), {TreasureAt[t][0], 100, TreasureAt[t][2]}, {110, 100, 80});
        const std::string n = std::to_string(t);
        IdleKeys.push_back(level_FieldGuid("Fidget" + n + "Volume", Fidget));
        IdleKeys.push_back(level_FieldGuid("Fidget" + n + "Treasure", Treasure));
        IdleKeys.push_back(level_FieldInt("Fidget" + n + "SoundLevel", 1));
    }

    // The death cinema: three seconds looking up at the dragon's head from
    // before it and to its right, the player's controls taken (the camera
    // holds the shot; the cinema's end is his death, below).
    Out.CinemaGuid = ++Next;
    Out.DragonGuid = ++Next;
    level_cinema_desc Death =
        level_CinemaOneShot("VarnoxDeathCinema", "Noticed", 3.0,
                            level_CinemaStillCamera("Awake", 0, 0, 3.0, Out.DragonGuid, level_CinemaVec(0, 200, 230),
                                                    level_CinemaVec(0, 430, 780)));
    Death.Flags = {{"Cinematic", 1}, {"IsDeathCinema", 1}, {"Letterbox", 1}, {"DisableControl", 1}};
    Death.Intro = Death.Outro = level_CinemaTransition();
    O.push_back(level_Cinema(Out.CinemaGuid, Death));

    // The dragon, asleep between its treasures, facing the player's start.
    level_npc N;
    N.Guid = Out.DragonGuid;
    N.CreatureType = "VarnoxSleeping";
    N.Position[2] = LAIR_DRAGON_Z;
    N.Name = LAIR_DRAGON_NAME;
    N.Fields = {level_FieldFloats("Rotation", {0, 180, 0}), level_FieldInt("Team", 2), level_FieldInt("Sleeps", 0),
                level_FieldFloat("MaxHitPoints", 1000.0), level_FieldInt("CouragePts", 0),
                level_FieldString("GeometryResource", "lair_varnox.npcgeom")};
    N.SenseFields = {level_FieldInt("ObjectFlags", 1), level_FieldFloat("SightRange", 1500.0),
                     level_FieldFloat("HearingRange", 1500.0), level_FieldFloat("LoudHearingRange", 1500.0)};
    N.StateFields = AttackKeys;
    N.StateFields.insert(N.StateFields.end(), IdleKeys.begin(), IdleKeys.end());
    for (const level_fixture_field& F :
         {level_FieldGuid("ActivationVolume", Activate), level_FieldGuid("DeactivationVolume", Deactivate),
          level_FieldInt("IsActive", 0), level_FieldGuid("DeathCinema", Out.CinemaGuid),
          level_FieldFloat("TailSpeed", 0.5)})
        N.StateFields.push_back(F);
    O.push_back(level_Npc(N));

    // Cameras that show where the fire comes from. By each stone and in the
    // hall the dragon is behind a player who came there, out of the
    // picture (and no lock takes its kind). Standing by a stone, where the
    // next breath may find him, he is seen from beyond its shelter on the
    // line from the jaws, the stone and the jaws ahead: whether the stone
    // stands between him and the jaws is plain to see. In the hall he is
    // seen from its far corner, the dragon beyond him as it wakes. The
    // first stone's watch lies across the way from the start to the gold:
    // it waits under the floor and the hall's link puts it in place as the
    // fight starts, so the camera keeps behind a player walking in.
    u64 FirstWatch = 0, FirstWatchPlace = 0;
    for (s32 z = 0; z < 4; z++)
    {
        // The stone 330 out from the jaws, its shelter 360 to 600 out: the
        // camera 750 out at a man's eye height (him, the stone and the jaws
        // in one picture), the watch round the stone and its lee, short of
        // the first treasure's noisy gold.
        level_camera_influence_desc D;
        D.Delay = 0.3;
        if (z == 3)
        {
            D.LookAt = Head;
            D.Name = "LairHallView";
            // Clear of the north wall (z 766.5) by more than the camera's
            // size (15): an eye that touches it is swept back toward the
            // look-at point and creeps out again, frame after frame.
            D.Pos = {640, 150, 740};
            D.Volume = Out.HallGuid;
        }
        else
        {
            std::array<f64, 3> Centre = lair_Along(Angles[z], 450.0, 100.0);
            std::array<f64, 3> Half = {170, 100, 170};
            if (Centre[2] + Half[2] > 40.0)
            {
                Half[2] = (40.0 - (Centre[2] - Half[2])) / 2.0;
                Centre[2] = 40.0 - Half[2];
            }
            const std::string n = std::to_string(z);
            D.Name = "LairStoneView" + n;
            // Looking at the stone, the jaws above it and the player below.
            D.LookAt = Out.Blockers[z];
            D.Pos = lair_Along(Angles[z], 750.0, 150.0);
            if (z == 0)
            {
                FirstWatchPlace = Volume("LairStoneWatch0Place", Centre, {10, 10, 10});
                Centre[1] = -10000.0;
            }
            D.Volume = Volume(("LairStoneWatch" + n).c_str(), Centre, Half);
            if (z == 0)
                FirstWatch = D.Volume;
        }
        O.push_back(level_CameraInfluence(++Next, D));
    }

    // The links: walking into the hall wakes the dragon to fight; the end of
    // its death cinema is the player's death; reaching the lair's mouth
    // while it fights ends the level (he has escaped with his life).
    Out.MouthGuid = Volume("LairMouth", LAIR_MOUTH, {70, 100, 150});
    Out.AI.Triggers = {level_AIEntersVolume(0, "IntoTheHall", Out.HallGuid),
                       level_AITriggerWith(1, 19, "Noticed", {level_AIKeyGuid(1, "Cinema%d", Out.CinemaGuid),
                                                              level_AIKeyInt(1, "TriggerOnce%d", 1)}),
                       level_AIEntersVolume(2, "AtTheMouth", Out.MouthGuid),
                       level_AITriggerWith(3, 16, "VarnoxFights",
                                           {level_AIKeyInt(3, "And%d", 1), level_AIKeyInt(3, "Count%d", 1),
                                            level_AIKeyGuid(3, "Trigger%dNPC%d", Out.DragonGuid, 0),
                                            level_AIKeyInt(3, "Trigger%dState%d", 3, 0)})};
    Out.AI.Actions = {level_AIActionWith(0, 13, "VarnoxWakes",
                                         {level_AIKeyText(0, "Action%dState", "VarnoxAttack"),
                                          level_AIKeyGuid(0, "Action%dNPC", Out.DragonGuid)}),
                      level_AIActionWith(1, 16, "Eaten",
                                         {level_AIKeyInt(1, "Action%dHealth", -1000),
                                          level_AIKeyInt(1, "Action%dNPCCount", 1),
                                          level_AIKeyGuid(1, "Action%dNPCGuid%d", LEVEL_AI_PLAYER_GUID, 0)}),
                      level_AIAction(2, 19, "Escaped"),
                      level_AIActionWith(3, 15, "StoneWatch",
                                         {level_AIKeyGuid(3, "Action%dObject", FirstWatch),
                                          level_AIKeyGuid(3, "Action%dVolume", FirstWatchPlace)})};
    level_ai_link Hall;
    Hall.Triggers = {0};
    Hall.Actions = {0, 3};
    level_ai_link Eaten;
    Eaten.Triggers = {1};
    Eaten.Actions = {1};
    level_ai_link Escape;
    Escape.Triggers = {2, 3};
    Escape.Actions = {2};
    Out.AI.Links = {Hall, Eaten, Escape};

    Out.Resources.insert(Out.Resources.end(), {"lair_varnox.npcgeom", "lair_blocker.rgeom", "lair_crumble.anim",
                                               "lair_jingle.anim", "lair_burntwood.rgeom", "lair_treasure.rgeom"});
    return true;
}
