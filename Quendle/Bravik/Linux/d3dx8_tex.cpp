// Texture utilities: pixel format conversion through 0xAARRGGBB, DXT block
// coding (range-fit encoder), surface loads with box-filter scaling, texture
// size requirements.
#include "Quendle/Bravik/Linux/d3dx8_tex.h"

#include <vector>

#include "Quendle/Bravik/Linux/d3d8_local.h"
#include "q_plus.h"

// Scales a channel of Bits bits to 0..255, rounding to nearest: 5-bit 16 becomes (16 * 255 + 15) /
// 31 = 132. The caller must mask v to Bits bits first, as a larger value would pass 255 and spill
// into the neighbouring channel when packed.
static u32 d3dx_Expand(u32 v, u32 Bits)
{
    // Replicates the top bits so that full scale maps to 255.
    if (Bits == 0)
        return 255;
    u32 Max = (1u << Bits) - 1;
    return (v * 255 + Max / 2) / Max;
}

// Converts Count pixels to 0xAARRGGBB. An unsupported format is found at the first pixel, before
// anything is written to pDst; with a Count of 0 the switch is not reached and the result is true
// for whatever format.
bool d3dx_RowToARGB(D3DFORMAT Format, const void* pSrc, u32* pDst, u32 Count)
{
    const u8* s = (const u8*)pSrc;
    for (u32 i = 0; i < Count; i++)
    {
        u32 c;
        switch (Format)
        {
        // Built byte by byte, so the source row needs no alignment.
        case D3DFMT_A8R8G8B8: c = (u32)s[4 * i] | ((u32)s[4 * i + 1] << 8) | ((u32)s[4 * i + 2] << 16) | ((u32)s[4 * i + 3] << 24); break;
        case D3DFMT_X8R8G8B8: c = 0xFF000000u | (u32)s[4 * i] | ((u32)s[4 * i + 1] << 8) | ((u32)s[4 * i + 2] << 16); break;
        case D3DFMT_R8G8B8: c = 0xFF000000u | (u32)s[3 * i] | ((u32)s[3 * i + 1] << 8) | ((u32)s[3 * i + 2] << 16); break;
        // Alpha-only pixels come out with black colour.
        case D3DFMT_A8: c = (u32)s[i] << 24; break;
        // The product copies the luminance into all three colour channels: 0x80 becomes 0x808080.
        case D3DFMT_L8: c = 0xFF000000u | (u32)s[i] * 0x010101u; break;
        case D3DFMT_A8L8: c = ((u32)s[2 * i + 1] << 24) | (u32)s[2 * i] * 0x010101u; break;
        default:
        {
            // The remaining formats are 16-bit words stored low byte first.
            u32 v = (u32)s[2 * i] | ((u32)s[2 * i + 1] << 8);
            // Alpha starts opaque, and only the two formats with real alpha bits replace it, so
            // whatever the X bits hold is ignored.
            u32 a = 255, r, g, b;
            switch (Format)
            {
            case D3DFMT_R5G6B5: r = d3dx_Expand(v >> 11, 5); g = d3dx_Expand((v >> 5) & 63, 6); b = d3dx_Expand(v & 31, 5); break;
            case D3DFMT_X1R5G5B5:
            case D3DFMT_A1R5G5B5:
                r = d3dx_Expand((v >> 10) & 31, 5);
                g = d3dx_Expand((v >> 5) & 31, 5);
                b = d3dx_Expand(v & 31, 5);
                if (Format == D3DFMT_A1R5G5B5)
                    a = (v & 0x8000) ? 255 : 0;
                break;
            case D3DFMT_A4R4G4B4:
            case D3DFMT_X4R4G4B4:
                r = d3dx_Expand((v >> 8) & 15, 4);
                g = d3dx_Expand((v >> 4) & 15, 4);
                b = d3dx_Expand(v & 15, 4);
                if (Format == D3DFMT_A4R4G4B4)
                    a = d3dx_Expand(v >> 12, 4);
                break;
            default: return false;
            }
            c = (a << 24) | (r << 16) | (g << 8) | b;
        }
        }
        pDst[i] = c;
    }
    return true;
}

// The reverse of d3dx_RowToARGB, with the same result for an unsupported format. Channels are
// rounded to the nearest level, so a 5-bit value expanded and reduced again returns unchanged: 16
// becomes 132, and (132 * 31 + 127) / 255 is 16.
bool d3dx_RowFromARGB(D3DFORMAT Format, const u32* pSrc, void* pDst, u32 Count)
{
    u8* d = (u8*)pDst;
    for (u32 i = 0; i < Count; i++)
    {
        u32 c = pSrc[i];
        u32 a = c >> 24, r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
        // Set only by the 16-bit formats, which break out of the switch to the shared store at the
        // bottom of the loop. The other cases write their own bytes and use continue to skip that
        // store.
        u32 v;
        switch (Format)
        {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
            d[4 * i] = (u8)b; d[4 * i + 1] = (u8)g; d[4 * i + 2] = (u8)r;
            d[4 * i + 3] = (u8)(Format == D3DFMT_A8R8G8B8 ? a : 255);
            continue;
        case D3DFMT_R8G8B8: d[3 * i] = (u8)b; d[3 * i + 1] = (u8)g; d[3 * i + 2] = (u8)r; continue;
        case D3DFMT_A8: d[i] = (u8)a; continue;
        // The weights sum to 256, so the shift by 8 keeps white at 255 and grey unchanged. The 128
        // rounds to nearest.
        case D3DFMT_L8: d[i] = (u8)((r * 77 + g * 150 + b * 29 + 128) >> 8); continue;
        case D3DFMT_A8L8: d[2 * i] = (u8)((r * 77 + g * 150 + b * 29 + 128) >> 8); d[2 * i + 1] = (u8)a; continue;
        case D3DFMT_R5G6B5: v = ((r * 31 + 127) / 255 << 11) | ((g * 63 + 127) / 255 << 5) | ((b * 31 + 127) / 255); break;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
            v = ((r * 31 + 127) / 255 << 10) | ((g * 31 + 127) / 255 << 5) | ((b * 31 + 127) / 255);
            // One bit of alpha, with the cut at 128. The unused bit of X1R5G5B5 is written as 1.
            v |= (Format == D3DFMT_X1R5G5B5 || a >= 128) ? 0x8000 : 0;
            break;
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4:
            v = ((r * 15 + 127) / 255 << 8) | ((g * 15 + 127) / 255 << 4) | ((b * 15 + 127) / 255);
            v |= (Format == D3DFMT_X4R4G4B4 ? 15u : (a * 15 + 127) / 255) << 12;
            break;
        default: return false;
        }
        d[2 * i] = (u8)(v & 255);
        d[2 * i + 1] = (u8)(v >> 8);
    }
    return true;
}

static u32 d3dx_From565(u32 v)
{
    return 0xFF000000u | (d3dx_Expand(v >> 11, 5) << 16) | (d3dx_Expand((v >> 5) & 63, 6) << 8) | d3dx_Expand(v & 31, 5);
}

// The four colours of a colour block's palette, from its two end points.
static void d3dx_Palette(const u8* b, u32* p, bool bDXT1)
{
    // The end points are kept as raw 16-bit words because their order as numbers, and not their
    // brightness, selects the DXT1 mode below.
    u32 c0 = (u32)b[0] | ((u32)b[1] << 8), c1 = (u32)b[2] | ((u32)b[3] << 8);
    p[0] = d3dx_From565(c0);
    p[1] = d3dx_From565(c1);
    // Weighted mean of each colour channel, rounded down, with alpha set opaque. The weights must
    // add up to d so that a channel stays within 255: 255 and 0 mixed 2:1 give 170.
    auto Mix = [](u32 x, u32 y, u32 wx, u32 wy, u32 d) {
        u32 r = 0xFF000000u;
        for (s32 s = 0; s < 24; s += 8)
            r |= ((((x >> s) & 255) * wx + ((y >> s) & 255) * wy) / d) << s;
        return r;
    };
    // Formats with their own alpha block use four colours whatever the order. On DXT1 equal end
    // points fall into the three-colour branch, which the encoder has to work around.
    if (!bDXT1 || c0 > c1)
    {
        p[2] = Mix(p[0], p[1], 2, 1, 3);
        p[3] = Mix(p[0], p[1], 1, 2, 3);
    }
    else
    {
        p[2] = Mix(p[0], p[1], 1, 1, 2);
        p[3] = 0; // transparent black
    }
}

// Each pixel has a 2-bit palette index, row by row from the lowest bits: pixel 5, the second of
// the second row, uses bits 10 and 11, which lie in b[5].
static void d3dx_DecodeColours(const u8* b, u32* Out, bool bDXT1)
{
    u32 p[4];
    d3dx_Palette(b, p, bDXT1);
    u32 Bits = (u32)b[4] | ((u32)b[5] << 8) | ((u32)b[6] << 16) | ((u32)b[7] << 24);
    for (u32 i = 0; i < 16; i++)
        Out[i] = p[(Bits >> (2 * i)) & 3];
}

// Decodes one 4x4 block into 16 pixels in row order. It reads 8 bytes for DXT1 and 16 for the
// rest, where the alpha half comes before the colour half. Other formats return false and leave
// pPixels untouched.
bool d3dx_DecodeBlock(D3DFORMAT Format, const u8* pBlock, u32* pPixels)
{
    if (Format == D3DFMT_DXT1)
    {
        d3dx_DecodeColours(pBlock, pPixels, true);
        return true;
    }
    if (Format == D3DFMT_DXT2 || Format == D3DFMT_DXT3)
    {
        d3dx_DecodeColours(pBlock + 8, pPixels, false);
        for (u32 i = 0; i < 16; i++)
        {
            // Four bits per pixel, the even pixel in the low half of the byte: pixel 5 is the high
            // half of byte 2. Multiplying by 17 takes 15 to exactly 255.
            u32 a = (pBlock[i / 2] >> (4 * (i & 1))) & 15;
            // Replaces the opaque alpha left by d3dx_DecodeColours, so the colours have to be
            // decoded first.
            pPixels[i] = (pPixels[i] & 0xFFFFFFu) | ((a * 17) << 24);
        }
        return true;
    }
    if (Format == D3DFMT_DXT4 || Format == D3DFMT_DXT5)
    {
        d3dx_DecodeColours(pBlock + 8, pPixels, false);
        u32 a[8];
        a[0] = pBlock[0];
        a[1] = pBlock[1];
        // The order of the two stored alphas picks the mode. First above second gives six steps
        // between them: 255 and 0 make a[2] = 6 * 255 / 7 = 218. Otherwise there are four steps,
        // plus exact 0 and 255.
        if (a[0] > a[1])
            for (u32 i = 1; i < 7; i++)
                a[i + 1] = ((7 - i) * a[0] + i * a[1]) / 7;
        else
        {
            for (u32 i = 1; i < 5; i++)
                a[i + 1] = ((5 - i) * a[0] + i * a[1]) / 5;
            a[6] = 0;
            a[7] = 255;
        }
        // Sixteen 3-bit indices make 48 bits. They are gathered in 64 because an index can
        // straddle a 32-bit boundary, as that of pixel 10 does with bits 30 to 32.
        u64 Bits = 0;
        for (u32 i = 0; i < 6; i++)
            Bits |= (u64)pBlock[2 + i] << (8 * i);
        for (u32 i = 0; i < 16; i++)
            pPixels[i] = (pPixels[i] & 0xFFFFFFu) | (a[(Bits >> (3 * i)) & 7] << 24);
        return true;
    }
    return false;
}

static u32 d3dx_To565(u32 c)
{
    u32 r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
    return ((r * 31 + 127) / 255 << 11) | ((g * 63 + 127) / 255 << 5) | ((b * 31 + 127) / 255);
}

// Writes the 8-byte colour half of a block. Alpha matters only for DXT1, where a pixel below 128
// becomes fully transparent; for the other formats the caller stores alpha separately and all
// pixels count as opaque here.
static void d3dx_EncodeColours(const u32* Px, u8* b, bool bDXT1)
{
    // End points: the two most distant opaque colours of the block; every pixel
    // then takes the nearest palette entry.
    bool bTransparent = false;
    u32 Opaque[16];
    u32 n = 0;
    for (u32 i = 0; i < 16; i++)
    {
        if (bDXT1 && (Px[i] >> 24) < 128)
            bTransparent = true;
        else
            Opaque[n++] = Px[i];
    }
    // With no opaque pixel at all, both end points become 0 and the index loop gives each pixel
    // entry 3.
    u32 Ea = n ? Opaque[0] : 0, Eb = Ea;
    // A block of one colour (most of a picture's flat areas) has it for both
    // end points: no pair lies further apart than the first with itself.
    bool bFlat = true;
    for (u32 i = 1; i < n && bFlat; i++)
        bFlat = ((Opaque[i] ^ Opaque[0]) & 0xFFFFFFu) == 0;
    // Starts below any squared distance, so the first pair compared, a pixel with itself, already
    // sets the end points.
    s32 Far = -1;
    s32 Rgb[16][3];
    for (u32 i = 0; i < n && !bFlat; i++)
        for (s32 c = 0; c < 3; c++)
            Rgb[i][c] = (s32)((Opaque[i] >> (8 * c)) & 255);
    // At most 136 pairs for 16 pixels. A tie keeps the pair found first, so the output is the same
    // from run to run.
    for (u32 i = 0; i < n && !bFlat; i++)
        for (u32 j = i; j < n; j++)
        {
            const s32 e0 = Rgb[i][0] - Rgb[j][0], e1 = Rgb[i][1] - Rgb[j][1], e2 = Rgb[i][2] - Rgb[j][2];
            const s32 d = e0 * e0 + e1 * e1 + e2 * e2;
            if (d > Far)
            {
                Far = d;
                Ea = Opaque[i];
                Eb = Opaque[j];
            }
        }
    // The names hold no order yet: which end point is the larger number is settled only by the
    // comparisons below.
    u32 cMax = d3dx_To565(Ea);
    u32 cMin = d3dx_To565(Eb);
    u32 c0, c1;
    if (bTransparent)
    {
        c0 = cMin < cMax ? cMin : cMax; // c0 <= c1 selects the 3-colour mode with transparency
        c1 = cMin < cMax ? cMax : cMin;
    }
    else
    {
        c0 = cMax > cMin ? cMax : cMin;
        c1 = cMax > cMin ? cMin : cMax;
        // Colour 0x1234 twice becomes 0x1234 and 0x1233, and black becomes 1 and 0. The wanted
        // colour stays in the palette, at entry 0 or, for black, at entry 1, so a flat block loses
        // nothing by the change.
        if (c0 == c1 && bDXT1)
        {
            // Equal end points would select the transparent mode on DXT1.
            if (c1 > 0)
                c1--;
            else
                c0++;
        }
    }
    b[0] = (u8)(c0 & 255);
    b[1] = (u8)(c0 >> 8);
    b[2] = (u8)(c1 & 255);
    b[3] = (u8)(c1 >> 8);
    u32 P[4];
    // Built from the bytes just written, so the pixels are matched against the colours the decoder
    // will produce and not against the unrounded end points.
    d3dx_Palette(b, P, bDXT1);
    u32 Bits = 0;
    for (u32 i = 0; i < 16; i++)
    {
        u32 Best = 0;
        if (bTransparent && (Px[i] >> 24) < 128)
            Best = 3;
        else
        {
            // Larger than any squared distance, which is at most 3 * 255 * 255 = 195075, so entry
            // 0 is taken at first. Later entries must be strictly nearer.
            s32 BestD = 0x7FFFFFFF;
            // In the three-colour mode entry 3 is transparent, so opaque pixels must not pick it,
            // however near its black may be to their colour.
            u32 Count = (bDXT1 && bTransparent) ? 3 : 4;
            for (u32 k = 0; k < Count; k++)
            {
                s32 d = 0;
                for (s32 s = 0; s < 24; s += 8)
                {
                    s32 e = (s32)((Px[i] >> s) & 255) - (s32)((P[k] >> s) & 255);
                    d += e * e;
                }
                if (d < BestD)
                {
                    BestD = d;
                    Best = k;
                }
            }
        }
        Bits |= Best << (2 * i);
    }
    b[4] = (u8)(Bits & 255);
    b[5] = (u8)((Bits >> 8) & 255);
    b[6] = (u8)((Bits >> 16) & 255);
    b[7] = (u8)(Bits >> 24);
}

// Counterpart of d3dx_DecodeBlock: takes 16 pixels in row order and writes 8 or 16 bytes. Formats
// other than DXT return false with pBlock untouched.
bool d3dx_EncodeBlock(D3DFORMAT Format, const u32* pPixels, u8* pBlock)
{
    if (Format == D3DFMT_DXT1)
    {
        d3dx_EncodeColours(pPixels, pBlock, true);
        return true;
    }
    if (Format == D3DFMT_DXT2 || Format == D3DFMT_DXT3)
    {
        for (u32 i = 0; i < 8; i++)
        {
            // Alpha rounded to 4 bits: 128 gives (128 * 15 + 127) / 255 = 8, which decodes to 136.
            u32 a0 = ((pPixels[2 * i] >> 24) * 15 + 127) / 255, a1 = ((pPixels[2 * i + 1] >> 24) * 15 + 127) / 255;
            pBlock[i] = (u8)(a0 | (a1 << 4));
        }
        d3dx_EncodeColours(pPixels, pBlock + 8, false);
        return true;
    }
    if (Format == D3DFMT_DXT4 || Format == D3DFMT_DXT5)
    {
        u32 Lo = 255, Hi = 0;
        for (u32 i = 0; i < 16; i++)
        {
            u32 a = pPixels[i] >> 24;
            Lo = a < Lo ? a : Lo;
            Hi = a > Hi ? a : Hi;
        }
        // Storing the higher alpha first selects the decoder's eight-value mode. If both are equal
        // the decoder uses the other mode, but then only index 0 is written, and it means the same
        // alpha in both.
        pBlock[0] = (u8)Hi;
        pBlock[1] = (u8)Lo;
        u32 Pal[8];
        Pal[0] = Hi;
        Pal[1] = Lo;
        // Must stay the same formula as in d3dx_DecodeBlock, or the chosen indices would stand for
        // other alphas than those compared here.
        for (u32 i = 1; i < 7; i++)
            Pal[i + 1] = ((7 - i) * Hi + i * Lo) / 7;
        u64 Bits = 0;
        for (u32 i = 0; i < 16; i++)
        {
            u32 a = pPixels[i] >> 24, Best = 0;
            s32 BestD = 1000;
            for (u32 k = 0; k < (Hi > Lo ? 8u : 1u); k++)
            {
                s32 d = (s32)a - (s32)Pal[k];
                d = d < 0 ? -d : d;
                if (d < BestD)
                {
                    BestD = d;
                    Best = k;
                }
            }
            Bits |= (u64)Best << (3 * i);
        }
        for (u32 i = 0; i < 6; i++)
            pBlock[2 + i] = (u8)(Bits >> (8 * i));
        d3dx_EncodeColours(pPixels, pBlock + 8, false);
        return true;
    }
    return false;
}

// Reads a whole rectangle of any supported format into 0xAARRGGBB pixels.
static bool d3dx_ReadImage(const u8* pSrc, D3DFORMAT Format, u32 Pitch, const RECT& r, std::vector<u32>& Out)
{
    // The rectangle must be non-empty and lie inside the source image; both loaders check what
    // they can before calling. Pitch is in bytes per pixel row, or per row of blocks for DXT.
    u32 w = (u32)(r.right - r.left), h = (u32)(r.bottom - r.top);
    Out.assign((size_t)w * h, 0);
    if (d3d_IsDXTFormat(Format))
    {
        u32 BlockBytes = Format == D3DFMT_DXT1 ? 8 : 16;
        for (u32 y = 0; y < h; y++)
            for (u32 x = 0; x < w; x++)
            {
                // The block is decoded anew for each pixel, which lets the rectangle start
                // anywhere. Source pixel x 5, y 6 of a DXT1 image is in the block at Pitch + 8, as
                // entry 2 * 4 + 1 = 9.
                u32 sx = (u32)r.left + x, sy = (u32)r.top + y;
                u32 Block[16];
                d3dx_DecodeBlock(Format, pSrc + (sy / 4) * Pitch + (sx / 4) * BlockBytes, Block);
                Out[(size_t)y * w + x] = Block[(sy & 3) * 4 + (sx & 3)];
            }
        return true;
    }
    // A size of 0 is taken as a format without plain pixels. Formats that have a size but no
    // converter are turned down by d3dx_RowToARGB.
    u32 Bpp = d3d_GetFormatBytes(Format);
    if (!Bpp)
        return false;
    for (u32 y = 0; y < h; y++)
        if (!d3dx_RowToARGB(Format, pSrc + ((size_t)r.top + y) * Pitch + (size_t)r.left * Bpp, &Out[(size_t)y * w], w))
            return false;
    return true;
}

// Box filter (or a copy at equal size) from one pixel image to another.
static void d3dx_Scale(const std::vector<u32>& Src, u32 sw, u32 sh, std::vector<u32>& Dst, u32 dw, u32 dh)
{
    Dst.assign((size_t)dw * dh, 0);
    for (u32 y = 0; y < dh; y++)
        for (u32 x = 0; x < dw; x++)
        {
            // The source pixels covered by one target pixel, with the end excluded. From 8 to 4
            // columns, x = 1 covers columns 2 and 3; from 3 to 2 the boxes are uneven, 0 and then
            // 1 to 2.
            u32 x0 = x * sw / dw, x1 = (x + 1) * sw / dw, y0 = y * sh / dh, y1 = (y + 1) * sh / dh;
            // When enlarging, a range can be empty and is widened to one pixel. From 2 to 4
            // columns this repeats each source column twice, with no blending between them.
            if (x1 <= x0)
                x1 = x0 + 1;
            if (y1 <= y0)
                y1 = y0 + 1;
            u32 Sum[4] = {0, 0, 0, 0}, n = 0;
            for (u32 sy = y0; sy < y1 && sy < sh; sy++)
                for (u32 sx = x0; sx < x1 && sx < sw; sx++)
                {
                    u32 c = Src[(size_t)sy * sw + sx];
                    // All four channels are averaged separately, alpha included, so the colour of
                    // transparent pixels counts in full.
                    for (u32 k = 0; k < 4; k++)
                        Sum[k] += (c >> (8 * k)) & 255;
                    n++;
                }
            u32 c = 0;
            for (u32 k = 0; k < 4; k++)
                c |= ((Sum[k] + n / 2) / (n ? n : 1)) << (8 * k);
            Dst[(size_t)y * dw + x] = c;
        }
}

static HRESULT d3dx_WriteSurface(IDirect3DSurface8* pDst, const RECT* pDstRect, const std::vector<u32>& Src, u32 sw,
                                 u32 sh)
{
    // The common end of both loaders: picks the target rectangle, fits the pixels to it and
    // encodes them in the surface's format. A null pDstRect means the whole surface.
    D3DSURFACE_DESC Desc;
    if (FAILED(pDst->GetDesc(&Desc)))
        return D3DERR_INVALIDCALL;
    RECT r = {0, 0, (s32)Desc.Width, (s32)Desc.Height};
    if (pDstRect)
        r = *pDstRect;
    // Empty, reversed or overhanging rectangles fail here, before the scaling and the lock. The
    // later casts to u32 and the dw - 1 of the block loop rely on it.
    if (r.left < 0 || r.top < 0 || r.right > (s32)Desc.Width || r.bottom > (s32)Desc.Height || r.left >= r.right ||
        r.top >= r.bottom)
        return D3DERR_INVALIDCALL;
    u32 dw = (u32)(r.right - r.left), dh = (u32)(r.bottom - r.top);
    std::vector<u32> Px;
    if (dw == sw && dh == sh)
        Px = Src;
    else
        d3dx_Scale(Src, sw, sh, Px, dw, dh);
    D3DLOCKED_RECT L;
    // Locks the whole surface and not just r, so the offsets of r.left and r.top are added by hand
    // below.
    if (FAILED(pDst->LockRect(&L, NULL, 0)))
        return D3DERR_INVALIDCALL;
    u8* pBits = (u8*)L.pBits;
    // Errors past this point are kept in hr and not returned at once, so that UnlockRect is still
    // reached.
    HRESULT hr = D3D_OK;
    if (d3d_IsDXTFormat(Desc.Format))
    {
        // Whole blocks only: the rectangle must start on a block edge.
        u32 BlockBytes = Desc.Format == D3DFMT_DXT1 ? 8 : 16;
        // Only the start has to be aligned. A rectangle 6 pixels wide writes two whole blocks, in
        // which columns 6 and 7 repeat column 5.
        if ((r.left & 3) || (r.top & 3))
            hr = D3DERR_INVALIDCALL;
        else
            for (u32 by = 0; by < (dh + 3) / 4; by++)
                for (u32 bx = 0; bx < (dw + 3) / 4; bx++)
                {
                    u32 Block[16];
                    for (u32 y = 0; y < 4; y++)
                        for (u32 x = 0; x < 4; x++)
                        {
                            // Edge blocks repeat the last row and column.
                            u32 sx = bx * 4 + x < dw ? bx * 4 + x : dw - 1;
                            u32 sy = by * 4 + y < dh ? by * 4 + y : dh - 1;
                            Block[y * 4 + x] = Px[(size_t)sy * dw + sx];
                        }
                    d3dx_EncodeBlock(Desc.Format, Block,
                                     pBits + ((u32)r.top / 4 + by) * (u32)L.Pitch + ((u32)r.left / 4 + bx) * BlockBytes);
                }
    }
    else
    {
        u32 Bpp = d3d_GetFormatBytes(Desc.Format);
        // Stops at the first row that fails. As the format is the same for all rows, an
        // unsupported one fails on row 0 with nothing written.
        for (u32 y = 0; y < dh && hr == D3D_OK; y++)
            if (!d3dx_RowFromARGB(Desc.Format, &Px[(size_t)y * dw],
                                  pBits + ((size_t)r.top + y) * (u32)L.Pitch + (size_t)r.left * Bpp, dw))
                hr = D3DERR_INVALIDCALL;
    }
    pDst->UnlockRect();
    return hr;
}

// Palettes, filter and colour key are accepted but ignored; scaling is by the box filter. The
// source rectangle is required, as plain memory has no size to fall back on, and the caller must
// make sure that the rows it spans are readable at the given pitch.
HRESULT D3DXLoadSurfaceFromMemory(IDirect3DSurface8* pDst, const PALETTEENTRY*, const RECT* pDstRect,
                                  const void* pSrcMemory, D3DFORMAT SrcFormat, u32 SrcPitch, const PALETTEENTRY*,
                                  const RECT* pSrcRect, u32, D3DCOLOR)
{
    if (!pDst || !pSrcMemory || !pSrcRect || pSrcRect->left < 0 || pSrcRect->top < 0 ||
        pSrcRect->right <= pSrcRect->left || pSrcRect->bottom <= pSrcRect->top)
        return D3DERR_INVALIDCALL;
    std::vector<u32> Px;
    if (!d3dx_ReadImage((const u8*)pSrcMemory, SrcFormat, SrcPitch, *pSrcRect, Px))
        return D3DERR_INVALIDCALL;
    return d3dx_WriteSurface(pDst, pDstRect, Px, (u32)(pSrcRect->right - pSrcRect->left),
                             (u32)(pSrcRect->bottom - pSrcRect->top));
}

// Copies between surfaces, converting format and size as needed. The source is read into a buffer
// and unlocked before the target is locked, so the two locks do not overlap even if both arguments
// name the same surface.
HRESULT D3DXLoadSurfaceFromSurface(IDirect3DSurface8* pDst, const PALETTEENTRY*, const RECT* pDstRect,
                                   IDirect3DSurface8* pSrc, const PALETTEENTRY*, const RECT* pSrcRect, u32, D3DCOLOR)
{
    if (!pDst || !pSrc)
        return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC Desc;
    if (FAILED(pSrc->GetDesc(&Desc)))
        return D3DERR_INVALIDCALL;
    RECT r = {0, 0, (s32)Desc.Width, (s32)Desc.Height};
    if (pSrcRect)
        r = *pSrcRect;
    if (r.left < 0 || r.top < 0 || r.right > (s32)Desc.Width || r.bottom > (s32)Desc.Height || r.left >= r.right ||
        r.top >= r.bottom)
        return D3DERR_INVALIDCALL;
    D3DLOCKED_RECT L;
    if (FAILED(pSrc->LockRect(&L, NULL, D3DLOCK_READONLY)))
        return D3DERR_INVALIDCALL;
    std::vector<u32> Px;
    // The result is held back until the source is unlocked, so a failed read does not leave it
    // locked.
    bool bOk = d3dx_ReadImage((const u8*)L.pBits, Desc.Format, (u32)L.Pitch, r, Px);
    pSrc->UnlockRect();
    if (!bOk)
        return D3DERR_INVALIDCALL;
    return d3dx_WriteSurface(pDst, pDstRect, Px, (u32)(r.right - r.left), (u32)(r.bottom - r.top));
}

// Adjusts the request in place to something that can be created. Each pointer may be null, in
// which case a default is used and nothing is reported back. Usage and pool have no influence.
HRESULT D3DXCheckTextureRequirements(IDirect3DDevice8* pDevice, u32* pWidth, u32* pHeight, u32* pNumMipLevels, u32,
                                     D3DFORMAT* pFormat, D3DPOOL)
{
    if (!pDevice)
        return D3DERR_INVALIDCALL;
    D3DCAPS8 Caps;
    pDevice->GetDeviceCaps(&Caps);
    u32 MaxSize = Caps.MaxTextureWidth ? Caps.MaxTextureWidth : 2048;
    // A missing or zero size counts as 256.
    u32 w = pWidth && *pWidth ? *pWidth : 256, h = pHeight && *pHeight ? *pHeight : 256;
    // Powers of two not above the asked size's next power, capped at the maximum.
    auto Pow2 = [&](u32 v) {
        // Rounds up to a power of two: 100 becomes 128, 128 stays, and 3000 with a limit of 2048
        // stops at 2048.
        u32 p = 1;
        while (p < v && p < MaxSize)
            p <<= 1;
        return p;
    };
    w = Pow2(w);
    h = Pow2(h);
    if (pFormat)
    {
        D3DFORMAT f = *pFormat;
        // A format for which one pixel has no pitch is treated as unknown. It and the index
        // formats, which cannot be textures, are replaced by A8R8G8B8 without an error.
        if (d3d_GetFormatPitch(f, 1) == 0 || f == D3DFMT_INDEX16 || f == D3DFMT_INDEX32)
            *pFormat = D3DFMT_A8R8G8B8;
        if (d3d_IsDXTFormat(*pFormat))
        {
            // Compressed textures are whole blocks.
            w = w < 4 ? 4 : w;
            h = h < 4 ? 4 : h;
        }
    }
    // Length of the chain down to 1x1. The shorter side stays at 1 while the longer goes on
    // halving, so 256x64 has 9 levels.
    u32 Full = 1;
    for (u32 a = w, b = h; a > 1 || b > 1; a = a > 1 ? a / 2 : 1, b = b > 1 ? b / 2 : 1)
        Full++;
    if (pNumMipLevels)
    {
        // Zero, D3DX_DEFAULT or too many levels all mean the full chain; a smaller count is kept
        // as asked.
        if (*pNumMipLevels == 0 || *pNumMipLevels == D3DX_DEFAULT || *pNumMipLevels > Full)
            *pNumMipLevels = Full;
    }
    if (pWidth)
        *pWidth = w;
    if (pHeight)
        *pHeight = h;
    return D3D_OK;
}

// The parameters are local copies that the check rewrites before the texture is made. The result
// can therefore differ from the request in size, level count and format, and a caller that depends
// on these must ask the texture for them.
HRESULT D3DXCreateTexture(IDirect3DDevice8* pDevice, u32 Width, u32 Height, u32 MipLevels, u32 Usage,
                          D3DFORMAT Format, D3DPOOL Pool, IDirect3DTexture8** ppTexture)
{
    if (!pDevice || !ppTexture)
        return D3DERR_INVALIDCALL;
    HRESULT hr = D3DXCheckTextureRequirements(pDevice, &Width, &Height, &MipLevels, Usage, &Format, Pool);
    if (FAILED(hr))
        return hr;
    return pDevice->CreateTexture(Width, Height, MipLevels, Usage, Format, Pool, ppTexture);
}
