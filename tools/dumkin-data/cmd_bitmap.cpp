// dumkin-data bitmap commands: describe a bitmap file and convert between
// BMP, TGA and .qbmp with format changes, mip levels and quantising.
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <string>

#include <nlohmann/json.hpp>

#include "Quendle/Auxiliary/Bitmap/aux_bitmap.h"
#include "tool_args.h"
#include "tool_bitmap.h"
#include "tool_command.h"

namespace
{
bool ToolBitmapParseInt(const char* p, s32 Min, s32 Max, s32* pOut)
{
    char* pEnd = nullptr;
    long v = std::strtol(p, &pEnd, 10);
    // An empty string, trailing characters as in "12x" and values outside Min to Max are refused,
    // and *pOut then keeps its old value. A number too long for strtol comes back as the limit of
    // long, which the ranges used here refuse.
    if (!*p || *pEnd || v < Min || v > Max)
        return false;
    *pOut = s32(v);
    return true;
}

int ToolBitmapInfo(int argc, char** argv)
{
    bool bJSON = false;
    const char* pFile = nullptr;
    // The flag may stand before or after the file name. A second file name or any other argument
    // that starts with '-' ends in the usage text.
    for (int i = 0; i < argc; ++i)
    {
        if (!std::strcmp(argv[i], "--json"))
            bJSON = true;
        else if (!pFile && argv[i][0] != '-')
            pFile = argv[i];
        else
            return tool_Usage("bitmap", "info");
    }
    if (!pFile)
        return tool_Usage("bitmap", "info");
    qbitmap Bm;
    if (!tool_ReadBitmap(Bm, pFile))
        return 1;
    const qbitmap_format& F = qbitmap_GetFormat(Bm.GetFormat());
    if (bJSON)
    {
        nlohmann::json j;
        j["file"] = pFile;
        j["width"] = Bm.GetWidth();
        j["height"] = Bm.GetHeight();
        j["physical_width"] = Bm.GetPWidth();
        j["format"] = Bm.GetFormat();
        // The name may fill its whole array without a closing zero, so strnlen bounds the copy.
        // The %.16s in the text form below limits the length for the same reason.
        j["format_name"] = std::string(F.Name, strnlen(F.Name, sizeof(F.Name)));
        j["flags"] = Bm.GetFlags();
        j["mip_count"] = Bm.GetNMips();
        j["palette_size"] = Bm.GetClutSize();
        j["data_size"] = Bm.GetDataSize();
        std::printf("%s\n", j.dump(2).c_str());
        return 0;
    }
    std::printf("file:           %s\n", pFile);
    std::printf("width:          %d\n", Bm.GetWidth());
    std::printf("height:         %d\n", Bm.GetHeight());
    std::printf("physical width: %d\n", Bm.GetPWidth());
    std::printf("format:         %d (%.16s)\n", Bm.GetFormat(), F.Name);
    std::printf("flags:          0x%04X\n", Bm.GetFlags());
    std::printf("mip count:      %d\n", Bm.GetNMips());
    std::printf("palette size:   %d\n", Bm.GetClutSize());
    std::printf("data size:      %d\n", Bm.GetDataSize());
    return 0;
}

int ToolBitmapConvert(int argc, char** argv)
{
    const char* pIn = nullptr;
    const char* pOut = nullptr;
    // -1 marks an option that was not given and is passed on as such. It lies outside the accepted
    // ranges, so "--mips 0" remains distinct from no --mips at all.
    s32 Format = -1, Mips = -1, Colours = -1;
    for (int i = 0; i < argc; ++i)
    {
        // An option that stands last has no value. It then matches none of the option branches,
        // reaches the test for '-' and gives the usage text.
        const bool bHasValue = i + 1 < argc;
        if (!std::strcmp(argv[i], "--format") && bHasValue)
        {
            // The ++i consumes the value, so the loop does not take it for a file name. The
            // message below spells out the upper limit and has to change together with the
            // constant.
            if (!ToolBitmapParseInt(argv[++i], 1, QBM_FMT_LAST_CONVERTIBLE, &Format))
            {
                std::fprintf(stderr, "dumkin-data bitmap convert: --format takes 1..72\n");
                return 2;
            }
        }
        else if (!std::strcmp(argv[i], "--mips") && bHasValue)
        {
            if (!ToolBitmapParseInt(argv[++i], 0, 16, &Mips))
            {
                std::fprintf(stderr, "dumkin-data bitmap convert: --mips takes 0..16\n");
                return 2;
            }
        }
        else if (!std::strcmp(argv[i], "--quantize") && bHasValue)
        {
            // The range alone would let 17 to 255 through, so the two permitted values are
            // compared as well. For 100 the parse succeeds and the comparison refuses it.
            if (!ToolBitmapParseInt(argv[++i], 16, 256, &Colours) || (Colours != 16 && Colours != 256))
            {
                std::fprintf(stderr, "dumkin-data bitmap convert: --quantize takes 16 or 256\n");
                return 2;
            }
        }
        else if (argv[i][0] == '-')
            return tool_Usage("bitmap", "convert");
        else if (!pIn)
            pIn = argv[i];
        else if (!pOut)
            pOut = argv[i];
        else
            return tool_Usage("bitmap", "convert");
    }
    if (!pIn || !pOut)
        return tool_Usage("bitmap", "convert");
    return tool_ConvertBitmap(pIn, pOut, Format, Mips, Colours);
}

// The game's loader of the file's kind: ".qbmp" the engine bitmap, ".bmp"
// and ".tga" the bitmap loaders.
tool_verdict ToolBitmapVerdict(const char* pFile, const std::vector<uint8_t>&)
{
    std::string Ext(pFile);
    // The ending starts at the last dot, so "Wall.TGA" gives ".TGA", lowered to ".tga" below.
    // Without a dot, substr starts at the end and yields an empty string, which is refused.
    Ext = Ext.substr(Ext.find_last_of('.') == std::string::npos ? Ext.size() : Ext.find_last_of('.'));
    // tolower is defined for unsigned char values and EOF, so a negative char has to be cast
    // first.
    for (char& c : Ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (Ext != ".qbmp" && Ext != ".bmp" && Ext != ".tga")
    {
        // Other endings get a verdict with just a reason filled in, and no loader is run on the
        // file.
        tool_verdict V;
        V.Reason = "no bitmap the game reads (.qbmp, .bmp or .tga)";
        return V;
    }
    // Ext is captured by reference and picks the loader, with .tga as the remaining case after the
    // check above. The bitmap is dropped when the lambda ends, as only success or failure counts.
    return tool_GameVerdict([&] {
        qbitmap Bm;
        if (Ext == ".qbmp")
            return Bm.Load(pFile) != 0;
        return (Ext == ".bmp" ? auxbitmap_LoadBMP(&Bm, pFile) : auxbitmap_LoadTGA(&Bm, pFile)) != 0;
    });
}

int ToolBitmapCheck(int argc, char** argv)
{
    return tool_CheckCommand("bitmap", argc, argv, ToolBitmapVerdict);
}

// The objects are constructed at program start. Their usage strings have to follow the option
// parsing in the handlers above, which does not read them.
tool_command s_ToolBitmapCheck("bitmap", "check", "FILE", "prints the game's verdict on a .qbmp, .bmp or .tga bitmap",
                               ToolBitmapCheck);
tool_command s_ToolBitmapInfo("bitmap", "info", "[--json] FILE",
                              "describe a .qbmp, .bmp or .tga bitmap: size, format, flags, mips, palette",
                              ToolBitmapInfo);
tool_command s_ToolBitmapConvert("bitmap", "convert", "IN OUT [--format N] [--mips N] [--quantize COLOURS]",
                                 "convert a .bmp, .tga or .qbmp bitmap to .qbmp or .tga (TGA is written as "
                                 "32_ARGB_8888)",
                                 ToolBitmapConvert);
} // namespace
