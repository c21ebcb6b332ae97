// Script machine: the verified fast path and the checked path give the same
// results, written-back arguments, log lines and value-stack bytes for the
// sample programs (tools/scripts, tools/sample-data/scripts) and for programs
// that exercise the fused runs and their edge cases; results are also checked
// against recorded values.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "Support/Base/ScriptVM/vm_core.h"
#include "qsc_asm.h"
#include "test_support.h"

namespace
{
std::string PathsReadSource(const std::string& Relative)
{
    std::vector<unsigned char> Text = dumkin_test::ReadFileBytes(dumkin_test::SourceDir() + "/" + Relative);
    if (Text.empty())
    {
        std::string Here = __FILE__;
        const size_t At = Here.rfind("tests/Support/Base/ScriptVM/");
        if (At != std::string::npos)
            Text = dumkin_test::ReadFileBytes(Here.substr(0, At) + Relative);
    }
    EXPECT_FALSE(Text.empty()) << Relative << " not found";
    return std::string(Text.begin(), Text.end());
}

struct paths_outcome
{
    bool bLoaded = false;
    bool bOk = false;
    u32 Result = 0;
    std::string Text; // the result resolved as a string, for "S" methods
    std::vector<u32> Args;
    std::string Log;
    std::vector<u8> Stack;
    bool bVerified = false; // the method called passed the link's verification
};

void PathsStubNative(script_args&) {}

// Loads the modules (name, source) into a fresh machine and calls
// Class.Method with the argument words; bFast picks the path.
paths_outcome PathsRun(const std::vector<std::pair<std::string, std::string>>& Modules, const char* pClass,
                       const char* pMethod, const char* pSig, std::vector<u32> Args, bool bFast,
                       const char* pStringArg = NULL)
{
    paths_outcome Out;
    debug_capture Capture;
    script_vm VM;
    VM.SetFastPath(bFast);
    Out.bLoaded = true;
    for (const auto& M : Modules)
    {
        std::vector<unsigned char> Image;
        std::string Error;
        script_module* pModule = NULL;
        if (!qsc_Assemble(M.second, Image, Error) ||
            !(pModule = VM.LoadModuleMemory(M.first.c_str(), Image.data(), (s32)Image.size())))
        {
            Out.bLoaded = false;
            continue;
        }
        // The game's own natives (modules "trigger", "tolvane") live in libraries
        // above the machine: a stub stands in for each one this program lacks.
        for (s32 i = 0; i < pModule->Methods().GetCount(); i++)
        {
            const script_method& N = pModule->Methods()[i];
            const char* pC = pModule->StringAt(N.ClassName);
            const char* pN = pModule->StringAt(N.Name);
            const char* pS = pModule->StringAt(N.Signature);
            if (N.IsNative() && pC && pN && pS && !VM.FindNative(pC, pN, pS) && std::string(pC) != "system")
                VM.RegisterNative(pC, pN, pS, PathsStubNative);
        }
    }
    Out.bLoaded = Out.bLoaded && VM.LinkAll();
    if (!Out.bLoaded)
    {
        Out.Log = Capture.Get();
        return Out;
    }
    if (pStringArg)
        Args.insert(Args.begin(), VM.MakeString(pStringArg));
    VM.SetStepLimit(200000);
    const script_method* pCalled = VM.FindMethod(pClass, pMethod, pSig);
    Out.bVerified = pCalled && pCalled->MaxDepth >= 0;
    Out.bOk = VM.CallMethodArgs(pClass, pMethod, pSig, Args.data(), &Out.Result, (s32)Args.size());
    Out.Text = VM.ResolveString(Out.Result);
    Out.Args = Args;
    Out.Log = Capture.Get();
    Out.Stack.assign(VM.GetStackBase(), VM.GetStackBase() + SCRIPT_STACK_BYTES);
    return Out;
}

struct paths_row
{
    const char* pName;
    std::vector<std::pair<std::string, std::string>> Modules;
    const char* pClass;
    const char* pMethod;
    const char* pSig;
    std::vector<u32> Args;
    bool bOk;        // recorded outcome
    u32 Result;      // recorded result word (0 for a fault)
    const char* pText = NULL;     // recorded result text (string results)
    const char* pLog = NULL;      // a recorded log line part
    const char* pStringArg = NULL; // a host string passed first
};

const char* const k_PathsSystem = ".class system size 0\n"
                                  ".native system.qfs \"SS.\"\n"
                                  ".native system.q_DebugMsg \"vS.\"\n";

// Method t.go "ii" with 16 bytes of locals and the body given.
std::vector<std::pair<std::string, std::string>> PathsBody(const std::string& Body, const std::string& Extra = "")
{
    return {{"t.qsc", std::string(k_PathsSystem) + ".class t size 0\n" + Extra +
                          ".method t.go \"ii\" locals 16\n" + Body + "\n"}};
}

// Counts i from 0 to arg-1 through every fused compare-and-branch form and
// sums what each adds, so a wrong condition, source or sense changes the sum.
const char* const k_PathsCompareLoop =
    " iconst 0\n localaddr 0\n store\n pop 4\n"  // sum = 0
    " iconst 0\n localaddr 4\n store\n pop 4\n"  // i = 0
    " iconst 2\n localaddr 8\n store\n pop 4\n"  // two = 2
    "loop:\n"
    " localaddr 4\n load\n argaddr 0\n load\n ilt\n jz done\n"        // left local, right arg
    " localaddr 4\n load\n iconst 5\n ige\n jnz big\n"                // left local, right constant
    " localaddr 0\n load\n iconst 1\n iadd\n localaddr 0\n store\n pop 4\n"
    "big:\n"
    " localaddr 4\n load\n localaddr 8\n load\n ine\n jz two\n"       // left local, right local
    " localaddr 0\n load\n iconst 10\n iadd\n localaddr 0\n store\n pop 4\n"
    "two:\n"
    " localaddr 4\n load\n dup\n iconst 3\n igt\n jz small\n"          // right constant
    " pop 4\n localaddr 0\n load\n iconst 100\n iadd\n localaddr 0\n store\n pop 4\n jmp next\n"
    "small:\n"
    " localaddr 8\n load\n ile\n jnz next2\n"                          // both on the stack
    " localaddr 0\n load\n iconst 1000\n iadd\n localaddr 0\n store\n pop 4\n"
    "next2:\n"
    " localaddr 4\n load\n argaddr 0\n load\n ieq\n jnz next\n"        // left on the stack, right arg
    " localaddr 4\n load\n localaddr 8\n load\n igt\n jz next\n"       // right local
    " localaddr 0\n load\n iconst 10000\n iadd\n localaddr 0\n store\n pop 4\n"
    "next:\n"
    " localaddr 0\n load\n localaddr 4\n load\n iadd\n localaddr 0\n store\n pop 4\n" // sum += i
    " localaddr 4\n load\n iinc\n localaddr 4\n store\n pop 4\n"                      // i++
    " jmp loop\n"
    "done:\n"
    " localaddr 12\n load\n iconst 7\n isub\n localaddr 0\n load\n iadd\n retw\n";

// The sum the loop above gives for n (locals start at 0 in a fresh machine).
u32 PathsCompareLoopResult(s32 n)
{
    u32 Sum = 0;
    for (s32 i = 0; i < n; i++)
    {
        if (!(i >= 5))
            Sum += 1;
        if (i != 2)
            Sum += 10;
        if (i > 3)
            Sum += 100;
        else
        {
            if (!(i <= 2))
                Sum += 1000;
            if (i != n && i > 2)
                Sum += 10000;
        }
        Sum += (u32)i;
    }
    return Sum - 7u;
}

TEST(script_paths, FastAndCheckedPathsAgreeWithTheRecordedResults)
{
    const std::string Math = PathsReadSource("tools/scripts/math.qsa");
    const std::string Hello = PathsReadSource("tools/scripts/hello.qsa");
    const std::string System = PathsReadSource("tools/scripts/system.qsa");
    const std::string Switch = PathsReadSource("tools/sample-data/scripts/base_switch.qsa");
    const std::string Trigger = PathsReadSource("tools/sample-data/scripts/trigger.qsa");
    const std::string Tolvane = PathsReadSource("tools/sample-data/scripts/tolvane.qsa");
    const std::string Vec = ".class vec size 8\n.field vec.x 0\n.field vec.y 4\n"
                            ".method t.make \"vii\" locals 8\n"
                            " argaddr 0\n load\n localaddr 0\n fieldaddr vec.x\n store\n pop 4\n"
                            " argaddr 4\n load\n localaddr 0\n fieldaddr vec.y\n store\n pop 4\n"
                            " localaddr 0\n loadstruct vec\n retstruct vec\n";
    const paths_row Rows[] = {
        {"fib(20)", {{"math.qsc", Math}}, "math", "fib", "ii", {20}, true, 6765},
        {"sum(1000)", {{"math.qsc", Math}}, "math", "sum", "ii", {1000}, true, 499500},
        {"sum(0)", {{"math.qsc", Math}}, "math", "sum", "ii", {0}, true, 0},
        {"greet", {{"system.qsc", System}, {"hello.qsc", Hello}}, "hello", "greet", "SSi", {50}, true, 0,
         "Hello Dumkin, 50% done", NULL, "Dumkin"},
        {"base_switch.is_on", {{"base_switch.qsc", Switch}}, "base_switch", "is_on", "ii", {1}, true, 0},
        {"trigger.always", {{"trigger.qsc", Trigger}}, "trigger", "always", "i", {}, true, 1},
        {"tolvane.hello", {{"system.qsc", System}, {"tolvane.qsc", Tolvane}}, "tolvane", "hello", "SS", {}, true, 0,
         "Welcome to Tolvane", NULL, "Tolvane"},
        {"every compare form, n = 9", PathsBody(k_PathsCompareLoop), "t", "go", "ii", {9}, true,
         PathsCompareLoopResult(9)},
        {"every compare form, n = 0", PathsBody(k_PathsCompareLoop), "t", "go", "ii", {0}, true,
         PathsCompareLoopResult(0)},
        {"decrement run and argument store",
         PathsBody(" argaddr 0\n load\n localaddr 0\n store\n pop 4\n"
                   "l:\n localaddr 0\n load\n idec\n localaddr 0\n store\n pop 4\n"
                   " argaddr 0\n load\n iconst 3\n iadd\n argaddr 0\n store\n pop 4\n"
                   " localaddr 0\n load\n jnz l\n argaddr 0\n load\n retw"),
         "t", "go", "ii", {4}, true, 16},
        {"argument returned directly", PathsBody(" argaddr 0\n load\n retw"), "t", "go", "ii", {77}, true, 77},
        // Words above the stack top are what the last runs left there (the
        // operand stack starts 144 bytes above the locals of an outside
        // call, at offset 148): the increment run leaves local 0's address
        // word one word above the top, and a slot at the top reads the
        // address word pushed for it.
        {"leftover words above the top",
         PathsBody(" iconst 5\n localaddr 0\n store\n pop 4\n localaddr 0\n load\n iinc\n localaddr 0\n store\n"
                   " pop 4\n localaddr 148\n load\n retw"),
         "t", "go", "ii", {0}, true, 0x10000004u},
        {"slot at the stack top reads the address word", PathsBody(" localaddr 144\n load\n retw"), "t", "go", "ii",
         {0}, true, 0x10000094u},
        {"struct return and copy",
         PathsBody(" iconst 3\n iconst 4\n call t.make \"vii\" 8\n"
                   " localaddr 0\n fieldaddr vec.y\n store\n pop 4\n"
                   " localaddr 0\n fieldaddr vec.x\n store\n pop 4\n"
                   " localaddr 0\n localaddr 8\n copystruct vec\n"
                   " localaddr 8\n fieldaddr vec.x\n load\n iconst 10\n imul\n"
                   " localaddr 8\n fieldaddr vec.y\n load\n iadd\n retw",
                   Vec),
         "t", "go", "ii", {0}, true, 34},
        {"string natives",
         PathsBody(" string \"n=%d\"\n argaddr 0\n load\n callnative system.qfs \"SS.\" 8\n"
                   " string \"n=12\"\n seq\n retw"),
         "t", "go", "ii", {12}, true, 1},
        {"division by zero gives 0", PathsBody(" argaddr 0\n load\n iconst 0\n idiv\n iconst 9\n iadd\n retw"), "t",
         "go", "ii", {5}, true, 9},
        // Faults: the same line on both paths, and only the call ends.
        {"step limit inside a fused branch", PathsBody("l:\n localaddr 0\n load\n iconst 1\n ilt\n jnz l\n retw"), "t",
         "go", "ii", {0}, false, 0, NULL, "step limit reached"},
        {"recursion with a constant argument",
         PathsBody(" iconst 0\n call t.go \"ii\" 4\n retw"), "t", "go", "ii", {0}, false, 0, NULL, "stack overflow"},
        {"fused load past the stack", PathsBody(" localaddr 5000\n load\n iconst 2\n ilt\n jz x\nx:\n iconst 0\n retw"),
         "t", "go", "ii", {0}, false, 0, NULL, "LOAD from an address outside the stack"},
        {"fused store below the stack", PathsBody(" iconst 1\n localaddr -200\n store\n pop 4\n iconst 0\n retw"), "t",
         "go", "ii", {0}, false, 0, NULL, "STORE to an address outside the stack"},
        {"recursion overflows the stack", PathsBody(" localaddr 0\n call t.go \"ii\" 4\n retw"), "t", "go", "ii", {0},
         false, 0, NULL, "stack overflow"},
        {"unverifiable method runs checked", PathsBody(" pop 148\n iadd\n retw"), "t", "go", "ii", {0}, false, 0, NULL,
         "stack underflow"},
    };
    for (const paths_row& Row : Rows)
    {
        SCOPED_TRACE(Row.pName);
        const paths_outcome Fast = PathsRun(Row.Modules, Row.pClass, Row.pMethod, Row.pSig, Row.Args, true,
                                            Row.pStringArg);
        const paths_outcome Checked = PathsRun(Row.Modules, Row.pClass, Row.pMethod, Row.pSig, Row.Args, false,
                                               Row.pStringArg);
        ASSERT_TRUE(Fast.bLoaded) << Fast.Log;
        ASSERT_TRUE(Checked.bLoaded) << Checked.Log;
        EXPECT_EQ(Fast.bOk, Row.bOk) << Fast.Log;
        EXPECT_EQ(Checked.bOk, Row.bOk) << Checked.Log;
        if (Row.pText)
        {
            EXPECT_EQ(Fast.Text, Row.pText);
            EXPECT_EQ(Checked.Text, Row.pText);
        }
        else
        {
            EXPECT_EQ(Fast.Result, Row.Result);
        }
        if (Row.pLog)
        {
            EXPECT_NE(Fast.Log.find(Row.pLog), std::string::npos) << Fast.Log;
        }
        else
        {
            EXPECT_TRUE(Fast.bVerified); // so the fast path did run
        }
        // No difference between the paths, down to the stack's bytes.
        EXPECT_EQ(Fast.bOk, Checked.bOk);
        EXPECT_EQ(Fast.Result, Checked.Result);
        EXPECT_EQ(Fast.Text, Checked.Text);
        EXPECT_EQ(Fast.Args, Checked.Args);
        EXPECT_EQ(Fast.Log, Checked.Log);
        EXPECT_TRUE(Fast.Stack == Checked.Stack) << "the value stacks differ";
    }
}

// Fused runs count taken jumps as the unfused code does: with any step limit
// both paths stop at the same instruction with the same line.
TEST(script_paths, StepLimitCountsTheSameOnBothPaths)
{
    const std::string Math = PathsReadSource("tools/scripts/math.qsa");
    for (u64 Limit : {1ull, 2ull, 10ull, 999ull, 1000ull, 1001ull})
    {
        SCOPED_TRACE(Limit);
        std::string Logs[2];
        bool bOk[2];
        u32 Results[2];
        for (int Fast = 0; Fast < 2; Fast++)
        {
            debug_capture Capture;
            script_vm VM;
            VM.SetFastPath(Fast == 1);
            std::vector<unsigned char> Image;
            std::string Error;
            ASSERT_TRUE(qsc_Assemble(Math, Image, Error)) << Error;
            ASSERT_TRUE(VM.LoadModuleMemory("math.qsc", Image.data(), (s32)Image.size()) && VM.LinkAll());
            VM.SetStepLimit(Limit);
            Results[Fast] = 0;
            bOk[Fast] = VM.CallMethod("math", "sum", "ii", 1000, &Results[Fast]);
            Logs[Fast] = Capture.Get();
        }
        EXPECT_EQ(bOk[0], bOk[1]);
        EXPECT_EQ(Results[0], Results[1]);
        EXPECT_EQ(Logs[0], Logs[1]);
    }
}
} // namespace
