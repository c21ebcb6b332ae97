// Fuzz target: the harbour level's gas native fed entries from the input
// (any bytes as names, any float bit patterns as times, NaN and infinities
// included), the level's emitter table built from them and then stepped with
// times from the input, and its saved state read back: every emitter name
// ends within its record, the table holds exactly the entries the script
// gave, and the lists are empty once the table is built.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/ObjectCore/CollisionMgr/PolyCache.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Story/Levels/Fennport/LevelFennport.h"
#include "Support/Story/Levels/Scripts/LevelTable.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "q_debug.h"
#include "q_memory.h"

namespace
{
struct gasfuzz_entry
{
    std::string Emitter, Effect;
    f32 Times[3];
};
std::vector<gasfuzz_entry> s_Entries;

struct gasfuzz_reader
{
    const std::uint8_t* p;
    size_t Left;
    std::uint8_t Byte() { return Left ? (Left--, *p++) : 0; }
    f32 Float()
    {
        std::uint32_t u = 0;
        for (s32 i = 0; i < 4; i++)
            u |= std::uint32_t(Byte()) << (8 * i);
        f32 f;
        std::memcpy(&f, &u, 4);
        return f;
    }
    std::string Text()
    {
        std::string s;
        for (s32 n = Byte() % 48; n > 0; n--)
            s += char(Byte());
        return s;
    }
};

void gasfuzz_Script(object*)
{
    for (const gasfuzz_entry& E : s_Entries)
        fennport_SetGasBurstParameters(E.Emitter.c_str(), E.Effect.c_str(), E.Times[0], E.Times[1], E.Times[2]);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    if (Size > 4096)
        return 0;
    static bool s_bStarted = [] {
        q_Init();
        q_DebugMsgMute(1);
        g_ObjMgr.Init();
        g_SpatialDBase.Init(2400.0f, 3200.0f, 2000.0f, 2000.0f, 600.0f, 600.0f, 360000.0f);
        g_PolyCache.Init();
        // The script object and two objects the input may name.
        const char* const Names[] = {"FennportGasPuzzle", "Vent", "Vent FX"};
        for (const char* pName : Names)
            if (object* p = g_ObjMgr.LockObjectEvenIfDeactivated(g_ObjMgr.CreateObject(RIGID_INSTANCE_TYPE, 0)))
            {
                p->SetObjectFlags(u16(p->GetObjectFlags() | OBJECT_FLAG_A_MARKER));
                p->SetName(pName);
            }
        std::atexit([] {
            g_ObjMgr.Kill();
            g_SpatialDBase.Kill();
        });
        return true;
    }();
    (void)s_bStarted;

    gasfuzz_reader R{pData, Size};
    s_Entries.clear();
    for (s32 n = R.Byte() % 8; n > 0; n--)
    {
        gasfuzz_entry E;
        E.Emitter = R.Text();
        E.Effect = R.Text();
        for (f32& t : E.Times)
            t = R.Float();
        s_Entries.push_back(E);
    }
    fennport_env Env = fennport_GetEnv();
    Env.GetPlayer = []() -> object* { return nullptr; };
    Env.RunGasScript = gasfuzz_Script;
    fennport_SetEnv(&Env);

    const level_row* pRow = level_FindRow("CH08_Fennport");
    LevelFennport Level(pRow);
    for (s32 i = 0; i < 4; i++)
        Level.Advance(R.Float());
    if (Level.AreEmittersBuilt())
    {
        if (Level.GetEmitters().GetCount() != s32(s_Entries.size()))
            std::abort();
        for (s32 j = 0; j < Level.GetEmitters().GetCount(); j++)
            if (std::memchr(Level.GetEmitters()[j].Name, 0, FENNPORT_NAME) == nullptr)
                std::abort();
        s32 Counts[5];
        fennport_GetGasListCounts(Counts);
        for (s32 c : Counts)
            if (c != 0)
                std::abort();
    }
    else if (!s_Entries.empty())
        std::abort();

    bitstream Out;
    Out.Init(256);
    Level.Save(Out);
    LevelFennport Back(pRow);
    bitstream In;
    In.Init(Out.GetDataPtr(), Out.GetNBytesUsed());
    Back.Load(In);
    if (Back.GetOrderCount() < 0 || Back.GetOrderCount() > FENNPORT_ORDER)
        std::abort();
    fennport_SetEnv(nullptr);
    return 0;
}
