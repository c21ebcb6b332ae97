// A benchmark program's scratch folder: made fresh below the system's
// temporary folder under a name unique to the run (two runs at once, or a run
// after one that was killed, never share one) and removed with its contents
// when the object goes, also when a check fails and main() returns early.
// Benchmark programs only; main thread.
#pragma once

#include <string>

// The folder scratch folders are made in: $TMPDIR when it is set and not
// empty, else /tmp.
std::string bench_TempBase();

// Makes a fresh folder Base/NAME-XXXXXX (the Xs chosen so that no other run
// holds the name) into Path; false, with a line in Error naming the folder
// that could not be made and why, when it could not be.
bool bench_MakeScratch(const std::string& Base, const char* pName, std::string& Path, std::string& Error);

class bench_scratch
{
public:
    // A fresh folder NAME-XXXXXX in bench_TempBase(). When none can be made
    // the program says why on stderr and exits with status 1: a benchmark
    // without its files would only report nonsense.
    explicit bench_scratch(const char* pName);
    ~bench_scratch() { Remove(); }
    bench_scratch(const bench_scratch&) = delete;
    bench_scratch& operator=(const bench_scratch&) = delete;

    // The folder's path, without a closing '/'.
    const std::string& Path() const { return m_Path; }
    std::string File(const std::string& Name) const { return m_Path + "/" + Name; }
    // Removes the folder with everything in it now (a program that must
    // remove it before its managers go); nothing once it is gone.
    void Remove();

private:
    std::string m_Path;
};
