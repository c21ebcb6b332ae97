// GLSL 1.20 programs generated from the device state key: the fixed-function
// vertex stage (transforms, lights with range, material sources, texture
// coordinate generation and texture matrices, vertex fog) and the texture-stage
// cascade (current and temporary registers, every stage operation and argument
// modifier, specular add, fog, alpha test on the 8-bit alpha). The lights'
// number and kinds, fog on or off and the alpha test's comparison come from
// the uniform u_mode (light count, fog on, unused, comparison), the lights'
// own uniforms and u_normalize, so one program serves every setting of them.
#include "Quendle/Bravik/Linux/gl_device_local.h"

#include <cstdarg>
#include <cstdio>

static void glprog_Add(std::string& s, const char* pFmt, ...) __attribute__((format(printf, 2, 3)));
static void glprog_Add(std::string& s, const char* pFmt, ...)
{
    char Buf[1024];
    va_list Args;
    va_start(Args, pFmt);
    vsnprintf(Buf, sizeof(Buf), pFmt, Args);
    va_end(Args);
    s += Buf;
}

static u32 glprog_CoordDims(u32 FVF, u32 Set)
{
    static const u32 s_Dims[4] = {2, 3, 4, 1};
    return s_Dims[(FVF >> (16 + 2 * Set)) & 3];
}

// The fog factor of a distance d by the key's formula; the exponential ones
// are clamped by the pixel stage.
static std::string glprog_FogFactor(const glprog_key& Key, const char* d)
{
    char Buf[160];
    if (Key.FogMode == D3DFOG_LINEAR)
        snprintf(Buf, sizeof(Buf), "clamp((u_fog.y - %s) / (u_fog.y - u_fog.x), 0.0, 1.0)", d);
    else if (Key.FogMode == D3DFOG_EXP)
        snprintf(Buf, sizeof(Buf), "exp(-u_fog.z * %s)", d);
    else
        snprintf(Buf, sizeof(Buf), "exp(-(u_fog.z * %s) * (u_fog.z * %s))", d, d);
    return Buf;
}

std::string glprog_VertexSource(const glprog_key& Key)
{
    std::string s = "#version 120\n";
    u32 FVF = Key.FVF;
    bool bRHW = (FVF & D3DFVF_POSITION_MASK) == D3DFVF_XYZRHW;
    bool bNormal = !bRHW && (FVF & D3DFVF_NORMAL);
    bool bDiffuse = (FVF & D3DFVF_DIFFUSE) != 0;
    bool bSpecular = (FVF & D3DFVF_SPECULAR) != 0;
    u32 Sets = (FVF & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    if (Sets > 8)
        Sets = 8;

    s += "attribute vec4 a_pos;\n";
    if (bNormal)
        s += "attribute vec3 a_normal;\n";
    if (bDiffuse)
        s += "attribute vec4 a_diffuse;\n";
    if (bSpecular)
        s += "attribute vec4 a_specular;\n";
    for (u32 i = 0; i < Sets; i++)
        glprog_Add(s, "attribute vec4 a_tex%u;\n", i);
    s += "uniform mat4 u_world, u_view, u_proj;\n"
         "uniform mat3 u_normal;\n"
         "uniform mat4 u_texmat[8];\n"
         "uniform vec3 u_lpos[8];\n"
         "uniform vec3 u_ldir[8];\n"
         "uniform vec4 u_ldiff[8], u_lspec[8], u_lamb[8], u_latt[8];\n"
         "uniform vec4 u_lspot[8];\n"
         "uniform vec4 u_mdiff, u_mamb, u_mspec, u_memis;\n"
         "uniform float u_mpower;\n"
         "uniform vec4 u_ambient;\n"
         "uniform vec3 u_fog;\n"
         "uniform vec4 u_screen;\n"
         "uniform vec4 u_pixoff;\n"
         "uniform vec4 u_mode;\n"
         "uniform float u_normalize;\n"
         "varying float v_fog;\n";
    for (u32 i = 0; i < Key.StageCount; i++)
        if (Key.Stages[i].Texture)
            glprog_Add(s, "varying vec4 v_tc%u;\n", i);
    s += "void main()\n{\n";
    s += bDiffuse ? "    vec4 vd = a_diffuse.zyxw;\n" : "    vec4 vd = vec4(1.0);\n";
    s += bSpecular ? "    vec4 vs = a_specular.zyxw;\n" : "    vec4 vs = vec4(0.0);\n";
    s += "    vec3 eye = vec3(0.0);\n    vec3 n = vec3(0.0);\n    float fogdist = 0.0;\n";
    if (bRHW)
    {
        // Screen-space vertices: pixel centres at integers (+0.5 to GL's), y down,
        // depth used as it is, 1/rhw as w for perspective-correct interpolation.
        // The 1/256 pixel (one sub-pixel step) upward nudge breaks ties on a horizontal edge the
        // original way (top edge in, bottom edge out) under GL's opposite rule.
        s += "    float w = (a_pos.w != 0.0) ? 1.0 / a_pos.w : 1.0;\n"
             "    vec3 ndc = vec3((a_pos.x + 0.5 - u_screen.x) * u_screen.z - 1.0,\n"
             "                    (u_pixoff.z - a_pos.y - 0.5 + 0.00390625 - u_screen.y) * u_screen.w - 1.0,\n"
             "                    a_pos.z * 2.0 - 1.0);\n"
             "    gl_Position = vec4(ndc * w, w);\n"
             "    fogdist = w;\n";
    }
    else
    {
        s += "    vec4 eye4 = u_view * (u_world * vec4(a_pos.xyz, 1.0));\n"
             "    eye = eye4.xyz;\n"
             "    vec4 clip = u_proj * eye4;\n"
             "    clip.xy += u_pixoff.xy * clip.w;\n"
             "    clip.z = 2.0 * clip.z - clip.w;\n"
             "    gl_Position = clip;\n"
             "    fogdist = eye.z;\n";
        if (Key.Fog == GLPROG_FOG_VERTEX)
            s += "    fogdist = abs(eye.z);\n";
        if (bNormal)
        {
            s += "    n = u_normal * a_normal;\n";
            s += "    if (u_normalize != 0.0 && dot(n, n) > 0.0) n = normalize(n);\n";
        }
    }

    if (Key.Lighting && !bRHW)
    {
        auto Src = [&](u8 Source, const char* pMaterial) -> std::string {
            if (Key.ColorVertex && Source == D3DMCS_COLOR1 && bDiffuse)
                return "vd";
            if (Key.ColorVertex && Source == D3DMCS_COLOR2 && bSpecular)
                return "vs";
            return pMaterial;
        };
        glprog_Add(s, "    vec4 mD = %s, mA = %s, mS = %s, mE = %s;\n", Src(Key.DiffuseSrc, "u_mdiff").c_str(),
                   Src(Key.AmbientSrc, "u_mamb").c_str(), Src(Key.SpecularSrc, "u_mspec").c_str(),
                   Src(Key.EmissiveSrc, "u_memis").c_str());
        s += "    vec3 amb = vec3(0.0), dif = vec3(0.0), spe = vec3(0.0);\n";
        s += Key.LocalViewer ? "    vec3 V = (dot(eye, eye) > 0.0) ? normalize(-eye) : vec3(0.0, 0.0, -1.0);\n"
                             : "    vec3 V = vec3(0.0, 0.0, -1.0);\n";
        // The enabled lights in the key's slots, one formula for every kind:
        // a directional light is a light at -direction from every vertex
        // (u_lspot.w, the position's share of the vertex, is 0) without
        // attenuation or range; a slot without a light adds nothing (its range
        // is below 0). The spot cone only where a spot light shines (the
        // others' inner cone takes every direction).
        for (u32 i = 0; i < Key.LightSlots; i++)
        {
            glprog_Add(s,
                       "    {\n"
                       "        vec3 d = u_lpos[%u] - eye * u_lspot[%u].w; float dist = length(d);\n"
                       "        vec3 L = (dist > 0.0) ? d / dist : vec3(0.0, 0.0, 1.0);\n"
                       // Beyond its range a light adds nothing, not even its ambient part.
                       "        float att = (dist > u_latt[%u].w) ? 0.0 :\n"
                       "            1.0 / max(u_latt[%u].x + u_latt[%u].y * dist + u_latt[%u].z * dist * dist, 1e-30);\n",
                       i, i, i, i, i, i);
            if (Key.SpotLights)
                glprog_Add(s,
                           "        float rho = dot(u_ldir[%u], -L);\n"
                           "        att *= (rho > u_lspot[%u].x) ? 1.0 : (rho <= u_lspot[%u].y) ? 0.0 :\n"
                           "            pow(max((rho - u_lspot[%u].y) / (u_lspot[%u].x - u_lspot[%u].y), 0.0), u_lspot[%u].z);\n",
                           i, i, i, i, i, i, i);
            glprog_Add(s,
                       "        amb += u_lamb[%u].rgb * att;\n        float ndl = dot(n, L);\n"
                       "        if (ndl > 0.0) {\n            dif += u_ldiff[%u].rgb * (ndl * att);\n",
                       i, i);
            if (Key.SpecularEnable)
                glprog_Add(s,
                           "            vec3 H = normalize(L + V); float ndh = max(dot(n, H), 0.0);\n"
                           "            if (ndh > 0.0) spe += u_lspec[%u].rgb * (pow(ndh, u_mpower) * att);\n",
                           i);
            s += "        }\n    }\n";
        }
        s += "    vec4 outD = vec4(mE.rgb + u_ambient.rgb * mA.rgb + amb * mA.rgb + dif * mD.rgb, mD.a);\n"
             "    vec4 outS = vec4(spe * mS.rgb, vs.a);\n";
    }
    else
        s += "    vec4 outD = vd;\n    vec4 outS = vs;\n";
    s += "    gl_FrontColor = clamp(outD, 0.0, 1.0);\n    gl_FrontSecondaryColor = clamp(outS, 0.0, 1.0);\n";

    // Fog: table fog passes the distance on, vertex fog the factor, and fog
    // with neither mode the specular alpha as the factor.
    if (Key.Fog == GLPROG_FOG_SPECULAR)
        s += "    v_fog = vs.a;\n";
    else if (Key.Fog == GLPROG_FOG_VERTEX)
        s += "    v_fog = " + glprog_FogFactor(Key, "fogdist") + ";\n";
    else
        s += "    v_fog = fogdist;\n";

    for (u32 i = 0; i < Key.StageCount; i++)
    {
        const glprog_stage_key& St = Key.Stages[i];
        if (!St.Texture)
            continue;
        std::string In;
        if (St.TexGen != 0 && !bRHW)
        {
            if (St.TexGen == 1)
                In = "vec4(n, 1.0)";
            else if (St.TexGen == 2)
                In = "vec4(eye, 1.0)";
            else
                In = "vec4(reflect((dot(eye, eye) > 0.0) ? normalize(eye) : vec3(0.0, 0.0, 1.0),"
                     " (dot(n, n) > 0.0) ? normalize(n) : n), 1.0)";
        }
        else if (St.TexSet < Sets)
        {
            // The input is padded with a 1 after its last coordinate, so a 2D
            // set's translation sits in the third row of the texture matrix.
            char Buf[64];
            switch (glprog_CoordDims(FVF, St.TexSet))
            {
            case 1: snprintf(Buf, sizeof(Buf), "vec4(a_tex%u.x, 1.0, 0.0, 0.0)", St.TexSet); break;
            case 2: snprintf(Buf, sizeof(Buf), "vec4(a_tex%u.xy, 1.0, 0.0)", St.TexSet); break;
            case 3: snprintf(Buf, sizeof(Buf), "vec4(a_tex%u.xyz, 1.0)", St.TexSet); break;
            default: snprintf(Buf, sizeof(Buf), "a_tex%u", St.TexSet); break;
            }
            In = Buf;
        }
        else
            In = "vec4(0.0, 0.0, 0.0, 1.0)";
        if (St.TexCount)
            glprog_Add(s, "    v_tc%u = u_texmat[%u] * %s;\n", i, i, In.c_str());
        else
            glprog_Add(s, "    v_tc%u = %s;\n", i, In.c_str());
    }
    s += "}\n";
    return s;
}

static std::string glprog_Arg(u8 Arg, u32 Stage)
{
    std::string v;
    switch (Arg & D3DTA_SELECTMASK)
    {
    case D3DTA_DIFFUSE: v = "diffuse"; break;
    case D3DTA_CURRENT: v = Stage == 0 ? "diffuse" : "current"; break;
    case D3DTA_TEXTURE: v = "tex"; break;
    case D3DTA_TFACTOR: v = "u_tfactor"; break;
    case D3DTA_SPECULAR: v = "specular"; break;
    case D3DTA_TEMP: v = "temp"; break;
    default: v = "vec4(0.0)"; break;
    }
    if (Arg & D3DTA_ALPHAREPLICATE)
        v = "vec4(" + v + ".a)";
    if (Arg & D3DTA_COMPLEMENT)
        v = "(vec4(1.0) - " + v + ")";
    return v;
}

// One operation on whole vec4 arguments; the caller keeps .rgb or .a.
static std::string glprog_Op(u8 Op, const std::string& a0, const std::string& a1, const std::string& a2)
{
    switch (Op)
    {
    case D3DTOP_SELECTARG1: return a1;
    case D3DTOP_SELECTARG2: return a2;
    case D3DTOP_MODULATE: return "(" + a1 + " * " + a2 + ")";
    case D3DTOP_MODULATE2X: return "(" + a1 + " * " + a2 + " * 2.0)";
    case D3DTOP_MODULATE4X: return "(" + a1 + " * " + a2 + " * 4.0)";
    case D3DTOP_ADD: return "(" + a1 + " + " + a2 + ")";
    case D3DTOP_ADDSIGNED: return "(" + a1 + " + " + a2 + " - vec4(0.5))";
    case D3DTOP_ADDSIGNED2X: return "((" + a1 + " + " + a2 + " - vec4(0.5)) * 2.0)";
    case D3DTOP_SUBTRACT: return "(" + a1 + " - " + a2 + ")";
    case D3DTOP_ADDSMOOTH: return "(" + a1 + " + " + a2 + " - " + a1 + " * " + a2 + ")";
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(" + a2 + ", " + a1 + ", diffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(" + a2 + ", " + a1 + ", tex.a)";
    case D3DTOP_BLENDFACTORALPHA: return "mix(" + a2 + ", " + a1 + ", u_tfactor.a)";
    case D3DTOP_BLENDCURRENTALPHA: return "mix(" + a2 + ", " + a1 + ", current.a)";
    case D3DTOP_BLENDTEXTUREALPHAPM: return "(" + a1 + " + " + a2 + " * (1.0 - tex.a))";
    case D3DTOP_MODULATEALPHA_ADDCOLOR: return "(" + a1 + " + vec4(" + a1 + ".a) * " + a2 + ")";
    case D3DTOP_MODULATECOLOR_ADDALPHA: return "(" + a1 + " * " + a2 + " + vec4(" + a1 + ".a))";
    case D3DTOP_MODULATEINVALPHA_ADDCOLOR: return "(vec4(1.0 - " + a1 + ".a) * " + a2 + " + " + a1 + ")";
    case D3DTOP_MODULATEINVCOLOR_ADDALPHA: return "((vec4(1.0) - " + a1 + ") * " + a2 + " + vec4(" + a1 + ".a))";
    case D3DTOP_DOTPRODUCT3:
        return "vec4(clamp(4.0 * dot(" + a1 + ".rgb - vec3(0.5), " + a2 + ".rgb - vec3(0.5)), 0.0, 1.0))";
    case D3DTOP_MULTIPLYADD: return "(" + a0 + " + " + a1 + " * " + a2 + ")";
    case D3DTOP_LERP: return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default: return a1; // pre-modulate and bump mapping are not emulated: first argument
    }
}

std::string glprog_FragmentSource(const glprog_key& Key)
{
    std::string s = "#version 120\n";
    s += "uniform vec4 u_tfactor;\nuniform vec3 u_fogcolor;\nuniform vec3 u_fog;\nuniform float u_alpharef;\n"
         "uniform vec4 u_mode;\nvarying float v_fog;\n";
    for (u32 i = 0; i < Key.StageCount; i++)
        if (Key.Stages[i].Texture)
            glprog_Add(s, "uniform sampler2D u_s%u;\nvarying vec4 v_tc%u;\n", i, i);
    s += "void main()\n{\n"
         "    vec4 diffuse = gl_Color;\n    vec4 specular = gl_SecondaryColor;\n"
         "    vec4 current = diffuse;\n    vec4 temp = vec4(0.0);\n    vec4 tex = vec4(1.0);\n"
         "    vec4 r;\n";
    for (u32 i = 0; i < Key.StageCount; i++)
    {
        const glprog_stage_key& St = Key.Stages[i];
        glprog_Add(s, "    // stage %u\n", i);
        if (St.Texture)
        {
            if (St.Projected && St.TexCount >= 2)
            {
                static const char* s_Comp = "xyzw";
                glprog_Add(s, "    tex = texture2D(u_s%u, v_tc%u.xy / v_tc%u.%c);\n", i, i, i, s_Comp[St.TexCount - 1]);
            }
            else
                glprog_Add(s, "    tex = texture2D(u_s%u, v_tc%u.xy);\n", i, i);
        }
        else
            s += "    tex = vec4(1.0);\n"; // no texture on the stage: its texture reads as white
        std::string c = glprog_Op(St.ColorOp, glprog_Arg(St.ColorArg[0], i), glprog_Arg(St.ColorArg[1], i),
                                  glprog_Arg(St.ColorArg[2], i));
        glprog_Add(s, "    r.rgb = (%s).rgb;\n", c.c_str());
        if (St.ColorOp == D3DTOP_DOTPRODUCT3)
            s += "    r.a = r.r;\n"; // the dot product goes to all four channels
        else if (St.AlphaOp == D3DTOP_DISABLE)
            s += i == 0 ? "    r.a = diffuse.a;\n" : "    r.a = current.a;\n";
        else
        {
            std::string a = glprog_Op(St.AlphaOp, glprog_Arg(St.AlphaArg[0], i), glprog_Arg(St.AlphaArg[1], i),
                                      glprog_Arg(St.AlphaArg[2], i));
            glprog_Add(s, "    r.a = (%s).a;\n", a.c_str());
        }
        glprog_Add(s, "    %s = clamp(r, 0.0, 1.0);\n", St.Result ? "temp" : "current");
    }
    if (Key.SpecularEnable)
        s += "    current.rgb = clamp(current.rgb + specular.rgb, 0.0, 1.0);\n";
    // Fog where u_mode.y turns it on.
    s += "    if (u_mode.y != 0.0)\n    {\n";
    if (Key.Fog == GLPROG_FOG_TABLE)
        s += "        float f = clamp(" + glprog_FogFactor(Key, "v_fog") + ", 0.0, 1.0);\n";
    else
        s += "        float f = clamp(v_fog, 0.0, 1.0);\n";
    s += "        current.rgb = mix(u_fogcolor, current.rgb, f);\n    }\n";
    if (Key.AlphaTest)
    {
        // The reference is compared with the 8-bit alpha, as the frame buffer
        // holds it, by the comparison u_mode.w (D3DCMP_NEVER .. GREATEREQUAL).
        s += "    float a8 = floor(current.a * 255.0 + 0.5);\n"
             "    float cmp = u_mode.w;\n"
             "    bool pass = (cmp == 2.0) ? a8 < u_alpharef : (cmp == 3.0) ? a8 == u_alpharef :\n"
             "                (cmp == 4.0) ? a8 <= u_alpharef : (cmp == 5.0) ? a8 > u_alpharef :\n"
             "                (cmp == 6.0) ? a8 != u_alpharef : (cmp == 7.0) ? a8 >= u_alpharef : false;\n"
             "    if (!pass) discard;\n";
    }
    s += "    gl_FragColor = current;\n}\n";
    return s;
}
