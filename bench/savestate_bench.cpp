// Save states of 10,000 stand-in objects (five saved properties each beside
// the base ones: position, rotation and three flags): capture into the bit
// stream and restore from it, in objects per millisecond. Reference in the
// same run: the same values copied straight out of the objects into a byte
// vector and back, without the property protocol or the bit stream.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "bench_check.h"
#include "Support/Screens/SaveMgr/SaveMgr.h"
#include "q_debug.h"
#include "q_plus.h"
#include "Quendle/Auxiliary/Parsing/bitpacker.h"

namespace
{
constexpr s32 SAVEBENCH_OBJECTS = 10000;

class savebench_thing : public object
{
public:
    void EnumerateProperties(prop_enum& List) override
    {
        object::EnumerateProperties(List);
        List.AddInt("Health", PROP_FLAG_SAVED, 0, 1000);
        List.AddFloat("Speed", PROP_FLAG_SAVED, 0.0f, 100.0f);
        List.AddBool("Open", PROP_FLAG_SAVED);
        List.AddColor("Tint", PROP_FLAG_SAVED);
        List.AddObjectRef("Target", 0, 0, PROP_FLAG_SAVED, 0);
    }
    qbool SetProperty(const char* pName, const prop_query& Q) override
    {
        if (!q_strcmp(pName, "Health"))
            m_Health = Q.Data.Int;
        else if (!q_strcmp(pName, "Speed"))
            m_Speed = Q.Data.Float;
        else if (!q_strcmp(pName, "Open"))
            m_bOpen = Q.Data.Bool;
        else if (!q_strcmp(pName, "Tint"))
            m_Tint = Q.Data.Color;
        else if (!q_strcmp(pName, "Target"))
            m_Target = Q.Data.Guid;
        else
            return object::SetProperty(pName, Q);
        return TRUE;
    }
    qbool GetProperty(prop_query* pOut, const char* pName) override
    {
        if (!q_strcmp(pName, "Health"))
            pOut->SetInt(m_Health);
        else if (!q_strcmp(pName, "Speed"))
            pOut->SetFloat(m_Speed);
        else if (!q_strcmp(pName, "Open"))
            pOut->SetBool(m_bOpen);
        else if (!q_strcmp(pName, "Tint"))
            pOut->SetColor(m_Tint);
        else if (!q_strcmp(pName, "Target"))
            pOut->SetGuid(m_Target);
        else
            return object::GetProperty(pOut, pName);
        return TRUE;
    }

    s32 m_Health = 0;
    f32 m_Speed = 0.0f;
    qbool m_bOpen = FALSE;
    qcolor m_Tint{0u};
    guid m_Target = 0;
};
OBJECT_DESC(s_SaveBenchThingDesc, 2, "SaveBenchThing", savebench_thing, 0x1, FALSE);

void savebench_Quiet(const char*) {}

std::vector<guid>& savebench_Setup()
{
    static std::vector<guid> s_Guids;
    if (!s_Guids.empty())
        return s_Guids;
    q_SetDebugSink(savebench_Quiet);
    g_ObjMgr.Init();
    guid_Init();
    prop_query Save;
    Save.SetBool(TRUE);
    for (s32 i = 0; i < SAVEBENCH_OBJECTS; i++)
    {
        // Placed by level data, so a restore updates them in place; GUIDs of
        // their own (the generator hands out only 1,023 a second).
        const guid G = g_ObjMgr.CreateObject(2, 0x0000500000000001ull + static_cast<u64>(i), TRUE);
        savebench_thing* p = static_cast<savebench_thing*>(g_ObjMgr.LockObject(G));
        p->SetProperty("SAVE", Save);
        p->m_Health = i % 1000;
        p->m_Speed = static_cast<f32>(i) * 0.25f;
        p->m_bOpen = (i & 1) ? TRUE : FALSE;
        p->m_Tint = qcolor(static_cast<u8>(i), 20, 30, 255);
        p->m_Target = G;
        p->Move(vector3(static_cast<f32>(i), 0.0f, -static_cast<f32>(i)), TRUE);
        s_Guids.push_back(G);
    }
    return s_Guids;
}

void savebench_Rate(benchmark::State& State)
{
    // Shown per second ("k/s" = objects per millisecond).
    State.counters["objects"] = benchmark::Counter(
        static_cast<f64>(SAVEBENCH_OBJECTS) * static_cast<f64>(State.iterations()), benchmark::Counter::kIsRate);
}

void BM_SaveStateCapture(benchmark::State& State)
{
    savebench_Setup();
    for (auto _ : State)
    {
        g_SaveMgr.SaveState();
        benchmark::DoNotOptimize(g_SaveMgr.GetStream().GetNBytesUsed());
    }
    State.counters["stream_bytes"] = g_SaveMgr.GetStream().GetNBytesUsed();
    savebench_Rate(State);
}
BENCHMARK(BM_SaveStateCapture)->Unit(benchmark::kMillisecond);

void BM_SaveStateRestore(benchmark::State& State)
{
    savebench_Setup();
    g_SaveMgr.SaveState();
    for (auto _ : State)
        benchmark::DoNotOptimize(g_SaveMgr.RestoreState());
    savebench_Rate(State);
}
BENCHMARK(BM_SaveStateRestore)->Unit(benchmark::kMillisecond);

// Reference: the same values straight out of the objects and back.
void savebench_ReferenceCopy(const std::vector<guid>& Guids, std::vector<u8>& Bytes)
{
        Bytes.clear();
        for (guid G : Guids)
        {
            savebench_thing* p = static_cast<savebench_thing*>(g_ObjMgr.LockObjectEvenIfDeactivated(G));
            u8 Rec[8 + 12 + 12 + 4 + 4 + 4 + 4 + 8];
            u8* w = Rec;
            auto Put = [&w](const void* pSrc, size_t n) {
                std::memcpy(w, pSrc, n);
                w += n;
            };
            Put(&G, 8);
            Put(&p->GetPosition(), 12);
            Put(&p->GetRotation(), 12);
            Put(&p->m_Health, 4);
            Put(&p->m_Speed, 4);
            Put(&p->m_bOpen, 4);
            Put(&p->m_Tint, 4);
            Put(&p->m_Target, 8);
            Bytes.insert(Bytes.end(), Rec, w);
        }
        size_t r = 0;
        for (guid G : Guids)
        {
            savebench_thing* p = static_cast<savebench_thing*>(g_ObjMgr.LockObjectEvenIfDeactivated(G));
            r += 8 + 24;
            std::memcpy(&p->m_Health, &Bytes[r], 4);
            std::memcpy(&p->m_Speed, &Bytes[r + 4], 4);
            std::memcpy(&p->m_bOpen, &Bytes[r + 8], 4);
            std::memcpy(&p->m_Tint, &Bytes[r + 12], 4);
            std::memcpy(&p->m_Target, &Bytes[r + 16], 8);
            r += 24;
        }
}

// The work a capture cannot leave out, alone: for each saved object in slot
// order its GUID, type and template number (all share template 0), then for
// each property its saved-only listing marks as saved, GetProperty under the
// listed name and the value in its kind's encoding, through the same packer.
// What the capture does beside it is left out: matching the listing against
// the templates, the name table, the list of objects to recreate, the byte
// counts per kind and a fresh query per value. Its bytes are the start of the
// capture's stream. False on a kind the stand-in does not list.
bool savebench_ProtocolFloor(bitstream& BS, prop_enum& List)
{
    BS.Kill();
    BS.Init(SAVE_STREAM_BYTES);
    BS.RefuseNonFinite();
    guid_SaveState(BS);
    prop_SetSavedOnly(TRUE);
    bool bKnown = true;
    {
        bitstream_packer Out(BS);
        prop_query Q;
        for (s32 Slot = 0; Slot < g_ObjMgr.GetSlotCapacity(); Slot++)
        {
            object* p = g_ObjMgr.GetObjectBySlot(Slot, FALSE);
            if (!p || !p->IsSaved())
                continue;
            List.Clear();
            p->EnumerateProperties(List);
            Out.WriteU64(p->GetGuid(), 64);
            Out.WriteVariableLenU32(static_cast<u32>(p->GetType()));
            Out.WriteVariableLenU32(0);
            for (s32 e = 0; e < List.GetCount(); e++)
            {
                const prop_enum_entry& E = List[e];
                if (!(E.Flags & PROP_FLAG_SAVED))
                    continue;
                p->GetProperty(&Q, E.pStaticName ? E.pStaticName : E.Name);
                switch (E.Kind)
                {
                case PROP_TYPE_INT:
                    Out.WriteVariableLenU32(static_cast<u32>(Q.Data.Int));
                    break;
                case PROP_TYPE_FLOAT:
                    Out.WriteVariableLenF32(Q.Data.Float);
                    break;
                case PROP_TYPE_BOOL:
                    Out.WriteFlag(Q.Data.Bool);
                    break;
                case PROP_TYPE_VECTOR3:
                    Out.WriteVector(Q.Data.Vector);
                    break;
                case PROP_TYPE_ROTATION:
                    Out.WriteRadian3(Q.Data.Rotation);
                    break;
                case PROP_TYPE_OBJECT_REF:
                    Out.WriteU64(Q.Data.Guid, 64);
                    break;
                case PROP_TYPE_COLOR:
                    Out.WriteColor(Q.Data.Color);
                    break;
                default:
                    bKnown = false;
                    break;
                }
            }
        }
        Out.WriteU64(static_cast<u64>(0), 64);
    }
    prop_SetSavedOnly(FALSE);
    return bKnown;
}

void BM_SaveStateProtocolFloor(benchmark::State& State)
{
    savebench_Setup();
    bitstream BS;
    prop_enum List;
    List.SetNamesOnly(true);
    for (auto _ : State)
    {
        savebench_ProtocolFloor(BS, List);
        benchmark::DoNotOptimize(BS.GetCursor());
    }
    savebench_Rate(State);
}
BENCHMARK(BM_SaveStateProtocolFloor)->Unit(benchmark::kMillisecond);

void BM_SaveStateReferenceCopy(benchmark::State& State)
{
    const std::vector<guid>& Guids = savebench_Setup();
    std::vector<u8> Bytes;
    for (auto _ : State)
    {
        savebench_ReferenceCopy(Guids, Bytes);
        benchmark::DoNotOptimize(Bytes.data());
    }
    savebench_Rate(State);
}
BENCHMARK(BM_SaveStateReferenceCopy)->Unit(benchmark::kMillisecond);
} // namespace

namespace
{
// The saved values of every object, in order.
struct savebench_values
{
    vector3 Pos;
    s32 Health;
    f32 Speed;
    qbool bOpen;
    u32 Tint;
    guid Target;
    bool operator==(const savebench_values& o) const
    {
        return Pos.x == o.Pos.x && Pos.y == o.Pos.y && Pos.z == o.Pos.z && Health == o.Health && Speed == o.Speed &&
               bOpen == o.bOpen && Tint == o.Tint && Target == o.Target;
    }
};

std::vector<savebench_values> savebench_Values(const std::vector<guid>& Guids)
{
    std::vector<savebench_values> Out;
    for (guid G : Guids)
    {
        savebench_thing* p = static_cast<savebench_thing*>(g_ObjMgr.LockObjectEvenIfDeactivated(G));
        Out.push_back({p->GetPosition(), p->m_Health, p->m_Speed, p->m_bOpen, p->m_Tint.Get(), p->m_Target});
    }
    return Out;
}

// Other values in every object, as play would leave them.
void savebench_Scramble(const std::vector<guid>& Guids)
{
    for (guid G : Guids)
    {
        savebench_thing* p = static_cast<savebench_thing*>(g_ObjMgr.LockObjectEvenIfDeactivated(G));
        p->m_Health += 7;
        p->m_Speed += 1.5f;
        p->m_bOpen = !p->m_bOpen;
        p->m_Tint = qcolor(1, 2, 3, 4);
        p->m_Target = 0;
        p->Move(p->GetPosition() + vector3(5, 5, 5), FALSE);
    }
}
} // namespace

// Before timing: the benchmark's type is the one registered under its id
// (else the manager makes another type's objects), and both ways give the
// captured values back: a capture, other values, a restore brings back every
// object's values, and the reference copies out those values and leaves
// them in place.
BENCH_CHECK(round_trip)
{
    if (obj_GetTypeTable()[2] != &s_SaveBenchThingDesc)
        return bench_Verdict(false, "type id 2 is registered as \"%s\", not the benchmark's thing",
                             obj_GetTypeTable()[2] ? obj_GetTypeTable()[2]->pTypeName : "nothing");
    const std::vector<guid>& Guids = savebench_Setup();
    if (Guids.size() != size_t(SAVEBENCH_OBJECTS))
        return bench_Verdict(false, "%zu objects made of %d", Guids.size(), SAVEBENCH_OBJECTS);
    const std::vector<savebench_values> Before = savebench_Values(Guids);
    g_SaveMgr.SaveState();
    savebench_Scramble(Guids);
    const qbool bRestored = g_SaveMgr.RestoreState();
    const bool bEngine = bRestored && savebench_Values(Guids) == Before;
    // What the reference copied out: the same values.
    std::vector<u8> Bytes;
    savebench_ReferenceCopy(Guids, Bytes);
    std::vector<savebench_values> Copied;
    for (size_t r = 0; r + 56 <= Bytes.size(); r += 56)
    {
        savebench_values V;
        std::memcpy(&V.Pos, &Bytes[r + 8], 12);
        std::memcpy(&V.Health, &Bytes[r + 32], 4);
        std::memcpy(&V.Speed, &Bytes[r + 36], 4);
        std::memcpy(&V.bOpen, &Bytes[r + 40], 4);
        qcolor Tint{0u};
        std::memcpy(&Tint, &Bytes[r + 44], 4);
        V.Tint = Tint.Get();
        std::memcpy(&V.Target, &Bytes[r + 48], 8);
        Copied.push_back(V);
    }
    const bool bReference = Copied == Before && savebench_Values(Guids) == Before;
    return bench_Verdict(bEngine && bReference, "%d objects: the restore %s, the reference copy %s",
                         SAVEBENCH_OBJECTS, bEngine ? "gives back every value" : "DIFFERS",
                         bReference ? "too" : "DIFFERS");
}

// The protocol floor writes what the capture writes for the objects: its
// bytes, up to the end of the objects' records, are the capture's.
BENCH_CHECK(protocol_floor)
{
    savebench_Setup();
    g_SaveMgr.SaveState();
    bitstream BS;
    prop_enum List;
    List.SetNamesOnly(true);
    const bool bKnown = savebench_ProtocolFloor(BS, List);
    const s32 Bytes = BS.GetCursor() / 8;
    const bitstream& Capture = g_SaveMgr.GetStream();
    const bool bSame = bKnown && Bytes > 0 && Capture.GetCursor() >= BS.GetCursor() &&
                       std::memcmp(Capture.GetDataPtr(), BS.GetDataPtr(), static_cast<size_t>(Bytes)) == 0;
    return bench_Verdict(bSame, "the floor's %d bytes %s the capture's first %d", Bytes,
                         bSame ? "are" : "DIFFER FROM", Bytes);
}

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    int Result = 0;
    if (!bench_RunChecks())
        Result = 1;
    else if (!bench_CheckOnly())
        benchmark::RunSpecifiedBenchmarks();
    g_ObjMgr.Kill();
    benchmark::Shutdown();
    return Result;
}
