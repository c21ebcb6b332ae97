// Vertex caches and the buffer map, on the call-recording device: placement,
// index building, draw calls of a pass, and the two overflow cases mended
// (a proxy larger than a line, a dynamic proxy whose line was recycled).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "draw_test_support.h"

namespace
{
constexpr u32 VCT_FVF = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1; // 24 bytes

} // namespace

class vcache : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pDev = drawtest_Recorder();
        ASSERT_NE(m_pDev, nullptr);
        drawtest_Start(m_pDev);
        eng_InitVertexCaches();
        ASSERT_EQ(eng_GetVertexCacheCount(), 2);
        eng_ResetVertexCaches();
    }
    void TearDown() override { drawtest_Stop(); }

    std::string Flush()
    {
        d3dtest_StartRecording(m_pDev);
        eng_FlushVertexCaches();
        d3dtest_StopRecording(m_pDev);
        return d3dtest_GetRecording(m_pDev);
    }

    static void Fill(DynamicVB& P)
    {
        void* p = nullptr;
        P.Lock(&p, false);
        ASSERT_NE(p, nullptr);
        memset(p, 0x11, size_t(P.m_VertexCount * P.m_Stride));
        P.Unlock();
    }

    static std::vector<u16> Indices(const VertexCacheLine* pLine, s32 Start, s32 Count)
    {
        const u16* p = reinterpret_cast<const u16*>(pLine->m_pIB->GetData());
        return std::vector<u16>(p + Start, p + Start + Count);
    }

    IDirect3DDevice8* m_pDev = nullptr;
};

namespace
{
} // namespace

TEST(vcache_proxy, OddIndexCountRepeatsTheLastIndex)
{
    const u16 Five[5] = {0, 1, 2, 3, 4};
    StaticVB P(5, 24, VCT_FVF, 5, Five, D3DPT_TRIANGLESTRIP);
    ASSERT_EQ(P.m_Indices.size(), 6u);
    EXPECT_EQ(P.m_Indices[5], 4);
    EXPECT_EQ(P.m_pCache, nullptr);
}

TEST_F(vcache, TwoStripsOnOneLineAreJoinedIntoOneDraw)
{
    const u16 Strip[4] = {0, 1, 2, 3};
    DynamicVB A(8, 24, VCT_FVF, 4, Strip, D3DPT_TRIANGLESTRIP);
    DynamicVB B(4, 24, VCT_FVF, 4, Strip, D3DPT_TRIANGLESTRIP);
    Fill(A);
    Fill(B);
    ASSERT_EQ(A.m_pLine, B.m_pLine);
    EXPECT_EQ(B.m_Offset, 8 * 24);
    eng_DrawDynamicVB(&A, false);
    eng_DrawDynamicVB(&B, false);
    const std::string Rec = Flush();
    EXPECT_NE(Rec.find("DrawIndexedPrimitive(5, 0, 12, 0, 8)"), std::string::npos) << Rec;
    EXPECT_EQ(Indices(A.m_pLine, 0, 10), (std::vector<u16>{0, 1, 2, 3, 3, 8, 8, 9, 10, 11}));
}

TEST_F(vcache, OnlyTriangleListsAndStripsAreDrawn)
{
    const u16 Six[6] = {0, 1, 2, 2, 1, 3};
    DynamicVB List(4, 24, VCT_FVF, 6, Six, D3DPT_TRIANGLELIST);
    DynamicVB Lines(4, 24, VCT_FVF, 6, Six, D3DPT_LINELIST);
    Fill(List);
    Fill(Lines);
    eng_DrawDynamicVB(&List, false);
    eng_DrawDynamicVB(&Lines, false);
    const std::string Rec = Flush();
    EXPECT_EQ(d3dtest_CountCalls(m_pDev, "DrawIndexedPrimitive"), 1) << Rec;
    // The line list's 6 indices come first in the stretch (type order), the list after them.
    EXPECT_NE(Rec.find("DrawIndexedPrimitive(4, 0, 4, 6, 2)"), std::string::npos) << Rec;
}

TEST_F(vcache, StretchStartsAtAMultipleOfTheStride)
{
    const u16 Tri[3] = {0, 1, 2};
    DynamicVB A(14, 20, VCT_FVF, 3, Tri, D3DPT_TRIANGLELIST); // 280 bytes
    DynamicVB B(3, 24, VCT_FVF, 3, Tri, D3DPT_TRIANGLELIST);
    Fill(A);
    Fill(B);
    EXPECT_EQ(A.m_pLine->m_Used, 288 + 72);
    EXPECT_EQ(B.m_Offset, 288);
    EXPECT_EQ(B.m_Indices, (std::vector<u16>{12, 13, 14, 14})); // rebased to 288 / 24, made even
}

TEST_F(vcache, IndexStretchPastTheCapacityStartsAgainAtZero)
{
    const u16 Tri[6] = {0, 1, 2, 0, 2, 3};
    DynamicVB A(4, 24, VCT_FVF, 6, Tri, D3DPT_TRIANGLELIST);
    Fill(A);
    A.m_pLine->m_IndexCursor = A.m_pLine->m_IndexCapacity - 4;
    eng_DrawDynamicVB(&A, false);
    const std::string Rec = Flush();
    EXPECT_NE(Rec.find("DrawIndexedPrimitive(4, 0, 4, 0, 2)"), std::string::npos) << Rec;
    EXPECT_EQ(A.m_pLine->m_IndexCursor, 6);
}

TEST_F(vcache, PassWithoutDrawsMakesNoDeviceCalls)
{
    const u16 Tri[3] = {0, 1, 2};
    DynamicVB A(3, 24, VCT_FVF, 3, Tri, D3DPT_TRIANGLELIST);
    Fill(A); // locked but never drawn this pass
    EXPECT_EQ(Flush(), "");
}

TEST_F(vcache, StaticProxyIsUploadedWhereItIsPlaced)
{
    const u16 Tri[3] = {0, 1, 2};
    DynamicVB Before(5, 24, VCT_FVF, 3, Tri, D3DPT_TRIANGLELIST);
    StaticVB S(3, 24, VCT_FVF, 3, Tri, D3DPT_TRIANGLELIST);
    void* p = nullptr;
    S.Lock(&p, false);
    for (s32 i = 0; i < 72; ++i)
        static_cast<u8*>(p)[i] = u8(i);
    eng_DrawDynamicVB(&S, false);
    ASSERT_NE(S.m_pLine, nullptr);
    EXPECT_EQ(S.m_pCache, eng_GetVertexCache(1)); // the static cache
    const u8* pLineData = S.m_pLine->m_pVB->GetData() + S.m_Offset;
    EXPECT_EQ(memcmp(pLineData, S.m_Copy.data(), 72), 0);
}

// A proxy that no line can hold used to add a line at every placement.
TEST_F(vcache, ProxyLargerThanALineIsRefusedOnceWithoutGrowing)
{
    const u16 Tri[3] = {0, 1, 2};
    DynamicVB Huge(30000, 24, VCT_FVF, 3, Tri, D3DPT_TRIANGLELIST); // 720,000 bytes
    debug_capture Capture;
    for (s32 Frame = 0; Frame < 3; ++Frame)
    {
        void* p = nullptr;
        Huge.Lock(&p, false);
        ASSERT_NE(p, nullptr); // somewhere to write, never drawn
        memset(p, 0, 720000);
        Huge.Unlock();
        eng_DrawDynamicVB(&Huge, false);
    }
    EXPECT_EQ(eng_GetVertexCache(0)->m_Lines.size(), 2u);
    EXPECT_FALSE(Capture.Contains("Growing cache"));
    const std::string Log = Capture.Get();
    EXPECT_NE(Log.find("exceeds the 524288-byte cache line"), std::string::npos) << Log;
    EXPECT_EQ(Log.find("exceeds"), Log.rfind("exceeds")) << "reported more than once: " << Log;
    EXPECT_EQ(Flush().find("DrawIndexedPrimitive"), std::string::npos);
}

// A dynamic proxy keeps no copy of its vertices: once its line is recycled
// within the pass it must not be drawn from a stretch nobody wrote.
TEST_F(vcache, DynamicProxyWhoseLineWasRecycledIsNotDrawn)
{
    const u16 Tri[3] = {0, 1, 2};
    DynamicVB P1(20000, 24, VCT_FVF, 3, Tri, D3DPT_TRIANGLELIST); // 480,000 bytes: one per line
    DynamicVB P2(20000, 24, VCT_FVF, 3, Tri, D3DPT_TRIANGLELIST);
    DynamicVB P3(20000, 24, VCT_FVF, 3, Tri, D3DPT_TRIANGLELIST);
    debug_capture Capture;
    Fill(P1);
    eng_DrawDynamicVB(&P1, false);
    Fill(P2);
    eng_DrawDynamicVB(&P2, false);
    Fill(P3); // recycles P1's line
    eng_DrawDynamicVB(&P3, false);
    EXPECT_EQ(P1.m_pLine, nullptr);
    const std::string Rec = Flush();
    EXPECT_EQ(d3dtest_CountCalls(m_pDev, "DrawIndexedPrimitive"), 2) << Rec;
    EXPECT_TRUE(Capture.Contains("lost its cache space")) << Capture.Get();
    EXPECT_EQ(eng_GetVertexCache(0)->m_Lines.size(), 2u);
}

// Static proxies are re-placed (they keep their vertices), but a pass larger
// than the cache must end: each proxy is put back at most once a pass.
TEST_F(vcache, StaticPassLargerThanTheCacheEnds)
{
    const u16 Tri[3] = {0, 1, 2};
    std::vector<StaticVB*> All;
    for (s32 i = 0; i < 8; ++i)
    {
        All.push_back(new StaticVB(20000, 24, VCT_FVF, 3, Tri, D3DPT_TRIANGLELIST));
        void* p = nullptr;
        All.back()->Lock(&p, false);
    }
    debug_capture Capture;
    for (StaticVB* p : All)
        eng_DrawDynamicVB(p, false);
    const std::string Rec = Flush();
    const s32 Draws = d3dtest_CountCalls(m_pDev, "DrawIndexedPrimitive");
    EXPECT_GE(Draws, 1);
    EXPECT_LE(Draws, 6) << Rec;
    EXPECT_EQ(eng_GetVertexCache(1)->m_Lines.size(), 6u);
    for (StaticVB* p : All)
        delete p;
}

// A line holds thousands of small static proxies at a large scene: a proxy
// leaving it (destroyed, or its line recycled when a camera cut brings new
// geometry in) used to search the line's list, so the line's recycle and a
// rebuild of many objects' primitives took time quadratic in their number.
// Now only a proxy still queued this pass walks the queue, and the line's
// list keeps every remaining proxy where its slot says.
TEST_F(vcache, ProxiesLeaveTheirLineWithoutSearchingIt)
{
    const u16 Tri[3] = {0, 1, 2};
    constexpr s32 N = 3000; // 3000 x 72 bytes: one line
    std::vector<StaticVB*> All;
    for (s32 i = 0; i < N; ++i)
    {
        All.push_back(new StaticVB(3, 24, VCT_FVF, 3, Tri, D3DPT_TRIANGLELIST));
        void* p = nullptr;
        All.back()->Lock(&p, false);
        eng_DrawDynamicVB(All.back(), false);
    }
    VertexCacheLine* pLine = All[0]->m_pLine;
    ASSERT_NE(pLine, nullptr);
    ASSERT_EQ(All[N - 1]->m_pLine, pLine);
    ASSERT_EQ(pLine->m_Queued.size(), size_t(N));
    Flush();
    eng_ResetVertexCaches(); // the next pass: nothing queued
    EXPECT_EQ(All[7]->m_QueuedTimes, 0);

    const s64 Before = eng_GetVertexCacheLeaveSteps();
    // Every other proxy destroyed, from the front: each search would walk the rest.
    for (s32 i = 0; i < N; i += 2)
    {
        delete All[size_t(i)];
        All[size_t(i)] = nullptr;
    }
    EXPECT_EQ(eng_GetVertexCacheLeaveSteps(), Before);
    ASSERT_EQ(pLine->m_Proxies.size(), size_t(N / 2));
    for (size_t k = 0; k < pLine->m_Proxies.size(); ++k)
        ASSERT_EQ(pLine->m_Proxies[k]->m_LineSlot, s32(k));

    // One queued proxy leaving walks the queue once; the others are drawn.
    eng_DrawDynamicVB(All[1], false);
    eng_DrawDynamicVB(All[3], false);
    eng_DrawDynamicVB(All[3], false);
    delete All[3];
    All[3] = nullptr;
    EXPECT_EQ(eng_GetVertexCacheLeaveSteps(), Before + 3);
    EXPECT_EQ(pLine->m_Queued, (std::vector<ProxyVB*>{All[1]}));
    EXPECT_EQ(pLine->m_QueuedIndices, s32(All[1]->m_Indices.size()) + 2);

    // The line recycled in the next pass: every proxy let go, none searched for.
    Flush();
    eng_ResetVertexCaches();
    pLine->Recycle();
    EXPECT_EQ(eng_GetVertexCacheLeaveSteps(), Before + 3);
    EXPECT_TRUE(pLine->m_Proxies.empty());
    for (StaticVB* p : All)
        if (p)
        {
            EXPECT_EQ(p->m_pLine, nullptr);
            EXPECT_EQ(p->m_LineSlot, -1);
            delete p;
        }
}

TEST_F(vcache, ResetAndTrimKeepTheConfiguredLines)
{
    VertexCache* pStatic = eng_GetVertexCache(1);
    pStatic->m_LineCount = 3;
    eng_TrimVertexCaches();
    EXPECT_EQ(pStatic->m_Lines.size(), 3u);
    pStatic->m_LineCount = 6;
    eng_TrimVertexCaches();
    EXPECT_EQ(pStatic->m_Lines.size(), 6u);
}

TEST_F(vcache, FindCacheByProcessingKindAndDynamism)
{
    const u16 Tri[3] = {0, 1, 2};
    DynamicVB D(3, 24, VCT_FVF, 3, Tri, D3DPT_TRIANGLELIST);
    StaticVB S(3, 24, VCT_FVF, 3, Tri, D3DPT_TRIANGLELIST);
    EXPECT_EQ(eng_FindVertexCache(&D, true), eng_GetVertexCache(0)); // the flag changes nothing on hardware
    EXPECT_EQ(eng_FindVertexCache(&S, false), eng_GetVertexCache(1));
    eng_KillVertexCaches();
    g_EngState.DeviceVP = 2;
    eng_InitVertexCaches();
    ASSERT_EQ(eng_GetVertexCacheCount(), 3);
    EXPECT_EQ(eng_FindVertexCache(&D, true), eng_GetVertexCache(2));
    EXPECT_EQ(eng_FindVertexCache(&S, false), eng_GetVertexCache(1));
}

TEST_F(vcache, BufferMapCopiesOnceAndReleases)
{
    IDirect3DVertexBuffer8* pVB = nullptr;
    ASSERT_EQ(m_pDev->CreateVertexBuffer(96, D3DUSAGE_DYNAMIC, VCT_FVF, D3DPOOL_SYSTEMMEM, &pVB), D3D_OK);
    u8* p = nullptr;
    pVB->Lock(0, 0, &p, 0);
    memset(p, 0x5A, 96);
    pVB->Unlock();
    const s32 Before = eng_GetDeviceCopyCount();
    IDirect3DVertexBuffer8* pCopy = eng_GetDeviceVB(pVB);
    ASSERT_NE(pCopy, nullptr);
    EXPECT_NE(pCopy, pVB);
    EXPECT_EQ(eng_GetDeviceVB(pVB), pCopy);
    EXPECT_EQ(pCopy->GetData()[95], 0x5A);
    EXPECT_EQ(eng_GetDeviceCopyCount(), Before + 1);
    eng_ReleaseVertexBuffer(&pVB);
    EXPECT_EQ(pVB, nullptr);
    EXPECT_EQ(eng_GetDeviceCopyCount(), Before);
    eng_ReleaseVertexBuffer(&pVB); // NULL: nothing
    eng_ReleaseVertexBuffer(nullptr);

    // Never set on the device: only the buffer goes.
    IDirect3DIndexBuffer8* pIB = nullptr;
    ASSERT_EQ(m_pDev->CreateIndexBuffer(12, 0, D3DFMT_INDEX16, D3DPOOL_SYSTEMMEM, &pIB), D3D_OK);
    eng_ReleaseIndexBuffer(&pIB);
    EXPECT_EQ(pIB, nullptr);
}

TEST_F(vcache, SoftwareProcessingUsesTheBufferItself)
{
    g_EngState.VPMode = 3;
    IDirect3DVertexBuffer8* pVB = nullptr;
    ASSERT_EQ(m_pDev->CreateVertexBuffer(48, 0, VCT_FVF, D3DPOOL_SYSTEMMEM, &pVB), D3D_OK);
    const s32 Before = eng_GetDeviceCopyCount();
    EXPECT_EQ(eng_GetDeviceVB(pVB), pVB);
    EXPECT_EQ(eng_GetDeviceVB(nullptr), nullptr);
    EXPECT_EQ(eng_GetDeviceCopyCount(), Before);
    eng_ReleaseVertexBuffer(&pVB);
}

// Device loss on the GL device: the default-pool lines and the device copies
// go (a reset fails while any is left), and come back on restore.
TEST(vcache_gl, DeviceLossReleasesAndRestoresTheLines)
{
    IDirect3DDevice8* pDev = drawtest_GL();
    if (pDev == nullptr)
        GTEST_SKIP() << "no OpenGL context could be made (SDL_VIDEODRIVER=offscreen)";
    g_EngState.bDeviceLost = 0; // an earlier test's device may have ended lost
    drawtest_BeginGLFrame(pDev, 0xFF000000u);
    drawtest_Start(pDev);
    eng_InitVertexCaches();
    const u16 Tri[3] = {0, 1, 2};
    StaticVB S(3, 24, VCT_FVF, 3, Tri, D3DPT_TRIANGLELIST);
    void* p = nullptr;
    S.Lock(&p, false);
    eng_ResetVertexCaches();
    eng_DrawDynamicVB(&S, false);
    draw_Begin(DRAW_LINES, 0); // makes the drawing buffers' device copies
    draw_Vertex(0, 0, 10);
    draw_Vertex(1, 1, 10);
    draw_End();
    EXPECT_GT(d3dtest_CountDefaultPoolResources(pDev), 0);
    pDev->EndScene();

    eng_DeviceLost();
    EXPECT_EQ(d3dtest_CountDefaultPoolResources(pDev), 0);
    EXPECT_EQ(S.m_pLine, nullptr);
    drawtest_BeginGLFrame(pDev, 0xFF000000u); // a Reset, refused if anything were left
    eng_DeviceRestored();
    EXPECT_NE(eng_GetVertexCache(1)->m_Lines.front()->m_pVB, nullptr);
    EXPECT_EQ(d3dtest_CountDefaultPoolResources(pDev), 2 * (2 + 6));

    // Lost again, and the caches destroyed before the restore: nothing dangles.
    pDev->EndScene();
    eng_DeviceLost();
    eng_KillVertexCaches();
    eng_DeviceRestored();
    g_EngState.bDeviceLost = 0;
    drawtest_Stop();
}
