// dumkin-data qsc: assemble, disassemble and run compiled scripts.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Support/Base/ScriptVM/vm_core.h"
#include "qsc_asm.h"
#include "tool_command.h"
#include "tool_args.h"
#include "tool_log.h"

namespace
{
bool qsccmd_ReadText(const char* pPath, std::string& Text)
{
    std::vector<uint8_t> Bytes;
    if (!tool_ReadInput("qsc", pPath, Bytes))
        return false;
    Text.assign(Bytes.begin(), Bytes.end());
    return true;
}

// A compiled script module through the script machine's module loader.
tool_verdict qsccmd_Verdict(const char* pPath, const std::vector<uint8_t>&)
{
    script_vm VM; // it lists its natives as it starts: no part of the verdict
    return tool_GameVerdict([&] { return VM.LoadModule(pPath) != nullptr; });
}

// Hands its arguments to the shared check command with qsccmd_Verdict as the test. That callback
// ignores the bytes it is offered, because the script machine loads the module by its path.
int qsccmd_Check(int argc, char** argv)
{
    return tool_CheckCommand("qsc", argc, argv, qsccmd_Verdict);
}

int qsccmd_Asm(int argc, char** argv)
{
    if (argc != 2)
        return tool_Usage("qsc", "asm");
    std::string Source;
    if (!qsccmd_ReadText(argv[0], Source))
        return 1;
    std::vector<unsigned char> Image;
    std::string Error;
    if (!qsc_Assemble(Source, Image, Error))
    {
        std::fprintf(stderr, "dumkin-data qsc: %s: %s\n", argv[0], Error.c_str());
        return 1;
    }
    // The output is opened only after the source has assembled, so a source with an error leaves
    // an existing OUT file as it was.
    std::FILE* f = std::fopen(argv[1], "wb");
    // fclose is part of the test because buffered bytes may reach the disk only there, and a full
    // disk can then show up as a failed close. The order of the terms matters: a null f ends the
    // test before fwrite sees it.
    if (!f || std::fwrite(Image.data(), 1, Image.size(), f) != Image.size() || std::fclose(f) != 0)
    {
        std::fprintf(stderr, "dumkin-data qsc asm: cannot write '%s'\n", argv[1]);
        return 1;
    }
    return 0;
}

int qsccmd_Disasm(int argc, char** argv)
{
    if (argc != 1)
        return tool_Usage("qsc", "disasm");
    if (!tool_CheckInput("qsc", argv[0]))
        return 1;
    // The machine is declared outside the lambda because the module it returns is still needed for
    // the disassembly, after the verdict is known. pModule is dereferenced only once
    // tool_DumpVerdict has returned true.
    script_vm VM;
    script_module* pModule = nullptr;
    if (!tool_DumpVerdict("qsc", argv[0], tool_GameVerdict([&] { return (pModule = VM.LoadModule(argv[0])) != nullptr; }),
                          false))
        return 1;
    std::fputs(qsc_Disassemble(*pModule).c_str(), stdout);
    return 0;
}

// Base 0 lets the text choose its base: 16, 0x10 and 020 all give 16. The range spans signed and
// unsigned 32-bit values, so -1 and 4294967295 both pass and end as the same word, 0xFFFFFFFF. A
// number too long for strtoll comes back clamped, which the range refuses.
bool qsccmd_IsInteger(const char* p, long& v)
{
    char* pEnd = nullptr;
    long long x = std::strtoll(p, &pEnd, 0);
    // Without the test of *p an empty text would pass as 0, since strtoll stops at its start,
    // which is also its end.
    if (!*p || *pEnd || x < -2147483648LL || x > 4294967295LL)
        return false;
    v = (long)x;
    return true;
}

// Accepts what strtof consumes to the last character, so 1e3 passes and 1.5f does not. f is
// written even when the answer is false.
bool qsccmd_IsFloat(const char* p, float& f)
{
    char* pEnd = nullptr;
    f = std::strtof(p, &pEnd);
    return *p && !*pEnd;
}

// Copies the bits, not the value: 1.0f becomes 0x3F800000, where a cast would give 1. The float
// case at the end of qsccmd_Run does the reverse.
u32 qsccmd_FloatWord(float f)
{
    u32 w;
    std::memcpy(&w, &f, 4);
    return w;
}

// One argument word from its signature letter and its text.
bool qsccmd_ArgWord(script_vm& VM, char Type, const char* pText, u32& Word)
{
    long i;
    float f;
    switch (Type)
    {
    case 'i':
        if (!qsccmd_IsInteger(pText, i))
            return false;
        Word = (u32)i;
        return true;
    case 'f':
        if (!qsccmd_IsFloat(pText, f))
            return false;
        Word = qsccmd_FloatWord(f);
        return true;
    case 'b':
        if (!std::strcmp(pText, "true") || !std::strcmp(pText, "1"))
            Word = 1;
        else if (!std::strcmp(pText, "false") || !std::strcmp(pText, "0"))
            Word = 0;
        else
            return false;
        return true;
    case 'S':
        Word = VM.MakeString(pText);
        return true;
    case 'l': // an engine object: none can be named here
        if (std::strcmp(pText, "0") && std::strcmp(pText, "none"))
            return false;
        Word = 0;
        return true;
    case '.': // variable arguments: an integer, else a float, else a string
        // The order decides the type: 7 becomes an integer, 7.5 and 5000000000 (outside the 32-bit
        // range) become floats, and what is neither becomes a string. This case cannot fail, so
        // qsccmd_Run ignores its result.
        if (qsccmd_IsInteger(pText, i))
            Word = (u32)i;
        else if (qsccmd_IsFloat(pText, f))
            Word = qsccmd_FloatWord(f);
        else
            Word = VM.MakeString(pText);
        return true;
    default:
        return false;
    }
}

int qsccmd_Run(int argc, char** argv)
{
    std::vector<const char*> Extra;
    unsigned long long Steps = 0;
    int i = 0;
    // Options are read only up to the first word that is not one, so an argument for the script
    // may itself look like an option. An option without a value ends the loop too and is caught by
    // the count below.
    for (; i < argc; i++)
    {
        if (!std::strcmp(argv[i], "--module") && i + 1 < argc)
            Extra.push_back(argv[++i]);
        else if (!std::strcmp(argv[i], "--steps") && i + 1 < argc)
            Steps = std::strtoull(argv[++i], nullptr, 10);
        else
            break;
    }
    if (argc - i < 4)
        return tool_Usage("qsc", "run");
    const char* pFile = argv[i];
    const char* pClass = argv[i + 1];
    const char* pMethod = argv[i + 2];
    const char* pSig = argv[i + 3];
    char** ppArgs = argv + i + 4;
    const int nArgs = argc - i - 4;
    // The walk over the parameters starts at pSig + 1, which would lie past the end of an empty
    // signature.
    if (!*pSig)
        return tool_Usage("qsc", "run");

    script_vm VM;
    VM.SetStepLimit(Steps);
    // FILE goes last, so the --module files load before it, in the order given; linking waits
    // until all are in.
    Extra.push_back(pFile);
    for (const char* p : Extra)
    {
        if (!tool_CheckInput("qsc", p) ||
            !tool_DumpVerdict("qsc", p, tool_GameVerdict([&] { return VM.LoadModule(p) != nullptr; }), false))
            return 1;
    }
    const tool_verdict Linked = tool_GameVerdict([&] { return VM.LinkAll() != FALSE; }, "no reason given");
    if (!Linked.bAccepted)
    {
        std::fprintf(stderr, "dumkin-data qsc run: the modules do not link: %s\n", Linked.Reason.c_str());
        return 1;
    }

    // Argument words as the signature says.
    std::vector<u32> Words;
    int Next = 0;
    for (const char* p = pSig + 1; *p; p++)
    {
        char Type = *p;
        if (Type == '&')
        {
            if (p[1] == 'l')
                Type = 'l';
            else
            {
                std::fprintf(stderr, "dumkin-data qsc run: reference arguments cannot be given here\n");
                return 1;
            }
            p++;
        }
        if (Type == 'l')
        {
            // Leaves p on the ';' for the loop to step over: in vlobj;i it runs from l to ; and
            // the next turn reads i. Without a ';' it stops on the last letter.
            while (p[1] && p[1] != ';')
                p++;
            if (p[1])
                p++;
        }
        if (Type == 'v')
            continue;
        if (Type == '.')
        {
            for (; Next < nArgs; Next++)
            {
                u32 w;
                qsccmd_ArgWord(VM, '.', ppArgs[Next], w);
                Words.push_back(w);
            }
            break;
        }
        if (Next >= nArgs)
        {
            std::fprintf(stderr, "dumkin-data qsc run: the signature '%s' needs more arguments\n", pSig);
            return 1;
        }
        u32 w;
        if (!qsccmd_ArgWord(VM, Type, ppArgs[Next], w))
        {
            std::fprintf(stderr, "dumkin-data qsc run: argument %d ('%s') is not of type '%c'\n", Next + 1,
                         ppArgs[Next], Type);
            return 1;
        }
        Next++;
        Words.push_back(w);
    }
    if (Next < nArgs)
    {
        std::fprintf(stderr, "dumkin-data qsc run: too many arguments for '%s'\n", pSig);
        return 1;
    }
    if (Words.size() > SCRIPT_MAX_ARG_WORDS)
    {
        std::fprintf(stderr, "dumkin-data qsc run: too many argument words\n");
        return 1;
    }
    if (!VM.FindMethod(pClass, pMethod, pSig))
    {
        std::fprintf(stderr, "dumkin-data qsc run: no method %s:%s '%s'\n", pClass, pMethod, pSig);
        return 1;
    }
    u32 Result = 0;
    const tool_verdict Called = tool_GameVerdict(
        [&] { return VM.CallMethodArgs(pClass, pMethod, pSig, Words.data(), &Result, (s32)Words.size()) != FALSE; },
        "no reason given");
    if (!Called.bAccepted)
    {
        std::fprintf(stderr, "dumkin-data qsc run: the call of %s:%s failed: %s\n", pClass, pMethod,
                     Called.Reason.c_str());
        return 1;
    }
    // The result is one raw word, read by the signature's first letter: 0xFFFFFFFF prints as -1
    // for i and as 4294967295 for a letter without a case. v prints nothing.
    switch (pSig[0])
    {
    case 'i':
        std::printf("%d\n", (int)(s32)Result);
        break;
    case 'f':
    {
        float f;
        std::memcpy(&f, &Result, 4);
        std::printf("%g\n", (double)f);
        break;
    }
    case 'b':
        std::printf("%s\n", Result ? "true" : "false");
        break;
    case 'S':
        std::printf("%s\n", VM.ResolveString(Result));
        break;
    case 'v':
        break;
    default:
        std::printf("%u\n", (unsigned)Result);
        break;
    }
    return 0;
}

tool_command s_QscAsm("qsc", "asm", "IN.qsa OUT.qsc", "assemble a compiled script from its text form", qsccmd_Asm);
tool_command s_QscDisasm("qsc", "disasm", "FILE.qsc", "print a compiled script in the assembler's syntax",
                         qsccmd_Disasm);
tool_command s_QscCheck("qsc", "check", "FILE.qsc", "prints the game's verdict on a compiled script module",
                        qsccmd_Check);
tool_command s_QscRun("qsc", "run", "[--module M.qsc]... [--steps N] FILE.qsc CLASS METHOD SIGNATURE [ARG ...]",
                      "load and link the modules, call a method and print its result", qsccmd_Run);
} // namespace
