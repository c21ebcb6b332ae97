// Sample part "talk": the hamlet's mayor and his conversations. The mayor
// (the villager's kind, body and animations) stands a few steps south-west
// of the player's start (out of the way of the walks and views of the
// program's other runs), facing him; using him starts "Mayor Asks", a
// conversation staged around the player: the player is popped to a mark
// between them, facing the mayor, and three short lines follow (mayor,
// player, mayor) from the level's dialogue package, the mayor waving on the
// second. "Mayor Thanks" waits for the AI link that makes it the mayor's next
// conversation: picking up the smith's hammer, which lies north of the mayor
// (taken only by stepping onto it, so that the other runs' walks leave it).
// Runs after the parts that place the globals object and the
// villager's body, before "world_ai" (whose links name the mayor and his
// conversations) and "world_cinema" (which writes the dialogue package with
// these lines); the lines' subtitles join the level's subtitle tables
// that the "hud" part writes.
#include <filesystem>
#include <string>
#include <vector>

#include "level_conversation.h"
#include "level_interact1.h"
#include "level_npc.h"
#include "level_world2.h"
#include "sample_part.h"
#include "tool_strings.h"

namespace
{
namespace fs = std::filesystem;
constexpr u64 TALK_SAMPLE_GUID_BASE = 0x0000A1C500000000ull;

bool talk_Build(sample_context& C)
{
    if (!C.pLevel || C.pLevel->Layers.empty())
        return sample_PartFail("talk: the sample level has no layer");
    level_fixture_layer& Town = C.pLevel->Layers[0];
    level_fixture_object* pGlobals = nullptr;
    for (level_fixture_object& O : Town.Objects)
        if (O.Type == "Globals")
            pGlobals = &O;
    if (!pGlobals)
        return sample_PartFail("talk: the globals object is missing");

    // The mayor, south-west of the start, facing it (the yaw's forward is
    // (sin, cos) in x and z, so 45 degrees looks north-east at the start: a
    // player there or on the mark is in front of him, as a talk asks),
    // keeping to his spot.
    const u64 Mayor = TALK_SAMPLE_GUID_BASE + 1;
    level_npc M;
    M.Guid = Mayor;
    M.CreatureType = "Dumkin";
    M.Position[0] = -130;
    M.Position[2] = -430;
    M.Name = "Mayor";
    M.Fields = {level_FieldFloats("Rotation", {0, 45, 0}), level_FieldInt("Team", 0), level_FieldInt("Sleeps", 0),
                level_FieldFloat("MaxHitPoints", 10.0), level_FieldInt("CouragePts", 0),
                level_FieldString("GeometryResource", "villager.npcgeom")};
    M.SenseFields = {level_FieldInt("ObjectFlags", 1)};
    M.StateFields = {level_FieldString("TriggeredConversationName", "Mayor Asks")};
    level_npc_idle_keys Idle;
    Idle.IdleLeashRadius = 20.0;
    Idle.WanderDelay = 0.0;
    level_NpcIdleKeys(M, Idle);
    Town.Objects.push_back(level_Npc(M));

    // The smith's hammer, north of the mayor: no vacuum, so only a player who walks over it takes it.
    level_interact1_object Hammer = level_Interact1Object("Pickup", TALK_SAMPLE_GUID_BASE + 3, "Hammer",
                                                          "i1_lever.rgeom", {140, 40, -118}, {0, 0, 0}, {1, 1, 1});
    Hammer.Values.push_back(level_W1Text("Type", "Hammer"));
    Hammer.Values.push_back(level_W1("Amount", {1}));
    Hammer.Values.push_back(level_W1("RotatesSlowly", {1}));
    Hammer.Values.push_back(level_W1("BobsSlowly", {0}));
    Hammer.Values.push_back(level_W1("Regenerates", {0}));
    Hammer.Values.push_back(level_W1("DoesVacuum", {0}));
    level_fixture_object HammerObject;
    std::string Error;
    if (!level_Interact1Build(Hammer, HammerObject, Error))
        return sample_PartFail("talk: " + Error);
    Town.Objects.push_back(HammerObject);

    // Where the player is put for the talk: between the start and the mayor.
    const u64 Mark = TALK_SAMPLE_GUID_BASE + 2;
    Town.Objects.push_back(level_Volume(Mark, "MayorTalkMark", {-70, 0, -340}, {20, 50, 20}, {0, 0, 0}, ""));

    level_conversation Ask;
    Ask.Name = "Mayor Asks";
    Ask.Type = 1;
    Ask.Lines = {{"MAYOR_ASKS_HAMMER", Mayor, 0.3},
                 {"WEMBLE_ANSWERS_MAYOR", LEVEL_AI_PLAYER_GUID, 0.3},
                 {"MAYOR_POINTS_NORTH", Mayor, 0.5}};
    Ask.Pops = {{LEVEL_AI_PLAYER_GUID, Mark, Mayor}};
    Ask.Anims = {{Mayor, "WAVE", 1.5, 0.2, 1}};
    level_conversation Thanks;
    Thanks.Name = "Mayor Thanks";
    Thanks.Lines = {{"MAYOR_THANKS", Mayor, 0.0}};
    level_conversation_desc D;
    D.Conversations = {Ask, Thanks};
    D.ConversationLists = {{"Hamlet Conversations", 0, {"Mayor Asks", "Mayor Thanks"}}};
    D.DialogLists = {{"Mayor's Lines", Mayor, {"MAYOR_ASKS_HAMMER", "MAYOR_POINTS_NORTH", "MAYOR_THANKS"}}};
    bool bReplaced = false;
    for (level_fixture_table& T : pGlobals->Tables)
        if (T.Name == "ConversationMgr")
        {
            T = level_ConversationSection(D);
            bReplaced = true;
        }
    if (!bReplaced)
        return sample_PartFail("talk: the globals object has no conversation block");

    // The lines, said aloud (the level's dialogue) and written in the
    // level's subtitle tables, each shown for about as long as it is said.
    static const struct
    {
        const char* pId;
        const char* pEnglish;
        const char* pFrench;
        const char* pMark;
    } s_Lines[] = {
        {"MAYOR_ASKS_HAMMER", "Ah, a traveller. Our smith has lost his hammer. Will you find it?",
         "Ah, un voyageur. Notre forgeron a perdu son marteau. Le retrouverez-vous ?", "<5>"},
        {"WEMBLE_ANSWERS_MAYOR", "I will find it.", "Je le retrouverai.", "<2>"},
        {"MAYOR_POINTS_NORTH", "Bless you. Try the caves to the north.", "Merci. Cherchez dans les grottes au nord.",
         "<3.5>"},
        {"MAYOR_THANKS", "You found the hammer! The smith will be glad. Thank you, friend.",
         "Vous avez trouve le marteau ! Le forgeron sera content. Merci, l'ami.", "<5>"},
    };
    std::vector<tool_string_entry> English, French;
    for (const auto& L : s_Lines)
    {
        C.DialogueLines.push_back({L.pId, L.pEnglish});
        std::u16string Text;
        tool_Utf8ToUtf16((std::string(L.pEnglish) + L.pMark).c_str(), Text);
        English.push_back({L.pId, Text, {}});
        tool_Utf8ToUtf16((std::string(L.pFrench) + L.pMark).c_str(), Text);
        French.push_back({L.pId, Text, {}});
    }
    const fs::path Subtitles = C.Root / "common" / "SubTitles";
    return sample_PartAddStrings(Subtitles / "ENG" / "Hamlet_SubTitles.bin", English) &&
           sample_PartAddStrings(Subtitles / "FRE" / "Hamlet_SubTitles.bin", French);
}
} // namespace

// Unity builds put the parts in one file: the record's name is the part's own.
static sample_part s_SamplePartTalk("talk", talk_Build);
