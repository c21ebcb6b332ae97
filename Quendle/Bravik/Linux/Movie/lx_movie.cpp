// Movies through FFmpeg. The file is read through the base library's file
// layer (a custom I/O context), so archives and root confinement apply. One
// demuxer feeds two consumers: the main thread pulls video packets for
// mov_DoFrame, the service thread pulls audio packets to keep the mixer ring
// about a second ahead of its play cursor; packets of the other kind read on
// the way are queued (video) or decoded into the PCM backlog (audio). A lock
// per movie serialises the two. The picture clock is the monotonic clock (or
// the one set with mov_SetClock), started by the first frame together with the sound; each picture is due at
// its time stamp (its number at the nominal rate when it has none). Sound
// plays in stereo when the track has two channels or more (more are mixed
// down to two), a mono track plays centred.
#include "Quendle/Bravik/Linux/Movie/lx_movie.h"

#include "Quendle/Bravik/Linux/Import/lx_ffmpeg_local.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <deque>
#include <mutex>
#include <new>
#include <vector>

#include "Quendle/Bravik/Linux/Audio/lx_mixer.h"
#include "q_debug.h"
#include "q_file.h"

namespace
{
typedef std::chrono::steady_clock movx_clock;

constexpr s32 MOVX_IO_BYTES = 32768;
constexpr u32 MOVX_RING_SECONDS = 2; // the mixer ring holds two seconds
constexpr u32 MOVX_AHEAD_SECONDS = 1; // and is kept one second ahead
// What a sound card plays: a track outside is refused before its decoder or
// the resampler sees it (an absurd rate would have the resampler build
// filters of gigabytes).
constexpr s32 MOVX_MIN_SAMPLE_RATE = 8000;
constexpr s32 MOVX_MAX_SAMPLE_RATE = 192000;
constexpr s32 MOVX_MAX_CHANNELS = 8;
constexpr size_t MOVX_MAX_QUEUED_VIDEO = 512;           // audio reading never queues more

mov_sound_open_fn s_MovSoundOpen = nullptr;
void* s_pMovSoundDevice = nullptr;
u32 s_MovTrackCount = 0;
u32 s_MovTrack = 0;
mov_alloc_fn s_MovAlloc = nullptr;
mov_free_fn s_MovFree = nullptr;
mov_clock_fn s_MovClock = nullptr;
} // namespace

struct mov_stream
{
    std::mutex Lock;
    Q_FILE* pFile = nullptr;
    AVIOContext* pIO = nullptr;
    AVFormatContext* pFormat = nullptr;
    AVPacket* pPacket = nullptr;
    bool bEOF = false;

    s32 VideoIndex = -1;
    AVCodecContext* pVideo = nullptr;
    AVFrame* pFrame = nullptr;
    std::deque<AVPacket*> VideoQueue;
    bool bVideoFlushed = false;
    bool bFrameDecoded = false; // decoded by DoFrame, not yet counted by NextFrame
    bool bFrameFresh = false;   // not yet copied
    bool bFramesEstimated = false;
    bool bHavePicture = false; // pFrame holds a decoded picture
    bool bNextReady = false;   // pFrame holds the next picture, decoded ahead by mov_Wait
    bool bVideoEnded = false;  // the decoder has no more pictures
    s64 DecodedPts = AV_NOPTS_VALUE; // time stamp of the picture last decoded
    s64 FirstPts = AV_NOPTS_VALUE;
    f64 NextAt = 0.0;          // seconds after the first picture at which the next one is due
    SwsContext* pSws = nullptr;
    std::vector<u8> Bgra;

    s32 AudioIndex = -1;
    AVCodecContext* pAudio = nullptr;
    AVFrame* pAudioFrame = nullptr;
    SwrContext* pSwr = nullptr;
    std::vector<s16> Pcm; // decoded frames (Channels samples each) at the mixer's rate, from PcmRead on
    size_t PcmRead = 0;   // in samples
    u32 Channels = 1;     // of the sound played: 1 or 2
    u32 FrameBytes = 2;
    u32 RingBytes = 0;
    u32 RequestedTrack = 0;

    mix_buffer* pBuffer = nullptr;
    u64 Written = 0; // bytes written into the ring since the start
    u64 Played = 0;  // bytes the mixer has played since the start
    u32 LastCursor = 0;
    bool bSoundStarted = false;

    bool bClockStarted = false;
    f64 Start = 0.0;    // picture clock reading (seconds) at the first frame
    f64 PausedAt = 0.0; // and at the pause
};

namespace
{
void* movx_Alloc(size_t Bytes)
{
    return s_MovAlloc ? s_MovAlloc((u32)Bytes) : ::operator new(Bytes, std::nothrow);
}

void movx_Free(void* p)
{
    if (p == nullptr)
        return;
    if (s_MovFree)
        s_MovFree(p);
    else
        ::operator delete(p);
}

int movx_ReadFile(void* pUser, uint8_t* pBuf, int Size)
{
    mov_stream* S = static_cast<mov_stream*>(pUser);
    const s32 n = q_fread(pBuf, 1, Size, S->pFile);
    return n > 0 ? n : AVERROR_EOF;
}

int64_t movx_SeekFile(void* pUser, int64_t Offset, int Whence)
{
    mov_stream* S = static_cast<mov_stream*>(pUser);
    Whence &= ~AVSEEK_FORCE;
    if (Whence == AVSEEK_SIZE)
        return q_flength(S->pFile);
    if (Offset < -0x7FFFFFFFll || Offset > 0x7FFFFFFFll)
        return -1;
    const s32 Origin = Whence == SEEK_CUR ? Q_SEEK_CUR : Whence == SEEK_END ? Q_SEEK_END : Q_SEEK_SET;
    if (q_fseek(S->pFile, (s32)Offset, Origin) != 0)
        return -1;
    return q_ftell(S->pFile);
}

// Container formats that name other files (concat lists, playlists) would
// open them through this hook: the movie data never chooses what else is read.
int movx_RefuseNestedOpen(AVFormatContext*, AVIOContext**, const char* pUrl, int, AVDictionary**)
{
    q_DebugMsg("mov_Open: the movie names another file or address (%.200s); not opened\n", pUrl ? pUrl : "");
    return AVERROR(EPERM);
}

// Hundredths of a decibel for a volume of 0 .. 32768.
s32 movx_VolumeToHundredths(s32 Volume)
{
    const s32 Silence = MIX_VOLUME_MIN;
    if (Volume <= 0)
        return Silence;
    if (Volume >= MOV_VOLUME_FULL)
        return (s32)MIX_VOLUME_MAX;
    const f64 dB100 = 2000.0 * std::log10((f64)Volume / (f64)MOV_VOLUME_FULL);
    return dB100 < (f64)Silence ? Silence : (s32)std::lround(dB100);
}

void movx_ConvertAudio(mov_stream* S, const AVFrame* pIn)
{
    const s32 InSamples = pIn ? pIn->nb_samples : 0;
    const s32 OutMax = swr_get_out_samples(S->pSwr, InSamples);
    if (OutMax <= 0)
        return;
    const size_t Old = S->Pcm.size();
    S->Pcm.resize(Old + (size_t)OutMax * S->Channels);
    uint8_t* pOut = reinterpret_cast<uint8_t*>(S->Pcm.data() + Old);
    const s32 n = swr_convert(S->pSwr, &pOut, OutMax, pIn ? (const uint8_t**)pIn->extended_data : nullptr, InSamples);
    S->Pcm.resize(Old + (size_t)(n > 0 ? n : 0) * S->Channels);
}

void movx_DrainAudio(mov_stream* S)
{
    while (avcodec_receive_frame(S->pAudio, S->pAudioFrame) == 0)
    {
        movx_ConvertAudio(S, S->pAudioFrame);
        av_frame_unref(S->pAudioFrame);
    }
}

// Reads one packet: video is queued, the played audio track decoded. False at
// the end of the file (the audio decoder and resampler are flushed then).
bool movx_ReadPacket(mov_stream* S)
{
    if (S->bEOF)
        return false;
    if (av_read_frame(S->pFormat, S->pPacket) < 0)
    {
        S->bEOF = true;
        if (S->pAudio)
        {
            avcodec_send_packet(S->pAudio, nullptr);
            movx_DrainAudio(S);
            movx_ConvertAudio(S, nullptr);
        }
        return false;
    }
    if (S->pPacket->stream_index == S->VideoIndex)
    {
        AVPacket* pQueued = av_packet_alloc();
        if (pQueued)
        {
            av_packet_move_ref(pQueued, S->pPacket);
            S->VideoQueue.push_back(pQueued);
        }
    }
    else if (S->pAudio && S->pPacket->stream_index == S->AudioIndex)
    {
        if (avcodec_send_packet(S->pAudio, S->pPacket) == 0)
            movx_DrainAudio(S);
    }
    av_packet_unref(S->pPacket);
    return true;
}

// Tops the mixer ring up to a second ahead of its play cursor; silence once the
// track has ended, so a looping ring never replays old sound.
void movx_FillSound(mov_stream* S)
{
    if (S->pBuffer == nullptr)
        return;
    const u32 Ring = S->RingBytes;
    const u32 Fb = S->FrameBytes;
    const u32 Cursor = S->pBuffer->GetCurrentPosition();
    S->Played += (Cursor + Ring - S->LastCursor) % Ring;
    S->LastCursor = Cursor;
    if (S->Written < S->Played)
        S->Written = S->Played; // the ring ran dry: go on from the cursor
    const u64 Target = S->Played + (u64)MIX_OUTPUT_RATE * Fb * MOVX_AHEAD_SECONDS;
    while (S->Written < Target)
    {
        const size_t Have = (S->Pcm.size() - S->PcmRead) / S->Channels; // whole frames
        if (Have == 0 && !S->bEOF && S->VideoQueue.size() < MOVX_MAX_QUEUED_VIDEO)
        {
            movx_ReadPacket(S);
            continue;
        }
        if (Have == 0 && !S->bEOF)
            break; // far behind the picture: wait for the decoder to take video
        const u32 WantFrames = (u32)((Target - S->Written) / Fb);
        const u32 n = Have > 0 ? (u32)std::min<size_t>(Have, WantFrames) : WantFrames;
        if (n == 0)
            break;
        void* p1;
        void* p2;
        u32 n1;
        u32 n2;
        const u32 At = (u32)(S->Written % Ring);
        if (!S->pBuffer->Lock(At, n * Fb, &p1, &n1, &p2, &n2))
            break;
        if (Have > 0)
        {
            const u8* pSrc = reinterpret_cast<const u8*>(S->Pcm.data() + S->PcmRead);
            std::memcpy(p1, pSrc, n1);
            if (p2 && n2)
                std::memcpy(p2, pSrc + n1, n2);
            S->PcmRead += (size_t)n * S->Channels;
        }
        else
        {
            std::memset(p1, 0, n1);
            if (p2 && n2)
                std::memset(p2, 0, n2);
        }
        S->pBuffer->Unlock();
        S->Written += (u64)n * Fb;
    }
    if (S->PcmRead > 65536 && S->PcmRead * 2 > S->Pcm.size())
    {
        S->Pcm.erase(S->Pcm.begin(), S->Pcm.begin() + (std::ptrdiff_t)S->PcmRead);
        S->PcmRead = 0;
    }
}

// The next decoded picture into S->pFrame; false when the stream has no more.
bool movx_DecodeVideo(mov_stream* S)
{
    for (;;)
    {
        const int r = avcodec_receive_frame(S->pVideo, S->pFrame);
        if (r == 0)
        {
            S->bHavePicture = true;
            S->DecodedPts = S->pFrame->best_effort_timestamp;
            return true;
        }
        if (r != AVERROR(EAGAIN))
            return false; // the end, or a decoder fault: the movie ends here
        if (!S->VideoQueue.empty())
        {
            AVPacket* p = S->VideoQueue.front();
            S->VideoQueue.pop_front();
            // An empty packet is a frame that repeats the last picture (Ogg
            // writes them so); handed to the decoder it would end the stream.
            const bool bRepeat = p->size == 0;
            const s64 RepeatPts = p->pts;
            if (!bRepeat)
                avcodec_send_packet(S->pVideo, p); // a damaged packet is dropped
            av_packet_free(&p);
            if (bRepeat && S->bHavePicture)
            {
                S->DecodedPts = RepeatPts;
                return true;
            }
            continue;
        }
        if (S->bEOF)
        {
            if (S->bVideoFlushed)
                return false;
            avcodec_send_packet(S->pVideo, nullptr);
            S->bVideoFlushed = true;
            continue;
        }
        movx_ReadPacket(S);
    }
}

// Decodes the picture after the one shown (once) and works out when it is
// due: by its time stamp, so movies of any frame rate keep their pace, else
// (no time stamps) by its number at the nominal rate.
void movx_PeekVideo(mov_movie* pMovie)
{
    mov_stream* S = pMovie->pStream;
    if (S->bNextReady || S->bVideoEnded)
        return;
    if (!movx_DecodeVideo(S))
    {
        S->bVideoEnded = true;
        return;
    }
    S->bNextReady = true;
    const AVRational Base = S->pFormat->streams[S->VideoIndex]->time_base;
    const f64 ByCount = (f64)pMovie->FrameNum * pMovie->FrameRateDiv / pMovie->FrameRate;
    if (S->DecodedPts == AV_NOPTS_VALUE || Base.num <= 0 || Base.den <= 0)
        S->NextAt = ByCount;
    else
    {
        if (S->FirstPts == AV_NOPTS_VALUE)
            S->FirstPts = S->DecodedPts;
        S->NextAt = (f64)(S->DecodedPts - S->FirstPts) * av_q2d(Base);
    }
}

AVCodecContext* movx_OpenDecoder(AVStream* pStream)
{
    const AVCodec* pCodec = avcodec_find_decoder(pStream->codecpar->codec_id);
    if (pCodec == nullptr)
        return nullptr;
    AVCodecContext* pCtx = avcodec_alloc_context3(pCodec);
    if (pCtx == nullptr)
        return nullptr;
    if (avcodec_parameters_to_context(pCtx, pStream->codecpar) < 0 || avcodec_open2(pCtx, pCodec, nullptr) < 0)
        avcodec_free_context(&pCtx);
    return pCtx;
}

// The rate and channel count a track claims, against what a sound card plays;
// false with the reason in pWhy.
bool movx_SoundFormatOk(s32 Rate, s32 Channels, char* pWhy, size_t WhySize)
{
    if (Rate < MOVX_MIN_SAMPLE_RATE || Rate > MOVX_MAX_SAMPLE_RATE)
    {
        std::snprintf(pWhy, WhySize, "sample rate %d Hz outside %d..%d", Rate, MOVX_MIN_SAMPLE_RATE,
                      MOVX_MAX_SAMPLE_RATE);
        return false;
    }
    if (Channels < 1 || Channels > MOVX_MAX_CHANNELS)
    {
        std::snprintf(pWhy, WhySize, "%d channels outside 1..%d", Channels, MOVX_MAX_CHANNELS);
        return false;
    }
    return true;
}

bool movx_OpenSound(mov_stream* S, AVStream* pStream, char* pWhy, size_t WhySize)
{
    std::snprintf(pWhy, WhySize, "it cannot be decoded");
    // The container's claim first, then the decoder's (it may correct it).
    if (!movx_SoundFormatOk(pStream->codecpar->sample_rate, pStream->codecpar->ch_layout.nb_channels, pWhy, WhySize))
        return false;
    S->pAudio = movx_OpenDecoder(pStream);
    if (S->pAudio == nullptr)
        return false;
    if (!movx_SoundFormatOk(S->pAudio->sample_rate, S->pAudio->ch_layout.nb_channels, pWhy, WhySize))
        return false;
    AVChannelLayout InLayout{}; // zeroed: the copy below frees what the target held first
    if (S->pAudio->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || S->pAudio->ch_layout.nb_channels <= 0)
        av_channel_layout_default(&InLayout, S->pAudio->ch_layout.nb_channels > 0 ? S->pAudio->ch_layout.nb_channels : 1);
    else if (av_channel_layout_copy(&InLayout, &S->pAudio->ch_layout) < 0)
        return false;
    // Two channels or more play in stereo; a mono track stays one centred
    // buffer, so it keeps its level (an up-mix would lower it by 3 dB).
    S->Channels = InLayout.nb_channels >= 2 ? 2 : 1;
    S->FrameBytes = 2 * S->Channels;
    S->RingBytes = MIX_OUTPUT_RATE * S->FrameBytes * MOVX_RING_SECONDS;
    AVChannelLayout OutLayout = AV_CHANNEL_LAYOUT_MONO;
    if (S->Channels == 2)
    {
        const AVChannelLayout Stereo = AV_CHANNEL_LAYOUT_STEREO;
        OutLayout = Stereo;
    }
    const int r = swr_alloc_set_opts2(&S->pSwr, &OutLayout, AV_SAMPLE_FMT_S16, MIX_OUTPUT_RATE, &InLayout,
                                      S->pAudio->sample_fmt, S->pAudio->sample_rate, 0, nullptr);
    av_channel_layout_uninit(&InLayout);
    if (r < 0 || S->pSwr == nullptr || swr_init(S->pSwr) < 0)
        return false;
    S->pAudioFrame = av_frame_alloc();
    S->pBuffer = mix_CreateBuffer(S->RingBytes, MIX_OUTPUT_RATE, (s32)S->Channels);
    return S->pAudioFrame != nullptr && S->pBuffer != nullptr;
}

void movx_CloseSound(mov_stream* S)
{
    if (S->pBuffer)
        S->pBuffer->Release();
    S->pBuffer = nullptr;
    swr_free(&S->pSwr);
    avcodec_free_context(&S->pAudio);
    av_frame_free(&S->pAudioFrame);
    S->AudioIndex = -1;
}

void movx_Destroy(mov_movie* pMovie)
{
    mov_stream* S = pMovie->pStream;
    if (S)
    {
        movx_CloseSound(S);
        for (AVPacket* p : S->VideoQueue)
            av_packet_free(&p);
        S->VideoQueue.clear();
        avcodec_free_context(&S->pVideo);
        av_frame_free(&S->pFrame);
        av_packet_free(&S->pPacket);
        sws_freeContext(S->pSws);
        avformat_close_input(&S->pFormat);
        if (S->pIO)
        {
            av_freep(&S->pIO->buffer);
            avio_context_free(&S->pIO);
        }
        if (S->pFile)
            q_fclose(S->pFile);
        S->~mov_stream();
        movx_Free(S);
    }
    movx_Free(pMovie);
}

// The picture clock in seconds: the one set with mov_SetClock, else the monotonic clock.
f64 movx_Now()
{
    if (s_MovClock)
        return s_MovClock();
    return std::chrono::duration<f64>(movx_clock::now().time_since_epoch()).count();
}
} // namespace

s32 mov_OpenMixerSound(void* pDevice)
{
    return pDevice != nullptr ? 1 : 0;
}

s32 mov_SetSoundSystem(mov_sound_open_fn Open, void* pDevice)
{
    s_MovSoundOpen = Open;
    s_pMovSoundDevice = pDevice;
    return 1;
}

void mov_SetSoundTrack(u32 Count, const u32* pTrackIDs)
{
    s_MovTrackCount = (pTrackIDs && Count > 0) ? Count : 0;
    s_MovTrack = s_MovTrackCount ? pTrackIDs[0] : 0;
}

void mov_SetClock(mov_clock_fn Clock)
{
    s_MovClock = Clock;
}

void mov_SetMemory(mov_alloc_fn Alloc, mov_free_fn Free)
{
    // Only a complete pair: blocks must go back to the allocator they came from.
    s_MovAlloc = (Alloc && Free) ? Alloc : nullptr;
    s_MovFree = (Alloc && Free) ? Free : nullptr;
}

HMOVIE mov_Open(const char* pFileName, u32 Flags)
{
    if (pFileName == nullptr || pFileName[0] == 0)
        return nullptr;
    Q_FILE* pFile = q_fopen(pFileName, "rb");
    if (pFile == nullptr)
        return nullptr; // a missing movie is not an error: callers try other names

    static bool s_bLogLevelSet = false;
    if (!s_bLogLevelSet)
    {
        av_log_set_level(AV_LOG_FATAL); // our own line names the file and the fault
        s_bLogLevelSet = true;
    }

    void* pMem = movx_Alloc(sizeof(mov_movie));
    void* pStreamMem = movx_Alloc(sizeof(mov_stream));
    if (pMem == nullptr || pStreamMem == nullptr)
    {
        movx_Free(pMem);
        movx_Free(pStreamMem);
        q_fclose(pFile);
        q_DebugMsg("mov_Open: out of memory for %s\n", pFileName);
        return nullptr;
    }
    mov_movie* pMovie = static_cast<mov_movie*>(pMem);
    std::memset(pMovie, 0, sizeof(*pMovie));
    pMovie->PlayingTrack = -1;
    mov_stream* S = new (pStreamMem) mov_stream();
    pMovie->pStream = S;
    S->pFile = pFile;

    const char* pFault = nullptr;
    u8* pIOBuffer = static_cast<u8*>(av_malloc(MOVX_IO_BYTES));
    if (pIOBuffer)
        S->pIO = avio_alloc_context(pIOBuffer, MOVX_IO_BYTES, 0, S, movx_ReadFile, nullptr, movx_SeekFile);
    if (S->pIO == nullptr)
        av_free(pIOBuffer);
    S->pFormat = S->pIO ? avformat_alloc_context() : nullptr;
    S->pPacket = av_packet_alloc();
    S->pFrame = av_frame_alloc();
    if (S->pFormat == nullptr || S->pPacket == nullptr || S->pFrame == nullptr)
        pFault = "out of memory";
    else
    {
        S->pFormat->pb = S->pIO;
        S->pFormat->flags |= AVFMT_FLAG_CUSTOM_IO;
        S->pFormat->io_open = movx_RefuseNestedOpen;
        // Demuxers that open their entries themselves inherit this list: no
        // protocol is named "none", so none of them opens anything.
        S->pFormat->protocol_whitelist = av_strdup("none");
        if (avformat_open_input(&S->pFormat, pFileName, nullptr, nullptr) < 0) // frees the context on failure
            pFault = "not a movie format FFmpeg knows";
        else if (avformat_find_stream_info(S->pFormat, nullptr) < 0)
            pFault = "no stream information";
    }
    if (pFault == nullptr)
    {
        S->VideoIndex = av_find_best_stream(S->pFormat, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (S->VideoIndex < 0)
            pFault = "no video stream";
    }
    AVStream* pVideoStream = pFault ? nullptr : S->pFormat->streams[S->VideoIndex];
    if (pVideoStream)
    {
        S->pVideo = movx_OpenDecoder(pVideoStream);
        if (S->pVideo == nullptr)
            pFault = "no decoder for the video";
        else if (S->pVideo->width <= 0 || S->pVideo->height <= 0 || S->pVideo->width > MOV_MAX_SIDE ||
                 S->pVideo->height > MOV_MAX_SIDE)
            pFault = "picture size out of range";
    }
    if (pFault)
    {
        q_DebugMsg("mov_Open: %s: %s\n", pFileName, pFault);
        movx_Destroy(pMovie);
        return nullptr;
    }

    pMovie->Width = (u32)S->pVideo->width;
    pMovie->Height = (u32)S->pVideo->height;
    AVRational Rate = pVideoStream->avg_frame_rate;
    if (Rate.num <= 0 || Rate.den <= 0)
        Rate = pVideoStream->r_frame_rate;
    if (Rate.num <= 0 || Rate.den <= 0 || av_q2d(Rate) > 1000.0)
        Rate = AVRational{30, 1};
    pMovie->FrameRate = (u32)Rate.num;
    pMovie->FrameRateDiv = (u32)Rate.den;
    if (pVideoStream->nb_frames > 0 && pVideoStream->nb_frames < 0x7FFFFFFF)
        pMovie->Frames = (u32)pVideoStream->nb_frames;
    else
    {
        // Containers without a frame count: estimate from the duration and
        // correct the count when the stream really ends.
        f64 Seconds = 0.0;
        if (pVideoStream->duration != AV_NOPTS_VALUE && pVideoStream->duration > 0)
            Seconds = (f64)pVideoStream->duration * av_q2d(pVideoStream->time_base);
        else if (S->pFormat->duration != AV_NOPTS_VALUE && S->pFormat->duration > 0)
            Seconds = (f64)S->pFormat->duration / AV_TIME_BASE;
        const f64 Estimate = Seconds * av_q2d(Rate);
        pMovie->Frames = Estimate >= 1.0 && Estimate < 1e9 ? (u32)std::lround(Estimate) : 1;
        S->bFramesEstimated = true;
    }

    // Audio tracks in file order; the requested one, else the first.
    std::vector<s32> Tracks;
    for (u32 i = 0; i < S->pFormat->nb_streams; i++)
    {
        AVStream* p = S->pFormat->streams[i];
        if (p->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
            Tracks.push_back((s32)i);
        if ((s32)i != S->VideoIndex)
            p->discard = AVDISCARD_ALL;
    }
    pMovie->NumTracks = (u32)Tracks.size();
    S->RequestedTrack = (Flags & MOV_OPEN_SOUND_TRACK) && s_MovTrackCount ? s_MovTrack : 0;
    const bool bSound = s_MovSoundOpen && s_MovSoundOpen(s_pMovSoundDevice);
    if (bSound && !Tracks.empty())
    {
        const u32 Track = S->RequestedTrack < Tracks.size() ? S->RequestedTrack : 0;
        S->AudioIndex = Tracks[Track];
        S->pFormat->streams[S->AudioIndex]->discard = AVDISCARD_DEFAULT;
        char Why[96];
        if (movx_OpenSound(S, S->pFormat->streams[S->AudioIndex], Why, sizeof(Why)))
        {
            pMovie->PlayingTrack = (s32)Track;
            movx_FillSound(S);
        }
        else
        {
            q_DebugMsg("mov_Open: %s: audio track %u refused: %s; playing silent\n", pFileName, Track, Why);
            S->pFormat->streams[S->AudioIndex]->discard = AVDISCARD_ALL;
            movx_CloseSound(S);
        }
    }
    return pMovie;
}

void mov_Close(HMOVIE hMovie)
{
    if (hMovie == nullptr)
        return;
    {
        std::lock_guard<std::mutex> Guard(hMovie->pStream->Lock);
        if (hMovie->pStream->pBuffer)
            hMovie->pStream->pBuffer->Stop();
    }
    movx_Destroy(hMovie);
}

void mov_Service(HMOVIE hMovie)
{
    if (hMovie == nullptr)
        return;
    std::lock_guard<std::mutex> Guard(hMovie->pStream->Lock);
    movx_FillSound(hMovie->pStream);
}

s32 mov_Wait(HMOVIE hMovie)
{
    if (hMovie == nullptr)
        return 0;
    mov_stream* S = hMovie->pStream;
    std::lock_guard<std::mutex> Guard(S->Lock);
    if (hMovie->FrameNum == 0 || !S->bClockStarted)
        return 0;
    if (hMovie->Paused)
        return 1;
    movx_PeekVideo(hMovie);
    if (!S->bNextReady)
        return 0; // nothing left: mov_DoFrame tells the end at once
    const f64 Elapsed = movx_Now() - S->Start;
    return Elapsed < S->NextAt ? 1 : 0;
}

s32 mov_DoFrame(HMOVIE hMovie)
{
    if (hMovie == nullptr)
        return 0;
    mov_stream* S = hMovie->pStream;
    std::lock_guard<std::mutex> Guard(S->Lock);
    if (S->bFrameDecoded)
        return 1; // the decoded frame has not been counted yet
    movx_PeekVideo(hMovie);
    if (!S->bNextReady)
    {
        hMovie->Frames = hMovie->FrameNum; // the stream ended: the count is what was shown
        return 0;
    }
    S->bNextReady = false;
    S->bFrameDecoded = true;
    S->bFrameFresh = true;
    if (S->bFramesEstimated && hMovie->FrameNum + 1 >= hMovie->Frames)
        hMovie->Frames = hMovie->FrameNum + 2; // only the real end ends an estimated count
    if (!S->bClockStarted)
    {
        S->bClockStarted = true;
        S->Start = movx_Now();
        if (hMovie->Paused)
            S->PausedAt = S->Start;
        else if (S->pBuffer)
        {
            S->pBuffer->Play(1);
            S->bSoundStarted = true;
        }
    }
    movx_FillSound(S);
    return 1;
}

void mov_NextFrame(HMOVIE hMovie)
{
    if (hMovie == nullptr)
        return;
    std::lock_guard<std::mutex> Guard(hMovie->pStream->Lock);
    if (!hMovie->pStream->bFrameDecoded)
        return;
    hMovie->pStream->bFrameDecoded = false;
    hMovie->FrameNum++;
}

s32 mov_CopyToBuffer(HMOVIE hMovie, void* pDest, s32 DestPitch, u32 DestHeight, u32 X, u32 Y, u32 Flags)
{
    if (hMovie == nullptr || pDest == nullptr || DestPitch <= 0)
        return 1;
    mov_stream* S = hMovie->pStream;
    std::lock_guard<std::mutex> Guard(S->Lock);
    if (!S->bFrameFresh || (Flags & MOV_COPY_FORMAT_MASK) != MOV_COPY_32)
        return 1;
    const AVFrame* F = S->pFrame;
    const u32 DestColumns = (u32)DestPitch / 4;
    if (F->width <= 0 || F->height <= 0 || X >= DestColumns || Y >= DestHeight)
        return 1;
    S->pSws = sws_getCachedContext(S->pSws, F->width, F->height, (AVPixelFormat)F->format, F->width, F->height,
                                   AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
    if (S->pSws == nullptr)
        return 1;
    // The scaler writes whole vector blocks: on a narrow picture it stores past
    // the end of a row of width * 4 bytes. Rows start on 64-byte bounds and the
    // block ends with a spare row and 64 bytes, as FFmpeg's own frame buffers do.
    const size_t Pitch = ((size_t)F->width * 4 + 63) & ~(size_t)63;
    S->Bgra.resize(Pitch * ((size_t)F->height + 1) + 64);
    uint8_t* Planes[4] = {S->Bgra.data(), nullptr, nullptr, nullptr};
    const int Strides[4] = {(int)Pitch, 0, 0, 0};
    if (sws_scale(S->pSws, F->data, F->linesize, 0, F->height, Planes, Strides) != F->height)
        return 1;
    // A picture larger than the destination is cut at its right and bottom edges.
    const u32 Columns = std::min<u32>((u32)F->width, DestColumns - X);
    const u32 Rows = std::min<u32>((u32)F->height, DestHeight - Y);
    u8* pOut = static_cast<u8*>(pDest) + (size_t)Y * (size_t)DestPitch + (size_t)X * 4;
    for (u32 r = 0; r < Rows; r++)
        std::memcpy(pOut + (size_t)r * (size_t)DestPitch, S->Bgra.data() + (size_t)r * Pitch, (size_t)Columns * 4);
    S->bFrameFresh = false;
    return 0;
}

s32 mov_Pause(HMOVIE hMovie, s32 bPause)
{
    if (hMovie == nullptr)
        return 0;
    mov_stream* S = hMovie->pStream;
    std::lock_guard<std::mutex> Guard(S->Lock);
    const s32 bNew = bPause ? 1 : 0;
    if (bNew == hMovie->Paused)
        return bNew;
    hMovie->Paused = bNew;
    if (!S->bClockStarted)
        return bNew; // the first frame starts the clock (and the sound) paused or not
    if (bNew)
    {
        S->PausedAt = movx_Now();
        if (S->pBuffer)
            S->pBuffer->Stop();
    }
    else
    {
        S->Start += movx_Now() - S->PausedAt;
        if (S->pBuffer)
        {
            S->pBuffer->Play(1);
            S->bSoundStarted = true;
        }
    }
    return bNew;
}

void mov_SetVolume(HMOVIE hMovie, u32 TrackID, s32 Volume)
{
    if (hMovie == nullptr)
        return;
    mov_stream* S = hMovie->pStream;
    std::lock_guard<std::mutex> Guard(S->Lock);
    if (S->pBuffer && (TrackID == S->RequestedTrack || (s32)TrackID == hMovie->PlayingTrack))
        S->pBuffer->SetVolume(movx_VolumeToHundredths(Volume));
}
