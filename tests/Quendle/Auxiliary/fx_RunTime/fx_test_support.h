// Effect fixtures for the run-time tests: small definitions built with the
// ".fxo" writer and loaded from memory.
#pragma once

#include "fx_Instance.h"
#include "fx_SpEmitter.h"
#include "fx_writer.h"
#include "q_random.h"

#include <gtest/gtest.h>

namespace fx_test
{
inline s32 NullLoad(const char*, qbitmap** pp)
{
    *pp = nullptr;
    return 0;
}

inline bool Load(const char* pName, const tool_fx_file& F)
{
    std::vector<u8> Bytes = tool_FxWrite(F);
    return g_FxMgr.LoadEffect(pName, Bytes.data(), Bytes.size(), pName) == 1;
}

// A file of one texture and the given elements and controllers.
inline tool_fx_file File(std::vector<tool_fx_record> Elements, std::vector<tool_fx_record> Controllers = {},
                         u32 Values = 0, u32 Flags = 0)
{
    tool_fx_file F;
    F.Flags = Flags;
    F.ValueCount = Values;
    F.Elements = std::move(Elements);
    F.Controllers = std::move(Controllers);
    F.Textures.emplace_back("tex.qbmp", "");
    return F;
}

// A sprite emitter: slots, life, one white key of size 10, zero velocity.
inline tool_fx_record Emitter(s32 Slots, f32 Life, u32 Flags = 0, f32 End = 100.0f)
{
    tool_fx_record R = tool_FxElement("SPEMITTER", 49, End);
    R.SetU(33, Flags);
    R.SetS(34, Slots);
    R.SetF(35, Life);
    R.SetS(48, 1);
    R.SetU(49, 0xFFFFFFFFu);
    R.SetF(50, 10.0f);
    return R;
}

inline tool_fx_record Sprite(f32 End = 100.0f)
{
    tool_fx_record R = tool_FxElement("SPRITE", 34, End);
    R.SetF(33, 0);
    return R;
}

class fx_fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_FxMgr.Reset();
        g_FxMgr.SetBitmapCallbacks(NullLoad, nullptr);
        g_FxMgr.SetMaxParticlesPerFrame(0x7FFFFFFF);
        g_FxMgr.SetParticleDensity(1.0f);
        g_FxMgr.EndOfFrame();
        fx_spemitter::ForgetDensity();
        q_srand(1);
    }
    void TearDown() override { g_FxMgr.Reset(); }
};
}  // namespace fx_test
