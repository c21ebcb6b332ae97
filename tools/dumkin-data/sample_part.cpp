// The registry of sample-data parts (see sample_part.h).
#include "sample_part.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

namespace
{
sample_part*& sample_PartList()
{
    static sample_part* s_pHead = nullptr;
    return s_pHead;
}
} // namespace

sample_part::sample_part(const char* Name, sample_part_fn Func) : pName(Name), pFunc(Func), pNext(nullptr)
{
    pNext = sample_PartList();
    sample_PartList() = this;
}

bool sample_PartFail(const std::string& What)
{
    std::fprintf(stderr, "dumkin-data sample: %s\n", What.c_str());
    return false;
}

bool sample_PartWriteText(const std::filesystem::path& Path, const std::string& Text)
{
    std::error_code Ec;
    std::filesystem::create_directories(Path.parent_path(), Ec);
    std::ofstream Out(Path, std::ios::binary);
    Out << Text;
    Out.close();
    return Out.good() || sample_PartFail("cannot write " + Path.string());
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
    std::sort(Parts.begin(), Parts.end(),
              [](const sample_part* a, const sample_part* b) { return std::strcmp(a->pName, b->pName) < 0; });
    for (sample_part* p : Parts)
        if (!p->pFunc(Context))
            return sample_PartFail(std::string("the \"") + p->pName + "\" part failed");
    return true;
}
