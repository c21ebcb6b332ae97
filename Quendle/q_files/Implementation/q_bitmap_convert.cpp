// qbitmap conversions between formats 1..72, alpha from colour, and mip
// levels. Everything goes through an array of qcolor (B, G, R, A bytes).
#include <bit>
#include <cstring>

#include "q_bitmap_local.h"

// Takes a 64-bit size so that width * height * bits worked out in s64 is range-checked before it
// is cut to the s32 that q_malloc gets. A size below 0 or above 0x7FFFFFFF gives null.
u8* qbitmap_Alloc(s64 Size)
{
    if (Size < 0 || Size > 0x7FFFFFFF)
        return nullptr;
    return static_cast<u8*>(q_malloc(s32(Size)));
}

//==============================================================================
// Colour arrays
//==============================================================================

void qbitmap_DecodeArray(const qbitmap_format& F, const u8* pSrc, qcolor* pDst, s64 n)
{
    if (F.ID == QBM_FMT_32_ARGB_8888)
    {
        // Stored exactly as qcolor lies in memory.
        if (n > 0)
            std::memcpy(pDst, pSrc, size_t(n) * 4);
        return;
    }
    // Masks and shifts are read from the row once, ahead of the loop. A channel the format lacks
    // gets mask 0 and adds nothing, so a row with neither A nor U bits decodes to alpha 0.
    if (F.BPC == 32)
    {
        const u32 MR = u32(F.Mask[QBM_R]), MG = u32(F.Mask[QBM_G]), MB = u32(F.Mask[QBM_B]);
        const u32 MA = F.Bits[QBM_A] > 0 ? u32(F.Mask[QBM_A]) : 0, MU = F.Bits[QBM_U] > 0 ? u32(F.Mask[QBM_U]) : 0;
        const s32 SR = F.Shift[QBM_R], SG = F.Shift[QBM_G], SB = F.Shift[QBM_B];
        const s32 SA = F.Bits[QBM_A] > 0 ? F.Shift[QBM_A] : 0, SU = F.Bits[QBM_U] > 0 ? F.Shift[QBM_U] : 0;
        for (s64 i = 0; i < n; ++i, pSrc += 4)
        {
            // Built byte by byte, low byte first, so the source needs no alignment.
            u32 v = u32(pSrc[0]) | u32(pSrc[1]) << 8 | u32(pSrc[2]) << 16 | u32(pSrc[3]) << 24;
            pDst[i].R = u8((v & MR) >> SR);
            pDst[i].G = u8((v & MG) >> SG);
            pDst[i].B = u8((v & MB) >> SB);
            // A format with U bits takes its alpha from them.
            pDst[i].A = u8(((v & MA) >> SA) | ((v & MU) >> SU));
        }
        return;
    }
    if (F.BPC == 24)
    {
        // A red shift of 16 means red is the first byte in memory, otherwise blue is. With bytes
        // 10, 20, 30 the first case gives R = 10 and B = 30, the second the reverse. There are no
        // alpha bits, so every pixel becomes opaque.
        const bool bRGB = F.Shift[QBM_R] == 16;
        for (s64 i = 0; i < n; ++i, pSrc += 3)
        {
            pDst[i].R = bRGB ? pSrc[0] : pSrc[2];
            pDst[i].G = pSrc[1];
            pDst[i].B = bRGB ? pSrc[2] : pSrc[0];
            pDst[i].A = 255;
        }
        return;
    }
    const s32 Step = F.BPC / 8;
    // With fewer than 8 colour bits the source pointer could not advance, so the output is cleared
    // to zero colours instead.
    if (Step <= 0)
    {
        std::memset(pDst, 0, size_t(n) * sizeof(qcolor));
        return;
    }
    for (s64 i = 0; i < n; ++i, pSrc += Step)
        pDst[i] = qbitmap_DecodeColor(F, pSrc);
}

void qbitmap_EncodeArray(const qbitmap_format& F, const qcolor* pSrc, u8* pDst, s64 n)
{
    if (F.BPC == 32 || F.BPC == 16)
    {
        // The single-pixel encoding, one table per channel.
        u32 Table[4][256] = {};
        // Each entry holds the channel value already cut, moved and masked, so encoding a pixel is
        // four reads joined by OR. With Loss 3 and Shift 11, c = 255 gives 31 << 11 = 0xF800. The
        // table of a missing channel stays all zero.
        for (s32 ch = QBM_R; ch <= QBM_A; ++ch)
            if (F.Bits[ch] > 0)
                for (u32 c = 0; c < 256; ++c)
                    Table[ch][c] = ((c >> F.Loss[ch]) << F.Shift[ch]) & u32(F.Mask[ch]);
        // U bits are written as ones. DecodeArray takes alpha from them, so a pixel stored this
        // way reads back as opaque.
        const u32 UMask = F.Bits[QBM_U] > 0 ? u32(F.Mask[QBM_U]) : 0;
        auto Value = [&](const qcolor& C) {
            return Table[QBM_R][C.R] | Table[QBM_G][C.G] | Table[QBM_B][C.B] | Table[QBM_A][C.A] | UMask;
        };
        if (F.BPC == 32)
            for (s64 i = 0; i < n; ++i)
            {
                const u32 v = Value(pSrc[i]);
                const u8 b[4] = {u8(v), u8(v >> 8), u8(v >> 16), u8(v >> 24)};
                std::memcpy(pDst + 4 * i, b, 4);
            }
        else
            for (s64 i = 0; i < n; ++i)
            {
                const u32 v = Value(pSrc[i]);
                const u8 b[2] = {u8(v), u8(v >> 8)};
                std::memcpy(pDst + 2 * i, b, 2);
            }
        return;
    }
    // What is left, such as 24-bit colours, goes one pixel at a time. With no whole byte per
    // colour the target is left untouched.
    const s32 Step = F.BPC / 8;
    if (Step <= 0)
        return;
    for (s64 i = 0; i < n; ++i, pDst += Step)
        qbitmap_EncodeColor(F, pSrc[i], pDst);
}

namespace
{
// One pass over 32-bit values: each channel decoded as qbitmap_DecodeArray
// does (masked, shifted, cut to 8 bits; alpha from A or U bits) and encoded
// as qbitmap_EncodeArray's tables hold it ((c >> Loss) << Shift, masked).
struct qbitmap_direct
{
    // Source masks. MA and MU are 0 when the source row has no such bits, and their shifts below
    // are then 0 too.
    u32 MR, MG, MB, MA, MU;
    u32 SR, SG, SB, SA, SU;
    // Target side: the bits dropped from each 8-bit channel, then the position of its field.
    u32 LR, LG, LB, LA;
    u32 TR, TG, TB, TA;
    u32 KR, KG, KB, KA; // target masks, 0 for a channel the target lacks
    // Target U bits, ORed into every pixel; 0 when the target has none.
    u32 UMask;
};

// Where every channel moves whole (an 8-bit source field, a target field of
// 8 - Loss bits), decoding and encoding fold into one shift and one mask per
// channel: ((v >> S) & 0xFF) >> L << T & K == v >> (S + L) << T & K.
struct qbitmap_fields
{
    // Only the first nChannels slots are filled, packed without gaps and not tied to a fixed
    // channel. In each slot at least one of Right and Left is 0.
    u32 Right[4], Left[4], Mask[4];
    u32 UMask;
    s32 nChannels;
};

// Works out one shift and one mask per channel, or returns false when that would not equal the
// full decode and encode. It relies on the caller having kept every shift at 31 or below. Red at
// source shift 16 going to Loss 3, Shift 11 moves right by 16 + 3 - 11 = 8 and is masked with
// 0xF800.
bool qbitmap_FoldFields(const qbitmap_direct& D, qbitmap_fields& F)
{
    const u32 SrcMask[4] = {D.MR, D.MG, D.MB, D.MA | D.MU};
    const u32 SrcShift[4] = {D.SR, D.SG, D.SB, D.MU ? D.SU : D.SA};
    const u32 Loss[4] = {D.LR, D.LG, D.LB, D.LA};
    const u32 Shift[4] = {D.TR, D.TG, D.TB, D.TA};
    const u32 Keep[4] = {D.KR, D.KG, D.KB, D.KA};
    // Alpha would then be the OR of two source fields, which a single shift cannot fetch.
    if (D.MA && D.MU)
        return false;
    F.nChannels = 0;
    for (s32 ch = 0; ch < 4; ++ch)
    {
        if (!Keep[ch])
            continue; // the target has no such field
        if (!SrcMask[ch])
            continue; // no source alpha: the field stays 0
        // The source field must be exactly 8 bits wide and the target mask exactly the bits left
        // after Loss. Otherwise the one remaining mask would let through neighbouring bits, or
        // bits the source mask should have removed.
        if (SrcMask[ch] != 0xFFu << SrcShift[ch] || Keep[ch] != (0xFFu >> Loss[ch]) << Shift[ch])
            return false;
        // The net move: positive goes right, negative goes left. Low bits that a right-then-left
        // pair would have cleared lie outside the target mask, so one shift is enough. Source
        // shift 0 to target shift 16 without loss gives -16, a left shift by 16.
        const s32 d = s32(SrcShift[ch] + Loss[ch]) - s32(Shift[ch]);
        const s32 k = F.nChannels++;
        F.Right[k] = d > 0 ? u32(d) : 0;
        F.Left[k] = d < 0 ? u32(-d) : 0;
        F.Mask[k] = Keep[ch];
    }
    F.UMask = D.UMask;
    return true;
}

// Both types have eight lanes, which lets __builtin_convertvector narrow 32-bit results to 16 bits
// lane by lane.
typedef u32 qbitmap_v8 __attribute__((vector_size(32)));
typedef u16 qbitmap_v8h __attribute__((vector_size(16)));

// OUT_BYTES is the size of a target pixel, 4 or 2. CHANNELS is a compile-time constant and must
// equal F.nChannels, so the inner loops have a fixed length.
template <s32 OUT_BYTES, s32 CHANNELS>
void qbitmap_FieldLoop(const qbitmap_fields& F, const u8* pSrc, u8* pDst, s64 n)
{
    s64 i = 0;
    // Whole groups of eight first; i then carries on into the single-pixel loop. With n = 19 the
    // groups cover pixels 0 to 15 and the tail 16 to 18.
    for (; i + 8 <= n; i += 8)
    {
        qbitmap_v8 v;
        // memcpy allows any alignment. A whole group is loaded before its result is stored, so
        // pDst may equal pSrc when OUT_BYTES is 4, as ConvertFormat does when converting in place.
        std::memcpy(&v, pSrc + 4 * i, sizeof(v));
        qbitmap_v8 o = v & 0u;
        for (s32 k = 0; k < CHANNELS; ++k)
            o |= ((v >> F.Right[k]) << F.Left[k]) & F.Mask[k];
        o |= F.UMask;
        if constexpr (OUT_BYTES == 4)
            std::memcpy(pDst + 4 * i, &o, sizeof(o));
        else
        {
            // Keeps the low 16 bits of each lane.
            const qbitmap_v8h h = __builtin_convertvector(o, qbitmap_v8h);
            std::memcpy(pDst + 2 * i, &h, sizeof(h));
        }
    }
    for (; i < n; ++i)
    {
        u32 v;
        std::memcpy(&v, pSrc + 4 * i, 4);
        u32 o = F.UMask;
        for (s32 k = 0; k < CHANNELS; ++k)
            o |= ((v >> F.Right[k]) << F.Left[k]) & F.Mask[k];
        if constexpr (OUT_BYTES == 4)
            std::memcpy(pDst + 4 * i, &o, 4);
        else
        {
            const u16 h = u16(o);
            std::memcpy(pDst + 2 * i, &h, 2);
        }
    }
}

template <s32 OUT_BYTES>
bool qbitmap_FieldConvert(const qbitmap_fields& F, const u8* pSrc, u8* pDst, s64 n)
{
    // Only three or four moved channels have a loop. For other counts it returns false with
    // nothing written, and qbitmap_ConvertDirect falls back to qbitmap_DirectLoop.
    switch (F.nChannels)
    {
    case 3: qbitmap_FieldLoop<OUT_BYTES, 3>(F, pSrc, pDst, n); return true;
    case 4: qbitmap_FieldLoop<OUT_BYTES, 4>(F, pSrc, pDst, n); return true;
    default: return false;
    }
}

// Eight pixels at a time in vector registers (the same arithmetic lane by
// lane), then the rest one by one.
template <s32 OUT_BYTES>
void qbitmap_DirectLoop(const qbitmap_direct& D, const u8* pSrc, u8* pDst, s64 n)
{
    s64 i = 0;
    for (; i + 8 <= n; i += 8)
    {
        qbitmap_v8 v;
        std::memcpy(&v, pSrc + 4 * i, sizeof(v));
        // The & 0xFF stands for the cut to u8 in qbitmap_DecodeArray; without it a source field
        // wider than 8 bits would spill into other target fields.
        const qbitmap_v8 r = ((v & D.MR) >> D.SR) & 0xFFu;
        const qbitmap_v8 g = ((v & D.MG) >> D.SG) & 0xFFu;
        const qbitmap_v8 b = ((v & D.MB) >> D.SB) & 0xFFu;
        // A missing A or U has mask 0, so the OR yields whichever of the two the source has.
        const qbitmap_v8 a = (((v & D.MA) >> D.SA) | ((v & D.MU) >> D.SU)) & 0xFFu;
        const qbitmap_v8 o = (((r >> D.LR) << D.TR) & D.KR) | (((g >> D.LG) << D.TG) & D.KG) |
                             (((b >> D.LB) << D.TB) & D.KB) | (((a >> D.LA) << D.TA) & D.KA) | D.UMask;
        if constexpr (OUT_BYTES == 4)
            std::memcpy(pDst + 4 * i, &o, sizeof(o));
        else
        {
            const qbitmap_v8h h = __builtin_convertvector(o, qbitmap_v8h);
            std::memcpy(pDst + 2 * i, &h, sizeof(h));
        }
    }
    // Same arithmetic with u8 casts in place of & 0xFF, so a pixel's result does not depend on
    // whether it falls in a group or in the tail.
    for (; i < n; ++i)
    {
        u32 v;
        std::memcpy(&v, pSrc + 4 * i, 4); // little-endian host, as the decoder reads
        const u32 r = u8((v & D.MR) >> D.SR);
        const u32 g = u8((v & D.MG) >> D.SG);
        const u32 b = u8((v & D.MB) >> D.SB);
        const u32 a = u8(((v & D.MA) >> D.SA) | ((v & D.MU) >> D.SU));
        const u32 o = (((r >> D.LR) << D.TR) & D.KR) | (((g >> D.LG) << D.TG) & D.KG) |
                      (((b >> D.LB) << D.TB) & D.KB) | (((a >> D.LA) << D.TA) & D.KA) | D.UMask;
        if constexpr (OUT_BYTES == 4)
            std::memcpy(pDst + 4 * i, &o, 4);
        else
        {
            const u16 h = u16(o);
            std::memcpy(pDst + 2 * i, &h, 2);
        }
    }
}
} // namespace

bool qbitmap_ConvertDirect(const qbitmap_format& S, const qbitmap_format& T, const u8* pSrc, u8* pDst, s64 n)
{
    static_assert(std::endian::native == std::endian::little, "the pixel loops read values in host order");
    // Handles only plain 32-bit sources going to plain 32-bit or 16-bit targets whose stored size
    // equals their colour size. Every false return comes before the first write, so the caller can
    // still take the general way with its source intact, even when converting in place.
    if (S.bClut || S.bCompressed || S.BPC != 32 || S.BPP != 32 || T.bClut || T.bCompressed ||
        (T.BPC != 32 && T.BPC != 16) || T.BPP != T.BPC)
        return false;
    qbitmap_direct D;
    D.MR = u32(S.Mask[QBM_R]);
    D.MG = u32(S.Mask[QBM_G]);
    D.MB = u32(S.Mask[QBM_B]);
    D.MA = S.Bits[QBM_A] > 0 ? u32(S.Mask[QBM_A]) : 0;
    D.MU = S.Bits[QBM_U] > 0 ? u32(S.Mask[QBM_U]) : 0;
    D.SR = u32(S.Shift[QBM_R]);
    D.SG = u32(S.Shift[QBM_G]);
    D.SB = u32(S.Shift[QBM_B]);
    D.SA = S.Bits[QBM_A] > 0 ? u32(S.Shift[QBM_A]) : 0;
    D.SU = S.Bits[QBM_U] > 0 ? u32(S.Shift[QBM_U]) : 0;
    // Pointers to the named fields let one loop over R, G, B, A fill them in column order.
    u32* pLoss[4] = {&D.LR, &D.LG, &D.LB, &D.LA};
    u32* pShift[4] = {&D.TR, &D.TG, &D.TB, &D.TA};
    u32* pMask[4] = {&D.KR, &D.KG, &D.KB, &D.KA};
    for (s32 ch = QBM_R; ch <= QBM_A; ++ch)
    {
        const bool bHas = T.Bits[ch] > 0;
        // Shifts of 32 or more, or losses past the byte, would not match the
        // tables' arithmetic here: such formats go the general way.
        if (bHas && (T.Shift[ch] < 0 || T.Shift[ch] > 31 || T.Loss[ch] < 0 || T.Loss[ch] > 8))
            return false;
        *pLoss[ch] = bHas ? u32(T.Loss[ch]) : 0;
        *pShift[ch] = bHas ? u32(T.Shift[ch]) : 0;
        *pMask[ch] = bHas ? u32(T.Mask[ch]) : 0;
    }
    // The shifts were cast to unsigned, so a negative one shows up here as a huge number and is
    // refused as well.
    if (D.SR > 31 || D.SG > 31 || D.SB > 31 || D.SA > 31 || D.SU > 31)
        return false;
    D.UMask = T.Bits[QBM_U] > 0 ? u32(T.Mask[QBM_U]) : 0;
    qbitmap_fields Fields;
    // The folded loop is tried first because it does less work per pixel; both routes give the
    // same values.
    if (qbitmap_FoldFields(D, Fields) &&
        (T.BPC == 32 ? qbitmap_FieldConvert<4>(Fields, pSrc, pDst, n) : qbitmap_FieldConvert<2>(Fields, pSrc, pDst, n)))
        return true;
    if (T.BPC == 32)
        qbitmap_DirectLoop<4>(D, pSrc, pDst, n);
    else
        qbitmap_DirectLoop<2>(D, pSrc, pDst, n);
    return true;
}

// Turns packed indexes into colours. Pixels are numbered through the whole picture, so rows follow
// each other without padding bytes. The palette must have an entry for every index that occurs.
void qbitmap_ExpandIndexes(const u8* pSrc, s32 BPP, const qcolor* pPalette, qcolor* pDst, s64 n)
{
    if (BPP == 4)
    {
        for (s64 i = 0; i < n; ++i)
        {
            // The even pixel sits in the high nibble: byte 0x3A gives entries 3 and 10. Data with
            // swapped nibbles has to be put back in this order first.
            u8 b = pSrc[i / 2];
            pDst[i] = pPalette[(i & 1) ? (b & 0xF) : (b >> 4)];
        }
        return;
    }
    for (s64 i = 0; i < n; ++i)
        pDst[i] = pPalette[pSrc[i]];
}

//==============================================================================
// ConvertFormat
//==============================================================================

void qbitmap::ConvertFormat(s32 Format)
{
    // Nothing changes in this case: mip levels, palette order and nibble order stay as they are.
    if (Format == m_Format)
        return;
    if (Format < 1 || Format > QBM_FMT_LAST_CONVERTIBLE || m_Format < 1 || m_Format > QBM_FMT_LAST_CONVERTIBLE)
    {
        q_DebugMsg("qbitmap::ConvertFormat - no conversion from format %d to %d\n", m_Format, Format);
        return;
    }
    // The code below takes palette entries in index order and the first 4-bit pixel from the high
    // nibble, so both layouts are undone before anything is read.
    UnswizzlePalette();
    UnswapNibbles();

    const qbitmap_format& S = qbitmap_GetFormat(m_Format);
    const qbitmap_format& T = qbitmap_GetFormat(Format);
    // Rows are counted at m_PW, padding included, so the new data keeps the same row pitch in
    // pixels and m_PW stays valid.
    const s64 n = s64(m_Height) * m_PW;
    // With mips the data starts with the mip table, so level 0 is found through its offset. It is
    // the only level converted.
    const u8* pSrc = m_pData + GetMipOffset(0);
    // Rounded up to whole bytes: 15 pixels at 4 bits are 60 bits, stored in 8 bytes.
    const s64 NewSize = (n * T.BPP + 7) / 8;
    // A 32-bit picture of our own becoming another 32-bit format is
    // converted where it lies (each pixel is read before it is written).
    const bool bInPlace = S.BPP == 32 && T.BPP == 32 && (m_Flags & QBM_FLAG_DATA_OWNED) && m_pData &&
                          pSrc == m_pData && m_DataSize >= NewSize && n > 0 &&
                          qbitmap_ConvertDirect(S, T, pSrc, m_pData, n);
    // When bInPlace is true the pixels are already converted: the call to qbitmap_ConvertDirect is
    // the last operand of that condition and runs only once all the others hold. Otherwise a new
    // buffer is taken, of at least one byte even for an empty picture.
    u8* pNew = bInPlace ? m_pData : qbitmap_Alloc(NewSize > 0 ? NewSize : 1);
    if (!pNew)
        return;
    // The common pairs write every byte in one pass.
    const bool bDirect = bInPlace || (n > 0 && qbitmap_ConvertDirect(S, T, pSrc, pNew, n));
    // The 4-bit loop further down ORs nibbles into the buffer and so needs it to start at zero.
    if (!bDirect)
        std::memset(pNew, 0, size_t(NewSize > 0 ? NewSize : 1));
    u8* pNewClut = nullptr;
    s32 NewClutSize = 0;

    // Source palette as colours.
    s32 nSrcPal = 0;
    qcolor* pSrcPal = nullptr;
    if (S.bClut)
    {
        // BPC is the entry size here: 1024 bytes of 32-bit entries make 256 colours.
        nSrcPal = m_ClutSize / (S.BPC / 8);
        pSrcPal = new qcolor[nSrcPal > 0 ? nSrcPal : 1];
        qbitmap_DecodeArray(S, m_pClut, pSrcPal, nSrcPal);
    }

    if (bDirect)
    {
        // Written above.
    }
    else if (S.bClut && T.bClut)
    {
        // Repack the indexes; 8 to 4 bits keeps the low nibble of each.
        if (S.BPP == T.BPP)
            std::memcpy(pNew, pSrc, size_t((n * S.BPP + 7) / 8));
        else if (S.BPP == 8)
        {
            // Two bytes become one, the first in the high nibble: 0x12 and 0x05 give 0x25. A last
            // pixel without a partner gets 0 as its low nibble.
            for (s64 i = 0; i < n; i += 2)
                pNew[i / 2] = u8(pSrc[i] << 4 | (i + 1 < n ? pSrc[i + 1] & 0xF : 0));
        }
        else
        {
            for (s64 i = 0; i < n; ++i)
                pNew[i] = (i & 1) ? (pSrc[i / 2] & 0xF) : (pSrc[i / 2] >> 4);
        }
        // The new palette gets the full size of the target, 16 or 256 entries. Where the source
        // had fewer, the rest stay zero from the memset; where it had more, the surplus is
        // dropped.
        const s32 nDst = 1 << T.BPP;
        NewClutSize = nDst * T.BPC / 8;
        pNewClut = qbitmap_Alloc(NewClutSize);
        std::memset(pNewClut, 0, size_t(NewClutSize));
        qbitmap_EncodeArray(T, pSrcPal, pNewClut, nSrcPal < nDst ? nSrcPal : nDst);
    }
    else
    {
        qcolor* pColors = new qcolor[n > 0 ? n : 1];
        if (S.bClut)
            qbitmap_ExpandIndexes(pSrc, S.BPP, pSrcPal, pColors, n);
        else
            qbitmap_DecodeArray(S, pSrc, pColors, n);

        if (!T.bClut)
            qbitmap_EncodeArray(T, pColors, pNew, n);
        else
        {
            const s32 nPal = T.BPP == 4 ? 16 : 256;
            // Only real A bits count. For a target with U bits alpha takes no part in choosing or
            // matching palette entries.
            const s32 bAlpha = T.Bits[QBM_A] > 0;
            qcolor Palette[256];
            // The quantiser reads pColors through module state, so the source is set before
            // Quantize and cleared straight after, ahead of the delete[] below.
            qbitmap_SetQuantizeSource(pColors, s32(n));
            Quantize(Palette, nPal, bAlpha);
            qbitmap_SetQuantizeSource(nullptr, 0);
            NewClutSize = nPal * T.BPC / 8;
            pNewClut = qbitmap_Alloc(NewClutSize);
            qbitmap_EncodeArray(T, Palette, pNewClut, nPal);
            // The map keeps a pointer to Palette, so that array must live until
            // qbitmap_FreeInverseColorMap. Pixels are matched against the colours as the quantiser
            // gave them, not as rounded by the target's encoding.
            qbitmap_BuildInverseColorMap(Palette, nPal, bAlpha);
            if (T.BPP == 4)
            {
                for (s64 i = 0; i < n; ++i)
                {
                    u8 Index = u8(qbitmap_LookupColor(pColors[i]) & 0xF);
                    pNew[i / 2] |= (i & 1) ? Index : u8(Index << 4);
                }
            }
            else
            {
                for (s64 i = 0; i < n; ++i)
                    pNew[i] = u8(qbitmap_LookupColor(pColors[i]));
            }
            qbitmap_FreeInverseColorMap();
        }
        delete[] pColors;
    }
    delete[] pSrcPal;

    // The old buffers go only now, after the last read from them, and only if the bitmap owns
    // them. A buffer converted in place is kept because m_pData still points to it.
    if ((m_Flags & QBM_FLAG_DATA_OWNED) && m_pData && !bInPlace)
        q_free(m_pData);
    if ((m_Flags & QBM_FLAG_CLUT_OWNED) && m_pClut)
        q_free(m_pClut);
    m_pData = pNew;
    // After an in-place conversion this can be smaller than the buffer really is.
    m_DataSize = s32(NewSize);
    // The new data has no mip table, so the count must drop to 0 or GetMipOffset would read pixels
    // as table entries.
    m_nMips = 0;
    m_Format = s8(Format);
    // The new pixels are linear rows whatever layout the old ones had.
    m_Flags = u16((m_Flags | QBM_FLAG_DATA_OWNED) & ~QBM_FLAG_TILED);
    // The palette always matches the new format: a palettised target owns a fresh one, any other
    // has none and loses the ownership flag, so a palette pointer is never freed twice.
    if (T.bClut)
    {
        m_pClut = pNewClut;
        m_ClutSize = NewClutSize;
        m_Flags |= QBM_FLAG_CLUT_OWNED;
    }
    else
    {
        m_pClut = nullptr;
        m_ClutSize = 0;
        m_Flags &= ~QBM_FLAG_CLUT_OWNED;
    }
}

//==============================================================================
// MakeAlpha
//==============================================================================

void qbitmap::MakeAlpha()
{
    // Replaces alpha by the average of red, green and blue. Formats with neither A nor U bits have
    // no room for it and are left alone.
    if (m_Format < 1 || m_Format > QBM_FMT_LAST_CONVERTIBLE)
        return;
    const qbitmap_format& F0 = qbitmap_GetFormat(m_Format);
    if (F0.Bits[QBM_A] <= 0 && F0.Bits[QBM_U] <= 0)
        return;
    // A format with U bits becomes its alpha twin, the row before it.
    if (F0.Bits[QBM_A] <= 0)
        m_Format = s8(m_Format - 1);
    // Read again because m_Format may have changed just above; the A shift, loss and mask must
    // come from the new row.
    const qbitmap_format& F = qbitmap_GetFormat(m_Format);

    u8* p;
    s64 n;
    if (F.bClut)
    {
        // For palettised formats the entries are rewritten and the pixel indexes stay as they are.
        // Without a palette n is 0 and neither loop runs.
        p = m_pClut;
        n = p ? m_ClutSize / (F.BPC / 8) : 0;
    }
    else
    {
        // Covers level 0 only; further mip levels keep the alpha they had.
        p = m_pData + GetMipOffset(0);
        n = s64(m_Height) * m_PW;
    }
    const u32 RGBMask = u32(F.Mask[QBM_R]) | u32(F.Mask[QBM_G]) | u32(F.Mask[QBM_B]);
    if (F.BPC == 32)
    {
        for (s64 i = 0; i < n; ++i, p += 4)
        {
            u32 v = u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
            u32 r = (v & u32(F.Mask[QBM_R])) >> F.Shift[QBM_R];
            u32 g = (v & u32(F.Mask[QBM_G])) >> F.Shift[QBM_G];
            u32 b = (v & u32(F.Mask[QBM_B])) >> F.Shift[QBM_B];
            // Adding 1 before dividing by 3 rounds to nearest: a sum of 10 gives 3, a sum of 11
            // gives 4. The largest sum, 765, gives 255, so the value fits its 8 bits without a
            // mask. RGBMask removes the old alpha first.
            v = (v & RGBMask) | ((r + g + b + 1) / 3) << F.Shift[QBM_A];
            p[0] = u8(v);
            p[1] = u8(v >> 8);
            p[2] = u8(v >> 16);
            p[3] = u8(v >> 24);
        }
    }
    else if (F.BPC == 16)
    {
        for (s64 i = 0; i < n; ++i, p += 2)
        {
            // The channels are widened to 8 bits first, so 5-bit and 6-bit fields are averaged on
            // one scale. The result is then cut to the alpha field; with a Loss of 7 the bit is
            // set from an average of 128 up.
            qcolor C = qbitmap_DecodeColor(F, p);
            u32 v = u32(p[0]) | u32(p[1]) << 8;
            u32 a = ((u32(C.R) + C.G + C.B + 1) / 3) >> F.Loss[QBM_A];
            v = (v & RGBMask) | ((a << F.Shift[QBM_A]) & u32(F.Mask[QBM_A]));
            p[0] = u8(v);
            p[1] = u8(v >> 8);
        }
    }
}

//==============================================================================
// BuildMips
//==============================================================================

namespace
{
// Sums over a block of level-0 pixels: all channels for the box filter,
// opaque and transparent colour groups for the alpha-test filter.
struct mip_sums
{
    u64 Sum[4] = {};
    u64 O[3] = {}, T[3] = {};
    u64 nOpaque = 0, nClear = 0;
    void Add(const qcolor& C)
    {
        Sum[0] += C.R, Sum[1] += C.G, Sum[2] += C.B, Sum[3] += C.A;
        // Each pixel joins exactly one group, so nOpaque + nClear is the number of pixels in the
        // block.
        if (C.A >= 128)
            O[0] += C.R, O[1] += C.G, O[2] += C.B, ++nOpaque;
        else
            T[0] += C.R, T[1] += C.G, T[2] += C.B, ++nClear;
    }
    // Merges the sums of a smaller block. Nothing has been divided yet, so no rounding error
    // builds up from level to level.
    void Add(const mip_sums& o)
    {
        for (s32 c = 0; c < 4; ++c)
            Sum[c] += o.Sum[c];
        for (s32 c = 0; c < 3; ++c)
            O[c] += o.O[c], T[c] += o.T[c];
        nOpaque += o.nOpaque, nClear += o.nClear;
    }
};

// Rounds up to a multiple of 32: 32 stays 32, 33 becomes 64.
s32 BitmapRound32(s64 v)
{
    return s32((v + 31) & ~s64(31));
}

// Writes colours of one level as stored values or palette indexes.
void BitmapStoreLevel(const qbitmap_format& F, const qcolor* pColors, s32 w, s32 h, u8* pDst)
{
    // For palettised formats the inverse colour map must already be built from the bitmap's
    // palette, since the indexes come from qbitmap_LookupColor.
    const s64 n = s64(w) * h;
    if (!F.bClut)
    {
        qbitmap_EncodeArray(F, pColors, pDst, n);
        return;
    }
    if (F.BPP == 4)
    {
        // Rows of w pixels addressed as (w * 4 * y) / 8 + x / 2.
        for (s32 y = 0; y < h; ++y)
            for (s32 x = 0; x < w; ++x)
            {
                u8* p = pDst + (s64(w) * 4 * y) / 8 + x / 2;
                u8 Index = u8(qbitmap_LookupColor(pColors[s64(y) * w + x]) & 0xF);
                if ((x & 1) == 0)
                    *p = u8((*p & 0x0F) | Index << 4);
                else
                    *p = u8((*p & 0xF0) | Index);
            }
        return;
    }
    for (s64 i = 0; i < n; ++i)
        pDst[i] = u8(qbitmap_LookupColor(pColors[i]));
}
} // namespace

// Rebuilds the data as a mip table followed by level 0 and up to Levels smaller copies. The number
// of levels is limited first, then the layout is fixed, level 0 is copied and decoded, each level
// is filtered and stored, and the table is written. The old data is replaced only at the end.
void qbitmap::BuildMips(s32 Levels, s32 bForceAlphaTest)
{
    if (m_Width < 9 || m_Height < 9)
        return;
    if (m_Format < 1 || m_Format > QBM_FMT_LAST_CONVERTIBLE)
        return;
    const qbitmap_format& F = qbitmap_GetFormat(m_Format);
    const s32 W = m_Width, H = m_Height;

    // A level is made only from a parent at least 18 pixels each way.
    {
        // For a 64 x 64 picture the parents 64 and 32 pass and 16 does not, so a request for 5
        // levels becomes 2.
        s32 w = W, h = H;
        for (s32 i = 1; i <= Levels; ++i)
        {
            if (w < 18 || h < 18)
            {
                Levels = i - 1;
                break;
            }
            w /= 2;
            h /= 2;
        }
        if (Levels < 0)
            Levels = 0;
        // The layout arrays below hold 17 entries, level 0 plus 16.
        if (Levels > 16)
            Levels = 16;
    }

    // Whole bytes: an odd pixel count at 4 bits ends in a half byte.
    const s64 Level0Bytes = (s64(W) * F.BPP * H + 7) / 8;
    // With no level to make, existing mips are removed: level 0 is copied out from behind the
    // table into a buffer of its own. A bitmap without mips stays as it is.
    if (Levels == 0)
    {
        if (m_nMips > 0)
        {
            u8* pNew = qbitmap_Alloc(Level0Bytes);
            std::memcpy(pNew, m_pData + GetMipOffset(0), size_t(Level0Bytes));
            if ((m_Flags & QBM_FLAG_DATA_OWNED) && m_pData)
                q_free(m_pData);
            m_pData = pNew;
            m_DataSize = s32(Level0Bytes);
            m_Flags = u16((m_Flags | QBM_FLAG_DATA_OWNED) & ~QBM_FLAG_TILED);
            m_nMips = 0;
            m_PW = s16(W);
        }
        return;
    }

    // Layout: each level on a 32-byte boundary after the table.
    s32 Offsets[17] = {};
    s32 Widths[17] = {}, Heights[17] = {};
    s64 Sizes[17] = {};
    // The table has 8 bytes per level, level 0 included, rounded as in MipTableSize: two extra
    // levels need 24 bytes, so level 0 starts at 32.
    Offsets[0] = BitmapRound32((Levels + 1) * 8);
    Widths[0] = W;
    Heights[0] = H;
    Sizes[0] = Level0Bytes;
    // For 64 x 64 at 32 bits with two levels the sizes are 16384, 4096 and 1024 bytes and the
    // offsets 32, 16416 and 20512, which makes 21536 bytes in all.
    for (s32 i = 1; i <= Levels; ++i)
    {
        Widths[i] = Widths[i - 1] / 2;
        Heights[i] = Heights[i - 1] / 2;
        Sizes[i] = (s64(Widths[i]) * F.BPP * Heights[i] + 7) / 8;
        Offsets[i] = BitmapRound32(Offsets[i - 1] + Sizes[i - 1]);
    }
    const s64 NewSize = Offsets[Levels] + Sizes[Levels];
    u8* pNew = qbitmap_Alloc(NewSize);
    if (!pNew)
        return;
    // Also clears the gaps between levels, so the saved bytes do not depend on what the memory
    // held before.
    std::memset(pNew, 0, size_t(NewSize));

    // Palette entries are decoded by index below, so the swizzled order is undone here and
    // restored at the very end.
    const bool bWasSwizzled = (m_Flags & QBM_FLAG_CLUT_SWIZZLED) != 0;
    UnswizzlePalette();
    UnswapNibbles();

    // Level 0 into place, rows of the level width.
    const u8* pSrc0 = m_pData + GetMipOffset(0);
    // Without mips a source row can be wider than the picture (m_PW). The copy drops that padding,
    // because the levels are stored with rows of exactly their own width.
    const s64 SrcRow = (m_nMips > 0 ? W : m_PW);
    if (SrcRow == W)
        std::memcpy(pNew + Offsets[0], pSrc0, size_t(Level0Bytes));
    else if (F.BPP == 4)
    {
        for (s32 y = 0; y < H; ++y)
            for (s32 x = 0; x < W; ++x)
            {
                const u8 b = pSrc0[(SrcRow * 4 * y) / 8 + x / 2];
                const u8 Index = (x & 1) ? (b & 0xF) : (b >> 4);
                u8* p = pNew + Offsets[0] + (s64(W) * 4 * y) / 8 + x / 2;
                *p = (x & 1) ? u8((*p & 0xF0) | Index) : u8((*p & 0x0F) | Index << 4);
            }
    }
    else
        for (s32 y = 0; y < H; ++y)
            std::memcpy(pNew + Offsets[0] + s64(W) * F.BPP / 8 * y, pSrc0 + SrcRow * F.BPP / 8 * y,
                        size_t(s64(W) * F.BPP / 8));

    // Level 0 as colours.
    const s64 n0 = s64(W) * H;
    qcolor* pColors = new qcolor[n0];
    qcolor Palette[256];
    if (F.bClut)
    {
        const s32 nPal = 1 << F.BPP;
        // The palette must hold all 16 or 256 entries of the format. It is not rebuilt for the
        // smaller levels: their averaged colours are matched to the entries that exist, through
        // the map built here.
        qbitmap_DecodeArray(F, m_pClut, Palette, nPal);
        qbitmap_ExpandIndexes(pNew + Offsets[0], F.BPP, Palette, pColors, n0);
        qbitmap_BuildInverseColorMap(Palette, nPal, F.Bits[QBM_A] > 0);
    }
    else
        qbitmap_DecodeArray(F, pNew + Offsets[0], pColors, n0);

    // Alpha test: every alpha 0 or 255 and at least one not 255.
    bool bAlphaTest = false;
    {
        bool bAllBinary = true, bAnyClear = false;
        for (s64 i = 0; i < n0; ++i)
        {
            u8 a = pColors[i].A;
            if (a != 0 && a != 255)
                bAllBinary = false;
            if (a != 255)
                bAnyClear = true;
        }
        // A fully opaque picture does not count as alpha-tested and gets the box filter.
        bAlphaTest = bAllBinary && bAnyClear;
    }
    const bool bUseAlphaFilter = bAlphaTest || bForceAlphaTest;

    // Block sums of each level come from the four blocks below it, so the
    // sums (and the averages) equal those taken over level 0 directly.
    qcolor* pLevel = new qcolor[n0 / 4 + 1];
    // Null while level 1 is made, which therefore sums the level-0 colours directly.
    mip_sums* pPrev = nullptr;
    s32 PrevW = W;
    for (s32 i = 1; i <= Levels; ++i)
    {
        const s32 w = Widths[i], h = Heights[i];
        mip_sums* pCur = new mip_sums[size_t(w) * h];
        for (s32 y = 0; y < h; ++y)
            for (s32 x = 0; x < w; ++x)
            {
                mip_sums& S = pCur[s64(y) * w + x];
                S = mip_sums();
                for (s32 k = 0; k < 4; ++k)
                {
                    // k runs through the 2 x 2 block: (0,0), (1,0), (0,1), (1,1). Sizes are halved
                    // rounding down, so the last column or row of an odd-sized parent is not used:
                    // width 19 gives 9 pixels, read from columns 0 to 17.
                    const s32 sx = 2 * x + (k & 1), sy = 2 * y + (k >> 1);
                    if (pPrev)
                        S.Add(pPrev[s64(sy) * PrevW + sx]);
                    else
                        S.Add(pColors[s64(sy) * W + sx]);
                }
                qcolor Out;
                if (bUseAlphaFilter)
                {
                    // The larger group decides, and a tie counts as opaque. Only that group's
                    // colours are averaged, so hidden colours of transparent pixels do not bleed
                    // into visible edges. The chosen group has at least half the block's pixels,
                    // so the divisor is never 0.
                    if (S.nOpaque >= S.nClear)
                        Out = qcolor(u8(S.O[0] / S.nOpaque), u8(S.O[1] / S.nOpaque), u8(S.O[2] / S.nOpaque), 255);
                    else
                        Out = qcolor(u8(S.T[0] / S.nClear), u8(S.T[1] / S.nClear), u8(S.T[2] / S.nClear), 0);
                }
                else
                {
                    // Average of the block, rounded.
                    const s32 Sh = 2 * i - 1;
                    Out = qcolor(u8(((S.Sum[0] >> Sh) + 1) >> 1), u8(((S.Sum[1] >> Sh) + 1) >> 1),
                                 u8(((S.Sum[2] >> Sh) + 1) >> 1), u8(((S.Sum[3] >> Sh) + 1) >> 1));
                }
                pLevel[s64(y) * w + x] = Out;
            }
        BitmapStoreLevel(F, pLevel, w, h, pNew + Offsets[i]);
        // The sums of the level above are no longer needed; those just made feed the next pass.
        delete[] pPrev;
        pPrev = pCur;
        PrevW = w;
    }
    delete[] pPrev;
    delete[] pLevel;
    delete[] pColors;
    if (F.bClut)
        qbitmap_FreeInverseColorMap();

    // Each entry holds a 4-byte offset from the start of the data, then 2 bytes each of width and
    // height, low byte first.
    for (s32 i = 0; i <= Levels; ++i)
    {
        u8* e = pNew + i * 8;
        e[0] = u8(Offsets[i]);
        e[1] = u8(Offsets[i] >> 8);
        e[2] = u8(Offsets[i] >> 16);
        e[3] = u8(Offsets[i] >> 24);
        e[4] = u8(Widths[i]);
        e[5] = u8(Widths[i] >> 8);
        e[6] = u8(Heights[i]);
        e[7] = u8(Heights[i] >> 8);
    }
    // Has to wait until here, since level 0 was copied from the old data.
    if ((m_Flags & QBM_FLAG_DATA_OWNED) && m_pData)
        q_free(m_pData);
    m_pData = pNew;
    m_DataSize = s32(NewSize);
    m_Flags = u16((m_Flags | QBM_FLAG_DATA_OWNED) & ~QBM_FLAG_TILED);
    // Level 0 is not counted, although it has its own entry in the table.
    m_nMips = s8(Levels);
    m_PW = s16(W);
    if (bWasSwizzled)
        SwizzlePalette();
}
