// The registry of sample-data parts (see sample_part.h).
#include "sample_part.h"
#include "q_fnv.h"
#include "tool_strings.h"
#include "tool_wav.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

namespace
{
// Static sample_part records from the other source files link themselves into one list as they are
// constructed, and sample_RunParts or sample_RunPart later walks it, handing each chosen part the
// caller's sample_context. The parts share state only through that context and the files they
// write, so a part that reads another's contribution depends on the run order. The remaining
// functions are helpers for the parts: string tables, text files, object lookup, spoken lines and
// movies.
sample_part*& sample_PartList()
{
    // The null initialiser is constant, so the head is ready before any record's constructor runs,
    // whichever source file is initialised first.
    static sample_part* s_pHead = nullptr;
    return s_pHead;
}
} // namespace

sample_part::sample_part(const char* Name, sample_part_fn Func) : pName(Name), pFunc(Func), pNext(nullptr)
{
    // The old head must be saved before it is replaced, or the records already linked are lost.
    // Nothing unlinks a record, so each must live as long as the list is used.
    pNext = sample_PartList();
    sample_PartList() = this;
}

bool sample_PartFail(const std::string& What)
{
    std::fprintf(stderr, "dumkin-data sample: %s\n", What.c_str());
    // The constant false lets callers write "return Ok || sample_PartFail(...)".
    return false;
}

bool sample_PartAddStrings(const std::filesystem::path& Path, const std::vector<tool_string_entry>& Add)
{
    std::vector<tool_string_entry> Entries;
    std::string Error;
    // A missing file counts as an empty table, but one that exists and cannot be read stops here
    // before it is overwritten.
    if (std::filesystem::exists(Path) && !tool_StringsRead(Path.string().c_str(), Entries, Error))
        return sample_PartFail(Error);
    for (const tool_string_entry& A : Add)
    {
        bool bReplaced = false;
        // The loop runs on after a match, so duplicates of a key already in the file all get the
        // new entry. If Add itself repeats a key, the later entry wins, because the first is in
        // Entries by then.
        for (tool_string_entry& E : Entries)
            if (E.Key == A.Key)
            {
                E = A;
                bReplaced = true;
            }
        if (!bReplaced)
            Entries.push_back(A);
    }
    std::error_code Ec;
    std::filesystem::create_directories(Path.parent_path(), Ec);
    if (!tool_StringsWrite(Path.string().c_str(), Entries, Error))
        return sample_PartFail(Error);
    return true;
}

u64 sample_FindObject(const level_fixture_layer& Layer, const std::string& Type, const std::string& Name)
{
    for (const level_fixture_object& O : Layer.Objects)
    {
        if (O.Type != Type)
            continue;
        // The first match in layer order wins, and an object without a "Name:s" field never
        // matches.
        for (const level_fixture_field& F : O.Fields)
            if (F.Text == "Name:s" && F.String == Name)
                return O.Guid;
    }
    return 0;
}

bool sample_PartWriteText(const std::filesystem::path& Path, const std::string& Text)
{
    std::error_code Ec;
    std::filesystem::create_directories(Path.parent_path(), Ec);
    std::ofstream Out(Path, std::ios::binary);
    Out << Text;
    // Closing flushes the buffer, so a late write error still shows in the check below.
    Out.close();
    return Out.good() || sample_PartFail("cannot write " + Path.string());
}

// The line as espeak-ng says it (resampled to the kit's rate by the voice's
// own option), or false when the program is not here or fails.
bool sample_SpeakLine(const std::string& Text, const std::filesystem::path& Scratch, std::vector<int16_t>& Out)
{
    if (std::system("espeak-ng --version > /dev/null 2>&1") != 0)
        return false;
    std::string Quoted;
    // These four characters stay special inside the shell's double quotes, so they are dropped:
    // "costs $5" is spoken as "costs 5".
    for (char c : Text)
        if (c != '"' && c != '\\' && c != '$' && c != '`')
            Quoted += c;
    const std::filesystem::path Wav = Scratch / "spoken_line.wav";
    const std::string Cmd =
        std::string("espeak-ng -v en -s 150 -w '") + Wav.string() + "' \"" + Quoted + "\" > /dev/null 2>&1";
    tool_wav W;
    std::string Error;
    // A recording that is not mono at SOUNDKIT_RATE is refused, not converted, and Out then keeps
    // its old contents.
    const bool bOk = std::system(Cmd.c_str()) == 0 && tool_WavRead(Wav.string().c_str(), W, Error) &&
                     W.Channels == 1 && W.Rate == SOUNDKIT_RATE && !W.Samples.empty();
    std::error_code Ec;
    std::filesystem::remove(Wav, Ec);
    if (bOk)
        Out = W.Samples;
    return bOk;
}

std::vector<int16_t> sample_MurmurLine(const std::string& Text, float Pitch)
{
    // Each line breathes its own way: the seed comes from its words.
    return soundkit_Babble(Text, Pitch, q_Fnv1a32(Text.data(), Text.size()));
}

float sample_LinePitch(const std::string& Id)
{
    // Searching back from position 0 can match only there, making this a prefix test:
    // "OLD_WEMBLE_1" would not match.
    if (Id.rfind("WEMBLE_", 0) == 0)
        return 1.35f;
    if (Id.rfind("MAYOR_", 0) == 0)
        return 0.8f;
    return 1.0f;
}

bool sample_HaveFfmpeg()
{
    // The static runs the program once, and later calls reuse the answer.
    static const bool s_bHave = std::system("ffmpeg -version > /dev/null 2>&1") == 0;
    return s_bHave;
}

// Inputs reaches the shell unquoted so it can hold several switches. It must give the picture as
// input 0 and the sound as input 1, which the -map options select.
bool sample_EncodeMovie(const std::string& Inputs, const std::filesystem::path& Out)
{
    std::error_code Ec;
    std::filesystem::create_directories(Out.parent_path(), Ec);
    // The same source gives the same bytes on any machine: one encoder thread
    // (each thread would code a slice of its own), no version strings in the
    // container, and sources that draw no random numbers (the callers fix
    // any seed).
    const std::string Cmd = "ffmpeg -nostdin -v error -y " + Inputs +
                            " -map 0:v -map 1:a -c:v mpeg4 -q:v 4 -threads 1 -c:a pcm_s16le -fflags +bitexact "
                            "-flags:v +bitexact -flags:a +bitexact -f avi '" +
                            Out.string() + "'";
    return std::system(Cmd.c_str()) == 0 || sample_PartFail("ffmpeg could not write " + Out.string());
}

bool sample_RunPart(const char* pName, sample_context& Context)
{
    for (sample_part* p = sample_PartList(); p; p = p->pNext)
        if (std::strcmp(p->pName, pName) == 0)
            return p->pFunc(Context) || sample_PartFail(std::string("the \"") + pName + "\" part failed");
    return sample_PartFail(std::string("no part \"") + pName + "\"");
}

bool sample_RunParts(sample_context& Context)
{
    std::vector<sample_part*> Parts;
    for (sample_part* p = sample_PartList(); p; p = p->pNext)
        Parts.push_back(p);
    // List order follows static construction, which can vary between source files, so sorting
    // fixes it: "placedaudio" adds its ExtraSounds before "sounds" runs.
    std::sort(Parts.begin(), Parts.end(),
              [](const sample_part* a, const sample_part* b) { return std::strcmp(a->pName, b->pName) < 0; });
    // The first failure ends the run, leaving what earlier parts added in Context.
    for (sample_part* p : Parts)
        if (!p->pFunc(Context))
            return sample_PartFail(std::string("the \"") + p->pName + "\" part failed");
    return true;
}
