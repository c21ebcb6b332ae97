// Fixed-function lighting and the texture-stage cascade, against the original
// platform's formulas evaluated here on the CPU.
#include "gl_device_test_support.h"

#include <cmath>
#include <string>

namespace
{
// Draws small scenes with fixed-function lighting or texture stages, reads back the centre pixel
// and compares it with a colour worked out in double precision on the CPU. The lighting tests
// write their formula beside the draw, while the stage tests run the same table of stage settings
// through the device and through a small emulator. Render states, lights and textures stay set on
// the device, so tests set what they depend on before drawing and switch their lights off
// afterwards.
struct gllit_rgb
{
    f64 r, g, b;
};

// Clamps each channel to 0..1 and rounds to the nearest byte, so 0.5 becomes 128 (0x80). Sums
// above 1 saturate here, which lets callers add light terms without clamping.
u32 gllit_Pack(gllit_rgb c, f64 a)
{
    auto B = [](f64 v) { return (u32)((v < 0 ? 0 : v > 1 ? 1 : v) * 255.0 + 0.5); };
    return (B(a) << 24) | (B(c.r) << 16) | (B(c.g) << 8) | B(c.b);
}

// Field order must follow the layout named by D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE, as the
// draws pass this struct raw with its size as the stride.
struct gllit_vertex
{
    f32 x, y, z;
    f32 nx, ny, nz;
    u32 Diffuse;
};
} // namespace

TEST(gl_device_light, LightsFollowRangeAttenuationSpotConesAndMaterialSources)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    // A quad at view depth 10 facing the camera; every light sits on the axis
    // through its centre, so the four corners get the same light and the
    // interpolated colour equals the per-vertex formula.
    const f64 d = 10.0, Dist = 30.0; // light 10 in front of the quad: corners 30 away
    struct row
    {
        const char* pName;
        D3DLIGHTTYPE Type;
        f32 Range;
        f32 DirY, DirZ; // directional and spot direction
        f32 ThetaDeg, PhiDeg, Falloff;
        u32 DiffuseSource, EmissiveSource; // D3DMCS_*
        // A negative value asks the loop to compute the falloff between the cones instead of using
        // a fixed factor.
        f64 Spot;                          // expected spot factor
    };
    // The ranges 31 and 29 bracket the distance of 30. The spot angles are full cone angles, and a
    // corner lies about 70.5 degrees off the axis (cosine 1/3): half of 160 is 80 and contains it,
    // half of 120 is 60 and doesn't, and the last row puts it between 60 and 80.
    const row Rows[] = {
        {"point inside its range", D3DLIGHT_POINT, 31.0f, 0, 1, 0, 0, 0, D3DMCS_MATERIAL, D3DMCS_MATERIAL, 1.0},
        {"point just out of range adds nothing", D3DLIGHT_POINT, 29.0f, 0, 1, 0, 0, 0, D3DMCS_MATERIAL, D3DMCS_MATERIAL, 0.0},
        {"point, vertex colour as diffuse", D3DLIGHT_POINT, 100.0f, 0, 1, 0, 0, 0, D3DMCS_COLOR1, D3DMCS_MATERIAL, 1.0},
        {"point, vertex colour as emissive", D3DLIGHT_POINT, 100.0f, 0, 1, 0, 0, 0, D3DMCS_MATERIAL, D3DMCS_COLOR1, 1.0},
        {"directional head-on", D3DLIGHT_DIRECTIONAL, 0, 0, 1, 0, 0, 0, D3DMCS_MATERIAL, D3DMCS_MATERIAL, 1.0},
        {"directional slanted", D3DLIGHT_DIRECTIONAL, 0, 0.6f, 0.8f, 0, 0, 0, D3DMCS_MATERIAL, D3DMCS_MATERIAL, 1.0},
        {"spot, inside the inner cone", D3DLIGHT_SPOT, 100.0f, 0, 1, 160, 170, 1, D3DMCS_MATERIAL, D3DMCS_MATERIAL, 1.0},
        {"spot, outside the outer cone", D3DLIGHT_SPOT, 100.0f, 0, 1, 100, 120, 1, D3DMCS_MATERIAL, D3DMCS_MATERIAL, 0.0},
        {"spot, between the cones", D3DLIGHT_SPOT, 100.0f, 0, 1, 120, 160, 2, D3DMCS_MATERIAL, D3DMCS_MATERIAL, -1.0},
    };
    const gllit_rgb Md = {0.8, 0.6, 0.4}, Ma = {0.5, 0.5, 0.5}, Me = {0.05, 0.1, 0.0};
    const gllit_rgb Ld = {1.0, 0.9, 0.5}, La = {0.1, 0.2, 0.3};
    const u32 VertexColor = 0xFF4080C0u;
    const gllit_rgb Vc = {0x40 / 255.0, 0x80 / 255.0, 0xC0 / 255.0};
    // Must stay equal to the D3DRS_AMBIENT colour set in the loop, just as Vc must match
    // VertexColor.
    const gllit_rgb Ga = {0x20 / 255.0, 0x30 / 255.0, 0x40 / 255.0};
    const f32 A0 = 1.0f, A1 = 0.01f, A2 = 0.0005f;
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        gltest_Begin(pDev);
        pDev->SetRenderState(D3DRS_LIGHTING, TRUE);
        pDev->SetRenderState(D3DRS_AMBIENT, 0xFF203040u);
        pDev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, r.DiffuseSource);
        pDev->SetRenderState(D3DRS_EMISSIVEMATERIALSOURCE, r.EmissiveSource);
        // Stage 0 hands the lit colour on unchanged, so the pixel shows the lighting result alone.
        pDev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        pDev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        D3DMATERIAL8 M = {};
        M.Diffuse = {(f32)Md.r, (f32)Md.g, (f32)Md.b, 1.0f};
        M.Ambient = {(f32)Ma.r, (f32)Ma.g, (f32)Ma.b, 1.0f};
        M.Emissive = {(f32)Me.r, (f32)Me.g, (f32)Me.b, 0.0f};
        pDev->SetMaterial(&M);
        D3DLIGHT8 L = {};
        L.Type = r.Type;
        L.Diffuse = {(f32)Ld.r, (f32)Ld.g, (f32)Ld.b, 1.0f};
        L.Ambient = {(f32)La.r, (f32)La.g, (f32)La.b, 1.0f};
        // With d = 10 the light sits at the origin, which is also the eye, as world and view are
        // identity.
        L.Position = {0.0f, 0.0f, (f32)(10.0 - d)};
        L.Direction = {0.0f, r.DirY, r.DirZ};
        L.Range = r.Range;
        L.Attenuation0 = A0;
        L.Attenuation1 = A1;
        L.Attenuation2 = A2;
        // Theta and Phi are given to the device in radians, still as full angles; the expected
        // value below halves them.
        L.Theta = r.ThetaDeg * 3.14159265f / 180.0f;
        L.Phi = r.PhiDeg * 3.14159265f / 180.0f;
        L.Falloff = r.Falloff;
        ASSERT_EQ(pDev->SetLight(3, &L), D3D_OK);
        ASSERT_EQ(pDev->LightEnable(3, TRUE), D3D_OK);
        D3DMATRIX I = gltest_IdentityMatrix(), P = gltest_Perspective(1.0f, 1000.0f);
        pDev->SetTransform(D3DTS_WORLD, &I);
        pDev->SetTransform(D3DTS_VIEW, &I);
        pDev->SetTransform(D3DTS_PROJECTION, &P);
        gllit_vertex v[4] = {{-20, 20, 10, 0, 0, -1, VertexColor}, {20, 20, 10, 0, 0, -1, VertexColor},
                             {-20, -20, 10, 0, 0, -1, VertexColor}, {20, -20, 10, 0, 0, -1, VertexColor}};
        pDev->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
        ASSERT_EQ(pDev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(gllit_vertex)), D3D_OK);
        std::vector<u32> Px = gltest_Read(pDev);

        // The original formula: emissive + global ambient * Ma + att * spot * (La * Ma + Ld * Md * N.L).
        gllit_rgb D = r.DiffuseSource == D3DMCS_COLOR1 ? Vc : Md;
        // The material source replaces the whole material colour: with D3DMCS_COLOR1 the vertex
        // colour stands in for Me, and for Md on the line above.
        gllit_rgb E = r.EmissiveSource == D3DMCS_COLOR1 ? Vc : Me;
        f64 Att, NdotL, Spot = r.Spot;
        if (r.Type == D3DLIGHT_DIRECTIONAL)
        {
            Att = 1.0;
            // Dividing by the length allows directions that aren't unit vectors. The slanted row
            // (0.6, 0.8) has length 1 and gives N.L = 0.8.
            f64 Len = std::sqrt((f64)r.DirY * r.DirY + (f64)r.DirZ * r.DirZ);
            NdotL = r.DirZ / Len; // N = (0,0,-1), L = -direction
        }
        else
        {
            // At distance 30 the attenuation is 1 / (1 + 0.3 + 0.45), about 0.571. Out of range it
            // is 0, which removes the light's ambient part too. Directional lights have neither
            // range nor attenuation.
            Att = Dist <= r.Range ? 1.0 / (A0 + A1 * Dist + A2 * Dist * Dist) : 0.0;
            NdotL = d / Dist;
            if (Spot < 0)
            {
                // Rho is the cosine between the spot axis and the ray to a corner. The division by
                // 360 converts to radians and halves the cone at once. For the last row: (0.333 -
                // 0.174) / (0.5 - 0.174) is about 0.489, and squared by the falloff of 2 about
                // 0.239.
                f64 Rho = d / Dist, CosTheta = std::cos(r.ThetaDeg * 3.14159265 / 360.0),
                    CosPhi = std::cos(r.PhiDeg * 3.14159265 / 360.0);
                Spot = std::pow((Rho - CosPhi) / (CosTheta - CosPhi), r.Falloff);
            }
        }
        // One factor scales the light's ambient and diffuse together. Red of the first row: 0.05 +
        // 0.125 * 0.5 + 0.571 * (0.05 + 0.267), about 0.294, or byte 75.
        f64 k = Att * Spot;
        gllit_rgb C = {E.r + Ga.r * Ma.r + k * (La.r * Ma.r + Ld.r * D.r * NdotL),
                       E.g + Ga.g * Ma.g + k * (La.g * Ma.g + Ld.g * D.g * NdotL),
                       E.b + Ga.b * Ma.b + k * (La.b * Ma.b + Ld.b * D.b * NdotL)};
        EXPECT_COLOR_NEAR(gltest_At(Px, 32, 32) & 0xFFFFFF, gllit_Pack(C, 0) & 0xFFFFFF, 2);
    }
    // The light's enable is device state that outlasts the draw, so it is switched off for
    // whatever is drawn next.
    pDev->LightEnable(3, FALSE);
}

// The lights, fog, normalising and the alpha test's comparison are read from
// uniforms: a program built while a draw had none of them draws the same
// picture once logic switches them on as a program first built with them on,
// and no program is built for the change (a frame of play would wait for it).
TEST(gl_device_light, ProgramBuiltWithoutLightsOrFogDrawsThemLikeOneBuiltWithThem)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    D3DMATRIX I = gltest_IdentityMatrix(), P = gltest_Perspective(1.0f, 1000.0f);
    // The quad of the test above: depth 10, facing the camera. The ambient
    // source names the second vertex colour, which the layout lacks (the
    // material's then serves): a key no other test builds, so both programs
    // are built here.
    gllit_vertex v[4] = {{-20, 20, 10, 0, 0, -1, 0xFF806040u}, {20, 20, 10, 0, 0, -1, 0xFF806040u},
                         {-20, -20, 10, 0, 0, -1, 0xFF806040u}, {20, -20, 10, 0, 0, -1, 0xFF806040u}};
    // The zeroed fields count: the point light's position stays at the origin, which is the eye,
    // and its quadratic attenuation stays 0. The expected colour further down relies on both.
    D3DLIGHT8 Point = {}, Sun = {};
    Point.Type = D3DLIGHT_POINT;
    Point.Diffuse = {0.5f, 0.3f, 0.1f, 1.0f};
    Point.Ambient = {0.05f, 0.05f, 0.1f, 1.0f};
    Point.Range = 100.0f;
    Point.Attenuation0 = 1.0f;
    Point.Attenuation1 = 0.01f;
    Sun.Type = D3DLIGHT_DIRECTIONAL;
    Sun.Diffuse = {0.1f, 0.3f, 0.4f, 1.0f};
    Sun.Direction = {0.0f, 0.6f, 0.8f};
    // Stage 0: the lit colour as it is, by two operations that give the same
    // picture (times a white factor, or alone): two keys.
    auto Draw = [&](bool bModulate, bool bLit) {
        // Each call sets the full state, so the draws can be made in any combination. bModulate is
        // the one choice meant to need another program; bLit changes just the things that must
        // not.
        pDev->SetRenderState(D3DRS_LIGHTING, TRUE);
        pDev->SetRenderState(D3DRS_AMBIENT, 0xFF102030u);
        pDev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
        pDev->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR2);
        // White makes MODULATE by the factor equal to taking the diffuse colour alone, so results
        // from the two programs can be compared directly.
        pDev->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFFFFFFFFu);
        pDev->SetTextureStageState(0, D3DTSS_COLOROP, bModulate ? D3DTOP_MODULATE : D3DTOP_SELECTARG1);
        pDev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        pDev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
        D3DMATERIAL8 M = {};
        M.Diffuse = {0.9f, 0.8f, 0.7f, 1.0f};
        M.Ambient = {0.6f, 0.6f, 0.6f, 1.0f};
        pDev->SetMaterial(&M);
        // Both lights are described even for the unlit draw; only their enables differ.
        pDev->SetLight(1, &Point);
        pDev->SetLight(5, &Sun);
        pDev->LightEnable(1, bLit);
        pDev->LightEnable(5, bLit);
        // Fog half way between the eye and the quad's depth twice over.
        pDev->SetRenderState(D3DRS_FOGENABLE, bLit);
        pDev->SetRenderState(D3DRS_FOGCOLOR, 0xFF4020A0u);
        pDev->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
        // Fog fades linearly from 0 to 20, so depth 10 keeps (20 - 10) / 20 = half of the lit
        // colour. Render states are 32-bit integers, hence the floats are passed as their bit
        // patterns.
        pDev->SetRenderState(D3DRS_FOGSTART, d3d_F2DW(0.0f));
        pDev->SetRenderState(D3DRS_FOGEND, d3d_F2DW(20.0f));
        pDev->SetRenderState(D3DRS_NORMALIZENORMALS, bLit);
        // The alpha test is on in the unlit draw as well, so bLit changes its comparison and not
        // whether there is a test.
        pDev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        pDev->SetRenderState(D3DRS_ALPHAREF, 0x10);
        pDev->SetRenderState(D3DRS_ALPHAFUNC, bLit ? D3DCMP_GREATEREQUAL : D3DCMP_GREATER);
        pDev->SetTransform(D3DTS_WORLD, &I);
        pDev->SetTransform(D3DTS_VIEW, &I);
        pDev->SetTransform(D3DTS_PROJECTION, &P);
        pDev->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
        EXPECT_EQ(pDev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(gllit_vertex)), D3D_OK);
        return gltest_At(gltest_Read(pDev), 32, 32) & 0xFFFFFF;
    };
    gltest_Begin(pDev);
    // Later counts are measured from here, so programs the device already holds don't disturb the
    // check.
    const s32 Before = d3dtest_GetProgramCount(pDev);
    // The first draw must be the unlit one: it forces the program to be built with no lights or
    // fog in use, which is the case under test.
    const u32 Unlit = Draw(true, false);
    EXPECT_EQ(d3dtest_GetProgramCount(pDev), Before + 1);
    gltest_Begin(pDev);
    const u32 LitLater = Draw(true, true);
    EXPECT_EQ(d3dtest_GetProgramCount(pDev), Before + 1) << "two lights, fog, normalising, another comparison: no new program";
    gltest_Begin(pDev);
    // This is the first draw with the other operation, so its program is built while the lights
    // and fog are on. Drawing it unlit before this point would spoil the comparison.
    const u32 LitFromTheStart = Draw(false, true);
    EXPECT_EQ(d3dtest_GetProgramCount(pDev), Before + 2);
    EXPECT_COLOR_NEAR(LitLater, LitFromTheStart, 1);
    // Without this, the match above would also pass if both pictures had lost the lights and the
    // fog.
    EXPECT_GT(gltest_Diff(LitLater, Unlit), 40) << "the lights and the fog show";
    // And back: the lights and the fog off again draw as before.
    gltest_Begin(pDev);
    // Goes the other way: the program built lit now draws unlit and must match the one that was
    // built unlit.
    EXPECT_COLOR_NEAR(Draw(false, false), Unlit, 1);

    // The expected colour of the two lights and the fog: emissive 0 + global
    // ambient * Ma + point (La * Ma + Ld * Md * N.L) * att + sun (Ld * Md * N.L),
    // then half way to the fog colour. Vertices are lit: the point light at
    // the eye is 30 from each corner, at 1/3 to its normal.
    const f64 Dist = 30.0, Att = 1.0 / (1.0 + 0.01 * Dist), PointNdotL = 1.0 / 3.0, SunNdotL = 0.8;
    const f64 Ga[3] = {0x10 / 255.0, 0x20 / 255.0, 0x30 / 255.0}, Md[3] = {0.9, 0.8, 0.7};
    const f64 PLd[3] = {0.5, 0.3, 0.1}, PLa[3] = {0.05, 0.05, 0.1}, SLd[3] = {0.1, 0.3, 0.4};
    const f64 Fog[3] = {0x40 / 255.0, 0x20 / 255.0, 0xA0 / 255.0};
    f64 c[3];
    for (s32 i = 0; i < 3; i++)
    {
        // Red: 0.063 * 0.6 + 0.769 * (0.03 + 0.15) + 0.072 is about 0.248. Half of that plus half
        // of the fog's 0.251 gives byte 64.
        f64 Lit = Ga[i] * 0.6 + Att * (PLa[i] * 0.6 + PLd[i] * Md[i] * PointNdotL) + SLd[i] * Md[i] * SunNdotL;
        // The lit colour saturates before the fog is mixed in; clamping after the mix would give a
        // different result for sums above 1.
        Lit = Lit > 1 ? 1 : Lit;
        c[i] = 0.5 * Lit + 0.5 * Fog[i];
    }
    EXPECT_COLOR_NEAR(LitLater, gllit_Pack({c[0], c[1], c[2]}, 0) & 0xFFFFFF, 2);
    // Puts back the states this test changed that would alter the look of later draws.
    pDev->LightEnable(1, FALSE);
    pDev->LightEnable(5, FALSE);
    pDev->SetRenderState(D3DRS_FOGENABLE, FALSE);
    pDev->SetRenderState(D3DRS_NORMALIZENORMALS, FALSE);
    pDev->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    pDev->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
}

// ---- texture stages ------------------------------------------------------------------------

namespace
{
struct glstage_vec
{
    f64 v[4]; // r, g, b, a
};

// Channels come out as r, g, b, a although the packed colour starts with alpha; the emulator
// relies on index 3 being alpha and on 0 to 2 being the colour.
glstage_vec glstage_FromColor(u32 c)
{
    return {{((c >> 16) & 255) / 255.0, ((c >> 8) & 255) / 255.0, (c & 255) / 255.0, (c >> 24) / 255.0}};
}

// The table rows fill this by position, and argument 0 comes after arguments 1 and 2: in {op, X,
// D, K, ...} it is K that is argument 0.
struct glstage_cfg
{
    u32 ColorOp, ColorArg1, ColorArg2, ColorArg0;
    u32 AlphaOp, AlphaArg1, AlphaArg2, AlphaArg0;
    u32 Result;   // D3DTA_CURRENT or D3DTA_TEMP
    // Since 0 means unbound, a texture of fully transparent black can't be expressed here.
    u32 TexColor; // 1x1 texture bound to the stage; 0 = none
};

// The original stage formulas, one channel at a time.
f64 glstage_Op(u32 Op, const glstage_vec& a0, const glstage_vec& a1, const glstage_vec& a2, s32 ch,
               const glstage_vec& Diffuse, const glstage_vec& Tex, const glstage_vec& Factor, const glstage_vec& Current)
{
    // Results may leave 0..1; glstage_Emulate clamps them once the stage is complete. Argument 0
    // (z) matters just to MULTIPLYADD and LERP.
    f64 x = a1.v[ch], y = a2.v[ch], z = a0.v[ch];
    switch (Op)
    {
    case D3DTOP_SELECTARG1: return x;
    case D3DTOP_SELECTARG2: return y;
    case D3DTOP_MODULATE: return x * y;
    case D3DTOP_MODULATE2X: return 2 * x * y;
    case D3DTOP_MODULATE4X: return 4 * x * y;
    case D3DTOP_ADD: return x + y;
    case D3DTOP_ADDSIGNED: return x + y - 0.5;
    case D3DTOP_ADDSIGNED2X: return 2 * (x + y - 0.5);
    case D3DTOP_SUBTRACT: return x - y;
    case D3DTOP_ADDSMOOTH: return x + y - x * y;
    case D3DTOP_BLENDDIFFUSEALPHA: return x * Diffuse.v[3] + y * (1 - Diffuse.v[3]);
    case D3DTOP_BLENDTEXTUREALPHA: return x * Tex.v[3] + y * (1 - Tex.v[3]);
    case D3DTOP_BLENDFACTORALPHA: return x * Factor.v[3] + y * (1 - Factor.v[3]);
    case D3DTOP_BLENDCURRENTALPHA: return x * Current.v[3] + y * (1 - Current.v[3]);
    // Premultiplied form: x is taken as already scaled by the texture's alpha, so only y is
    // weighted.
    case D3DTOP_BLENDTEXTUREALPHAPM: return x + y * (1 - Tex.v[3]);
    // Here and in the next case the weight is the alpha of argument 1 itself, whatever channel is
    // being computed.
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return x + a1.v[3] * y;
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return (1 - a1.v[3]) * y + x;
    case D3DTOP_DOTPRODUCT3:
        // The channel number plays no part, so red, green and blue come out equal. Subtracting 0.5
        // turns stored colours into signed vectors and the factor 4 restores their scale: (1, 0.5,
        // 0.5) with itself gives 4 * 0.25 = 1.
        return 4 * ((a1.v[0] - 0.5) * (a2.v[0] - 0.5) + (a1.v[1] - 0.5) * (a2.v[1] - 0.5) + (a1.v[2] - 0.5) * (a2.v[2] - 0.5));
    case D3DTOP_MULTIPLYADD: return z + x * y;
    // Argument 0 is the weight of argument 1: at 1 the result is x, at 0 it is y.
    case D3DTOP_LERP: return z * x + (1 - z) * y;
    // An operation not listed gives -100, which the clamp in glstage_Emulate turns into 0.
    default: return -100;
    }
}

// Runs the stages in order over two registers. Current starts as the diffuse colour and Temp as
// zero, each stage writes one of them, and just Current reaches the result, so a last stage that
// writes Temp has no effect on it.
u32 glstage_Emulate(const std::vector<glstage_cfg>& Stages, u32 DiffuseC, u32 SpecularC, u32 FactorC)
{
    glstage_vec Diffuse = glstage_FromColor(DiffuseC), Specular = glstage_FromColor(SpecularC),
                Factor = glstage_FromColor(FactorC);
    glstage_vec Current = Diffuse, Temp = {{0, 0, 0, 0}};
    for (size_t i = 0; i < Stages.size(); i++)
    {
        const glstage_cfg& s = Stages[i];
        glstage_vec Tex = s.TexColor ? glstage_FromColor(s.TexColor) : glstage_vec{{1, 1, 1, 1}};
        // Resolves one argument: the masked bits pick the source, then the modifiers apply. Alpha
        // is replicated before the complement, so X | A | N means 1 - alpha in every channel: for
        // texture alpha 0xC0 that is about 0.247.
        auto Arg = [&](u32 a) {
            glstage_vec v;
            switch (a & D3DTA_SELECTMASK)
            {
            case D3DTA_DIFFUSE: v = Diffuse; break;
            case D3DTA_CURRENT: v = Current; break;
            case D3DTA_TEXTURE: v = Tex; break;
            case D3DTA_TFACTOR: v = Factor; break;
            case D3DTA_SPECULAR: v = Specular; break;
            default: v = Temp; break;
            }
            if (a & D3DTA_ALPHAREPLICATE)
                v = {{v.v[3], v.v[3], v.v[3], v.v[3]}};
            if (a & D3DTA_COMPLEMENT)
                for (f64& c : v.v)
                    c = 1 - c;
            return v;
        };
        glstage_vec Out;
        // Arguments are copied out before the stage's result is stored, so a stage that reads and
        // writes Current sees the old value throughout, for colour and alpha alike.
        glstage_vec c0 = Arg(s.ColorArg0), c1 = Arg(s.ColorArg1), c2 = Arg(s.ColorArg2);
        for (s32 ch = 0; ch < 3; ch++)
            Out.v[ch] = glstage_Op(s.ColorOp, c0, c1, c2, ch, Diffuse, Tex, Factor, Current);
        // The dot product also fills alpha, and the stage's own alpha operation is ignored.
        if (s.ColorOp == D3DTOP_DOTPRODUCT3)
            Out.v[3] = Out.v[0];
        else
        {
            glstage_vec x0 = Arg(s.AlphaArg0), x1 = Arg(s.AlphaArg1), x2 = Arg(s.AlphaArg2);
            Out.v[3] = glstage_Op(s.AlphaOp, x0, x1, x2, 3, Diffuse, Tex, Factor, Current);
        }
        // Clamping happens after every stage, not once at the end, so a later stage starts from
        // the saturated value. In the 4x row red is 4 * 0.502 * 0.753, about 1.51, and is stored
        // as 1.
        for (f64& c : Out.v)
            c = c < 0 ? 0 : c > 1 ? 1 : c;
        (s.Result == D3DTA_TEMP ? Temp : Current) = Out;
    }
    u32 r = 0;
    // Bit positions for the r, g, b, a order of glstage_vec.
    static const s32 s_Shift[4] = {16, 8, 0, 24};
    for (s32 ch = 0; ch < 4; ch++)
        r |= (u32)(Current.v[ch] * 255.0 + 0.5) << s_Shift[ch];
    return r;
}
} // namespace

TEST(gl_device_stages, StageOperationsArgumentsAndTheTemporaryRegister)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    const u32 D = D3DTA_DIFFUSE, C = D3DTA_CURRENT, X = D3DTA_TEXTURE, K = D3DTA_TFACTOR, S = D3DTA_SPECULAR,
              T = D3DTA_TEMP, N = D3DTA_COMPLEMENT, A = D3DTA_ALPHAREPLICATE;
    const u32 Sel = D3DTOP_SELECTARG1;
    struct row
    {
        const char* pName;
        std::vector<glstage_cfg> Stages;
    };
    // The alphas lie strictly between 0 and 1, so a blend by texture alpha differs from simply
    // taking either argument.
    const u32 T1 = 0xC0806040u, T2 = 0x4020A0E0u, T3 = 0x80FF4000u;
    // The lerp row shows how to read the table: red of T1 is 0.502, of the diffuse 0.753, and the
    // factor's 0.627 is argument 0. The result is 0.627 * 0.502 + 0.373 * 0.753, about 0.595, or
    // byte 152.
    const row Rows[] = {
        {"modulate", {{D3DTOP_MODULATE, X, D, C, D3DTOP_MODULATE, X, D, C, C, T1}}},
        {"modulate 2x", {{D3DTOP_MODULATE2X, X, D, C, D3DTOP_MODULATE2X, X, D, C, C, T1}}},
        {"modulate 4x saturates", {{D3DTOP_MODULATE4X, X, D, C, Sel, X, D, C, C, T1}}},
        {"add", {{D3DTOP_ADD, X, D, C, D3DTOP_ADD, X, D, C, C, T2}}},
        {"add signed", {{D3DTOP_ADDSIGNED, X, D, C, D3DTOP_ADDSIGNED, X, D, C, C, T1}}},
        {"add signed 2x", {{D3DTOP_ADDSIGNED2X, X, D, C, Sel, D, D, C, C, T2}}},
        {"subtract", {{D3DTOP_SUBTRACT, X, D, C, D3DTOP_SUBTRACT, D, X, C, C, T1}}},
        {"add smooth", {{D3DTOP_ADDSMOOTH, X, D, C, Sel, X, D, C, C, T2}}},
        {"dot product 3 to all channels", {{D3DTOP_DOTPRODUCT3, X, D, C, Sel, D, D, C, C, T3}}},
        {"multiply-add", {{D3DTOP_MULTIPLYADD, X, D, K, D3DTOP_MULTIPLYADD, X, D, K, C, T2}}},
        {"lerp", {{D3DTOP_LERP, X, D, K, D3DTOP_LERP, X, D, K, C, T1}}},
        {"blend diffuse alpha", {{D3DTOP_BLENDDIFFUSEALPHA, X, K, C, Sel, X, D, C, C, T1}}},
        {"blend texture alpha", {{D3DTOP_BLENDTEXTUREALPHA, X, D, C, Sel, D, D, C, C, T2}}},
        {"blend factor alpha", {{D3DTOP_BLENDFACTORALPHA, X, D, C, Sel, K, D, C, C, T1}}},
        {"blend texture alpha premultiplied", {{D3DTOP_BLENDTEXTUREALPHAPM, X, D, C, Sel, D, D, C, C, T2}}},
        {"modulate alpha add colour", {{D3DTOP_MODULATEALPHA_ADDCOLOR, X, D, C, Sel, X, D, C, C, T2}}},
        {"complement and alpha replicate", {{D3DTOP_MODULATE, X | N, D | A, C, D3DTOP_MODULATE, X | N, D, C, C, T1}}},
        {"inverse alpha replicate of the texture", {{D3DTOP_MODULATE, X | A | N, D, C, Sel, X | N, D, C, C, T1}}},
        {"texture factor and specular", {{D3DTOP_ADD, K, S, C, D3DTOP_MODULATE, K, S, C, C, 0}}},
        {"two stages through current",
         {{D3DTOP_MODULATE, X, D, C, Sel, X, D, C, C, T1}, {D3DTOP_ADD, X, C, C, D3DTOP_MODULATE, X, C, C, C, T2}}},
        {"temp register: t=x*d, x, t<@x>c",
         {{D3DTOP_MODULATE, X, D, C, D3DTOP_MODULATE, X, D, C, T, T1},
          {Sel, X, C, C, Sel, X, C, C, C, T2},
          {D3DTOP_LERP, T, C, X | A, D3DTOP_LERP, T, C, X | A, C, T3}}},
        {"temp never written reads zero", {{D3DTOP_ADD, T, D, C, Sel, D, D, C, C, 0}}},
        {"a last stage writing temp leaves current",
         {{D3DTOP_MODULATE, X, D, C, Sel, X, D, C, C, T1}, {Sel, K, C, C, Sel, K, C, C, T, 0}}},
        {"unbound texture reads white", {{D3DTOP_MODULATE, X, D, C, D3DTOP_MODULATE, X, D, C, C, 0}}},
    };
    const u32 Diffuse = 0x80C06020u, Specular = 0x00304050u, Factor = 0x60A0A0A0u;
    // Keeps the textures of all rows so that they can be released together after the last draw.
    std::vector<IDirect3DTexture8*> Made;
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        gltest_Begin(pDev);
        pDev->SetRenderState(D3DRS_TEXTUREFACTOR, Factor);
        // Rows use one to three stages. Clearing all eight first keeps stages and textures of a
        // longer row from running on in a shorter one.
        for (u32 i = 0; i < 8; i++)
        {
            pDev->SetTexture(i, NULL);
            pDev->SetTextureStageState(i, D3DTSS_COLOROP, D3DTOP_DISABLE);
            pDev->SetTextureStageState(i, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
        }
        for (size_t i = 0; i < r.Stages.size(); i++)
        {
            const glstage_cfg& s = r.Stages[i];
            u32 St = (u32)i;
            pDev->SetTextureStageState(St, D3DTSS_COLOROP, s.ColorOp);
            pDev->SetTextureStageState(St, D3DTSS_COLORARG1, s.ColorArg1);
            pDev->SetTextureStageState(St, D3DTSS_COLORARG2, s.ColorArg2);
            pDev->SetTextureStageState(St, D3DTSS_COLORARG0, s.ColorArg0);
            pDev->SetTextureStageState(St, D3DTSS_ALPHAOP, s.AlphaOp);
            pDev->SetTextureStageState(St, D3DTSS_ALPHAARG1, s.AlphaArg1);
            pDev->SetTextureStageState(St, D3DTSS_ALPHAARG2, s.AlphaArg2);
            pDev->SetTextureStageState(St, D3DTSS_ALPHAARG0, s.AlphaArg0);
            // Set for every stage, because an earlier row may have left the same stage writing to
            // the temporary register.
            pDev->SetTextureStageState(St, D3DTSS_RESULTARG, s.Result);
            // The vertices carry a single coordinate set, so each stage must read set 0. The
            // textures are 1x1, so the coordinates themselves don't affect the colour.
            pDev->SetTextureStageState(St, D3DTSS_TEXCOORDINDEX, 0);
            if (s.TexColor)
            {
                IDirect3DTexture8* pTex = gltest_MakeTexture(pDev, 1, 1, &s.TexColor);
                ASSERT_TRUE(pTex);
                pDev->SetTexture(St, pTex);
                Made.push_back(pTex);
            }
        }
        struct vtx
        {
            f32 x, y, z, rhw;
            u32 Diffuse, Specular;
            f32 u, v;
        };
        // Positions with rhw are already in pixels and skip transform and lighting, so the vertex
        // colours reach the stages as given. All corners share them, which makes interpolation
        // irrelevant.
        vtx v[4] = {{0, 0, 0.5f, 1, Diffuse, Specular, 0, 0}, {64, 0, 0.5f, 1, Diffuse, Specular, 1, 0},
                    {0, 64, 0.5f, 1, Diffuse, Specular, 0, 1}, {64, 64, 0.5f, 1, Diffuse, Specular, 1, 1}};
        pDev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1);
        ASSERT_EQ(pDev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(vtx)), D3D_OK);
        std::vector<u32> Px = gltest_Read(pDev);
        // Alpha is compared too, unlike in the lighting tests, since many rows check their alpha
        // operation.
        EXPECT_COLOR_NEAR(gltest_At(Px, 32, 32), glstage_Emulate(r.Stages, Diffuse, Specular, Factor), 2);
        for (u32 i = 0; i < 8; i++)
            pDev->SetTexture(i, NULL);
    }
    for (IDirect3DTexture8* t : Made)
        t->Release();
}

// Stage 0 passes the diffuse colour alone, so any specular in the pixel must come from the
// addition that follows the stages. The same quad is drawn with the state off and on.
TEST(gl_device_stages, SpecularIsAddedAfterTheStagesWhenEnabled)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    for (s32 Enable = 0; Enable < 2; Enable++)
    {
        SCOPED_TRACE(Enable ? "specular on" : "specular off");
        gltest_Begin(pDev);
        pDev->SetRenderState(D3DRS_SPECULARENABLE, (u32)Enable);
        pDev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        pDev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        struct vtx
        {
            f32 x, y, z, rhw;
            u32 Diffuse, Specular;
        };
        vtx v[4] = {{0, 0, 0.5f, 1, 0xFF806040u, 0x00406080u}, {64, 0, 0.5f, 1, 0xFF806040u, 0x00406080u},
                    {0, 64, 0.5f, 1, 0xFF806040u, 0x00406080u}, {64, 64, 0.5f, 1, 0xFF806040u, 0x00406080u}};
        pDev->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR);
        ASSERT_EQ(pDev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(vtx)), D3D_OK);
        std::vector<u32> Px = gltest_Read(pDev);
        // The two colours complement each other: 0x80 + 0x40, 0x60 + 0x60 and 0x40 + 0x80 are all
        // 0xC0, so one missing channel stands out.
        EXPECT_COLOR_NEAR(gltest_At(Px, 32, 32) & 0xFFFFFF, Enable ? 0xC0C0C0u : 0x806040u, 1);
    }
}

TEST(gl_device_light, NormalsTurnWithTheWorldMatrix)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    // Model normal (-1,0,0) turned by -90 degrees about Y faces the camera,
    // (0,0,-1); a head-on directional light then lights it fully. Positions
    // are placed so that the turned quad lies at depth 10.
    const f32 Angles[] = {-1.5707963f, 1.5707963f};
    for (f32 a : Angles)
    {
        SCOPED_TRACE(a < 0 ? "turned toward the light" : "turned away");
        gltest_Begin(pDev);
        pDev->SetRenderState(D3DRS_LIGHTING, TRUE);
        pDev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        pDev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        pDev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        D3DMATERIAL8 M = {};
        M.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        pDev->SetMaterial(&M);
        D3DLIGHT8 L = {};
        L.Type = D3DLIGHT_DIRECTIONAL;
        L.Diffuse = {0.5f, 0.75f, 1.0f, 1.0f};
        L.Direction = {0.0f, 0.0f, 1.0f};
        pDev->SetLight(0, &L);
        pDev->LightEnable(0, TRUE);
        f32 c = std::cos(a), s = std::sin(a);
        D3DMATRIX W = gltest_IdentityMatrix(), I = gltest_IdentityMatrix(), P = gltest_Perspective(1.0f, 1000.0f);
        // Row vectors are multiplied from the left, so row 0 is where the model's X axis goes: (c,
        // 0, -s).
        W.m[0][0] = c;
        W.m[0][2] = -s;
        W.m[2][0] = s;
        W.m[2][2] = c;
        pDev->SetTransform(D3DTS_WORLD, &W);
        pDev->SetTransform(D3DTS_VIEW, &I);
        pDev->SetTransform(D3DTS_PROJECTION, &P);
        // p * W = (x c + z s, y, -x s + z c): pick model points that land on (X, Y, 10).
        struct vtx
        {
            f32 x, y, z, nx, ny, nz;
        };
        vtx v[4];
        const f32 XY[4][2] = {{-20, 20}, {20, 20}, {-20, -20}, {20, -20}};
        for (s32 i = 0; i < 4; i++)
        {
            // At -90 degrees c is about 0 and s is -1, so world (-20, 20, 10) comes from model
            // (10, 20, 20); the world matrix turns it back. The quad thus covers the same pixels
            // for both angles and only the normal differs.
            f32 X = XY[i][0], Y = XY[i][1], Z = 10.0f;
            // Inverse of the turn: model = world * W^T (W is a rotation).
            v[i] = {X * c - Z * s, Y, X * s + Z * c, -1.0f, 0.0f, 0.0f};
        }
        pDev->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL);
        ASSERT_EQ(pDev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(vtx)), D3D_OK);
        std::vector<u32> Px = gltest_Read(pDev);
        // Turned toward the light, the pixel is the light's diffuse: 0.5, 0.75 and 1 give 80, BF
        // and FF. Turned away it is black, because the light and material here have no ambient or
        // emissive part.
        EXPECT_COLOR_NEAR(gltest_At(Px, 32, 32) & 0xFFFFFF, a < 0 ? 0x80BFFFu : 0x000000u, 2);
        pDev->LightEnable(0, FALSE);
    }
}

TEST(gl_device_light, SpecularHighlightOnlyWhenEnabled)
{
    GLTEST_REQUIRE_DEVICE(pDev);
    // Head-on directional light and a distant viewer: H = N everywhere, so the
    // highlight is the material's specular times the light's, (N.H)^P = 1.
    for (u32 Enable = 0; Enable < 2; Enable++)
    {
        SCOPED_TRACE(Enable ? "specular on" : "specular off");
        gltest_Begin(pDev);
        pDev->SetRenderState(D3DRS_LIGHTING, TRUE);
        pDev->SetRenderState(D3DRS_SPECULARENABLE, Enable);
        pDev->SetRenderState(D3DRS_LOCALVIEWER, FALSE);
        // The stage selects the diffuse part only, so the highlight shows just through the
        // addition after the stages.
        pDev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        pDev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        D3DMATERIAL8 M = {};
        M.Diffuse = {0.25f, 0.0f, 0.0f, 1.0f};
        M.Specular = {0.5f, 0.5f, 0.25f, 1.0f};
        M.Power = 10.0f;
        pDev->SetMaterial(&M);
        D3DLIGHT8 L = {};
        L.Type = D3DLIGHT_DIRECTIONAL;
        L.Diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        L.Specular = {1.0f, 1.0f, 1.0f, 1.0f};
        L.Direction = {0.0f, 0.0f, 1.0f};
        pDev->SetLight(0, &L);
        pDev->LightEnable(0, TRUE);
        ASSERT_EQ(gltest_DrawFacingSquare(pDev), D3D_OK);
        std::vector<u32> Px = gltest_Read(pDev);
        // With the highlight, red is 0.25 + 0.5 = 0.75 (BF), green 0.5 (80) and blue 0.25 (40).
        // Without it just the diffuse red of 0.25 (40) is left.
        EXPECT_COLOR_NEAR(gltest_At(Px, 32, 32) & 0xFFFFFF, Enable ? 0xBF8040u : 0x400000u, 2);
        pDev->LightEnable(0, FALSE);
    }
}
