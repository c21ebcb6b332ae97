// dumkin-data npc: "check" runs every NPC record of a layer export through the
// game's own NPC import with the generic and the creatures' behaviour states, reading the
// creature files from the data folder the export lies in (Levels/<level>/,
// with Common/ and the data root beside it, names in any letter case as the
// game finds them). It prints a line for each count or value the import held back
// and for every other line the import logs (a value its reader did not take,
// a string it cut), for each object reference of an NPC's records to an object the file does not
// hold, for each animation type a state of the NPC plays that its creature
// lacks, and for each pain key its attacks make (its animations' pain and
// projectile events, the projectiles its states launch) that the pain table
// "common/AI/PainTable.Info" lacks: such a hit would deal the table's default
// instead (5000). A record the import refuses (one that does not fit the
// file, or an NPC without its three controller records) makes the exit 1.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Bravik/IOManager/io_path.h"
#include "Support/NPC/AI/AIState.h"
#include "Support/NPC/AI/CreatureStates.h"
#include "Support/NPC/AI/Bosses/BossStates.h"
#include "Support/NPC/AI/Bosses/VarnoxRegister.h"
#include "Support/NPC/AI/GenericStates.h"
#include "Support/NPC/AI/NPCAnimInfo.h"
#include "Support/NPC/AI/NPCAnimSet.h"
#include "Support/NPC/AI/PhysController.h"
#include "Support/NPC/AI/StateController.h"
#include "Support/Base/Animation/AnimEvent.h"
#include "Support/Base/Animation/AnimGroup.h"
#include "Support/Story/Cinematics/EventMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/World/Projectiles/Projectile.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "q_file.h"
#include "tool_args.h"
#include "tool_command.h"
#include "tool_level_world.h"
#include "tool_log.h"

namespace
{
namespace fs = std::filesystem;

// One NPC's records as the file holds them: its name, and the object
// references ("name:g" fields) of its own record and its controllers'.
struct npccmd_npc
{
    std::string Name;
    u64 Guid = 0; // its record's "GUID"
    std::vector<std::pair<std::string, u64>> References;
};

// What a first walk over the file finds: every object's GUID and each NPC's references.
struct npccmd_scan
{
    std::set<u64> Objects;
    std::vector<npccmd_npc> Npcs;
};

// "HHHHHHHH_LLLLLLLL" as the level writes object GUIDs; false for another text.
bool npccmd_ParseGuid(const char* pText, u64& Out)
{
    unsigned Hi = 0, Lo = 0;
    char Tail = 0;
    if (std::sscanf(pText, "%8x_%8x%c", &Hi, &Lo, &Tail) != 2)
        return false;
    Out = (static_cast<u64>(Hi) << 32) | Lo;
    return true;
}

void npccmd_Scan(const char* pPath, npccmd_scan& Scan)
{
    bin_in In;
    if (!In.OpenFile(pPath))
        return;
    npccmd_npc* pNpc = nullptr;
    while (In.ReadHeader())
    {
        const std::string Header = In.GetHeaderName();
        // An NPC's own records lie in its "NPC" table (and, after the first,
        // behind the previous NPC's controller records); its controllers'
        // records follow it.
        const bool bController =
            Header == "PhysController" || Header == "StateController" || Header == "SenseController";
        for (s32 r = 0; In.ReadFields(); r++)
        {
            if (In.GetFieldCount() == 0)
                break;
            bool bNpcRecord = false;
            u64 RecordGuid = 0;
            for (s32 f = 0; f < In.GetFieldCount(); f++)
            {
                const std::string Text = In.GetFieldText(f);
                if (Text.rfind("CreatureType:", 0) == 0 || Text.rfind("creaturetype:", 0) == 0)
                    bNpcRecord = true;
                if (Text.size() > 2 && (Text.compare(Text.size() - 2, 2, ":s") == 0) &&
                    (Text == "GUID:s" || Text == "guid:s"))
                {
                    char Buf[BININ_STRING_SIZE];
                    u64 G = 0;
                    if (In.GetString("GUID", Buf, sizeof(Buf)) && npccmd_ParseGuid(Buf, G))
                    {
                        Scan.Objects.insert(G);
                        RecordGuid = G;
                    }
                }
            }
            if (bNpcRecord)
            {
                Scan.Npcs.push_back({});
                pNpc = &Scan.Npcs.back();
                pNpc->Guid = RecordGuid;
                char Buf[BININ_STRING_SIZE] = {};
                if (In.GetString("Name", Buf, sizeof(Buf)))
                    pNpc->Name = Buf;
            }
            else if (!bController && !(Header == "NPC"))
                pNpc = nullptr;
            if (!pNpc)
                continue;
            for (s32 f = 0; f < In.GetFieldCount(); f++)
            {
                const std::string Text = In.GetFieldText(f);
                const size_t Colon = Text.find(':');
                if (Colon == std::string::npos || Text.substr(Colon + 1) != "g" || In.GetFieldSize(f) < 8)
                    continue;
                u64 G = 0;
                if (In.GetGuid(Text.substr(0, Colon).c_str(), G) && G != 0)
                    pNpc->References.push_back({Text.substr(0, Colon), G});
            }
        }
    }
}


// Every line the import logged: counts and values it held back (within
// their ranges, cut or negative) as such, any other (a value its reader did
// not take, a string it cut) as the reader's warning. The refusal of a
// record without its controllers is the caller's.
void npccmd_ImportLines(const std::string& Log, const std::string& Who, const char* pFile)
{
    size_t Start = 0;
    while (Start < Log.size())
    {
        size_t End = Log.find('\n', Start);
        if (End == std::string::npos)
            End = Log.size();
        const std::string Line = Log.substr(Start, End - Start);
        Start = End + 1;
        if (Line.empty() || Line.find("lacks its record") != std::string::npos)
            continue;
        const std::string Reason = tool_LogReason(Line);
        if (Line.find(" is outside ") != std::string::npos && Line.find(", held to ") != std::string::npos)
            std::printf("%s: npc %s: a value held back: %s\n", pFile, Who.c_str(), Reason.c_str());
        else if (!tool_IsFieldValueLine(Line) &&
                 (Line.find(" cut to ") != std::string::npos || Line.find(" held to ") != std::string::npos ||
                  Line.find(" is negative") != std::string::npos))
            std::printf("%s: npc %s: a count held back: %s\n", pFile, Who.c_str(), Reason.c_str());
        else
            std::printf("%s: npc %s: the game's reader warns: %s\n", pFile, Who.c_str(), Reason.c_str());
    }
}

// The pain keys the NPC's attacks make that the pain table lacks: those of
// the pain and projectile events of every animation its list names, and of
// the projectiles its states launch themselves. Each key is named once.
void npccmd_PainKeys(NPCObject* p, StateController* pSC, const char* pFile, const std::string& Who)
{
    std::set<std::string> Named;
    auto Check = [&](const std::string& Key, const std::string& From) {
        if (Key.empty() || g_EventMgr.FindPainEntry(Key.c_str()) || !Named.insert(Key).second)
            return;
        std::printf("%s: npc %s: %s deals the pain \"%s\", which the pain table lacks\n", pFile, Who.c_str(),
                    From.c_str(), Key.c_str());
    };
    const anim_group* pGroup = p->GetAnimGroup();
    const s32 Type = p->GetCreatureType();
    for (s32 i = 0; pGroup && i < NPCAnimRegistry::GetAnimCount(Type); i++)
    {
        const NPCAnimInfo* pInfo = NPCAnimRegistry::GetAnimByIndex(Type, i);
        const anim_info* pAnim = pInfo ? pGroup->GetAnim(pGroup->GetAnimIndex(pInfo->m_Name)) : nullptr;
        for (s32 e = 0; pAnim && e < pAnim->nEvents; e++)
        {
            const anim_event* pEvent = pGroup->GetEvent(pAnim->iEvent + e);
            if (!pEvent || pEvent->GetStringCount() < 1)
                continue;
            const std::string From = std::string("animation \"") + pInfo->m_Name + "\"";
            const s32 Kind = g_EventMgr.GetEventType(*pEvent);
            if (Kind == EVENT_TYPE_PAIN)
                Check(g_EventMgr.BuildPainEventKey(*pEvent, p->GetGuid(), nullptr), From);
            else if (Kind == EVENT_TYPE_PROJECTILE && Projectile::FindType(pEvent->GetString(0)) >= 0)
                Check(g_EventMgr.BuildProjectileKey(p->GetGuid(), Projectile::FindType(pEvent->GetString(0))), From);
        }
    }
    for (s32 s = 0; pSC && s < pSC->GetStateCount(); s++)
    {
        const char* pState = pSC->GetState(s)->GetName().Get();
        const s32* pTypes = nullptr;
        const s32 n = aistate_GetBossProjectiles(pState, &pTypes);
        for (s32 t = 0; t < n; t++)
            Check(g_EventMgr.BuildProjectileKey(p->GetGuid(), pTypes[t]), std::string("state ") + pState);
    }
}

int npccmd_Check(int argc, char** argv)
{
    if (argc != 1 || argv[0][0] == '-')
        return tool_Usage("npc", "check");
    const char* pFile = argv[0];
    if (!tool_CheckInput("npc", pFile))
        return 1;
    npccmd_scan Scan;
    npccmd_Scan(pFile, Scan);

    tool_level_world World(pFile);
    bin_in In;
    if (!In.OpenFile(pFile))
    {
        std::printf("%s: the game's reader refuses it: %s\n", pFile, In.GetLastError());
        return 1;
    }
    s32 Npcs = 0, Refused = 0;
    while (In.ReadHeader())
    {
        if (std::strcmp(In.GetHeaderName(), "NPC") != 0)
            continue;
        const s32 Count = In.GetHeaderValue();
        for (s32 i = 0; i < Count; i++)
        {
            // The first record of the table, then each behind the last NPC's controller records.
            if (!In.ReadFields())
            {
                std::printf("%s: npc record %d: the game's reader refuses it: %s\n", pFile, i,
                            In.GetLastError()[0] ? In.GetLastError() : "it does not fit the file");
                Refused++;
                break;
            }
            // The scan met the NPCs in the same order. The NPC gets its
            // record's GUID, as in the game (its lines name it by that when
            // its record names it not).
            const npccmd_npc* pScanned = static_cast<size_t>(Npcs) < Scan.Npcs.size() ? &Scan.Npcs[Npcs] : nullptr;
            guid g = pScanned && pScanned->Guid ? g_ObjMgr.CreateObject(NPC_TYPE_ID, pScanned->Guid) : 0;
            if (!g)
                g = g_ObjMgr.CreateObject(NPC_TYPE_ID, 0x0000F00000000000ull + static_cast<u64>(Npcs) + 1);
            NPCObject* p = dynamic_cast<NPCObject*>(g_ObjMgr.LockObjectEvenIfDeactivated(g));
            if (!p)
                break;
            std::string Log;
            {
                tool_log_capture Capture;
                p->OnImport(In);
                p->PostLoad();
                Log = Capture.Text();
            }
            // The NPC as the game's lines name it, less their "NPC ".
            const std::string Who = std::string(p->GetLoadName()).substr(4);
            Npcs++;
            if (Log.find("lacks its record") != std::string::npos)
            {
                std::printf("%s: npc %s: the game's import refuses it: %s\n", pFile, Who.c_str(),
                            tool_LogReason(Log.substr(0, Log.find('\n', Log.find("lacks its record")))).c_str());
                Refused++;
            }
            npccmd_ImportLines(Log, Who, pFile);
            // References to objects the file does not hold.
            for (size_t r = 0; pScanned && r < pScanned->References.size(); r++)
            {
                const auto& R = pScanned->References[r];
                if (!Scan.Objects.count(R.second))
                    std::printf("%s: npc %s: %s names object %08X_%08X, which the file does not hold\n", pFile,
                                Who.c_str(), R.first.c_str(), static_cast<unsigned>(R.second >> 32),
                                static_cast<unsigned>(R.second & 0xFFFFFFFFu));
            }
            // Animation types its states play that the creature lacks.
            StateController* pSC = p->GetStateController();
            PhysController* pPhys = p->GetPhysController();
            std::string States;
            for (s32 s = 0; pSC && s < pSC->GetStateCount(); s++)
            {
                const char* pState = pSC->GetState(s)->GetName().Get();
                States += std::string(" ") + pState;
                const s32* pTypes = nullptr;
                const s32 n = aistate_GetPlayedAnimTypes(pState, &pTypes);
                for (s32 t = 0; t < n && pPhys; t++)
                    if (!pPhys->GetAnimInfoFromType(pTypes[t], 1, NPCANIM_MODE_ANY))
                        std::printf("%s: npc %s: state %s plays %s, which its creature lacks\n", pFile, Who.c_str(),
                                    pState, npcanim_GetTypeName(pTypes[t]));
                // The creatures' and the bosses' states: their types, and the animations they name.
                aistate_played_anims Own;
                if (!aistate_GetCreatureAnims(pState, Own))
                    aistate_GetBossAnims(pState, Own);
                for (s32 t = 0; t < Own.TypeCount && pPhys; t++)
                    if (!pPhys->GetAnimInfoFromType(Own.pTypes[t], 1, NPCANIM_MODE_ANY))
                        std::printf("%s: npc %s: state %s plays %s, which its creature lacks\n", pFile, Who.c_str(),
                                    pState, npcanim_GetTypeName(Own.pTypes[t]));
                for (s32 t = 0; t < Own.NameCount && pPhys; t++)
                    if (!pPhys->GetAnimInfoFromName(Own.pNames[t]))
                        std::printf("%s: npc %s: state %s plays \"%s\", which its creature lacks\n", pFile,
                                    Who.c_str(), pState, Own.pNames[t]);
            }
            npccmd_PainKeys(p, pSC, pFile, Who);
            std::printf("%s: npc %s (%s): states%s\n", pFile, Who.c_str(), GetCreatureTypeName(p->GetCreatureType()),
                        States.empty() ? " none" : States.c_str());
        }
    }
    std::printf("%s: %d npc records, %d refused\n", pFile, Npcs, Refused);
    return Refused ? 1 : 0;
}

tool_command s_NpcCheck("npc", "check", "FILE",
                        "run each NPC record of a layer export through the game's import with the generic states; "
                        "print held-back counts and values, references to objects the file lacks, animation types "
                        "the creature lacks and pain keys its attacks make that the pain table lacks (exit 1 on a "
                        "refused record)",
                        npccmd_Check);
} // namespace
