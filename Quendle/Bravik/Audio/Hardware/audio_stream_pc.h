// Streams: up to 7 streamed sounds read from their package file through the
// I/O manager (priority 0) into the halves of their channels' 262,144-byte
// ring buffers while the other half plays. The main thread acquires streams
// (voice update); the periodic update thread services them under the hardware
// lock; read completions run on the I/O dispatcher thread.
#pragma once
#include <atomic>

#include "q_types.h"
#include "Quendle/Bravik/Audio/audio_package.h"
#include "Quendle/Bravik/IOManager/io_mgr.h"

struct audio_channel;
struct io_fs_file;

enum
{
    AUDIO_MAX_STREAMS = 7,
    AUDIO_STREAM_READ_MONO = 36864,   // 1,024 ADPCM blocks: one half of a ring
    AUDIO_STREAM_READ_STEREO = 73728, // both channels' halves
    AUDIO_STREAM_READ_FORMAT2 = 16384,
    AUDIO_STREAM_READ_BUFFERS = 2,
    AUDIO_STREAM_HALF_SAMPLES = 65536,
    AUDIO_STREAM_PCM_HALF = 131072, // bytes of 16-bit data that fill one half
};

// Stream types.
enum
{
    STREAM_FREE = 0,
    STREAM_MONO = 1,
    STREAM_STEREO = 2,
};

struct audio_stream
{
    s32 Type;
    s32 Format;
    audio_sample Samples[2];                       // the channels play from these copies
    u8 RecordBytes[2][AUDIO_PKG_STREAM_RECORD_BYTES]; // first 86 bytes of each file record
    s32 Done;
    s32 Index;
    io_request* pRequest;
    io_fs_file* pFile;
    u32 DataOffset;
    u32 DataSize;
    u32 BytesRead;
    std::atomic<s32> ReadsDecoded;
    audio_channel* pChannel0;
    audio_channel* pChannel1;
    u32 ReadSize;
    s32 DestinationHalf;
    std::atomic<s32> ReadDone;
    s32 ReleaseAsked;
    s32 StartAsked;
    u32 ReadLength; // bytes of the read in flight (the last may be short)
    s32 ReadBuffer; // read buffer of the read in flight
    s32 bWarmRead;  // the read in flight is the warm read
    s32 GoodReads;  // reads that arrived intact
    s32 bFailed;    // a read failed: the data ends after GoodReads halves
};

// AcquireStream answers besides a stream.
#define AUDIO_STREAM_BUSY ((audio_stream*)(intptr_t)-1)

class audio_stream_mgr
{
public:
    void Init();
    void Kill();
    // A stream, AUDIO_STREAM_BUSY (try again next frame) or NULL (none).
    audio_stream* AcquireStream(u32 FileOffset, u32 Size, audio_channel* pChannel0, audio_channel* pChannel1);
    void Release(audio_stream* pStream) { pStream->ReleaseAsked = 1; }
    void Start(audio_stream* pStream) { pStream->StartAsked = 1; }
    s32 WarmStream(audio_stream* pStream);
    s32 ReadStream(audio_stream* pStream);
    // The service (periodic update thread, under the hardware lock).
    void Service();
    audio_stream* GetStream(s32 i) { return &m_Streams[i]; }
    // Waits up to MaxMs for every queued read to be decoded (its completion
    // has run to the end); false if some are still out then.
    bool WaitForReads(s32 MaxMs);
    void SetDebugDisplay(s32 bOn) { m_bDebug = bOn; }
    void DebugDisplay(f32 AudioClock);

private:
    s32 QueueRead(audio_stream* pStream, s32 bWarm);
    void ServiceChannels(audio_stream* pStream);
    static void Completion(io_request* pRequest);
    void Decode(audio_stream* pStream, bool bFailed);

    audio_stream m_Streams[AUDIO_MAX_STREAMS] = {};
    u8* m_pReadBuffers[AUDIO_STREAM_READ_BUFFERS] = {};
    s32 m_ReadIndex = 0;
    std::atomic<s32> m_ReadsOut{0}; // reads queued whose completion has not yet returned
    s32 m_bDebug = 0;
    s32 m_bInit = 0;
};

extern audio_stream_mgr g_AudioStreamMgr;
