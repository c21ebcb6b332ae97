// Stream manager: 7 streams, two shared read buffers used in turn, the warm
// and refill reads (I/O priority 0) and their completions, which decode into
// the halves of the channels' ring buffers under the buffer-slot lock only.
#include "Quendle/Bravik/Audio/Hardware/audio_stream_pc.h"

#include <cstring>

#include "q_context.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_memory.h"
#include "q_threads.h"
#include "Quendle/Bravik/Audio/Hardware/audio_hardware_pc.h"
#include "Quendle/Bravik/Audio/audio_voice_mgr.h"
#include "Quendle/Bravik/IOManager/io_fs.h"
#include "Quendle/Bravik/Linux/Audio/lx_mixer.h"

// Keeps each streamed sound playing by refilling one half of its channels' rings while the other
// half plays. A stream is claimed by AcquireStream; the start and release requests only set flags,
// which Service acts on. Service opens the package file and queues the warm read, Decode fills the
// first half and raises ReadDone, and the next Service pass marks the elements ready. While the
// channels play, ServiceChannels follows their cursors and queues another read whenever they have
// moved into a new half. A slot becomes free again only after its request has left the I/O manager
// and its file is closed.
audio_stream_mgr g_AudioStreamMgr;

namespace
{
// Every read buffer holds a whole stereo read of 16-bit data (both halves).
const u32 s_StreamReadBufferBytes = 2 * AUDIO_STREAM_PCM_HALF;

// The state is loaded once, so all three comparisons judge the same value even if the I/O side
// changes it meanwhile.
bool stream_InFlight(const io_request* r)
{
    const s32 s = r->State.load();
    return s == io_request::SENT || s == io_request::PEND || s == io_request::PROG;
}

bool stream_Idle(const io_request* r)
{
    const s32 s = r->State.load();
    return s == io_request::IDLE || s == io_request::COMP || s == io_request::FAIL;
}

// Any link of the chain may be null; the result never is, so it can go straight to a %s.
const char* stream_VoiceName(const audio_channel* c)
{
    if(c && c->pElement && c->pElement->pVoice && c->pElement->pVoice->pIdentifier)
        return c->pElement->pVoice->pIdentifier;
    return "";
}
} // namespace

void audio_stream_mgr::Init()
{
    if(m_bInit)
        return;
    for(s32 i = 0; i < AUDIO_MAX_STREAMS; i++)
    {
        audio_stream& s = m_Streams[i];
        s.Type = STREAM_FREE;
        s.Index = i;
        s.pFile = nullptr;
        // The request belongs to the slot, not to a sound: it is reused for every read and deleted
        // only in Kill.
        s.pRequest = new io_request;
    }
    for(s32 i = 0; i < AUDIO_STREAM_READ_BUFFERS; i++)
    {
        m_pReadBuffers[i] = (u8*)q_malloc((s32)s_StreamReadBufferBytes);
        // A failed allocation is tolerated here: QueueRead finds the null buffer and treats the
        // read as failed.
        if(m_pReadBuffers[i])
            std::memset(m_pReadBuffers[i], 0, s_StreamReadBufferBytes);
    }
    m_ReadIndex = 0;
    m_bInit = 1;
}

void audio_stream_mgr::Kill()
{
    if(!m_bInit)
        return;
    // Reads still in flight write into the read buffers and their completion
    // decodes from them: let them end first.
    WaitForReads(2000);
    for(audio_stream& s : m_Streams)
    {
        if(s.pFile)
            g_IoFs.Close(s.pFile);
        s.pFile = nullptr;
        delete s.pRequest;
        s.pRequest = nullptr;
        s.Type = STREAM_FREE;
    }
    for(u8*& p : m_pReadBuffers)
    {
        q_free(p);
        p = nullptr;
    }
    m_bInit = 0;
}

// Takes the first slot that is free, has no request in flight and has no file open. If free slots
// exist but all are still winding down, the answer is AUDIO_STREAM_BUSY; NULL means that every
// slot is taken or Init has not run. No file is opened and nothing is read here.
audio_stream* audio_stream_mgr::AcquireStream(u32 FileOffset, u32 Size, audio_channel* pChannel0, audio_channel* pChannel1)
{
    qcontext Scope("audio_stream_mgr::AcquireStream");
    bool bBusy = false;
    audio_stream* s = nullptr;
    if(m_bInit)
    {
        for(audio_stream& x : m_Streams)
        {
            if(x.Type != STREAM_FREE)
                continue;
            if(stream_InFlight(x.pRequest) || x.pFile)
            {
                bBusy = true;
                continue;
            }
            s = &x;
            break;
        }
    }
    if(!s)
    {
        if(bBusy)
            return AUDIO_STREAM_BUSY;
        q_DebugMsg("AcquireStream: Failed to acquire a stream for '%s'!!!!\n", stream_VoiceName(pChannel0));
        return nullptr;
    }
    s->Type = pChannel1 ? STREAM_STEREO : STREAM_MONO;
    s->Format = (pChannel0 && pChannel0->pSample) ? (s32)pChannel0->pSample->Format : AUDIO_FORMAT_ADPCM;
    const u32 Channels = pChannel1 ? 2 : 1;
    // One ADPCM read per channel is 36,864 bytes: 1,024 blocks of 36 bytes, decoding to 65,536
    // samples or 131,072 bytes, exactly one half of the ring.
    if(s->Format == AUDIO_FORMAT_ADPCM)
        s->ReadSize = Channels * AUDIO_STREAM_READ_MONO;
    else
        s->ReadSize = Channels * AUDIO_STREAM_PCM_HALF; // 16-bit data: one half per channel and read
    s->DataOffset = FileOffset;
    s->DataSize = Size;
    s->pChannel0 = pChannel0;
    s->pChannel1 = pChannel1;
    s->Done = 0;
    s->BytesRead = 0;
    s->ReadsDecoded = 0;
    s->DestinationHalf = 0;
    s->ReadDone = 0;
    s->ReleaseAsked = 0;
    s->StartAsked = 0;
    s->ReadLength = 0;
    s->bWarmRead = 0;
    s->GoodReads = 0;
    s->bFailed = 0;
    s->pFile = nullptr;
    return s;
}

// Queues the next read, cut to the data that is left. BytesRead advances by the full ReadSize even
// for a short read, and Done means the last read has been asked for, not that it has arrived. With
// 100,000 bytes of mono ADPCM the lengths are 36,864, 36,864 and 26,272; BytesRead then stands at
// 110,592 and Done is set.
s32 audio_stream_mgr::QueueRead(audio_stream* s, s32 bWarm)
{
    const s32 Buffer = m_ReadIndex;
    u32 Length = s->ReadSize;
    if(s->BytesRead >= s->DataSize)
        Length = 0;
    else if(s->DataSize - s->BytesRead < Length)
        Length = s->DataSize - s->BytesRead; // never read past the sound's own data
    const u32 Offset = s->BytesRead + s->DataOffset + (s->pFile ? (u32)s->pFile->Base : 0);
    s->ReadLength = Length;
    s->ReadBuffer = Buffer;
    s->bWarmRead = bWarm;
    s->BytesRead += s->ReadSize;
    if(s->BytesRead >= s->DataSize)
        s->Done = 1;
    // The turn passes on with every read of any stream, not per stream.
    m_ReadIndex ^= 1;
    // With nothing to read from or into, the failure is decoded at once on the calling thread. A
    // warm read thus still raises ReadDone, and the element is not left waiting for a completion
    // that would never run. m_ReadsOut stays untouched because only Completion lowers it.
    if(!s->pFile || !Length || !m_pReadBuffers[Buffer])
    {
        Decode(s, true);
        return 1;
    }
    s->pRequest->Init(s->pFile, m_pReadBuffers[Buffer], (s32)Offset, (s32)Length, 0, 0, 0, (u32)s->Index, Completion);
    // Counted before queueing, because the completion may run on the dispatcher before
    // QueueRequest returns.
    m_ReadsOut.fetch_add(1);
    g_IoMgr.QueueRequest(s->pRequest);
    return 1;
}

// Starts the data from its beginning, into half 0. If the slot is free or its request is still
// busy, no read is queued; the stream is flagged for release instead and 0 is returned.
s32 audio_stream_mgr::WarmStream(audio_stream* s)
{
    qcontext Scope("audio_stream_mgr::WarmStream");
    s->ReadsDecoded = 0;
    if(s->Type != STREAM_FREE && stream_Idle(s->pRequest))
    {
        s->BytesRead = 0;
        s->DestinationHalf = 0;
        return QueueRead(s, 1);
    }
    s->ReleaseAsked = 1;
    return 0;
}

s32 audio_stream_mgr::ReadStream(audio_stream* s)
{
    qcontext Scope("audio_stream_mgr::ReadStream");
    if(s->Done)
        return 0;
    for(;;)
    {
        // Waits out a request that is SENT or PROG, but not one that is PEND: that leaves the
        // loop, fails the idle test below and returns 0. The caller may hold the hardware lock
        // meanwhile, since Decode takes only the slot lock.
        const s32 State = s->pRequest->State.load();
        if(State != io_request::SENT && State != io_request::PROG)
            break;
        q_DelayThread(0);
    }
    if(s->Type != STREAM_FREE && stream_Idle(s->pRequest))
        return QueueRead(s, 0);
    return 0;
}

void audio_stream_mgr::Completion(io_request* pRequest)
{
    audio_stream_mgr& m = g_AudioStreamMgr;
    const u32 Index = pRequest->User;
    if(Index < AUDIO_MAX_STREAMS)
        m.Decode(&m.m_Streams[Index], pRequest->State.load() == io_request::FAIL);
    // Lowered last: once the count is zero, Kill frees the read buffers that Decode reads from.
    m.m_ReadsOut.fetch_sub(1);
}

bool audio_stream_mgr::WaitForReads(s32 MaxMs)
{
    for(s32 Waited = 0; m_ReadsOut.load() > 0; Waited++)
    {
        // A stopped I/O manager would never finish the reads, so waiting on is pointless.
        if(Waited >= MaxMs || !g_IoMgr.IsRunning())
            return false;
        q_DelayThread(1);
    }
    return true;
}

// Decodes the read just completed into the destination half of each channel.
// A failed read counts as the end of the data: the half is silenced and the
// channels finish where the intact data ends.
void audio_stream_mgr::Decode(audio_stream* s, bool bFailed)
{
    g_AudioHardware.EnterSlots();
    const u32 Channels = s->Type == STREAM_STEREO ? 2 : 1;
    // A stereo read holds all of channel 0's bytes, then all of channel 1's, not interleaved. A
    // full ADPCM read of 73,728 bytes gives c = 36,864, and channel 1 starts there; a short read
    // is split in the middle the same way.
    const u32 c = s->ReadLength / Channels;
    const u8* pSource = m_pReadBuffers[s->ReadBuffer];
    for(u32 i = 0; i < Channels; i++)
    {
        audio_channel* ch = i == 0 ? s->pChannel0 : s->pChannel1;
        // With a channel or its buffer gone the read is dropped: the half, the counters and
        // ReadDone stay as they are, so a warm read does not report ready.
        if(!ch || !ch->pBuffer)
        {
            g_AudioHardware.ExitSlots();
            return;
        }
        mix_buffer* b = ch->pBuffer;
        if(bFailed || !pSource)
        {
            void* p1;
            void* p2;
            u32 n1;
            u32 n2;
            // The span starts on a half boundary and is one half long, so it does not wrap round
            // the ring and the second part (p2, n2) is not needed.
            if(b->Lock((u32)s->DestinationHalf * AUDIO_STREAM_HALF_BYTES, AUDIO_STREAM_HALF_BYTES, &p1, &n1, &p2, &n2))
            {
                std::memset(p1, 0, n1);
                b->Unlock();
            }
        }
        else if(s->Format == AUDIO_FORMAT_ADPCM)
            audio_hardware::FillAdpcm(b, pSource + i * c, c, (u32)s->DestinationHalf * AUDIO_STREAM_READ_MONO,
                                      AUDIO_STREAM_READ_MONO);
        else
        {
            // 16-bit data is copied as it is, and the rest of the half silenced.
            const u32 n = c < (u32)AUDIO_STREAM_PCM_HALF ? c : (u32)AUDIO_STREAM_PCM_HALF;
            void* p1;
            void* p2;
            u32 n1;
            u32 n2;
            if(b->Lock((u32)s->DestinationHalf * AUDIO_STREAM_HALF_BYTES, AUDIO_STREAM_HALF_BYTES, &p1, &n1, &p2, &n2))
            {
                std::memcpy(p1, pSource + i * c, n);
                std::memset((u8*)p1 + n, 0, n1 - n);
                b->Unlock();
            }
        }
    }
    // The failure sticks: GoodReads stops counting for good, so it remains the number of intact
    // halves before the first failure, which ServiceChannels uses as the end of the sound.
    if(bFailed)
    {
        s->bFailed = 1;
        s->Done = 1;
    }
    else if(!s->bFailed)
        s->GoodReads++;
    s->DestinationHalf ^= 1;
    s->ReadsDecoded.fetch_add(1);
    if(s->bWarmRead)
        s->ReadDone = 1;
    g_AudioHardware.ExitSlots();
}

void audio_stream_mgr::ServiceChannels(audio_stream* s)
{
    audio_channel* pOwner = s->Type == STREAM_STEREO ? s->pChannel1 : s->pChannel0;
    if(!pOwner || pOwner->pStream != s || pOwner->State != CHANNEL_PLAYING)
        return;
    audio_channel* List[2] = {s->pChannel0, s->Type == STREAM_STEREO ? s->pChannel1 : nullptr};
    bool bAllChanged = true;
    bool bAllFinished = true;
    u32 LastPosition = 0;
    for(audio_channel* ch : List)
    {
        if(!ch)
            continue;
        if(!ch->pBuffer)
        {
            bAllChanged = false;
            continue; // counts as finished
        }
        const u32 Cursor = ch->pBuffer->GetCurrentPosition();
        // The cursor is a byte place in the ring, so a fall from the second half counts as a wrap;
        // a small step back within the first half does not. Going from 250,000 to 3,000 adds
        // 262,144 to WrapBytes, and Position becomes 265,144 / 2 = 132,572 samples.
        if(Cursor < ch->Cursor && ch->Cursor > AUDIO_STREAM_HALF_BYTES)
            ch->WrapBytes += AUDIO_STREAM_BUFFER_BYTES;
        ch->Cursor = Cursor;
        ch->Position = (ch->WrapBytes + Cursor) / 2;
        LastPosition = ch->Position;
        // LastPosition holds the number of the half, not a sample place: Position 70,000 gives 1.
        // One read refills both channels, so each must have left the old half before it may be
        // overwritten.
        if((s32)(ch->Position / AUDIO_STREAM_HALF_SAMPLES) != ch->LastPosition)
            ;
        else
            bAllChanged = false;
        u32 End = ch->pSample ? ch->pSample->NSamples : 0;
        // After a failure the sound ends with its intact halves: two good reads give 131,072
        // samples, even if NSamples is larger.
        if(s->bFailed && (u32)s->GoodReads * AUDIO_STREAM_HALF_SAMPLES < End)
            End = (u32)s->GoodReads * AUDIO_STREAM_HALF_SAMPLES;
        if(ch->Position < End)
            bAllFinished = false;
    }
    if(bAllChanged)
    {
        // Stored before the read is asked for, and the same for both channels, so each new half
        // asks for one refill only.
        for(audio_channel* ch : List)
            if(ch)
                ch->LastPosition = (s32)(LastPosition / AUDIO_STREAM_HALF_SAMPLES);
        if(!s->Done)
            ReadStream(s);
    }
    if(bAllFinished)
    {
        for(audio_channel* ch : List)
            if(ch && ch->pBuffer)
                ch->pBuffer->Stop();
    }
}

void audio_stream_mgr::Service()
{
    if(!m_bInit)
        return;
    for(audio_stream& s : m_Streams)
    {
        // A missing package or a failed open leaves pFile null. WarmStream then ends in a failed
        // decode, so the element still becomes ready and its sound finishes at once with no good
        // halves.
        if(s.StartAsked)
        {
            s.StartAsked = 0;
            const audio_channel* c = s.pChannel0;
            const audio_package* p = (c && c->pElement && c->pElement->pVoice) ? c->pElement->pVoice->pPackage : nullptr;
            if(p)
            {
                s.pFile = g_IoFs.Open(p->GetName(), "rb");
                if(!s.pFile)
                    q_DebugMsg("audio_stream_mgr::Service: cannot open '%s' for streaming\n", p->GetName());
            }
            WarmStream(&s);
        }
        // One branch per pass: a finished warm read is reported first, and a release asked for
        // meanwhile waits for a later pass.
        if(s.ReadDone && s.Type != STREAM_FREE)
        {
            s.ReadDone = 0;
            audio_channel* List[2] = {s.pChannel0, s.pChannel1};
            // The pStream test skips a channel that no longer belongs to this stream.
            for(audio_channel* ch : List)
                if(ch && ch->pStream == &s && ch->pElement)
                    ch->pElement->State = ELEMENT_STREAM_READY;
        }
        else if(s.ReleaseAsked)
        {
            // A request in flight still uses the file, and its completion the channel pointers, so
            // the release stays pending until it ends.
            if(!stream_InFlight(s.pRequest))
            {
                s.ReleaseAsked = 0;
                if(s.pFile)
                    g_IoFs.Close(s.pFile);
                s.pFile = nullptr;
                s.Type = STREAM_FREE;
                s.pChannel0 = s.pChannel1 = nullptr;
            }
        }
        else if(s.Type != STREAM_FREE)
            ServiceChannels(&s);
    }
}

void audio_stream_mgr::DebugDisplay(f32 AudioClock)
{
    static const char* const s_RequestText[] = {"IDLE", "    ", "PEND", "PROG", "COMP", "FAIL"};
    static const char* const s_ChannelText[] = {" WAITN", "STARTN", "RUNNIN", "PAUSEN", "PAUSED", "RESUME"};
    // Whole milliseconds, split for display: a clock of 12.5 gives 12,500 and prints as 00012.500.
    const s32 Ms = (s32)(AudioClock * 1000.0f);
    q_printfxy(0, 4, "Audio Time: %05d.%03d", Ms / 1000, Ms % 1000);
    audio_channel* pChannels = g_AudioHardware.GetChannels();
    for(s32 i = 0; i < AUDIO_MAX_STREAMS; i++)
    {
        audio_stream& s = m_Streams[i];
        const s32 rs = s.pRequest ? s.pRequest->State.load() : 0;
        const audio_channel* c0 = s.Type != STREAM_FREE ? s.pChannel0 : nullptr;
        const audio_channel* c1 = s.Type != STREAM_FREE ? s.pChannel1 : nullptr;
        const audio_voice* v = (c0 && c0->pElement) ? c0->pElement->pVoice : nullptr;
        char Start[8] = "    ";
        if(v)
            q_sprintf(Start, sizeof(Start), "%04d", (s32)v->StartTime);
        char n0[8] = "  ";
        char n1[8] = "  ";
        const char* t0 = "      ";
        const char* t1 = "      ";
        if(c0)
        {
            q_sprintf(n0, sizeof(n0), "%02d", (s32)(c0 - pChannels));
            // The table stops at CHANNEL_RESUME_ASKED, so ended and queued channels show as
            // asterisks.
            t0 = (c0->State >= 0 && c0->State <= 5) ? s_ChannelText[c0->State] : "******";
        }
        if(c1)
        {
            q_sprintf(n1, sizeof(n1), "%2d", (s32)(c1 - pChannels));
            t1 = (c1->State >= 0 && c1->State <= 5) ? s_ChannelText[c1->State] : "******";
        }
        q_printfxy(0, 5 + i, "%d: %s%s %s %s %s:%s %s:%s %s", i, s.Type == 2 ? "2" : (s.Type == 1 ? "1" : "0"),
                   s.Done ? "D" : " ", (rs >= 0 && rs <= 5) ? s_RequestText[rs] : "    ", Start, n0, t0, n1, t1,
                   (v && v->pIdentifier) ? v->pIdentifier : "");
    }
}
