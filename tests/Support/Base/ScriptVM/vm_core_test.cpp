// Script machine: module loading and its refusals, linking, natives, "qfs"
// formatting, the interpreter's opcodes, calls, returns and faults.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "Support/Base/ScriptVM/vm_core.h"
#include "q_math.h"
#include "qsc_asm.h"
#include "test_support.h"

namespace
{
// Reports an assembler failure through EXPECT_TRUE, which lets the test go on with whatever Out
// holds at that point. A fatal ASSERT cannot be used here, because it needs a function returning
// void.
std::vector<unsigned char> Assemble(const std::string& Source)
{
    std::vector<unsigned char> Out;
    std::string Error;
    EXPECT_TRUE(qsc_Assemble(Source, Out, Error)) << Error << "\n" << Source;
    return Out;
}

// The image vector dies when this returns, yet tests link and call the module afterwards. The
// machine therefore has to keep what it needs from the image and not a pointer into this buffer.
script_module* LoadText(script_vm& VM, const char* pName, const std::string& Source)
{
    const std::vector<unsigned char> Image = Assemble(Source);
    return VM.LoadModuleMemory(pName, Image.data(), (s32)Image.size());
}

// Copies the bits unchanged, because arguments and results cross the machine's boundary as 32-bit
// words. For example, 1.5f becomes the word 0x3FC00000, not the integer 1; memcpy does this
// without breaking the aliasing rules.
u32 FloatWord(f32 f)
{
    u32 w;
    std::memcpy(&w, &f, 4);
    return w;
}
f32 WordFloat(u32 w)
{
    f32 f;
    std::memcpy(&f, &w, 4);
    return f;
}

// Text of a sample script in tools/scripts: below DUMKIN_SOURCE_DIR, else
// found from this file's own path.
std::string SampleScript(const std::string& Name)
{
    std::vector<unsigned char> Text = dumkin_test::ReadFileBytes(dumkin_test::SourceDir() + "/tools/scripts/" + Name);
    if (Text.empty())
    {
        std::string Here = __FILE__;
        // The last match is taken, so a checkout whose parent directories repeat this path still
        // resolves to the innermost one. The prefix kept by substr ends in a slash, so
        // "tools/scripts/" is appended directly. With no match, Text stays empty and the check
        // below fails the test.
        const size_t At = Here.rfind("tests/Support/Base/ScriptVM/");
        if (At != std::string::npos)
            Text = dumkin_test::ReadFileBytes(Here.substr(0, At) + "tools/scripts/" + Name);
    }
    EXPECT_FALSE(Text.empty()) << "tools/scripts/" << Name << " not found";
    return std::string(Text.begin(), Text.end());
}

// The first letter of a signature is the result and the rest are arguments. The trailing dot in
// "SS." and "vS." lets a call push further words after the string, so the byte count given at
// callnative tells the native how much was really passed.
const char* const k_SystemDecls = ".class system size 0\n"
                                  ".native system.qfs \"SS.\"\n"
                                  ".native system.q_DebugMsg \"vS.\"\n";

// Runs the body as method t.go (signature Sig, 16 bytes of locals) of a fresh
// machine; Extra is more module text (classes, fields, other methods).
struct script_run
{
    // These defaults are what a caller sees when the module did not load or link, so a failed
    // setup never reads as a successful run.
    bool bOk = false;
    u32 Result = 0;
    std::string Log;
};
// Args is taken by value because the machine writes argument words back into the array it is
// given; the caller's initialiser stays untouched. Capture is declared before the machine and so
// outlives it.
script_run RunBody(const std::string& Body, const std::string& Sig = "i", std::vector<u32> Args = {},
                   const std::string& Extra = "")
{
    script_run R;
    debug_capture Capture;
    script_vm VM;
    // Extra goes between the class line and t.go, so it may define more methods of class t as well
    // as other classes, and t.go is the last method in the code.
    const std::string Source = std::string(k_SystemDecls) + ".class t size 0\n" + Extra + ".method t.go \"" + Sig +
                               "\" locals 16\n" + Body + "\n";
    if (!LoadText(VM, "t.qsc", Source) || !VM.LinkAll())
    {
        R.Log = Capture.Get();
        ADD_FAILURE() << "module did not load or link: " << R.Log;
        return R;
    }
    // Turns a script that loops for ever into a logged fault, so a broken jump cannot hang the
    // test program.
    VM.SetStepLimit(1000000);
    R.bOk = VM.CallMethodArgs("t", "go", Sig.c_str(), Args.data(), &R.Result, (s32)Args.size());
    // Holds after a fault as well as after a normal return: every level of the call must have been
    // unwound.
    EXPECT_EQ(VM.GetActiveCalls(), 0);
    R.Log = Capture.Get();
    return R;
}

//------------------------------------------------------------------------------
// Loading.

TEST(script_module, RefusesBadImages)
{
    // The parent "b" and the .classref line share one class reference, which is why method 0
    // starts at 56, just 8 bytes after class reference 0. The lone "ret" makes the code one byte
    // long, and the string edit and the code offset edit below both count on that.
    const std::vector<unsigned char> Good = Assemble(".class a extends b size 4\n.classref b\n"
                                                     ".method a.m \"v\" locals 0\n ret\n.field a.x 0\n");
    // Header offsets: counts at 16.., string block size at 32. Record
    // offsets follow the 36-byte header: class 0 at 36, class ref 0 at 48,
    // method 0 at 56.
    auto Put16 = [](std::vector<unsigned char>& v, size_t At, int x) {
        // Stores the low byte first. Negative values work too: -1 becomes FF FF, which a signed
        // 16-bit field reads back as -1.
        v[At] = (unsigned char)(x & 0xFF);
        v[At + 1] = (unsigned char)((x >> 8) & 0xFF);
    };
    struct row
    {
        const char* pName;
        // Changes one thing in a fresh copy of the good image, so the refusal that follows can be
        // traced to that single edit.
        std::function<void(std::vector<unsigned char>&)> Edit;
        const char* pLog;
    };
    const row Rows[] = {
        {"magic", [](auto& v) { v[0] = 'x'; }, "not a script module"},
        {"version 6", [](auto& v) { v[4] = 6; }, "version 6"},
        {"short header", [](auto& v) { v.resize(20); }, "not a script module"},
        {"method count past the end", [&](auto& v) { Put16(v, 20, 3000); }, "methods (3000) run past the end"},
        {"negative field count", [&](auto& v) { Put16(v, 24, -1); }, "negative count of fields"},
        {"string block past the end", [&](auto& v) { Put16(v, 32, 30000); }, "string block bytes"},
        {"class name outside strings", [&](auto& v) { Put16(v, 36 + 8, 5000); }, "class 0: name offset"},
        {"negative name offset", [&](auto& v) { Put16(v, 48 + 4, -2); }, "class reference 0: name offset"},
        {"parent not a class ref", [&](auto& v) { Put16(v, 36 + 6, 7); }, "parent is not a class reference"},
        {"negative locals", [&](auto& v) { Put16(v, 56 + 14, -4); }, "negative locals size"},
        {"code offset past the code", [&](auto& v) { Put16(v, 56 + 24, 1); }, "code offset outside the code"},
        {"strings without terminator",
         [&](auto& v) {
             // Every byte of the string block becomes non-zero.
             const size_t Start = v.size() - 1 /*code*/ - (v[32] | (v[33] << 8));
             // The code is the last byte of the image and the strings lie just before it, so the
             // block is found by counting back from the end with the size in the header. With no
             // zero left in the block, a name starting inside it would run on into the code.
             for (size_t i = Start; i < v.size() - 1; i++)
                 v[i] = 'a';
         },
         "name offset outside the string block"},
    };
    for (const row& Row : Rows)
    {
        SCOPED_TRACE(Row.pName);
        std::vector<unsigned char> Bad = Good;
        Row.Edit(Bad);
        debug_capture Capture;
        script_vm VM;
        // Refusal has three parts: a null result, a log line naming the loader and the cause, and
        // (below) no module left behind in the machine.
        EXPECT_EQ(VM.LoadModuleMemory("bad.qsc", Bad.data(), (s32)Bad.size()), nullptr);
        EXPECT_TRUE(Capture.Contains("script_module::Load")) << Capture.Get();
        EXPECT_TRUE(Capture.Contains(Row.pLog)) << Capture.Get();
        EXPECT_EQ(VM.GetModuleCount(), 0);
    }
    // The unedited image must load. Without this check, a base image that was itself broken could
    // make rows above pass for the wrong reason.
    script_vm VM;
    EXPECT_NE(VM.LoadModuleMemory("good.qsc", Good.data(), (s32)Good.size()), nullptr);
}

// A module is identified by its path. Loading that path again refills the existing object, so
// script_module pointers held by a caller stay valid across a reload, but the machine has to be
// linked again before it will run anything.
TEST(script_module, LoadsFromFilesAndReloadsInPlace)
{
    dumkin_test::temp_dir Dir;
    const std::string Path = Dir.File("m.qsc");
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Path, Assemble(".class m size 0\n.method m.f \"i\" locals 0\n"
                                                           " iconst 1\n retw\n")));
    script_vm VM;
    script_module* pFirst = VM.LoadModule(Path.c_str());
    ASSERT_NE(pFirst, nullptr);
    EXPECT_STREQ(pFirst->GetName(), Path.c_str());
    EXPECT_EQ(pFirst->GetClassCount(), 1);
    EXPECT_STREQ(pFirst->GetClassName(0), "m");
    ASSERT_TRUE(VM.LinkAll());

    // The same path again: one module, unlinked until the next LinkAll, and
    // the new contents are used.
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Path, Assemble(".class m size 0\n.method m.f \"i\" locals 0\n"
                                                           " iconst 2\n retw\n")));
    EXPECT_EQ(VM.LoadModule(Path.c_str()), pFirst);
    EXPECT_EQ(VM.GetModuleCount(), 1);
    EXPECT_FALSE(VM.IsLinked());
    u32 Result = 0;
    // The method exists and its signature matches; the call is refused purely because the reload
    // left the machine unlinked.
    EXPECT_FALSE(VM.CallMethod("m", "f", "i", 0, &Result));
    ASSERT_TRUE(VM.LinkAll());
    EXPECT_TRUE(VM.CallMethod("m", "f", "i", 0, &Result));
    EXPECT_EQ(Result, 2u);

    // A missing file does not load; a failed reload leaves a module that
    // does not link.
    debug_capture Capture;
    EXPECT_EQ(VM.LoadModule(Dir.File("none.qsc").c_str()), nullptr);
    EXPECT_TRUE(Capture.Contains("cannot read"));
    // Four bytes are shorter than the 36-byte header, so this reload fails after the file was
    // read, unlike the missing file above, which could not be read at all.
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Path, std::vector<unsigned char>{'q', 's', 'c', 'm'}));
    EXPECT_EQ(VM.LoadModule(Path.c_str()), nullptr);
    // The failed module still counts as loaded and blocks linking for the whole machine, until a
    // good reload or UnloadAllModules.
    EXPECT_FALSE(VM.LinkAll());

    VM.UnloadAllModules();
    EXPECT_EQ(VM.GetModuleCount(), 0);
    EXPECT_FALSE(VM.IsLinked());
}

//------------------------------------------------------------------------------
// Linking.

TEST(script_vm, LinksAcrossModulesInAnyLoadOrder)
{
    debug_capture Capture;
    script_vm VM;
    // a.f calls a method of a class that is not loaded yet. Loading accepts this, because names
    // are resolved in LinkAll and not while a module is read.
    ASSERT_TRUE(LoadText(VM, "a.qsc", ".class a size 0\n.method a.f \"ii\" locals 0\n"
                                      " argaddr 0\n load\n call b.g \"ii\" 4\n iinc\n retw\n"));
    EXPECT_FALSE(VM.LinkAll());
    EXPECT_TRUE(Capture.Contains("Link error method 'b:g' 'ii'\n")) << Capture.Get();
    u32 Result = 0;
    // A failed link leaves the machine refusing calls, even to a method that is itself present.
    EXPECT_FALSE(VM.CallMethod("a", "f", "ii", 1, &Result));

    ASSERT_TRUE(LoadText(VM, "b.qsc", ".class b size 0\n.method b.g \"ii\" locals 0\n"
                                      " argaddr 0\n load\n iconst 10\n imul\n retw\n"));
    ASSERT_TRUE(VM.LinkAll());
    EXPECT_TRUE(VM.CallMethod("a", "f", "ii", 4, &Result));
    // Result 41 is b.g(4) = 4 * 10, plus 1 from the iinc that a.f runs after the call returns.
    EXPECT_EQ(Result, 41u);
}

// One LinkAll must log four different failures, so linking goes on after the first unresolved
// name. The native q_abs exists as "ff" and "ii"; asking for "fi" counts as unresolved, because
// the signature is part of a native's identity.
TEST(script_vm, ReportsEachUnresolvedName)
{
    debug_capture Capture;
    script_vm VM;
    ASSERT_TRUE(LoadText(VM, "x.qsc",
                         ".class x extends nobody size 0\n"
                         ".field ghost.f 0\n"
                         ".fieldref x.missing\n"
                         ".class system size 0\n"
                         ".native system.q_abs \"fi\"\n"
                         ".method x.m \"v\" locals 0\n ret\n"));
    EXPECT_FALSE(VM.LinkAll());
    EXPECT_TRUE(Capture.Contains("Link error class 'nobody'\n"));
    EXPECT_TRUE(Capture.Contains("Link error class 'ghost'\n"));
    EXPECT_TRUE(Capture.Contains("Link error field 'x:missing'\n"));
    EXPECT_TRUE(Capture.Contains("Link error method 'system:q_abs' 'fi'\n"));
}

// The search climbs from derived to base to root, although derived is loaded first and its parent
// lives in another module.
TEST(script_vm, FindsInheritedMethodsAcrossModulesAndStopsOnCycles)
{
    script_vm VM;
    ASSERT_TRUE(LoadText(VM, "derived.qsc", ".class derived extends base size 0\n"
                                            ".method derived.own \"i\" locals 0\n iconst 1\n retw\n"));
    ASSERT_TRUE(LoadText(VM, "base.qsc", ".class base extends root size 0\n"
                                         ".class root size 0\n"
                                         ".method root.deep \"i\" locals 0\n iconst 7\n retw\n"));
    ASSERT_TRUE(VM.LinkAll());
    const script_method* p = VM.FindMethod("derived", "deep", "i");
    ASSERT_NE(p, nullptr);
    // A NULL signature matches on the name alone; the next check shows that a given signature must
    // match, so "ii" does not find the "i" method.
    EXPECT_EQ(p, VM.FindMethod("root", "deep", NULL));
    EXPECT_EQ(VM.FindMethod("derived", "deep", "ii"), nullptr);
    u32 Result = 0;
    EXPECT_TRUE(VM.CallMethod("derived", "deep", "i", 0, &Result));
    EXPECT_EQ(Result, 7u);

    // A class that is its own parent (through another module) must not
    // recurse for ever.
    script_vm Loop;
    // Neither module is linked here. FindMethod still follows the parents p, q, p and so on until
    // its depth limit logs a line and ends the search with null.
    ASSERT_TRUE(LoadText(Loop, "p.qsc", ".class p extends q size 0\n"));
    ASSERT_TRUE(LoadText(Loop, "q.qsc", ".class q extends p size 0\n"));
    debug_capture Capture;
    EXPECT_EQ(Loop.FindMethod("p", "none", NULL), nullptr);
    EXPECT_TRUE(Capture.Contains("nest deeper"));
}

//------------------------------------------------------------------------------
// Natives.

// Registered by static records, as every subsystem's natives are.
s32 s_TestObjectTag = 0;
void TestNative_Callback(script_args& Args)
{
    // A nested call from a native: runs t.inner to completion, then the
    // outer method goes on.
    u32 Inner = 0;
    // Reenters the machine that is running the calling script, through the same entry point the
    // host uses. A failed inner call is turned into -1 instead of ending the outer one.
    const bool bOk = Args.pVM->CallMethod("t", "inner", "ii", (u32)Args.Int(0), &Inner);
    Args.ReturnInt(bOk ? (s32)Inner : -1);
}
void TestNative_ObjectTag(script_args& Args)
{
    const s32* p = (const s32*)Args.Object(0);
    // Object returns null for a handle that no longer stands for anything, so -1 is the answer for
    // a forgotten object. A test has to give its object a different tag to tell the two apart.
    Args.ReturnInt(p ? *p : -1);
}
// Being static, these records are built before any test runs, so machines created inside the tests
// already know both natives. The class, name and signature must be spelled as in the scripts'
// .native lines or linking fails.
script_native s_TestCallbackNative("testmod", "callback", "ii", TestNative_Callback);
script_native s_TestObjectNative("testmod", "tag", "i&lobject;", TestNative_ObjectTag);

TEST(script_vm, RegistersNativesSystemFirst)
{
    script_vm VM;
    const script_native_entry* pF = VM.FindNative("system", "q_abs", "ff");
    const script_native_entry* pI = VM.FindNative("system", "q_abs", "ii");
    ASSERT_NE(pF, nullptr);
    ASSERT_NE(pI, nullptr);
    // The two entries share a class and a name, and the signature alone selects between the float
    // and the integer function.
    EXPECT_NE(pF->pFunc, pI->pFunc);
    EXPECT_EQ(VM.FindNative("system", "q_abs", "fi"), nullptr);
    EXPECT_NE(VM.FindNative("testmod", "callback", "ii"), nullptr);

    // A duplicate adds a second entry; lookups keep answering the first.
    const s32 Count = VM.GetNativeCount();
    VM.RegisterNative("system", "q_abs", "ii", TestNative_Callback);
    EXPECT_EQ(VM.GetNativeCount(), Count + 1);
    // The pointer returned earlier is also still valid after the table has grown by one entry.
    EXPECT_EQ(VM.FindNative("system", "q_abs", "ii"), pI);
}

TEST(script_vm, NativesCallBackIntoTheMachine)
{
    // Extra declares the native's class and adds t.inner to the class t that RunBody opened just
    // before it.
    const std::string Extra = ".class testmod size 0\n"
                              ".native testmod.callback \"ii\"\n"
                              ".method t.inner \"ii\" locals 4\n"
                              " argaddr 0\n load\n iconst 100\n imul\n retw\n";
    // 5 + callback(3) where callback runs t.inner(3) = 300.
    const script_run R = RunBody(" iconst 5\n iconst 3\n callnative testmod.callback \"ii\" 4\n iadd\n retw", "i",
                                 {}, Extra);
    EXPECT_TRUE(R.bOk) << R.Log;
    // The 5 waits on the operand stack while the native and the nested t.inner run. A result of
    // 305 shows that neither of them disturbed the outer method's stack, and that the native
    // replaced its 4 argument bytes with one result word.
    EXPECT_EQ(R.Result, 305u);
}

TEST(script_vm, ObjectHandles)
{
    script_vm VM;
    s32 Tag = 42;
    const u32 w = VM.MakeObject(&Tag);
    EXPECT_NE(w, 0u);
    // Making a handle for an object that already has one returns the same word, so scripts can
    // compare handles to compare objects.
    EXPECT_EQ(VM.MakeObject(&Tag), w);
    EXPECT_EQ(VM.ResolveObject(w), &Tag);
    ASSERT_TRUE(LoadText(VM, "o.qsc", ".class testmod size 0\n.native testmod.tag \"i&lobject;\"\n"
                                      ".class o size 0\n.method o.OnTag \"i&lobject;\" locals 0\n"
                                      " arg0\n callnative testmod.tag \"i&lobject;\" 4\n retw\n"));
    ASSERT_TRUE(VM.LinkAll());
    u32 Result = 0;
    EXPECT_TRUE(VM.CallMethod("o", "OnTag", "i&lobject;", w, &Result));
    EXPECT_EQ((s32)Result, 42);
    // A forgotten object's handle resolves to nothing, even when its slot is
    // used again.
    VM.ForgetObject(&Tag);
    EXPECT_EQ(VM.ResolveObject(w), nullptr);
    s32 Other = 7;
    EXPECT_NE(VM.MakeObject(&Other), w);
    // A stale handle is no fault: the call itself succeeds, the native receives null, and the
    // script gets -1.
    EXPECT_TRUE(VM.CallMethod("o", "OnTag", "i&lobject;", w, &Result));
    EXPECT_EQ((s32)Result, -1);
    (void)s_TestObjectTag;
}

// "qfs" through the machine: t.go(format, a, b) = qfs(format, a, b).
TEST(script_vm, QfsFormatsWithItsOwnRules)
{
    script_vm Holder; // gives string handles for %s arguments
    struct row
    {
        const char* pFormat;
        // Raw words, read according to the conversion that consumes them: the same argument slot
        // can carry an integer, float bits or a string handle.
        u32 A, B;
        const char* pExpect;
    };
    const row Rows[] = {
        {"50%%", 0, 0, "50%"},
        {"a%Qb%d", 9, 0, "ab9"}, // %Q writes nothing and takes no argument
        {"%X %x", 255, 255, "FF ff"},
        {"%d|%D", (u32)-5, 12, "-5|12"},
        {"%f", FloatWord(1.5f), 0, "1.500000"},
        {"%n%p%s", 0, 0, ""},        // printf's dangerous conversions mean nothing here (%s of 0 is "")
        {"tail%", 1, 2, "tail"},     // a lone % at the end
        {"%d %d %d", 1, 2, "1 2 0"}, // a word the script did not push reads 0
    };
    for (const row& Row : Rows)
    {
        SCOPED_TRACE(Row.pFormat);
        script_vm VM;
        // Arguments lie 4 bytes apart, and the script pushes them first to last: format, a, b. The
        // 12 tells the native it has three words, which is how the row with three %d finds nothing
        // for the last one and prints 0.
        ASSERT_TRUE(LoadText(VM, "f.qsc",
                             std::string(k_SystemDecls) + ".class t size 0\n.method t.go \"SSii\" locals 0\n"
                             " argaddr 0\n load\n argaddr 4\n load\n argaddr 8\n load\n"
                             " callnative system.qfs \"SS.\" 12\n retw\n"));
        ASSERT_TRUE(VM.LinkAll());
        // The format handle is made on the machine that runs the call, since a handle is resolved
        // by the machine that gave it out.
        u32 Args[3] = {VM.MakeString(Row.pFormat), Row.A, Row.B};
        u32 Result = 0;
        ASSERT_TRUE(VM.CallMethodArgs("t", "go", "SSii", Args, &Result));
        EXPECT_STREQ(VM.ResolveString(Result), Row.pExpect);
    }

    // %s, and the 511-character cap of the shared buffer.
    script_vm VM;
    ASSERT_TRUE(LoadText(VM, "f.qsc",
                         std::string(k_SystemDecls) + ".class t size 0\n.method t.go \"SSS\" locals 0\n"
                         " argaddr 0\n load\n argaddr 4\n load\n callnative system.qfs \"SS.\" 8\n retw\n"));
    ASSERT_TRUE(VM.LinkAll());
    u32 Result = 0;
    u32 Args[2] = {VM.MakeString("<%s>"), VM.MakeString("name")};
    ASSERT_TRUE(VM.CallMethodArgs("t", "go", "SSS", Args, &Result));
    EXPECT_STREQ(VM.ResolveString(Result), "<name>");
    // 600 characters exceed the cap, so the text is cut to 511 and the call still succeeds.
    const std::string Long(600, 'z');
    u32 Args2[2] = {VM.MakeString("%s"), VM.MakeString(Long.c_str())};
    ASSERT_TRUE(VM.CallMethodArgs("t", "go", "SSS", Args2, &Result));
    EXPECT_EQ(std::strlen(VM.ResolveString(Result)), 511u);
}

// One math native of "system" called from a script with float arguments.
f32 CallSystemFloat(const char* pName, const char* pSig, std::vector<f32> In)
{
    // Builds a module whose t.go has the same signature as the native and just passes its
    // arguments on. For two inputs the body is argaddr 0, load, argaddr 4, load, callnative with 8
    // bytes, retf.
    script_vm VM;
    std::string Src = std::string(".class system size 0\n.native system.") + pName + " \"" + pSig + "\"\n" +
                      ".class t size 0\n.method t.go \"" + pSig + "\" locals 0\n";
    for (size_t i = 0; i < In.size(); i++)
        Src += " argaddr " + std::to_string(4 * i) + "\n load\n";
    Src += std::string(" callnative system.") + pName + " \"" + pSig + "\" " + std::to_string(4 * In.size()) +
           "\n retf\n";
    EXPECT_TRUE(LoadText(VM, "m.qsc", Src));
    EXPECT_TRUE(VM.LinkAll());
    std::vector<u32> Words;
    // Each input is sent as float bits. An integer parameter can therefore only be given 0 here,
    // since 0.0f and integer 0 have the same all-zero word; this is why the q_ldexp row uses 0.
    for (f32 f : In)
        Words.push_back(FloatWord(f));
    u32 Result = 0;
    EXPECT_TRUE(VM.CallMethodArgs("t", "go", pSig, Words.data(), &Result));
    return WordFloat(Result);
}

TEST(script_vm, SystemMathNatives)
{
    struct row
    {
        const char* pName;
        const char* pSig;
        std::vector<f32> In;
        f32 Expect;
        // Zero demands the exact value; angle and logarithm rows allow for rounding.
        f32 Tolerance;
    };
    const f32 TwoPi = 6.2831855f;
    // The rows pin down the ranges. q_ModAngle maps into 0 to 2 pi: -0.5 becomes about 5.783.
    // q_ModAngle2 gives a signed angle: 4.0 becomes about -2.283. q_MinAngleDiff(0.1, 6.2) is -6.1
    // wrapped by 2 pi, about 0.183. q_round goes to the nearest multiple: 7 / 5 is 1.4, giving 5,
    // and -7.6 / 5 is -1.52, giving -10. q_lpr keeps the remainder from going negative: -1 with 3
    // gives 2.
    const row Rows[] = {
        {"q_ModAngle", "ff", {-0.5f}, TwoPi - 0.5f, 1e-5f},
        {"q_ModAngle", "ff", {30.0f}, std::fmod(30.0f, TwoPi), 1e-4f},
        {"q_ModAngle2", "ff", {4.0f}, 4.0f - TwoPi, 1e-5f},
        {"q_MinAngleDiff", "fff", {0.1f, 6.2f}, 0.1831853f, 1e-4f},
        {"q_round", "fff", {7.0f, 5.0f}, 5.0f, 0},
        {"q_round", "fff", {-7.6f, 5.0f}, -10.0f, 0},
        {"q_round", "fff", {-7.0f, 5.0f}, -5.0f, 0},
        {"q_lpr", "fff", {-1.0f, 3.0f}, 2.0f, 1e-6f},
        {"q_log2", "ff", {8.0f}, 3.0f, 1e-5f},
        {"q_abs", "ff", {-2.5f}, 2.5f, 0},
        {"q_sqr", "ff", {-3.0f}, 9.0f, 0},
        {"q_pow", "fff", {2.0f, 10.0f}, 1024.0f, 0},
        {"q_atan2", "fff", {1.0f, 0.0f}, 1.5707964f, 1e-5f},
        {"q_ldexp", "ffi", {1.5f, 0}, 1.5f, 0}, // second argument: integer word 0
    };
    for (const row& Row : Rows)
    {
        SCOPED_TRACE(std::string(Row.pName) + " " + Row.pSig);
        EXPECT_NEAR(CallSystemFloat(Row.pName, Row.pSig, Row.In), Row.Expect, Row.Tolerance);
    }
}

TEST(script_vm, ReferencesAndIntegerAbs)
{
    // q_sincos "vf&f&f" writes through two references to float locals.
    const std::string Decls = ".native system.q_sincos \"vf&f&f\"\n.native system.q_abs \"ii\"\n";
    // Pushes the angle and then the addresses of locals 0 and 4, 12 bytes in all. A "v" native
    // leaves no word, so the two loads after it start from a clean stack. The expected sum is
    // about 0.479 + 0.878 = 1.357.
    const script_run R = RunBody(" argaddr 0\n load\n localaddr 0\n localaddr 4\n"
                                 " callnative system.q_sincos \"vf&f&f\" 12\n"
                                 " localaddr 0\n loadf\n localaddr 4\n loadf\n fadd\n retf",
                                 "ff", {FloatWord(0.5f)}, Decls);
    ASSERT_TRUE(R.bOk) << R.Log;
    EXPECT_NEAR(WordFloat(R.Result), std::sin(0.5f) + std::cos(0.5f), 1e-5f);

    // Selects the integer q_abs by its signature, and the module links although this body never
    // uses q_sincos.
    const script_run A = RunBody(" iconst -7\n callnative system.q_abs \"ii\" 4\n retw", "i", {}, Decls);
    ASSERT_TRUE(A.bOk) << A.Log;
    EXPECT_EQ((s32)A.Result, 7);
}

//------------------------------------------------------------------------------
// Interpreter.

TEST(script_interp, OpcodeResults)
{
    struct row
    {
        const char* pName;
        std::string Body;
        // Compared as a raw word, so negative integers are cast and float results are given as
        // their bits.
        u32 Expect;
    };
    // A 99 or 11 placed under the operands reveals a wrong word count: LOR turns 0 and 3 into 1,
    // so 99 + 1 = 100. Jump offsets count from the end of the instruction: the 3-byte "jz -3"
    // lands on itself, pops 0 and jumps, then pops 5 and goes on, leaving 77. Division by zero and
    // INT_MIN / -1, undefined in C++, have the fixed result 0. Shift counts use the low five bits,
    // so 33 acts as 1. STORE takes its address off the stack but leaves the value, hence the "pop
    // 4" after it.
    const row Rows[] = {
        {"FTOI truncates toward zero", " fconst -2.7\n ftoi\n retw", (u32)-2},
        {"FTOI of NaN", " fconst nan\n ftoi\n retw", 0},
        {"ITOF", " iconst -3\n itof\n retw", FloatWord(-3.0f)},
        {"IDIV sign", " iconst -7\n iconst 2\n idiv\n retw", (u32)-3},
        {"IMOD sign", " iconst -7\n iconst 2\n imod\n retw", (u32)-1},
        {"IMOD positive by negative", " iconst 7\n iconst -2\n imod\n retw", 1},
        {"IDIV by zero", " iconst 5\n iconst 0\n idiv\n retw", 0},
        {"IMOD by zero", " iconst 5\n iconst 0\n imod\n retw", 0},
        {"INT_MIN / -1", " iconst 0x80000000\n iconst -1\n idiv\n retw", 0},
        {"INT_MIN % -1", " iconst 0x80000000\n iconst -1\n imod\n retw", 0},
        {"IADD wraps", " iconst 0x7fffffff\n iconst 1\n iadd\n retw", 0x80000000u},
        {"INEG of INT_MIN", " iconst 0x80000000\n ineg\n retw", 0x80000000u},
        {"FEQ NaN", " fconst nan\n fconst nan\n feq\n retw", 0},
        {"FGE NaN", " fconst nan\n fconst 1\n fge\n retw", 0},
        {"FGT NaN", " fconst 1\n fconst nan\n fgt\n retw", 0},
        {"FLE NaN", " fconst nan\n fconst 1\n fle\n retw", 0},
        {"FLT NaN", " fconst 1\n fconst nan\n flt\n retw", 0},
        {"FNE NaN", " fconst nan\n fconst 1\n fne\n retw", 1},
        {"FLT", " fconst 1\n fconst 2\n flt\n retw", 1},
        {"IGE", " iconst -1\n iconst -1\n ige\n retw", 1},
        {"ILT signed", " iconst -1\n iconst 1\n ilt\n retw", 1},
        {"LAND leaves one word", " iconst 99\n iconst 5\n iconst 0\n land\n iadd\n retw", 99},
        {"LOR leaves one word", " iconst 99\n iconst 0\n iconst 3\n lor\n iadd\n retw", 100},
        {"NOT", " iconst 7\n not\n retw", 0},
        {"SHL by 33 shifts by 1", " iconst 3\n iconst 33\n shl\n retw", 6},
        {"SHR keeps the sign", " iconst -8\n iconst 1\n shr\n retw", (u32)-4},
        {"AND OR XOR", " iconst 12\n iconst 10\n and\n iconst 1\n or\n iconst 15\n xor\n retw", 6},
        {"STORE leaves the value", " iconst 7\n localaddr 0\n store\n retw", 7},
        {"STORE then LOAD", " iconst 7\n localaddr 4\n store\n pop 4\n localaddr 4\n load\n retw", 7},
        {"DUP", " iconst 4\n dup\n imul\n retw", 16},
        {"FMOD", " fconst 7.5\n fconst 2\n fmod\n retw", FloatWord(1.5f)},
        {"FNEG FINC", " fconst 2\n fneg\n finc\n retf", FloatWord(-1.0f)},
        {"free opcodes do nothing", " iconst 3\n .byte 0 1 2 24 27 28 73\n retw", 3},
        {"JZ -3 jumps back to itself", " iconst 77\n iconst 5\n iconst 0\n jz -3\n retw", 77},
        {"JNZ loop", " iconst 0\nl: iinc\n dup\n iconst 10\n ilt\n jnz l\n retw", 10},
        {"SEQ module string and host string", " string \"abc\"\n argaddr 0\n load\n seq\n retw", 1},
        {"SNE", " string \"abc\"\n string \"abd\"\n sne\n retw", 1},
        {"v native leaves no word", " iconst 11\n string \"x\"\n callnative system.q_DebugMsg \"vS.\" 4\n retw", 11},
        {"S native leaves one word",
         " iconst 11\n string \"ab\"\n callnative system.qfs \"SS.\" 4\n pop 4\n retw", 11},
    };
    for (const row& Row : Rows)
    {
        SCOPED_TRACE(Row.pName);
        script_vm Strings;
        // Does the work of RunBody with a string argument, because the SEQ row must compare a
        // string made by the host with one held in the module. Their texts have to decide, as they
        // come from different places.
        const script_run R = [&] {
            // Argument 0 is "abc" from outside (for SEQ).
            script_run Out;
            debug_capture Capture;
            script_vm VM;
            const std::string Source =
                std::string(k_SystemDecls) + ".class t size 0\n.method t.go \"iS\" locals 16\n" + Row.Body + "\n";
            EXPECT_TRUE(LoadText(VM, "t.qsc", Source) && VM.LinkAll()) << Capture.Get();
            u32 Arg = VM.MakeString("abc");
            // Bounds the two looping rows, so a wrong jump condition ends in a fault and not in a
            // hang.
            VM.SetStepLimit(100000);
            Out.bOk = VM.CallMethod("t", "go", "iS", Arg, &Out.Result);
            Out.Log = Capture.Get();
            return Out;
        }();
        EXPECT_TRUE(R.bOk) << R.Log;
        EXPECT_EQ(R.Result, Row.Expect);
    }
}

TEST(script_interp, RecursionKeepsEachLevelsLocalsAndRegisters)
{
    // f(n): local 0 = 10 * n; when n > 0, return f(n - 1) + local 0 (read
    // after the call), else 0. f(4) = 40 + 30 + 20 + 10.
    const std::string Body = " argaddr 0\n load\n iconst 10\n imul\n localaddr 0\n store\n pop 4\n"
                             " argaddr 0\n load\n jz zero\n"
                             " argaddr 0\n load\n idec\n call t.go \"ii\" 4\n"
                             " localaddr 0\n load\n iadd\n retw\n"
                             "zero:\n iconst 0\n retw";
    // Had the levels shared one local area, f(0) would have left 0 in local 0 and each caller
    // would add 0 after its call. A result of 100 needs each level to find its own 10 * n again.
    const script_run R = RunBody(Body, "ii", {4});
    EXPECT_TRUE(R.bOk) << R.Log;
    EXPECT_EQ(R.Result, 100u);

    // The sample fib from tools/scripts.
    script_vm VM;
    ASSERT_TRUE(LoadText(VM, "math.qsc", SampleScript("math.qsa")));
    ASSERT_TRUE(VM.LinkAll());
    u32 Result = 0;
    EXPECT_TRUE(VM.CallMethod("math", "fib", "ii", 20, &Result));
    EXPECT_EQ(Result, 6765u);
    EXPECT_TRUE(VM.CallMethod("math", "sum", "ii", 1000, &Result));
    // 499500 is 0 + 1 + ... + 999, so the script's sum leaves out its argument.
    EXPECT_EQ(Result, 499500u);
}

TEST(script_interp, StructsFieldsAndStructReturns)
{
    // FIELDADDR adds the field's offset to the address on the stack, so x is at local 0 and y at
    // local 4. LOADSTRUCT then pushes all 8 bytes and RETSTRUCT hands them to the caller, which is
    // how a result wider than one word is returned.
    const std::string Extra = ".class vec size 8\n.field vec.x 0\n.field vec.y 4\n"
                              // make(a, b) returns a vec {a, b} built in its locals
                              ".method t.make \"vii\" locals 8\n"
                              " argaddr 0\n load\n localaddr 0\n fieldaddr vec.x\n store\n pop 4\n"
                              " argaddr 4\n load\n localaddr 0\n fieldaddr vec.y\n store\n pop 4\n"
                              " localaddr 0\n loadstruct vec\n retstruct vec\n";
    // go: v = make(3, 4) (8 bytes arrive on the stack); copy the pair into
    // local 8 through COPYSTRUCT; return 10 * x + y of the copy.
    const std::string Body = " iconst 3\n iconst 4\n call t.make \"vii\" 8\n"
                             " localaddr 0\n fieldaddr vec.y\n store\n pop 4\n"
                             " localaddr 0\n fieldaddr vec.x\n store\n pop 4\n"
                             " localaddr 0\n localaddr 8\n copystruct vec\n"
                             " localaddr 8\n fieldaddr vec.x\n load\n iconst 10\n imul\n"
                             " localaddr 8\n fieldaddr vec.y\n load\n iadd\n retw";
    // The returned words lie on the stack in field order with y on top, so the body stores vec.y
    // before vec.x. COPYSTRUCT takes the source address first and the destination second.
    const script_run R = RunBody(Body, "i", {}, Extra);
    EXPECT_TRUE(R.bOk) << R.Log;
    // 3 * 10 + 4. The weighting makes swapped fields show up as 43.
    EXPECT_EQ(R.Result, 34u);
}

TEST(script_interp, ArgumentWordsComeBackToTheCaller)
{
    // go(a, b): a = a + b through its argument address.
    script_vm VM;
    // STORE leaves its value on the operand stack and the method returns without popping it; "ret"
    // discards such leftovers.
    ASSERT_TRUE(LoadText(VM, "t.qsc", ".class t size 0\n.method t.go \"vii\" locals 0\n"
                                      " argaddr 0\n load\n argaddr 4\n load\n iadd\n argaddr 0\n store\n ret\n"));
    ASSERT_TRUE(VM.LinkAll());
    u32 Args[2] = {5, 6};
    EXPECT_TRUE(VM.CallMethodArgs("t", "go", "vii", Args));
    // The script's write, 5 + 6, reaches the host's array after the call. A host must therefore
    // pass writable memory and must not expect its arguments to be unchanged.
    EXPECT_EQ(Args[0], 11u);
    // Missing methods and an unlinked machine do nothing.
    EXPECT_FALSE(VM.CallMethodArgs("t", "nothing", "v", NULL));
    // The name exists but with signature "vii", and a call does not fall back to a near match.
    EXPECT_FALSE(VM.CallMethodArgs("t", "go", "vi", Args));
}

// Bad byte code ends the call with one logged line; the machine stays usable.
TEST(script_interp, FaultsEndOnlyTheCall)
{
    struct row
    {
        const char* pName;
        std::string Body;
        const char* pLog;
    };
    // Operands written with # are raw indices, and .byte and .word place bytes directly, so these
    // rows can hold code that the named forms would not produce. t.deep takes no arguments and has
    // no locals, so it reaches the nesting limit before the stack fills, while t.go grows the
    // stack at each level. "jmp 0" targets the byte after the jump, which is the end of the code
    // here.
    const row Rows[] = {
        {"stack overflow by recursion", " localaddr 0\n call t.go \"ii\" 4\n retw", "stack overflow"},
        {"nesting without stack use", " call t.deep \"i\" 0\n retw", "nest too deep"},
        {"operand stack overflow", "l: iconst 1\n jmp l", "stack overflow"},
        // The operand stack starts at 148: 4 argument bytes, 128, 16 of locals.
        {"underflow", " pop 148\n iadd\n retw", "stack underflow"},
        {"POP below the stack", " pop 5000\n retw", "POP outside the stack"},
        {"unknown opcode", " .byte 74\n retw", "unknown opcode 74"},
        {"opcode 255", " .byte 255\n retw", "unknown opcode 255"},
        {"jump before the code", " jmp -100", "jump outside the code"},
        {"jump past the code", " jmp 1000", "jump outside the code"},
        {"jump to the end of the code", " jmp 0", "ran past the end of the code"},
        {"running off the end", " iconst 1", "ran past the end of the code"},
        {"cut operand", " .byte 33 0", "operand past the end"},
        {"integer constant index", " iconst #9\n retw", "integer constant out of range"},
        {"float constant index", " fconst #-1\n retw", "float constant out of range"},
        {"string offset", " string #3000\n retw", "string offset"},
        {"class reference", " localaddr 0\n loadstruct #5\n retw", "class reference"},
        {"field reference", " localaddr 0\n fieldaddr #2\n retw", "field reference"},
        {"method reference", " .byte 25\n .word 40 0\n retw", "method reference out of range"},
        {"LOAD from a forged address", " iconst 12345\n load\n retw", "LOAD from an address"},
        {"LOAD past the stack end", " localaddr 5000\n load\n retw", "LOAD from an address"},
        {"STORE below the stack", " iconst 1\n localaddr -200\n store\n retw", "STORE to an address"},
        {"CALL of a native", " iconst 1\n call system.qfs \"SS.\" 4\n retw", "CALL of a native"},
        {"CALLNATIVE of a script method", " callnative t.go \"ii\" 0\n retw", "not a linked native"},
        {"endless loop", "l: jmp l", "step limit"},
    };
    for (const row& Row : Rows)
    {
        SCOPED_TRACE(Row.pName);
        debug_capture Capture;
        script_vm VM;
        // t.go comes last, so running off its end leaves the code.
        const std::string Source = std::string(k_SystemDecls) +
                                   ".class t size 0\n.method t.ok \"i\" locals 0\n iconst 5\n retw\n"
                                   ".method t.deep \"i\" locals 0\n call t.deep \"i\" 0\n retw\n"
                                   ".method t.go \"ii\" locals 16\n" + Row.Body + "\n";
        ASSERT_TRUE(LoadText(VM, "t.qsc", Source));
        // Linking must succeed for these bodies: bad operands, addresses and jumps are found when
        // the instruction runs, so the interpreter has to check them itself.
        ASSERT_TRUE(VM.LinkAll()) << Capture.Get();
        // Must be large enough for the recursion and stack rows to reach their own limits first;
        // otherwise they would log "step limit" and not the expected cause. Only the endless loop
        // is meant to run into it.
        VM.SetStepLimit(200000);
        // Starts at 99 so that the 0 below proves a faulted call clears the result, instead of
        // leaving the old value there.
        u32 Result = 99;
        EXPECT_FALSE(VM.CallMethod("t", "go", "ii", 0, &Result));
        EXPECT_EQ(Result, 0u);
        // Matters most for the recursion rows, where a fault deep inside has to release all the
        // levels above it.
        EXPECT_EQ(VM.GetActiveCalls(), 0);
        EXPECT_TRUE(Capture.Contains(Row.pLog)) << Capture.Get();
        EXPECT_TRUE(Capture.Contains("the call ends")) << Capture.Get();
        // The next call runs normally.
        EXPECT_TRUE(VM.CallMethod("t", "ok", "i", 0, &Result));
        // Uses the same machine without reloading or linking again, so a fault must leave neither
        // the stack nor the link state damaged.
        EXPECT_EQ(Result, 5u);
    }
}

//------------------------------------------------------------------------------
// Assembler and disassembler.

TEST(qsc_asm, DisassemblyReassemblesToTheSameImage)
{
    for (const char* pFile : {"math.qsa", "hello.qsa", "system.qsa"})
    {
        SCOPED_TRACE(pFile);
        const std::vector<unsigned char> First = Assemble(SampleScript(pFile));
        // Owns the module, so it must stay alive until the listing has been made.
        script_vm VM;
        script_module* pModule = VM.LoadModuleMemory(pFile, First.data(), (s32)First.size());
        ASSERT_NE(pModule, nullptr);
        // The module is loaded but never linked, so a listing does not depend on its references
        // being resolved.
        const std::string Listing = qsc_Disassemble(*pModule);
        // Compares the images byte for byte. The listing must therefore keep the order of the
        // tables and strings as well as the instructions, since a module with the same meaning but
        // another layout would fail.
        EXPECT_EQ(Assemble(Listing), First) << Listing;
    }
}

TEST(qsc_asm, ReportsErrorsWithTheirLine)
{
    struct row
    {
        const char* pSource;
        // The whole text is compared, so changing the wording of an assembler message means
        // changing its row. Lines count from 1.
        const char* pError;
    };
    // An unknown label is reported at the line of the jump, although a label may be defined later:
    // the assembler has to remember where each jump stood. A repeated label is reported at its
    // second definition. 70000 is refused because it does not fit a signed 16-bit operand, whose
    // largest value is 32767.
    const row Rows[] = {
        {".class a\n.method a.m \"v\"\n frobnicate\n", "line 3: unknown instruction 'frobnicate'"},
        {".method a.m \"v\"\n jmp nowhere\n", "line 2: unknown label 'nowhere'"},
        {".method a.m \"v\"\n iconst\n", "line 2: 'iconst' takes 1 operand(s)"},
        {".method a.m \"v\"\n pop 70000\n", "line 2: bad operand '70000' (a signed 16-bit number)"},
        {".method a.m v\n", "line 1: .method CLASS.NAME \"SIGNATURE\" [locals N]"},
        {".method a.m \"v\"\n string \"open\n", "line 2: unterminated string"},
        {".method a.m \"v\"\nl:\nl:\n", "line 3: label 'l' defined twice"},
        {".klass a\n", "line 1: unknown directive '.klass'"},
    };
    for (const row& Row : Rows)
    {
        SCOPED_TRACE(Row.pSource);
        std::vector<unsigned char> Out;
        std::string Error;
        // Failure is shown by the return value together with the message; what Out holds
        // afterwards is not checked.
        EXPECT_FALSE(qsc_Assemble(Row.pSource, Out, Error));
        EXPECT_EQ(Error, Row.pError);
    }
}
} // namespace
