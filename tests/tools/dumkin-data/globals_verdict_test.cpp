// The globals record and the blocks behind it, in a level folder beside the
// level's other layer file: AI links and conversations that name objects,
// conversations and dialogue the level lacks, an opening cinema it lacks,
// absurd values and a header that announces more records than its counts.
// The game's import and its checks at level load give a line for each, and
// "ai check" and "conversations check" say the same.
#include "verdict_test.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/Characters/Globals/Globals.h"
#include "Support/NPC/AI/Triggers/AITriggers.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/ObjectCore/Cinema/Conversation.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/World/AIManager/AIManager.h"
#include "level_ai.h"
#include "level_cinema.h"
#include "level_conversation.h"
#include "level_world2.h"
#include "q_plus.h"
#include "tool_fields.h"

#include <filesystem>

namespace
{
namespace fs = std::filesystem;

constexpr u64 GLOBVERDICT_POST = 0x0000100100000001ull;    // a nav point of the town layer
constexpr u64 GLOBVERDICT_MISSING = 0x0000DEAD0000BEEFull; // no object of the level
constexpr u64 GLOBVERDICT_CINEMA = 0x0000C1E500000009ull;  // no object of the level either
// Two cinemas of the town layer: the second's record lies behind the first's
// shots and transitions, not in their table's block.
constexpr u64 GLOBVERDICT_FIRST_CINEMA = 0x0000C1E500000001ull;
constexpr u64 GLOBVERDICT_SECOND_CINEMA = 0x0000C1E500000002ull;

// The objects of the level as the loader leaves them (the town's nav point and cinemas).
s32 globverdict_ObjectType(guid G)
{
    if (G == GLOBVERDICT_FIRST_CINEMA || G == GLOBVERDICT_SECOND_CINEMA)
        return CINEMA_TYPE;
    return G == GLOBVERDICT_POST ? 20 : -1;
}

level_cinema_desc globverdict_Cinema(const char* pName)
{
    level_cinema_desc D;
    D.Name = pName;
    D.Shots = {{"Wide", 1, 0, 600.0, 0.0}};
    level_cinema_sync S;
    S.Name = "Start";
    D.SyncPoints = {S};
    D.Actions = {level_CinemaAction(4, "Look", 0, 0, 2.0)};
    D.Intro = D.Outro = level_CinemaTransition();
    return D;
}

// Levels/Ch05_Glintfall: Globals.export, Town.export (a nav point) and the
// chapter's dialogue package with one line of dialogue.
struct globverdict_level
{
    dumkin_test::temp_dir Dir;
    fs::path Folder = fs::path(Dir.Path()) / "Levels" / "Ch05_Glintfall";
    std::string Globals = (Folder / "Globals.export").string();

    void Make()
    {
        fs::create_directories(Folder / "Audio");
        level_fixture_layer Town;
        Town.Objects = {level_NavPoint(GLOBVERDICT_POST, {0, 0, 0}, 100.0, 0, 0),
                        level_Cinema(GLOBVERDICT_FIRST_CINEMA, globverdict_Cinema("First")),
                        level_Cinema(GLOBVERDICT_SECOND_CINEMA, globverdict_Cinema("Second"))};
        EXPECT_TRUE(level_WriteExport((Folder / "Town.export").string(), Town));
        EXPECT_TRUE(level_WriteLayerList((Folder / "AllUsedLayers.txt").string(), {"Globals", "Town"}));

        level_globals_desc G;
        G.LevelName = "Ch05_Glintfall";
        G.OpeningCinema = GLOBVERDICT_CINEMA;
        level_ai_desc& A = G.AI;
        A.Triggers = {level_AIEntersVolume(0, "AtThePost", GLOBVERDICT_POST),
                      level_AIEntersVolume(1, "Nowhere", GLOBVERDICT_MISSING),
                      level_AITriggerWith(2, 1, "Rich", {level_AIKeyInt(2, "GoldAmount%d", -2147483647 - 1)}),
                      level_AITriggerWith(3, 19, "SecondOver", {level_AIKeyGuid(3, "Cinema%d", GLOBVERDICT_SECOND_CINEMA)})};
        A.Actions = {level_AIObjectAction(0, 14, "Poke", GLOBVERDICT_MISSING),
                     level_AIActionWith(1, 3, "Chat",
                                        {level_AIKeyGuid(1, "Action%dCharacterGuid", GLOBVERDICT_POST),
                                         level_AIKeyText(1, "Action%dConversationName", "Nobody Talks")}),
                     level_AIObjectAction(2, 14, "Later", GLOBVERDICT_POST, 3.4e38)};
        A.Links = {{false, 0, 0, {0, 1, 2, 3}, {0, 1, 2}}};
        level_conversation C;
        C.Name = "Greeting";
        C.Type = 1;
        C.Lines = {{"DX_HELLO", LEVEL_AI_PLAYER_GUID, 0.5}, {"DX_GOODBYE", GLOBVERDICT_MISSING, 0.5}};
        C.Pops = {{LEVEL_AI_PLAYER_GUID, GLOBVERDICT_MISSING, GLOBVERDICT_POST}};
        G.Conversations.Conversations = {C};
        level_fixture_layer Layer;
        Layer.Objects = {level_Globals(0x900, G)};
        EXPECT_TRUE(level_WriteExport(Globals, Layer));

        // The AI section's header announces 60 records for its 1 + 3 + 3 + 1.
        std::vector<u8> Image = dumkin_test::ReadFileBytes(Globals);
        tool_fields_file F;
        std::string Error;
        ASSERT_TRUE(tool_FieldsParse(Image.data(), Image.size(), F, Error)) << Error;
        for (tool_fields_header& H : F.Headers)
            if (F.Strings[H.Name] == "AIManager")
                H.Value = 60;
        ASSERT_TRUE(dumkin_test::WriteFileBytes(Globals, tool_FieldsBuild(F, false)));

        ASSERT_NO_FATAL_FAILURE(verdict_test::DialoguePackage((Folder / "Audio" / "DX_CH05_PC.audiopkg").string()));
    }
};
} // namespace

TEST(GlobalsVerdict, WhatTheLinksAndConversationsNameThatTheLevelLacks)
{
    globverdict_level L;
    ASSERT_NO_FATAL_FAILURE(L.Make());
    aimanager_ClearCreators();
    aitriggers_InstallLinkClasses();
    g_AIManager.Clear();
    g_ConversationMgr.Clear();
    conversation_SetEnv(nullptr); // no dialogue package known in this process: the tool's run reads it
    // The game: the globals record's import (the AI links and the
    // conversations behind it), then its checks once the level's objects are made.
    const verdict_test::game G = verdict_test::Game([&] {
        bin_in In;
        if (!In.OpenFile(L.Globals.c_str()))
            return false;
        while (In.ReadHeader())
            if (In.GetHeaderName() && q_stricmp(In.GetHeaderName(), "Globals") == 0)
                break;
        if (!In.ReadFields())
            return false;
        u64 Opening = 0;
        In.GetGuid("OpeningCinema", Opening);
        g_AIManager.OnImport(In);
        g_ConversationMgr.OnImport(In);
        globals_CheckReferences(Opening, "Ch05_Glintfall", globverdict_ObjectType);
        return true;
    });
    ASSERT_TRUE(G.bAccepted);
    std::string Log;
    for (const std::string& l : G.Lines)
        Log += l + "\n";
    for (const char* pLine :
         {"the section's header announces 60 records, its counts 9: the others are not read",
          "GoldAmount2 -2147483648 is below 0; kept as written, it holds as 0 does",
          "Action2ExecuteDelay 3.4e+38 is out of range, held to 1e+07",
          "trigger 1 ('Nowhere'): Volume1 names object 0000DEAD_0000BEEF, which the level lacks",
          "action 0 ('Poke'): Action0Trigger names object 0000DEAD_0000BEEF, which the level lacks",
          "action 1 ('Chat'): Action1ConversationName names conversation \"Nobody Talks\", which the level lacks",
          "the opening cinema names object 0000C1E5_00000009, which the level lacks: no cinema opens the level",
          "conversation 0 \"Greeting\": line 1's speaker names object 0000DEAD_0000BEEF, which the level lacks",
          "conversation 0 \"Greeting\": pop 0's volume names object 0000DEAD_0000BEEF, which the level lacks"})
        EXPECT_NE(Log.find(pLine), std::string::npos) << pLine << "\n" << Log;
    EXPECT_EQ(Log.find("AtThePost"), std::string::npos) << "a reference the level has is quiet";
    EXPECT_EQ(Log.find("SecondOver"), std::string::npos) << "a reference the level has is quiet";
    EXPECT_EQ(Log.find("ABCABCAB"), std::string::npos) << "the player is one of the level's objects: " << Log;

    // The tool: each line the game logged, in "ai check" (the AI links and
    // the opening cinema) or in "conversations check" (the conversations),
    // and the dialogue the chapter's package lacks, which it reads from the
    // level's folder as the game reads it from its data.
    const verdict_test::run Ai = verdict_test::Tool({"ai", "check", L.Globals});
    const verdict_test::run Conv = verdict_test::Tool({"conversations", "check", L.Globals});
    EXPECT_EQ(Ai.Status, 0) << Ai.Out;
    EXPECT_EQ(Conv.Status, 0) << Conv.Out;
    for (const std::string& l : G.Lines)
    {
        const std::string& Out = l.rfind("ConversationMgr::", 0) == 0 ? Conv.Out : Ai.Out;
        EXPECT_NE(Out.find(verdict_test::Reason(l)), std::string::npos) << l << "\n" << Out;
    }
    EXPECT_NE(Conv.Out.find("line 1 names dialogue \"DX_GOODBYE\", which DX_CH05_PC.audiopkg lacks"),
              std::string::npos)
        << Conv.Out;
    EXPECT_EQ(Conv.Out.find("DX_HELLO"), std::string::npos) << Conv.Out;
    // What the level holds is quiet in the tool too: the nav point, and the
    // second cinema, made as the level loader makes it (behind the first's
    // records), not missed by a walk of its table's block alone.
    for (const char* pQuiet : {"AtThePost", "SecondOver", "0000C1E5_00000002"})
    {
        EXPECT_EQ(Ai.Out.find(pQuiet), std::string::npos) << pQuiet << "\n" << Ai.Out;
        EXPECT_EQ(Conv.Out.find(pQuiet), std::string::npos) << pQuiet << "\n" << Conv.Out;
    }
}
