// Material records and the material manager: reading the stored form with its
// checks, evaluation, registration, draw order and the texture factor.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/Linux/d3d8_test.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Render/Geometry/render_test_support.h"
#include "test_support.h"

// Checks material records from their stored bytes through to the device state they produce. Most
// tests fill a tool_material, let rtest_Read turn it into a material2, and then either examine
// that record or register it with g_MaterialMgr and work through its handle. The fixture starts
// the manager before each test and kills it afterwards, so handles count from 0 again and tests
// can expect exact values. Tests that touch rendering put a recording device into
// g_EngState.pd3dDevice first, then read back its render states or count its calls.
class material_test : public testing::Test
{
protected:
    void SetUp() override
    {
        // The resource manager is initialised once and stays up across tests, unlike the material
        // manager, so anything a test changes in it, such as the root path, carries over to the
        // next test.
        if (!g_RscMgr.IsInitialised())
            g_RscMgr.Init();
        g_MaterialMgr.Init();
    }
    void TearDown() override
    {
        g_MaterialMgr.Kill();
        // A failed ASSERT returns from the test body at once and skips the lines that clear the
        // device there. Clearing it here keeps the next test from starting with the previous
        // test's recorder.
        g_EngState.pd3dDevice = nullptr;
    }
};

namespace
{
// Textures of the tests: any file of the extension loads as a dummy.
class matest_loader : public rsc_loader
{
public:
    matest_loader() : rsc_loader("MatTestTexture", ".mtex") {}
    // Returns the address of a member without reading the file, so the file's content is
    // irrelevant and every loaded resource shares one non-null pointer. Unload therefore has
    // nothing to free and just counts.
    void* Load(Q_FILE*, const char*) override { return &m_Data; }
    void Unload(void*, const char*) override { m_Unloads++; }
    s32 m_Data = 0, m_Unloads = 0;
};
// One static instance serves the whole run, so m_Unloads keeps growing across tests; compare it
// against a value taken beforehand rather than against zero.
matest_loader s_MatTestLoader;

// Returns the load count the resource manager holds for a name. An unknown name and a known but
// unloaded one both give 0.
s32 matest_Loads(const char* pName)
{
    const s32 i = g_RscMgr.FindEntry(pName);
    const rsc_entry* p = i >= 0 ? g_RscMgr.GetEntry(i) : nullptr;
    return p ? p->Loads : 0;
}
} // namespace

TEST_F(material_test, AnimatedValueInterpolatesAndWrapsItsInterval)
{
    tool_material T;
    T.Keys = {0.0f, 10.0f, 20.0f};
    T.Opacity.KeyCount = 3;
    T.Opacity.Components = 1;
    T.Opacity.Rate = 4;
    material2 M;
    ASSERT_TRUE(rtest_Read(T, M));
    const struct
    {
        // Time times the rate of 4 gives the key position: 0.125 becomes 0.5, halfway from 0 to
        // 10, so 5; 0.375 becomes 1.5, so 15. Three keys span two intervals, so position 2 (time
        // 0.5) and position 4 (time 1.0) wrap to the first key, and the last key's 20 is not
        // returned there.
        f32 Time, Value;
    } Rows[] = {{0.125f, 5.0f}, {0.375f, 15.0f}, {0.5f, 0.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}};
    for (const auto& R : Rows)
    {
        M.EvaluatePackage(M.m_Opacity, R.Time);
        EXPECT_FLOAT_EQ(M.m_Opacity.Values[0], R.Value) << "time " << R.Time;
    }
}

TEST_F(material_test, EvaluatingTwiceForOneTimeWorksOnce)
{
    tool_material T;
    T.Keys = {0.0f, 100.0f};
    T.Colour.KeyCount = 2;
    T.Colour.Components = 1;
    material2 M;
    ASSERT_TRUE(rtest_Read(T, M));
    // Evaluate returns 1 when it handles a new time and 0 when asked for the same time again.
    EXPECT_EQ(M.Evaluate(0.01f), 1);
    EXPECT_EQ(M.Evaluate(0.01f), 0);
    M.m_Flags |= MATERIAL_FLAG_ANIM_STOPPED;
    const f32 Before = M.m_Colour.Values[0];
    // The stopped flag freezes the values but not the time check: a new time still returns 1.
    EXPECT_EQ(M.Evaluate(0.02f), 1);
    EXPECT_EQ(M.m_Colour.Values[0], Before) << "a stopped material keeps its values";
}

// Faults of the stored form: each row is a record the reader must refuse or mend.
TEST_F(material_test, ReaderChecksCountsRangesAndIndices)
{
    {
        tool_material T;
        T.Keys = {1, 2, 3, 4};
        // Two keys of 4 components need 8 floats and only 4 are stored. The clamp from 9 to 4 does
        // not rescue the record, and the failed read leaves the key count at 0.
        T.Colour.KeyCount = 2;
        T.Colour.Components = 9; // read as 4 components: keys 0..7 pass the 4 keys
        material2 M;
        EXPECT_FALSE(rtest_Read(T, M)) << "a key range past the key array is refused";
        EXPECT_EQ(M.m_KeyCount, 0);
    }
    {
        tool_material T;
        // Eight floats are exactly what 2 keys of 4 clamped components need, so the same bad
        // component count is now mended instead of refused.
        T.Keys = {1, 2, 3, 4, 5, 6, 7, 8};
        T.Colour.KeyCount = 2;
        T.Colour.Components = 9;
        material2 M;
        ASSERT_TRUE(rtest_Read(T, M));
        EXPECT_EQ(M.m_Colour.Components, 4) << "components per key are clamped to 4";
    }
    {
        tool_material T;
        T.Layers[3].KeyCount = 2;
        T.Layers[3].Components = 1;
        // The two keys would start at index 100 of an array of 2, so the start offset counts in
        // the range check, not just the number of keys.
        T.Layers[3].FirstKey = 100;
        T.Keys = {1, 2};
        material2 M;
        EXPECT_FALSE(rtest_Read(T, M));
    }
    {
        tool_material T;
        T.Textures = {"a.qbmp"};
        // Unlike a bad key range, a bad texture index does not fail the read. Index 0 is valid, 1
        // is just past the end and -7 is negative; the last two leave their maps without a
        // texture.
        T.Maps[0].TextureSource = 1;
        T.Maps[0].TextureIndex = 0;
        T.Maps[1].TextureSource = 1;
        T.Maps[1].TextureIndex = 1; // outside the list of one
        T.Maps[2].TextureSource = 1;
        T.Maps[2].TextureIndex = -7;
        material2 M;
        ASSERT_TRUE(rtest_Read(T, M, "levels/x/"));
        EXPECT_FALSE(M.m_Maps[0].Texture.IsNone());
        EXPECT_TRUE(M.m_Maps[1].Texture.IsNone()) << "an index outside the texture list means no texture";
        EXPECT_TRUE(M.m_Maps[2].Texture.IsNone());
        EXPECT_STREQ(g_RscMgr.GetRHandleName(&M.m_pTextures[0]), "levels/x/a.qbmp");
    }
    {
        // A name without a terminator inside its 256 bytes is cut and terminated.
        tool_material T;
        T.Name = std::string(255, 'n');
        std::vector<u8> Bytes = rtest_Bytes(T);
        // The name field starts at byte 4 of the record, so this overwrites its 256th byte, the
        // terminator. The reader has to give up that last character to end the string, leaving
        // 255.
        Bytes[4 + 255] = 'z';
        material2 M;
        qreader In(Bytes.data(), Bytes.size());
        ASSERT_TRUE(M.Read(In, "", "t"));
        EXPECT_EQ(std::strlen(M.m_Name), 255u);
    }
    {
        // Counts larger than the data, and a short record.
        tool_material T;
        T.Keys = {1, 2};
        std::vector<u8> Bytes = rtest_Bytes(T);
        material2 M;
        qreader Short(Bytes.data(), Bytes.size() - 1);
        EXPECT_FALSE(M.Read(Short, "", "t"));
        // 100 bytes end inside the 256-byte name, while the case above lacks only the final byte
        // of the record.
        qreader Cut(Bytes.data(), 100);
        EXPECT_FALSE(M.Read(Cut, "", "t"));
    }
}

TEST_F(material_test, CoordinateSetOfANewMapOrPastEightReadsAsSetZero)
{
    tool_material T;
    for (s32 i = 0; i < 8; i++)
        T.CoordIndex[i] = u16(0x100 | (7 - i));
    T.Maps[0].CoordSet = 255;
    T.Maps[1].CoordSet = 8;
    T.Maps[2].CoordSet = 3;
    material2 M;
    ASSERT_TRUE(rtest_Read(T, M));
    EXPECT_EQ(M.GetMapCoordIndex(M.m_Maps[0]), 7u);
    EXPECT_EQ(M.GetMapCoordIndex(M.m_Maps[1]), 7u);
    EXPECT_EQ(M.GetMapCoordIndex(M.m_Maps[2]), 4u) << "the low byte of the set's index";
}

TEST_F(material_test, MapWithoutKeysGetsItsTransformFlag)
{
    tool_material T;
    // One non-zero UV value is enough for map 0 to need a matrix, so it is marked dirty; map 1,
    // left at its defaults, is marked as needing no transform.
    T.Maps[0].UVAnim.Values[0] = 0.5f;
    material2 M;
    ASSERT_TRUE(rtest_Read(T, M));
    EXPECT_EQ(M.m_Maps[1].Flags, MATERIAL_MAP_NO_TRANSFORM);
    EXPECT_EQ(M.m_Maps[0].Flags, MATERIAL_MAP_MATRIX_DIRTY);
}

TEST_F(material_test, SameRecordTwiceSharesOneHandleAndUnloadsTexturesAfterTheLastRelease)
{
    dumkin_test::temp_dir Dir;
    std::filesystem::create_directories(Dir.File("tex"));
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Dir.File("tex/moss.mtex"), "x", 1));
    g_RscMgr.SetRootPath(Dir.Path().c_str(), 0);
    tool_material T;
    T.Name = "Moss";
    T.Type = 1;
    // The stored directory is dropped and the file name joined to the path given to the read, so
    // this resolves to tex/moss.mtex.
    T.Textures = {"Art\\moss.mtex"};
    T.Maps[0].TextureSource = 1;
    T.Maps[0].TextureIndex = 0;
    const s32 UnloadsBefore = s_MatTestLoader.m_Unloads;
    material2 A, B;
    ASSERT_TRUE(rtest_Read(T, A, "tex/"));
    ASSERT_TRUE(rtest_Read(T, B, "tex/"));
    g_MaterialMgr.RegisterMaterial(A);
    g_MaterialMgr.RegisterMaterial(B);
    EXPECT_EQ(A.m_Handle, 0);
    EXPECT_EQ(B.m_Handle, 0);
    EXPECT_EQ(g_MaterialMgr.GetMaterialCount(), 1);
    EXPECT_EQ(g_MaterialMgr.GetRefCount(0), 2);
    // Each registration takes its own load on the texture even though both records share one
    // handle. Each release gives one back, and the loader's Unload runs only when the count
    // reaches 0.
    EXPECT_EQ(matest_Loads("tex/moss.mtex"), 2);
    g_MaterialMgr.ReleaseMaterial(0);
    EXPECT_EQ(matest_Loads("tex/moss.mtex"), 1) << "the first release keeps the textures";
    g_MaterialMgr.ReleaseMaterial(0);
    EXPECT_EQ(matest_Loads("tex/moss.mtex"), 0);
    EXPECT_EQ(s_MatTestLoader.m_Unloads - UnloadsBefore, 1);
    material2 C;
    ASSERT_TRUE(rtest_Read(T, C, "tex/"));
    g_MaterialMgr.RegisterMaterial(C);
    EXPECT_EQ(C.m_Handle, 0) << "registering again finds the same handle";
    g_MaterialMgr.ReleaseMaterial(0);
    g_RscMgr.SetRootPath("", 0);
}

TEST_F(material_test, NamesDifferOnlyWithTheUVAnimationFlag)
{
    tool_material T;
    T.Name = "a";
    material2 A, B;
    ASSERT_TRUE(rtest_Read(T, A));
    T.Name = "b";
    ASSERT_TRUE(rtest_Read(T, B));
    // The name takes part in the comparison only when the UV animation flag is set; without it,
    // records differing just in name are equal. A null record sorts before a real one.
    EXPECT_EQ(material2::Compare(&A, &B), 0);
    A.m_Flags |= MATERIAL_FLAG_UV_ANIM;
    B.m_Flags |= MATERIAL_FLAG_UV_ANIM;
    EXPECT_NE(material2::Compare(&A, &B), 0);
    EXPECT_LT(material2::Compare(nullptr, &A), 0);
}

TEST_F(material_test, DrawOrderPutsOpaqueBySortOrderThenTranslucent)
{
    // Registered first and with the lowest sort order, yet expected last: type 2 is translucent
    // and goes behind the opaque types 1 and 4 whatever its sort order. The two materials at 50
    // come out in the order they were registered.
    const s32 Trans = rtest_Register(2, 0, "glass");
    const s32 Fifty = rtest_Register(1, 50, "fifty");
    const s32 Ten = rtest_Register(1, 10, "ten");
    const s32 FiftyB = rtest_Register(4, 50, "fifty-b");
    s32 Order[4] = {-1, -1, -1, -1};
    s32 Opaque = 0, Sorted = 0;
    g_MaterialMgr.GetMaterialOrder(Order, &Opaque, &Sorted);
    EXPECT_EQ(Opaque, 3);
    EXPECT_EQ(Sorted, 1);
    EXPECT_EQ(Order[0], Ten);
    EXPECT_EQ(Order[1], Fifty);
    EXPECT_EQ(Order[2], FiftyB);
    EXPECT_EQ(Order[3], Trans);
}

TEST_F(material_test, EmptyManagerLeavesOrderOutputsAlone)
{
    // The odd starting values reveal any write: with no materials the call returns without
    // touching its outputs, so callers must set them beforehand.
    s32 Order[1] = {77}, Opaque = 5, Sorted = 6;
    g_MaterialMgr.GetMaterialOrder(Order, &Opaque, &Sorted);
    EXPECT_EQ(Order[0], 77);
    EXPECT_EQ(Opaque, 5);
    EXPECT_EQ(Sorted, 6);
}

TEST_F(material_test, LayerParamsAndDebugViewCycle)
{
    const s32 h = rtest_Register(1, 50);
    g_MaterialMgr.SetLayerParam(h, 2, 3, 4.5f);
    // Layer 8 is out of range: the write is ignored, and reading it back fills the output with
    // zeros, replacing what the earlier read left there.
    g_MaterialMgr.SetLayerParam(h, 8, 0, 1.0f);
    f32 Out[4] = {9, 9, 9, 9};
    g_MaterialMgr.GetLayerParams(Out, h, 2);
    EXPECT_EQ(Out[3], 4.5f);
    g_MaterialMgr.GetLayerParams(Out, h, 8);
    EXPECT_EQ(Out[0], 0.0f);
    EXPECT_EQ(Out[3], 0.0f);
    g_MaterialMgr.SetDebugView(0);
    // Cycling counts down and wraps from 0 to 6, so seven steps lead from view 0 back to view 0.
    const s32 Expected[] = {6, 5, 4, 3, 2, 1, 0, 6};
    for (s32 v : Expected)
    {
        g_MaterialMgr.CycleDebugView();
        EXPECT_EQ(g_MaterialMgr.GetDebugView(), v);
    }
    g_MaterialMgr.SetDebugView(0);
}

TEST_F(material_test, AlphaFactorScalesTheTextureFactorAlpha)
{
    IDirect3DDevice8* pRec = d3dtest_CreateRecorder(nullptr);
    g_EngState.pd3dDevice = pRec;
    const f32 White[3] = {255, 255, 255};
    g_MaterialMgr.SetAlphaFactor(128);
    d3dtest_StartRecording(pRec);
    material2::SetTextureFactorFromColour(White, 128.0f);
    d3dtest_StopRecording(pRec);
    u32 Factor = 0;
    pRec->GetRenderState(D3DRS_TEXTUREFACTOR, &Factor);
    // Alpha sits in the top byte of the factor. Opacity 128 scaled by factor 128 gives about half
    // of 128, which is 64, while the colour bytes stay at full white.
    EXPECT_EQ(Factor >> 24, 64u);
    EXPECT_EQ(Factor & 0xFFFFFFu, 0xFFFFFFu);
    g_MaterialMgr.ClearAlphaFactor();
    material2::SetTextureFactorFromColour(White, 300.0f);
    pRec->GetRenderState(D3DRS_TEXTUREFACTOR, &Factor);
    EXPECT_EQ(Factor, 0xFFFFFFFFu) << "opacity clamped to 255";
    g_EngState.pd3dDevice = nullptr;
    pRec->Release();
}

TEST_F(material_test, MapWhoseTextureCannotBeLockedKeepsTheStageTexture)
{
    IDirect3DDevice8* pRec = d3dtest_CreateRecorder(nullptr);
    g_EngState.pd3dDevice = pRec;
    tool_material T;
    T.Textures = {"missing.qbmp"};
    T.Maps[0].TextureSource = 1;
    T.Maps[0].TextureIndex = 0;
    material2 M;
    ASSERT_TRUE(rtest_Read(T, M, "nowhere/"));
    d3dtest_StartRecording(pRec);
    M.BindMapTexture(0, M.m_Maps[0]);
    d3dtest_StopRecording(pRec);
    // When the texture cannot be locked the bind issues no call at all, so the stage keeps
    // whatever was bound before.
    EXPECT_EQ(d3dtest_CountCalls(pRec, "SetTexture"), 0);
    EXPECT_EQ(d3dtest_CountCalls(pRec, "SetTextureStageState"), 0);
    g_EngState.pd3dDevice = nullptr;
    pRec->Release();
}

TEST_F(material_test, PassActivationSetsCullAndFillAndSkipsTypesOutsideTheTable)
{
    IDirect3DDevice8* pRec = d3dtest_CreateRecorder(nullptr);
    g_EngState.pd3dDevice = pRec;
    const s32 Plain = rtest_Register(1, 50, "plain");
    tool_material T;
    T.Name = "leaf";
    T.Type = 1;
    T.Flags = 1; // two-sided
    material2 M;
    ASSERT_TRUE(rtest_Read(T, M));
    g_MaterialMgr.RegisterMaterial(M);
    const s32 TwoSided = M.m_Handle;
    const struct
    {
        s32 Handle, DebugView;
        u32 Cull, Fill;
    } Rows[] = {
        {Plain, 0, D3DCULL_CW, D3DFILL_SOLID},
        {TwoSided, 0, D3DCULL_NONE, D3DFILL_SOLID},
        {Plain, 1, D3DCULL_CW, D3DFILL_WIREFRAME},
        {Plain, 4, D3DCULL_CW, D3DFILL_SOLID},
    };
    for (const auto& R : Rows)
    {
        g_MaterialMgr.SetDebugView(R.DebugView);
        g_MaterialMgr.ActivateMaterialPass(R.Handle, 0, 0.0f, 0.0f);
        u32 Cull = 0, Fill = 0;
        pRec->GetRenderState(D3DRS_CULLMODE, &Cull);
        pRec->GetRenderState(D3DRS_FILLMODE, &Fill);
        EXPECT_EQ(Cull, R.Cull) << "handle " << R.Handle << " view " << R.DebugView;
        EXPECT_EQ(Fill, R.Fill) << "handle " << R.Handle << " view " << R.DebugView;
    }
    g_MaterialMgr.SetDebugView(0);
    EXPECT_EQ(g_MaterialMgr.GetPassCount(Plain), 1);
    // The type is changed in the registered record itself, since activation looks the material up
    // by handle. With type 15 it must stop before counting an activation or setting any render
    // state.
    g_MaterialMgr.GetMaterial(Plain)->m_Type = 15;
    d3dtest_StartRecording(pRec);
    const s32 Before = g_MaterialMgr.m_nActivations;
    g_MaterialMgr.ActivateMaterialPass(Plain, 0, 0.0f, 0.0f);
    d3dtest_StopRecording(pRec);
    EXPECT_EQ(g_MaterialMgr.m_nActivations, Before) << "a type outside the table does nothing";
    EXPECT_EQ(d3dtest_CountCalls(pRec, "SetRenderState"), 0);
    g_EngState.pd3dDevice = nullptr;
    pRec->Release();
}
