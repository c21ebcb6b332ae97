/*
 * Builds BMP and TGA images in memory, byte by byte, and does the reading and converting behind
 * the bitmap commands. The writers take pixels top row first, put them into the file's row order,
 * and pack or pad them; the BMP body is made before its headers, which have to state its size.
 * Reading goes through the game's own loaders inside tool_GameVerdict, and only when they refuse a
 * BMP is its header looked at again, to put the cause in plain words. A conversion reads the
 * bitmap, changes its format, builds its mip maps and saves it, in that order.
 */
#include "tool_bitmap.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "Quendle/Auxiliary/Bitmap/aux_bitmap.h"
#include "tool_log.h"
#include "q_reader.h"

namespace
{
// The low byte goes first, so 0x1234 is stored as 34 12. Bits above the lowest 16 are dropped,
// which ToolPut32 and the 16-bit header fields must allow for.
void ToolPut16(std::vector<u8>& v, u32 x)
{
    v.push_back(u8(x));
    v.push_back(u8(x >> 8));
}

void ToolPut32(std::vector<u8>& v, u32 x)
{
    ToolPut16(v, x & 0xFFFF);
    ToolPut16(v, x >> 16);
}

// Run-length packets of one row of indexes: runs of two or more equal
// values as counted runs, other stretches of three or more as absolute runs.
void ToolBMPEncodeRow(std::vector<u8>& Out, const u8* pRow, s32 Width, bool b4)
{
    s32 x = 0;
    while (x < Width)
    {
        // A run stops at 255 because its count is a single byte; a longer one goes on in the next
        // packet.
        s32 Run = 1;
        while (x + Run < Width && Run < 255 && pRow[x + Run] == pRow[x])
            ++Run;
        if (Run >= 2)
        {
            Out.push_back(u8(Run));
            // At 4 bits a counted run alternates between the high and the low half of this byte,
            // so both halves hold the same index.
            Out.push_back(b4 ? u8(pRow[x] << 4 | pRow[x]) : pRow[x]);
            x += Run;
            continue;
        }
        s32 Lit = 1;
        // The stretch ends before a pixel that equals its right neighbour, which starts a counted
        // run of its own. The row 5 6 7 7 gives Lit = 2, then a run of two sevens.
        while (x + Lit < Width && Lit < 255 && !(x + Lit + 1 < Width && pRow[x + Lit] == pRow[x + Lit + 1]))
            ++Lit;
        // After a zero byte the values 0, 1 and 2 are escape codes (end of line, end of image,
        // move), so an absolute run cannot be that short. One or two odd pixels become counted
        // runs of one: 5 6 is written 01 05 01 06 at 8 bits.
        if (Lit < 3)
        {
            for (s32 i = 0; i < Lit; ++i)
            {
                Out.push_back(1);
                Out.push_back(b4 ? u8(pRow[x + i] << 4) : pRow[x + i]);
            }
        }
        else
        {
            Out.push_back(0);
            Out.push_back(u8(Lit));
            std::vector<u8> Bytes;
            // Two pixels share a byte, the first in the high half; an odd last pixel leaves the
            // low half zero.
            if (b4)
                for (s32 i = 0; i < Lit; i += 2)
                    Bytes.push_back(u8(pRow[x + i] << 4 | (i + 1 < Lit ? pRow[x + i + 1] : 0)));
            else
                Bytes.assign(pRow + x, pRow + x + Lit);
            // Absolute runs must fill whole 16-bit words. Five 4-bit pixels take three bytes, so a
            // fourth is added; the count written above stays 5.
            if (Bytes.size() & 1)
                Bytes.push_back(0);
            Out.insert(Out.end(), Bytes.begin(), Bytes.end());
        }
        x += Lit;
    }
    // Two zero bytes are the end-of-line code. tool_WriteBMP relies on them being the last bytes
    // of each row.
    Out.push_back(0);
    Out.push_back(0);
}
} // namespace

std::vector<u8> tool_WriteBMP(s32 Width, s32 Height, const tool_bmp_options& O, const std::vector<u8>& Pixels,
                              const std::vector<u8>& PaletteBGR)
{
    const s32 Bits = O.Bits;
    // Only images of 8 bits or fewer have a palette. With ColorsUsed at 0 it is the full one, 16
    // or 256 entries.
    const s32 nEntries = Bits <= 8 ? (O.ColorsUsed ? O.ColorsUsed : 1 << Bits) : 0;
    const s32 EntryBytes = O.bCoreHeader ? 3 : 4;
    std::vector<u8> Body;
    if (O.bRLE)
    {
        // BMP rows run from the bottom up, so the last row given is written first.
        for (s32 y = Height - 1; y >= 0; --y)
            ToolBMPEncodeRow(Body, Pixels.data() + size_t(y) * Width, Width, Bits == 4);
        // This needs a Height of at least 1, as an empty body has no last byte.
        Body.back() = 1; // the last end of line becomes the end of the image
    }
    else
    {
        const s32 Bpp = Bits / 8;
        // Rows are padded to a multiple of four bytes. Five pixels at 24 bits are 15 bytes: (120 +
        // 31) / 32 = 4 words, so 16 bytes.
        const s32 RowBytes = ((Width * Bits + 31) / 32) * 4;
        for (s32 y = Height - 1; y >= 0; --y)
        {
            std::vector<u8> Row(size_t(RowBytes), 0);
            for (s32 x = 0; x < Width; ++x)
            {
                // The even pixel takes the high half of the byte and the odd one is merged into
                // the low half, which works because the row starts out zeroed.
                if (Bits == 4)
                    Row[x / 2] |= u8((x & 1) ? Pixels[size_t(y) * Width + x] : Pixels[size_t(y) * Width + x] << 4);
                else if (Bits == 8)
                    Row[x] = Pixels[size_t(y) * Width + x];
                else
                    for (s32 b = 0; b < Bpp; ++b)
                        Row[size_t(x) * Bpp + b] = Pixels[(size_t(y) * Width + x) * Bpp + b];
            }
            Body.insert(Body.end(), Row.begin(), Row.end());
        }
    }

    std::vector<u8> Out;
    const u32 InfoSize = O.bCoreHeader ? 12 : 40;
    // The pixels follow the 14-byte file header, the information header and the palette. An 8-bit
    // image with the 40-byte header and all 256 entries has them at 14 + 40 + 1024 = 1078.
    const u32 DataOffset = 14 + InfoSize + u32(nEntries * EntryBytes);
    Out.push_back('B');
    Out.push_back('M');
    ToolPut32(Out, DataOffset + u32(Body.size()));
    ToolPut32(Out, 0);
    ToolPut32(Out, DataOffset);
    ToolPut32(Out, InfoSize);
    if (O.bCoreHeader)
    {
        // The 12-byte header has only 16 bits for each side, so Width and Height must stay below
        // 65536.
        ToolPut16(Out, u32(Width));
        ToolPut16(Out, u32(Height));
        ToolPut16(Out, 1);
        ToolPut16(Out, u32(Bits));
    }
    else
    {
        ToolPut32(Out, u32(Width));
        // A positive height tells readers that the rows are bottom-up, which matches the loops
        // above.
        ToolPut32(Out, u32(Height));
        ToolPut16(Out, 1);
        ToolPut16(Out, u32(Bits));
        // Compression 1 is RLE8, 2 is RLE4 and 0 is plain rows.
        ToolPut32(Out, O.bRLE ? (Bits == 8 ? 1 : 2) : 0);
        ToolPut32(Out, u32(Body.size()));
        ToolPut32(Out, 2835);
        ToolPut32(Out, 2835);
        ToolPut32(Out, u32(O.ColorsUsed));
        ToolPut32(Out, 0);
    }
    for (s32 i = 0; i < nEntries; ++i)
    {
        // A palette shorter than nEntries is filled up with black, so the table always has the
        // length DataOffset was worked out from.
        for (s32 c = 0; c < 3; ++c)
            Out.push_back(size_t(i * 3 + c) < PaletteBGR.size() ? PaletteBGR[size_t(i) * 3 + c] : 0);
        if (EntryBytes == 4)
            Out.push_back(0);
    }
    Out.insert(Out.end(), Body.begin(), Body.end());
    return Out;
}

std::vector<u8> tool_WriteTGA(s32 Width, s32 Height, s32 Bits, bool bRLE, bool bTopLeft,
                              const std::vector<u8>& Pixels)
{
    const s32 Bpp = Bits / 8;
    std::vector<u8> Out;
    Out.push_back(0);
    Out.push_back(0);
    // Type 10 is run-length true colour and type 2 is plain true colour. The five zero bytes that
    // follow describe a colour map, of which there is none.
    Out.push_back(bRLE ? 10 : 2);
    for (s32 i = 0; i < 5; ++i)
        Out.push_back(0);
    ToolPut16(Out, 0);
    ToolPut16(Out, 0);
    ToolPut16(Out, u32(Width));
    ToolPut16(Out, u32(Height));
    Out.push_back(u8(Bits));
    // Bit 0x20 says the first row is the top one; the low bits give the number of alpha bits, 8
    // for a 32-bit image. A top-left 32-bit image gets 0x28.
    Out.push_back(u8((bTopLeft ? 0x20 : 0) | (Bits == 32 ? 8 : 0)));

    // Rows in file order.
    std::vector<u8> Rows;
    for (s32 r = 0; r < Height; ++r)
    {
        const s32 y = bTopLeft ? r : Height - 1 - r;
        const u8* p = Pixels.data() + size_t(y) * Width * Bpp;
        Rows.insert(Rows.end(), p, p + size_t(Width) * Bpp);
    }
    if (!bRLE)
    {
        Out.insert(Out.end(), Rows.begin(), Rows.end());
        return Out;
    }
    // Packets may cross rows.
    const s64 n = s64(Width) * Height;
    // Whole pixels are compared, by their index in Rows, so a run never starts in the middle of a
    // pixel.
    auto Same = [&](s64 a, s64 b) {
        for (s32 k = 0; k < Bpp; ++k)
            if (Rows[size_t(a * Bpp + k)] != Rows[size_t(b * Bpp + k)])
                return false;
        return true;
    };
    s64 i = 0;
    while (i < n)
    {
        s64 Run = 1;
        // A packet holds at most 128 pixels, because its length less one is kept in seven bits.
        while (i + Run < n && Run < 128 && Same(i, i + Run))
            ++Run;
        if (Run >= 2)
        {
            // The top bit marks a run and the pixel is stored once: five equal pixels give 0x84
            // and one pixel.
            Out.push_back(u8(0x80 | (Run - 1)));
            Out.insert(Out.end(), Rows.begin() + i * Bpp, Rows.begin() + (i + 1) * Bpp);
            i += Run;
            continue;
        }
        s64 Lit = 1;
        // As in the BMP rows, the stretch ends before a pair of equal pixels. A B C C becomes a
        // raw packet of two (header 1), then a run of two (header 0x81). Raw packets may be a
        // single pixel long, so short ones need no special case.
        while (i + Lit < n && Lit < 128 && !(i + Lit + 1 < n && Same(i + Lit, i + Lit + 1)))
            ++Lit;
        Out.push_back(u8(Lit - 1));
        Out.insert(Out.end(), Rows.begin() + i * Bpp, Rows.begin() + (i + Lit) * Bpp);
        i += Lit;
    }
    return Out;
}

namespace
{
// The extension comes back in capitals with its dot, so callers compare against ".BMP" and the
// like. A dot before the last slash belongs to a folder: "a.b/rock" gives "".
std::string ToolBitmapExt(const char* pName)
{
    std::string Ext;
    const char* pDot = std::strrchr(pName, '.');
    const char* pSlash = std::strrchr(pName, '/');
    if (pDot && (!pSlash || pDot > pSlash))
        for (const char* p = pDot; *p; ++p)
            Ext += char(*p >= 'a' && *p <= 'z' ? *p - 32 : *p);
    return Ext;
}
} // namespace

std::string tool_DescribeBmpRefusal(const u8* pData, size_t Size)
{
    // File header (14 bytes), then the information header: its size, width,
    // height, planes, bits and compression sit at the same places in every
    // Windows version of it (40, 108 and 124 bytes).
    qreader r(pData, Size);
    // Thirty bytes reach to the end of the bit count: 14 of file header, then 4 + 4 + 4 + 2 + 2.
    // The compression field lies beyond them and is checked separately.
    if (!r.Has(30) || r.ReadU8() != 'B' || r.ReadU8() != 'M')
        return "";
    r.Skip(12);
    const u32 InfoSize = r.ReadU32();
    // The 12-byte header has 16-bit sides, so the reads below would not fit its layout.
    if (InfoSize == 12)
        return "";
    std::string What;
    bool bHeader = false;
    if (InfoSize == 108 || InfoSize == 124)
    {
        What = std::string("it has a BMP version ") + (InfoSize == 108 ? "4" : "5") + " header (" +
               std::to_string(InfoSize) + " bytes)";
        bHeader = true;
    }
    else if (InfoSize != 40)
        return "its information header has " + std::to_string(InfoSize) + " bytes (40 or 12 are read)";
    r.ReadS32();
    const s32 Height = r.ReadS32();
    r.ReadU16();
    const u32 Bits = r.ReadU16();
    // A file cut off just after the bit count is treated as uncompressed, so no complaint is made
    // about a field it lacks.
    const u32 Compression = r.Has(4) ? r.ReadU32() : 0;
    auto Add = [&What](const std::string& Part) { What += (What.empty() ? "" : ", ") + Part; };
    if (Bits == 1 || Bits == 16)
        Add(std::to_string(Bits) + (Bits == 1 ? " bit" : " bits") + " a pixel (4, 8, 24 or 32 are read)");
    if (Height < 0)
        Add("its rows are stored top-down (only bottom-up rows are read)");
    // Both values mean colour masks: 3 without an alpha mask, 6 with one.
    if (Compression == 3 || Compression == 6)
        Add("bit-field compression");
    if (What.empty())
        return "";
    if (bHeader)
        What += "; save it as a BMP version 3 (Windows, 40-byte header)";
    // The advice has to read as one sentence: after the header advice it goes on with " with",
    // otherwise it opens with "; save it with".
    if (Bits == 1 || Bits == 16 || Height < 0 || Compression == 3 || Compression == 6)
        What += std::string(bHeader ? " with" : "; save it with") + " 24 or 32 bits a pixel, rows bottom-up";
    return What;
}

bool tool_ReadBitmap(qbitmap& Bm, const char* pName)
{
    std::string Why;
    if (tool_InputFileProblem(pName, Why))
    {
        std::fprintf(stderr, "dumkin-data bitmap: '%s' %s\n", pName, Why.c_str());
        return false;
    }
    const std::string Ext = ToolBitmapExt(pName);
    if (Ext != ".QBMP" && Ext != ".BMP" && Ext != ".TGA")
    {
        std::fprintf(stderr, "dumkin-data bitmap: '%s': unknown extension (.qbmp, .bmp or .tga)\n", pName);
        return false;
    }
    // The loader is picked by extension, and its result becomes the lambda's yes or no; the
    // verdict also carries the reason printed below.
    const tool_verdict V = tool_GameVerdict([&] {
        if (Ext == ".QBMP")
            return Bm.Load(pName) != 0;
        return (Ext == ".BMP" ? auxbitmap_LoadBMP(&Bm, pName) : auxbitmap_LoadTGA(&Bm, pName)) != 0;
    });
    if (V.bAccepted)
        return true;
    Why = V.Reason;
    if (Ext == ".BMP")
    {
        std::ifstream In(pName, std::ios::binary);
        // The description reads at most 34 bytes, so 256 are plenty; gcount passes on the true
        // length of a shorter file.
        std::vector<u8> Head(256);
        In.read(reinterpret_cast<char*>(Head.data()), (std::streamsize)Head.size());
        const std::string Bmp = tool_DescribeBmpRefusal(Head.data(), (size_t)In.gcount());
        if (!Bmp.empty())
            Why += (Why.empty() ? "" : "; ") + Bmp;
    }
    std::fprintf(stderr, "dumkin-data bitmap: %s: the game's reader refuses it: %s\n", pName, Why.c_str());
    return false;
}

int tool_ConvertBitmap(const char* pIn, const char* pOut, s32 Format, s32 Mips, s32 Colours)
{
    const std::string OutExt = ToolBitmapExt(pOut);
    if (OutExt != ".QBMP" && OutExt != ".TGA")
    {
        std::fprintf(stderr, "dumkin-data bitmap convert: '%s': output must be .qbmp or .tga\n", pOut);
        return 2;
    }
    // A negative value means the option was not given. Format and Colours cannot be combined,
    // since Colours picks the format itself.
    if ((Format >= 0 && (Format < 1 || Format > QBM_FMT_LAST_CONVERTIBLE)) || Mips > 16 ||
        (Colours >= 0 && Colours != 16 && Colours != 256) || (Format >= 0 && Colours >= 0))
    {
        std::fprintf(stderr, "dumkin-data bitmap convert: bad --format, --mips or --quantize\n");
        return 2;
    }
    qbitmap Bm;
    if (!tool_ReadBitmap(Bm, pIn))
        return 1;
    const bool bConvertible = Bm.GetFormat() >= 1 && Bm.GetFormat() <= QBM_FMT_LAST_CONVERTIBLE;
    // Colours are reduced by converting to a palette format, 4-bit for 16 colours and 8-bit for
    // 256, in the variant that keeps alpha if the bitmap has any.
    if (Colours >= 0)
        Format = Colours == 16 ? (Bm.HasAlpha() ? QBM_FMT_P4_ARGB_8888 : QBM_FMT_P4_URGB_8888)
                               : (Bm.HasAlpha() ? QBM_FMT_P8_ARGB_8888 : QBM_FMT_P8_URGB_8888);
    // A .qbmp saved as .qbmp with no options needs no conversion, so it is let through in any
    // format.
    if ((Format >= 0 || Mips >= 0 || OutExt == ".TGA") && !bConvertible)
    {
        std::fprintf(stderr, "dumkin-data bitmap convert: '%s': format %d cannot be converted\n", pIn,
                     Bm.GetFormat());
        return 1;
    }
    if (Format >= 0)
        Bm.ConvertFormat(Format);
    // Mip maps come after the conversion, so BuildMips works on the bitmap in its final format.
    if (Mips >= 0)
        Bm.BuildMips(Mips);
    const s32 bOK = OutExt == ".TGA" ? Bm.SaveTGA(pOut) : Bm.Save(pOut);
    if (!bOK)
    {
        std::fprintf(stderr, "dumkin-data bitmap convert: '%s' could not be written\n", pOut);
        return 1;
    }
    return 0;
}
