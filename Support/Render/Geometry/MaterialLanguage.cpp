// The blend language: small expressions compiled into texture-stage states
// (one expression per colour and alpha channel of a stage), into the frame
// blend and alpha test of a pass, and into the logical stages of the
// register-combiner form. Failures are logged and leave the states set so far.
#include "Support/Render/Geometry/MaterialPasses.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Support/Render/Geometry/Material2.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "q_debug.h"

namespace
{
// The end of the text is kept apart from bad text because a missing operator or argument is legal
// in some places, such as after the single argument of "c".
enum pc_read : s32
{
    PC_READ_OK,
    PC_READ_END,
    PC_READ_BAD,
};

// The arithmetic operators carry the Direct3D operation values, so they go to the device
// unchanged. The ones from 100 up exist only in the language; their numbers lie above the D3DTOP
// values, so the two groups cannot collide.
enum pc_op : s32
{
    PC_OP_END = 0,
    PC_OP_MUL = D3DTOP_MODULATE,
    PC_OP_MUL2 = D3DTOP_MODULATE2X,
    PC_OP_MUL4 = D3DTOP_MODULATE4X,
    PC_OP_ADD = D3DTOP_ADD,
    PC_OP_ADDS = D3DTOP_ADDSIGNED,
    PC_OP_ADDS2 = D3DTOP_ADDSIGNED2X,
    PC_OP_SUB = D3DTOP_SUBTRACT,
    PC_OP_ADDSMOOTH = D3DTOP_ADDSMOOTH,
    PC_OP_DOT3 = D3DTOP_DOTPRODUCT3,
    PC_OP_LT = 100,
    PC_OP_GT,
    PC_OP_ASSIGN,
    PC_OP_COMMA,
    PC_OP_COLON,
    PC_OP_SEMI,
};

struct pc_arg
{
    u32 Code = 0;      // argument code with complement and alpha-replicate bits
    qbool bMask = FALSE; // "&"
    s32 Texture = -1;  // texture number (combiner form only)
};

// pText stays at the start of the expression for use in messages, while p moves forward as the
// readers consume characters.
struct pc_reader
{
    const char* pText;
    const char* p;
    qbool bNumbers; // texture numbers allowed
};

void pc_Skip(pc_reader& R)
{
    while (*R.p == ' ' || *R.p == '\t' || *R.p == '\n' || *R.p == '\r')
        R.p++;
}

// Reads prefixes, one letter and, where allowed, a texture number. Out is reset first, so a caller
// can reuse the same argument without keeping an old mask or number.
pc_read pc_ReadArg(pc_reader& R, pc_arg& Out)
{
    pc_Skip(R);
    Out = pc_arg();
    if (!*R.p)
        return PC_READ_END;
    u32 Mods = 0;
    // Prefixes may come in any order. "~" toggles, so "~~c" reads as "c", while a repeated "@" or
    // "&" changes nothing.
    for (;; R.p++)
    {
        if (*R.p == '~')
            Mods ^= PC_ARG_COMPLEMENT;
        else if (*R.p == '@')
            Mods |= PC_ARG_ALPHA;
        else if (*R.p == '&')
            Out.bMask = TRUE;
        else
            break;
    }
    u32 Code;
    switch (*R.p)
    {
    case 'd': Code = PC_ARG_DIFFUSE; break;
    case 'c': Code = PC_ARG_CURRENT; break;
    case 'x': Code = PC_ARG_TEXTURE; break;
    case 'k': Code = PC_ARG_FACTOR; break;
    case 's': Code = PC_ARG_SPECULAR; break;
    case 't': Code = PC_ARG_TEMP; break;
    case 'f': Code = PC_ARG_FRAME; break;
    case '0': Code = PC_ARG_ZERO; break;
    case '1': Code = PC_ARG_ONE; break;
    default:
        q_DebugMsg("Argument parse failure %s\n", R.pText);
        return PC_READ_BAD;
    }
    R.p++;
    // A digit directly after the letter belongs to the argument, not to the next token. In stage
    // and blend expressions, which have bNumbers off, it makes the argument bad, and no message is
    // logged here.
    if (*R.p >= '0' && *R.p <= '9')
    {
        if (!R.bNumbers)
            return PC_READ_BAD;
        s32 n = 0;
        // The bound is tested before each digit, so at most four significant digits are taken and
        // n cannot overflow.
        while (*R.p >= '0' && *R.p <= '9' && n < 1000)
            n = n * 10 + (*R.p++ - '0');
        Out.Texture = n;
    }
    // The modifiers are combined by exclusive or, so a complement prefix flips whatever complement
    // state the base code has.
    Out.Code = Code ^ Mods;
    return PC_READ_OK;
}

// Takes the longest operator that matches: "*2" and "*4" before "*", then "+-2", "+-" and "+*"
// before "+". Op is PC_OP_END both at the end of the text and on a bad character, so callers must
// test the result for PC_READ_BAD before they trust Op.
pc_read pc_ReadOp(pc_reader& R, s32& Op)
{
    pc_Skip(R);
    Op = PC_OP_END;
    switch (*R.p)
    {
    // The terminator is not consumed, so reading again after the end gives PC_READ_END again. The
    // channel parser relies on this when it asks for arguments that a short expression does not
    // have.
    case 0: return PC_READ_END;
    case '*':
        R.p++;
        if (*R.p == '2')
            Op = PC_OP_MUL2, R.p++;
        else if (*R.p == '4')
            Op = PC_OP_MUL4, R.p++;
        else
            Op = PC_OP_MUL;
        return PC_READ_OK;
    case '+':
        R.p++;
        if (*R.p == '-')
        {
            R.p++;
            if (*R.p == '2')
                Op = PC_OP_ADDS2, R.p++;
            else
                Op = PC_OP_ADDS;
        }
        else if (*R.p == '*')
            Op = PC_OP_ADDSMOOTH, R.p++;
        else
            Op = PC_OP_ADD;
        return PC_READ_OK;
    case '-': Op = PC_OP_SUB; break;
    case '%': Op = PC_OP_DOT3; break;
    case '<': Op = PC_OP_LT; break;
    case '>': Op = PC_OP_GT; break;
    case '=': Op = PC_OP_ASSIGN; break;
    case ',': Op = PC_OP_COMMA; break;
    case ':': Op = PC_OP_COLON; break;
    case ';': Op = PC_OP_SEMI; break;
    default: return PC_READ_BAD;
    }
    R.p++;
    return PC_READ_OK;
}

IDirect3DDevice8* pc_Dev()
{
    return g_EngState.pd3dDevice;
}

// Without a device the state is dropped silently, so expressions are still parsed and checked.
void pc_SetStage(s32 Stage, D3DTEXTURESTAGESTATETYPE State, u32 Value)
{
    if (IDirect3DDevice8* pDev = pc_Dev())
        pDev->SetTextureStageState(u32(Stage), State, Value);
}

void pc_SetRender(D3DRENDERSTATETYPE State, u32 Value)
{
    if (IDirect3DDevice8* pDev = pc_Dev())
        pDev->SetRenderState(State, Value);
}

// The state names of one channel, so that the same parser can program either the colour or the
// alpha half of a stage.
struct pc_channel_states
{
    D3DTEXTURESTAGESTATETYPE Op, Arg1, Arg2, Arg0;
};
const pc_channel_states s_ColourStates = {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_COLORARG0};
const pc_channel_states s_AlphaStates = {D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2, D3DTSS_ALPHAARG0};

// Keeps the language-only operators, such as "<" or ",", from being written to the device as a
// stage operation.
bool pc_IsBinaryOp(s32 Op)
{
    switch (Op)
    {
    case PC_OP_MUL: case PC_OP_MUL2: case PC_OP_MUL4: case PC_OP_ADD: case PC_OP_ADDS: case PC_OP_ADDS2:
    case PC_OP_SUB: case PC_OP_ADDSMOOTH: case PC_OP_DOT3:
        return true;
    default:
        return false;
    }
}

// One channel of a stage; *pResult is the shared result register (-1 unset).
bool pc_SetupChannel(s32 Stage, const char* pExpr, const pc_channel_states& S, s32* pResult)
{
    pc_reader R = {pExpr, pExpr, FALSE};
    pc_Skip(R);
    // An empty expression passes the current value through, whereas a null expression never gets
    // here and leaves the channel as it was.
    if (!*R.p)
    {
        pc_SetStage(Stage, S.Arg1, D3DTA_CURRENT);
        pc_SetStage(Stage, S.Op, D3DTOP_SELECTARG1);
        return true;
    }
    pc_arg A, B, C;
    s32 O1 = PC_OP_END, O2 = PC_OP_END;
    if (pc_ReadArg(R, A) != PC_READ_OK || pc_ReadOp(R, O1) == PC_READ_BAD)
    {
        q_DebugMsg("PC Stage setupfailure [syntax error %d/%s]\n", Stage, pExpr);
        return false;
    }
    // In "t=c*d" the argument just read was the destination, so the first operand and its operator
    // are read again from behind the "=".
    if (O1 == PC_OP_ASSIGN)
    {
        // A stage has a single result register for both channels. The alpha expression may repeat
        // the register chosen by the colour expression or name none, but may not choose another.
        if (*pResult >= 0 && *pResult != s32(A.Code))
        {
            q_DebugMsg("PC Stage setupfailure [tried to set different color/alpha result args %d/%s]\n", Stage, pExpr);
            return false;
        }
        *pResult = s32(A.Code);
        if (pc_ReadArg(R, A) != PC_READ_OK || pc_ReadOp(R, O1) == PC_READ_BAD)
        {
            q_DebugMsg("PC Stage setupfailure [syntax error %d/%s]\n", Stage, pExpr);
            return false;
        }
    }
    // Everything is read before the form is chosen: one argument, two arguments with one operator,
    // or three arguments with two. The missing parts of shorter forms come back as PC_READ_END.
    const pc_read rB = pc_ReadArg(R, B);
    if (rB == PC_READ_BAD)
        return false;
    pc_read rO2 = PC_READ_END;
    pc_read rC = PC_READ_END;
    if (rB == PC_READ_OK)
    {
        rO2 = pc_ReadOp(R, O2);
        if (rO2 == PC_READ_BAD)
            return false;
        if (rO2 == PC_READ_OK)
        {
            rC = pc_ReadArg(R, C);
            if (rC == PC_READ_BAD)
                return false;
        }
    }
    if (O1 == PC_OP_END)
    {
        pc_SetStage(Stage, S.Arg1, A.Code);
        pc_SetStage(Stage, S.Op, D3DTOP_SELECTARG1);
        return true;
    }
    if (O2 == PC_OP_END)
    {
        if (rB != PC_READ_OK)
        {
            q_DebugMsg("PC Stage setupfailure [one-param binary operator %d/%s]\n", Stage, pExpr);
            return false;
        }
        if (!pc_IsBinaryOp(O1))
        {
            q_DebugMsg("PC Stage setupfailure [bad binary operator %d/%s]\n", Stage, pExpr);
            return false;
        }
        pc_SetStage(Stage, S.Arg1, A.Code);
        pc_SetStage(Stage, S.Op, u32(O1));
        pc_SetStage(Stage, S.Arg2, B.Code);
        return true;
    }
    if (rB != PC_READ_OK)
    {
        q_DebugMsg("PC Stage setupfailure [one-param ternary operator %d/%s]\n", Stage, pExpr);
        return false;
    }
    if (rC != PC_READ_OK)
    {
        q_DebugMsg("PC Stage setupfailure [two-param ternary operator %d/%s]\n", Stage, pExpr);
        return false;
    }
    // The device computes Arg0 + Arg1 * Arg2, so in "a+b*c" the lone term a goes to Arg0 and the
    // two factors go to Arg1 and Arg2.
    if (O1 == PC_OP_ADD && O2 == PC_OP_MUL)
    {
        pc_SetStage(Stage, S.Op, D3DTOP_MULTIPLYADD);
        pc_SetStage(Stage, S.Arg0, A.Code);
        pc_SetStage(Stage, S.Arg1, B.Code);
        pc_SetStage(Stage, S.Arg2, C.Code);
        return true;
    }
    // The same operation with the sum written last: in "a*b+c" it is c that goes to Arg0.
    if (O1 == PC_OP_MUL && O2 == PC_OP_ADD)
    {
        pc_SetStage(Stage, S.Op, D3DTOP_MULTIPLYADD);
        pc_SetStage(Stage, S.Arg1, A.Code);
        pc_SetStage(Stage, S.Arg2, B.Code);
        pc_SetStage(Stage, S.Arg0, C.Code);
        return true;
    }
    // "a<b>c" blends from a to c by the weight b. The device computes Arg0 * Arg1 + (1 - Arg0) *
    // Arg2, so c goes to Arg1 and a to Arg2; with b at 0.25 the result is 0.25c + 0.75a.
    if (O1 == PC_OP_LT && O2 == PC_OP_GT)
    {
        pc_SetStage(Stage, S.Arg0, B.Code & ~PC_ARG_COMPLEMENT);
        // A complemented weight is expressed by swapping the two ends instead of passing the
        // complement bit: "a<~b>c" with b at 0.25 gives 0.25a + 0.75c.
        if (B.Code & PC_ARG_COMPLEMENT)
        {
            pc_SetStage(Stage, S.Arg1, A.Code);
            pc_SetStage(Stage, S.Arg2, C.Code);
        }
        else
        {
            pc_SetStage(Stage, S.Arg1, C.Code);
            pc_SetStage(Stage, S.Arg2, A.Code);
        }
        pc_SetStage(Stage, S.Op, D3DTOP_LERP);
        return true;
    }
    q_DebugMsg("PC Stage setupfailure [unrecognized ternary operator %d/%s]\n", Stage, pExpr);
    return false;
}
} // namespace

// A null expression leaves that channel's operation and arguments alone. Colour is parsed first,
// so its choice of result register binds the alpha expression, and a colour failure skips alpha.
qbool PCSetupStage(s32 Stage, const char* pColour, const char* pAlpha)
{
    s32 Result = -1;
    bool bOk = true;
    if (pColour)
        bOk = pc_SetupChannel(Stage, pColour, s_ColourStates, &Result);
    if (bOk && pAlpha)
        bOk = pc_SetupChannel(Stage, pAlpha, s_AlphaStates, &Result);
    if (!bOk)
        return FALSE;
    // Written on each success, even when no expression has an "=", so a register chosen by an
    // earlier set-up of this stage does not stay in force.
    pc_SetStage(Stage, D3DTSS_RESULTARG, Result >= 0 ? u32(Result) : D3DTA_CURRENT);
    return TRUE;
}

void PCDisableStage(s32 Stage)
{
    pc_SetStage(Stage, D3DTSS_COLOROP, D3DTOP_DISABLE);
    pc_SetStage(Stage, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
}

// Chooses where the stage's alpha comes from and returns TRUE when vertex or factor alpha takes
// part. Colour operation and arguments are untouched, but the result register goes back to
// current, so a colour expression that names another register must be set up after this call.
qbool PCSetupAlphaStage(s32 Stage, qbool bVertexAlpha, qbool bFactorAlpha)
{
    const bool bFactor = bFactorAlpha || g_MaterialMgr.HasAlphaFactor();
    // With neither source the alpha has to be fully opaque. "c+~c" gives that for any current
    // alpha, for example 0.3 + 0.7 = 1.
    const char* pExpr = bVertexAlpha ? (bFactor ? "k*d" : "d") : (bFactor ? "k" : "c+~c");
    PCSetupStage(Stage, nullptr, pExpr);
    return (bVertexAlpha || bFactor) ? TRUE : FALSE;
}

// Translates an argument code into a frame blend factor: the current value stands for the source
// pixel and the frame for the destination. Other arguments, such as diffuse or texture, have no
// blend factor and fail. pBlend may be null when only the check is wanted.
qbool PCGetBlend(u32 Code, u32* pBlend)
{
    u32 B;
    switch (Code)
    {
    case PC_ARG_CURRENT: B = D3DBLEND_SRCCOLOR; break;
    case PC_ARG_CURRENT | PC_ARG_COMPLEMENT: B = D3DBLEND_INVSRCCOLOR; break;
    case PC_ARG_CURRENT | PC_ARG_ALPHA: B = D3DBLEND_SRCALPHA; break;
    case PC_ARG_CURRENT | PC_ARG_ALPHA | PC_ARG_COMPLEMENT: B = D3DBLEND_INVSRCALPHA; break;
    case PC_ARG_FRAME: B = D3DBLEND_DESTCOLOR; break;
    case PC_ARG_FRAME | PC_ARG_COMPLEMENT: B = D3DBLEND_INVDESTCOLOR; break;
    case PC_ARG_FRAME | PC_ARG_ALPHA: B = D3DBLEND_DESTALPHA; break;
    case PC_ARG_FRAME | PC_ARG_ALPHA | PC_ARG_COMPLEMENT: B = D3DBLEND_INVDESTALPHA; break;
    case PC_ARG_ZERO: B = D3DBLEND_ZERO; break;
    case PC_ARG_ONE: B = D3DBLEND_ONE; break;
    default:
        q_DebugMsg("PCGetBlend failure [invalid blend factor]\n");
        return FALSE;
    }
    if (pBlend)
        *pBlend = B;
    return TRUE;
}

// Parses an optional write mask and "=", then a sum of terms, each "c" or "f" alone or times a
// factor. TRUE means that blending was turned on; an opaque result and a failed parse both return
// FALSE, so the return value does not tell these two apart.
qbool PCSetupFrameBlend(const char* pBlend, qbool bAlphaTest)
{
    if (!pBlend)
        pBlend = "";
    pc_reader R = {pBlend, pBlend, FALSE};
    pc_arg A;
    s32 Op = PC_OP_END;
    pc_read rA = pc_ReadArg(R, A);
    // A bad operator is folded into rA, so the checks after the mask handle it together with a bad
    // argument.
    if (rA == PC_READ_OK && pc_ReadOp(R, Op) == PC_READ_BAD)
        rA = PC_READ_BAD;
    u32 WriteMask = 0xF;
    if (rA == PC_READ_OK && Op == PC_OP_ASSIGN)
    {
        if ((A.Code & 0xF) != PC_ARG_FRAME)
        {
            q_DebugMsg("PCSetupFrameBlend failure [invalid destination argument %s]\n", pBlend);
            return FALSE;
        }
        // A plain "f=" writes all four channels, "&f=" only red, green and blue, "@f=" only alpha,
        // and "&@f=" all four again. "~f=" has neither selector and so writes none.
        const bool bAlpha = (A.Code & PC_ARG_ALPHA) != 0;
        const bool bComp = (A.Code & PC_ARG_COMPLEMENT) != 0;
        if (!bAlpha && !A.bMask && !bComp)
            WriteMask = 0xF;
        else
            WriteMask = (bAlpha ? D3DCOLORWRITEENABLE_ALPHA : 0u) |
                        (A.bMask ? (D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE) : 0u);
        rA = pc_ReadArg(R, A);
        if (rA == PC_READ_OK && pc_ReadOp(R, Op) == PC_READ_BAD)
            rA = PC_READ_BAD;
    }
    // The mask is set on this path even when there is no "=", which undoes a narrower mask from an
    // earlier pass. It also precedes the syntax checks, so it changes even if the rest fails.
    pc_SetRender(D3DRS_COLORWRITEENABLE, WriteMask);
    if (rA == PC_READ_END)
    {
        q_DebugMsg("PCSetupFrameBlend failure [no blend specified %s]\n", pBlend);
        return FALSE;
    }
    if (rA == PC_READ_BAD)
    {
        q_DebugMsg("PCSetupFrameBlend failure [syntax error %s]\n", pBlend);
        return FALSE;
    }
    // -1 marks a side that has no factor yet, which is how a second product for the same side is
    // noticed.
    s32 SrcCode = -1, DstCode = -1;
    // Each turn handles the term in A followed by the operator in Op. A product reads its factor
    // and then the next operator; after that only "+" or the end of the text may follow.
    for (;;)
    {
        if (Op == PC_OP_MUL)
        {
            pc_arg X;
            const pc_read rX = pc_ReadArg(R, X);
            if (rX == PC_READ_END)
            {
                q_DebugMsg("PCSetupFrameBlend failure [modulate what??? %s]\n", pBlend);
                return FALSE;
            }
            if (rX == PC_READ_BAD)
                return FALSE;
            bool bSource;
            s32 Factor = s32(X.Code);
            if (A.Code == PC_ARG_CURRENT)
                bSource = true;
            else if (A.Code == PC_ARG_FRAME)
            {
                // "f*c" is the same product as "c*f", so it is stored as the source scaled by the
                // frame colour. With any other factor, as in "f*~@c", the frame is the destination
                // being scaled.
                bSource = X.Code == PC_ARG_CURRENT;
                if (bSource)
                    Factor = PC_ARG_FRAME;
            }
            else
                return FALSE;
            if (bSource)
            {
                if (SrcCode >= 0)
                {
                    q_DebugMsg("PCSetupFrameBlend failure [trying to reuse source %s]\n", pBlend);
                    return FALSE;
                }
                SrcCode = Factor;
            }
            else
            {
                if (DstCode >= 0)
                {
                    q_DebugMsg("PCSetupFrameBlend failure [trying to reuse destination %s]\n", pBlend);
                    return FALSE;
                }
                DstCode = Factor;
            }
            if (pc_ReadOp(R, Op) == PC_READ_BAD)
            {
                q_DebugMsg("PCSetupFrameBlend failure [invalid operator %s]\n", pBlend);
                return FALSE;
            }
        }
        else if (Op == PC_OP_ADD || Op == PC_OP_END)
        {
            // A term without a factor counts as times one, so "c+f" gives one and one. A factor
            // already stored for that side is kept.
            if (A.Code == PC_ARG_CURRENT)
            {
                if (SrcCode < 0)
                    SrcCode = PC_ARG_ONE;
            }
            else if (A.Code == PC_ARG_FRAME)
            {
                if (DstCode < 0)
                    DstCode = PC_ARG_ONE;
            }
            else
            {
                q_DebugMsg("PCSetupFrameBlend failure [couldn't infer other argument %s]\n", pBlend);
                return FALSE;
            }
        }
        else
        {
            q_DebugMsg("PCSetupFrameBlend failure [invalid operator %s]\n", pBlend);
            return FALSE;
        }
        if (Op == PC_OP_END)
            break;
        if (Op != PC_OP_ADD)
        {
            q_DebugMsg("PCSetupFrameBlend failure [invalid operator %s]\n", pBlend);
            return FALSE;
        }
        if (pc_ReadArg(R, A) != PC_READ_OK || pc_ReadOp(R, Op) == PC_READ_BAD)
        {
            q_DebugMsg("PCSetupFrameBlend failure [syntax error %s]\n", pBlend);
            return FALSE;
        }
    }
    // A side that was not mentioned is multiplied by zero: "c" becomes one and zero, the opaque
    // case, and "c*f" becomes destination colour and zero.
    u32 Src = D3DBLEND_ZERO, Dst = D3DBLEND_ZERO;
    if (!PCGetBlend(SrcCode >= 0 ? u32(SrcCode) : PC_ARG_ZERO, &Src) ||
        !PCGetBlend(DstCode >= 0 ? u32(DstCode) : PC_ARG_ZERO, &Dst))
        return FALSE;
    bool bBlend = false;
    if (Src == D3DBLEND_ONE && Dst == D3DBLEND_ZERO)
        pc_SetRender(D3DRS_ALPHATESTENABLE, 0);
    else
    {
        bBlend = true;
        pc_SetRender(D3DRS_SRCBLEND, Src);
        pc_SetRender(D3DRS_BLENDOP, D3DBLENDOP_ADD);
        pc_SetRender(D3DRS_DESTBLEND, Dst);
        // The alpha factor also scales the test reference, so that a faded surface is not cut away
        // by a fixed threshold. A factor of 255 gives the usual 128, and a factor of 128 gives 64.
        u8 Factor = 255;
        const bool bFactor = g_MaterialMgr.GetAlphaFactor(&Factor) != FALSE;
        const u32 Scaled = u32(f32(Factor) * 128.0f / 255.0f);
        // Source alpha of 0 adds nothing to the frame here, so even without a requested alpha test
        // those pixels are rejected. With the test on, alpha must reach 128 or the scaled
        // reference.
        if (Src == D3DBLEND_SRCALPHA && (Dst == D3DBLEND_INVSRCALPHA || Dst == D3DBLEND_ONE))
        {
            pc_SetRender(D3DRS_ALPHATESTENABLE, 1);
            pc_SetRender(D3DRS_ALPHAFUNC, bAlphaTest ? D3DCMP_GREATEREQUAL : D3DCMP_GREATER);
            pc_SetRender(D3DRS_ALPHAREF, bAlphaTest ? (bFactor ? Scaled : 128u) : 0u);
        }
        else if (Src == D3DBLEND_INVSRCALPHA && (Dst == D3DBLEND_SRCALPHA || Dst == D3DBLEND_ONE))
        {
            pc_SetRender(D3DRS_ALPHATESTENABLE, 1);
            pc_SetRender(D3DRS_ALPHAFUNC, bAlphaTest ? D3DCMP_LESSEQUAL : D3DCMP_LESS);
            pc_SetRender(D3DRS_ALPHAREF, bAlphaTest ? (bFactor ? 255u - Scaled : 127u) : 255u);
        }
        else
            pc_SetRender(D3DRS_ALPHATESTENABLE, 0);
    }
    // Blended passes test depth but are set not to write it, so they do not hide what is drawn
    // behind them later. Stencil and depth bias are reset here too, so a pass that needs either
    // must set it after this call.
    pc_SetRender(D3DRS_ALPHABLENDENABLE, bBlend ? 1u : 0u);
    pc_SetRender(D3DRS_ZWRITEENABLE, bBlend ? 0u : 1u);
    pc_SetRender(D3DRS_STENCILENABLE, 0);
    pc_SetRender(D3DRS_ZBIAS, 0);
    return bBlend ? TRUE : FALSE;
}

// Picks the frame blend from the material's blend mode: 1 adds to the frame, 3 multiplies with it
// and other values replace or mix by alpha. The return value is that of PCSetupFrameBlend.
qbool PCSetupMaterialBlend(const material2& M)
{
    // An active alpha factor makes even an opaque material use its alpha; without this it could
    // not fade.
    const bool bTrans = M.IsTranslucent() || g_MaterialMgr.HasAlphaFactor();
    const char* pExpr;
    if (M.m_BlendMode == 1)
        pExpr = bTrans ? "c*@c+f" : "c+f";
    else if (M.m_BlendMode == 3)
        pExpr = "c*f";
    else
        pExpr = bTrans ? "c*@c+f*~@c" : "c";
    return PCSetupFrameBlend(pExpr, (M.m_Flags & MATERIAL_FLAG_ALPHA_TEST) ? TRUE : FALSE);
}

namespace
{
// Programs one logical stage from a term made of one argument and the operator that links it to
// the next stage. Four consecutive stages form a group such as "a*", "b+", "c*", "d", which
// together describe a*b + c*d.
bool pc_SetupCombinerTerm(s32 Stage, const char* pTerm, const pc_channel_states& S)
{
    pc_reader R = {pTerm, pTerm, TRUE};
    pc_arg A;
    s32 Op = PC_OP_END;
    if (pc_ReadArg(R, A) != PC_READ_OK || pc_ReadOp(R, Op) == PC_READ_BAD)
    {
        q_DebugMsg("NVidia Combiner setup failure: %s\n", pTerm);
        return false;
    }
    // The place in the group decides which operators fit: a product at 0 and 2, the joining
    // operator at 1 and none at 3. Stage 5, for example, is place 1 of the second group.
    const s32 Position = Stage % 4;
    bool bOpOk;
    if (Position == 0 || Position == 2)
        bOpOk = Op == PC_OP_MUL;
    else if (Position == 1)
        bOpOk = Op == PC_OP_MUL2 || Op == PC_OP_MUL4 || Op == PC_OP_ADD || Op == PC_OP_ADDS || Op == PC_OP_ADDS2 ||
                Op == PC_OP_SUB;
    else
        bOpOk = Op == PC_OP_END;
    // A misplaced operator is only reported; the stage is still programmed and the term still
    // counts as a success.
    if (!bOpOk)
        q_DebugMsg("NVidia Combiner setup failure [bad operator for stage %d]\n", Stage);
    const u32 Base = A.Code & 0xF;
    const u32 Mods = A.Code & (PC_ARG_COMPLEMENT | PC_ARG_ALPHA);
    if (Base == PC_ARG_ZERO)
    {
        pc_SetStage(Stage, S.Arg1, PC_ARG_FACTOR | Mods);
        pc_SetStage(Stage, S.Arg2, PC_ARG_FACTOR);
    }
    else if (Base == PC_ARG_TEXTURE)
    {
        pc_SetStage(Stage, S.Arg1, A.Code);
        // Arg2 separates texture 0 from the others: diffuse for number 0, texture for any other
        // number and also for a term with no number, which reads as -1.
        pc_SetStage(Stage, S.Arg2, A.Texture != 0 ? D3DTA_TEXTURE : D3DTA_DIFFUSE);
    }
    else if (Base != PC_ARG_SPECULAR && Base != PC_ARG_TEMP && Base != PC_ARG_FRAME)
    {
        pc_SetStage(Stage, S.Arg1, A.Code);
        pc_SetStage(Stage, S.Arg2, D3DTA_DIFFUSE);
    }
    // PC_OP_END is not a device operation, so the last term of a group is written as a plain
    // selection of its first argument.
    pc_SetStage(Stage, S.Op, Op == PC_OP_END ? u32(D3DTOP_SELECTARG1) : u32(Op));
    return true;
}
} // namespace

// Both channels are programmed even if the colour term fails, unlike PCSetupStage, because each
// call stands before the "&&". The result is FALSE if either term could not be parsed, and a null
// term leaves its channel alone.
qbool PCSetupCombiner(s32 Stage, const char* pColour, const char* pAlpha)
{
    bool bOk = true;
    if (pColour)
        bOk = pc_SetupCombinerTerm(Stage, pColour, s_ColourStates) && bOk;
    if (pAlpha)
        bOk = pc_SetupCombinerTerm(Stage, pAlpha, s_AlphaStates) && bOk;
    return bOk ? TRUE : FALSE;
}
