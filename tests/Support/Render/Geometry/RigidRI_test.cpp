// Rigid render instances: density thinning by the position hash, the sorted
// rule, the owner's cached buffers and a headless frame of a textured box
// drawn through the material passes at known screen places.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "Quendle/Bravik/D3DEngine/draw_test_support.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/ObjectCore/ObjectMgr/Object.h"
#include "Support/Render/GameLib/GameLibMgrs.h"
#include "Support/Render/Geometry/Geom.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Render/Geometry/RenderTaskMgr.h"
#include "Support/Render/Geometry/RigidRI.h"
#include "geom_writer.h"
#include "q_reader.h"
#include "test_support.h"

namespace
{
class rritest_owner : public object
{
public:
    void Place(const vector3& P, u32 Attr)
    {
        m_Position = P;
        m_AttrBits = Attr;
    }
};

bool rritest_WriteFile(const std::filesystem::path& Path, const std::vector<uint8_t>& Bytes)
{
    FILE* f = std::fopen(Path.string().c_str(), "wb");
    if (!f)
        return false;
    const bool bOk = std::fwrite(Bytes.data(), 1, Bytes.size(), f) == Bytes.size();
    std::fclose(f);
    return bOk;
}

// The hash by hand: low byte of 13 z + 7 y + 3 x over the raw bit patterns.
s32 rritest_Hash(f32 x, f32 y, f32 z)
{
    u32 X, Y, Z;
    std::memcpy(&X, &x, 4);
    std::memcpy(&Y, &y, 4);
    std::memcpy(&Z, &z, 4);
    return s32((13u * Z + 7u * Y + 3u * X) & 0xFF);
}
} // namespace

TEST(rigid_ri, DensityThinningFollowsThePositionHashAndTheRate)
{
    g_MaterialMgr.Init();
    rigid_geom G;
    const float Min[3] = {-1, -1, -1}, Max[3] = {1, 1, 1};
    const std::vector<uint8_t> Bytes = tool_GeomWrite(tool_GeomBox(Min, Max, ""));
    qreader In(Bytes.data(), Bytes.size());
    ASSERT_TRUE(G.Read(In, "box.rgeom"));
    const f32 OldRate = render_GetDecimationRate();
    struct row
    {
        f32 Rate;
        u32 Attr;
    } Rows[] = {{0.5f, 0x40000000u}, {0.5f, 0x80000000u}, {0.0f, 0x40000000u}, {1.0f, 0xC0000000u}, {0.0f, 0}};
    for (const row& R : Rows)
    {
        render_SetDecimationRate(R.Rate);
        const s32 Threshold = 256 - s32(256.0f * render_GetDecimationRate());
        s32 Drawn = 0, Expected = 0;
        for (s32 i = 0; i < 64; i++)
        {
            const vector3 P(f32(i) * 3.7f, f32(i % 5) * 11.0f, 100.0f - f32(i) * 1.3f);
            rritest_owner Owner;
            Owner.Place(P, R.Attr);
            RigidRI RI;
            RI.m_pGeom = &G;
            g_RenderTaskMgr.BeginFrame();
            RI.Render(&Owner);
            Drawn += RI.GetLastTaskCount() > 0;
            Expected += (R.Attr == 0 || rritest_Hash(P.x, P.y, P.z) >= Threshold) ? 1 : 0;
        }
        SCOPED_TRACE(testing::Message() << "rate " << R.Rate << " attr " << std::hex << R.Attr);
        EXPECT_EQ(Drawn, Expected);
        if (R.Attr == 0 || R.Rate == 1.0f)
        {
            EXPECT_EQ(Drawn, 64);
        }
        if (R.Attr && R.Rate == 0.0f)
        {
            EXPECT_EQ(Drawn, 0);
        }
    }
    render_SetDecimationRate(OldRate);
    g_MaterialMgr.Kill();
}

TEST(rigid_ri, OwnerAlphaSortsTheTasksAndOwnerCachesOneBufferPerPart)
{
    g_MaterialMgr.Init();
    rigid_geom G;
    const float Min[3] = {-1, -1, -1}, Max[3] = {1, 1, 1};
    const std::vector<uint8_t> Bytes = tool_GeomWrite(tool_GeomBox(Min, Max, ""));
    qreader In(Bytes.data(), Bytes.size());
    ASSERT_TRUE(G.Read(In, "box.rgeom"));
    rritest_owner Owner;
    RigidRI RI;
    RI.m_pGeom = &G;
    RI.Render(&Owner);
    EXPECT_FALSE(RI.m_Flags & RI_FLAG_SORTED);
    EXPECT_EQ(Owner.GetRenderPrimitiveCount(), 6);
    StaticVB* pFirst = Owner.GetRenderPrimitive(0);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst->m_VertexCount, 4); // only the vertices the part's strip reaches
    RI.Render(&Owner);
    EXPECT_EQ(Owner.GetRenderPrimitive(0), pFirst) << "unchanged geometry and mobility keep the buffers";
    matrix4 L2W;
    L2W.Identity();
    RI.Reset();
    RI.m_pGeom = &G;
    RI.m_Flags &= u8(~RI_FLAG_OWN_TRANSFORM);
    RI.m_pMatrices = &L2W;
    RI.m_nMatrices = 1;
    Owner.SetAlpha(128);
    RI.Render(&Owner);
    EXPECT_TRUE(RI.m_Flags & RI_FLAG_SORTED);
    EXPECT_EQ(Owner.GetRenderPrimitiveCount(), 6) << "a change of mobility rebuilds";
    g_MaterialMgr.Kill();
}

// A box 8 wide at 20..24 in front of the eye, its front face textured with U
// below 0.5 red and above blue, tinted by the instance colour; and one quad
// seen from its front or turned away (culled). Drawn through the real passes.
TEST_F(drawtest_gl_fixture, TexturedRigidBoxLandsAtItsScreenPlaceInItsTexelColours)
{
    const dumkin_test::temp_dir Scratch;
    const std::filesystem::path Dir = Scratch.Path();
    std::vector<uint32_t> Tex(16 * 16);
    for (s32 y = 0; y < 16; y++)
        for (s32 x = 0; x < 16; x++)
            Tex[size_t(y) * 16 + x] = x < 8 ? 0xFFC02010u : 0xFF1030E0u;
    ASSERT_TRUE(tool_TextureWrite((Dir / "halves.qbmp").string().c_str(), 16, 16, Tex));
    const float Min[3] = {-4, -4, 20}, Max[3] = {4, 4, 24};
    ASSERT_TRUE(rritest_WriteFile(Dir / "box.rgeom", tool_GeomWrite(tool_GeomBox(Min, Max, "halves.qbmp"))));
    for (s32 Away = 0; Away < 2; Away++)
    {
        tool_geom_face F;
        const float P[4][3] = {{-4, -4, 20}, {4, -4, 20}, {4, 4, 20}, {-4, 4, 20}};
        std::memcpy(F.P, P, sizeof(P));
        const float UV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        std::memcpy(F.UV, UV, sizeof(UV));
        F.N[0] = F.N[1] = 0;
        F.N[2] = Away ? 1.0f : -1.0f;
        tool_geom_style Style;
        Style.Texture = "halves.qbmp";
        ASSERT_TRUE(rritest_WriteFile(Dir / (Away ? "away.rgeom" : "toward.rgeom"),
                                      tool_GeomWrite(tool_GeomFromFaces({F}, Style))));
    }

    if (!g_RscMgr.IsInitialised())
        g_RscMgr.Init();
    g_RscMgr.SetRootPath(Dir.string().c_str(), 0);
    g_MaterialMgr.Init();
    g_RenderTaskMgr.Init();
    eng_InitVertexCaches();
    struct row
    {
        const char* pFile;
        qcolor Tint;
        bool bSeen;
        const char* pWhat;
    } Rows[] = {{"box.rgeom", qcolor(255, 255, 255, 255), true, "box, white tint"},
                {"box.rgeom", qcolor(128, 255, 64, 255), true, "box, tinted"},
                {"toward.rgeom", qcolor(255, 255, 255, 255), true, "a face seen from its front"},
                {"away.rgeom", qcolor(255, 255, 255, 255), false, "a face turned away is culled"}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pWhat);
        rhandle H;
        g_RscMgr.SetRHandle(&H, R.pFile);
        rigid_geom* pGeom = static_cast<rigid_geom*>(g_RscMgr.LockRHandle(&H));
        ASSERT_NE(pGeom, nullptr);
        m_pDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        rritest_owner Owner;
        Owner.Place(vector3(0, 0, 22), 0);
        matrix4 L2W;
        L2W.Identity();
        g_MaterialMgr.BeginFrame();
        g_RenderTaskMgr.BeginFrame();
        RigidRI* pRI = g_RigidRIPoolMgr.AcquireRI();
        pRI->m_pGeom = pGeom;
        pRI->m_Flags &= u8(~RI_FLAG_OWN_TRANSFORM);
        pRI->m_pMatrices = &L2W;
        pRI->m_nMatrices = 1;
        pRI->SetColor(R.Tint);
        pRI->Render(&Owner);
        EXPECT_EQ(pRI->GetLastTaskCount(), s32(pGeom->m_Parts.size()));
        g_RenderTaskMgr.FlushAll();
        const std::vector<u32> Px = drawtest_Read(m_pDev);
        g_RigidRIPoolMgr.Reset();

        const view& V = *eng_GetView(0);
        auto Mod = [&](u32 Texel) {
            if (!R.bSeen)
                return 0xFF000000u;
            auto Ch = [&](s32 Shift, u8 T) { return s32(((Texel >> Shift) & 0xFF) * T / 255); };
            return drawtest_RGB(Ch(16, R.Tint.R), Ch(8, R.Tint.G), Ch(0, R.Tint.B));
        };
        DRAWTEST_EXPECT_PIXEL(Px, 0, 0, 0xFF000000u, 2) << "outside: the clear colour";
        vector3 S;
        V.PointToScreen(&S, vector3(-2, 0, 20), VIEW_SPACE_WORLD);
        DRAWTEST_EXPECT_PIXEL(Px, s32(S.x), s32(S.y), Mod(0xFFC02010u), 6) << "low U: the red texel";
        V.PointToScreen(&S, vector3(2, 0, 20), VIEW_SPACE_WORLD);
        DRAWTEST_EXPECT_PIXEL(Px, s32(S.x), s32(S.y), Mod(0xFF1030E0u), 6) << "high U: the blue texel";
        V.PointToScreen(&S, vector3(6, 0, 20), VIEW_SPACE_WORLD);
        DRAWTEST_EXPECT_PIXEL(Px, s32(S.x), s32(S.y), 0xFF000000u, 2) << "beside the box";
        g_RscMgr.UnlockRHandle(&H);
        g_RscMgr.ReleaseRHandle(&H);
    }
    g_RscMgr.UnloadAll(FALSE);
    g_RenderTaskMgr.Kill();
    g_MaterialMgr.Kill();
    g_RscMgr.SetRootPath("", 0);
}

// Own-transform instances whose parts share vertex-cache flushes: the frame is
// the frame of every part flushed alone, pixel for pixel, with one indexed draw
// per instance and material in place of one per part. A ramp and a box as two
// sub-meshes (two materials, the box's two-sided; the ramp's triangular faces
// make odd strips) turned and moved by the instance matrix, a second box
// crossing them, and a third instance drawn without depth test over both.
// Parts share a flush whether they sit on the cache already or are placed as
// they are queued (a first frame, parts built anew, parts the cache let go);
// parts that spill onto another line flush apart, and the frame stays the same.
TEST_F(drawtest_gl_fixture, PartsSharingAFlushDrawTheFrameOfPartsFlushedAlone)
{
    const float RampMin[3] = {-4, -3, -4}, RampMax[3] = {2, 3, 4};
    const float BoxMin[3] = {0, -2, -3}, BoxMax[3] = {5, 2, 1};
    const float CrossMin[3] = {-6, -1, -1}, CrossMax[3] = {6, 1, 1};
    tool_geom_style Style;
    tool_geom_style TwoSided = Style;
    TwoSided.bTwoSided = true;
    tool_geom Two = tool_GeomRamp(RampMin, RampMax, Style);
    tool_GeomAddSubMesh(Two, tool_GeomSlab(BoxMin, BoxMax, TwoSided), "lid");
    const std::vector<uint8_t> TwoBytes = tool_GeomWrite(Two);
    const std::vector<uint8_t> CrossBytes = tool_GeomWrite(tool_GeomSlab(CrossMin, CrossMax, Style));
    rigid_geom GTwo, GCross;
    qreader InTwo(TwoBytes.data(), TwoBytes.size());
    qreader InCross(CrossBytes.data(), CrossBytes.size());
    g_MaterialMgr.Init();
    g_RenderTaskMgr.Init();
    ASSERT_TRUE(GTwo.Read(InTwo, "two.rgeom"));
    ASSERT_TRUE(GCross.Read(InCross, "cross.rgeom"));
    ASSERT_EQ(GTwo.m_Parts.size(), 11u);
    ASSERT_EQ(GTwo.m_Meshes.size(), 2u);
    ASSERT_NE(GTwo.GetMaterialHandle(0), GTwo.GetMaterialHandle(1));

    IDirect3DDevice8* pRec = d3dtest_CreateRecorder(m_pDev);
    drawtest_Start(pRec);
    eng_InitVertexCaches();
    matrix4 M[3];
    M[0].Identity();
    M[0].SetRotation(radian3(0.3f, 0.7f, 0.1f));
    M[0].SetTranslation(vector3(-2, 0, 24));
    M[1].Identity();
    M[1].SetRotation(radian3(0.0f, -0.4f, 0.2f));
    M[1].SetTranslation(vector3(1, 1, 23));
    M[2].Identity();
    M[2].SetTranslation(vector3(3, -2, 30));
    rritest_owner Owners[3];
    for (s32 i = 0; i < 3; i++)
        Owners[i].Place(M[i].GetTranslation(), 0);

    // How the parts stand on the cache as the frame starts.
    enum cache_start
    {
        PLACED,   // on the cache from the frame before
        ANEW,     // none placed: every part is placed as it is queued
        NEAR_FULL // none placed, and the front line holds room for a few parts only
    };
    struct row
    {
        const char* pWhat;
        bool bShare;
        cache_start Start;
        s32 MinDraws, MaxDraws;
    } Rows[] = {
        {"alone: one draw a part", false, ANEW, 23, 23},
        {"shared, parts on the cache: one draw per instance and material", true, PLACED, 4, 4},
        {"shared, every part placed as it is queued", true, ANEW, 4, 4},
        {"shared, parts spilling onto a recycled line flush apart", true, NEAR_FULL, 5, 22},
    };
    std::vector<u32> Alone;
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pWhat);
        if (R.Start != PLACED)
            eng_InitVertexCaches();
        std::unique_ptr<StaticVB> pFiller;
        if (R.Start == NEAR_FULL)
        {
            // Fills the front line but for room for five vertices of the parts' stride.
            const s32 Stride = Owners[0].GetRenderPrimitiveCount() > 0 ? Owners[0].GetRenderPrimitive(0)->m_Stride : 36;
            const u16 Strip[3] = {0, 1, 2};
            pFiller = std::make_unique<StaticVB>(VCACHE_LINE_SIZE / Stride - 5, Stride, u32(D3DFVF_XYZ), 3, Strip,
                                                 D3DPT_TRIANGLESTRIP);
            void* pVerts = nullptr;
            pFiller->Lock(&pVerts, false);
            VertexCache* pCache = eng_FindVertexCache(pFiller.get(), false);
            ASSERT_NE(pCache, nullptr);
            ASSERT_TRUE(pCache->Place(pFiller.get()));
        }
        g_RenderTaskMgr.SetShareFlushes(R.bShare);
        pRec->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
        g_MaterialMgr.BeginFrame();
        g_RenderTaskMgr.BeginFrame();
        const qcolor Tints[3] = {qcolor(255, 200, 120, 255), qcolor(90, 160, 255, 255), qcolor(40, 255, 60, 255)};
        for (s32 i = 0; i < 3; i++)
        {
            RigidRI* pRI = g_RigidRIPoolMgr.AcquireRI();
            pRI->m_pGeom = i == 0 ? &GTwo : &GCross;
            pRI->m_pMatrices = &M[i];
            pRI->m_nMatrices = 1;
            pRI->SetColor(Tints[i]);
            if (i == 2)
                pRI->m_FlagWord = u16(pRI->m_FlagWord & ~RIGID_RI_DEPTH);
            pRI->Render(&Owners[i]);
        }
        d3dtest_StartRecording(pRec);
        g_RenderTaskMgr.FlushAll();
        d3dtest_StopRecording(pRec);
        const s32 Draws = d3dtest_CountCalls(pRec, "DrawIndexedPrimitive");
        EXPECT_GE(Draws, R.MinDraws);
        EXPECT_LE(Draws, R.MaxDraws);
        const std::vector<u32> Frame = drawtest_Read(pRec);
        g_RigidRIPoolMgr.Reset();
        if (!R.bShare)
        {
            Alone = Frame;
            s32 Lit = 0;
            for (u32 Px : Frame)
                Lit += Px != 0xFF000000u;
            EXPECT_GT(Lit, 400) << "the instances cover part of the frame";
            continue;
        }
        ASSERT_EQ(Frame.size(), Alone.size());
        s32 Differ = 0;
        for (size_t p = 0; p < Frame.size(); p++)
            Differ += Frame[p] != Alone[p];
        EXPECT_EQ(Differ, 0) << "the shared flushes change no pixel";
    }
    g_RenderTaskMgr.SetShareFlushes(true);

    drawtest_Stop();
    pRec->Release();
    drawtest_Start(m_pDev);
    g_RenderTaskMgr.Kill();
    g_MaterialMgr.Kill();
}

// The instance answers whether a part may join the flush of the part before it:
// only a part drawn with the same world matrix, in the same vertex format and
// primitive, that queueing puts on the line of that flush: one already there,
// or one to be placed while that line is the front line with room for it (and
// the line's index buffer with room for its indices).
TEST_F(drawtest_rec_fixture, PartsShareAFlushOnlyOnOneLineWithOneMatrix)
{
    const float Min[3] = {-1, -1, -1}, Max[3] = {1, 1, 1};
    tool_geom_style Style;
    tool_geom Two = tool_GeomSlab(Min, Max, Style);
    tool_GeomAddSubMesh(Two, tool_GeomSlab(Min, Max, Style), "lid");
    const std::vector<uint8_t> Bytes = tool_GeomWrite(Two);
    rigid_geom G;
    qreader In(Bytes.data(), Bytes.size());
    g_MaterialMgr.Init();
    ASSERT_TRUE(G.Read(In, "two.rgeom"));
    ASSERT_EQ(G.m_Parts.size(), 12u);
    eng_InitVertexCaches();
    matrix4 Bones[2];
    Bones[0].Identity();
    Bones[1].Identity();
    rritest_owner Owner;
    RigidRI RI;
    RI.m_pGeom = &G;
    RI.m_pMatrices = Bones;
    RI.m_nMatrices = 2;
    g_RenderTaskMgr.BeginFrame();
    RI.Render(&Owner);
    // Queue every part once, as a frame does: each takes its place on a line.
    eng_ResetVertexCaches();
    for (s32 p = 0; p < 12; p++)
        eng_DrawDynamicVB(Owner.GetRenderPrimitive(p), false);
    auto Task = [](s32 Part) {
        render_task T{};
        T.pUserData = reinterpret_cast<void*>(static_cast<intptr_t>(Part));
        return T;
    };
    render_task T0 = Task(0), T1 = Task(1), T5 = Task(5), T6 = Task(6), T12 = Task(12);
    EXPECT_TRUE(RI.SharesFlush(&T0, &T1));
    EXPECT_TRUE(RI.SharesFlush(&T5, &T6)) << "the second mesh follows bone 0 too";
    EXPECT_FALSE(RI.SharesFlush(&T0, &T12)) << "no such part";

    // The answer holds for the frame the instance was rendered in: it is
    // rendered again as a frame would after the bones change.
    G.m_Meshes[1].BoneIds = {1};
    RI.Render(&Owner);
    EXPECT_TRUE(RI.SharesFlush(&T5, &T6)) << "bone 1 holds the same matrix";
    Bones[1].SetTranslation(vector3(0, 2, 0));
    RI.Render(&Owner);
    EXPECT_FALSE(RI.SharesFlush(&T5, &T6)) << "the second mesh moves with its own bone";
    EXPECT_TRUE(RI.SharesFlush(&T0, &T1));
    G.m_Meshes[1].BoneIds.clear();
    RI.Render(&Owner);

    render_task T2 = Task(2), T3 = Task(3);
    EXPECT_TRUE(RI.SharesFlush(&T2, &T3));
    Owner.GetRenderPrimitive(3)->m_FVF ^= D3DFVF_DIFFUSE;
    EXPECT_FALSE(RI.SharesFlush(&T2, &T3)) << "another vertex format: the line would skip it";
    Owner.GetRenderPrimitive(3)->m_FVF ^= D3DFVF_DIFFUSE;

    // Parts to be placed as they are queued: built anew, or let go by the cache.
    StaticVB* pA = Owner.GetRenderPrimitive(2);
    StaticVB* pB = Owner.GetRenderPrimitive(3);
    VertexCache* pCache = eng_FindVertexCache(pA, false);
    ASSERT_NE(pCache, nullptr);
    struct row
    {
        const char* pWhat;
        s32 FillerVertices; // placed first on a fresh cache; -1: the line's room but for A
        s32 FillerIndices;  // queued first; -1: the line's index buffer but for A's indices
        bool bPlaceA;       // A queued (the flush's part); else A off the cache too
        bool bShares;
    } Rows[] = {
        {"B placed next, right after A on the front line", 0, 0, true, true},
        {"A itself off the cache", 0, 0, false, false},
        {"no room for B: placing it would bring another line to the front", -1, 0, true, false},
        {"B's indices would overflow the line's index buffer", 0, -1, true, false},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pWhat);
        eng_InitVertexCaches();
        pCache = eng_FindVertexCache(pA, false);
        ASSERT_EQ(pA->m_pLine, nullptr);
        ASSERT_EQ(pB->m_pLine, nullptr);
        eng_ResetVertexCaches();
        const s32 FillerVertices =
            R.FillerVertices < 0 ? VCACHE_LINE_SIZE / pA->m_Stride - pA->m_VertexCount : R.FillerVertices;
        // A queued proxy counts its indices and two for joining strips.
        const s32 Capacity = pCache->m_Lines.front()->m_IndexCapacity;
        const s32 nFillerIndices = R.FillerIndices < 0 ? Capacity - 2 - (s32(pA->m_Indices.size()) + 2) : 4;
        std::vector<u16> FillerIndices(size_t(nFillerIndices), 0);
        StaticVB Filler(std::max(FillerVertices, 3), pA->m_Stride, pA->m_FVF, s32(FillerIndices.size()),
                        FillerIndices.data(), D3DPT_TRIANGLELIST);
        void* pVerts = nullptr;
        Filler.Lock(&pVerts, false);
        if (R.FillerIndices < 0)
        {
            eng_DrawDynamicVB(&Filler, false);
        }
        else if (R.FillerVertices != 0)
        {
            ASSERT_TRUE(pCache->Place(&Filler));
        }
        if (R.bPlaceA)
        {
            eng_DrawDynamicVB(pA, false);
            ASSERT_NE(pA->m_pLine, nullptr);
            ASSERT_EQ(pA->m_pLine, pCache->m_Lines.front());
        }
        EXPECT_EQ(RI.SharesFlush(&T2, &T3), R.bShares);
        if (R.bShares)
        {
            eng_DrawDynamicVB(pB, false);
            EXPECT_EQ(pB->m_pLine, pA->m_pLine) << "the answer foretold where B went";
        }
    }
    g_MaterialMgr.Kill();
}
