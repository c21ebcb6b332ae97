// Console reporter shared by the benchmark programs that compare engine code
// with a reference in the same run: it prints the usual console table and
// keeps the time of every run by name, for the ratios printed afterwards.
// Benchmark programs only; single-threaded (Google Benchmark's main thread).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class bench_ratio_reporter : public benchmark::ConsoleReporter
{
public:
    enum class clock
    {
        Wall,
        Cpu
    };

    explicit bench_ratio_reporter(clock Clock = clock::Wall) : m_Clock(Clock) {}

    void ReportRuns(const std::vector<Run>& Runs) override
    {
        for (const Run& r : Runs)
            // With repetitions the mean (reported last) replaces the single runs.
            if (!r.error_occurred && (r.run_type == Run::RT_Iteration || r.aggregate_name == "mean"))
            {
                m_Times[r.run_name.function_name] =
                    m_Clock == clock::Cpu ? r.GetAdjustedCPUTime() : r.GetAdjustedRealTime();
                OnRun(r);
            }
        ConsoleReporter::ReportRuns(Runs);
    }

    // Time of A over time of B; false when either did not run or B took no time.
    bool Ratio(const std::string& A, const std::string& B, double& Out) const
    {
        auto a = m_Times.find(A), b = m_Times.find(B);
        if (a == m_Times.end() || b == m_Times.end() || b->second <= 0.0)
            return false;
        Out = a->second / b->second;
        return true;
    }

    // Time of run Name in the run's own unit, or 0 when it did not run.
    double Time(const std::string& Name) const
    {
        auto it = m_Times.find(Name);
        return it == m_Times.end() ? 0.0 : it->second;
    }

    // Prints Title, then for every run "<op>/engine" with a "<op><RefSuffix>"
    // beside it one line: the operation and the engine-to-reference ratio.
    void PrintPairRatios(const char* Title, const std::string& RefSuffix) const
    {
        std::printf("\n%s\n", Title);
        const std::string Suffix = "/engine";
        for (const auto& Entry : m_Times)
        {
            const std::string& Name = Entry.first;
            if (Name.size() <= Suffix.size() || Name.compare(Name.size() - Suffix.size(), Suffix.size(), Suffix) != 0)
                continue;
            const std::string Op = Name.substr(0, Name.size() - Suffix.size());
            double r;
            if (Ratio(Name, Op + RefSuffix, r))
                std::printf("  %-8s %.2f\n", Op.c_str(), r);
        }
    }

protected:
    // Called for every run whose time was kept, for reporters that keep more.
    virtual void OnRun(const Run&) {}

private:
    clock m_Clock;
    std::map<std::string, double> m_Times;
};
