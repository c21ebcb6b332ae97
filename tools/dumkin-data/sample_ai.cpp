// Sample part "world_ai": the level's AI links. Walking up to the lever's
// gate (a volume in front of it) fires a link whose Trigger_Switch flips the
// lever a second later, so the gate slides open; the lever's hit fires a
// repeating link whose Activate_Trigger runs the gate trigger, so the gate by
// the back wall opens too. Walking into the shrine beyond the guard's posts
// (past the cave mouth, which brings the hamlet's folk in) once the guard has
// fallen (not while it lives and its blows knock him there) brings the guard
// back, revived, at its spawn volume facing the shrine, taunting,
// and puts it in Alert while the villager flees, the shaman retreats and the
// archer takes cover; 10 courage spread round the shrine (a gold dais
// between two stone pillars). Unless the player has talked with the mayor
// already, the guard says its line, sending him to the mayor (the player's
// subtitle shows it), and he is given that quest, which his next talk with
// the mayor finishes. The pit west of the shrine (a
// black mouth in a stone rim) fades the screen to black, moves the player
// back to the start and fades back. The third
// coin the player holds has him say so; the mayor's "Mayor Asks" gives the
// hammer quest, and the hammer in his hands (picked up then, or before)
// makes "Mayor Thanks" the mayor's next conversation, and only then: a
// hammer found before the mayor was met waits for his asking. The guard's death fades the screen to black and back,
// lights the shock ring, starts a hum by the guard's posts (the first steps
// from the start switch it off), plays the short cinema "Guard Down" (the
// ring at the gate flares) three seconds on and holds the mayor still until
// the cinema has finished; the mayor's thanks finish the hammer quest, and
// then he has no more to say; the hammer hides the breakable crate and
// shortens a vine. It runs after the
// parts that place the lever, the gate trigger, the NPCs, the mayor and the
// globals object, and writes the globals' AI section and the "Guard Down"
// cinema (the guard's line is the events part's sound, its subtitle the hud
// part's).
#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "geom_writer.h"
#include "level_ai.h"
#include "level_cinema.h"
#include "level_music.h"
#include "level_world1.h"
#include "level_world2.h"
#include "q_bitmap.h"
#include "sample_part.h"

namespace
{
constexpr u64 AI_SAMPLE_GUID_BASE = 0x0000A1A100000000ull;

// The GUID of the object of that type and name in any layer of the level, 0 when none.
u64 aisample_FindAny(const level_fixture& Level, const std::string& Type, const std::string& Name)
{
    for (const level_fixture_layer& L : Level.Layers)
        if (const u64 g = sample_FindObject(L, Type, Name))
            return g;
    return 0;
}

// The first object of that type in any layer of the level, 0 when none.
u64 aisample_FirstOfType(const level_fixture& Level, const std::string& Type)
{
    for (const level_fixture_layer& L : Level.Layers)
        for (const level_fixture_object& O : L.Objects)
            if (O.Type == Type)
                return O.Guid;
    return 0;
}

// "Guard Down": the shock ring at the gate flares for three seconds. It
// takes neither the camera nor the player's control (not cinematic), so the
// fight's aftermath plays on around it; not skippable, so it plays whole.
level_cinema_desc aisample_GuardDownCinema(u64 Ring)
{
    level_cinema_action Flare;
    Flare.Type = 12;
    Flare.Name = "Ring Flares";
    Flare.Keys = {{"FxObject", level_CinemaGuid(Ring)}, {"Expire", level_CinemaFloat(3.0)}};
    level_cinema_desc D = level_CinemaOneShot("Guard Down", "The Gate", 3.0, Flare);
    D.Flags = {{"Cinematic", 0},     {"Letterbox", 0},     {"Skippable", 0},  {"PopAtEnd", 0},
               {"HasIntroTrans", 0}, {"HasOutroTrans", 0}, {"Repeatable", 0}, {"SubtitleInBox", 0}};
    return D;
}

// A link's display name as the AI manager builds it, by which a Toggle_Link
// action finds it: its triggers' names, then its actions', each followed by "/ ".
std::string aisample_LinkName(const level_ai_desc& D, const level_ai_link& L)
{
    std::string Name = "TRIGGERS: ";
    for (s32 t : L.Triggers)
        Name += D.Triggers[static_cast<size_t>(t)].Name + "/ ";
    Name += " ACTIONS: ";
    for (s32 a : L.Actions)
        Name += D.Actions[static_cast<size_t>(a)].Name + "/ ";
    return Name;
}

// A 16 x 16 texture of one colour, each texel a little lighter or darker.
bool aisample_Texture(const std::filesystem::path& Path, u32 R, u32 G, u32 B)
{
    std::vector<u32> Pixels(16 * 16);
    for (u32 i = 0; i < Pixels.size(); i++)
    {
        const u32 Shade = (i * 7 + (i / 16) * 3) % 24;
        auto Mix = [Shade](u32 c) { return std::min(255u, c * (88u + Shade) / 100u); };
        Pixels[i] = 0xFF000000u | Mix(R) << 16 | Mix(G) << 8 | Mix(B);
    }
    qbitmap Bitmap;
    Bitmap.Setup(QBM_FMT_32_ARGB_8888, 16, 16, FALSE, Pixels.data(), FALSE, nullptr);
    return Bitmap.Save(Path.string().c_str()) || sample_PartFail("world_ai: cannot write " + Path.string());
}

// Boxes (min x, y, z, max x, y, z each) as one geometry with one texture.
bool aisample_Boxes(const std::filesystem::path& Path, const std::vector<std::array<float, 6>>& Boxes,
                    const char* pTexture)
{
    std::vector<tool_geom_face> Faces;
    for (const std::array<float, 6>& B : Boxes)
        tool_GeomBoxFaces(B.data(), B.data() + 3, false, Faces);
    tool_geom_style Style;
    Style.Texture = pTexture;
    const std::vector<uint8_t> Bytes = tool_GeomWrite(tool_GeomFromFaces(Faces, Style));
    return sample_PartWriteText(Path, std::string(Bytes.begin(), Bytes.end()));
}

// A placed rigid instance of a geometry at a point; one the player walks
// through (a floor marking) does not collide.
bool aisample_Place(level_fixture_layer& Town, u64 Guid, const char* pName, const char* pGeometry,
                    const std::array<f64, 3>& At, bool bCollides)
{
    level_world1_object R = level_RigidInstance(Guid, pName, pGeometry, {At[0], At[1], At[2]}, {0, 0, 0}, {1, 1, 1});
    if (!bCollides)
        R.Values.push_back(level_W1("DoesNotCollide", {1}));
    level_fixture_object Built;
    std::string Error;
    if (!level_World1Build(R, Built, Error))
        return sample_PartFail("world_ai: " + Error);
    Town.Objects.push_back(Built);
    Town.Resources.push_back(pGeometry);
    return true;
}

// What the player sees of the shrine and the pit: the shrine's gold dais
// over its volume's floor, between two stone pillars at its back corners
// (clear of the way north along the room's middle and of the guard's
// posts); the pit's black mouth over its volume's floor, a stone rim round
// it. Only the pillars collide.
bool aisample_ShrineAndPit(sample_context& C, level_fixture_layer& Town)
{
    const std::filesystem::path& Dir = C.LevelDir;
    if (!aisample_Texture(Dir / "shrine_stone.qbmp", 176, 170, 156) ||
        !aisample_Texture(Dir / "shrine_gold.qbmp", 226, 178, 52) ||
        !aisample_Texture(Dir / "pit_mouth.qbmp", 18, 14, 12) ||
        !aisample_Boxes(Dir / "shrine_pillars.rgeom", {{-100, 0, 90, -70, 170, 120}, {70, 0, 90, 100, 170, 120}},
                        "shrine_stone.qbmp") ||
        !aisample_Boxes(Dir / "shrine_dais.rgeom", {{-100, 0, -25, 100, 2, 25}}, "shrine_gold.qbmp") ||
        !aisample_Boxes(Dir / "pit_mouth.rgeom", {{-46, 0, -41, 46, 1, 41}}, "pit_mouth.qbmp") ||
        !aisample_Boxes(Dir / "pit_rim.rgeom", {{-52, 0, -47, 52, 0.5f, 47}}, "shrine_stone.qbmp"))
        return false;
    return aisample_Place(Town, AI_SAMPLE_GUID_BASE + 10, "ShrinePillars", "shrine_pillars.rgeom", {0, 0, 525}, true) &&
           aisample_Place(Town, AI_SAMPLE_GUID_BASE + 11, "ShrineDais", "shrine_dais.rgeom", {0, 0, 525}, false) &&
           aisample_Place(Town, AI_SAMPLE_GUID_BASE + 12, "PitMouth", "pit_mouth.rgeom", {-150, 0, 575}, false) &&
           aisample_Place(Town, AI_SAMPLE_GUID_BASE + 13, "PitRim", "pit_rim.rgeom", {-150, 0, 575}, false);
}

bool aisample_Build(sample_context& C)
{
    if (!C.pLevel || C.pLevel->Layers.empty())
        return sample_PartFail("world_ai: the sample level has no layer");
    level_fixture_layer& Town = C.pLevel->Layers[0];
    const u64 Lever = sample_FindObject(Town, "Switch", "GateLever");
    const u64 GateTrigger = sample_FindObject(Town, "Trigger", "GateTrigger");
    bool bGlobals = false;
    for (const level_fixture_object& O : Town.Objects)
        bGlobals = bGlobals || O.Type == "Globals";
    if (!Lever || !GateTrigger || !bGlobals)
        return sample_PartFail("world_ai: the lever, the gate trigger or the globals object is missing");
    const u64 Guard = sample_FindObject(Town, "NPC", "SampleGoblinGuard");
    const u64 Archer = C.pLevel->Layers.size() > 1 ? sample_FindObject(C.pLevel->Layers[1], "NPC", "SampleGoblinArcher") : 0;
    const u64 Shaman = C.pLevel->Layers.size() > 1 ? sample_FindObject(C.pLevel->Layers[1], "NPC", "SampleGoblinShaman") : 0;
    const u64 Villager = C.pLevel->Layers.size() > 1 ? sample_FindObject(C.pLevel->Layers[1], "NPC", "SampleVillager") : 0;
    if (!Guard || !Archer || !Shaman || !Villager)
        return sample_PartFail("world_ai: the guard or one of the hamlet's folk is missing");
    const u64 Hammer = aisample_FindAny(*C.pLevel, "Pickup", "Hammer");
    if (!Hammer)
        return sample_PartFail("world_ai: the hammer pickup is missing");

    const u64 Ring = aisample_FindAny(*C.pLevel, "FXObject", "ShockRing");
    const u64 Crate = aisample_FindAny(*C.pLevel, "RigidInstance", "BreakableCrate");
    const u64 Vine = aisample_FirstOfType(*C.pLevel, "Rope");
    if (!Ring || !Crate || !Vine)
        return sample_PartFail("world_ai: the shock ring, the breakable crate or a vine is missing");
    const u64 Mayor = sample_FindObject(Town, "NPC", "Mayor");
    if (!Mayor)
        return sample_PartFail("world_ai: the mayor is missing");
    const u64 GuardDownCinema = AI_SAMPLE_GUID_BASE + 9;
    Town.Objects.push_back(level_Cinema(GuardDownCinema, aisample_GuardDownCinema(Ring)));

    // In front of the lever's gate (x -650..-450 at z -400), on the player's side, clear of the
    // pedestal and the chest around it so that a player can step out and in again.
    const u64 Approach = AI_SAMPLE_GUID_BASE + 1;
    Town.Objects.push_back(level_Volume(Approach, "LeverGateApproach", {-480, 100, -320}, {60, 100, 40}, {0, 0, 0}, ""));

    // The shrine beyond the guard's posts, against the far wall; where the
    // guard comes back, north-east of the shrine, ahead of a player who
    // walks in from the room (his camera behind him sees the guard come at
    // him, where a spawn between the posts put the guard by or behind the
    // camera); the pit west of the shrine; the player's start, and a point
    // north of it that he faces when put there.
    const u64 Shrine = AI_SAMPLE_GUID_BASE + 2, GuardSpawn = AI_SAMPLE_GUID_BASE + 3, Pit = AI_SAMPLE_GUID_BASE + 4;
    const u64 Start = AI_SAMPLE_GUID_BASE + 5, StartFacing = AI_SAMPLE_GUID_BASE + 6;
    Town.Objects.push_back(level_Volume(Shrine, "GuardShrine", {0, 100, 525}, {100, 100, 25}, {0, 0, 0}, ""));
    Town.Objects.push_back(level_Volume(GuardSpawn, "GuardSpawn", {170, 0, 640}, {30, 50, 30}, {0, 0, 0}, ""));
    if (!aisample_ShrineAndPit(C, Town))
        return false;
    Town.Objects.push_back(level_Volume(Pit, "Pit", {-150, 100, 575}, {50, 100, 45}, {0, 0, 0}, ""));
    Town.Objects.push_back(level_Volume(Start, "PlayerStart", {0, 0, -300}, {30, 50, 30}, {0, 0, 0}, ""));
    Town.Objects.push_back(level_Volume(StartFacing, "PlayerStartFacing", {0, 0, 0}, {30, 50, 30}, {0, 0, 0}, ""));

    // A hum by the guard's posts, heard within 9 m; the first steps from the
    // start (across a volume before the shock ring) switch it off.
    const u64 Hum = AI_SAMPLE_GUID_BASE + 7, HumOff = AI_SAMPLE_GUID_BASE + 8;
    level_audio_emitter_desc HumDesc;
    HumDesc.Name = "GateHum";
    HumDesc.Pos = {60, 60, 400};
    HumDesc.Playback = 1;
    HumDesc.TriggerRadius = 900;
    HumDesc.NearRadius = 300;
    HumDesc.FarRadius = 850;
    HumDesc.OffsetRadius = HumDesc.MinDelay = HumDesc.MaxDelay = 0;
    HumDesc.Sounds = {"SFX_Gate_Hum"};
    Town.Objects.push_back(level_AudioEmitter(Hum, HumDesc));
    Town.Objects.push_back(level_Volume(HumOff, "HumSwitchOff", {0, 100, -160}, {200, 150, 60}, {0, 0, 0}, ""));

    // The pit holds once per step into it: its fade and delayed move run
    // their course while the player stands in it.
    level_ai_entry IntoThePit = level_AIEntersVolume(3, "IntoThePit", Pit);
    IntoThePit.Keys.insert(IntoThePit.Keys.begin() + 2, level_AIKeyInt(3, "TriggersOnce%d", 1));
    level_ai_desc D;
    D.Triggers = {level_AIEntersVolume(0, "NearLeverGate", Approach), level_AISwitchHit(1, "GateLeverHit", Lever),
                  level_AIEntersVolume(2, "AtTheShrine", Shrine), IntoThePit,
                  level_AITriggerWith(4, 1, "ThreeCoins", {level_AIKeyInt(4, "GoldAmount%d", 3)}),
                  // Held from the opening's message on, till its end comes too.
                  level_AITriggerWith(5, 22, "OpeningDone", {}, true),
                  level_AITriggerWith(6, 2, "MayorAsked", {level_AIKeyText(6, "ConversationName%d", "Mayor Asks")}),
                  level_AITriggerWith(7, 31, "HammerTaken", {level_AIKeyGuid(7, "Item%d", Hammer)}),
                  level_AITriggerWith(8, 11, "GuardDown", {level_AIKeyInt(8, "NPCCount%d", 1),
                                                           level_AIKeyGuid(8, "Trigger%dNPC%d", Guard, 0)}),
                  level_AITriggerWith(9, 2, "MayorThanked", {level_AIKeyText(9, "ConversationName%d", "Mayor Thanks")}),
                  level_AIEntersVolume(10, "FirstSteps", HumOff),
                  level_AITriggerWith(11, 19, "GuardDownOver", {level_AIKeyGuid(11, "Cinema%d", GuardDownCinema),
                                                                level_AIKeyInt(11, "TriggerOnce%d", 1)}),
                  level_AITriggerWith(12, 19, "OpeningOver", {level_AIKeyGuid(12, "Cinema%d", SAMPLE_OPENING_CINEMA_GUID),
                                                              level_AIKeyInt(12, "TriggerOnce%d", 1)}),
                  // Holds while the guard lies fallen: the shrine waits for it.
                  level_AITriggerWith(13, 11, "GuardFallen", {level_AIKeyInt(13, "NPCCount%d", 1),
                                                              level_AIKeyGuid(13, "Trigger%dNPC%d", Guard, 0)}),
                  level_AITriggerWith(14, 9, "HoldsHammer",
                                      {level_AIKeyText(14, "Item%d", "Hammer"), level_AIKeyInt(14, "Amount%d", 1)})};
    auto State = [](s32 n, const char* pName, u64 Npc, const char* pState) {
        return level_AIActionWith(n, 13, pName,
                                  {level_AIKeyText(n, "Action%dState", pState), level_AIKeyGuid(n, "Action%dNPC", Npc)});
    };
    D.Actions = {level_AITriggerSwitch(0, "FlipGateLever", Lever, true, false, 1.0),
                 level_AIObjectAction(1, 14, "OpenBackGate", GateTrigger),
                 level_AIActionWith(2, 11, "GuardReturns",
                                    {level_AIKeyInt(2, "Action%dSpawnCount", 1), level_AIKeyGuid(2, "Action%dNPCGuid%d", Guard, 0),
                                     level_AIKeyGuid(2, "Action%dLocationGuid%d", GuardSpawn, 0),
                                     level_AIKeyGuid(2, "Action%dFacingGuid%d", Shrine, 0),
                                     level_AIKeyText(2, "Action%dAnimation%d", "GG_Taunt", 0)}),
                 State(3, "GuardAlert", Guard, "Alert"),
                 State(4, "VillagerFlees", Villager, "Flee"),
                 State(5, "ShamanRetreats", Shaman, "Retreat"),
                 State(6, "ArcherHides", Archer, "TakeCover"),
                 // Half a second on, the guard stands at its spawn: it speaks
                 // there, and the line is the player's to read.
                 level_AIActionWith(7, 7, "GuardLine",
                                    {level_AIKeyText(7, "Action%dDialogName", "GUARD_SHRINE_LINE"),
                                     level_AIKeyGuid(7, "Action%dSpeaker", Guard), level_AIKeyInt(7, "Action%dAtLocation", 1),
                                     level_AIKeyInt(7, "Action%dWembleDialog", 1)},
                                    0.5),
                 level_AIActionWith(8, 22, "MeetTheMayor",
                                    {level_AIKeyText(8, "Action%dQuestID", "Q_02_MEET_THE_MAYOR"),
                                     level_AIKeyInt(8, "Action%dRequired", 1)}),
                 level_AIActionWith(9, 17, "ShrineCourage",
                                    {level_AIKeyGuid(9, "Action%dObject", Shrine), level_AIKeyInt(9, "Action%dAmount", 10)}),
                 level_AIActionWith(10, 15, "BackToTheStart",
                                    {level_AIKeyGuid(10, "Action%dObject", LEVEL_AI_PLAYER_GUID),
                                     level_AIKeyGuid(10, "Action%dVolume", Start),
                                     level_AIKeyGuid(10, "Action%dFacing", StartFacing)},
                                    0.5),
                 // The player's own line, his subtitle.
                 level_AIActionWith(11, 7, "CoinsLine",
                                    {level_AIKeyText(11, "Action%dDialogName", "WEMBLE_COINS_LINE"),
                                     level_AIKeyGuid(11, "Action%dSpeaker", LEVEL_AI_PLAYER_GUID),
                                     level_AIKeyInt(11, "Action%dWembleDialog", 1)}),
                 level_AIActionWith(12, 22, "FindTheHammer",
                                    {level_AIKeyText(12, "Action%dQuestID", "Q_01_FIND_THE_HAMMER"),
                                     level_AIKeyInt(12, "Action%dRequired", 1)}),
                 level_AIActionWith(13, 3, "MayorThanksNext",
                                    {level_AIKeyGuid(13, "Action%dCharacterGuid", Mayor),
                                     level_AIKeyText(13, "Action%dConversationName", "Mayor Thanks")}),
                 // The player's answer to the guard as the opening cinema
                 // ends (a line waits for no cinema): half a second after its
                 // end, watched or skipped, before he can walk off to a fight
                 // or a talk.
                 level_AIActionWith(14, 7, "OpeningReply",
                                    {level_AIKeyText(14, "Action%dDialogName", "WEMBLE_OPENING_REPLY"),
                                     level_AIKeyGuid(14, "Action%dSpeaker", LEVEL_AI_PLAYER_GUID),
                                     level_AIKeyInt(14, "Action%dWembleDialog", 1)},
                                    0.5),
                 // The guard's death: a second to black, a second back after half a
                 // second's hold, the ring and the hum at once, the mayor still till "Guard Down" ends.
                 level_AIActionWith(15, 30, "FadeToBlack",
                                    {level_AIKeyInt(15, "Action%dFadeout", 1), level_AIKeyFloat(15, "Action%dDuration", 1.0)}),
                 level_AIActionWith(16, 30, "FadeBack",
                                    {level_AIKeyInt(16, "Action%dFadeout", 0), level_AIKeyFloat(16, "Action%dDuration", 1.0)},
                                    1.5),
                 level_AIActionWith(17, 31, "RingAtTheGate", {level_AIKeyGuid(17, "Action%dFXObject", Ring)}),
                 level_AIActionWith(18, 46, "GateHumOn", {level_AIKeyGuid(18, "Action%dAudioEmitter", Hum)}),
                 level_AIActionWith(19, 50, "MayorHoldsStill",
                                    {level_AIKeyInt(19, "Action%dDoRunAI", 0), level_AIKeyGuid(19, "Action%dNPC", Mayor)}),
                 level_AIActionWith(20, 50, "MayorMovesAgain",
                                    {level_AIKeyInt(20, "Action%dDoRunAI", 1), level_AIKeyGuid(20, "Action%dNPC", Mayor)}),
                 level_AIActionWith(21, 29, "HammerQuestDone",
                                    {level_AIKeyText(21, "Action%dQuestID", "Q_01_FIND_THE_HAMMER")}),
                 level_AIActionWith(22, 49, "CrateHidden",
                                    {level_AIKeyGuid(22, "Action%dRigidInstance", Crate), level_AIKeyInt(22, "Action%dHidden", 1)}),
                 level_AIActionWith(23, 35, "VineShortened",
                                    {level_AIKeyInt(23, "Action%dRopeCount", 1), level_AIKeyGuid(23, "Action%dRopeGuid%d", Vine, 0),
                                     level_AIKeyFloat(23, "Action%dRopeLength%d", 200.0, 0)}),
                 level_AIActionWith(24, 47, "GateHumOff", {level_AIKeyGuid(24, "Action%dAudioEmitter", Hum)}),
                 // In order (1): one cinema, no draw of the shared random generator. Three
                 // seconds on, once the victory music has played (a cinema ducks the sound).
                 level_AIActionWith(25, 20, "GuardDownCinema",
                                    {level_AIKeyInt(25, "Action%dcinemaSelect", 1), level_AIKeyInt(25, "Action%dcinemaCount", 1),
                                     level_AIKeyGuid(25, "Action%dcinema%dGuid", GuardDownCinema, 0)},
                                    3.0),
                 // The pit: the screen goes to black in half a second, the
                 // player is put back at the start in the dark, and it comes
                 // back from black over 0.66 s, as after a death.
                 level_AIActionWith(26, 30, "PitToBlack",
                                    {level_AIKeyInt(26, "Action%dFadeout", 1), level_AIKeyFloat(26, "Action%dDuration", 0.5)}),
                 level_AIActionWith(27, 30, "PitFadeBack",
                                    {level_AIKeyInt(27, "Action%dFadeout", 0), level_AIKeyFloat(27, "Action%dDuration", 0.66)},
                                    0.5),
                 // The shrine's word with the mayor ends with a talk to him.
                 level_AIActionWith(28, 29, "MayorMet", {level_AIKeyText(28, "Action%dQuestID", "Q_02_MEET_THE_MAYOR")})};
    level_ai_link Walk;
    Walk.Triggers = {0};
    Walk.Actions = {0};
    level_ai_link Hit;
    Hit.Repeats = true;
    Hit.Triggers = {1};
    Hit.Actions = {1};
    level_ai_link AtShrine;
    AtShrine.Triggers = {2, 13};
    AtShrine.Actions = {2, 3, 4, 5, 6, 9};
    // The guard, back, sends the player to the mayor (its line and the
    // quest), unless he has talked with the mayor already; a talk with the
    // mayor after it finishes the quest.
    level_ai_link MayorsWord;
    MayorsWord.Triggers = {2, 13};
    MayorsWord.Actions = {7, 8};
    level_ai_link MetTheMayor;
    MetTheMayor.State = 1;
    MetTheMayor.Logic = 1;
    MetTheMayor.Triggers = {6, 9};
    MetTheMayor.Actions = {28};
    level_ai_link IntoPit;
    IntoPit.Repeats = true;
    IntoPit.Triggers = {3};
    IntoPit.Actions = {26, 10, 27};
    // Three coins: the player's line.
    level_ai_link Coins;
    Coins.Triggers = {4};
    Coins.Actions = {11};
    level_ai_link Asked;
    Asked.Triggers = {6};
    Asked.Actions = {12};
    level_ai_link HammerTaken;
    HammerTaken.Triggers = {7};
    HammerTaken.Actions = {22, 23};
    // The thanks wait for the quest: this link, switched on by the mayor's
    // asking, makes them his next talk once the player holds the hammer,
    // which he may have found before. (Set on the hammer's pickup alone, a
    // hammer found first had the mayor thank him for a quest never given
    // and finish it.)
    level_ai_link HammerForTheMayor;
    HammerForTheMayor.State = 1;
    HammerForTheMayor.Triggers = {14};
    HammerForTheMayor.Actions = {13};
    // The opening cinema's "OpeningDone" and its end: the player answers the guard.
    level_ai_link Opening;
    Opening.Triggers = {5, 12};
    Opening.Actions = {14};
    level_ai_link GuardDown;
    GuardDown.Triggers = {8};
    GuardDown.Actions = {25, 15, 16, 17, 18, 19};
    level_ai_link GuardDownOver;
    GuardDownOver.Triggers = {11};
    GuardDownOver.Actions = {20};
    level_ai_link Thanked;
    Thanked.Triggers = {9};
    Thanked.Actions = {21};
    level_ai_link AtLevelStart;
    AtLevelStart.Triggers = {10};
    AtLevelStart.Actions = {24};
    // The quest's links find each other by their names: the shrine's word
    // switches the talk's link on (the quest is the player's), either talk
    // with the mayor switches the shrine's word off (he has met him).
    const s32 WordOn = static_cast<s32>(D.Actions.size()), WordOff = WordOn + 1;
    D.Actions.push_back(level_AIToggleLink(WordOn, "MayorWaits", aisample_LinkName(D, MetTheMayor), 0));
    MayorsWord.Actions.push_back(WordOn);
    D.Actions.push_back(level_AIToggleLink(WordOff, "MayorSeen", aisample_LinkName(D, MayorsWord), 1));
    Asked.Actions.push_back(WordOff);
    Thanked.Actions.push_back(WordOff);
    // The asking switches the hammer's link on; after his thanks the mayor
    // offers no further talk (his thanks, said again at every use, were
    // the only talk left to him).
    const s32 AwaitHammer = WordOff + 1, SaidAll = WordOff + 2;
    D.Actions.push_back(level_AIToggleLink(AwaitHammer, "MayorAwaitsHammer", aisample_LinkName(D, HammerForTheMayor), 0));
    Asked.Actions.push_back(AwaitHammer);
    D.Actions.push_back(level_AIActionWith(SaidAll, 3, "MayorSaidAll",
                                           {level_AIKeyGuid(SaidAll, "Action%dCharacterGuid", Mayor),
                                            level_AIKeyText(SaidAll, "Action%dConversationName", "NONE")}));
    Thanked.Actions.push_back(SaidAll);
    D.Links = {Walk,      Hit,   AtShrine,     IntoPit,   Coins,       Asked,      HammerTaken,
               Opening,   GuardDown, Thanked,  AtLevelStart, GuardDownOver, MayorsWord, MetTheMayor,
               HammerForTheMayor};
    // The objects placed above may have moved the layer's storage: the globals object is found again.
    for (level_fixture_object& O : Town.Objects)
        if (O.Type == "Globals")
            for (level_fixture_table& T : O.Tables)
                if (T.Name == "AIManager")
                    T = level_AISection(D);
    return true;
}

sample_part s_AISamplePart("world_ai", aisample_Build);
} // namespace
