// The heads-up display g_Hud: the health panel, counters and meters, the
// full-screen overlays (fade, flash, iris, letterbox, invisibility tint and
// halo, colouriser, blackout, skip prompt, crosshair) and the pool of 3-D
// markers (exclamation marks and target cones). The application loads it at
// boot, prepares it per level, steps it per logic step and draws it per frame.
// Main thread only.
#pragma once

#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/ObjectCore/ObjectMgr/guid.h"
#include "Support/Screens/Hud/LoadScreen.h"
#include "Support/Screens/Hud/Subtitles.h"
#include "Support/Screens/Hud/UIFXMgr.h"
#include "q_bitmap.h"
#include "q_color.h"
#include "q_types.h"
#include "q_vector.h"

class level;

constexpr s32 HUD_TEXTURE_COUNT = 23;
constexpr s32 HUD_TEXTURE_SLOTS = 30;
constexpr s32 HUD_METER_COUNT = 8;
constexpr s32 HUD_METER_SLOTS = 10;
constexpr s32 HUD_MARKER_SLOTS = 77;
constexpr s32 HUD_MARKER_GEOMS = 5;
constexpr s32 HUD_CONE_SEGMENTS = 20;
constexpr f32 HUD_FRAME_STEP = 0.033366702f; // seconds per drawn frame of every HUD animation
constexpr f32 HUD_MARKER_EXPIRY = 0.05f;     // game seconds a marker lives without a refresh

// Texture slots of the HUD texture table.
enum hud_texture : s32
{
    HUDTEX_VIGOR_BERRY = 0,
    HUDTEX_BOOK = 1,
    HUDTEX_CP_ENDS = 2,
    HUDTEX_CP_MIDDLE = 3,
    HUDTEX_VIGOR_HALF = 4,
    HUDTEX_ANTIDOTE = 5,
    HUDTEX_BERRY = 6,
    HUDTEX_BERRY_GREEN = 7,
    HUDTEX_BERRY_EMPTY = 8,
    HUDTEX_RING_BASE = 11,
    HUDTEX_RING_FILL = 12,
    HUDTEX_TARGETING = 13,
    HUDTEX_JUMP_EMPTY = 14,
    HUDTEX_JUMP_STAFF = 15,
    HUDTEX_JUMP_SWORD = 16,
    HUDTEX_JUMP_STONES = 17,
    HUDTEX_ROCK = 18,
    HUDTEX_ROCK_EXPLODE = 19,
    HUDTEX_ROCK_FIRE = 20,
    HUDTEX_ROCK_ICE = 21,
    HUDTEX_COIN = 22,
};

// Marker slot states.
enum hud_marker_state : s32
{
    HUDMARK_PLACED = 0,
    HUDMARK_START_HIDE = 1,
    HUDMARK_START_LOOP = 2,
    HUDMARK_HIDING = 3,
    HUDMARK_APPEARING = 4,
    HUDMARK_LOOPING = 5,
    HUDMARK_FREE = 6,
    HUDMARK_CONE = 7,
};

// Widgets of the last drawn frame (hud::GetDrawnWidgets).
enum hud_widget : u32
{
    HUDW_HEALTH = 0x1,
    HUDW_COINS = 0x2,
    HUDW_JUMP_ATTACK = 0x4,
    HUDW_QUEST = 0x8,
    HUDW_CROSSHAIR = 0x10,
    HUDW_METERS = 0x20, // awareness, character and boss meters, stones, potions, ring
    HUDW_LETTERBOX = 0x40,
    HUDW_SKIP_PROMPT = 0x80,
    HUDW_FADE = 0x100,
    HUDW_IRIS = 0x200,
    HUDW_INVISIBILITY = 0x400,
};
// The names of the widget bits set in a mask, space-separated ("none" for 0).
void hud_DescribeWidgets(u32 Mask, char* pBuf, s32 BufSize);

// Installs the HUD's fade, crosshair and invisibility overlay and the subtitles
// as the camera's screen hooks, which the camera and the player's links ask
// (the program calls it once at start-up).
void hud_InstallCameraHooks();

// The file names of the two tables (texture slots, meter slots).
const char* hud_GetTextureName(s32 Index);
const char* hud_GetMeterName(s32 Index);
// The sub-mesh that segment j (0..19) of a red or yellow cone lights.
s32 hud_GetConeSubMesh(qbool bRed, s32 Segment);
// The chapter's minimum player level by the level-name table (6 for an unknown name).
s32 hud_GetChapterMinLevel(level* pLevel);

// What the HUD reads of the player object each frame.
struct hud_player_info
{
    qbool bExists = FALSE;
    f32 Health = 0.0f;
    f32 Coins = 0.0f;
    qbool bPoisoned = FALSE;
    qbool bInvisible = FALSE;
    qbool bAlive = FALSE;
    qbool bNoRing = FALSE;      // the level has no ring: the ring meter is hidden
    f32 JumpCharge = 0.0f;      // 10 fills the jump-attack meter
    qbool bUsingWeapon = FALSE; // sword, staff or stones mode
};

// The HUD's neighbours (player, cinema, pause, info box, level, clocks, camera
// and render manager). The defaults call the real services or their seams;
// tests put their own in place with hud::SetEnv.
class hud_env
{
public:
    virtual ~hud_env() = default;
    virtual void GetPlayerInfo(hud_player_info& Out);
    virtual void SetPlayerInvisible(qbool bOn, qbool bFade);
    virtual void RequestRingToggle();
    virtual s32 GetChapter();
    // False for a level outside the story's chapter table (given by name).
    virtual qbool IsStoryLevel();
    virtual qbool IsPaused();
    virtual qbool IsInfoMessageOpen();
    virtual qbool IsCinemaRunning();
    virtual qbool IsActiveCinematic();
    virtual qbool CanSkipActiveCinema();
    virtual f32 GetGameTime();     // logic game seconds
    virtual level* GetLevel();     // the level the application installed (hud::SetLevel)
    virtual void SetViewBlend(f32 Blend);
    virtual void SetSpecialFog(qbool bOn);
};

// The pool objects of the 3-D markers (placed rigid-geometry objects). The
// default reaches them through the object manager; tests use a fake.
class hud_marker_host
{
public:
    virtual ~hud_marker_host() = default;
    virtual guid CreatePoolObject();                // a hidden, non-colliding instance; 0 when none could be made
    virtual qbool Exists(guid Obj);
    virtual void Destroy(guid Obj);                 // destroyed without effects
    virtual void SetHidden(guid Obj, qbool bHidden);
    virtual void ShowAllSubMeshes(guid Obj);
    virtual void ShowSubMesh(guid Obj, s32 SubMesh, qbool bShow);
    virtual void ReleaseAnimPlayer(guid Obj);
    virtual void SetGeometry(guid Obj, const rhandle& Geometry);
    // Restarts the named animation (index 0) with the looping flag and speed; animating on.
    virtual void PlayAnim(guid Obj, const char* pAnim, qbool bLoop, f32 Speed);
    virtual qbool IsAnimDone(guid Obj);
    virtual void SetScale(guid Obj, f32 Scale);
    virtual void Move(guid Obj, const vector3& Position);
    virtual void SetRotation(guid Obj, const radian3& Rotation); // with the matrix refresh
    virtual void SetAmbient(guid Obj, const qcolor& Color);
    virtual void SetDoesNotCollide(guid Obj);
};

// A screen icon of the HUD (the stone and potion icons): a sprite around its
// centre with colour, position and size that could blend toward targets.
class hud_element
{
public:
    void SetTexture(qbitmap* pBitmap);
    void SetPosition(const vector2& P) { m_Pos = m_TargetPos = P; }
    void SetSize(const vector2& S) { m_TexSize = m_Size = m_TargetSize = S; }
    void SetScale(f32 Factor);
    void SetColor(const qcolor& C) { m_Color = m_TargetColor = C; }
    const vector2& GetPosition() const { return m_Pos; }
    const vector2& GetSize() const { return m_Size; }
    void Advance(f32 Ms);
    void Render() const;

    qcolor m_Color = qcolor(255, 255, 255, 255), m_TargetColor = qcolor(255, 255, 255, 255),
           m_StartColor = qcolor(255, 255, 255, 255);
    qbool m_bColorRestart = FALSE;
    f32 m_ColorStart = -100000.0f;
    vector2 m_Pos = vector2(0, 0), m_TargetPos = vector2(0, 0), m_StartPos = vector2(0, 0);
    qbool m_bPosRestart = FALSE;
    f32 m_PosStart = -100000.0f;
    vector2 m_TexSize = vector2(0, 0), m_Size = vector2(0, 0), m_TargetSize = vector2(0, 0),
            m_StartSize = vector2(0, 0);
    qbool m_bSizeRestart = FALSE;
    f32 m_SizeStart = -100000.0f;
    qbitmap* m_pTexture = nullptr; // not owned
    f32 m_Clock = 0.0f;            // milliseconds
    f32 m_TransitionTime = 1000.0f;
    s32 m_bVisible = 1;
};

// One slot of the marker pool.
struct hud_marker
{
    guid PoolObject = 0;
    f32 RefreshTime = 0.0f;
    guid Marked = 0; // 0: free
    s32 State = HUDMARK_FREE;
    vector3 Position = vector3(0, 0, 0);
};

class hud
{
public:
    hud();
    ~hud();
    hud(const hud&) = delete;
    hud& operator=(const hud&) = delete;

    // ---- life cycle ----
    u32 LoadTextures();   // boot: the 23 textures and the halos, then Reset; the bytes used
    void Reset();         // layout for the resolution and every value back to its start
    u32 LoadLevelMeters(); // the chapter's meters; the bytes used
    void UnloadLevelMeters();
    void InitHudRIPool(); // the 77 marker objects of the level
    void KillHudRIPool();
    void Kill();          // shutdown: every texture released

    // ---- per step and frame ----
    void OnAdvanceLogic(f32 Seconds); // fade, iris, marker states
    void UpdateMarkers();             // frame end: expiry of markers not asked for again
    void Update();                    // the per-frame values (the first thing Render does)
    void Render();
    void RenderCounters();            // health panel, stones, potions and ring (quest-item pop-up)
    void RenderTarget(const vector3& Position, f32 Value, s32 bRed, guid Object);
    s32 AddExclamationMarker(const vector3& Position, guid Object); // 0

    // ---- setters ----
    void SetVisible(qbool bVisible); // shows or hides the whole HUD
    void SetCrosshair(s32 Mode) { m_Crosshair = Mode; }
    void SetAwarenessMeter(s32 Value) { m_Awareness = Value; }
    s32 GetAwarenessMeter() const { return m_Awareness; }
    void SetCharacterMeter(s32 Value, s32 Kind, s32 Dim);
    void SetBossMeter(s32 Value, s32 Blink);
    s32 GetCharacterMeter() const { return m_CharacterMeter; }
    s32 GetCharacterMeterKind() const { return m_CharacterKind; }
    // Whether the character meter's kind has a layout and its picture is loaded.
    qbool HasCharacterMeterPicture();
    s32 GetBossMeter() const { return m_BossMeter; }
    s32 GetBossMeterBlink() const { return m_BossBlink; }
    void SetInvisibleEffect(f32 Level);
    void BlinkRingMeter(f32 Seconds);
    void BlinkHealth();
    void BlinkCoins();
    void BlinkStones();
    void StartQuestLogNotice();
    void ClearQuestLogNotice();
    // A full-screen fade toward (bToward) or away from a colour at Rate a second.
    void StartFade(qbool bToward, const qcolor& Color, f32 Rate);
    void StartFlash(const qcolor& Color, f32 Seconds);
    f32 GetFadeLevel() const { return m_FadeLevel; }
    void SetFadeLevel(f32 Level) { m_FadeLevel = Level < 0.0f ? 0.0f : (Level > 1.0f ? 1.0f : Level); }
    f32 GetFadeRate() const { return m_FadeRate; } // 0 while no fade moves
    void StartIrisWipe(f32 Target, f32 Rate, const qcolor& Color);
    // A whole iris wipe over Seconds: opening, from closed to open, or
    // closing, from open to closed (the iris jumps to the end it starts from).
    void RunIrisWipe(qbool bOpen, f32 Seconds, const qcolor& Color);
    // Hides the character meter and the awareness meter.
    void HideMeters();
    void RenderScreenColorizer(const qcolor& Color);
    void BlackOutScreen(); // both buffers black, presented
    s32 ScreenX(s32 u) const;
    s32 ScreenY(s32 v) const;

    // ---- widgets (inside Render) ----
    void UpdateMaxHealth();
    void RenderHealth(s32 Place);
    void RenderCourageBar(const vector2& Origin, f32 Value);
    void RenderStones();
    void RenderPotions();
    void RenderRingMeter();
    void RenderCoins();
    void RenderJumpAttackMeter();
    void RenderAwarenessMeter();
    void RenderCharacterMeter();
    void RenderBossMeter();
    void RenderQuestLogNotice();
    void RenderFade();
    void RenderIris();
    void RenderLetterbox();
    void RenderRingEffects();
    void RenderRingHalo();
    void RenderSkipCinemaPrompt();
    void RenderCrosshair();
    void UpdateMarkerStates();

    // ---- neighbours ----
    void SetEnv(hud_env* pEnv);                 // NULL restores the defaults
    hud_env& Env() { return *m_pEnv; }
    void SetMarkerHost(hud_marker_host* pHost); // NULL restores the default
    hud_marker_host* GetMarkerHost() const { return m_pMarkerHost; }
    static hud_marker_host* GetDefaultMarkerHost();
    void SetLevel(level* pLevel) { m_pLevel = pLevel; }
    level* GetLevel() const { return m_pLevel; }
    // The bitmap of a texture slot, null when it is empty.
    qbitmap* GetTexture(s32 Index);
    qbitmap* GetMeter(s32 Index);
    const hud_marker& GetMarker(s32 Slot) const { return m_Markers[Slot]; }
    u32 GetDrawnWidgets() const { return m_DrawnWidgets; } // hud_widget bits of the last Render

    // ---- state (read and written directly by the player, cinemas and the debug menu) ----
    qbool m_bRingBlink = FALSE;
    f32 m_RingBlinkTime = 0.0f;
    qbool m_bLevelStart = FALSE; // the next update takes the level and health from the chapter
    s32 m_Crosshair = 0;
    qbitmap m_Meters[HUD_METER_SLOTS];
    qbool m_bMeterLoaded[HUD_METER_SLOTS] = {};
    s32 m_Awareness = -1;
    s32 m_CharacterMeter = -1;
    s32 m_CharacterKind = 1;
    s32 m_BossMeter = -1;
    s32 m_CharacterDim = 0;
    s32 m_CharacterBright = 1;
    s32 m_BossBlink = 0;
    s32 m_BossPhase = 1;
    f32 m_RingRechargeTime = 5.0f;
    f32 m_RingDrainTime = 15.0f;
    qbitmap m_Textures[HUD_TEXTURE_SLOTS];
    qbool m_bTextureLoaded[HUD_TEXTURE_SLOTS] = {};
    qbool m_bTexturesLoaded = FALSE;
    f32 m_ScreenW = 0.0f, m_ScreenH = 0.0f;
    f32 m_Clock = 0.0f;
    f32 m_FrameStep = HUD_FRAME_STEP;
    f32 m_Health = 0.0f, m_DisplayHealth = 0.0f, m_Vigor = 0.0f, m_DisplayVigor = 0.0f;
    hud_element m_StoneIcon, m_PotionIcon;
    s32 m_StoneEffect = -1;
    f32 m_LargestStones = 0.0f;
    s32 m_StoneKind = -1;
    s32 m_RingEffect = -1;
    s32 m_Coins = 0, m_DisplayCoins = 0;
    s32 m_CoinSparkle = -1;
    f32 m_CourageValue = 0.0f, m_CourageCopy = 0.0f;
    qbool m_bVisible = TRUE;
    f32 m_Letterbox = 0.0f; // letterbox amount; the debug menu sets 0 or 1.5
    f32 m_FadeLevel = 0.0f; // 1.0 fully covered
    f32 m_FadeRate = 0.0f;  // per second; negative while fading away
    qcolor m_FadeColor = qcolor(0, 0, 0, 255);
    qbool m_bFadeAutoReturn = FALSE;
    f32 m_IrisLevel = 0.0f, m_IrisTarget = 0.0f, m_IrisRate = 0.0f;
    qcolor m_IrisColor = qcolor(0, 0, 0, 255);
    qbool m_bInvisible = FALSE;
    f32 m_RingPower = 50.0f;
    s32 m_MaxHealth = 24;
    f32 m_QuestHold = 0.0f, m_QuestBlink = 0.0f;
    qbool m_bQuestToggle = FALSE, m_bQuestActive = FALSE;
    s32 m_QuestCountdown = 255;
    qbool m_bBlinkHealth = FALSE, m_bBlinkCoins = FALSE, m_bBlinkStones = FALSE;
    f32 m_BlinkHealthTime = 0.0f, m_BlinkCoinsTime = 0.0f, m_BlinkStonesTime = 0.0f;
    hud_marker m_Markers[HUD_MARKER_SLOTS];
    rhandle m_hGeoms[HUD_MARKER_GEOMS];
    f32 m_InvisibleEffect = 0.0f;
    qbitmap m_Halo, m_HaloBlack;
    qbool m_bHaloLoaded = FALSE, m_bHaloBlackLoaded = FALSE;
    qbool m_bRenderingThumbnail = FALSE; // set by the application while it draws the save thumbnail

private:
    void OnResolutionChange();
    void UpdateRingPower(const hud_player_info& Player);
    void UpdateHealth(const hud_player_info& Player);
    void UpdateCoins(const hud_player_info& Player);
    s32 FindMarker(guid Object) const;
    void SetupCone(s32 Slot, const vector3& Position, f32 Value, s32 bRed);
    void MaskBar(f32 Left, f32 Top, f32 Right, f32 Bottom, f32 Fill);

    hud_env* m_pEnv;
    hud_marker_host* m_pMarkerHost;
    level* m_pLevel = nullptr;
    u32 m_DrawnWidgets = 0;
};
extern hud g_Hud;
