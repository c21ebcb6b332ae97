// WAV files for the data tools and test fixtures: 16-bit PCM, mono or stereo,
// read and written whole.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct tool_wav
{
    int Channels = 1;
    int Rate = 22050;
    std::vector<int16_t> Samples; // interleaved frames
    size_t Frames() const { return Channels ? Samples.size() / (size_t)Channels : 0; }
};

// Reads a RIFF/WAVE file of 16-bit PCM (8-bit PCM is widened); other chunks
// are skipped. False with Error for anything else.
bool tool_WavRead(const char* pFileName, tool_wav& Wav, std::string& Error);
bool tool_WavParse(const std::vector<uint8_t>& Bytes, tool_wav& Wav, std::string& Error);
// The file image of a 16-bit PCM WAV.
std::vector<uint8_t> tool_WavImage(const tool_wav& Wav);
bool tool_WavWrite(const char* pFileName, const tool_wav& Wav, std::string& Error);
