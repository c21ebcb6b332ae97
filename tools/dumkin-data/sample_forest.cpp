// Sample part "forest_subtitles": the forest chapter's subtitle package
// "CH_06_Gloamwald_SubTitles.bin" in "ENG" and "FRE", with the help hint
// "INFO_HELP" that the level shows once its opening cinema is over.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "sample_part.h"
#include "tool_strings.h"

namespace
{
namespace fs = std::filesystem;

bool forest_Build(sample_context& C)
{
    struct lang
    {
        const char* pCode;
        const char* pHint;
    };
    static const lang s_Langs[] = {
        {"ENG", "Lost among the trees? Press Pause and read your quest log."},
        {"FRE", "Perdu sous les arbres ? Faites Pause et lisez le journal des quetes."},
    };
    for (const lang& L : s_Langs)
    {
        const fs::path Dir = C.Root / "common" / "SubTitles" / L.pCode;
        std::error_code Ec;
        fs::create_directories(Dir, Ec);
        std::u16string Hint;
        tool_Utf8ToUtf16(L.pHint, Hint);
        std::string Error;
        const fs::path Path = Dir / "CH_06_Gloamwald_SubTitles.bin";
        if (!tool_StringsWrite(Path.string().c_str(), {{"INFO_HELP", Hint, {}}}, Error))
            return sample_PartFail("forest_subtitles: " + Error);
        C.CommonFiles.push_back(
            {std::string("common\\SubTitles\\") + L.pCode + "\\CH_06_Gloamwald_SubTitles.bin", Path});
    }
    return true;
}

sample_part s_ForestPart("forest_subtitles", forest_Build);
} // namespace
