// The data tool's verdict is the game's: helpers of the verdict tables. Each
// row is a file; the game's own loader reads it in this process, the
// dumkin-data program checks and dumps it, and both must agree: accepted or
// refused, with the reasons and warnings the game's reader logged. A file the
// game accepts must also dump to JSON and build back to the same bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "audiopkg_writer.h"
#include "test_support.h"

namespace verdict_test
{
struct run
{
    int Status = -1;
    std::string Out, Err;
};

inline std::string Quote(const std::string& s)
{
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs dumkin-data with the arguments (standard error kept apart), without a
// data folder of the caller's environment (a save is judged against the one
// its row gives), or with DUMKIN_DATA set to Data.
inline run Tool(const std::vector<std::string>& Args, const std::string& Data = "")
{
    static int s_Count = 0;
    dumkin_test::temp_dir Dir;
    const std::string ErrFile = Dir.File("err" + std::to_string(s_Count++));
    std::string Command = "DUMKIN_DATA=" + Quote(Data) + " " + Quote(DUMKIN_DATA_TOOL);
    for (const std::string& a : Args)
        Command += " " + Quote(a);
    Command += " 2>" + Quote(ErrFile);
    run R;
    FILE* p = popen(Command.c_str(), "r");
    char Buf[4096];
    size_t n;
    while (p && (n = fread(Buf, 1, sizeof(Buf), p)) > 0)
        R.Out.append(Buf, n);
    const int Status = p ? pclose(p) : -1;
    R.Status = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    const std::vector<unsigned char> Err = dumkin_test::ReadFileBytes(ErrFile);
    R.Err.assign(Err.begin(), Err.end());
    return R;
}

// What the game's loader made of a file: its answer and each line it logged.
struct game
{
    bool bAccepted = false;
    std::vector<std::string> Lines;
};

inline game Game(const std::function<bool()>& Load)
{
    debug_capture Capture;
    game G;
    G.bAccepted = Load();
    const std::string Text = Capture.Get();
    size_t Start = 0;
    while (Start < Text.size())
    {
        size_t End = Text.find('\n', Start);
        if (End == std::string::npos)
            End = Text.size();
        if (End > Start)
            G.Lines.push_back(Text.substr(Start, End - Start));
        Start = End + 1;
    }
    return G;
}

// The reason in a logged line: the text after its last ": " (the scope and
// file name before it are the log's own).
inline std::string Reason(const std::string& Line)
{
    const size_t At = Line.rfind(": ");
    return At == std::string::npos ? Line : Line.substr(At + 2);
}

struct row
{
    std::string Name;
    std::vector<unsigned char> Bytes;
    bool bAccepted;    // the game's verdict the fixture was made to show
    std::string Logs;  // a text the game's log must hold ("" no demand)
};

// Every row through the game's loader (Load(path, bytes)) and through
// "dumkin-data GROUP check" and "GROUP dump" (or the group's own dump
// command), each given Options before the file: the same verdict, the game's
// reasons and warnings in the tool's words; accepted rows also through
// "dump --json" and "build" back to the same bytes.
inline void Table(const char* pGroup, const char* pExt, const std::vector<row>& Rows,
                  const std::function<bool(const std::string&, const std::vector<unsigned char>&)>& Load,
                  bool bRoundTrip = true, const char* pDump = "dump", const char* pBuild = "build",
                  const std::vector<std::string>& Options = {})
{
    const auto Args = [&Options](std::vector<std::string> Words, const std::string& Path) {
        Words.insert(Words.end(), Options.begin(), Options.end());
        Words.push_back(Path);
        return Words;
    };
    dumkin_test::temp_dir Dir;
    int n = 0;
    for (const row& r : Rows)
    {
        SCOPED_TRACE(std::string(pGroup) + ": " + r.Name);
        const std::string Path = Dir.File("row" + std::to_string(n++) + pExt);
        ASSERT_TRUE(dumkin_test::WriteFileBytes(Path, r.Bytes));
        const game G = Game([&] { return Load(Path, r.Bytes); });
        std::string Log;
        for (const std::string& l : G.Lines)
            Log += l + "\n";
        ASSERT_EQ(G.bAccepted, r.bAccepted) << "the fixture does not show its case; the game logged:\n" << Log;
        if (!r.Logs.empty())
        {
            EXPECT_NE(Log.find(r.Logs), std::string::npos) << Log;
        }

        const run Check = Tool(Args({pGroup, "check"}, Path));
        EXPECT_EQ(Check.Status, G.bAccepted ? 0 : 1) << Check.Out << Check.Err;
        EXPECT_NE(Check.Out.find(G.bAccepted ? "the game's reader accepts it" : "the game's reader refuses it: "),
                  std::string::npos)
            << Check.Out << Check.Err;
        const run Dump = Tool(Args({pGroup, pDump}, Path));
        EXPECT_EQ(Dump.Status, G.bAccepted ? 0 : 1) << Dump.Out << Dump.Err;
        if (!G.bAccepted)
        {
            EXPECT_NE(Dump.Err.find("the game's reader refuses it: "), std::string::npos) << Dump.Err;
        }
        for (const std::string& l : G.Lines)
        {
            EXPECT_NE(Check.Out.find(Reason(l)), std::string::npos) << Reason(l) << "\n" << Check.Out;
            EXPECT_NE(Dump.Err.find(Reason(l)), std::string::npos) << Reason(l) << "\n" << Dump.Err;
        }
        if (!G.bAccepted || !bRoundTrip)
            continue;
        const run Json = Tool(Args({pGroup, pDump, "--json"}, Path));
        ASSERT_EQ(Json.Status, 0) << Json.Err;
        const std::string JsonPath = Path + ".json", Again = Path + ".again";
        ASSERT_TRUE(dumkin_test::WriteFileBytes(JsonPath, Json.Out.data(), Json.Out.size()));
        const run Build = Tool({pGroup, pBuild, JsonPath, Again});
        ASSERT_EQ(Build.Status, 0) << Build.Err;
        EXPECT_TRUE(dumkin_test::ReadFileBytes(Again) == r.Bytes) << "dump --json and build change the file";
    }
}

// A dialogue package at Path holding one short line, "DX_HELLO" (the
// levels' verdicts on the dialogue their conversations name).
inline void DialoguePackage(const std::string& Path)
{
    audiopkg_package P;
    std::string Error;
    ASSERT_TRUE(audiopkg_FromJson(nlohmann::ordered_json::parse(R"({
      "sounds": [{"name": "hello", "tone": {"frequency": 220, "seconds": 0.05}}],
      "descriptors": [{"kind": "single", "entries": [{"sound": "hello"}]}],
      "identifiers": [{"name": "DX_HELLO", "descriptor": 0}]})"),
                                  "", P, Error))
        << Error;
    ASSERT_TRUE(audiopkg_Write(Path.c_str(), P, Error)) << Error;
}

// Little-endian patches of a file image.
inline std::vector<unsigned char> Put32(std::vector<unsigned char> v, size_t At, unsigned Value)
{
    for (int i = 0; i < 4 && At + i < v.size(); i++)
        v[At + i] = static_cast<unsigned char>(Value >> (8 * i));
    return v;
}

inline std::vector<unsigned char> Cut(std::vector<unsigned char> v, size_t Keep)
{
    v.resize(Keep < v.size() ? Keep : v.size());
    return v;
}

inline std::vector<unsigned char> Append(std::vector<unsigned char> v, const std::vector<unsigned char>& More)
{
    v.insert(v.end(), More.begin(), More.end());
    return v;
}
} // namespace verdict_test
