// Audio package writer. Parts are written in the order the reader expects:
// signature, header, string table, music, amplitude and marker blocks,
// identifiers, descriptor offsets, descriptor words, the three index tables,
// hot records, cold records, then the sample data (hot data first, in record
// order, then cold data).
#include "audiopkg_writer.h"

#include "tool_fields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "Quendle/Bravik/Audio/audio_adpcm.h"
#include "tool_wav.h"

namespace
{
// Appends one byte. The other put helpers build on the same idea: values go out one byte at a
// time, low byte first, so the image is little-endian whatever the host's byte order is.
void apw_Put8(std::vector<uint8_t>& v, uint8_t x) { v.push_back(x); }
void apw_Put16(std::vector<uint8_t>& v, uint16_t x)
{
    v.push_back((uint8_t)x);
    v.push_back((uint8_t)(x >> 8));
}
void apw_Put32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; i++)
        v.push_back((uint8_t)(x >> (8 * i)));
}
// Stores the bit pattern of the float, not a converted number; the copy through memcpy avoids the
// undefined behaviour of reading a float through an integer pointer.
void apw_PutF(std::vector<uint8_t>& v, float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    apw_Put32(v, u);
}
// Overwrites four bytes already in the buffer, low byte first. The caller must have written a
// placeholder there, since At + 3 has to lie inside v and nothing checks it.
void apw_Patch32(std::vector<uint8_t>& v, size_t At, uint32_t x)
{
    for (int i = 0; i < 4; i++)
        v[At + i] = (uint8_t)(x >> (8 * i));
}

// Node header words: word 0, tag, optional parameter block (size, flags,
// values as a byte stream, padded to a whole word).
void apw_NodeHeader(std::vector<uint16_t>& W, uint16_t Word0, uint16_t Tag, const audiopkg_params& P)
{
    // Bit 13 (0x2000) tells that a parameter block follows. It is free for this because the kind
    // sits in bits 14 and 15 and an entry's index takes at most the low 13 bits.
    W.push_back((uint16_t)(Word0 | (P.Flags ? 0x2000 : 0)));
    W.push_back(Tag);
    if (!P.Flags)
        return;
    // The order of values follows the bit numbers and the widths are fixed by them: bits 0 to 7
    // take two bytes each, bits 8 to 15 one byte each. The flags are thus the only key to which
    // value is where.
    std::vector<uint8_t> Bytes;
    for (int Bit = 0; Bit < 8; Bit++)
        if (P.Flags & (1u << Bit))
            apw_Put16(Bytes, P.Values[Bit]);
    for (int Bit = 8; Bit < 16; Bit++)
        if (P.Flags & (1u << Bit))
            apw_Put8(Bytes, (uint8_t)P.Values[Bit]);
    // Words can hold only an even number of bytes, so an odd count of one-byte values gets a zero
    // at the end.
    if (Bytes.size() & 1)
        Bytes.push_back(0);
    // The size is in bytes and counts itself and the flags word. Flags 0x0101, for example, give 2
    // + 1 value bytes, padded to 4, so the size is 8 and the block takes four words.
    W.push_back((uint16_t)(4 + Bytes.size()));
    W.push_back(P.Flags);
    for (size_t i = 0; i < Bytes.size(); i += 2)
        W.push_back((uint16_t)(Bytes[i] | (Bytes[i + 1] << 8)));
}

// Folds ASCII a to z only and leaves other bytes alone, so the result does not depend on the
// locale.
std::string apw_Upper(const std::string& s)
{
    std::string u = s;
    for (char& c : u)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 'a' + 'A');
    return u;
}
} // namespace

// Builds the whole image in memory: first the checks and the variable-size parts into buffers of
// their own, then header, parts, records and data in file order. The header needs the sizes of
// parts that come after it, hence the buffers. On failure Error holds the message, and Image must
// not be used, as the last size check comes after it is filled. pLayout, when given, is set on
// success only.
bool audiopkg_Build(const audiopkg_package& P, std::vector<uint8_t>& Image, std::string& Error,
                    audiopkg_layout* pLayout)
{
    Image.clear();
    audiopkg_layout L;
    // The comma operator in these returns assigns the message first and then yields false.
    if (P.Identifiers.empty())
        return Error = "a package needs at least one identifier", false;
    if (P.Descriptors.empty() || P.Descriptors.size() > 5000)
        return Error = "a package needs 1 to 5000 descriptors", false;
    // The fields of a record take 40 bytes and the rest is zero filled. The lower limit also
    // guarantees that the resize to the record size in PutRecords grows the image and cannot cut
    // off fields.
    if (P.RecordSize < 86)
        return Error = "record size below 86 bytes", false;

    // Identifiers: upper case, sorted by name bytes.
    std::vector<std::pair<std::string, int>> Ids;
    // Names are folded to upper case before the sort, since both the order and the duplicate test
    // depend on it: "Door" and "DOOR" count as one name, and '_' sorts after the upper-case
    // letters but before the lower-case ones.
    for (const auto& Id : P.Identifiers)
    {
        if (Id.first.empty() || Id.first.size() > 127)
            return Error = "identifier names are 1 to 127 characters", false;
        if (Id.second < 0 || (size_t)Id.second >= P.Descriptors.size())
            return Error = "identifier " + Id.first + " names a missing descriptor", false;
        Ids.emplace_back(apw_Upper(Id.first), Id.second);
    }
    std::sort(Ids.begin(), Ids.end());
    // After the sort equal names are neighbours, so comparing each with the one before finds every
    // duplicate, including two that name the same descriptor.
    for (size_t i = 1; i < Ids.size(); i++)
        if (Ids[i].first == Ids[i - 1].first)
            return Error = "identifier " + Ids[i].first + " given twice", false;
    std::vector<uint8_t> Strings;
    std::vector<uint16_t> NameAt;
    for (const auto& Id : Ids)
    {
        // Only the start of a name has to fit in 16 bits. The last name may therefore begin at or
        // below 65535 and run past it.
        if (Strings.size() > 0xFFFF)
            return Error = "string table beyond 64 KiB", false;
        NameAt.push_back((uint16_t)Strings.size());
        Strings.insert(Strings.end(), Id.first.begin(), Id.first.end());
        Strings.push_back(0);
    }

    // Descriptor words.
    const size_t Limits[4] = {P.Hot.size(), P.Type1IndexCount, P.Cold.size(), P.Descriptors.size()};
    std::vector<uint16_t> Words;
    for (size_t d = 0; d < P.Descriptors.size(); d++)
    {
        const audiopkg_descriptor& D = P.Descriptors[d];
        const std::string Where = "descriptor " + std::to_string(d);
        if (D.Kind < 0 || D.Kind > 3)
            return Error = Where + ": unknown kind", false;
        const size_t n = D.Entries.size();
        // A single node (kind 0) has no count word, so it must have exactly one entry. A layered
        // node (kind 1) has no such test and may be empty.
        if (D.Kind == 0 && n != 1)
            return Error = Where + ": a single node has one entry", false;
        // The limit of 64 matches the four 16-bit mask words written for a random node, which hold
        // 64 bits.
        if (D.Kind == 2 && (n < 1 || n > 64))
            return Error = Where + ": a random node has 1 to 64 entries", false;
        if (D.Kind == 3 && n < 1)
            return Error = Where + ": a weighted node needs entries", false;
        // The index shares its word with the kind and the parameter bit, so 0x1FFF is the highest
        // that fits, even when the list itself is longer.
        for (const audiopkg_element& E : D.Entries)
            if (E.Kind < 0 || E.Kind > 3 || E.Index < 0 || E.Index > 0x1FFF || (size_t)E.Index >= Limits[E.Kind])
                return Error = Where + ": an entry names a missing sound or descriptor", false;
        // Taken before the node's first word is pushed. The offset is in bytes and counts from the
        // start of the descriptor words, not of the image: a node that begins at word 5 gets 10.
        L.DescriptorOffsets.push_back((uint32_t)(Words.size() * 2));
        apw_NodeHeader(Words, (uint16_t)(D.Kind << 14), D.Tag, D.Params);
        if (D.Kind != 0)
            Words.push_back((uint16_t)n);
        if (D.Kind == 2)
            for (int i = 0; i < 4; i++)
                Words.push_back(D.RandomMask[i]);
        // Thresholds of a weighted node stand together ahead of all its entries, while the delays
        // of a layered node are written one before each entry. The two loops must stay separate to
        // keep that layout.
        if (D.Kind == 3)
            for (const audiopkg_element& E : D.Entries)
                Words.push_back(E.Threshold);
        for (const audiopkg_element& E : D.Entries)
        {
            if (D.Kind == 1)
                Words.push_back(E.Delay);
            // Entries use the same header form as nodes, with the index added. Cold sound 5
            // without parameters becomes (2 << 14) | 5 = 0x8005, followed by its tag.
            apw_NodeHeader(Words, (uint16_t)((E.Kind << 14) | E.Index), E.Tag, E.Params);
        }
    }

    // Records, amplitude and marker blocks, data.
    std::vector<uint8_t> Amplitude, Markers;
    // A sample together with the byte offsets of its amplitude and marker data within their
    // blocks, or -1 where it has none. The pointer refers into the caller's package, which must
    // stay unchanged while the image is built.
    struct record_ref
    {
        const audiopkg_sample* p;
        int32_t AmpAt, MarkAt;
    };
    std::vector<record_ref> HotRecs, ColdRecs;
    std::vector<uint16_t> HotIndex, ColdIndex;
    // Flattens the sounds of one list into a run of records and notes the number of the first
    // record of each. Hot and cold lists get separate record numbers but share the amplitude and
    // marker blocks, so the cold offsets continue after the hot ones.
    auto Collect = [&](const std::vector<audiopkg_sound>& Sounds, std::vector<record_ref>& Recs,
                       std::vector<uint16_t>& Index) -> bool {
        for (const audiopkg_sound& S : Sounds)
        {
            Index.push_back((uint16_t)Recs.size());
            for (const audiopkg_sample& R : S.Records)
            {
                record_ref Ref = {&R, -1, -1};
                if (R.bAmplitude)
                {
                    // The offset points at the reserved byte, not at the first amplitude value.
                    Ref.AmpAt = (int32_t)Amplitude.size();
                    Amplitude.push_back(0); // reserved byte before the track
                    Amplitude.insert(Amplitude.end(), R.Amplitude.begin(), R.Amplitude.end());
                }
                if (R.bMarkers)
                {
                    Ref.MarkAt = (int32_t)Markers.size();
                    // Each marker list starts with its count. A sample flagged as having markers
                    // but with an empty list still writes a count of 0 and gets a real offset
                    // rather than -1.
                    apw_Put32(Markers, (uint32_t)R.Markers.size());
                    for (uint32_t m : R.Markers)
                        apw_Put32(Markers, m);
                }
                Recs.push_back(Ref);
            }
            // Tested after every sound, before the next start or the closing total is stored, so
            // no record number is cut down to 16 bits.
            if (Recs.size() > 0xFFFF)
                return false;
        }
        // One extra element closes the table, so the records of sound i run from Index[i] up to,
        // but not including, Index[i + 1]. Sounds with 2 and 1 records give 0, 2, 3.
        Index.push_back((uint16_t)Recs.size());
        return true;
    };
    if (!Collect(P.Hot, HotRecs, HotIndex) || !Collect(P.Cold, ColdRecs, ColdIndex))
        return Error = "more than 65535 records", false;

    std::vector<uint8_t> Music;
    if (P.bMusic)
    {
        // The field is 32 bytes and was zero filled, so a name of at most 31 bytes keeps a
        // terminating zero.
        if (P.MusicName.size() > 31)
            return Error = "music name longer than 31 characters", false;
        Music.assign(32, 0);
        std::memcpy(Music.data(), P.MusicName.data(), P.MusicName.size());
        for (const audiopkg_music_track& T : P.MusicTracks)
        {
            // A track takes 32 bytes with its value in the first, which leaves 31 for the name and
            // its terminating zero, one less than for the music name.
            if (T.Name.size() > 30)
                return Error = "music track name longer than 30 characters", false;
            std::vector<uint8_t> Rec(32, 0);
            Rec[0] = T.Value;
            std::memcpy(Rec.data() + 1, T.Name.data(), T.Name.size());
            Music.insert(Music.end(), Rec.begin(), Rec.end());
        }
    }

    // Hot data comes first in the sample data, so this sum is also the distance from the start of
    // the data to the first cold sample.
    uint32_t HotDataSize = 0;
    for (const record_ref& R : HotRecs)
        HotDataSize += (uint32_t)R.p->Data.size();

    // Signature and header.
    std::vector<uint8_t>& v = Image;
    // The signature takes 64 bytes, zero filled, with the version text at 0 and the platform text
    // at 16. The header words follow directly, so adding, dropping or reordering one of the puts
    // below shifts every later field.
    v.assign(64, 0);
    std::memcpy(v.data(), "v1.6", 4);
    std::memcpy(v.data() + 16, "Windows", 7);
    apw_Put32(v, 0);
    apw_Put32(v, HotDataSize);
    apw_Put32(v, 0);
    apw_Put32(v, 0);
    apw_PutF(v, P.PitchBase);
    apw_PutF(v, P.PitchVariance);
    apw_PutF(v, P.VolumeBase);
    apw_PutF(v, P.VolumeVariance);
    apw_Put32(v, 0);
    apw_Put32(v, 0);
    apw_PutF(v, P.DuckFactor);
    apw_Put32(v, (uint32_t)P.UserValue);
    apw_PutF(v, P.Pan);
    apw_Put32(v, (uint32_t)P.Priority);
    apw_PutF(v, P.EffectSendBase);
    apw_PutF(v, P.NearBase);
    apw_PutF(v, P.FarBase);
    apw_Put32(v, (uint32_t)P.Rolloff);
    apw_PutF(v, P.PanNearBase);
    apw_PutF(v, P.PanFarBase);
    for (int i = 0; i < 4; i++)
        apw_PutF(v, P.Gains[i]);
    // Counts and sizes of the parts, in a fixed order. Descriptors, identifiers, records and
    // sounds are counted in elements; words, strings, amplitude, markers and music are given in
    // bytes, hence the doubling of the word count.
    apw_Put32(v, (uint32_t)P.Descriptors.size());
    apw_Put32(v, (uint32_t)Ids.size());
    apw_Put32(v, (uint32_t)(Words.size() * 2));
    apw_Put32(v, (uint32_t)Strings.size());
    apw_Put32(v, (uint32_t)Amplitude.size());
    apw_Put32(v, (uint32_t)Markers.size());
    apw_Put32(v, (uint32_t)Music.size());
    apw_Put32(v, (uint32_t)HotRecs.size());
    // Stands between the hot and cold record counts: type1 sounds have an index count but no
    // records in the packages built here.
    apw_Put32(v, 0);
    apw_Put32(v, (uint32_t)ColdRecs.size());
    apw_Put32(v, (uint32_t)P.Hot.size());
    apw_Put32(v, P.Type1IndexCount);
    apw_Put32(v, (uint32_t)P.Cold.size());
    apw_Put32(v, 0);
    apw_Put32(v, 0);
    apw_Put32(v, 0);
    // Written three times with one value, because hot and cold records are laid out with the same
    // size.
    apw_Put32(v, P.RecordSize);
    apw_Put32(v, P.RecordSize);
    apw_Put32(v, P.RecordSize);

    // Each position is taken just before its part is appended, so it is an offset from the start
    // of the image. An empty part gets the same position as the one after it.
    L.StringsAt = (uint32_t)v.size();
    v.insert(v.end(), Strings.begin(), Strings.end());
    L.MusicAt = (uint32_t)v.size();
    v.insert(v.end(), Music.begin(), Music.end());
    L.AmplitudeAt = (uint32_t)v.size();
    v.insert(v.end(), Amplitude.begin(), Amplitude.end());
    L.MarkersAt = (uint32_t)v.size();
    v.insert(v.end(), Markers.begin(), Markers.end());
    L.IdentifiersAt = (uint32_t)v.size();
    // Eight bytes for each identifier: name offset in the string table, descriptor index and a
    // zero word. The loop follows the sorted order, in which NameAt was also filled, so both share
    // the index i.
    for (size_t i = 0; i < Ids.size(); i++)
    {
        apw_Put16(v, NameAt[i]);
        apw_Put16(v, (uint16_t)Ids[i].second);
        apw_Put32(v, 0);
    }
    L.OffsetsAt = (uint32_t)v.size();
    for (uint32_t o : L.DescriptorOffsets)
        apw_Put32(v, o);
    L.DescriptorsAt = (uint32_t)v.size();
    for (uint16_t w : Words)
        apw_Put16(v, w);
    L.HotIndexAt = (uint32_t)v.size();
    // Collect leaves a closing 0 even for an empty list. The test keeps that lone element out, so
    // a list without sounds writes no table at all.
    if (!P.Hot.empty())
        for (uint16_t e : HotIndex)
            apw_Put16(v, e);
    L.Type1IndexAt = (uint32_t)v.size();
    // A table of count + 1 zeros, in the same form as the other two, so each type1 index covers an
    // empty range of records. A count of 0 writes nothing.
    for (uint32_t i = 0; P.Type1IndexCount && i <= P.Type1IndexCount; i++)
        apw_Put16(v, 0);
    L.ColdIndexAt = (uint32_t)v.size();
    if (!P.Cold.empty())
        for (uint16_t e : ColdIndex)
            apw_Put16(v, e);

    // Records now, data offsets patched once the data's place is known.
    std::vector<size_t> HotAt, ColdAt;
    // Appends one record for each sample and notes where it starts, so that PutData can fill in
    // the data offset afterwards. The offsets in At run parallel to Recs.
    auto PutRecords = [&](const std::vector<record_ref>& Recs, std::vector<size_t>& At) {
        for (const record_ref& R : Recs)
        {
            At.push_back(v.size());
            apw_Put32(v, 0);
            apw_Put32(v, 0); // data offset, patched below
            apw_Put32(v, (uint32_t)R.p->Data.size());
            // A missing amplitude or marker block is stored as -1, that is 0xFFFFFFFF, because 0
            // is a valid offset.
            apw_Put32(v, (uint32_t)R.AmpAt);
            apw_Put32(v, (uint32_t)R.MarkAt);
            apw_Put32(v, R.p->Format);
            apw_Put32(v, R.p->NSamples);
            apw_Put32(v, R.p->Rate);
            apw_Put32(v, 0);
            apw_Put32(v, (uint32_t)R.p->Loop);
            v.resize(At.back() + P.RecordSize, 0);
        }
    };
    L.HotRecordsAt = (uint32_t)v.size();
    PutRecords(HotRecs, HotAt);
    L.ColdRecordsAt = (uint32_t)v.size();
    PutRecords(ColdRecs, ColdAt);
    L.DataAt = (uint32_t)v.size();
    // Must run after both record lists are written, as only then is the end of the records known.
    // The patched word is the second of the record, at + 4, and holds an offset from the start of
    // the image. Samples follow each other without padding.
    auto PutData = [&](const std::vector<record_ref>& Recs, const std::vector<size_t>& At) {
        for (size_t i = 0; i < Recs.size(); i++)
        {
            apw_Patch32(v, At[i] + 4, (uint32_t)v.size());
            v.insert(v.end(), Recs[i].p->Data.begin(), Recs[i].p->Data.end());
        }
    };
    PutData(HotRecs, HotAt);
    PutData(ColdRecs, ColdAt);
    if (v.size() > 0x7FFFFFFF)
        return Error = "package larger than 2 GiB", false;
    if (pLayout)
        *pLayout = L;
    return true;
}

// Builds before opening the file, so a package that fails its checks leaves an existing file
// untouched. A failed write can leave a partial one.
bool audiopkg_Write(const char* pFileName, const audiopkg_package& Package, std::string& Error)
{
    std::vector<uint8_t> Image;
    if (!audiopkg_Build(Package, Image, Error))
        return false;
    FILE* f = std::fopen(pFileName, "wb");
    bool bOk = f && std::fwrite(Image.data(), 1, Image.size(), f) == Image.size();
    // Buffered bytes may reach the disk only at the close, so its failure counts as a failed write
    // even when fwrite took everything.
    if (f && std::fclose(f) != 0)
        bOk = false;
    if (!bOk)
        Error = std::string("cannot write ") + pFileName;
    return bOk;
}

// Splits the interleaved wave into one mono record for each channel, so a stereo sound has two
// records of equal rate and length. Mode matters for ADPCM only. Loop, amplitude and markers are
// left for the caller to set. After a failure Sound may hold the channels done so far.
bool audiopkg_MakeSound(const tool_wav& Wav, bool bAdpcm, int Mode, audiopkg_sound& Sound, std::string& Error)
{
    Sound.Records.clear();
    if (Wav.Channels < 1 || Wav.Channels > 2 || Wav.Rate <= 0)
        return Error = "sounds are mono or stereo with a positive rate", false;
    const size_t Frames = Wav.Frames();
    for (int ch = 0; ch < Wav.Channels; ch++)
    {
        audiopkg_sample S;
        S.Rate = (uint32_t)Wav.Rate;
        // Keeps the true length, without the padding that ADPCM adds below; the decoder uses it to
        // cut the padding off again.
        S.NSamples = (uint32_t)Frames;
        std::vector<int16_t> Mono(Frames);
        for (size_t i = 0; i < Frames; i++)
            Mono[i] = Wav.Samples[i * Wav.Channels + ch];
        if (!bAdpcm)
        {
            S.Format = 1;
            for (int16_t x : Mono)
                apw_Put16(S.Data, (uint16_t)x);
        }
        else
        {
            S.Format = 0;
            // ADPCM works in blocks of 64 samples, stored in 36 bytes each. A sound of 100 frames
            // rounds up to 2 blocks, 128 samples and 72 bytes.
            const size_t Blocks = (Frames + 63) / 64;
            // Fills the last block by repeating the final sample, which avoids the jump that zeros
            // would make. The last sample is read before resize runs.
            Mono.resize(Blocks * 64, Frames ? Mono[Frames - 1] : 0);
            S.Data.resize(Blocks * 36);
            adpcm_codec Codec;
            if (!Codec.Setup(adpcm_MakeFormat(1, Wav.Rate), Mode) ||
                !Codec.Convert(Mono.data(), S.Data.data(), (s32)Blocks))
                return Error = "ADPCM encoding failed", false;
        }
        Sound.Records.push_back(std::move(S));
    }
    return true;
}

// Turns the stored data of one record back into NSamples 16-bit samples. Format 0 is ADPCM; 1 and
// 2 are both read as little-endian 16-bit samples; higher values fail. Data too short for NSamples
// fails as well, and after a failed block Out may hold partial output.
bool audiopkg_DecodeSample(uint32_t Format, const uint8_t* pData, uint32_t DataSize, uint32_t NSamples,
                           std::vector<int16_t>& Out)
{
    Out.clear();
    if (Format == 0)
    {
        // An incomplete block at the end is ignored. 72 bytes give 2 blocks, enough for up to 128
        // samples; asking for 129 fails.
        const uint32_t Blocks = DataSize / 36;
        if ((uint64_t)Blocks * 64 < NSamples)
            return false;
        Out.resize((size_t)Blocks * 64);
        for (uint32_t b = 0; b < Blocks; b++)
            if (!adpcm_DecodeMonoBlock(pData + (size_t)b * 36, Out.data() + (size_t)b * 64))
                return false;
        Out.resize(NSamples);
        return true;
    }
    if (Format > 2 || (uint64_t)NSamples * 2 > DataSize)
        return false;
    Out.resize(NSamples);
    for (uint32_t i = 0; i < NSamples; i++)
        Out[i] = (int16_t)(uint16_t)(pData[2 * i] | (pData[2 * i + 1] << 8));
    return true;
}

namespace
{
// The position in the table is the parameter's flag bit, so the order is part of the format: the
// first eight are stored as 16-bit values, the last eight as bytes.
const char* const s_ApwParamNames[16] = {"pitch",    "pitch_variance", "volume",      "volume_variance",
                                         "param10",  "param20",        "duck_factor", "user_value",
                                         "pan",      "priority",       "effect_send", "near",
                                         "far",      "rolloff",        "pan_near",    "pan_far"};
} // namespace

const char* audiopkg_ParamName(int Bit) { return Bit >= 0 && Bit < 16 ? s_ApwParamNames[Bit] : "?"; }

// Scales a parameter to its stored integer, rounds to nearest and clamps to the width of its bit,
// so values out of range saturate instead of wrapping. A pitch of 1.0 gives 16383.75, stored as
// 16384; a near of 20 gives 510, stored as 255.
uint16_t audiopkg_ParamValue(int Bit, double Value)
{
    double Raw;
    switch (Bit)
    {
    case 0: Raw = Value * 16383.75; break;
    // User value, priority and rolloff are plain numbers and are rounded but not scaled.
    case 7: case 9: case 13: Raw = Value; break;
    case 8: Raw = Value * 127.0; break;
    case 10: Raw = Value * 255.0; break;
    case 11: case 12: case 14: case 15: Raw = Value * 25.5; break;
    default: Raw = Value * 65535.0; break;
    }
    const double Max = Bit < 8 ? 65535.0 : 255.0;
    Raw = std::floor(Raw + 0.5);
    return (uint16_t)(Raw < 0 ? 0 : (Raw > Max ? Max : Raw));
}

namespace
{
// A missing or null object leaves P as it is. An unknown name is an error rather than skipped, so
// a misspelt parameter does not get lost.
bool apw_ParamsFromJson(const nlohmann::ordered_json& J, audiopkg_params& P, std::string& Error)
{
    if (J.is_null())
        return true;
    if (!J.is_object())
        return Error = "\"params\" must be an object", false;
    for (auto it = J.begin(); it != J.end(); ++it)
    {
        int Bit = -1;
        for (int b = 0; b < 16; b++)
            if (it.key() == s_ApwParamNames[b])
                Bit = b;
        if (Bit < 0 || !it.value().is_number())
            return Error = "unknown or non-numeric parameter \"" + it.key() + "\"", false;
        P.Set(Bit, audiopkg_ParamValue(Bit, it.value().get<double>()));
    }
    return true;
}

// The type of Default decides what the value is converted to, so callers pass 440.0 or (uint16_t)0
// on purpose, and std::string rather than a literal. A missing or null key gives the default; a
// value of the wrong type throws, which audiopkg_FromJson catches.
template <class T> T apw_Get(const nlohmann::ordered_json& J, const char* pKey, T Default)
{
    auto it = J.find(pKey);
    if (it == J.end() || it->is_null())
        return Default;
    return it->get<T>();
}
} // namespace

// Fills P from JSON. Scalars not given keep the value P already has, and lists are appended to, so
// P should come in fresh. Ranges, duplicate identifiers and entry indexes are left to
// audiopkg_Build. After a failure P may be partly filled.
bool audiopkg_FromJson(const nlohmann::ordered_json& J, const std::string& BaseDir, audiopkg_package& P,
                       std::string& Error)
{
    try
    {
        if (!J.is_object())
            return Error = "the package must be a JSON object", false;
        const nlohmann::ordered_json D = J.value("defaults", nlohmann::ordered_json::object());
        P.PitchBase = apw_Get(D, "pitch_base", P.PitchBase);
        P.PitchVariance = apw_Get(D, "pitch_variance", P.PitchVariance);
        P.VolumeBase = apw_Get(D, "volume_base", P.VolumeBase);
        P.VolumeVariance = apw_Get(D, "volume_variance", P.VolumeVariance);
        P.DuckFactor = apw_Get(D, "duck_factor", P.DuckFactor);
        P.UserValue = apw_Get(D, "user_value", P.UserValue);
        P.Pan = apw_Get(D, "pan", P.Pan);
        P.Priority = apw_Get(D, "priority", P.Priority);
        P.EffectSendBase = apw_Get(D, "effect_send_base", P.EffectSendBase);
        P.NearBase = apw_Get(D, "near_base", P.NearBase);
        P.FarBase = apw_Get(D, "far_base", P.FarBase);
        P.Rolloff = apw_Get(D, "rolloff", P.Rolloff);
        P.PanNearBase = apw_Get(D, "pan_near_base", P.PanNearBase);
        P.PanFarBase = apw_Get(D, "pan_far_base", P.PanFarBase);
        P.RecordSize = apw_Get(J, "record_size", P.RecordSize);
        P.Type1IndexCount = apw_Get(J, "type1_count", P.Type1IndexCount);
        if (J.contains("gains"))
        {
            const std::vector<float> Gains = J.at("gains").get<std::vector<float>>();
            if (Gains.size() != 4)
                return Error = "\"gains\" holds four numbers", false;
            std::copy(Gains.begin(), Gains.end(), P.Gains);
        }

        // The form "audiopkg dump --json" prints: hot and streamed sounds by
        // their sample records with the data as stored (entries name them by
        // kind and index).
        const char* const s_Formats[3] = {"adpcm", "pcm16", "raw"};
        // Kind takes 0 and 2 to match the entry kinds for hot and cold. These sounds are added
        // before the named ones, so their indexes from a dump stay valid and named sounds are
        // numbered after them.
        for (int Kind = 0; Kind <= 2; Kind += 2)
            for (const auto& JS : J.value(Kind ? "cold" : "hot", nlohmann::ordered_json::array()))
            {
                audiopkg_sound Sound;
                for (const auto& JR : JS.at("records"))
                {
                    audiopkg_sample R;
                    const std::string Format = JR.at("format").get<std::string>();
                    // 3 stands for "no match" and is caught just after the loop.
                    R.Format = 3;
                    for (uint32_t f = 0; f < 3; f++)
                        if (Format == s_Formats[f])
                            R.Format = f;
                    if (R.Format > 2)
                        return Error = "record format \"" + Format + "\" (adpcm, pcm16 or raw)", false;
                    R.NSamples = JR.at("samples").get<uint32_t>();
                    R.Rate = JR.at("rate").get<uint32_t>();
                    R.Loop = apw_Get(JR, "loop", 0);
                    if (!tool_HexDecode(JR.at("data").get<std::string>(), R.Data))
                        return Error = "record \"data\" must be hex digits", false;
                    if (JR.contains("amplitude"))
                    {
                        R.bAmplitude = true;
                        R.Amplitude = JR.at("amplitude").get<std::vector<uint8_t>>();
                    }
                    if (JR.contains("markers"))
                    {
                        R.bMarkers = true;
                        R.Markers = JR.at("markers").get<std::vector<uint32_t>>();
                    }
                    Sound.Records.push_back(std::move(R));
                }
                (Kind ? P.Cold : P.Hot).push_back(std::move(Sound));
            }

        // Sounds by name: hot ones and streamed ones are numbered separately.
        std::vector<std::pair<std::string, std::pair<int, int>>> Names; // name -> (kind, index)
        for (const auto& S : J.value("sounds", nlohmann::ordered_json::array()))
        {
            const std::string Name = S.at("name").get<std::string>();
            tool_wav Wav;
            if (S.contains("wav"))
            {
                std::string Path = S.at("wav").get<std::string>();
                // Relative paths are taken from BaseDir; one with a leading '/' is used as it is.
                if (!Path.empty() && Path[0] != '/' && !BaseDir.empty())
                    Path = BaseDir + "/" + Path;
                if (!tool_WavRead(Path.c_str(), Wav, Error))
                    return false;
            }
            else if (S.contains("tone"))
            {
                // A generated sine: {"frequency", "seconds", "rate", "channels", "amplitude"}.
                const auto& T = S.at("tone");
                Wav.Rate = apw_Get(T, "rate", 22050);
                Wav.Channels = apw_Get(T, "channels", 1);
                const double Hz = apw_Get(T, "frequency", 440.0);
                const double Level = apw_Get(T, "amplitude", 0.5);
                const size_t Frames = (size_t)(apw_Get(T, "seconds", 0.1) * Wav.Rate);
                if (Wav.Rate <= 0 || Wav.Channels < 1 || Wav.Channels > 2 || Frames > 100000000)
                    return Error = "sound " + Name + ": bad tone", false;
                for (size_t i = 0; i < Frames; i++)
                    for (int ch = 0; ch < Wav.Channels; ch++)
                        Wav.Samples.push_back(
                            (int16_t)std::lrint(32767.0 * Level * std::sin(2.0 * std::numbers::pi * Hz * (ch + 1) * i / Wav.Rate)));
            }
            else
                return Error = "sound " + Name + " needs \"wav\" or \"tone\"", false;
            const std::string Format = apw_Get(S, "format", std::string("adpcm"));
            if (Format != "adpcm" && Format != "pcm")
                return Error = "sound " + Name + ": format is \"adpcm\" or \"pcm\"", false;
            audiopkg_sound Sound;
            if (!audiopkg_MakeSound(Wav, Format == "adpcm", apw_Get(S, "encode", 3), Sound, Error))
                return Error = "sound " + Name + ": " + Error, false;
            // Every channel's record gets the same loop value, amplitude track and markers.
            for (audiopkg_sample& R : Sound.Records)
            {
                R.Loop = apw_Get(S, "loop", 0);
                if (S.contains("amplitude"))
                {
                    R.bAmplitude = true;
                    R.Amplitude = S.at("amplitude").get<std::vector<uint8_t>>();
                }
                if (S.contains("markers"))
                {
                    R.bMarkers = true;
                    R.Markers = S.at("markers").get<std::vector<uint32_t>>();
                }
            }
            const bool bStream = apw_Get(S, "stream", false);
            std::vector<audiopkg_sound>& List = bStream ? P.Cold : P.Hot;
            // The index is the list size before the push, so it is the place the sound is about to
            // take. Moving this below the push would make every name point one too far.
            Names.push_back({Name, {bStream ? 2 : 0, (int)List.size()}});
            List.push_back(std::move(Sound));
        }

        for (const auto& JD : J.at("descriptors"))
        {
            audiopkg_descriptor Desc;
            const std::string Kind = apw_Get(JD, "kind", std::string("single"));
            const char* const Kinds[4] = {"single", "layered", "random", "weighted"};
            Desc.Kind = -1;
            for (int k = 0; k < 4; k++)
                if (Kind == Kinds[k])
                    Desc.Kind = k;
            if (Desc.Kind < 0)
                return Error = "unknown descriptor kind \"" + Kind + "\"", false;
            Desc.Tag = apw_Get(JD, "tag", (uint16_t)0);
            if (!apw_ParamsFromJson(JD.value("params", nlohmann::ordered_json()), Desc.Params, Error))
                return false;
            if (JD.contains("mask"))
            {
                const uint64_t Mask = JD.at("mask").get<uint64_t>();
                // The lowest 16 bits go into the first mask word, so bit 20 of the mask becomes
                // bit 4 of the second word.
                for (int i = 0; i < 4; i++)
                    Desc.RandomMask[i] = (uint16_t)(Mask >> (16 * i));
            }
            for (const auto& JE : JD.at("entries"))
            {
                audiopkg_element E;
                if (JE.contains("sound"))
                {
                    const std::string Name = JE.at("sound").get<std::string>();
                    // The first match wins when two sounds share a name. Sounds given by records
                    // have no name and are reached by kind and index.
                    auto it = std::find_if(Names.begin(), Names.end(), [&](const auto& n) { return n.first == Name; });
                    if (it == Names.end())
                        return Error = "unknown sound \"" + Name + "\"", false;
                    E.Kind = it->second.first;
                    E.Index = it->second.second;
                }
                else if (JE.contains("descriptor"))
                {
                    E.Kind = 3;
                    E.Index = JE.at("descriptor").get<int>();
                }
                else if (JE.contains("type1"))
                {
                    E.Kind = 1;
                    E.Index = JE.at("type1").get<int>();
                }
                else if (JE.contains("kind") && JE.contains("index"))
                {
                    const std::string K = JE.at("kind").get<std::string>();
                    const char* const Kinds[4] = {"hot", "type1", "cold", "descriptor"};
                    E.Kind = -1;
                    for (int k = 0; k < 4; k++)
                        if (K == Kinds[k])
                            E.Kind = k;
                    if (E.Kind < 0)
                        return Error = "unknown entry kind \"" + K + "\"", false;
                    E.Index = JE.at("index").get<int>();
                }
                else
                    return Error = "an entry needs \"sound\", \"descriptor\", \"type1\" or \"kind\" and \"index\"",
                           false;
                E.Tag = apw_Get(JE, "tag", (uint16_t)0);
                const double Delay = apw_Get(JE, "delay", 0.0);
                // 100 maps to 65535, the highest value that fits, and anything outside 0 to 100 is
                // clamped. A delay of 1 gives 655.35, stored as 655.
                E.Delay = (uint16_t)std::min(65535.0, std::max(0.0, std::floor(Delay * 655.35 + 0.5)));
                // Defaults to the highest 16-bit value. It reaches the image only for weighted
                // nodes, as the delay does only for layered ones.
                E.Threshold = apw_Get(JE, "threshold", (uint16_t)65535);
                if (!apw_ParamsFromJson(JE.value("params", nlohmann::ordered_json()), E.Params, Error))
                    return false;
                Desc.Entries.push_back(E);
            }
            P.Descriptors.push_back(std::move(Desc));
        }

        for (const auto& JI : J.at("identifiers"))
            P.Identifiers.push_back({JI.at("name").get<std::string>(), JI.at("descriptor").get<int>()});

        if (J.contains("music"))
        {
            const auto& M = J.at("music");
            P.bMusic = true;
            P.MusicName = apw_Get(M, "name", std::string());
            for (const auto& T : M.value("tracks", nlohmann::ordered_json::array()))
                P.MusicTracks.push_back({apw_Get(T, "value", (uint8_t)0), apw_Get(T, "name", std::string())});
        }
    }
    catch (const nlohmann::json::exception& e)
    {
        Error = e.what();
        return false;
    }
    return true;
}
