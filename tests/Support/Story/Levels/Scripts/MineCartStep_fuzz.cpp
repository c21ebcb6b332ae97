// Fuzz target: the mine cart ride on the generated track, stepped by the
// input: each record gives a step time (any 32-bit float: negative, tiny,
// huge, infinite and not-a-number ones included), a number of steps and what
// the rider does before them (start at an entry, set off, swing, set a
// switch, get off). After every step the cart's frame, speed factor and
// place stay finite, the frame stays inside its section, and within one
// section the cart never runs backwards.
#include <cmath>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/Characters/Level/Level.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Story/Levels/Scripts/MineCartRide.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "minecart_track.h"
#include "q_debug.h"
#include "q_memory.h"

namespace
{
s64 mcfuzz_Clock()
{
    static s64 s_Now = 978328800;
    return ++s_Now;
}
qbool mcfuzz_NoKey(s32) { return FALSE; }
u32 mcfuzz_Play(const char*) { return 0; }

mine_cart_ride* s_pRide = nullptr;

// The managers' objects of one input: a fresh object manager and spatial
// database holding the ride's cart alone (the ride's sparks of the last input go with them).
bool mcfuzz_Objects()
{
    if (s_pRide)
        s_pRide->Kill();
    g_ObjMgr.Kill();
    g_SpatialDBase.Kill();
    g_ObjMgr.Init();
    g_SpatialDBase.Init(2400.0f, 3200.0f, 2000.0f, 2000.0f, 600.0f, 600.0f, 360000.0f);
    const guid Cart = g_ObjMgr.CreateObject(RIGID_INSTANCE_TYPE, 0);
    object* p = g_ObjMgr.LockObjectEvenIfDeactivated(Cart);
    if (!p)
        return false;
    p->SetObjectFlags(u16(p->GetObjectFlags() | OBJECT_FLAG_A_MARKER));
    p->SetName("WembleMinecart-001");
    p->OnObjectActivate();
    return true;
}

void mcfuzz_End()
{
    if (s_pRide)
        s_pRide->Kill();
    delete s_pRide;
    s_pRide = nullptr;
    g_ObjMgr.Kill();
    g_SpatialDBase.Kill();
    g_RscMgr.Kill();
}

// The world once: the track, loaded from a scratch root (removed again: the
// resource manager keeps the group), the ride; the managers close at exit.
bool mcfuzz_World()
{
    q_Init();
    q_DebugMsgMute(1);
    char Dir[] = "/tmp/minecart-fuzz-XXXXXX";
    if (!mkdtemp(Dir))
        return false;
    const std::string Root = Dir;
    mkdir((Root + "/minecartride").c_str(), 0755);
    std::vector<u8> Bytes;
    std::string Error;
    if (!mctrack_Write(Bytes, Error))
        return false;
    FILE* f = std::fopen((Root + "/minecartride/minecartrideanims.charanim").c_str(), "wb");
    if (!f)
        return false;
    const bool bWritten = std::fwrite(Bytes.data(), 1, Bytes.size(), f) == Bytes.size();
    std::fclose(f);
    if (!bWritten)
        return false;
    g_RscMgr.Init();
    g_RscMgr.SetRootPath(Root.c_str(), 0);
    const bool bLoaded = g_RscMgr.Load("MineCartRide/MineCartRideAnims.charanim");
    std::remove((Root + "/minecartride/minecartrideanims.charanim").c_str());
    rmdir((Root + "/minecartride").c_str());
    rmdir(Root.c_str());
    if (!bLoaded)
        return false;
    guid_SetTimeSourceForTests(mcfuzz_Clock);
    guid_Init();
    level_GetServices().Play = mcfuzz_Play;
    s_pRide = new mine_cart_ride;
    std::atexit(mcfuzz_End);
    return true;
}

f32 mcfuzz_Float(const std::uint8_t* p)
{
    f32 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    static const bool s_bWorld = mcfuzz_World();
    if (!s_bWorld || !mcfuzz_Objects())
        std::abort();
    mine_cart_ride& s_Ride = *s_pRide;
    s_Ride.ResetForTests();
    s_Ride.SetKeyQuery(mcfuzz_NoKey);
    s_Ride.Init();
    if (!s_Ride.IsInitialised())
        std::abort();
    // Records of 6 bytes: the step time, the step count, the rider's action.
    s32 Steps = 0;
    for (size_t At = 0; At + 6 <= Size && Steps < 4000; At += 6)
    {
        const f32 Dt = mcfuzz_Float(pData + At);
        const s32 Count = 1 + pData[At + 4] % 64;
        const std::uint8_t Act = pData[At + 5];
        switch (Act % 8)
        {
        case 0: s_Ride.Start(Act / 8 % 4); break;
        case 1: s_Ride.StartMoving(); break;
        case 2: s_Ride.StartSwing(); break;
        case 3: s_Ride.SetSwitch(Act / 8 % MINECART_SWITCHES, Act / 64 % 2); break;
        case 4: s_Ride.Reset(); break;
        default: break;
        }
        for (s32 i = 0; i < Count && Steps < 4000; i++, Steps++)
        {
            const s32 Section = s_Ride.GetSection();
            const f32 Before = s_Ride.GetFrame();
            s_Ride.OnAdvanceLogic(Dt);
            const f32 Frame = s_Ride.GetFrame();
            const vector3 P = s_Ride.GetCartPosition();
            if (!std::isfinite(Frame) || Frame < 0.0f || !std::isfinite(s_Ride.GetSpeedScale()) ||
                !std::isfinite(P.x) || !std::isfinite(P.y) || !std::isfinite(P.z))
                std::abort();
            const vector3 End = mctrack_SectionEnd(s_Ride.GetSection()), Start = mctrack_SectionStart(s_Ride.GetSection());
            // Inside the section: no farther from either end than the ends are apart (plus the curve's bulge).
            if ((P - Start).Length() > 4.0f * (End - Start).Length() + 5000.0f)
                std::abort();
            if (s_Ride.GetSection() == Section && Frame < Before - 1e-3f)
                std::abort();
        }
    }
    return 0;
}
