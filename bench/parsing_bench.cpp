// Reading speed of the two record file formats against a plain fread of the
// same file in the same run: a 50,000-record binary field file through
// bin_in, and a 50,000-line typed text file through text_in. Both report
// bytes per second of the file read; after the table the program prints each
// reader's wall-time ratio to fread of its file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_check.h"
#include "bench_ratio.h"
#include "bench_scratch.h"
#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Quendle/Auxiliary/Parsing/TextOut.h"
#include "q_memory.h"
#include "q_vector.h"

namespace
{
// Record numbers run from 0 to 49,999, so the five-digit padding gives every name the same 12
// characters. The count goes into both file headers, and the check expects it back from them.
const s32 PARSING_BENCH_RECORDS = 50000;

// Record i of both files.
struct parsing_bench_record
{
    char Name[32];
    vector3 Pos;
    s32 Kind;
    u64 Guid;
};

// A record depends on nothing but i, so the writer and the check each make it afresh instead of
// keeping 50,000 of them. For i = 1000 it is "object_01000" at (500, -23, 100.25) with kind 20,
// since 1000 % 977 = 23 and 1000 % 70 = 20.
parsing_bench_record parsing_bench_Record(s32 i)
{
    parsing_bench_record R;
    std::snprintf(R.Name, sizeof(R.Name), "object_%05d", i);
    // Halves up to 24,999.5, whole numbers below 977 and 100.25 are all exact in an f32, so the
    // generator itself rounds nothing. When i is a multiple of 977, y is negative zero, which the
    // check's != treats as equal to zero.
    R.Pos = vector3(static_cast<f32>(i) * 0.5f, -static_cast<f32>(i % 977), 100.25f);
    R.Kind = i % 70;
    R.Guid = 0x0012A4C300000000ull + static_cast<u64>(i);
    return R;
}

struct parsing_bench_files
{
    // Members are initialised in the order they are declared, so Scratch has to stay above Dir,
    // which asks it for its path.
    bench_scratch Scratch{"dumkin-parsing-bench"};
    std::string Dir = Scratch.Path();
    std::string Bin;
    std::string Text;
    long BinSize = 0;
    long TextSize = 0;

    parsing_bench_files()
    {
        // Nothing else in this program's own code calls q_Init, so it runs here, ahead of the
        // first writer.
        q_Init();
        Bin = Dir + "/records.bin";
        Text = Dir + "/records.txt";

        bin_out Out;
        Out.OpenFile(Bin.c_str());
        Out.AddHeader("Objects", PARSING_BENCH_RECORDS);
        text_out TOut;
        TOut.OpenFile(Text.c_str());
        TOut.AddHeader("Objects", PARSING_BENCH_RECORDS);
        // Both writers get the same fields in the same order, and each record is closed by its own
        // AddEndLine. The readers look the fields up by these names, so a name changed here must
        // change in the benchmarks and the check too.
        for (s32 i = 0; i < PARSING_BENCH_RECORDS; ++i)
        {
            const parsing_bench_record R = parsing_bench_Record(i);
            Out.AddString("Name", R.Name);
            Out.AddVector3("Position", R.Pos);
            Out.AddS32("Kind", R.Kind);
            Out.AddGuid("Guid", R.Guid);
            Out.AddEndLine();
            TOut.AddString("Name", R.Name);
            TOut.AddVector3("Position", R.Pos);
            TOut.AddS32("Kind", R.Kind);
            TOut.AddGuid("Guid", R.Guid);
            TOut.AddEndLine();
        }
        // The sizes are measured after both writers are closed, so they are those of the finished
        // files.
        Out.Close();
        TOut.CloseFile();
        BinSize = FileSize(Bin);
        TextSize = FileSize(Text);
    }

    // The size is the offset of the file's end; binary mode makes ftell count plain bytes. A file
    // that cannot be opened counts as 0.
    static long FileSize(const std::string& Path)
    {
        FILE* f = std::fopen(Path.c_str(), "rb");
        if (!f)
            return 0;
        std::fseek(f, 0, SEEK_END);
        long n = std::ftell(f);
        std::fclose(f);
        return n;
    }
};

// The files are written on the first call and shared by the checks and all four benchmarks. Each
// benchmark calls this before its loop, so the writing is never timed.
const parsing_bench_files& parsing_bench_Files()
{
    static parsing_bench_files s_Files;
    return s_Files;
}

// The reference: the whole file through fread in 64 KB pieces.
long parsing_bench_Fread(const std::string& Path)
{
    // The buffer is kept between calls, so after the first call no allocation is mixed into the
    // time of the reads.
    static std::vector<char> s_Buffer(65536);
    FILE* f = std::fopen(Path.c_str(), "rb");
    long Total = 0;
    size_t n;
    // The loop ends when fread returns 0, so a last piece shorter than 64 KB still counts. If the
    // file did not open, nothing is read and the total is 0.
    while (f && (n = std::fread(s_Buffer.data(), 1, s_Buffer.size(), f)) > 0)
    {
        Total += static_cast<long>(n);
        benchmark::DoNotOptimize(s_Buffer.data());
    }
    if (f)
        std::fclose(f);
    return Total;
}

void BM_BinInRecords(benchmark::State& State)
{
    const parsing_bench_files& Files = parsing_bench_Files();
    for (auto _ : State)
    {
        // The reader is made anew in each iteration, so opening the file and reading the header
        // are timed as well, just as the reference times its fopen and fclose.
        bin_in In;
        In.OpenFile(Files.Bin.c_str());
        In.ReadHeader();
        s64 Sum = 0;
        char Name[64];
        vector3 Pos;
        s32 Kind = 0;
        u64 Guid = 0;
        for (s32 i = 0; i < In.GetHeaderValue(); ++i)
        {
            // ReadFields moves on to the next record; the getters below then pick that record's
            // fields by name, so it must come first in each round.
            In.ReadFields();
            In.GetString("Name", Name, sizeof(Name));
            In.GetVector3("Position", Pos);
            In.GetS32("Kind", Kind);
            In.GetGuid("Guid", Guid);
            Sum += Kind + static_cast<s64>(Guid);
        }
        benchmark::DoNotOptimize(Sum);
    }
    // The rate counts bytes of the file, not bytes decoded, which lets it stand beside the fread
    // rate of the same file.
    State.SetBytesProcessed(State.iterations() * Files.BinSize);
}

void BM_BinFileFread(benchmark::State& State)
{
    const parsing_bench_files& Files = parsing_bench_Files();
    for (auto _ : State)
        benchmark::DoNotOptimize(parsing_bench_Fread(Files.Bin));
    State.SetBytesProcessed(State.iterations() * Files.BinSize);
}

void BM_TextInRecords(benchmark::State& State)
{
    const parsing_bench_files& Files = parsing_bench_Files();
    for (auto _ : State)
    {
        text_in In;
        In.OpenFile(Files.Text.c_str());
        In.ReadHeader();
        s64 Sum = 0;
        // This reader's GetString is given no buffer size, so the buffer must be large enough by
        // itself; the names written need 13 bytes with their terminator.
        char Name[256];
        vector3 Pos;
        s32 Kind = 0;
        u64 Guid = 0;
        for (s32 i = 0; i < In.GetHeaderCount(); ++i)
        {
            In.ReadFields();
            In.GetString("Name", Name);
            In.GetVector3("Position", Pos);
            In.GetS32("Kind", Kind);
            In.GetGuid("Guid", Guid);
            Sum += Kind + static_cast<s64>(Guid);
        }
        benchmark::DoNotOptimize(Sum);
    }
    State.SetBytesProcessed(State.iterations() * Files.TextSize);
}

void BM_TextFileFread(benchmark::State& State)
{
    const parsing_bench_files& Files = parsing_bench_Files();
    for (auto _ : State)
        benchmark::DoNotOptimize(parsing_bench_Fread(Files.Text));
    State.SetBytesProcessed(State.iterations() * Files.TextSize);
}
} // namespace

// Before timing: both readers give back every record as written (the
// generator's values, exactly: the text form prints floats that read back
// the same), and fread reads the whole file.
template <typename READER, typename OPEN, typename COUNT, typename GET_NAME>
bench_verdict parsing_bench_Check(const std::string& Path, long Size, OPEN Open, COUNT Count, GET_NAME GetName)
{
    // The callables cover just what differs between the readers: opening, the header count and the
    // form of GetString. The other getters have the same names and arguments in both.
    READER In;
    Open(In, Path.c_str());
    // A wrong count ends the check here, before the loop asks for records that the file may not
    // hold.
    if (Count(In) != PARSING_BENCH_RECORDS)
        return bench_Verdict(false, "%s: %d records, %d written", Path.c_str(), Count(In), PARSING_BENCH_RECORDS);
    for (s32 i = 0; i < PARSING_BENCH_RECORDS; ++i)
    {
        const parsing_bench_record R = parsing_bench_Record(i);
        // These starting values match no record: names are never empty, z is always 100.25, kinds
        // run from 0 to 69 and no guid is 0. A getter that leaves its output untouched therefore
        // shows up as a difference.
        char Name[256] = {};
        vector3 Pos(0, 0, 0);
        s32 Kind = -1;
        u64 Guid = 0;
        In.ReadFields();
        GetName(In, Name);
        In.GetVector3("Position", Pos);
        In.GetS32("Kind", Kind);
        In.GetGuid("Guid", Guid);
        if (std::strcmp(Name, R.Name) != 0 || Pos.x != R.Pos.x || Pos.y != R.Pos.y || Pos.z != R.Pos.z ||
            Kind != R.Kind || Guid != R.Guid)
            return bench_Verdict(false, "%s: record %d reads back differently", Path.c_str(), i);
    }
    const long Read = parsing_bench_Fread(Path);
    return bench_Verdict(Read == Size, "%d records as written; fread read %ld of %ld bytes", PARSING_BENCH_RECORDS,
                         Read, Size);
}

BENCH_CHECK(bin_in)
{
    const parsing_bench_files& Files = parsing_bench_Files();
    // The 256 in the name callable is the size of the check's own Name buffer, so the two have to
    // change together.
    return parsing_bench_Check<bin_in>(
        Files.Bin, Files.BinSize,
        [](bin_in& In, const char* pPath) {
            In.OpenFile(pPath);
            In.ReadHeader();
        },
        [](bin_in& In) { return In.GetHeaderValue(); },
        [](bin_in& In, char* pName) { In.GetString("Name", pName, 256); });
}

BENCH_CHECK(text_in)
{
    const parsing_bench_files& Files = parsing_bench_Files();
    return parsing_bench_Check<text_in>(
        Files.Text, Files.TextSize,
        [](text_in& In, const char* pPath) {
            In.OpenFile(pPath);
            In.ReadHeader();
        },
        [](text_in& In) { return In.GetHeaderCount(); },
        [](text_in& In, char* pName) { In.GetString("Name", pName); });
}

// These four keep their function names as benchmark names, and main looks the times up by those
// strings.
BENCHMARK(BM_BinInRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BinFileFread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextInRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextFileFread)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // A result of 0 or more is the program's exit code and ends it before any timing; a negative
    // one lets the benchmarks run.
    if (const int Exit = bench_CheckFirst(); Exit >= 0)
        return Exit;
    bench_ratio_reporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    double Ratio;
    // Each ratio is printed only if Ratio succeeds, so one pair can be reported without the other.
    // A value of 2.00 means that the reader took twice as long as fread.
    if (Reporter.Ratio("BM_BinInRecords", "BM_BinFileFread", Ratio))
        std::printf("\nbin_in / fread wall-time ratio: %.2f\n", Ratio);
    if (Reporter.Ratio("BM_TextInRecords", "BM_TextFileFread", Ratio))
        std::printf("text_in / fread wall-time ratio: %.2f\n", Ratio);
    benchmark::Shutdown();
    return 0;
}
