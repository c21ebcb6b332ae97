// Fuzz target: the pain table file ("AI\PainTable.Info", typed text with
// "PainTable" sections of sixteen fields) through event_mgr::Init, then a
// lookup and an application of every name it listed and of a projectile's
// and an attack event's key, and Kill.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "Support/Base/Animation/AnimEvent.h"
#include "Support/Story/Cinematics/EventMgr.h"
#include "event_fuzz_start.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    if (Size > (1u << 18))
        return 0;
    const std::string& Root = eventfuzz_Start();
    FILE* f = std::fopen((Root + "/ai/paintable.info").c_str(), "wb");
    if (!f)
        return 0;
    if (Size)
        std::fwrite(pData, 1, Size, f);
    std::fclose(f);
    g_EventMgr.Kill();
    g_EventMgr.Init();
    const qarray<qstring>& Names = g_EventMgr.GetPainNameList();
    for (s32 i = 0; i < Names.GetCount() && i < 64; i++)
    {
        g_EventMgr.LookupPain(Names[i].Get(), 0);
        g_EventMgr.ApplyPainByName(Names[i].Get(), 0, vector3(0, 0, 0), 100.0f, -1, 0);
    }
    const vector3 At(0, 0, 0);
    for (s32 Type = -1; Type <= 30; Type += 7)
        g_EventMgr.GeneratePain(0, Type, &At, 50.0f, -1, 0);
    anim_event_data D;
    D.SetType("Pain");
    D.SetString(0, Names.GetCount() > 1 ? Names[1].Get() : "");
    anim_event E;
    E.SetData(D);
    g_EventMgr.HandlePainEvent(E, At, 0);
    g_EventMgr.Kill();
    return 0;
}
