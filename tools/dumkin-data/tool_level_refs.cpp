// The level of a layer export for the game's reference checks (see the header).
#include "tool_level_refs.h"

#include <filesystem>

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Bravik/Audio/audio_package.h"
#include "Quendle/Bravik/IOManager/io_path.h"
#include "Support/Characters/Globals/Globals.h"
#include "Support/ObjectCore/Cinema/Conversation.h"
#include "Support/ObjectCore/ObjectMgr/LayerFiles.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/World/AIManager/AIManager.h"
#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "Support/Story/Cinematics/CinemaEnv.h"
#include "Support/Story/Levels/Scripts/LevelTable.h"
#include "q_plus.h"
#include "tool_level_world.h"
#include "tool_log.h"

namespace
{
namespace fs = std::filesystem;

// The type id of an object of the loaded level, active or not; -1 when none
// has that GUID (as the level loader answers it).
s32 toolrefs_ObjectType(guid G)
{
    object* p = g_ObjMgr.LockObjectEvenIfDeactivated(G);
    return p ? p->GetType() : -1;
}

// Every object of the level's layers ("AllUsedLayers.txt", each layer's
// export found through the roots, the level folder first), made as the level
// loader makes them and left deactivated. Their lines are not this check's.
void toolrefs_LoadObjects(const fs::path& Level)
{
    tool_log_capture Quiet;
    qarray<qstring> Names;
    qstring Path;
    const std::string Root = Level.string() + "/";
    if (layer_ReadList(LAYER_LEVEL_LIST, Root.c_str(), Names, Path) != LAYER_LIST_READ)
        return;
    for (s32 i = 0; i < Names.GetCount(); i++)
    {
        qstring Export;
        bin_in In;
        if (!q_IsSafeName(Names[i].Get()) ||
            !layer_FindFile(qstring(qfs("%s.export", Names[i].Get()).Get()).Get(), Export, Root.c_str()) ||
            !In.OpenFile(Export.Get()))
            continue;
        layer_import_hooks Hooks;
        Hooks.pMade = [](object* p, void*) { p->OnObjectDeactivate(); };
        layer_ImportObjects(In, Hooks);
    }
}

// The globals record's blocks of the checked file again (the level's own
// globals object read its own): the AI links and the conversations checked
// are the file's.
void toolrefs_ImportGlobals(const char* pExportPath)
{
    tool_log_capture Quiet;
    g_AIManager.Clear();
    g_ConversationMgr.Clear();
    bin_in In;
    if (!In.OpenFile(pExportPath))
        return;
    while (In.ReadHeader())
        if (In.GetHeaderName() && q_stricmp(In.GetHeaderName(), "Globals") == 0 && In.GetHeaderValue() > 0)
        {
            if (In.ReadFields())
            {
                g_AIManager.OnImport(In);
                g_ConversationMgr.OnImport(In);
            }
            return;
        }
}

// The dialogue package's identifiers, read from "Audio" below the level's
// folder, Common or the data root (names in any letter case, the roots' own
// too: the sample's Common is "common"), as the game finds it; the package
// is judged by the game's package reader.
class toolrefs_conversation_env : public conversation_env
{
public:
    std::vector<fs::path> Roots;
    qbool GetDialogueIdentifiers(const char* pPackage, qarray<qstring>& Identifiers) override
    {
        for (const fs::path& Root : Roots)
        {
            char Path[2048];
            std::error_code Ec;
            const std::string Name = (Root / "Audio" / pPackage).string();
            if (!io_ResolvePath("", Name.c_str(), false, Path, sizeof(Path), "conversations") ||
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
    conversation_env* pBefore = &conversation_Env();
    std::string Text;
    {
        tool_level_world World(pExportPath);
        const fs::path& Level = World.GetLevelFolder();
        cinema_InstallBehaviour();
        toolrefs_LoadObjects(Level);
        toolrefs_ImportGlobals(pExportPath);
        toolrefs_conversation_env Env;
        Env.Roots = {Level, World.GetRoot() / "Common", World.GetRoot()};
        conversation_SetEnv(&Env);
        conversation_SetLevelPackages(level_DialoguePackages);
        {
            tool_log_capture Log;
            globals_CheckReferences(OpeningCinema, pLevelName, toolrefs_ObjectType);
            Text = Log.Text();
        }
        conversation_SetEnv(pBefore);
    }
    for (size_t At = 0, End; At < Text.size(); At = End + 1)
    {
        End = Text.find('\n', At);
        if (End == std::string::npos)
            End = Text.size();
        if (End > At)
            Lines.push_back(Text.substr(At, End - At));
    }
}
