// Sample part "talk": the hamlet's mayor's conversations in the globals'
// conversation block and their lines in the dialogue package. "Mayor Asks" is
// a conversation staged around the player: the player is popped to a mark,
// facing the mayor, and three short lines follow (mayor, player, mayor), the
// mayor waving on the second. "Mayor Thanks" waits for the AI link that makes
// it the mayor's next conversation. Runs after the part that places the
// globals object, before "world_cinema" (which writes the dialogue package
// with these lines).
#include "level_conversation.h"
#include "level_world2.h"
#include "sample_part.h"

namespace
{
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

    // The mayor's GUID: the conversations name him; he is placed once his
    // presence leaves the other runs' random draws as they are.
    const u64 Mayor = TALK_SAMPLE_GUID_BASE + 1;

    // Where the player is put for the talk: between the start and the mayor.
    const u64 Mark = TALK_SAMPLE_GUID_BASE + 2;
    Town.Objects.push_back(level_Volume(Mark, "MayorTalkMark", {65, 0, -240}, {20, 50, 20}, {0, 0, 0}, ""));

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

    C.DialogueLines.push_back({"MAYOR_ASKS_HAMMER", "Ah, a traveller. Our smith has lost his hammer. Will you find it?"});
    C.DialogueLines.push_back({"WEMBLE_ANSWERS_MAYOR", "I will find it."});
    C.DialogueLines.push_back({"MAYOR_POINTS_NORTH", "Bless you. Try the caves to the north."});
    C.DialogueLines.push_back({"MAYOR_THANKS", "You found a potion? Keep it, friend. You will need it."});
    return true;
}
} // namespace

// Unity builds put the parts in one file: the record's name is the part's own.
static sample_part s_SamplePartTalk("talk", talk_Build);
