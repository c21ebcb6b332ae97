// The blend language and the pass programs: compiled stage and blend states
// with their messages, the combiner form's records, the state-block cache
// across a device reset, and frames drawn by the GL device compared with the
// stage formulas computed here.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/Linux/d3d8_test.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Render/Geometry/MaterialPasses.h"
#include "Support/Render/Geometry/render_test_support.h"
#include "q_debug.h"

namespace
{
// Collects the debug output. The sink is a plain function with no user pointer, so the text has to
// live at file scope. Both test classes clear it in SetUp, and the table tests clear it again
// before each row to compare exact messages.
std::string s_Log;
void mptest_Sink(const char* p)
{
    s_Log += p;
}
} // namespace

class passes_test : public testing::Test
{
protected:
    // The functions under test take no device argument and find it through g_EngState, so the
    // recording device is put there before the material manager starts. Caps of -1 take back an
    // earlier test's override and let the device's own values count.
    void SetUp() override
    {
        if (!g_RscMgr.IsInitialised())
            g_RscMgr.Init();
        m_pDev = d3dtest_CreateRecorder(nullptr);
        g_EngState.pd3dDevice = m_pDev;
        material_SetTestCaps(-1, -1);
        g_MaterialMgr.Init();
        s_Log.clear();
        q_SetDebugSink(mptest_Sink);
    }
    // The reverse order of SetUp: the sink goes first so that shutdown output is not collected,
    // the manager is stopped while the device is still reachable, and the global pointer is
    // cleared before the device is released.
    void TearDown() override
    {
        q_SetDebugSink(nullptr);
        g_MaterialMgr.Kill();
        material_SetTestCaps(-1, -1);
        g_EngState.pd3dDevice = nullptr;
        m_pDev->Release();
    }
    // Reads the state back from the device, so a test sees what was really set and not what a
    // function reported.
    u32 TSS(s32 Stage, D3DTEXTURESTAGESTATETYPE T)
    {
        u32 v = 0;
        m_pDev->GetTextureStageState(u32(Stage), T, &v);
        return v;
    }
    u32 RS(D3DRENDERSTATETYPE S)
    {
        u32 v = 0;
        m_pDev->GetRenderState(S, &v);
        return v;
    }
    IDirect3DDevice8* m_pDev = nullptr;
};

// How to read the table: x is the texture, d diffuse, s specular, k the texture factor, c the
// current result and t the temporary register. "~" adds the complement, "@" takes the alpha in
// place of the colour, and "t=" in front sends the result to the temporary register.
TEST_F(passes_test, StageExpressionsGiveTheirStatesAndMessages)
{
    constexpr u32 NA = 0xDEADu; // state not expected to change
    struct row
    {
        const char* pColour;
        const char* pAlpha;
        bool bOk;
        u32 Op, Arg1, Arg2, Arg0, Result;
        const char* pMessage;
    };
    const u32 C = D3DTA_COMPLEMENT, A = D3DTA_ALPHAREPLICATE;
    // Two complements cancel, so "~~x" equals "x". "x*@d+c" and "c+x*d" both become a multiply-add
    // with the added term in argument 0. In "x<@d>c" the weight is argument 0, and the ends are
    // swapped because the lerp operation gives argument 1 at full weight: weight 1 must yield c
    // and weight 0 must yield x.
    const row Rows[] = {
        {"x", "", true, D3DTOP_SELECTARG1, D3DTA_TEXTURE, NA, NA, D3DTA_CURRENT, ""},
        {"  x * d ", "", true, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, NA, D3DTA_CURRENT, ""},
        {"x*2d", "", true, D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, NA, D3DTA_CURRENT, ""},
        {"x*4k", "", true, D3DTOP_MODULATE4X, D3DTA_TEXTURE, D3DTA_TFACTOR, NA, D3DTA_CURRENT, ""},
        {"c+-2s", "", true, D3DTOP_ADDSIGNED2X, D3DTA_CURRENT, D3DTA_SPECULAR, NA, D3DTA_CURRENT, ""},
        {"c+-t", "", true, D3DTOP_ADDSIGNED, D3DTA_CURRENT, D3DTA_TEMP, NA, D3DTA_CURRENT, ""},
        {"c+*x", "", true, D3DTOP_ADDSMOOTH, D3DTA_CURRENT, D3DTA_TEXTURE, NA, D3DTA_CURRENT, ""},
        {"c-x", "", true, D3DTOP_SUBTRACT, D3DTA_CURRENT, D3DTA_TEXTURE, NA, D3DTA_CURRENT, ""},
        {"x%d", "", true, D3DTOP_DOTPRODUCT3, D3DTA_TEXTURE, D3DTA_DIFFUSE, NA, D3DTA_CURRENT, ""},
        {"~@x*c", "", true, D3DTOP_MODULATE, D3DTA_TEXTURE | C | A, D3DTA_CURRENT, NA, D3DTA_CURRENT, ""},
        {"~~x", "", true, D3DTOP_SELECTARG1, D3DTA_TEXTURE, NA, NA, D3DTA_CURRENT, ""},
        {"x*@d+c", "", true, D3DTOP_MULTIPLYADD, D3DTA_TEXTURE, D3DTA_DIFFUSE | A, D3DTA_CURRENT, D3DTA_CURRENT, ""},
        {"c+x*d", "", true, D3DTOP_MULTIPLYADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_CURRENT, D3DTA_CURRENT, ""},
        {"x<@d>c", "", true, D3DTOP_LERP, D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_DIFFUSE | A, D3DTA_CURRENT, ""},
        {"t=x*d", "x", true, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, NA, D3DTA_TEMP, ""},
        {"t=x", "t=x", true, D3DTOP_SELECTARG1, D3DTA_TEXTURE, NA, NA, D3DTA_TEMP, ""},
        {"t=x", "c=x", false, D3DTOP_SELECTARG1, D3DTA_TEXTURE, NA, NA, NA,
         "PC Stage setupfailure [tried to set different color/alpha result args 0/c=x]\n"},
        {"x*y", "", false, NA, NA, NA, NA, NA, "Argument parse failure x*y\n"},
        {"y", "", false, NA, NA, NA, NA, NA, "Argument parse failure y\nPC Stage setupfailure [syntax error 0/y]\n"},
        {"x d", "", false, NA, NA, NA, NA, NA, "PC Stage setupfailure [syntax error 0/x d]\n"},
        {"x1", "", false, NA, NA, NA, NA, NA, "PC Stage setupfailure [syntax error 0/x1]\n"},
        {"x*", "", false, NA, NA, NA, NA, NA, "PC Stage setupfailure [one-param binary operator 0/x*]\n"},
        {"x<d", "", false, NA, NA, NA, NA, NA, "PC Stage setupfailure [bad binary operator 0/x<d]\n"},
        {"x,d", "", false, NA, NA, NA, NA, NA, "PC Stage setupfailure [bad binary operator 0/x,d]\n"},
        {"x*d+", "", false, NA, NA, NA, NA, NA, "PC Stage setupfailure [two-param ternary operator 0/x*d+]\n"},
        {"x*d<c", "", false, NA, NA, NA, NA, NA, "PC Stage setupfailure [unrecognized ternary operator 0/x*d<c]\n"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pColour);
        // The marker goes into the five states before the call, so a row can also demand that a
        // state was left alone. Expressions that do not parse leave all five untouched, while the
        // clash of "t=x" with "c=x" is noticed after the operation and its argument were set and
        // leaves just the result register unset.
        for (D3DTEXTURESTAGESTATETYPE T : {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_COLORARG0,
                                           D3DTSS_RESULTARG})
            m_pDev->SetTextureStageState(0, T, NA);
        s_Log.clear();
        EXPECT_EQ(PCSetupStage(0, r.pColour, r.pAlpha) != FALSE, r.bOk);
        EXPECT_EQ(s_Log, r.pMessage);
        EXPECT_EQ(TSS(0, D3DTSS_COLOROP), r.Op);
        EXPECT_EQ(TSS(0, D3DTSS_COLORARG1), r.Arg1);
        EXPECT_EQ(TSS(0, D3DTSS_COLORARG2), r.Arg2);
        EXPECT_EQ(TSS(0, D3DTSS_COLORARG0), r.Arg0);
        EXPECT_EQ(TSS(0, D3DTSS_RESULTARG), r.Result);
    }
    // An empty alpha passes the previous result through; a null one leaves it alone.
    m_pDev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    PCSetupStage(1, "x", nullptr);
    EXPECT_EQ(TSS(1, D3DTSS_ALPHAOP), u32(D3DTOP_MODULATE));
    PCSetupStage(1, "x", "");
    EXPECT_EQ(TSS(1, D3DTSS_ALPHAOP), u32(D3DTOP_SELECTARG1));
    EXPECT_EQ(TSS(1, D3DTSS_ALPHAARG1), D3DTA_CURRENT);
}

// With a as the diffuse alpha, "x<~@d>c" is (1 - a) * c + a * x, and "c<@d>x" is a * x + (1 - a) *
// c. The compiler can therefore drop the complement from the weight and swap the two ends instead.
TEST_F(passes_test, LerpWithAComplementedWeightEqualsTheSwappedLerp)
{
    auto States = [&](const char* pExpr) {
        PCSetupStage(2, pExpr, "");
        return std::vector<u32>{TSS(2, D3DTSS_COLOROP), TSS(2, D3DTSS_COLORARG0), TSS(2, D3DTSS_COLORARG1),
                                TSS(2, D3DTSS_COLORARG2)};
    };
    const std::vector<u32> A = States("x<~@d>c");
    const std::vector<u32> B = States("c<@d>x");
    EXPECT_EQ(A, B);
    // The two lists would also be equal if both expressions had failed alike, so the actual
    // arguments are checked too: no complement on the weight, texture at full weight, current at
    // zero.
    EXPECT_EQ(A[1], D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE);
    EXPECT_EQ(A[2], D3DTA_TEXTURE);
    EXPECT_EQ(A[3], D3DTA_CURRENT);
}

// Here c is the colour being drawn and f the frame. The factor beside c becomes the source blend
// and the one beside f the destination blend, in either order of the two terms. The text before
// "=" picks the channels written: "&f" is colour only (0x7), "@f" alpha only (0x8), "~f" nothing.
TEST_F(passes_test, FrameBlendExpressionsGiveTheirStatesAndMessages)
{
    constexpr u32 NA = 0xDEADu;
    struct row
    {
        const char* pExpr;
        bool bAlphaTest;
        u8 AlphaFactor; // 255: none
        bool bBlend;
        u32 Src, Dst, AlphaTest, Func, Ref, ZWrite, Write;
        const char* pMessage;
    };
    // Alpha blending without a requested alpha test still skips pixels that would not change the
    // frame: alpha 0 for "c*@c", alpha 255 for "c*~@c". With the test requested, the reference is
    // 128 scaled by the alpha factor, so a factor of 100 gives 50. The inverted form mirrors it:
    // 255 - 128 = 127 and 255 - 50 = 205. Blended rows turn depth writes off; opaque ones leave
    // them on.
    const row Rows[] = {
        {"c", false, 255, false, NA, NA, 0, NA, NA, 1, 0xF, ""},
        {"c", true, 255, false, NA, NA, 0, NA, NA, 1, 0xF, ""},
        {"c+f", false, 255, true, D3DBLEND_ONE, D3DBLEND_ONE, 0, NA, NA, 0, 0xF, ""},
        {"f+c", false, 255, true, D3DBLEND_ONE, D3DBLEND_ONE, 0, NA, NA, 0, 0xF, ""},
        {"c*f", false, 255, true, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, 0, NA, NA, 0, 0xF, ""},
        {"f*c", false, 255, true, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, 0, NA, NA, 0, 0xF, ""},
        {"c*@c+f", false, 255, true, D3DBLEND_SRCALPHA, D3DBLEND_ONE, 1, D3DCMP_GREATER, 0, 0, 0xF, ""},
        {"c*@c+f*~@c", false, 255, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 1, D3DCMP_GREATER, 0, 0, 0xF, ""},
        {"c*@c+f*~@c", true, 255, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 1, D3DCMP_GREATEREQUAL, 128, 0, 0xF,
         ""},
        {"c*@c+f*~@c", true, 100, true, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 1, D3DCMP_GREATEREQUAL, 50, 0, 0xF,
         ""},
        {"c*~@c+f*@c", false, 255, true, D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA, 1, D3DCMP_LESS, 255, 0, 0xF, ""},
        {"c*~@c+f", true, 255, true, D3DBLEND_INVSRCALPHA, D3DBLEND_ONE, 1, D3DCMP_LESSEQUAL, 127, 0, 0xF, ""},
        {"c*~@c+f", true, 100, true, D3DBLEND_INVSRCALPHA, D3DBLEND_ONE, 1, D3DCMP_LESSEQUAL, 205, 0, 0xF, ""},
        {"&f=c*@f+f", false, 255, true, D3DBLEND_DESTALPHA, D3DBLEND_ONE, 0, NA, NA, 0, 0x7, ""},
        {"&f=c*~@f+f", false, 255, true, D3DBLEND_INVDESTALPHA, D3DBLEND_ONE, 0, NA, NA, 0, 0x7, ""},
        {"@f=c", false, 255, false, NA, NA, 0, NA, NA, 1, 0x8, ""},
        {"~f=c", false, 255, false, NA, NA, 0, NA, NA, 1, 0x0, ""},
        {"f=c*0+f", false, 255, true, D3DBLEND_ZERO, D3DBLEND_ONE, 0, NA, NA, 0, 0xF, ""},
        {"c*@c+c*f", false, 255, false, NA, NA, NA, NA, NA, NA, 0xF,
         "PCSetupFrameBlend failure [trying to reuse source c*@c+c*f]\n"},
        {"f*@c+f*x", false, 255, false, NA, NA, NA, NA, NA, NA, 0xF,
         "PCSetupFrameBlend failure [trying to reuse destination f*@c+f*x]\n"},
        {"c=c", false, 255, false, NA, NA, NA, NA, NA, NA, 0xDEAD,
         "PCSetupFrameBlend failure [invalid destination argument c=c]\n"},
        {"", false, 255, false, NA, NA, NA, NA, NA, NA, 0xF, "PCSetupFrameBlend failure [no blend specified ]\n"},
        {"c*", false, 255, false, NA, NA, NA, NA, NA, NA, 0xF, "PCSetupFrameBlend failure [modulate what??? c*]\n"},
        {"x", false, 255, false, NA, NA, NA, NA, NA, NA, 0xF,
         "PCSetupFrameBlend failure [couldn't infer other argument x]\n"},
        {"c-f", false, 255, false, NA, NA, NA, NA, NA, NA, 0xF, "PCSetupFrameBlend failure [invalid operator c-f]\n"},
        {"c+", false, 255, false, NA, NA, NA, NA, NA, NA, 0xF, "PCSetupFrameBlend failure [syntax error c+]\n"},
        {"c*x", false, 255, false, NA, NA, NA, NA, NA, NA, 0xF, "PCGetBlend failure [invalid blend factor]\n"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pExpr);
        // Marks the seven states as untouched. In most failing rows the write mask is already 0xF,
        // because the destination is handled before the blend terms; "c=c" fails at the
        // destination itself and leaves even the mask as it was.
        for (D3DRENDERSTATETYPE S : {D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_ALPHATESTENABLE, D3DRS_ALPHAFUNC,
                                     D3DRS_ALPHAREF, D3DRS_ZWRITEENABLE, D3DRS_COLORWRITEENABLE})
            m_pDev->SetRenderState(S, NA);
        // The factor lives in the material manager and would carry over into the next row, so it
        // is set or cleared for each one.
        if (r.AlphaFactor != 255)
            g_MaterialMgr.SetAlphaFactor(r.AlphaFactor);
        else
            g_MaterialMgr.ClearAlphaFactor();
        s_Log.clear();
        // A result of false means "no blending", which is right for an opaque "c" and also what a
        // failure returns. The message compared next is what tells the two apart.
        EXPECT_EQ(PCSetupFrameBlend(r.pExpr, r.bAlphaTest) != FALSE, r.bBlend);
        EXPECT_EQ(s_Log, r.pMessage);
        EXPECT_EQ(RS(D3DRS_SRCBLEND), r.Src);
        EXPECT_EQ(RS(D3DRS_DESTBLEND), r.Dst);
        EXPECT_EQ(RS(D3DRS_ALPHATESTENABLE), r.AlphaTest);
        EXPECT_EQ(RS(D3DRS_ALPHAFUNC), r.Func);
        EXPECT_EQ(RS(D3DRS_ALPHAREF), r.Ref);
        EXPECT_EQ(RS(D3DRS_ZWRITEENABLE), r.ZWrite);
        EXPECT_EQ(RS(D3DRS_COLORWRITEENABLE), r.Write);
        // Rows with a message stop before these states are written, so there is nothing to compare
        // for them.
        if (r.pMessage[0] == 0)
        {
            EXPECT_EQ(RS(D3DRS_ALPHABLENDENABLE), r.bBlend ? 1u : 0u);
            EXPECT_EQ(RS(D3DRS_STENCILENABLE), 0u);
            EXPECT_EQ(RS(D3DRS_ZBIAS), 0u);
        }
    }
    g_MaterialMgr.ClearAlphaFactor();
}

TEST_F(passes_test, AlphaStageAndMaterialBlendChoices)
{
    struct row
    {
        bool bVertex, bFactor, bGlobalFactor;
        bool bVaries;
        u32 Op, Arg1, Arg2;
    };
    // With neither vertex alpha nor a factor the stage adds the current alpha to its own
    // complement: a + (1 - a) = 1, opaque whatever came before, and the function reports that
    // alpha does not vary. One source is selected directly, and two are multiplied. A factor set
    // in the manager counts like the material's own.
    const row Rows[] = {
        {false, false, false, false, D3DTOP_ADD, D3DTA_CURRENT, D3DTA_CURRENT | D3DTA_COMPLEMENT},
        {false, true, false, true, D3DTOP_SELECTARG1, D3DTA_TFACTOR, 0xDEAD},
        {false, false, true, true, D3DTOP_SELECTARG1, D3DTA_TFACTOR, 0xDEAD},
        {true, false, false, true, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, 0xDEAD},
        {true, true, false, true, D3DTOP_MODULATE, D3DTA_TFACTOR, D3DTA_DIFFUSE},
    };
    for (const row& r : Rows)
    {
        // Selecting a single argument must not write the second one, which the marker makes
        // visible.
        m_pDev->SetTextureStageState(1, D3DTSS_ALPHAARG2, 0xDEAD);
        if (r.bGlobalFactor)
            g_MaterialMgr.SetAlphaFactor(128);
        EXPECT_EQ(PCSetupAlphaStage(1, r.bVertex, r.bFactor) != FALSE, r.bVaries);
        EXPECT_EQ(TSS(1, D3DTSS_ALPHAOP), r.Op);
        EXPECT_EQ(TSS(1, D3DTSS_ALPHAARG1), r.Arg1);
        EXPECT_EQ(TSS(1, D3DTSS_ALPHAARG2), r.Arg2);
        // Takes the manager's factor away again, or the rows after it would be judged as having
        // one.
        g_MaterialMgr.ClearAlphaFactor();
    }

    // Blend mode x translucency -> source and destination factors.
    struct mrow
    {
        s32 Type, BlendMode;
        f32 Opacity;
        u32 Src, Dst;
        bool bBlend;
    };
    // Type 2 or an opacity below 255 makes a material translucent, which brings the source alpha
    // into the blend. Mode 0 then mixes, and mode 1 adds, weighted by alpha when translucent and
    // in full otherwise. Mode 3 multiplies the frame by the source. An opaque material in mode 0
    // needs no blending and sets no factors.
    const mrow MRows[] = {
        {1, 0, 255, 0, 0, false},
        {2, 0, 255, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, true},
        {1, 0, 128, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, true},
        {1, 1, 255, D3DBLEND_ONE, D3DBLEND_ONE, true},
        {2, 1, 255, D3DBLEND_SRCALPHA, D3DBLEND_ONE, true},
        {1, 3, 255, D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, true},
    };
    for (const mrow& r : MRows)
    {
        material2 M;
        M.m_Type = r.Type;
        M.m_BlendMode = r.BlendMode;
        M.m_Opacity.Values[0] = r.Opacity;
        // Zero is no valid blend factor, as D3DBLEND_ZERO is 1, so a 0 read back means that
        // nothing was written.
        m_pDev->SetRenderState(D3DRS_SRCBLEND, 0);
        m_pDev->SetRenderState(D3DRS_DESTBLEND, 0);
        EXPECT_EQ(PCSetupMaterialBlend(M) != FALSE, r.bBlend);
        EXPECT_EQ(RS(D3DRS_SRCBLEND), r.Src);
        EXPECT_EQ(RS(D3DRS_DESTBLEND), r.Dst);
    }
}

// In this form the stage states serve as a record of combiner terms: argument 1 is the term
// itself, and argument 2 is filled in according to the stage number, for example diffuse at stage
// 0 and texture at stage 2.
TEST_F(passes_test, CombinerTermsRecordTheirArgumentsAndCheckOperatorPositions)
{
    struct row
    {
        s32 Stage;
        const char* pTerm;
        bool bOk;
        u32 Op, Arg1, Arg2;
        const char* pMessage;
    };
    const u32 C = D3DTA_COMPLEMENT, A = D3DTA_ALPHAREPLICATE, NA = 0xDEADu;
    // The constant 0 is recorded as the texture factor and 1 as its complement. An operator in the
    // wrong position, such as "d+" at stage 0, is reported but still recorded, and the call
    // succeeds. A term that does not parse records nothing and fails. Stage 4 records its operator
    // alone.
    const row Rows[] = {
        {0, "x0*", true, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, ""},
        {2, "x1*", true, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TEXTURE, ""},
        {1, "~@d+", true, D3DTOP_ADD, D3DTA_DIFFUSE | C | A, D3DTA_DIFFUSE, ""},
        {3, "@d", true, D3DTOP_SELECTARG1, D3DTA_DIFFUSE | A, D3DTA_DIFFUSE, ""},
        {6, "1*", true, D3DTOP_MODULATE, D3DTA_TFACTOR | C, D3DTA_TFACTOR, ""},
        {7, "0", true, D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_TFACTOR, ""},
        {5, "k*4", true, D3DTOP_MODULATE4X, D3DTA_TFACTOR, D3DTA_DIFFUSE, ""},
        {4, "s*", true, D3DTOP_MODULATE, NA, NA, ""},
        {0, "d+", true, D3DTOP_ADD, D3DTA_DIFFUSE, D3DTA_DIFFUSE, "NVidia Combiner setup failure [bad operator for stage 0]\n"},
        {3, "c*", true, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_DIFFUSE,
         "NVidia Combiner setup failure [bad operator for stage 3]\n"},
        {0, "", false, NA, NA, NA, "NVidia Combiner setup failure: \n"},
        {0, "x0?", false, NA, NA, NA, "NVidia Combiner setup failure: x0?\n"},
        {0, "q*", false, NA, NA, NA, "Argument parse failure q*\nNVidia Combiner setup failure: q*\n"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pTerm);
        for (D3DTEXTURESTAGESTATETYPE T : {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2})
            m_pDev->SetTextureStageState(u32(r.Stage), T, NA);
        s_Log.clear();
        EXPECT_EQ(PCSetupCombiner(r.Stage, r.pTerm, nullptr) != FALSE, r.bOk);
        EXPECT_EQ(s_Log, r.pMessage);
        EXPECT_EQ(TSS(r.Stage, D3DTSS_COLOROP), r.Op);
        EXPECT_EQ(TSS(r.Stage, D3DTSS_COLORARG1), r.Arg1);
        EXPECT_EQ(TSS(r.Stage, D3DTSS_COLORARG2), r.Arg2);
    }
}

TEST_F(passes_test, FormFollowsTheStageCountAndTheVendor)
{
    // Passes is indexed by material type. A new type needs one more entry in each row, since the
    // loop below runs to MATERIAL_TYPE_COUNT.
    struct row
    {
        s32 Stages, bNV, Form;
        s32 Passes[15];
    };
    // Enough stages give the multi-stage form whatever the vendor, and each type then takes one
    // pass. With three stages the vendor decides between the combiner and the basic form. The
    // basic form splits the most: types 3, 10 and 14 take two passes, and 5 and 9 take three.
    const row Rows[] = {
        {8, 0, MATERIAL_FORM_MULTISTAGE, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {8, 1, MATERIAL_FORM_MULTISTAGE, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {3, 1, MATERIAL_FORM_COMBINER, {1, 1, 1, 2, 1, 3, 1, 1, 1, 3, 1, 1, 1, 1, 1}},
        {3, 0, MATERIAL_FORM_BASIC, {1, 1, 1, 2, 1, 3, 1, 1, 1, 3, 2, 1, 1, 1, 2}},
    };
    for (const row& r : Rows)
    {
        material_SetTestCaps(r.Stages, r.bNV);
        // The form has been chosen from the earlier caps, so the table has to be reset before the
        // new ones can count.
        material_ResetPassTable();
        EXPECT_EQ(material_GetPassForm(), r.Form);
        for (s32 t = 0; t < MATERIAL_TYPE_COUNT; t++)
        {
            const s32 h = rtest_Register(t, 0, dumkin_test::Numbered("f", t).c_str());
            EXPECT_EQ(g_MaterialMgr.GetPassCount(h), r.Passes[t]) << "type " << t;
            g_MaterialMgr.ReleaseMaterial(h);
        }
    }
    // The default device: 8 stages, another vendor.
    material_SetTestCaps(-1, -1);
    material_ResetPassTable();
    EXPECT_EQ(PCGetMaxStages(), 8);
    EXPECT_FALSE(PCIsNVidia());
    EXPECT_EQ(material_GetPassForm(), MATERIAL_FORM_MULTISTAGE);
}

// The key gathers the properties that change a pass's states. The test adds one property at a time
// and keeps those before it, so each step shows one new bit: type 2 gives 0x2, lighting mode 2
// gives 0x4 and the alpha test 0x8.
TEST_F(passes_test, StateKeyBits)
{
    material2 M;
    M.m_Type = 1;
    M.m_LightingMode = 1;
    // Colours count as whole numbers: 255.9 is still full white and leaves the key at 0, while
    // 254.9 further down drops to 254 and sets the tint bit 0x10.
    M.m_Colour.Values[0] = M.m_Colour.Values[1] = M.m_Colour.Values[2] = 255.9f;
    M.m_Opacity.Values[0] = 255;
    EXPECT_EQ(M.GetStateKey(), 0u);
    M.m_Type = 2;
    EXPECT_EQ(M.GetStateKey(), 0x2u);
    M.m_LightingMode = 2;
    EXPECT_EQ(M.GetStateKey(), 0x6u);
    M.m_Flags |= MATERIAL_FLAG_ALPHA_TEST;
    EXPECT_EQ(M.GetStateKey(), 0xEu);
    M.m_Colour.Values[1] = 254.9f;
    EXPECT_EQ(M.GetStateKey(), 0x1Eu);
    // An opacity just below 255 already counts as translucent and sets 0x20.
    M.m_Opacity.Values[0] = 254.5f;
    EXPECT_EQ(M.GetStateKey(), 0x3Eu);
    // The manager's factor is part of the key although it is no property of the material, because
    // it changes the states too. It adds 0x40, which goes away again when the factor is cleared.
    g_MaterialMgr.SetAlphaFactor(10);
    EXPECT_EQ(M.GetStateKey(), 0x7Eu);
    g_MaterialMgr.ClearAlphaFactor();
    // The blend mode sits above the flag bits: 3 shifted left by 7 is 0x180, and with 0x3E from
    // before that makes 0x1BE.
    M.m_BlendMode = 3;
    EXPECT_EQ(M.GetStateKey(), 0x1BEu);
}

// Recording a pass costs many calls and replaying it one, so a block is kept per pass and state
// key. The test counts the device's calls: one pass of "plain" and two of "mask", each drawn three
// times, must give three recordings and nine replays.
TEST_F(passes_test, StateBlocksAreRecordedOncePerPassAndKeyAndAgainAfterADeviceReset)
{
    const s32 Plain = rtest_Register(1, 0, "plain");
    const s32 Mask = rtest_Register(3, 0, "mask");
    // The caps change after the materials were registered. The pass count still follows the new
    // form, so it is looked up when asked for and not stored with the material.
    material_SetTestCaps(3, 0);
    material_ResetPassTable();
    ASSERT_EQ(g_MaterialMgr.GetPassCount(Mask), 2);
    auto Draw = [&]() {
        for (s32 i = 0; i < 3; i++)
        {
            g_MaterialMgr.ActivateMaterialPass(Plain, 0, 0, 0);
            g_MaterialMgr.ActivateMaterialPass(Mask, 0, 0, 0);
            g_MaterialMgr.ActivateMaterialPass(Mask, 1, 0, 0);
        }
    };
    // Starting a recording also empties the call list, so each count below covers just the calls
    // made since the latest start.
    d3dtest_StartRecording(m_pDev);
    Draw();
    EXPECT_EQ(d3dtest_CountCalls(m_pDev, "BeginStateBlock"), 3);
    EXPECT_EQ(d3dtest_CountCalls(m_pDev, "EndStateBlock"), 3);
    EXPECT_EQ(d3dtest_CountCalls(m_pDev, "ApplyStateBlock"), 9);
    // Another key (a tint) records one more block for that key only.
    g_MaterialMgr.GetMaterial(Plain)->m_Colour.Values[0] = 10;
    d3dtest_StartRecording(m_pDev);
    Draw();
    EXPECT_EQ(d3dtest_CountCalls(m_pDev, "BeginStateBlock"), 1);
    // The device is lost and reset: every block is dropped and recorded again on use.
    d3dtest_StartRecording(m_pDev);
    // Four blocks exist by now: three from the first draw and one for the tinted key. State blocks
    // do not survive a Direct3D 8 device reset, so all four must be deleted here.
    eng_DeviceLost();
    EXPECT_EQ(d3dtest_CountCalls(m_pDev, "DeleteStateBlock"), 4);
    eng_DeviceRestored();
    Draw();
    // Three and not four: "plain" is still tinted, so the block for its untinted key is not asked
    // for again.
    EXPECT_EQ(d3dtest_CountCalls(m_pDev, "BeginStateBlock"), 3);
    d3dtest_StopRecording(m_pDev);
    EXPECT_EQ(s_Log.find("failure"), std::string::npos) << s_Log;
}

// Texture, vertex light and tint are three inputs, but a stage multiplies two. When lit, stage 0
// takes texture times diffuse and stage 1 multiplies by the tint held in the texture factor.
// Unlit, the tint takes the place of diffuse in stage 0, and stage 1 must be disabled or it would
// apply the tint twice.
TEST_F(passes_test, TintedRowOneUsesAFactorStageWhenLitAndTheTextureStageWhenUnlit)
{
    const s32 h = rtest_Register(1, 0, "tint");
    material2* p = g_MaterialMgr.GetMaterial(h);
    p->m_Colour.Values[0] = 100;
    p->m_LightingMode = 0;
    g_MaterialMgr.ActivateMaterialPass(h, 0, 0, 0);
    EXPECT_EQ(TSS(0, D3DTSS_COLOROP), u32(D3DTOP_MODULATE));
    EXPECT_EQ(TSS(0, D3DTSS_COLORARG2), D3DTA_DIFFUSE);
    EXPECT_EQ(TSS(1, D3DTSS_COLOROP), u32(D3DTOP_MODULATE));
    EXPECT_EQ(TSS(1, D3DTSS_COLORARG2), D3DTA_TFACTOR);
    EXPECT_EQ(TSS(2, D3DTSS_COLOROP), u32(D3DTOP_DISABLE));
    p->m_LightingMode = 1;
    g_MaterialMgr.ActivateMaterialPass(h, 0, 0, 0);
    EXPECT_EQ(TSS(0, D3DTSS_COLORARG2), D3DTA_TFACTOR);
    EXPECT_EQ(TSS(1, D3DTSS_COLOROP), u32(D3DTOP_DISABLE));
    // The tint's red of 100 is 0x64, and green and blue are still at full value. The mask leaves
    // out the alpha byte, which is not part of this check.
    EXPECT_EQ(RS(D3DRS_TEXTUREFACTOR) & 0xFFFFFF, 0x64FFFFu);
}

TEST_F(passes_test, ScrollOverlayFactorIsTheGreyOfLayerZero)
{
    for (s32 Stages : {8, 3})
    {
        material_SetTestCaps(Stages, 0);
        material_ResetPassTable();
        const s32 h = rtest_Register(9, 0, "scroll");
        g_MaterialMgr.GetMaterial(h)->m_Layers[0].Values[0] = 0.5f;
        g_MaterialMgr.GetMaterial(h)->m_LastTime = 0.0f;
        // Cleared so that the factor of the first round cannot pass for the result of the second.
        m_pDev->SetRenderState(D3DRS_TEXTUREFACTOR, 0);
        g_MaterialMgr.ActivateMaterialPass(h, 0, 0, 0);
        // 0.5 * 255 is 127.5, cut to 127 or 0x7F, and repeated in all four bytes, so the alpha
        // gets the same value as the colour.
        EXPECT_EQ(RS(D3DRS_TEXTUREFACTOR), 0x7F7F7F7Fu) << Stages;
        g_MaterialMgr.ReleaseMaterial(h);
    }
    // The basic form's passes 1 and 2 write colour only.
    const s32 h = rtest_Register(9, 0, "scroll2");
    g_MaterialMgr.ActivateMaterialPass(h, 1, 0, 0);
    // Passes 1 and 2 weight their colour by 1 - frame alpha and by frame alpha. Both need the
    // alpha that was there before them, so pass 1 must not write its own over it.
    EXPECT_EQ(RS(D3DRS_COLORWRITEENABLE), 0x7u);
    EXPECT_EQ(RS(D3DRS_SRCBLEND), u32(D3DBLEND_INVDESTALPHA));
    g_MaterialMgr.ActivateMaterialPass(h, 2, 0, 0);
    EXPECT_EQ(RS(D3DRS_SRCBLEND), u32(D3DBLEND_DESTALPHA));
}

// A malformed expression in a pass program does not stop the drawing but prints a message, so this
// test walks through the programs and searches the log. The caps pairs reach all three forms; the
// two with eight stages give the same one.
TEST_F(passes_test, EveryRowOfEveryFormCompilesWithoutALanguageFailure)
{
    for (s32 Stages : {8, 3})
        for (s32 NV : {0, 1})
        {
            material_SetTestCaps(Stages, NV);
            material_ResetPassTable();
            for (s32 t = 0; t < MATERIAL_TYPE_COUNT; t++)
                for (s32 Lit : {0, 1})
                    for (f32 Opacity : {255.0f, 100.0f})
                        for (f32 Tint : {255.0f, 50.0f})
                        {
                            // Lighting, opacity and tint each change the state key, so every
                            // combination compiles its own states instead of replaying a block
                            // from the round before.
                            const s32 h = rtest_Register(t, 0, dumkin_test::Numbered("r", t).c_str());
                            material2* p = g_MaterialMgr.GetMaterial(h);
                            p->m_LightingMode = Lit;
                            p->m_Opacity.Values[0] = Opacity;
                            p->m_Colour.Values[2] = Tint;
                            for (s32 Pass = 0; Pass < g_MaterialMgr.GetPassCount(h); Pass++)
                                g_MaterialMgr.ActivateMaterialPass(h, Pass, 0, 0);
                            g_MaterialMgr.ReleaseMaterial(h);
                        }
        }
    EXPECT_EQ(s_Log.find("failure"), std::string::npos) << s_Log;
    EXPECT_EQ(s_Log.find("setupfailure"), std::string::npos) << s_Log;
}

//------------------------------------------------------------------------------
// Frames drawn by the GL device.

namespace
{
// Large enough for twelve cells of five pixels across, which take 60 of the 64 columns.
const s32 MPT_W = 64, MPT_H = 32;

// The fields must stay in this order and without gaps: Direct3D reads them by the vertex format
// set in mpt_Rect, which puts the position first, then diffuse, specular and one pair of texture
// coordinates.
struct mpt_vertex
{
    f32 x, y, z, rhw;
    u32 Diffuse, Specular;
    f32 u, v;
};

// A single texel gives the same colour at each coordinate and with each filter, so the tests
// depend on the stage arithmetic alone. The caller owns the texture and must release it; null
// means that it could not be created.
IDirect3DTexture8* mpt_Texture(IDirect3DDevice8* pDev, u32 Colour)
{
    IDirect3DTexture8* pTex = nullptr;
    // The managed pool matters: such textures live through a device Reset, and the mask test
    // creates its maps before mpt_Begin resets the device.
    if (pDev->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTex) != D3D_OK || !pTex)
        return nullptr;
    D3DLOCKED_RECT L;
    pTex->LockRect(0, &L, nullptr, 0);
    *static_cast<u32*>(L.pBits) = Colour;
    pTex->UnlockRect(0);
    return pTex;
}

void mpt_Rect(IDirect3DDevice8* pDev, f32 x0, f32 y0, f32 x1, f32 y1, u32 Diffuse, u32 Specular)
{
    // Positions are already in pixels, with an rhw of 1, so no transform or light touches them.
    // The corner order, top left, top right, bottom left, bottom right, makes the strip's two
    // triangles cover the rectangle.
    mpt_vertex v[4] = {{x0, y0, 0.5f, 1, Diffuse, Specular, 0, 0},
                       {x1, y0, 0.5f, 1, Diffuse, Specular, 1, 0},
                       {x0, y1, 0.5f, 1, Diffuse, Specular, 0, 1},
                       {x1, y1, 0.5f, 1, Diffuse, Specular, 1, 1}};
    pDev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1);
    pDev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(mpt_vertex));
}

// Gives each test the same start. Reset puts the device's states back to their defaults, so it has
// to come before the states set here and before anything a test sets up itself.
void mpt_Begin(IDirect3DDevice8* pDev)
{
    D3DPRESENT_PARAMETERS Params = {};
    Params.BackBufferWidth = MPT_W;
    Params.BackBufferHeight = MPT_H;
    Params.BackBufferFormat = D3DFMT_A8R8G8B8;
    Params.Windowed = 1;
    Params.EnableAutoDepthStencil = 1;
    Params.AutoDepthStencilFormat = D3DFMT_D24S8;
    pDev->Reset(&Params);
    pDev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    pDev->SetRenderState(D3DRS_LIGHTING, 0);
    pDev->SetRenderState(D3DRS_ZENABLE, 0);
    pDev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // Otherwise the specular colour would be added after the last stage, and the cells would no
    // longer hold the plain stage result.
    pDev->SetRenderState(D3DRS_SPECULARENABLE, 0);
}

// Largest difference over the four channels, so one channel that is far off cannot hide behind
// three good ones.
s32 mpt_Diff(u32 a, u32 b)
{
    s32 d = 0;
    for (s32 s = 0; s < 32; s += 8)
        d = std::max(d, std::abs(s32((a >> s) & 0xFF) - s32((b >> s) & 0xFF)));
    return d;
}

// Channels in the order red, green, blue, alpha, with 1 for full. The packed form puts alpha in
// the top byte: 0x99CC6633 unpacks to 0.8, 0.4, 0.2 and 0.6.
struct rgba
{
    f32 c[4];
};
rgba mpt_Unpack(u32 v)
{
    return {{((v >> 16) & 0xFF) / 255.0f, ((v >> 8) & 0xFF) / 255.0f, (v & 0xFF) / 255.0f, (v >> 24) / 255.0f}};
}
u32 mpt_Pack(const rgba& v)
{
    u32 o = 0;
    const s32 Shift[4] = {16, 8, 0, 24};
    for (s32 i = 0; i < 4; i++)
    {
        // Clamps as the device does when it writes to the frame, so a formula may return less than
        // 0 or more than 1.
        const f32 x = std::min(1.0f, std::max(0.0f, v.c[i]));
        o |= u32(std::lround(x * 255.0f)) << Shift[i];
    }
    return o;
}
} // namespace

// One GL device serves the whole suite. A test borrows it through g_EngState and starts with its
// own material manager, and the tests are skipped where no GL context can be made.
class passes_gl_test : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_pGL = d3dtest_CreateGLDevice(MPT_W, MPT_H, &s_hWnd);
    }
    static void TearDownTestSuite()
    {
        if (s_pGL)
        {
            // The device draws into the window, so it goes first and the window after it.
            s_pGL->Release();
            d3dtest_DestroyWindow(s_hWnd);
        }
        s_pGL = nullptr;
    }
    void SetUp() override
    {
        if (!s_pGL)
            GTEST_SKIP() << "no OpenGL context";
        if (!g_RscMgr.IsInitialised())
            g_RscMgr.Init();
        g_EngState.pd3dDevice = s_pGL;
        g_MaterialMgr.Init();
        s_Log.clear();
        q_SetDebugSink(mptest_Sink);
    }
    void TearDown() override
    {
        q_SetDebugSink(nullptr);
        // TearDown also runs for a skipped test, whose SetUp returned before the manager was
        // started, so there is nothing to stop.
        if (!s_pGL)
            return;
        g_MaterialMgr.Kill();
        material_SetTestCaps(-1, -1);
        // Just the pointer is cleared: the device belongs to the suite and is released once, at
        // the end.
        g_EngState.pd3dDevice = nullptr;
    }
    // Pixels come row by row from the top, so (x, y) is at y * MPT_W + x.
    std::vector<u32> Read()
    {
        std::vector<u32> Px(size_t(MPT_W) * MPT_H);
        d3dtest_ReadBackBuffer(s_pGL, Px.data(), MPT_W, MPT_H);
        return Px;
    }
    static IDirect3DDevice8* s_pGL;
    static HWND s_hWnd;
};
IDirect3DDevice8* passes_gl_test::s_pGL = nullptr;
HWND passes_gl_test::s_hWnd = nullptr;

// Each expression is drawn by the device and also computed by the formula beside it, and the two
// colours are compared. This checks the meaning of the compiled states, where the table test above
// checks only their values.
TEST_F(passes_gl_test, StageOperationsArgumentsAndModifiersMatchTheStageFormula)
{
    IDirect3DDevice8* pDev = s_pGL;
    const u32 TexC = 0x99CC6633u, DifC = 0x40801AE6u, SpecC = 0x00336699u, FacC = 0x80996633u;
    const rgba T = mpt_Unpack(TexC), D = mpt_Unpack(DifC), S = mpt_Unpack(SpecC), K = mpt_Unpack(FacC);
    IDirect3DTexture8* pTex = mpt_Texture(pDev, TexC);
    ASSERT_TRUE(pTex);
    // Returns channel i of the expected colour, before clamping. T, D, S and K are the texture,
    // diffuse, specular and factor colours.
    typedef f32 (*formula)(const rgba& T, const rgba& D, const rgba& S, const rgba& K, s32 i);
    struct row
    {
        const char* pColour;
        formula F;
    };
    auto A = [](const rgba& v, s32) { return v.c[3]; };
    (void)A;
    // "c" expects the diffuse colour because there is no earlier stage, and stage 0 then reads
    // diffuse as the current value. The colours also reach both ends of the range: "x*4d" gives
    // about 1.6 in red and "x-d" about -0.7 in blue, so clamping is tested as well.
    const row Rows[] = {
        {"x", [](const rgba& T, const rgba&, const rgba&, const rgba&, s32 i) { return T.c[i]; }},
        {"d", [](const rgba&, const rgba& D, const rgba&, const rgba&, s32 i) { return D.c[i]; }},
        {"c", [](const rgba&, const rgba& D, const rgba&, const rgba&, s32 i) { return D.c[i]; }},
        {"k", [](const rgba&, const rgba&, const rgba&, const rgba& K, s32 i) { return K.c[i]; }},
        {"s", [](const rgba&, const rgba&, const rgba& S, const rgba&, s32 i) { return S.c[i]; }},
        {"~x", [](const rgba& T, const rgba&, const rgba&, const rgba&, s32 i) { return 1 - T.c[i]; }},
        {"@x", [](const rgba& T, const rgba&, const rgba&, const rgba&, s32) { return T.c[3]; }},
        {"~@d", [](const rgba&, const rgba& D, const rgba&, const rgba&, s32) { return 1 - D.c[3]; }},
        {"x*d", [](const rgba& T, const rgba& D, const rgba&, const rgba&, s32 i) { return T.c[i] * D.c[i]; }},
        {"x*2d", [](const rgba& T, const rgba& D, const rgba&, const rgba&, s32 i) { return 2 * T.c[i] * D.c[i]; }},
        {"x*4d", [](const rgba& T, const rgba& D, const rgba&, const rgba&, s32 i) { return 4 * T.c[i] * D.c[i]; }},
        {"x+d", [](const rgba& T, const rgba& D, const rgba&, const rgba&, s32 i) { return T.c[i] + D.c[i]; }},
        {"x+-d", [](const rgba& T, const rgba& D, const rgba&, const rgba&, s32 i) { return T.c[i] + D.c[i] - 0.5f; }},
        {"x+-2d",
         [](const rgba& T, const rgba& D, const rgba&, const rgba&, s32 i) { return 2 * (T.c[i] + D.c[i] - 0.5f); }},
        {"x+*d",
         [](const rgba& T, const rgba& D, const rgba&, const rgba&, s32 i) { return T.c[i] + D.c[i] - T.c[i] * D.c[i]; }},
        {"x-d", [](const rgba& T, const rgba& D, const rgba&, const rgba&, s32 i) { return T.c[i] - D.c[i]; }},
        {"x%k",
         [](const rgba& T, const rgba&, const rgba&, const rgba& K, s32) {
             // The dot product treats 0.5 as zero. With (0.8, 0.4, 0.2) and (0.6, 0.4, 0.2) the
             // sum is 0.03 + 0.01 + 0.09 = 0.13, and four times that is 0.52 in all channels.
             f32 s = 0;
             for (s32 j = 0; j < 3; j++)
                 s += (T.c[j] - 0.5f) * (K.c[j] - 0.5f);
             return 4 * s;
         }},
        {"x*d+k",
         [](const rgba& T, const rgba& D, const rgba&, const rgba& K, s32 i) { return T.c[i] * D.c[i] + K.c[i]; }},
        {"k+x*d",
         [](const rgba& T, const rgba& D, const rgba&, const rgba& K, s32 i) { return T.c[i] * D.c[i] + K.c[i]; }},
        {"x<@d>k",
         [](const rgba& T, const rgba& D, const rgba&, const rgba& K, s32 i) {
             // The diffuse alpha is 0x40, about 0.25, so red becomes 0.25 * 0.6 + 0.75 * 0.8 =
             // 0.75.
             return D.c[3] * K.c[i] + (1 - D.c[3]) * T.c[i];
         }},
        {"x<~@d>k",
         [](const rgba& T, const rgba& D, const rgba&, const rgba& K, s32 i) {
             // The complement turns the weights round: red is 0.25 * 0.8 + 0.75 * 0.6 = 0.65,
             // which differs enough from the row before to show a swapped lerp.
             return D.c[3] * T.c[i] + (1 - D.c[3]) * K.c[i];
         }},
    };
    const s32 N = s32(sizeof(Rows) / sizeof(Rows[0]));
    mpt_Begin(pDev);
    pDev->SetRenderState(D3DRS_TEXTUREFACTOR, FacC);
    pDev->SetTexture(0, pTex);
    // An opaque blend, so that a cell holds what the stages produced, with its alpha, and nothing
    // of the frame.
    PCSetupFrameBlend("c", FALSE);
    // One 4x4 cell per row, then the temporary register across three stages.
    for (s32 r = 0; r < N; r++)
    {
        PCSetupStage(0, Rows[r].pColour, "x*d");
        // Ends the chain after stage 0, or states left in stage 1 would work on the result.
        PCDisableStage(1);
        // Row 13 lands at (5, 5). Cells are four pixels wide with a gap of one. Up to 48 rows fit
        // before they reach the extra cell at y = 20.
        const f32 x = f32((r % 12) * 5), y = f32((r / 12) * 5);
        mpt_Rect(pDev, x, y, x + 4, y + 4, DifC, SpecC);
    }
    // Stage 0 parks the texture in the temporary register and leaves current as it was. Stage 1
    // puts diffuse times factor into current, and stage 2 multiplies the two. If stage 0 wrote to
    // current instead, the texture would be lost at stage 1.
    PCSetupStage(0, "t=x", "");
    PCSetupStage(1, "d*k", "");
    PCSetupStage(2, "t*c", "");
    PCDisableStage(3);
    mpt_Rect(pDev, 0, 20, 4, 24, DifC, SpecC);
    const std::vector<u32> Px = Read();
    for (s32 r = 0; r < N; r++)
    {
        rgba E;
        for (s32 i = 0; i < 3; i++)
            E.c[i] = std::min(1.0f, std::max(0.0f, Rows[r].F(T, D, S, K, i)));
        // A dot product goes to the alpha too.
        E.c[3] = Rows[r].pColour[1] == '%' ? E.c[0] : T.c[3] * D.c[3];
        const u32 Want = mpt_Pack(E);
        // Samples two pixels into the cell, away from its edges, where rasterisation could give
        // the background.
        const u32 Got = Px[size_t((r / 12) * 5 + 2) * MPT_W + size_t((r % 12) * 5 + 2)];
        // Two steps of 255 are allowed for rounding in the device.
        EXPECT_LE(mpt_Diff(Got, Want), 2) << Rows[r].pColour << std::hex << " got 0x" << Got << " want 0x" << Want;
    }
    rgba E;
    for (s32 i = 0; i < 3; i++)
        E.c[i] = T.c[i] * D.c[i] * K.c[i];
    E.c[3] = D.c[3];
    const u32 Got = Px[size_t(22) * MPT_W + 2];
    EXPECT_LE(mpt_Diff(Got & 0xFFFFFF, mpt_Pack(E) & 0xFFFFFF), 2) << std::hex << Got;
    // Unbound before the release, so that the device does not keep the texture for a later test.
    pDev->SetTexture(0, nullptr);
    pTex->Release();
    EXPECT_EQ(s_Log.find("failure"), std::string::npos) << s_Log;
}

// Draws rows 3 and 5 in one pass with the multi-stage form and in two or three passes with the
// basic form, then compares the pixels. Agreement alone could hide an error shared by both, so the
// multi-stage result is also checked against the mix computed here.
TEST_F(passes_gl_test, MaskRowsLookTheSameInTheMultiStageAndTheBasicForm)
{
    IDirect3DDevice8* pDev = s_pGL;
    // Maps 0..3: two colours, a mask whose alpha is 0.3, a shadow map whose alpha is 0.8.
    const u32 MapColours[4] = {0xFFE04020u, 0xFF2060C0u, 0x4C808080u, 0xCCFFFFFFu};
    IDirect3DTexture8* pMaps[4];
    for (s32 i = 0; i < 4; i++)
        ASSERT_TRUE(pMaps[i] = mpt_Texture(pDev, MapColours[i]));
    // The stage each map is bound to per form, row and pass (the programs' bindings).
    auto Bind = [&](bool bMulti, s32 Row, s32 Pass) {
        if (bMulti)
            for (s32 i = 0; i < (Row == 3 ? 3 : 4); i++)
                pDev->SetTexture(u32(i), pMaps[i]);
        else if (Row == 3 || Pass < 2)
        {
            pDev->SetTexture(0, pMaps[Pass == 0 ? 0 : 1]);
            pDev->SetTexture(1, pMaps[2]);
        }
        else
            pDev->SetTexture(0, pMaps[3]);
    };
    // Indexed by form, then by row: 0 for row 3 and 1 for row 5.
    u32 Results[2][2] = {};
    for (s32 Form = 0; Form < 2; Form++)
    {
        material_SetTestCaps(Form == 0 ? 8 : 3, 0);
        material_ResetPassTable();
        mpt_Begin(pDev);
        for (s32 k = 0; k < 2; k++)
        {
            const s32 Row = k == 0 ? 3 : 5;
            const s32 h = rtest_Register(Row, 0, k == 0 ? "row3" : "row5");
            // Lit, so the vertex colour of the rectangle takes part; the expected mix multiplies
            // by it as Dif.
            g_MaterialMgr.GetMaterial(h)->m_LightingMode = 0;
            for (s32 Pass = 0; Pass < g_MaterialMgr.GetPassCount(h); Pass++)
            {
                Bind(Form == 0, Row, Pass);
                g_MaterialMgr.ActivateMaterialPass(h, Pass, 0, 0);
                // Set after the activation so that these values have the last word over the pass's
                // own states. The passes draw the same rectangle at the same depth and must all
                // reach the frame.
                pDev->SetRenderState(D3DRS_ZENABLE, 0);
                pDev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
                pDev->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
                mpt_Rect(pDev, f32(k * 10), 0, f32(k * 10 + 8), 8, 0xFFC0C0C0u, 0);
            }
            g_MaterialMgr.ReleaseMaterial(h);
        }
        const std::vector<u32> Px = Read();
        // The middle of each eight-pixel square: the first starts at x = 0, the second at x = 10.
        Results[Form][0] = Px[size_t(4) * MPT_W + 4];
        Results[Form][1] = Px[size_t(4) * MPT_W + 14];
    }
    // Three steps instead of two, because the basic form stores its result in the 8-bit frame
    // between passes and rounds each time.
    for (s32 k = 0; k < 2; k++)
        EXPECT_LE(mpt_Diff(Results[0][k] & 0xFFFFFF, Results[1][k] & 0xFFFFFF), 3)
            << "row " << (k == 0 ? 3 : 5) << std::hex << " multi 0x" << Results[0][k] << " basic 0x" << Results[1][k];
    // The expected mix: lerp of the lit maps by the mask, times the shadow for row 5.
    const rgba M0 = mpt_Unpack(MapColours[0]), M1 = mpt_Unpack(MapColours[1]);
    const f32 Dif = 0xC0 / 255.0f, Mask = 0x4C / 255.0f, Shadow = 0xCC / 255.0f;
    rgba E3, E5;
    for (s32 i = 0; i < 3; i++)
    {
        // Red for row 3: 0.88 * 0.75 * 0.70 + 0.13 * 0.75 * 0.30, about 0.49. The shadow of 0.8
        // brings row 5 down to about 0.39. Alpha is masked out of the comparison, since the forms
        // need not leave the same value there.
        E3.c[i] = (M0.c[i] * Dif) * (1 - Mask) + (M1.c[i] * Dif) * Mask;
        E5.c[i] = E3.c[i] * Shadow;
    }
    E3.c[3] = E5.c[3] = 1;
    EXPECT_LE(mpt_Diff(Results[0][0] & 0xFFFFFF, mpt_Pack(E3) & 0xFFFFFF), 3) << std::hex << Results[0][0];
    EXPECT_LE(mpt_Diff(Results[0][1] & 0xFFFFFF, mpt_Pack(E5) & 0xFFFFFF), 3) << std::hex << Results[0][1];
    // Four stages were bound over the two forms, so all four are cleared before the maps are
    // released.
    for (s32 i = 0; i < 4; i++)
    {
        pDev->SetTexture(u32(i), nullptr);
        pMaps[i]->Release();
    }
    EXPECT_EQ(s_Log.find("failure"), std::string::npos) << s_Log;
}
