// Effect definitions (".fxo"): corrupt fixtures through the effects manager
// and through dumkin-data give the same verdict; a file the game loads with
// records longer than their type, bytes after the names and bytes after the
// string section dumps and builds back byte for byte.
#include "verdict_test.h"

#include "Quendle/Auxiliary/fx_RunTime/fx_Mgr.h"
#include "fx_writer.h"

using verdict_test::row;

namespace
{
// A shock-wave ring driven by one controller (width and alpha, values 0 and 1).
tool_fx_file fxverdict_Ring()
{
    tool_fx_file F;
    F.ValueCount = 2;
    // Three key times (0, 0.7, 1) and two outputs need six key values, stored output by output:
    // the widths 40, 420, 520 first, then the alphas 1, 0.6, 0.
    F.Controllers.push_back(tool_FxController("LINEAR KEY", 2, 1, 1, 0.0f, 1.5f, 0, {0.0f, 0.7f, 1.0f},
                                              {40.0f, 420.0f, 520.0f, 1.0f, 0.6f, 0.0f}));
    tool_fx_record E = tool_FxElement("SHOCKWAVE", 45, 10.0f);
    // Words 4 and 16 take the value indexes 0 and 1, the two values the controller drives; both
    // must stay below ValueCount.
    E.SetS(4, 0);
    E.SetS(16, 1);
    E.SetS(39, 32); // segments
    F.Elements.push_back(E);
    F.Textures.emplace_back("fx_ring.qbmp", "");
    return F;
}

// Change edits a fresh ring before it is written, so each row carries its own damage only. Put32
// and Cut, in contrast, damage bytes already written.
template <class Fn> std::vector<unsigned char> fxverdict_Ring(Fn&& Change)
{
    tool_fx_file F = fxverdict_Ring();
    Change(F);
    return tool_FxWrite(F);
}

// Stands in for the bitmap loader, so the verdicts do not hang on fx_ring.qbmp being on disk. The
// out pointer is cleared so that the caller does not read an unset one.
s32 fxverdict_NoTexture(const char*, qbitmap** ppBitmap)
{
    *ppBitmap = nullptr;
    return 0;
}
} // namespace

TEST(FxVerdict, EffectDefinitions)
{
    const std::vector<unsigned char> Good = tool_FxWrite(fxverdict_Ring());
    std::vector<unsigned char> Reversed = Good;
    // Turns round the four tag bytes alone; the rest of the file keeps its byte order.
    std::reverse(Reversed.begin(), Reversed.begin() + 4);
    const std::vector<row> Rows = {
        {"as written", Good, true, ""},
        {"records longer than their type, bytes after the names and after the strings", fxverdict_Ring([](tool_fx_file& F) {
             // These extra words and tails mean nothing to the effect, but the round trip must
             // bring them back unchanged.
             F.Controllers[0].Words.push_back(0xC0FFEE);
             F.Elements[0].Words.insert(F.Elements[0].Words.end(), {1, 2, 3});
             F.StringTail = {'e', 'x', 't', 'r', 'a', 0, 0x81};
             F.FileTail = {0xDE, 0xAD};
         }),
         true, ""},
        {"zero key count", fxverdict_Ring([](tool_fx_file& F) { F.Controllers[0].SetU(8, 0); }), false,
         "controller without keys"},
        {"keys past their record", fxverdict_Ring([](tool_fx_file& F) { F.Controllers[0].SetU(8, 50); }), false,
         "controller keys past the record"},
        {"outputs past the values", fxverdict_Ring([](tool_fx_file& F) { F.Controllers[0].SetU(7, 1); }), false,
         "controller outputs outside the values"},
        {"negative segment count", fxverdict_Ring([](tool_fx_file& F) { F.Elements[0].SetS(39, -4); }), false,
         "element words"},
        {"unknown element type", fxverdict_Ring([](tool_fx_file& F) { F.Elements[0].Type = "TEAPOT"; }), false,
         "unknown element type"},
        {"unknown controller type", fxverdict_Ring([](tool_fx_file& F) { F.Controllers[0].Type = "WOBBLE KEY"; }),
         false, "unknown controller type"},
        {"texture index past the textures", fxverdict_Ring([](tool_fx_file& F) { F.Elements[0].SetS(32, 2); }), false,
         "texture index"},
        {"value index past the values", fxverdict_Ring([](tool_fx_file& F) { F.Elements[0].SetS(5, 7); }), false,
         "parameter value index"},
        {"byte-reversed tag", Reversed, false, "byte-reversed file"},
        {"block length past the file", verdict_test::Put32(Good, 4, 100000), false, "block length"},
        {"string section cut short", verdict_test::Cut(Good, Good.size() - 3), false, "string section length"},
    };
    // The effects manager is shared by the whole program, so the load callback is swapped for the
    // row and put back whether the load succeeds or fails.
    verdict_test::Table("fx", ".fxo", Rows, [](const std::string& Path, const std::vector<unsigned char>& Bytes) {
        const fx_bitmap_load_fn pLoad = g_FxMgr.GetLoadFn();
        g_FxMgr.SetBitmapCallbacks(fxverdict_NoTexture, nullptr);
        const bool bOk = g_FxMgr.LoadEffect("verdict", Bytes.data(), Bytes.size(), Path.c_str()) != 0;
        // Unloading after a success frees the name "verdict" for the next row; a refused file has
        // no effect to unload.
        if (bOk)
            g_FxMgr.UnloadEffect("verdict");
        g_FxMgr.SetBitmapCallbacks(pLoad, nullptr);
        return bOk;
    });
}
