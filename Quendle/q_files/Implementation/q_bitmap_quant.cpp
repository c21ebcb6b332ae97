// Colour quantiser: a histogram of 64 x 64 x 64 cells (6 bits per channel)
// split into boxes by least squared error; with alpha, the alpha values are
// first cut into ranges and each range gets its share of the palette.
// Module state: one quantisation at a time, main thread only.
#include <cstring>

#include "q_bitmap_local.h"

namespace
{
// The grid has 262144 cells, so with u32 counters the histogram takes 1 MiB; Quantize allocates it
// per call and frees it before returning.
const s32 QUANT_CELLS = 64 * 64 * 64;
const s32 QUANT_MAX_BOXES = 256;
const s32 QUANT_MAX_RANGES = 32;

// Borrowed, not copied: the caller's colours must stay alive and unchanged until Quantize has
// returned.
const qcolor* s_pQuantSource = nullptr;
s32 s_QuantSourceCount = 0;
u32* s_pQuantHist = nullptr;

// Sums are 64-bit: with a megapixel image the squared sums pass 32 bits.
struct quant_stats
{
    // n counts pixels, S2 sums the squared lengths of their cell coordinates and Sr, Sg and Sb sum
    // the coordinates, all in cell units of 0..63.
    s64 n = 0, S2 = 0, Sr = 0, Sg = 0, Sb = 0;
    void Add(const quant_stats& o) { n += o.n, S2 += o.S2, Sr += o.Sr, Sg += o.Sg, Sb += o.Sb; }
    void Sub(const quant_stats& o) { n -= o.n, S2 -= o.S2, Sr -= o.Sr, Sg -= o.Sg, Sb -= o.Sb; }
    // Sum of squared distances from the mean, taken from the sums alone. Two pixels at r = 10 and
    // r = 12 give S2 = 244 and Sr = 22, so 244 - 484 / 2 = 2. The fraction is cut off, so an error
    // below 1 counts as 0.
    s64 Error() const
    {
        if (n <= 0)
            return 0;
        double e = double(S2) - (double(Sr) * Sr + double(Sg) * Sg + double(Sb) * Sb) / double(n);
        return s64(e);
    }
};

// Lo and Hi are inclusive cell bounds per axis, in the order r, g, b. Priority is the box's error
// once it comes from a split.
struct quant_box
{
    s64 Priority;
    quant_stats St;
    s32 Lo[3], Hi[3];
};

inline u32 QuantCount(s32 r, s32 g, s32 b)
{
    return s_pQuantHist[r * 4096 + g * 64 + b];
}

// Shrinks the box to its non-empty cells and sums its statistics; the
// per-axis slab sums come along for the split search.
void QuantShrink(quant_box& Box, quant_stats Slabs[3][64])
{
    // Inverted start bounds, so the first non-empty cell sets both ends on every axis.
    s32 Lo[3] = {64, 64, 64}, Hi[3] = {-1, -1, -1};
    quant_stats Total;
    if (Slabs)
        for (s32 a = 0; a < 3; ++a)
            for (s32 i = 0; i < 64; ++i)
                Slabs[a][i] = quant_stats();
    for (s32 r = Box.Lo[0]; r <= Box.Hi[0]; ++r)
        for (s32 g = Box.Lo[1]; g <= Box.Hi[1]; ++g)
            for (s32 b = Box.Lo[2]; b <= Box.Hi[2]; ++b)
            {
                const u32 c = QuantCount(r, g, b);
                if (!c)
                    continue;
                quant_stats s;
                s.n = c;
                s.S2 = s64(c) * (r * r + g * g + b * b);
                s.Sr = s64(c) * r;
                s.Sg = s64(c) * g;
                s.Sb = s64(c) * b;
                Total.Add(s);
                const s32 p[3] = {r, g, b};
                for (s32 a = 0; a < 3; ++a)
                {
                    if (p[a] < Lo[a])
                        Lo[a] = p[a];
                    if (p[a] > Hi[a])
                        Hi[a] = p[a];
                    if (Slabs)
                        Slabs[a][p[a]].Add(s);
                }
            }
    Box.St = Total;
    // An empty box keeps its old bounds; copying the inverted ones would give it an impossible
    // extent.
    if (Total.n > 0)
        for (s32 a = 0; a < 3; ++a)
        {
            Box.Lo[a] = Lo[a];
            Box.Hi[a] = Hi[a];
        }
}

// Quantises the current histogram into up to k boxes; writes k entries and
// returns the number that hold pixels.
s32 QuantBoxes(qcolor* pOut, s32 k)
{
    // Static to keep the large arrays off the stack, which also means the function can't be
    // re-entered.
    static quant_box Boxes[QUANT_MAX_BOXES];
    static quant_stats Slabs[3][64];
    s32 nBoxes = 1;
    Boxes[0] = quant_box();
    for (s32 a = 0; a < 3; ++a)
    {
        Boxes[0].Lo[a] = 0;
        Boxes[0].Hi[a] = 63;
    }
    QuantShrink(Boxes[0], nullptr);
    // The error isn't computed for the first box; any non-zero value gets it past the priority
    // test below, and the single-cell test still stops a one-colour image.
    Boxes[0].Priority = 1;
    if (Boxes[0].St.n == 0)
        nBoxes = 0;

    while (nBoxes > 0 && nBoxes < k && nBoxes < QUANT_MAX_BOXES)
    {
        s32 Pick = 0;
        for (s32 i = 1; i < nBoxes; ++i)
            if (Boxes[i].Priority > Boxes[Pick].Priority)
                Pick = i;
        quant_box& Box = Boxes[Pick];
        // Pick has the largest error, so if it is 0 no other box is worth splitting either.
        if (Box.Priority == 0 ||
            (Box.Lo[0] == Box.Hi[0] && Box.Lo[1] == Box.Hi[1] && Box.Lo[2] == Box.Hi[2]))
            break;

        // The box is already shrunk, so its bounds and sums come out the same; this pass is for
        // the slab sums.
        QuantShrink(Box, Slabs);
        s64 BestTotal[3];
        s32 BestCut[3];
        for (s32 a = 0; a < 3; ++a)
        {
            BestTotal[a] = -1;
            BestCut[a] = -1;
            quant_stats Lower;
            // Slabs Lo..c go to the lower half. Stopping before Hi keeps both halves non-empty,
            // because a shrunk box has pixels in its first and last slab on each axis.
            for (s32 c = Box.Lo[a]; c < Box.Hi[a]; ++c)
            {
                Lower.Add(Slabs[a][c]);
                // Subtracting the lower sums from the box total gives the upper half without
                // another walk through the cells.
                quant_stats Upper = Box.St;
                Upper.Sub(Lower);
                const s64 Total = Lower.Error() + Upper.Error();
                if (BestCut[a] < 0 || Total < BestTotal[a])
                {
                    BestTotal[a] = Total;
                    BestCut[a] = c;
                }
            }
        }
        s32 Axis = -1;
        for (s32 a = 0; a < 3; ++a)
            if (BestCut[a] >= 0 && (Axis < 0 || BestTotal[a] < BestTotal[Axis]))
                Axis = a;
        if (Axis < 0)
            break;

        // Box refers to the array element, so the copy must be taken before its Hi is cut;
        // otherwise the upper half would lose its upper bound.
        quant_box Upper = Box;
        Upper.Lo[Axis] = BestCut[Axis] + 1;
        Box.Hi[Axis] = BestCut[Axis];
        QuantShrink(Box, nullptr);
        QuantShrink(Upper, nullptr);
        Box.Priority = Box.St.Error();
        Upper.Priority = Upper.St.Error();
        Boxes[nBoxes++] = Upper;
    }

    s32 nUsed = 0;
    for (s32 i = 0; i < k; ++i)
    {
        if (i < nBoxes && Boxes[i].St.n > 0)
        {
            const quant_stats& s = Boxes[i].St;
            // Mean cell times 4, rounded, brings 6 bits back to the 8-bit scale: two pixels in
            // cells 10 and 11 give (1 + 4 * 21) / 2 = 42. Cell 63 gives 252, the highest value a
            // channel can reach.
            pOut[i] = qcolor(u8((s.n / 2 + 4 * s.Sr) / s.n), u8((s.n / 2 + 4 * s.Sg) / s.n),
                             u8((s.n / 2 + 4 * s.Sb) / s.n), 255);
            ++nUsed;
        }
        else
            pOut[i] = qcolor(0, 255, 0, 255);
    }
    return nUsed;
}

// Counts just the pixels whose alpha lies in AlphaLo..AlphaHi, both inclusive. The clear is needed
// because one block serves all the ranges in turn. A colour of 255, 128, 3 falls in cell 63, 32,
// 0, index 260096.
void QuantFillHistogram(s32 AlphaLo, s32 AlphaHi)
{
    std::memset(s_pQuantHist, 0, size_t(QUANT_CELLS) * sizeof(u32));
    for (s32 i = 0; i < s_QuantSourceCount; ++i)
    {
        const qcolor& C = s_pQuantSource[i];
        if (C.A < AlphaLo || C.A > AlphaHi)
            continue;
        ++s_pQuantHist[(C.R >> 2) * 4096 + (C.G >> 2) * 64 + (C.B >> 2)];
    }
}

// Lo and Hi are inclusive alpha bounds. Used is how many boxes the range fills when offered the
// whole palette, Allot how many entries it is finally granted.
struct quant_range
{
    s32 Lo, Hi;
    s64 Error;
    s32 Mean;
    s64 Pixels;
    s32 Allot;
    s32 Used;
};

// Error is the sum of absolute distances from the truncated mean. Three pixels of alpha 0 and one
// of 255 give mean 63 and error 3 * 63 + 192 = 381. A range without pixels gets mean 255 and error
// 0, so it is never picked for a cut.
void QuantMeasureRange(quant_range& R, const s64 Counts[256])
{
    s64 Sum = 0, n = 0;
    for (s32 a = R.Lo; a <= R.Hi; ++a)
    {
        Sum += a * Counts[a];
        n += Counts[a];
    }
    R.Pixels = n;
    R.Mean = n ? s32(Sum / n) : 255;
    R.Error = 0;
    for (s32 a = R.Lo; a <= R.Hi; ++a)
        R.Error += (a > R.Mean ? a - R.Mean : R.Mean - a) * Counts[a];
}
} // namespace

void qbitmap_SetQuantizeSource(const qcolor* pColors, s32 Count)
{
    s_pQuantSource = pColors;
    s_QuantSourceCount = pColors ? Count : 0;
}

// Works on the colours last given to qbitmap_SetQuantizeSource. Returns how many leading entries
// hold real colours; the rest, up to Count, get the filler colour.
s32 qbitmap::Quantize(qcolor* pPalette, s32 Count, s32 bWithAlpha)
{
    if (Count <= 0)
        return 0;
    // Entries of the caller's array past the first 256 are left untouched.
    if (Count > QUANT_MAX_BOXES)
        Count = QUANT_MAX_BOXES;
    s_pQuantHist = static_cast<u32*>(q_malloc(QUANT_CELLS * s32(sizeof(u32))));
    s32 Result = 0;
    if (!bWithAlpha)
    {
        QuantFillHistogram(0, 255);
        Result = QuantBoxes(pPalette, Count);
    }
    else
    {
        s64 Counts[256] = {};
        for (s32 i = 0; i < s_QuantSourceCount; ++i)
            ++Counts[s_pQuantSource[i].A];
        quant_range Ranges[QUANT_MAX_RANGES];
        s32 nRanges = 1;
        Ranges[0] = quant_range{0, 255, 0, 0, 0, 0, 0};
        QuantMeasureRange(Ranges[0], Counts);
        // Capping at half the palette leaves at least two entries per range on average: 16 entries
        // allow 8 ranges, 256 allow 32. With Count 1 the loop doesn't run and the single full
        // range remains.
        const s32 MaxRanges = Count / 2 < QUANT_MAX_RANGES ? Count / 2 : QUANT_MAX_RANGES;
        while (nRanges < MaxRanges)
        {
            s32 Pick = 0;
            for (s32 i = 1; i < nRanges; ++i)
                if (Ranges[i].Error > Ranges[Pick].Error)
                    Pick = i;
            if (Ranges[Pick].Error == 0)
                break;
            quant_range& R = Ranges[Pick];
            s64 BestTotal = -1;
            s32 BestCut = -1;
            // c is the first alpha of the upper part, and ties keep the lowest cut. With just
            // alphas 100 and 200 present, c = 101 is the first to reach error 0, giving 0..100 and
            // 101..255.
            for (s32 c = R.Lo + 1; c <= R.Hi; ++c)
            {
                quant_range L = R, U = R;
                L.Hi = c - 1;
                U.Lo = c;
                QuantMeasureRange(L, Counts);
                QuantMeasureRange(U, Counts);
                if (BestCut < 0 || L.Error + U.Error < BestTotal)
                {
                    BestTotal = L.Error + U.Error;
                    BestCut = c;
                }
            }
            if (BestCut < 0)
                break;
            quant_range Upper = R;
            Upper.Lo = BestCut;
            R.Hi = BestCut - 1;
            QuantMeasureRange(R, Counts);
            QuantMeasureRange(Upper, Counts);
            Ranges[nRanges++] = Upper;
        }

        // Each range's own palette, and how many boxes hold pixels.
        static qcolor Scratch[QUANT_MAX_RANGES][QUANT_MAX_BOXES];
        s64 AllPixels = 0;
        for (s32 i = 0; i < nRanges; ++i)
            AllPixels += Ranges[i].Pixels;
        for (s32 i = 0; i < nRanges; ++i)
        {
            QuantFillHistogram(Ranges[i].Lo, Ranges[i].Hi);
            Ranges[i].Used = QuantBoxes(Scratch[i], Count);
            // Share by pixel count, rounded down: 3000 of 4000 pixels with Count 256 give 192. It
            // is then held between 1 and what the range can use.
            s64 a = AllPixels ? s64(Count) * Ranges[i].Pixels / AllPixels : 0;
            if (a > Ranges[i].Used)
                a = Ranges[i].Used;
            if (a < 1)
                a = 1;
            Ranges[i].Allot = s32(a);
        }
        auto Sum = [&]() {
            s32 s = 0;
            for (s32 i = 0; i < nRanges; ++i)
                s += Ranges[i].Allot;
            return s;
        };
        // The minimum of 1 can overshoot: Count 16 with 998, 1 and 1 pixels may give 15 + 1 + 1 =
        // 17, and the largest gives one back. With at least two entries per range on average, the
        // largest never drops to 0 here.
        while (Sum() > Count)
        {
            s32 Pick = 0;
            for (s32 i = 1; i < nRanges; ++i)
                if (Ranges[i].Allot > Ranges[Pick].Allot)
                    Pick = i;
            --Ranges[Pick].Allot;
        }
        // Rounding down leaves entries over. Each goes to the range with the largest unmet part of
        // its need, in thousandths: Used 10 with Allot 5 scores 500 and beats Used 100 with Allot
        // 75 at 250. Ties go to the later range.
        while (Sum() != Count)
        {
            s32 Pick = -1;
            s64 BestV = -1;
            for (s32 i = 0; i < nRanges; ++i)
            {
                const quant_range& R = Ranges[i];
                if (R.Used <= 0)
                    continue;
                const s64 v = s64(R.Used - R.Allot) * 1000 / R.Used;
                if (v >= 0 && v >= BestV)
                {
                    BestV = v;
                    Pick = i;
                }
            }
            // No range can take more, so the sum may stay below Count.
            if (Pick < 0)
                break;
            ++Ranges[Pick].Allot;
        }

        s32 Out = 0;
        for (s32 i = 0; i < nRanges && Out < Count; ++i)
        {
            quant_range& R = Ranges[i];
            qcolor Own[QUANT_MAX_BOXES];
            const qcolor* pFrom = Scratch[i];
            s32 n = R.Used;
            // The scratch palette was built for the whole Count and fits only if all its boxes
            // were granted; otherwise the range is quantised again for its actual allotment.
            if (R.Allot != R.Used)
            {
                QuantFillHistogram(R.Lo, R.Hi);
                n = QuantBoxes(Own, R.Allot);
                pFrom = Own;
            }
            for (s32 j = 0; j < n && Out < Count; ++j)
            {
                // The boxes with pixels fill the first n slots.
                pPalette[Out] = pFrom[j];
                // QuantBoxes writes alpha 255; the range's mean replaces it.
                pPalette[Out].A = u8(R.Mean);
                ++Out;
            }
        }
        // Taken before the padding, so filler entries aren't counted.
        Result = Out;
        for (; Out < Count; ++Out)
            pPalette[Out] = qcolor(0, 255, 0, 255);
    }
    q_free(s_pQuantHist);
    s_pQuantHist = nullptr;
    return Result;
}
