// Fuzz target: a globals record's blocks (a binary field file whose first
// table is the globals record, the AI block and then the conversation block)
// through the conversation manager's import, then a start of the first
// conversation, of one chosen by the input and 200 logic steps on a world of
// a player and two characters whose voices play for a while; then every
// editor property path read and written back on what was read.
#include <cstddef>
#include <cstdint>

#include "Support/ObjectCore/Cinema/Conversation.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/ObjectCore/ObjectMgr/level_fuzz_input.h"

#include <map>
#include <string>

namespace
{
// Objects 1 to 3 exist (3 the player); voices play for a second.
class convfuzz_env : public conversation_env
{
public:
    std::map<s32, f32> Left;
    s32 Next = 0;
    qbool Exists(guid G) override { return G >= 1 && G <= 3 ? TRUE : FALSE; }
    vector3 GetPosition(guid G) override { return vector3(static_cast<f32>(G), 0, static_cast<f32>(G) * 2); }
    radian3 GetRotation(guid) override { return radian3(0, 0, 0); }
    void SetRotation(guid, const radian3&) override {}
    guid GetPlayerGuid() override { return 3; }
    void SendToTypes(obj_message&, const s32*, s32) override {}
    s32 Play(const char* pDialog) override
    {
        if (!pDialog || !pDialog[0])
            return 0;
        Left[++Next] = 1.0f;
        return Next;
    }
    qbool IsPlaying(s32 Voice) override { return Voice && Left.count(Voice) && Left[Voice] > 0.0f ? TRUE : FALSE; }
    void Tick(f32 dt)
    {
        for (auto& V : Left)
            V.second -= dt;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    if (Size > (1u << 18))
        return 0;
    bin_in In;
    if (!levelfuzz_OpenInput(In, pData, Size, LEVELFUZZ_MUTE))
        return 0;
    static convfuzz_env* s_pEnv = [] {
        auto* p = new convfuzz_env;
        conversation_SetEnv(p);
        return p;
    }();
    // Each input starts with no voice: the played voices of earlier inputs
    // would make every step of this one walk them all.
    s_pEnv->Left.clear();
    s_pEnv->Next = 0;
    g_ConversationMgr.Clear();
    if (In.ReadHeader() && In.ReadFields() && In.ReadHeader())
    {
        g_ConversationMgr.OnImport(In);
        const s32 n = static_cast<s32>(g_ConversationMgr.m_Conversations.size());
        if (n > 0)
        {
            g_ConversationMgr.Start(&g_ConversationMgr.m_Conversations[0]);
            for (s32 i = 0; i < 200; i++)
            {
                if (i == 37)
                    g_ConversationMgr.StartConversation(
                        g_ConversationMgr.m_Conversations[static_cast<size_t>(pData[0]) % static_cast<size_t>(n)].Name);
                s_pEnv->Tick(0.1f);
                g_ConversationMgr.OnAdvanceLogic(0.1f);
            }
        }
        // Every path the block can answer, read and written back.
        static const char* const s_Paths[] = {
            "Conversations\\ConversationCount", "Conversations\\Conversation 0\\Name",
            "Conversations\\Conversation 0\\Type", "Conversations\\Conversation 0\\DialogCount",
            "Conversations\\Conversation 0\\Dialog 0\\Dialog Name", "Conversations\\Conversation 0\\Dialog 0\\Speaker",
            "Conversations\\Conversation 0\\Dialog 0\\Delay", "Conversations\\Conversation 0\\CameraInfos",
            "Conversations\\Conversation 0\\Camera 0\\Camera Path", "Conversations\\Conversation 0\\Pop To Positions",
            "Conversations\\Conversation 0\\Pop Position 0\\Facing", "Conversations\\Conversation 0\\AnimInfos",
            "Conversations\\Conversation 0\\Anim 0\\Animation Name", "ConversationLists\\ConversationList 0\\Name",
            "ConversationLists\\ConversationList 0\\Conversation Name0", "DialogLists\\DialogList 0\\Dialog Name0"};
        for (const char* p : s_Paths)
        {
            const std::string Path = std::string("ConversationMgr\\") + p;
            prop_query Q;
            if (g_ConversationMgr.GetProperty(&Q, Path.c_str()))
                g_ConversationMgr.SetProperty(Path.c_str(), Q);
        }
    }
    g_ConversationMgr.Clear();
    In.CloseFile();
    return 0;
}
