// WAV reading and writing: "RIFF" size "WAVE", then chunks ("fmt " with tag 1,
// channels, rate, byte rate, block alignment, bits; "data"), little-endian,
// each chunk padded to an even size. A program writing to a pipe cannot know
// the data size and puts 0x7FFFF000 or 0xFFFFFFFF there: such a data chunk
// runs to the end of the file.
#include "tool_wav.h"

#include <cstdio>
#include <cstring>

#include "q_reader.h"
#include "tool_log.h"

namespace
{
// Converts between the bytes of a WAV file and a tool_wav. For reading, the whole file is loaded
// and tool_WavParse walks its chunks; the fmt chunk has to come before the data, because its bit
// depth and channel count decide how the data is cut into samples, and the first data chunk ends
// the walk. For writing, tool_WavImage builds the complete image in memory with the little-endian
// helpers here, and tool_WavWrite stores it with a single write.
void wav_Put32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; i++)
        v.push_back((uint8_t)(x >> (8 * i)));
}
void wav_Put16(std::vector<uint8_t>& v, uint16_t x)
{
    v.push_back((uint8_t)x);
    v.push_back((uint8_t)(x >> 8));
}
// "24-bit PCM, 6 channels, 48000 Hz": what a refused format is, in words.
std::string wav_DescribeFormat(uint32_t Tag, uint32_t SubTag, int Channels, int Rate, int Bits)
{
    const uint32_t Kind = Tag == 0xFFFE ? SubTag : Tag; // extensible: the sub-format's first word
    std::string Name;
    switch (Kind)
    {
    case 1: Name = std::to_string(Bits) + "-bit PCM"; break;
    case 3: Name = std::to_string(Bits) + "-bit float"; break;
    case 2: Name = "Microsoft ADPCM"; break;
    case 6: Name = "A-law"; break;
    case 7: Name = "mu-law"; break;
    case 0x11: Name = "IMA ADPCM"; break;
    case 0x55: Name = "MP3"; break;
    default: Name = "format tag " + std::to_string(Kind); break;
    }
    return Name + ", " + std::to_string(Channels) + (Channels == 1 ? " channel, " : " channels, ") +
           std::to_string(Rate) + " Hz";
}

constexpr uint32_t WAV_PIPE_SIZE_A = 0x7FFFF000u;
constexpr uint32_t WAV_PIPE_SIZE_B = 0xFFFFFFFFu;
} // namespace

bool tool_WavParse(const std::vector<uint8_t>& Bytes, tool_wav& Wav, std::string& Error)
{
    qreader R(Bytes.data(), Bytes.size());
    uint8_t Tag[4];
    R.ReadBytes(Tag, 4);
    // The RIFF size is read only to step over it; the chunk walk is bounded by the real byte count
    // instead.
    R.ReadU32();
    uint8_t Wave[4];
    R.ReadBytes(Wave, 4);
    if (R.Failed() || std::memcmp(Tag, "RIFF", 4) || std::memcmp(Wave, "WAVE", 4))
    {
        Error = "not a RIFF WAVE file";
        return false;
    }
    int Bits = 0;
    bool bFormat = false;
    // Fewer than 8 bytes cannot hold an id and a size, so a short tail ends the walk as "no data
    // chunk".
    while (R.Has(8))
    {
        uint8_t Id[4];
        R.ReadBytes(Id, 4);
        uint32_t Size = R.ReadU32();
        // The placeholder counts only when that many bytes are not there; a file that really holds
        // them keeps its stated size.
        if (!std::memcmp(Id, "data", 4) && (Size == WAV_PIPE_SIZE_A || Size == WAV_PIPE_SIZE_B) && !R.Has(Size))
            Size = (uint32_t)R.Remaining();
        if (!R.Has(Size))
        {
            Error = "chunk runs past the end of the file";
            return false;
        }
        // C covers this chunk alone, so reads from it cannot run into the next one. R has to stand
        // behind the body afterwards, as nothing else here steps over it.
        qreader C = R.Sub(Size);
        // The pad byte is not counted in Size: a chunk of 5 bytes takes up 6.
        if (Size & 1)
            R.Skip(1);
        if (!std::memcmp(Id, "fmt ", 4))
        {
            const uint16_t FormatTag = C.ReadU16();
            Wav.Channels = C.ReadU16();
            Wav.Rate = (int)C.ReadU32();
            C.ReadU32();
            C.ReadU16();
            Bits = C.ReadU16();
            // The extensible form names its real format in a sub-format GUID
            // whose first word is the tag.
            uint32_t SubTag = 0;
            // After the 16 common bytes come 8 of extension size, valid bits and channel mask,
            // then the GUID's first word: 10 bytes in all.
            if (FormatTag == 0xFFFE && C.Has(10))
            {
                C.Skip(8);
                SubTag = C.ReadU16();
            }
            const bool bPcm = FormatTag == 1 || (FormatTag == 0xFFFE && SubTag == 1);
            // These limits also protect the divisions in the data branch, where Bits / 8 and
            // Channels must not be 0. A rate above 0x7FFFFFFF turns negative in the cast and is
            // refused too.
            if (C.Failed() || !bPcm || (Bits != 16 && Bits != 8) || Wav.Channels < 1 || Wav.Channels > 2 ||
                Wav.Rate <= 0)
            {
                Error = "the WAV is " + wav_DescribeFormat(FormatTag, SubTag, Wav.Channels, Wav.Rate, Bits) +
                        "; only 8- or 16-bit PCM of 1 or 2 channels is read";
                return false;
            }
            bFormat = true;
        }
        else if (!std::memcmp(Id, "data", 4))
        {
            if (!bFormat)
            {
                Error = "data chunk before the fmt chunk";
                return false;
            }
            Wav.Samples.clear();
            const size_t Width = Bits / 8;
            // Rounds down to whole frames: 11 bytes of 16-bit stereo give 5 samples, then 2
            // frames, so 4 samples are read and 3 bytes left.
            const size_t Count = Size / Width / Wav.Channels * Wav.Channels;
            Wav.Samples.reserve(Count);
            // 8-bit samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
            // becomes 32512.
            for (size_t i = 0; i < Count; i++)
                Wav.Samples.push_back(Bits == 16 ? C.ReadS16() : (int16_t)((C.ReadU8() - 128) << 8));
            return true;
        }
    }
    Error = "no data chunk";
    return false;
}

bool tool_WavRead(const char* pFileName, tool_wav& Wav, std::string& Error)
{
    std::string Why;
    std::vector<uint8_t> Bytes;
    if (!tool_ReadFileBytes(pFileName, Bytes, Why))
    {
        Error = std::string("'") + pFileName + "' " + Why;
        return false;
    }
    if (!tool_WavParse(Bytes, Wav, Error))
    {
        Error = std::string(pFileName) + ": " + Error;
        return false;
    }
    return true;
}

std::vector<uint8_t> tool_WavImage(const tool_wav& Wav)
{
    std::vector<uint8_t> v;
    const uint32_t DataBytes = (uint32_t)(Wav.Samples.size() * 2);
    v.insert(v.end(), {'R', 'I', 'F', 'F'});
    // The size leaves out the first 8 bytes: 4 for "WAVE", 24 for the fmt chunk and 8 for the data
    // header make 36. With 100 samples it is 236, in a file of 244 bytes.
    wav_Put32(v, 36 + DataBytes);
    v.insert(v.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    wav_Put32(v, 16);
    wav_Put16(v, 1);
    wav_Put16(v, (uint16_t)Wav.Channels);
    wav_Put32(v, (uint32_t)Wav.Rate);
    wav_Put32(v, (uint32_t)(Wav.Rate * Wav.Channels * 2));
    wav_Put16(v, (uint16_t)(Wav.Channels * 2));
    wav_Put16(v, 16);
    v.insert(v.end(), {'d', 'a', 't', 'a'});
    // Two bytes per sample keep this size even, so no pad byte is needed.
    wav_Put32(v, DataBytes);
    for (int16_t s : Wav.Samples)
        wav_Put16(v, (uint16_t)s);
    return v;
}

bool tool_WavWrite(const char* pFileName, const tool_wav& Wav, std::string& Error)
{
    const std::vector<uint8_t> Image = tool_WavImage(Wav);
    FILE* f = std::fopen(pFileName, "wb");
    if (!f || std::fwrite(Image.data(), 1, Image.size(), f) != Image.size())
    {
        if (f)
            std::fclose(f);
        Error = std::string("cannot write ") + pFileName;
        return false;
    }
    // Buffered bytes may reach the disk only on closing, so a write error can first show here.
    if (std::fclose(f) != 0)
    {
        Error = std::string("cannot write ") + pFileName;
        return false;
    }
    return true;
}
