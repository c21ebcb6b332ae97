// The level of a layer export for the game's reference checks (see the header).
#include "tool_level_refs.h"

#include <filesystem>
#include <map>

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Bravik/Audio/audio_package.h"
#include "Quendle/Bravik/IOManager/io_path.h"
#include "Support/Characters/Globals/Globals.h"
#include "Support/ObjectCore/Cinema/Conversation.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "q_plus.h"
#include "tool_log.h"

namespace
{
namespace fs = std::filesystem;

// GUID -> type id of every object the level's layer exports hold.
std::map<u64, s32> s_ToolRefsObjects;

s32 toolrefs_ObjectType(guid G)
{
    const auto It = s_ToolRefsObjects.find(G);
    return It == s_ToolRefsObjects.end() ? -1 : It->second;
}

// Every ".export" of the folder, table by table: the records of a table named
// after an object type are objects of that type (as the level loader makes them).
void toolrefs_Scan(const fs::path& Folder)
{
    s_ToolRefsObjects.clear();
    std::error_code Ec;
    for (fs::directory_iterator It(Folder, Ec), End; !Ec && It != End; It.increment(Ec))
    {
        const std::string Ext = It->path().extension().string();
        if (q_stricmp(Ext.c_str(), ".export") != 0)
            continue;
        tool_log_capture Quiet; // the layer files' own lines belong to their own checks
        bin_in In;
        if (!In.OpenFile(It->path().string().c_str()))
            continue;
        while (In.ReadHeader())
        {
            const s32 Type = In.GetHeaderName() ? g_ObjMgr.GetTypeIdByName(In.GetHeaderName()) : 0;
            for (s32 r = 0; r < In.GetHeaderValue() && In.ReadFields(); r++)
            {
                char Text[BININ_STRING_SIZE];
                if (In.GetString("GUID", Text, sizeof(Text)))
                    s_ToolRefsObjects[guid_FromString(Text)] = Type;
            }
        }
    }
}

// The dialogue package's identifiers, read from "Audio" below the level's
// folder, Common or the data root (names in any letter case), as the game
// finds it; the package is judged by the game's package reader.
class toolrefs_conversation_env : public conversation_env
{
public:
    std::vector<fs::path> Roots;
    qbool GetDialogueIdentifiers(const char* pPackage, qarray<qstring>& Identifiers) override
    {
        const std::string Name = std::string("Audio/") + pPackage;
        for (const fs::path& Root : Roots)
        {
            char Path[2048];
            std::error_code Ec;
            if (!io_ResolvePath(Root.string().c_str(), Name.c_str(), false, Path, sizeof(Path), "conversations") ||
                !fs::is_regular_file(Path, Ec))
                continue;
            audio_package Package;
            if (!Package.Init(Path))
                return FALSE;
            for (s32 i = 0; i < Package.GetIdentifierCount(); i++)
                if (const audio_identifier* p = Package.GetIdentifier(i))
                    Identifiers.Append(qstring(p->pName));
            return TRUE;
        }
        return FALSE;
    }
};
} // namespace

void toolrefs_CheckGlobals(const char* pExportPath, u64 OpeningCinema, const char* pLevelName,
                           std::vector<std::string>& Lines)
{
    std::error_code Ec;
    const fs::path Level = fs::absolute(pExportPath, Ec).parent_path();
    toolrefs_Scan(Level);
    toolrefs_conversation_env Env;
    Env.Roots = {Level, Level.parent_path().parent_path() / "Common", Level.parent_path().parent_path()};
    conversation_env* pBefore = &conversation_Env();
    conversation_SetEnv(&Env);
    std::string Text;
    {
        tool_log_capture Log;
        globals_CheckReferences(OpeningCinema, pLevelName, toolrefs_ObjectType);
        Text = Log.Text();
    }
    conversation_SetEnv(pBefore);
    for (size_t At = 0, End; At < Text.size(); At = End + 1)
    {
        End = Text.find('\n', At);
        if (End == std::string::npos)
            End = Text.size();
        if (End > At)
            Lines.push_back(Text.substr(At, End - At));
    }
}
