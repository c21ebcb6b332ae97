// Reading every file of a 200 MB DFS archive through the file layer (archive
// file system, I/O manager, read cache) against plain fread of the same bytes
// from the part files, in the same run. The archive is written into a
// temporary folder before the runs and removed afterwards. After the table
// the program prints the file-layer-to-fread wall-time ratio, and beside it
// the ratio to positioned reads of 32 KB (the device's chunk, which bounds
// how long a higher-priority request waits): what the system calls of 32 KB
// pieces cost on this machine.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench_check.h"
#include "bench_ratio.h"
#include "bench_scratch.h"
#include "q_file.h"
#include "q_memory.h"

#include "Quendle/Bravik/IOManager/dfs_index.h"
#include "Quendle/Bravik/IOManager/io_fs.h"
#include "Quendle/Bravik/IOManager/io_mgr.h"
#include "dfs_writer.h"

namespace
{
// Builds one archive and reads it back three ways in the same file order, so that only the way of
// reading differs. dfsbench_Setup writes and mounts the archive, then copies each file's name,
// part, position and length from the mounted index into dfsbench_Archive. The timed functions and
// the check take their work from those lists and share dfsbench_Buffer, so setup must have
// succeeded before they run.
constexpr s32 DFSBENCH_FILES = 200;
constexpr s32 DFSBENCH_CHECK_ONLY_FILES = 6; // a check-only run writes a small archive of the same shape
constexpr s32 DFSBENCH_FILE_BYTES = 1 << 20; // 200 files of 1 MB

// Parallel lists in index order: entry i of each describes the same file. The file layer needs the
// name, the raw readers the part and position.
struct dfsbench_archive
{
    std::string Folder;
    std::vector<std::string> Names;
    std::vector<s32> Parts, Positions, Lengths;
    s32 PartCount = 0;
};
dfsbench_archive dfsbench_Archive;
// Holds one whole file; the timed reads rely on no indexed length being above DFSBENCH_FILE_BYTES.
std::vector<u8> dfsbench_Buffer(DFSBENCH_FILE_BYTES);

bool dfsbench_Setup()
{
    dfs_writer Writer(2048, 64 << 20);
    std::vector<u8> Data(DFSBENCH_FILE_BYTES);
    // The fixed seed gives the same bytes in every run, and x carries on from file to file so that
    // their contents differ.
    u32 x = 12345;
    const s32 Files = bench_CheckOnly() ? DFSBENCH_CHECK_ONLY_FILES : DFSBENCH_FILES;
    for (s32 i = 0; i < Files; i++)
    {
        for (u8& b : Data)
        {
            x = x * 1664525u + 1013904223u;
            // The top byte is taken because the low bits of such a generator repeat quickly; the
            // lowest one merely alternates. The first step from 12345 gives x = 87628868, whose
            // top byte is 5.
            b = static_cast<u8>(x >> 24);
        }
        char Name[64];
        std::snprintf(Name, sizeof(Name), "Data\\Folder%02d\\File%03d.bin", i % 10, i);
        if (!Writer.AddFile(Name, Data.data(), static_cast<s32>(Data.size())))
            return false;
    }
    if (!Writer.Write(dfsbench_Archive.Folder + "/Bench"))
        return false;

    // The device root must be set before the mount, which gives only the base name the archive was
    // written under.
    g_IoMgr.Init();
    g_IoMgr.SetDeviceRoot(dfsbench_Archive.Folder.c_str());
    if (!g_IoFs.MountFileSystem("Bench", 1))
        return false;
    const dfs_index* pIndex = g_IoFs.GetArchiveIndex(g_IoFs.GetArchiveCount() - 1);
    dfsbench_Archive.PartCount = pIndex->GetPartCount();
    for (s32 i = 0; i < pIndex->GetFileCount(); i++)
    {
        char Name[256];
        pIndex->GetEntryName(i, Name, sizeof(Name));
        s32 Part = 0, Position = 0;
        pIndex->Locate(i, &Part, &Position);
        dfsbench_Archive.Names.push_back(Name);
        dfsbench_Archive.Parts.push_back(Part);
        dfsbench_Archive.Positions.push_back(Position);
        dfsbench_Archive.Lengths.push_back(pIndex->GetEntry(i).Length);
    }
    return true;
}

void BM_dfs_filelayer(benchmark::State& State)
{
    s64 Bytes = 0;
    for (auto _ : State)
        for (size_t i = 0; i < dfsbench_Archive.Names.size(); i++)
        {
            // Opening and closing by name is timed once per file here, while the raw readers open
            // just the part files, once per pass.
            Q_FILE* f = q_fopen(dfsbench_Archive.Names[i].c_str(), "rb");
            Bytes += q_fread(dfsbench_Buffer.data(), 1, dfsbench_Archive.Lengths[i], f);
            q_fclose(f);
            benchmark::DoNotOptimize(dfsbench_Buffer.data());
        }
    State.SetBytesProcessed(Bytes);
}

void BM_dfs_fread(benchmark::State& State)
{
    s64 Bytes = 0;
    for (auto _ : State)
    {
        std::vector<std::FILE*> Parts;
        for (s32 p = 0; p < dfsbench_Archive.PartCount; p++)
        {
            char Name[32];
            std::snprintf(Name, sizeof(Name), "/Bench.%03d", p);
            Parts.push_back(std::fopen((dfsbench_Archive.Folder + Name).c_str(), "rb"));
        }
        for (size_t i = 0; i < dfsbench_Archive.Names.size(); i++)
        {
            std::FILE* f = Parts[static_cast<size_t>(dfsbench_Archive.Parts[i])];
            std::fseek(f, dfsbench_Archive.Positions[i], SEEK_SET);
            Bytes += static_cast<s64>(
                std::fread(dfsbench_Buffer.data(), 1, static_cast<size_t>(dfsbench_Archive.Lengths[i]), f));
            benchmark::DoNotOptimize(dfsbench_Buffer.data());
        }
        for (std::FILE* f : Parts)
            std::fclose(f);
    }
    State.SetBytesProcessed(Bytes);
}

// The same bytes in 32 KB positioned reads straight into the buffer.
void BM_dfs_pread32k(benchmark::State& State)
{
    s64 Bytes = 0;
    for (auto _ : State)
    {
        std::vector<std::FILE*> Parts;
        for (s32 p = 0; p < dfsbench_Archive.PartCount; p++)
        {
            char Name[32];
            std::snprintf(Name, sizeof(Name), "/Bench.%03d", p);
            Parts.push_back(std::fopen((dfsbench_Archive.Folder + Name).c_str(), "rb"));
        }
        for (size_t i = 0; i < dfsbench_Archive.Names.size(); i++)
        {
            // The FILE only supplies a descriptor: pread skips the stdio buffer and takes its own
            // offset, so no seek is needed.
            const int Fd = fileno(Parts[static_cast<size_t>(dfsbench_Archive.Parts[i])]);
            const s32 Length = dfsbench_Archive.Lengths[i];
            // A file of 1 MB takes 32 reads; min shortens the last piece when the length is not a
            // multiple, as 100000 bytes would give three of 32768 and one of 1696.
            for (s32 c = 0; c < Length; c += 32768)
            {
                const ssize_t n = pread(Fd, dfsbench_Buffer.data() + c, static_cast<size_t>(std::min(32768, Length - c)),
                                        static_cast<off_t>(dfsbench_Archive.Positions[i]) + c);
                // pread returns -1 on failure, which must not lower the total.
                Bytes += n > 0 ? n : 0;
            }
            benchmark::DoNotOptimize(dfsbench_Buffer.data());
        }
        for (std::FILE* f : Parts)
            std::fclose(f);
    }
    State.SetBytesProcessed(Bytes);
}

// Before timing: every file read through the file layer gives the bytes
// fread reads at its place in its part file, and as many of them.
BENCH_CHECK(every_file)
{
    std::vector<u8> Direct(DFSBENCH_FILE_BYTES);
    for (size_t i = 0; i < dfsbench_Archive.Names.size(); i++)
    {
        Q_FILE* f = q_fopen(dfsbench_Archive.Names[i].c_str(), "rb");
        // Asks for the whole buffer instead of the indexed length, so too long a read shows up as
        // a wrong count. A failed open gives -1, which matches no length.
        const s32 Layer = f ? q_fread(dfsbench_Buffer.data(), 1, DFSBENCH_FILE_BYTES, f) : -1;
        if (f)
            q_fclose(f);
        char Name[32];
        std::snprintf(Name, sizeof(Name), "/Bench.%03d", dfsbench_Archive.Parts[i]);
        std::FILE* p = std::fopen((dfsbench_Archive.Folder + Name).c_str(), "rb");
        size_t Read = 0;
        if (p && std::fseek(p, dfsbench_Archive.Positions[i], SEEK_SET) == 0)
            Read = std::fread(Direct.data(), 1, static_cast<size_t>(dfsbench_Archive.Lengths[i]), p);
        if (p)
            std::fclose(p);
        // The counts are compared first: memcmp runs only when both reads gave the indexed length,
        // and a Layer of -1 is caught before its cast to size_t.
        if (Layer != dfsbench_Archive.Lengths[i] || Read != static_cast<size_t>(Layer) ||
            std::memcmp(dfsbench_Buffer.data(), Direct.data(), Read) != 0)
            return bench_Verdict(false, "%s: the file layer read %d bytes, fread %zu%s", dfsbench_Archive.Names[i].c_str(),
                                 Layer, Read, Read == static_cast<size_t>(Layer) ? " (different bytes)" : "");
    }
    return bench_Verdict(true, "%zu files of %d bytes the same both ways", dfsbench_Archive.Names.size(),
                         DFSBENCH_FILE_BYTES);
}

// Wall time is used because CPU time leaves out waiting for the disk. The names are the keys main
// gives to Reporter.Ratio, so both places must change together.
BENCHMARK(BM_dfs_filelayer)->Name("dfs_read/filelayer")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_dfs_fread)->Name("dfs_read/fread")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_dfs_pread32k)->Name("dfs_read/pread32k")->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    q_Init();
    const bench_scratch Scratch("dumkin-dfs-bench");
    dfsbench_Archive.Folder = Scratch.Path();
    int Result = 0;
    // An empty archive counts as a failure, since the check would pass and the loops would time
    // nothing.
    if (!dfsbench_Setup() || dfsbench_Archive.Names.empty())
    {
        std::fprintf(stderr, "dfs_bench: could not build the archive\n");
        Result = 1;
    }
    else if (!bench_RunChecks())
        Result = 1;
    else if (!bench_CheckOnly())
    {
        bench_ratio_reporter Reporter;
        benchmark::RunSpecifiedBenchmarks(&Reporter);
        double Ratio;
        // Ratio has no initial value, so it is printed only when the call reports success; 1.25
        // would mean that the file layer took a quarter longer.
        if (Reporter.Ratio("dfs_read/filelayer", "dfs_read/fread", Ratio))
            std::printf("\nfile layer / fread wall-time ratio: %.2f\n", Ratio);
        if (Reporter.Ratio("dfs_read/filelayer", "dfs_read/pread32k", Ratio))
            std::printf("file layer / 32 KB preads wall-time ratio: %.2f\n", Ratio);
        if (Reporter.Ratio("dfs_read/pread32k", "dfs_read/fread", Ratio))
            std::printf("32 KB preads / fread wall-time ratio: %.2f\n", Ratio);
    }
    // Reached on failure as well as success, so the manager is shut down before Scratch goes out
    // of scope.
    g_IoMgr.Kill();
    q_Kill();
    benchmark::Shutdown();
    return Result;
}
