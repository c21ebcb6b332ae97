// The movie player: the front the front end calls (Init, Open, Render, Close,
// Kill) over the movie back end of Quendle/Bravik/Linux/Movie. The service
// thread keeps the movie's sound fed every 125 ms; the main thread decodes
// frames when they are due and copies them into the frame texture.
#include "Support/Base/MoviePlayer/MoviePlayer_Bink.h"

#include <cstring>
#include <string>

#include "Quendle/Bravik/Audio/Hardware/audio_hardware_pc.h"
#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Quendle/Bravik/Linux/Audio/lx_mixer.h"
#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Quendle/Bravik/Linux/Movie/lx_movie.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "q_bitmap.h"
#include "q_color.h"
#include "q_file.h"
#include "q_memory.h"
#include "q_plus.h"
#include "q_string.h"

movie_player g_MoviePlayer;

namespace
{
struct moviex_language
{
    const char* pCode;
    s32 Track;
};

// Exact, case-sensitive codes; anything else plays track 0.
const moviex_language s_MovieLanguages[] = {
    {"ENG", 0}, {"FRE", 1}, {"GER", 2}, {"ITA", 3}, {"SPA", 4},
    {"KOR", 5}, {"JAP", 6}, {"TCH", 7}, {"SCH", 8}, {"THA", 9},
};

void* moviex_Alloc(u32 Bytes)
{
    if (Bytes > 0x7FFFFFFFu)
        return nullptr;
    return q_malloc((s32)Bytes);
}

void moviex_Free(void* p)
{
    q_free(p);
}

// The sound output's clock: on the stepped output of a recorded run the
// pictures keep pace with the steps that make the sound.
f64 moviex_OutputClock()
{
    return (f64)mix_GetFramesRendered() / (f64)MIX_OUTPUT_RATE;
}

// The smallest power of two that holds Side, never below Floor.
s32 moviex_FitSide(s32 Side, s32 Floor)
{
    s32 n = Floor;
    while (n < Side && n < (1 << 20))
        n <<= 1;
    return n;
}
} // namespace

movie_player::~movie_player()
{
    // Normally Close and Kill ran long before; never leave a thread behind.
    if (m_pMovie)
        Close();
    ReapServiceThread();
}

void movie_player::MakeFrameBitmap(s32 Width, s32 Height)
{
    m_pFrameBitmaps = new qbitmap[MOVIE_MAX_FRAME_BITMAPS];
    m_nFrameBitmaps = MOVIE_MAX_FRAME_BITMAPS;
    // No pixels in memory: the texture is the frame's only store, and an
    // uncompressed one (a bitmap with pixels would be uploaded compressed).
    m_pFrameBitmaps[0].Setup(QBM_FMT_32_URGB_8888, Width, Height, FALSE, nullptr, FALSE, nullptr);
    vram_Register(&m_pFrameBitmaps[0]);
}

void movie_player::FreeFrameBitmaps()
{
    if (m_pFrameBitmaps == nullptr)
        return;
    for (s32 i = 0; i < m_nFrameBitmaps; i++)
        vram_Unregister(&m_pFrameBitmaps[i]);
    delete[] m_pFrameBitmaps;
    m_pFrameBitmaps = nullptr;
    m_nFrameBitmaps = 0;
}

void movie_player::ReapServiceThread()
{
    if (m_pServiceThread == nullptr)
        return;
    // The thread ends at its next wake-up once no movie is open.
    while (m_bServiceRunning.load() != 0)
        q_DelayThread(1);
    delete m_pServiceThread;
    m_pServiceThread = nullptr;
}

void movie_player::Init()
{
    mov_SetSoundSystem(mov_OpenMixerSound, g_AudioHardware.HasDevice() ? &g_AudioHardware : nullptr);
    mov_SetMemory(moviex_Alloc, moviex_Free);
    if (m_pMovie)
        Close();
    mov_SetClock(g_AudioMgr.IsSteppedOutput() ? moviex_OutputClock : nullptr);
    FreeFrameBitmaps();
    MakeFrameBitmap(MOVIE_FRAME_BITMAP_WIDTH, MOVIE_FRAME_BITMAP_HEIGHT);
    m_nTiles = 1;
    m_Volume = 1.0f;
    m_SoundTrack = 0;
}

void movie_player::SetLanguage(const char* pCode)
{
    m_SoundTrack = 0;
    if (pCode == nullptr)
        return;
    for (const moviex_language& L : s_MovieLanguages)
        if (std::strcmp(pCode, L.pCode) == 0)
            m_SoundTrack = L.Track;
}

s32 movie_player::Open(const char* pName, s32 /*Unused*/, s32 Value)
{
    if (m_pMovie)
        Close();
    ReapServiceThread();

    u32 Track = (u32)m_SoundTrack;
    mov_SetSoundTrack(1, &Track);

    m_Lock.Enter();
    const qstring Path = g_RscMgr.MakePath(pName, nullptr);
    if (!Path.IsEmpty())
    {
        // The whole path, however long the data folder's: a cut one would
        // name another file.
        const std::string Base = Path.Get();
        m_pMovie = mov_Open((Base + ".bik").c_str(), MOVIE_OPEN_FLAGS);
        if (m_pMovie == nullptr)
            m_pMovie = mov_Open((Base + "_demo.bik").c_str(), MOVIE_OPEN_FLAGS);
    }
    // On the stepped output the sound is fed by the main thread at each
    // drawn frame, before the step that plays it: no thread races the steps.
    if (m_pMovie && !g_AudioMgr.IsSteppedOutput())
    {
        m_bServiceRunning.store(1);
        m_pServiceThread = new qthread(ServiceThread, "movie_player service", MOVIE_SERVICE_STACK,
                                       Q_THREAD_PRIORITY_TIME_CRITICAL, this);
        if (!m_pServiceThread->IsValid())
        {
            m_bServiceRunning.store(0);
            delete m_pServiceThread;
            m_pServiceThread = nullptr;
        }
    }
    m_Lock.Exit();

    if (m_pMovie == nullptr)
    {
        m_bEnded = 1;
        m_bOpenFailed = 1;
        return 0;
    }

    // The frame texture must hold the whole picture: a movie larger than it
    // gets a texture of its own size (rounded up to powers of two).
    const s32 W = (s32)m_pMovie->Width;
    const s32 H = (s32)m_pMovie->Height;
    if (m_pFrameBitmaps == nullptr || W > m_pFrameBitmaps[0].GetWidth() || H > m_pFrameBitmaps[0].GetHeight())
    {
        FreeFrameBitmaps();
        MakeFrameBitmap(moviex_FitSide(W, MOVIE_FRAME_BITMAP_WIDTH), moviex_FitSide(H, MOVIE_FRAME_BITMAP_HEIGHT));
    }
    m_pFrameBuffer = static_cast<u8*>(q_malloc(W * H * 4));
    mov_SetVolume(m_pMovie, (u32)m_SoundTrack, (s32)(m_Volume * 32767.0f));
    m_nTiles = 1;
    m_bEnded = 0;
    m_CurrentFrame = -1;
    m_Value = Value;
    m_bOpenFailed = 0;
    m_ShownFrame = 0;
    return 1;
}

u32 movie_player::ServiceThread(void* pParam)
{
    movie_player* P = static_cast<movie_player*>(pParam);
    P->m_Lock.Enter();
    while (P->m_pMovie)
    {
        mov_Service(P->m_pMovie);
        P->m_Lock.Exit();
        q_DelayThread(MOVIE_SERVICE_PERIOD_MS);
        P->m_Lock.Enter();
    }
    P->m_Lock.Exit();
    P->m_bServiceRunning.store(0);
    return 0;
}

void movie_player::GetScreenRect(vector2& Size, vector3& Position) const
{
    s32 w = 0;
    s32 h = 0;
    eng_GetRes(&w, &h);
    if (m_pMovie == nullptr || w <= 0 || h <= 0)
    {
        Size = vector2((f32)w, (f32)h);
        Position = vector3(0, 0, 0);
        return;
    }
    const f32 mw = (f32)m_pMovie->Width;
    const f32 mh = (f32)m_pMovie->Height;
    f32 Scale = (mw / mh >= (f32)w / (f32)h) ? (f32)w / mw : (f32)h / mh;
    // Within 5% of a whole multiple the picture is drawn at that multiple, so
    // it stays sharp.
    for (s32 n = 1; n <= 7; n++)
        if (Scale > (f32)n * 0.95f && Scale < (f32)n * 1.05f)
            Scale = (f32)n;
    Size = vector2(mw * Scale, mh * Scale);
    Position = vector3(((f32)w - Size.x) * 0.5f, ((f32)h - Size.y) * 0.5f, 0.0f);
}

// Decodes the next frame when it is due and puts it into the frame texture;
// false while there is no frame to draw.
bool movie_player::Decode()
{
    if (m_pMovie == nullptr || m_pFrameBuffer == nullptr)
        return m_ShownFrame > 0;
    if (m_bEnded)
        return m_ShownFrame > 0;
    if (m_pServiceThread == nullptr)
        mov_Service(m_pMovie);
    if (m_CurrentFrame == 0)
    {
        if (mov_Wait(m_pMovie))
            return true;
    }
    else
    {
        while (mov_Wait(m_pMovie))
            q_DelayThread(1);
        m_CurrentFrame = 0;
    }

    const u32 W = m_pMovie->Width;
    const u32 H = m_pMovie->Height;
    for (;;)
    {
        mov_DoFrame(m_pMovie);
        mov_NextFrame(m_pMovie);
        if (mov_CopyToBuffer(m_pMovie, m_pFrameBuffer, (s32)(W * 4), H, 0, 0, MOVIE_COPY_FLAGS) == 0)
        {
            IDirect3DTexture8* pTexture = m_pFrameBitmaps ? vram_GetBitmapTexture(&m_pFrameBitmaps[0]) : nullptr;
            D3DSURFACE_DESC Desc;
            if (pTexture && SUCCEEDED(pTexture->GetLevelDesc(0, &Desc)))
            {
                // The texture may be smaller than asked for on a small device: copy what fits.
                const u32 Columns = W < Desc.Width ? W : Desc.Width;
                const u32 Rows = H < Desc.Height ? H : Desc.Height;
                RECT Rect = {0, 0, (s32)Columns, (s32)Rows};
                D3DLOCKED_RECT Locked;
                if (SUCCEEDED(pTexture->LockRect(0, &Locked, &Rect, 0)))
                {
                    for (u32 y = 0; y < Rows; y++)
                        std::memcpy(static_cast<u8*>(Locked.pBits) + (size_t)y * (size_t)Locked.Pitch,
                                    m_pFrameBuffer + (size_t)y * W * 4, (size_t)Columns * 4);
                    pTexture->UnlockRect(0);
                }
            }
            m_ShownFrame = (s32)m_pMovie->FrameNum;
            break;
        }
        if (m_pMovie->FrameNum >= m_pMovie->Frames)
            break; // nothing left to decode
    }
    if (m_pMovie->FrameNum >= m_pMovie->Frames)
        m_bEnded = 1;
    return m_ShownFrame > 0;
}

void movie_player::Render(const vector3& Position, const vector2& Size)
{
    if (!Decode() || m_pFrameBitmaps == nullptr || m_pMovie == nullptr)
        return;

    view View;
    View.SetZLimits(10.0f, 50000.0f);
    View.LookAtPointFrom(vector3(1356.0f, -1922.0f, -285.0f), vector3(0.0f, 0.0f, 0.0f), 0);
    eng_MaximizeViewport(View);
    eng_SetView(View, 0);
    eng_ActivateView(0);

    if (!eng_Begin("movie_player"))
        return;
    const vector2 UV0(0.0f, 0.0f);
    vector3 At(Position.x - 0.5f, Position.y - 0.5f, Position.z);
    for (s32 t = 0; t < m_nTiles && t < m_nFrameBitmaps; t++)
    {
        const qbitmap& Bitmap = m_pFrameBitmaps[t];
        const vector2 UV1((f32)m_pMovie->Width / (f32)Bitmap.GetWidth(),
                          (f32)m_pMovie->Height / (f32)Bitmap.GetHeight());
        draw_SetTexture(Bitmap, 0);
        draw_Begin(DRAW_SPRITES, DRAW_2D | DRAW_TEXTURED);
        draw_SpriteUV(At, Size, UV0, UV1, qcolor(255, 255, 255, 255));
        draw_End();
        At.x += Size.x;
    }
    eng_End();
}

void movie_player::Pause()
{
    if (!m_bEnded && m_pMovie)
        mov_Pause(m_pMovie, 1);
}

void movie_player::Close()
{
    if (m_pMovie == nullptr)
        return;
    m_Lock.Enter();
    mov_Close(m_pMovie);
    m_pMovie = nullptr;
    q_free(m_pFrameBuffer);
    m_pFrameBuffer = nullptr;
    m_Lock.Exit();
}

void movie_player::Kill()
{
    if (m_pMovie)
        Close();
    ReapServiceThread();
    FreeFrameBitmaps();
}
