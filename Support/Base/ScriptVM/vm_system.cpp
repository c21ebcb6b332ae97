// The natives of the script module "system": formatting, debug output and
// math over the base library. Registered by the machine itself, before any
// static record, so these come first in the native table.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Support/Base/ScriptVM/vm_core.h"
#include "q_debug.h"
#include "q_math.h"

// The machine's own formatter for script-supplied format strings. A script's
// format never reaches printf: only '%' followed by d, x, f, s or '%' (any
// case) means something; any other character after '%' writes nothing and
// takes no argument. Arguments come from the words after the format; words
// the script did not push read as 0.
static s32 ScriptFormat(const script_args& Args, char* pOut, s32 OutSize)
{
    // Word 0 of the call is the format itself, so the arguments it consumes start at word 1. Arg
    // moves on only in the cases that read a value, so "%d%%" with 5 gives "5%" and takes one
    // argument.
    const char* p = Args.String(0);
    s32 Arg = 1;
    s32 n = 0;
    // One byte stays reserved for the terminator written after the loop, so OutSize must be at
    // least 1. Output that does not fit is cut off, not reported.
    const s32 Limit = OutSize - 1;
    // Stops in the middle of a text when the limit is hit. The outer loop tests the same n, so
    // formatting then ends as well.
    auto Put = [&](const char* pText) {
        while (*pText && n < Limit)
            pOut[n++] = *pText++;
    };
    while (*p && n < Limit)
    {
        if (*p != '%')
        {
            pOut[n++] = *p++;
            continue;
        }
        const char c = p[1];
        // A lone '%' at the end of the format is dropped. This break leaves the loop before p += 2
        // could step over the terminating zero.
        if (!c)
            break;
        p += 2;
        char Num[64];
        switch (c)
        {
        case 'd':
        case 'D':
            std::snprintf(Num, sizeof(Num), "%d", (int)Args.Int(Arg++));
            Put(Num);
            break;
        case 'x':
        case 'X':
            // The case of the letter in the script's format selects the case of the hex digits:
            // 255 prints as ff for 'x' and FF for 'X'.
            std::snprintf(Num, sizeof(Num), c == 'X' ? "%X" : "%x", (unsigned)Args.Word(Arg++));
            Put(Num);
            break;
        case 'f':
        case 'F':
        {
            // "%f" of a huge float is long: format into a big enough buffer.
            char Big[64];
            // The largest float prints as 39 digits, a point and 6 decimals; with a sign and the
            // terminator that is 48 bytes, so 64 hold it.
            std::snprintf(Big, sizeof(Big), "%f", (double)Args.Float(Arg++));
            Put(Big);
            break;
        }
        case 's':
        case 'S':
            Put(Args.String(Arg++));
            break;
        case '%':
            Put("%");
            break;
        default:
            break;
        }
    }
    pOut[n] = 0;
    return n;
}

static void Native_qfs(script_args& Args)
{
    // Without a buffer the script gets the word 0 and nothing is formatted.
    if (!Args.pVM->GetQfsBuffer())
    {
        Args.ReturnWord(0);
        return;
    }
    ScriptFormat(Args, Args.pVM->GetQfsBuffer(), SCRIPT_QFS_BUFFER_BYTES);
    Args.ReturnWord(Args.pVM->GetQfsWord());
}

// Formats into the buffer that GetQfsBuffer returns, just as Native_qfs does, so a debug message
// needs no storage of its own. Without a buffer the message is dropped silently.
static void Native_DebugMsg(script_args& Args)
{
    char* pText = Args.pVM->GetQfsBuffer();
    if (!pText)
        return;
    ScriptFormat(Args, pText, SCRIPT_QFS_BUFFER_BYTES);
    // The finished text goes through "%s" because it may still hold percent signs, for example
    // from "%%"; used as the format itself, it would have them read as conversions.
    q_DebugMsg(3, "%s", pText);
}

static void Native_AbsF(script_args& A) { A.ReturnFloat(q_abs(A.Float(0))); }
static void Native_AbsI(script_args& A) { A.ReturnInt(q_abs(A.Int(0))); }
static void Native_Sqr(script_args& A) { A.ReturnFloat(q_sqr(A.Float(0))); }
static void Native_Sqrt(script_args& A) { A.ReturnFloat(q_sqrt(A.Float(0))); }
static void Native_1Sqrt(script_args& A) { A.ReturnFloat(q_1sqrt(A.Float(0))); }
static void Native_Floor(script_args& A) { A.ReturnFloat(q_floor(A.Float(0))); }
static void Native_Ceil(script_args& A) { A.ReturnFloat(q_ceil(A.Float(0))); }
// The argument is not checked: std::log gives minus infinity for 0 and NaN for a negative number,
// and that value goes back to the script. The two variants below act alike.
static void Native_Log(script_args& A) { A.ReturnFloat(std::log(A.Float(0))); }
static void Native_Log2(script_args& A) { A.ReturnFloat(std::log(A.Float(0)) * 1.442695f); }
static void Native_Log10(script_args& A) { A.ReturnFloat(std::log10(A.Float(0))); }
static void Native_Exp(script_args& A) { A.ReturnFloat(std::exp(A.Float(0))); }
static void Native_Pow(script_args& A) { A.ReturnFloat(std::pow(A.Float(0), A.Float(1))); }
static void Native_Fmod(script_args& A) { A.ReturnFloat(q_fmod(A.Float(0), A.Float(1))); }
static void Native_Lpr(script_args& A)
{
    const f32 b = A.Float(1);
    f32 r = q_fmod(A.Float(0), b);
    // Moves a negative remainder into the range from 0 to b for a positive b: with b = 360, a
    // remainder of -30 becomes 330.
    if (r < 0.0f)
        r += b;
    A.ReturnFloat(r);
}
static void Native_Round(script_args& A)
{
    const f32 a = A.Float(0), b = A.Float(1);
    const f32 q = a / b;
    // Rounds a to the nearest multiple of b, with halves going away from zero. For a = 7, b = 5
    // the quotient 1.4 gives floor(1.9) = 1 and the result 5; for a = -7.5 the quotient -1.5 gives
    // ceil(-2.0) = -2 and the result -10.
    A.ReturnFloat(q >= 0.0f ? b * q_floor(q + 0.5f) : b * q_ceil(q - 0.5f));
}
static void Native_Ldexp(script_args& A) { A.ReturnFloat(q_ldexp(A.Float(0), A.Int(1))); }
static void Native_Sin(script_args& A) { A.ReturnFloat(q_sin(A.Float(0))); }
static void Native_Cos(script_args& A) { A.ReturnFloat(q_cos(A.Float(0))); }
static void Native_Tan(script_args& A) { A.ReturnFloat(q_tan(A.Float(0))); }
static void Native_Asin(script_args& A) { A.ReturnFloat(q_asin(A.Float(0))); }
static void Native_Acos(script_args& A) { A.ReturnFloat(q_acos(A.Float(0))); }
static void Native_Atan(script_args& A) { A.ReturnFloat(q_atan(A.Float(0))); }
static void Native_Atan2(script_args& A) { A.ReturnFloat(q_atan2(A.Float(0), A.Float(1))); }
// Returns no value; the sine and cosine go out through the reference arguments 1 and 2, matching
// the "&f&f" in its signature.
static void Native_SinCos(script_args& A)
{
    f32 s, c;
    q_sincos(A.Float(0), &s, &c);
    A.RefFloat(1, s);
    A.RefFloat(2, c);
}
static void Native_ModAngle(script_args& A) { A.ReturnFloat(q_ModAngle(A.Float(0))); }
static void Native_ModAngle2(script_args& A) { A.ReturnFloat(q_ModAngle2(A.Float(0))); }
static void Native_MinAngleDiff(script_args& A) { A.ReturnFloat(q_MinAngleDiff(A.Float(0), A.Float(1))); }

void script_RegisterSystemNatives(script_vm& VM)
{
    // In a signature the first letter is the result (v for none) and the rest are the arguments; a
    // final '.' admits further words. q_abs is listed twice and only the signature tells the float
    // and integer versions apart. A signature must agree with the accessors its native uses.
    static const struct
    {
        const char* pName;
        const char* pSignature;
        script_native_fn Func;
    } s_SystemNatives[] = {
        {"qfs", "SS.", Native_qfs},
        {"q_DebugMsg", "vS.", Native_DebugMsg},
        {"q_abs", "ff", Native_AbsF},
        {"q_abs", "ii", Native_AbsI},
        {"q_sqr", "ff", Native_Sqr},
        {"q_sqrt", "ff", Native_Sqrt},
        {"q_1sqrt", "ff", Native_1Sqrt},
        {"q_floor", "ff", Native_Floor},
        {"q_ceil", "ff", Native_Ceil},
        {"q_log", "ff", Native_Log},
        {"q_log2", "ff", Native_Log2},
        {"q_log10", "ff", Native_Log10},
        {"q_exp", "ff", Native_Exp},
        {"q_pow", "fff", Native_Pow},
        {"q_fmod", "fff", Native_Fmod},
        {"q_lpr", "fff", Native_Lpr},
        {"q_round", "fff", Native_Round},
        {"q_ldexp", "ffi", Native_Ldexp},
        {"q_sin", "ff", Native_Sin},
        {"q_cos", "ff", Native_Cos},
        {"q_tan", "ff", Native_Tan},
        {"q_asin", "ff", Native_Asin},
        {"q_acos", "ff", Native_Acos},
        {"q_atan", "ff", Native_Atan},
        {"q_atan2", "fff", Native_Atan2},
        {"q_sincos", "vf&f&f", Native_SinCos},
        {"q_ModAngle", "ff", Native_ModAngle},
        {"q_ModAngle2", "ff", Native_ModAngle2},
        {"q_MinAngleDiff", "fff", Native_MinAngleDiff},
    };
    for (const auto& N : s_SystemNatives)
        VM.RegisterNative("system", N.pName, N.pSignature, N.Func);
}
