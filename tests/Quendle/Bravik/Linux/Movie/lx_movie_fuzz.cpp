// Feeds arbitrary bytes to the movie back end as a movie file (through
// in-memory file hooks): open, then decode, copy and service a few frames
// with the sound track on, as the player does.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Quendle/Bravik/Linux/Movie/lx_movie.h"
#include "Quendle/q_files/Implementation/q_memfile.h"
#include "q_memory.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    q_Init();
    static int s_Device = 1;
    mov_SetSoundSystem(mov_OpenMixerSound, &s_Device);
    const u32 Track = 1;
    mov_SetSoundTrack(1, &Track);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    memfile_hooks Mem;
    Mem.Files["in.bik"].assign(pData, pData + Size);
    HMOVIE h = mov_Open("in.bik", MOV_OPEN_SOUND_TRACK);
    if (h == nullptr)
        return 0;
    if (h->Width == 0 || h->Height == 0 || h->Width > (u32)MOV_MAX_SIDE || h->Height > (u32)MOV_MAX_SIDE)
        __builtin_trap();
    // Pictures larger than this are copied into a smaller destination (cut).
    const u32 W = h->Width < 256 ? h->Width : 256;
    const u32 H = h->Height < 256 ? h->Height : 256;
    std::vector<u32> Px((size_t)W * H);
    for (s32 i = 0; i < 6 && h->FrameNum < h->Frames; i++)
    {
        if (!mov_DoFrame(h))
            break;
        mov_NextFrame(h);
        mov_CopyToBuffer(h, Px.data(), (s32)(W * 4), H, 0, 0, MOV_COPY_32 | MOV_COPY_ALL);
        mov_Service(h);
    }
    mov_Close(h);
    return 0;
}
