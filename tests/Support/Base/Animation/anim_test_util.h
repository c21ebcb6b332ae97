// Fixtures of the animation tests: groups built with the tools' encoder and
// read back through the engine's loader, from memory or through the
// resource manager (for the players, which hold their group by handle).
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Support/Base/Animation/AnimDecompress.h"
#include "Support/Base/Animation/AnimGroup.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "anim_writer.h"
#include "test_support.h"

namespace anim_test
{
inline std::vector<u8> Encode(const animw_group& G)
{
    std::vector<u8> Bytes;
    std::string Error;
    if (!animw_Write(G, Bytes, Error, nullptr))
        ADD_FAILURE() << "animw_Write: " << Error;
    return Bytes;
}

// Owns a group loaded from memory.
struct loaded
{
    anim_group* p = nullptr;
    explicit loaded(const std::vector<u8>& Bytes, const char* pName = "test.charanim")
        : p(anim_LoadGroup(Bytes.data(), Bytes.size(), pName))
    {
    }
    ~loaded() { anim_FreeGroup(p); }
    loaded(const loaded&) = delete;
    loaded& operator=(const loaded&) = delete;
};

// A group of nBones chained bones (bone i's parent is i - 1) and one
// animation whose root key at frame f comes from Fn (other bones: bind pose).
inline animw_group Chain(s32 nBones, const char* pAnim, s32 nFrames, s32 Fps, bool bLoop,
                         const std::function<animw_key(s32)>& Fn, animw_codec Codec = animw_codec())
{
    animw_group G;
    G.Name = "chain";
    for (s32 i = 0; i < nBones; ++i)
    {
        animw_bone B;
        B.Name = "bone" + std::to_string(i);
        B.Parent = i - 1;
        B.Translation = vector3(0.0f, i ? 10.0f : 0.0f, 0.0f);
        G.Bones.push_back(B);
    }
    animw_anim A;
    A.Name = pAnim;
    A.Fps = Fps;
    A.bLoop = bLoop;
    A.nFrames = nFrames;
    A.Default = Codec;
    A.Static.assign(static_cast<size_t>(nBones), 0);
    for (s32 f = 0; f < nFrames; ++f)
        for (s32 b = 0; b < nBones; ++b)
        {
            animw_key k;
            if (b == 0)
                k = Fn(f);
            else
                k.Translation = G.Bones[b].Translation;
            A.Keys.push_back(k);
        }
    G.Anims.push_back(A);
    return G;
}

inline animw_key KeyAt(f32 x, f32 y = 0.0f, f32 z = 0.0f)
{
    animw_key k;
    k.Translation = vector3(x, y, z);
    return k;
}

// The resource manager over a scratch root holding the given files.
class rsc_root
{
public:
    rsc_root()
    {
        g_RscMgr.Init();
        g_RscMgr.SetRootPath(m_Dir.Path().c_str(), 0);
    }
    ~rsc_root()
    {
        g_RscMgr.Kill();
        anim_FlushKeyCache();
    }
    void Put(const std::string& Name, const std::vector<u8>& Bytes)
    {
        ASSERT_TRUE(dumkin_test::WriteFileBytes(m_Dir.File(Name), Bytes));
    }
    // A handle bound (and loaded on demand) to a file of the root.
    void Bind(rhandle& H, const char* pName) { g_RscMgr.SetRHandle(&H, pName); }

private:
    dumkin_test::temp_dir m_Dir;
};
} // namespace anim_test
