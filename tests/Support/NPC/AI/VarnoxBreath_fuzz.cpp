// Fuzz target: the dragon's fire breath in a small lair made from the input.
// Safety zones with blockers, glows and hiding volumes at input places (some
// missing), hit counts of any sign, raw zone state words and glow levels;
// fire tweaks, mouth and aim points that may be NaN or infinite; then a
// loop of steps that turn breathing in and out on and off, change phase,
// start breaths into the five slots (their effects use both fire emitter
// element types, so those emit too) and step the flame, the slots, the zone
// objects, the glows, the effects and the glows' modifiers. The flame's
// segment count must stay 0 or 1 and the kill rule may only touch the
// player while slot 0 plays.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Quendle/Auxiliary/fx_RunTime/fx_Mgr.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/NPC/AI/AIStateHelpers.h"
#include "Support/NPC/AI/Bosses/VarnoxStates.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/Modifier/Modifier.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "Support/World/FXObject/FXObject.h"
#include "Support/World/RigidInstance/RigidInstance.h"
#include "fx_writer.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_random.h"

namespace
{
// The input read in turn; zeros once it is used up.
struct breathfuzz_bytes
{
    const std::uint8_t* p;
    size_t n, At = 0;
    u8 Byte() { return At < n ? p[At++] : 0; }
    u32 Word()
    {
        u32 v = 0;
        for (s32 i = 0; i < 4; i++)
            v = (v << 8) | Byte();
        return v;
    }
    // Any float bit pattern (NaNs and infinities included).
    f32 Raw()
    {
        const u32 v = Word();
        f32 f;
        std::memcpy(&f, &v, sizeof(f));
        return f;
    }
    // A place in the lair (metres round the mouth), now and then a raw float.
    f32 Coord()
    {
        const u8 k = Byte();
        if (k == 0xFF)
            return Raw();
        return static_cast<f32>(static_cast<s8>(Byte())) * 25.0f + static_cast<f32>(k);
    }
    vector3 Point() { return vector3(Coord(), Coord(), Coord()); }
};

std::filesystem::path s_EffectsRoot;

void breathfuzz_Start()
{
    q_FileInit();
    q_DebugMsgMute(TRUE);
    g_ObjMgr.Init();
    g_SpatialDBase.Init(2400.0f, 3200.0f, 2000.0f, 2000.0f, 600.0f, 600.0f, 360000.0f);
    g_RscMgr.Init();
    aistate_RegisterDragon();
    const char* pTmp = getenv("TMPDIR");
    std::string Dir = std::string(pTmp && *pTmp ? pTmp : "/tmp") + "/breathfuzz-XXXXXX";
    if (!mkdtemp(Dir.data()))
        abort();
    s_EffectsRoot = Dir;
    atexit([] {
        std::error_code Ec;
        std::filesystem::remove_all(s_EffectsRoot, Ec);
    });
    std::filesystem::create_directories(s_EffectsRoot / "effects");
    const struct
    {
        const char* pFile;
        const char* pType;
    } Effects[] = {{"firebreath.fxo", "FireHit~SPEMITTER"},
                   {"firesplash.fxo", "Torch~SPEMITTER"},
                   {"torch.fxo", "Torch~SPEMITTER"}};
    for (const auto& E : Effects)
    {
        // Emitters that play a while: the breath's and the splashes' effects
        // run the two fire emitter element types.
        const std::vector<u8> Bytes = tool_FxTestEmitter(E.pType, 2.0f, 8, 0.5f);
        std::ofstream(s_EffectsRoot / "effects" / E.pFile, std::ios::binary)
            .write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    }
    g_RscMgr.SetRootPath(s_EffectsRoot.string().c_str(), 1);
    g_FxMgr.SetBitmapCallbacks(fx_object_LoadEffectBitmap, fx_object_UnloadEffectBitmap);
}

guid breathfuzz_Rigid(const vector3& At)
{
    const guid g = g_ObjMgr.CreateObject(RIGID_INSTANCE_TYPE, 0);
    if (rigid_instance* p = static_cast<rigid_instance*>(g_ObjMgr.LockObjectEvenIfDeactivated(g)))
        p->MoveAndUpdate(At, radian3(0, 0, 0));
    return g;
}

guid breathfuzz_Volume(const vector3& At, const vector3& Half)
{
    const guid g = g_ObjMgr.CreateObject(VOLUME_TYPE_ID, 0);
    if (volume* p = static_cast<volume*>(g_ObjMgr.LockObjectEvenIfDeactivated(g)))
        p->SetPlacement(At, Half, radian3(0, 0, 0));
    return g;
}

const f32 s_Steps[] = {1.0f / 30.0f, 1.0f / 60.0f, 0.25f, 0.0f, 1.0f, 1.0f / 30.0f, 1.0f / 30.0f, 0.1f};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, size_t Size)
{
    if (Size > 4096)
        return 0;
    static const bool s_bReady = [] {
        breathfuzz_Start();
        return true;
    }();
    (void)s_bReady;
    breathfuzz_bytes B{pData, Size};
    q_srand(B.Word());
    g_ModifierMgr.Init(64);

    // The player: a character under the player's GUID, in the lair.
    object* pPlayerObject = g_ObjMgr.LockObjectEvenIfDeactivated(g_ObjMgr.CreateObject(NPC_TYPE_ID, PLAYER_GUID));
    NPCObject* pPlayer = dynamic_cast<NPCObject*>(pPlayerObject);
    if (!pPlayer)
        return 0;
    pPlayer->Move(B.Point(), TRUE);

    std::unique_ptr<VarnoxAttackState> A(new VarnoxAttackState("VarnoxAttack", nullptr));
    const s32 Zones = B.Byte() % 9;
    A->SetZoneCount(Zones);
    std::vector<guid> Blockers;
    for (s32 z = 0; z < Zones; z++)
    {
        varnox_zone& Z = *A->m_Zones[static_cast<size_t>(z)];
        const u8 Has = B.Byte();
        if (Has & 1)
            Blockers.push_back(Z.Blocker = breathfuzz_Rigid(B.Point()));
        if (Has & 2)
            Z.Glow = breathfuzz_Rigid(B.Point());
        if (Has & 4)
        {
            const vector3 At = B.Point();
            Z.Volume = breathfuzz_Volume(At, vector3(B.Coord(), B.Coord(), B.Coord()));
        }
        if (Has & 8)
            Z.Glow = Z.Blocker; // one object as both
        Z.HitCount = static_cast<s8>(B.Byte());
        Z.HitsLeft = (Has & 0x10) ? static_cast<s8>(B.Byte()) : Z.HitCount;
        Z.State = (Has & 0x20) ? B.Word() : 0;
        Z.Alpha = (Has & 0x40) ? B.Raw() : 0.0f;
    }
    // Fire tweaks: each kept, a small number or any bit pattern.
    for (s32 i = 0; i < VT_COUNT; i++)
    {
        const u8 k = B.Byte() % 4;
        if (k == 1)
            A->m_Tweaks[i] = static_cast<f32>(static_cast<s8>(B.Byte())) * 0.1f;
        else if (k >= 2)
            A->m_Tweaks[i] = B.Raw();
    }
    A->m_Source = B.Point();
    A->m_Aim = B.Point();

    const s32 nSteps = B.Byte();
    for (s32 Step = 0; Step < nSteps; Step++)
    {
        const u8 c = B.Byte();
        const f32 Dt = s_Steps[(c >> 5) & 7];
        if (c & 0x01)
            A->m_BreathFlags ^= VARNOX_FLAG_BREATHING_FIRE;
        if (c & 0x02)
            A->m_BreathFlags ^= VARNOX_FLAG_BREATHING_IN;
        if ((c & 0x0C) == 0x04)
            A->EnterPhase(VARNOX_BREATHING_IN + static_cast<s32>(B.Byte() % 5));
        if ((c & 0x0C) == 0x08)
            A->StartBreath(Dt);
        if ((c & 0x0C) == 0x0C)
        {
            const u8 k = B.Byte();
            if (k & 1)
                pPlayer->Move(B.Point(), TRUE);
            if (k & 2)
                A->m_Aim = B.Point();
            if ((k & 4) && !Blockers.empty())
                // A crumbling blocker's animation is over.
                if (rigid_instance* p = static_cast<rigid_instance*>(
                        g_ObjMgr.LockObjectEvenIfDeactivated(Blockers[B.Byte() % Blockers.size()])))
                    p->SetInstanceFlag(RIGID_FLAG_ANIMATING, FALSE);
            if ((k & 8) && !Blockers.empty())
                g_ObjMgr.DestroyObject(Blockers[B.Byte() % Blockers.size()]);
        }
        const f32 HealthBefore = pPlayer->GetHealth();
        const bool bSlot0Busy = !A->IsSlotFree(0);
        A->StepFlame(Dt);
        A->StepSlots(Dt);
        A->ResetZoneObjects();
        A->StepGlows(Dt);
        if (A->m_Flame.Count < 0 || A->m_Flame.Count > 1)
            abort();
        if (!bSlot0Busy && pPlayer->GetHealth() != HealthBefore)
            abort();
        g_ObjMgr.AdvanceLogic(Dt);
        g_ModifierMgr.OnAdvanceLogic(Dt);
    }

    A.reset();
    g_ModifierMgr.Kill();
    g_ObjMgr.Kill();
    g_ObjMgr.Init();
    g_FxMgr.Reset();
    return 0;
}
