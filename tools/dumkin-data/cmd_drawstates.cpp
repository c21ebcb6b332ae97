// dumkin-data drawstates: the draw-state list of the cache folder
// ("DrawStates.bin"): "check", "dump" (text, or JSON with --json) and
// "build" from that JSON. The game's own reader (gldev_ReadDrawStates) judges
// every file; its records that the device will not draw are its warnings.
#include <cstdio>
#include <string>
#include <vector>

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/Linux/gl_drawstates.h"
#include "tool_args.h"
#include "tool_command.h"
#include "tool_drawstates.h"

namespace
{
// Judging and reading are one step: the game's reader fills Records while it decides, so "dump"
// needs no second pass over the bytes.
tool_verdict drawstates_Verdict(const char* pPath, const std::vector<uint8_t>& Bytes,
                                std::vector<gldev_draw_state>& Records)
{
    return tool_GameVerdict([&] { return gldev_ReadDrawStates(Bytes.data(), Bytes.size(), pPath, Records); });
}

// Fits the signature that tool_CheckCommand takes; the records are needed only for the read and
// are dropped on return.
tool_verdict drawstates_Check(const char* pPath, const std::vector<uint8_t>& Bytes)
{
    std::vector<gldev_draw_state> Records;
    return drawstates_Verdict(pPath, Bytes, Records);
}

// Null means a type without a name here, and the caller then prints its number instead.
const char* drawstates_TypeName(u32 Type)
{
    switch (Type)
    {
    case D3DPT_POINTLIST: return "point list";
    case D3DPT_LINELIST: return "line list";
    case D3DPT_LINESTRIP: return "line strip";
    case D3DPT_TRIANGLELIST: return "triangle list";
    case D3DPT_TRIANGLESTRIP: return "triangle strip";
    case D3DPT_TRIANGLEFAN: return "triangle fan";
    default: return nullptr;
    }
}

// "N=V" for each state that is not 0, or "none".
std::string drawstates_States(const u32* pStates, u32 Count)
{
    // Appended a piece at a time: GCC 12 warns (-Wrestrict) on the inlined
    // copy of a chain of operator+ that starts from a literal.
    std::string Text;
    // The number before '=' is the position in the array, so the values 0, 3, 0, 7 give "1=3 3=7".
    // A state that is explicitly 0 looks the same as one never set.
    for (u32 i = 0; i < Count; i++)
        if (pStates[i])
        {
            if (!Text.empty())
                Text += ' ';
            Text += std::to_string(i);
            Text += '=';
            Text += std::to_string(pStates[i]);
        }
    return Text.empty() ? "none" : Text;
}

void drawstates_PrintRecord(u32 n, const gldev_draw_state& R)
{
    const char* pType = drawstates_TypeName(R.Type);
    static const char* const s_Index[3] = {"no indices", "16-bit indices", "32-bit indices"};
    // The type is printed in two pieces: a known one as its name and an empty string, an unknown 9
    // as "type " and "9". The temporary string lives until printf returns. Index is compared with
    // 3 first, as it comes from the file and the table has three entries.
    std::printf("record %u: %s%s, FVF 0x%X, stride %u, %s, lights %u (spots 0x%X)\n", n, pType ? pType : "type ",
                pType ? "" : std::to_string(R.Type).c_str(), R.FVF, R.Stride,
                R.Index < 3 ? s_Index[R.Index] : "index size ?", R.Lights, R.Spots);
    // The reason is an extra line; such a record is still listed in full below.
    if (const char* pWhy = gldev_UndrawableReason(R))
        std::printf("  not drawn: %s\n", pWhy);
    // A stage with format 0 is left out. In TexKind, bit 0 stands for the width, bit 1 for the
    // height, and bits 8 to 15 hold the level count: 0x0A03 means both are powers of two, with 10
    // levels.
    for (u32 s = 0; s < 8; s++)
        if (R.TexFormat[s])
            std::printf("  stage %u texture: format 0x%X, width %s, height %s, %u levels\n", s, R.TexFormat[s],
                        R.TexKind[s] & 1 ? "a power of two" : "not a power of two",
                        R.TexKind[s] & 2 ? "a power of two" : "not a power of two", (R.TexKind[s] >> 8) & 0xFF);
    std::printf("  render states (those not 0): %s\n", drawstates_States(R.RS, D3DRS_MAX).c_str());
    // Unlike the textures above, all eight stages get a line, with "none" where every state is 0.
    for (u32 s = 0; s < 8; s++)
        std::printf("  stage %u states (those not 0): %s\n", s, drawstates_States(R.TSS[s], D3DTSS_MAX).c_str());
}

int drawstates_Dump(int argc, char** argv)
{
    bool bJson;
    const char* pPath;
    // The null pointer stands where "controls dump" passes its --raw flag. This command has no
    // such mode: the records come out of the game's reader, so a refused file has nothing to list.
    if (!tool_DumpArgs(argc, argv, &bJson, nullptr, pPath))
        return tool_Usage("drawstates", "dump");
    std::vector<uint8_t> Bytes;
    if (!tool_ReadInput("drawstates", pPath, Bytes))
        return 1;
    std::vector<gldev_draw_state> Records;
    if (!tool_DumpVerdict("drawstates", pPath, drawstates_Verdict(pPath, Bytes, Records), false))
        return 1;
    if (bJson)
    {
        std::printf("%s\n", tool_DrawStatesToJson(Records).dump(2).c_str());
        return 0;
    }
    // Version and record size are this program's own constants, not values read back from the
    // file.
    std::printf("draw-state list: %zu records (version %u, records of %zu bytes)\n", Records.size(),
                GLDEV_DRAW_STATES_VERSION, sizeof(gldev_draw_state));
    for (size_t i = 0; i < Records.size(); i++)
        drawstates_PrintRecord((u32)i, Records[i]);
    return 0;
}

int drawstates_Build(int argc, char** argv)
{
    if (argc != 2)
        return tool_Usage("drawstates", "build");
    nlohmann::ordered_json Json;
    if (!tool_ReadJsonFile("drawstates", argv[0], Json))
        return 1;
    std::vector<gldev_draw_state> Records;
    std::string Error;
    if (!tool_DrawStatesFromJson(Json, Records, Error))
    {
        std::fprintf(stderr, "dumkin-data drawstates: %s: %s\n", argv[0], Error.c_str());
        return 1;
    }
    // Refused before anything is written, so an existing output file stays as it was.
    if (Records.empty())
    {
        // The game writes no list of no records.
        std::fprintf(stderr, "dumkin-data drawstates: %s: a list holds at least one record\n", argv[0]);
        return 1;
    }
    // The game's own writer makes the bytes, so the layout is defined in one place and a change to
    // the record needs no change here.
    return tool_WriteBytes(argv[1], gldev_WriteDrawStates(Records)) ? 0 : 1;
}

int drawstates_CheckCommand(int argc, char** argv)
{
    return tool_CheckCommand("drawstates", argc, argv, drawstates_Check);
}

// The list the game writes in its cache folder: "check FILE" sends it here.
const char* const s_DrawStatesNames[] = {ENG_DRAW_STATES_FILE, nullptr};
tool_game_file s_DrawStatesFiles("drawstates", s_DrawStatesNames);

// The file name is joined into the help text by the compiler, which works only while
// ENG_DRAW_STATES_FILE is a macro for a string literal.
tool_command s_DrawStatesCheck("drawstates", "check", "FILE",
                               "prints the game's verdict on a draw-state list (\"" ENG_DRAW_STATES_FILE
                               "\" of the cache folder)",
                               drawstates_CheckCommand);
tool_command s_DrawStatesDump("drawstates", "dump", "[--json] FILE",
                              "lists each record of a draw-state list the game's reader accepts (JSON with --json)",
                              drawstates_Dump);
tool_command s_DrawStatesBuild("drawstates", "build", "IN.json OUT.bin",
                               "writes a draw-state list from the JSON of \"dump --json\" with the game's writer",
                               drawstates_Build);
} // namespace
