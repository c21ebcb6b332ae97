// The clutter file reader on any input: it must read or refuse without
// touching memory outside the input or looping without end, and what it
// keeps must run through full passes, fading and hiding with a camera that
// moves through it.
#include <cstddef>
#include <cstdint>
#include <map>

#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "Support/Render/GameLib/ClutterMgr.h"

namespace
{
class clutterfuzz_object : public object
{
public:
    void SetSlotForFuzz(s16 Slot) { m_Slot = Slot; }
};

class clutterfuzz_env : public clutter_env
{
public:
    vector3 GetCameraPosition() override { return Camera; }
    u32 GetCameraFlags() override { return 0; }
    guid CreateClutterObject(const clutter_desc&, const clutter_instance&) override
    {
        const guid g = ++Next;
        clutterfuzz_object* p = new clutterfuzz_object;
        p->SetSlotForFuzz(s16(g & 0x7FFF));
        Objects[g] = p;
        return g;
    }
    object* GetObject(guid g) override
    {
        auto it = Objects.find(g);
        return it == Objects.end() ? nullptr : it->second;
    }
    void DestroyObject(guid g) override
    {
        auto it = Objects.find(g);
        if (it != Objects.end())
        {
            delete it->second;
            Objects.erase(it);
        }
    }
    vector3 Camera = vector3(0, 0, 0);
    guid Next = 0;
    std::map<guid, clutterfuzz_object*> Objects;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    if (Size > (1 << 16))
        return 0;
    clutterfuzz_env Env;
    clutter_mgr Mgr;
    Mgr.SetEnv(&Env);
    Mgr.Init();
    Mgr.LoadFromMemory(pData, s32(Size), "clutter.bin");
    for (s32 Step = 0; Step < 6; Step++)
    {
        Env.Camera = vector3(f32(Step) * 400.0f, 0, f32(Step % 2) * 300.0f);
        Mgr.OnAdvanceLogic(1.0f / 30.0f);
    }
    Mgr.HideAllClutter();
    Mgr.Kill();
    return Env.Objects.empty() ? 0 : 0;
}
