// The HUD object: its neighbours' default services, the texture table, the
// life cycle (boot, reset, level meters, shutdown), the anchoring rule, the
// per-frame update and the drawing order of one frame.
#include "Support/Screens/Hud/hud_local.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/d3deng_vram.h"
#include "Support/Render/CameraMgr/CameraMgr.h"
#include "Support/Base/GameState/GameState.h"
#include "Support/Screens/Boxes/InfoOverlay.h"
#include "Support/Render/GameLib/RenderMgr.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "Support/Characters/Level/Level.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/Render/UI/UIManager.h"
#include "q_debug.h"
#include "q_hooktable.h"
#include "q_memory.h"

#include <cstdio>
#include <cstring>

// Draws the player's counters, meters and notices and keeps their state between frames.
// LoadTextures fills the texture slots and then calls Reset, which needs them for the icons;
// LoadLevelMeters adds the pictures a chapter uses, and Kill releases both. OnAdvanceLogic moves
// fades and the iris by game time, while Render calls Update for the fixed-step counters and then
// draws. Game state is read largely through a replaceable hud_env, and sprites pass through one
// shared batch that must be flushed before other drawing and before the scene ends.
hud g_Hud;

//------------------------------------------------------------------ tables

namespace
{
// The position in this table is the slot number. GetTexture(HUDTEX_ROCK) relies on it, so
// reordering the names without the matching indices would show the wrong pictures.
const char* const s_HudTextureNames[HUD_TEXTURE_COUNT] = {
    "BlueBerrieFull.qbmp",
    "book.qbmp",
    "cpBorderEnds.qbmp",
    "cpBorderMiddle.qbmp",
    "HalfEmptyBlueBerrie.qbmp",
    "HUD_Antidote.qbmp",
    "HUD_Berrie.qbmp",
    "HUD_Berrie_green.qbmp",
    "HUD_EmptyBerrie.qbmp",
    "HUD_HalfEmptyBerrie.qbmp",
    "HUD_HalfEmptyBerrie_green.qbmp",
    "HUD_RingMeterBase.qbmp",
    "HUD_RingMeterGradation.qbmp",
    "HUD_targeting.qbmp",
    "JumpAttackMeter_Empty.qbmp",
    "JumpAttackMeter_Staff.qbmp",
    "JumpAttackMeter_Glinder.qbmp",
    "JumpAttackMeter_Stones.qbmp",
    "Rock_Icon.qbmp",
    "Rock_IconExplosion.qbmp",
    "Rock_IconFire.qbmp",
    "Rock_IconIce.qbmp",
    "silver_penny_mf.qbmp",
};

// Slots follow this order, and s_HudChapterMeters refers to them by number: 3 is
// bridgetroll_meter_bg.qbmp and 7 is BossMeter.qbmp.
const char* const s_HudMeterNames[HUD_METER_COUNT] = {
    "awareness.qbmp",   "ursk_meter.qbmp",    "bridgetroll_meter.qbmp", "bridgetroll_meter_bg.qbmp",
    "dalrek_meter.qbmp", "distance_meter.qbmp", "seylla_meter.qbmp",     "BossMeter.qbmp",
};

struct hud_level_min
{
    const char* pName;
    s32 Level;
};
const hud_level_min s_HudLevelMins[] = {
    {"Ch01_Quillstead", 0}, {"Ch02_SpitSupper", 2}, {"Ch02a_Cragpit", 4},     {"CH04: Upcliff", 6},
    {"Upcliff", 8},         {"Ch05_Glintfall", 10}, {"CH06: Gloamwald", 12},  {"Ch07_CasksAdrift", 14},
    {"ch08_fennport", 16},  {"Ch09_Varnox", 18},    {"Ch10_CinderCrag", 20},  {"Ch11_StormBreak", 22},
    {"Varnoxs Lair", 24},   {"ObstacleCourse", 26},
};

// The potion icon: the HUD keeps its own copy of the inventory screen's
// potion picture in the first spare texture slot.
constexpr s32 HUD_POTION_ICON_TEXTURE = HUD_TEXTURE_COUNT;
// Kept out of s_HudTextureNames because its slot lies one past the counted ones. LoadTextures and
// Kill therefore handle that slot explicitly.
const char* const s_HudPotionIconName = "HUD_Potion.qbmp";

// Used whenever no other service is set. SetEnv and SetMarkerHost return to these two when given
// null.
hud_env s_HudDefaultEnv;
hud_marker_host s_HudDefaultMarkerHost;
} // namespace

const char* hud_GetTextureName(s32 Index)
{
    return Index >= 0 && Index < HUD_TEXTURE_COUNT ? s_HudTextureNames[Index] : "";
}

const char* hud_GetMeterName(s32 Index)
{
    return Index >= 0 && Index < HUD_METER_COUNT ? s_HudMeterNames[Index] : "";
}

// The first row whose name the level answers to wins: Ch05_Glintfall gives 10. No level, or a
// level without a row, gives 6.
s32 hud_GetChapterMinLevel(level* pLevel)
{
    if (pLevel)
        for (const hud_level_min& M : s_HudLevelMins)
            if (pLevel->IsNamed(M.pName))
                return M.Level;
    return 6;
}

//------------------------------------------------------------------ neighbours' defaults

void hud_env::GetPlayerInfo(hud_player_info& Out)
{
    // Out is reset first, so without a player the caller sees the defaults and nothing left from
    // an earlier call.
    Out = hud_player_info();
    object* p = GetPlayer();
    if (!p)
        return;
    Out.bExists = TRUE;
    Out.Health = g_WembleInventory.GetItemCount(WEMBLE_ITEM_HEALTH);
    Out.Coins = g_WembleInventory.GetItemCount(WEMBLE_ITEM_COIN);
    Out.bAlive = wemble_IsAlive();
    // The type test must come before the cast: the player object can be of another type, and then
    // these flags keep their defaults while health and coins are still filled.
    if (p->GetType() == WEMBLE_TYPE)
    {
        const wemble* w = static_cast<const wemble*>(p);
        Out.bInvisible = w->m_bInvisible ? TRUE : FALSE;
        Out.bPoisoned = w->m_bIsPoisoned ? TRUE : FALSE;
        Out.bNoRing = w->m_bLevelWithholdsRing ? TRUE : FALSE;
        Out.bUsingWeapon = (w->m_bUsingGlinder || w->m_bUsingStaff || w->m_bUsingStone) ? TRUE : FALSE;
    }
}

void hud_env::SetPlayerInvisible(qbool bOn, qbool)
{
    object* p = GetPlayer();
    if (p && p->GetType() == WEMBLE_TYPE)
        static_cast<wemble*>(p)->m_bInvisible = bOn ? 1 : 0;
}

void hud_env::RequestRingToggle()
{
    object* p = GetPlayer();
    if (p && p->GetType() == WEMBLE_TYPE)
        static_cast<wemble*>(p)->RequestRingToggle();
}

s32 hud_env::GetChapter() { return g_GameState.GetCurrentChapter(); }
// The sense is turned round here: the game state reports being outside the story.
qbool hud_env::IsStoryLevel() { return g_GameState.IsOutsideStory() ? FALSE : TRUE; }
qbool hud_env::IsPaused() { return g_GameState.IsPaused(); }
qbool hud_env::IsInfoMessageOpen() { return g_infoOverlay.IsMessageOpen(); }
qbool hud_env::IsCinemaRunning() { return cinema::IsCinemaRunning(); }
qbool hud_env::IsActiveCinematic() { return cinema::IsActiveCinematic(); }
qbool hud_env::CanSkipActiveCinema() { return cinema::CanSkipActiveCinema(); }
f32 hud_env::GetGameTime() { return render_GetGameTime(); }
level* hud_env::GetLevel() { return g_Hud.GetLevel(); }
void hud_env::SetViewBlend(f32 Blend) { g_CameraMgr.SetViewBlend(Blend); }
void hud_env::SetSpecialFog(qbool bOn) { g_RenderMgr.SetSpecialFog(bOn); }

//------------------------------------------------------------------ drawing helpers

const qbitmap* hudi_Tex(const qbitmap& B, qbool bLoaded)
{
    // A null result is a valid texture for the sprite helpers: hudi_Batch then drops the textured
    // flag and a plain coloured rectangle is drawn.
    return bLoaded && B.GetWidth() > 0 ? &B : nullptr;
}

namespace
{
// Flags and texture of the draw_Begin now open. They count only while bOpen is true, because
// hudi_Flush leaves them as they were.
struct hud_batch
{
    bool bOpen = false;
    u32 Flags = 0;
    const qbitmap* pTex = nullptr;
};
hud_batch s_HudBatch;

// Opens a sprite batch or carries on with the current one. Sprites sharing flags and texture go
// into one draw_Begin; a change in either closes the batch and starts another, so drawing sprites
// grouped by texture saves batches.
void hudi_Batch(const qbitmap* pTex, u32 ExtraFlags)
{
    u32 Flags = HUD_SPRITE_FLAGS | ExtraFlags;
    if (!pTex)
        Flags &= ~DRAW_TEXTURED;
    if (s_HudBatch.bOpen && s_HudBatch.Flags == Flags && s_HudBatch.pTex == pTex)
        return;
    hudi_Flush();
    draw_Begin(DRAW_SPRITES, Flags);
    if (pTex)
        draw_SetTexture(*pTex);
    s_HudBatch.bOpen = true;
    s_HudBatch.Flags = Flags;
    s_HudBatch.pTex = pTex;
}
} // namespace

// Needed before drawing that does not go through hudi_Batch, as in hudi_Mask and hudi_Text,
// because the sprite batch stays open between calls. Without an open batch it does nothing.
void hudi_Flush()
{
    if (!s_HudBatch.bOpen)
        return;
    draw_End();
    s_HudBatch.bOpen = false;
}

void hudi_SpriteUV(const qbitmap* pTex, f32 x, f32 y, f32 w, f32 h, const vector2& UV0, const vector2& UV1,
                   const qcolor& Color, u32 ExtraFlags)
{
    hudi_Batch(pTex, ExtraFlags);
    draw_SpriteUV(vector3(x, y, 0.0f), vector2(w, h), UV0, UV1, Color);
}

void hudi_Sprite(const qbitmap* pTex, f32 x, f32 y, f32 w, f32 h, const qcolor& Color, u32 ExtraFlags)
{
    hudi_Batch(pTex, ExtraFlags);
    draw_Sprite(vector3(x, y, 0.0f), vector2(w, h), Color);
}

void hudi_Mask(f32 l, f32 t, f32 r, f32 b)
{
    // An empty or inverted rectangle is skipped before the flush, so it does not break the current
    // batch.
    if (r <= l || b <= t)
        return;
    hudi_Flush();
    draw_Rect(l, t, r, b, qcolor(0, 0, 0, 255), 0);
}

void hudi_Text(const char* pText, s32 l, s32 t, s32 r, s32 b, u32 Flags, const qcolor& Color)
{
    if (!g_UiMgr)
        return;
    // The font is looked up before the flush as well: with no such font nothing is drawn and the
    // batch stays open.
    const s32 Font = g_UiMgr->FindFont("large");
    if (Font < 0)
        return;
    hudi_Flush();
    g_UiMgr->RenderText(Font, irect{l, t, r, b}, Flags, Color, pText);
}

// Moves Value by Rate * Time and stops at Target without overshooting. With bMinStep the step is
// at least 1, so slow counters still move: from 10 towards 10.4 at rate 6 for 0.1 s, the step of
// 0.6 becomes 1 and the result is cut to 10.4.
f32 hudi_StepTowards(f32 Value, f32 Target, f32 Rate, f32 Time, qbool bMinStep)
{
    f32 Step = Rate * Time;
    if (bMinStep && Step < 1.0f)
        Step = 1.0f;
    if (Value < Target)
        return Value + Step > Target ? Target : Value + Step;
    if (Value > Target)
        return Value - Step < Target ? Target : Value - Step;
    return Value;
}

//------------------------------------------------------------------ hud_element

void hud_element::SetTexture(qbitmap* pBitmap)
{
    m_pTexture = pBitmap;
    // Without a bitmap the size becomes zero, so the element covers no area.
    const vector2 S = pBitmap ? vector2(f32(pBitmap->GetWidth()), f32(pBitmap->GetHeight())) : vector2(0, 0);
    SetSize(S);
}

void hud_element::SetScale(f32 Factor)
{
    // Scales from the texture's size and not from the current one, so repeated calls do not
    // multiply. Current and target are set together, which makes the change immediate.
    m_Size = m_TargetSize = vector2(m_TexSize.x * Factor, m_TexSize.y * Factor);
}

void hud_element::Advance(f32 Ms)
{
    // The setters move current and target together, so a transition only runs
    // after a restart flag was raised: each property blends from its start.
    m_Clock += Ms;
    // Returns the progress from 0 to 1 and consumes the restart flag. The start is taken after the
    // clock has moved, so the first call gives 0: with a 100 ms transition and 33.3 ms steps it
    // runs 0, about 0.33, about 0.67, then the end. A transition time of zero gives 1 at once.
    auto Blend = [this](qbool& bRestart, f32& Start) -> f32 {
        if (bRestart)
        {
            bRestart = FALSE;
            Start = m_Clock;
        }
        const f32 t = m_TransitionTime > 0.0f ? (m_Clock - Start) / m_TransitionTime : 1.0f;
        return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    };
    // The start value must be captured before Blend, which clears the flag. The same order holds
    // for size and colour below.
    if (m_bPosRestart)
        m_StartPos = m_Pos;
    const f32 tp = Blend(m_bPosRestart, m_PosStart);
    if (tp < 1.0f)
        m_Pos = vector2(m_StartPos.x + (m_TargetPos.x - m_StartPos.x) * tp,
                        m_StartPos.y + (m_TargetPos.y - m_StartPos.y) * tp);
    else
        m_Pos = m_TargetPos;
    if (m_bSizeRestart)
        m_StartSize = m_Size;
    const f32 ts = Blend(m_bSizeRestart, m_SizeStart);
    m_Size = ts < 1.0f ? vector2(m_StartSize.x + (m_TargetSize.x - m_StartSize.x) * ts,
                                 m_StartSize.y + (m_TargetSize.y - m_StartSize.y) * ts)
                       : m_TargetSize;
    if (m_bColorRestart)
        m_StartColor = m_Color;
    const f32 tc = Blend(m_bColorRestart, m_ColorStart);
    // The difference is taken in floats, so a channel that falls does not wrap round as it would
    // in u8.
    auto Mix = [tc](u8 a, u8 b) { return u8(f32(a) + (f32(b) - f32(a)) * tc); };
    m_Color = tc < 1.0f ? qcolor(Mix(m_StartColor.R, m_TargetColor.R), Mix(m_StartColor.G, m_TargetColor.G),
                                 Mix(m_StartColor.B, m_TargetColor.B), Mix(m_StartColor.A, m_TargetColor.A))
                        : m_TargetColor;
}

void hud_element::Render() const
{
    if (!m_bVisible)
        return;
    const qbitmap* pTex = m_pTexture && m_pTexture->GetWidth() > 0 ? m_pTexture : nullptr;
    // m_Pos is the centre, while the sprite is placed by its corner, hence the half size taken
    // off.
    hudi_Sprite(pTex, m_Pos.x - m_Size.x * 0.5f, m_Pos.y - m_Size.y * 0.5f, m_Size.x, m_Size.y, m_Color,
                HUD_NO_ZWRITE);
}

//------------------------------------------------------------------ life cycle

hud::hud() : m_pEnv(&s_HudDefaultEnv), m_pMarkerHost(&s_HudDefaultMarkerHost) {}

hud::~hud() = default;

void hud::SetEnv(hud_env* pEnv) { m_pEnv = pEnv ? pEnv : &s_HudDefaultEnv; }
Q_HOOK_TABLE(hud_marker_host);
void hud::SetMarkerHost(hud_marker_host* pHost) { m_pMarkerHost = pHost ? pHost : &s_HudDefaultMarkerHost; }
hud_marker_host* hud::GetDefaultMarkerHost() { return &s_HudDefaultMarkerHost; }

qbitmap* hud::GetTexture(s32 Index)
{
    // The range is the number of slots, which is larger than the name table, so that the potion
    // icon's spare slot can be fetched too. A slot that did not load gives null.
    if (Index < 0 || Index >= HUD_TEXTURE_SLOTS || !m_bTextureLoaded[Index])
        return nullptr;
    return &m_Textures[Index];
}

qbitmap* hud::GetMeter(s32 Index)
{
    if (Index < 0 || Index >= HUD_METER_SLOTS || !m_bMeterLoaded[Index])
        return nullptr;
    return &m_Meters[Index];
}

// Loads a bitmap and registers it as a texture; a picture that did not load
// is not registered, so its slot stays empty.
static qbool hud_LoadBitmap(qbitmap& B, const char* pName, const char* pFolder)
{
    const qstring Path = g_RscMgr.MakePath(pName, pFolder);
    if (Path.IsEmpty() || !B.Load((const char*)Path))
        return FALSE;
    vram_Register(&B);
    return TRUE;
}

// Returns the memory the pictures took, measured as the drop in free memory, or 0 if free memory
// did not drop. A picture that fails to load leaves its slot empty and the rest still load.
u32 hud::LoadTextures()
{
    const s32 Before = q_MemGetFree();
    for (s32 i = 0; i < HUD_TEXTURE_COUNT; i++)
    {
        m_bTextureLoaded[i] = hud_LoadBitmap(m_Textures[i], s_HudTextureNames[i], "Hud");
        if (!m_bTextureLoaded[i])
            q_DebugMsg("Error loading frontend texture [%s]\n", s_HudTextureNames[i]);
    }
    m_bTextureLoaded[HUD_POTION_ICON_TEXTURE] =
        hud_LoadBitmap(m_Textures[HUD_POTION_ICON_TEXTURE], s_HudPotionIconName, "Hud");
    m_bHaloLoaded = hud_LoadBitmap(m_Halo, "HUD_RingScreenHalo.qbmp", "HUD");
    m_bHaloBlackLoaded = hud_LoadBitmap(m_HaloBlack, "HUD_RingScreenHaloBlack.qbmp", "HUD");
    // Must follow the loading: Reset hands the icons their textures through GetTexture, which
    // returns null for slots not yet loaded.
    Reset();
    const s32 After = q_MemGetFree();
    return Before > After ? u32(Before - After) : 0;
}

void hud::Reset()
{
    m_MaxHealth = 24;
    m_bLevelStart = FALSE;
    s32 W = 0, H = 0;
    eng_GetRes(&W, &H);
    // Set before the icons are placed, since ScreenX and ScreenY compute from these members.
    m_ScreenW = f32(W);
    m_ScreenH = f32(H);

    m_Clock = 0.0f;
    m_RingRechargeTime = 5.0f;
    m_RingDrainTime = 15.0f;
    // A value of -1 means no meter to show, as HideMeters also uses it.
    m_Awareness = m_CharacterMeter = m_BossMeter = -1;
    m_CharacterKind = 1;
    m_CharacterDim = 0;
    m_CharacterBright = 1;
    m_BossBlink = 0;
    m_BossPhase = 1;

    m_StoneIcon.SetTexture(GetTexture(HUDTEX_ROCK));
    m_StoneIcon.SetPosition(vector2(f32(ScreenX(536)), f32(ScreenY(48))));
    m_StoneIcon.SetScale(1.0f);
    m_StoneIcon.SetColor(qcolor(255, 255, 255, 255));
    // Hidden until Update finds the had-stones item. Update only turns it on, so this is where it
    // is turned off again.
    m_StoneIcon.m_bVisible = 0;
    m_PotionIcon.SetTexture(GetTexture(HUD_POTION_ICON_TEXTURE));
    m_PotionIcon.SetPosition(vector2(f32(ScreenX(608)), f32(ScreenY(112))));
    m_PotionIcon.SetScale(1.0f);
    m_PotionIcon.SetColor(qcolor(255, 255, 255, 255));
    m_PotionIcon.m_bVisible = 1;
    g_UIFXMgr.StopEffect(m_RingEffect);
    m_RingEffect = -1;

    m_bRingBlink = FALSE;
    m_RingBlinkTime = 0.0f;
    m_Crosshair = 0;
    m_bVisible = TRUE;
    m_bTexturesLoaded = TRUE;
    m_Letterbox = 0.0f;
    m_FadeLevel = 0.0f;
    m_FadeRate = 0.0f;
    m_bFadeAutoReturn = FALSE;
    m_IrisLevel = m_IrisTarget = m_IrisRate = 0.0f;
    m_IrisColor = qcolor(0, 0, 0, 255);

    m_RingPower = 50.0f;
    // The real and the shown count start equal, so the coins do not count up after a reset.
    m_Coins = m_DisplayCoins = s32(g_WembleInventory.GetItemCount(WEMBLE_ITEM_COIN));
    m_CoinSparkle = -1;
    m_bQuestActive = FALSE;
    m_QuestCountdown = 255;

    SetInvisibleEffect(0.0f);
    // The view blend starts only above half the effect: a level of 0.75 gives 0.5, and 0 gives -1,
    // which is cut to 0. The fog switches on at 0.5.
    const f32 Blend = 2.0f * m_InvisibleEffect - 1.0f;
    m_pEnv->SetViewBlend(Blend > 0.0f ? Blend : 0.0f);
    m_pEnv->SetSpecialFog(m_InvisibleEffect >= 0.5f ? TRUE : FALSE);
    g_WembleInventory.ClearWeaponSlots();
    if (m_StoneEffect >= 0)
    {
        g_UIFXMgr.StopEffect(m_StoneEffect);
        m_StoneEffect = -1;
        m_LargestStones = 0.0f;
    }
}

// The obstacle course's chapter, which loads every meter.
constexpr s32 HUD_ALL_METERS_CHAPTER = 13;

// Meter slots each chapter loads, in order (-1 ends a row).
static const s8 s_HudChapterMeters[][9] = {
    {3, 7, -1},                       // the troll cave
    {4, 2, 3, 7, -1},                 // the goblin mountain
    {6, 7, -1},                       // the forest
    {8, 5, -1},                       // the harbour town
    {9, 0, -1},                       // the dragon's level
    {11, 6, 4, 1, -1},                // the final battle
    {13, 0, 6, 4, 5, 1, 2, 3, 7},     // the obstacle course
};

// Loads the chapter's missing meters and returns the memory they took. Nothing is unloaded here,
// so meters of an earlier chapter remain until UnloadLevelMeters.
u32 hud::LoadLevelMeters()
{
    const s32 Before = q_MemGetFree();
    // A level outside the story runs as chapter 1, which loads no meter, yet
    // may hold any boss or character: it loads every meter, as the obstacle
    // course does, so that no meter is drawn without its picture.
    const s32 Chapter = m_pEnv->IsStoryLevel() ? m_pEnv->GetChapter() : HUD_ALL_METERS_CHAPTER;
    for (const auto& Row : s_HudChapterMeters)
    {
        if (Row[0] != Chapter)
            continue;
        for (s32 i = 1; i < 9 && Row[i] >= 0; i++)
        {
            const s32 Slot = Row[i];
            // A slot already loaded is passed over, so calling again does not load or register its
            // bitmap twice.
            if (m_bMeterLoaded[Slot])
                continue;
            m_bMeterLoaded[Slot] = hud_LoadBitmap(m_Meters[Slot], s_HudMeterNames[Slot], "Hud");
            if (!m_bMeterLoaded[Slot])
                q_DebugMsg("Error loading Meter [%s]\n", s_HudMeterNames[Slot]);
        }
    }
    const s32 After = q_MemGetFree();
    return Before > After ? u32(Before - After) : 0;
}

void hud::UnloadLevelMeters()
{
    for (s32 i = 0; i < HUD_METER_COUNT; i++)
        if (m_bMeterLoaded[i])
        {
            // Unregistered while the bitmap still holds its data, then freed. Clearing the flag
            // makes GetMeter return null and a second unload skip the slot.
            vram_Unregister(&m_Meters[i]);
            m_Meters[i].Kill();
            m_bMeterLoaded[i] = FALSE;
        }
}

void hud::Kill()
{
    // The bound is inclusive on purpose: it takes in the potion icon's slot, which comes right
    // after the counted textures.
    for (s32 i = 0; i <= HUD_POTION_ICON_TEXTURE; i++)
        if (m_bTextureLoaded[i])
        {
            vram_Unregister(&m_Textures[i]);
            m_Textures[i].Kill();
            m_bTextureLoaded[i] = FALSE;
        }
    if (m_bHaloLoaded)
    {
        vram_Unregister(&m_Halo);
        m_Halo.Kill();
        m_bHaloLoaded = FALSE;
    }
    if (m_bHaloBlackLoaded)
    {
        vram_Unregister(&m_HaloBlack);
        m_HaloBlack.Kill();
        m_bHaloBlackLoaded = FALSE;
    }
    UnloadLevelMeters();
    for (rhandle& h : m_hGeoms)
        g_RscMgr.ReleaseRHandle(&h);
    // The icons point into m_Textures, whose bitmaps were just released, so the pointers are
    // dropped too.
    m_StoneIcon.m_pTexture = m_PotionIcon.m_pTexture = nullptr;
    // Stops Update from placing the icons on a size change while no textures are held.
    m_bTexturesLoaded = FALSE;
}

//------------------------------------------------------------------ anchoring

s32 hud::ScreenX(s32 u) const { return u < 320 ? u : s32(m_ScreenW) - 640 + u; }
// The same rule for top and bottom: at height 768, 48 stays 48 and 300 becomes 588.
s32 hud::ScreenY(s32 v) const { return v < 240 ? v : s32(m_ScreenH) - 480 + v; }

void hud::OnResolutionChange()
{
    // Both icons belong to the right half, so only x depends on the screen. Their heights are
    // below 240 and stay as they are.
    m_StoneIcon.SetPosition(vector2(m_ScreenW - 640.0f + 536.0f, 48.0f));
    m_PotionIcon.SetPosition(vector2(m_ScreenW - 640.0f + 608.0f, 112.0f));
}

//------------------------------------------------------------------ setters

void hud::SetVisible(qbool bVisible) { m_bVisible = bVisible; }

void hud::SetCharacterMeter(s32 Value, s32 Kind, s32 Dim)
{
    m_CharacterMeter = Value;
    m_CharacterKind = Kind;
    m_CharacterDim = Dim;
}

void hud::SetBossMeter(s32 Value, s32 Blink)
{
    m_BossMeter = Value;
    m_BossBlink = Blink;
}

// Hides the character and awareness meters but keeps the character kind. The boss meter is not
// touched.
void hud::HideMeters()
{
    SetCharacterMeter(-1, m_CharacterKind, 0);
    SetAwarenessMeter(-1);
}

// Clamps and stores the level only. View blend and fog are separate calls, which Reset makes
// itself.
void hud::SetInvisibleEffect(f32 Level)
{
    m_InvisibleEffect = Level < 0.0f ? 0.0f : (Level > 1.0f ? 1.0f : Level);
}

void hud::BlinkRingMeter(f32 Seconds)
{
    m_bRingBlink = TRUE;
    m_RingBlinkTime = Seconds;
}

void hud::BlinkHealth()
{
    m_bBlinkHealth = TRUE;
    m_BlinkHealthTime = 6.0f;
}

void hud::BlinkCoins()
{
    m_bBlinkCoins = TRUE;
    m_BlinkCoinsTime = 6.0f;
}

void hud::BlinkStones()
{
    m_bBlinkStones = TRUE;
    m_BlinkStonesTime = 6.0f;
}

// Calling it during a running notice starts that notice again from its full times.
void hud::StartQuestLogNotice()
{
    m_QuestHold = 4.0f;
    m_QuestBlink = 1.5f;
    m_bQuestToggle = FALSE;
    m_bQuestActive = TRUE;
    m_QuestCountdown = 255;
}

void hud::ClearQuestLogNotice()
{
    m_bQuestActive = FALSE;
    m_QuestHold = 0.0f;
}

//------------------------------------------------------------------ per step

void hud::OnAdvanceLogic(f32 Seconds)
{
    // A level that lands exactly on an end turns or stops there, so a flash
    // of T seconds peaks at T and is gone at 2T.
    if (m_FadeRate != 0.0f)
    {
        m_FadeLevel += Seconds * m_FadeRate;
        if (m_FadeLevel >= 1.0f)
        {
            m_FadeLevel = 1.0f;
            // At the top, an auto-returning fade turns round instead of stopping: at level 0.9 and
            // rate 2, a step of 0.1 s gives 1.1, cut to 1.0, and the rate becomes -2. The flag
            // stays set until the level is back at 0.
            m_FadeRate = m_bFadeAutoReturn ? -m_FadeRate : 0.0f;
        }
        else if (m_FadeLevel <= 0.0f)
        {
            m_FadeLevel = 0.0f;
            m_bFadeAutoReturn = FALSE;
            m_FadeRate = 0.0f;
        }
    }
    m_IrisLevel += Seconds * m_IrisRate;
    // The direction comes from the rate's sign, so the iris can open or close towards its target.
    // It is cut to the target on passing it, and a rate of 0 leaves the level alone.
    if ((m_IrisRate > 0.0f && m_IrisLevel > m_IrisTarget) || (m_IrisRate < 0.0f && m_IrisLevel < m_IrisTarget))
    {
        m_IrisLevel = m_IrisTarget;
        m_IrisRate = 0.0f;
    }
    UpdateMarkerStates();
}

//------------------------------------------------------------------ per frame

// The jump-attack meter shows while the player holds a sword, a staff, stones or a walking stick.
static qbool hud_HoldsJumpWeapon()
{
    const wembleInventory& Inv = g_WembleInventory;
    return Inv.GetItemCount(WEMBLE_ITEM_SWORD) > 0.0f || Inv.GetItemCount(WEMBLE_ITEM_STAFF) > 0.0f ||
                   Inv.GetItemCount(WEMBLE_ITEM_STONES) > 0.0f || Inv.GetItemCount(WEMBLE_ITEM_WALKING_STICK) > 0.0f
               ? TRUE
               : FALSE;
}

// Lists the widgets of a Render mask by name, in table order and separated by spaces: health and
// coins give "health coins", and no known bit gives "none". With no room at all, the buffer is not
// touched.
void hud_DescribeWidgets(u32 Mask, char* pBuf, s32 BufSize)
{
    static const struct
    {
        u32 Bit;
        const char* pName;
    } s_Names[] = {{HUDW_HEALTH, "health"},       {HUDW_COINS, "coins"},         {HUDW_JUMP_ATTACK, "jump-attack"},
                   {HUDW_QUEST, "quest"},         {HUDW_CROSSHAIR, "crosshair"}, {HUDW_METERS, "meters"},
                   {HUDW_LETTERBOX, "letterbox"}, {HUDW_SKIP_PROMPT, "skip"},    {HUDW_FADE, "fade"},
                   {HUDW_IRIS, "iris"},           {HUDW_INVISIBILITY, "invisibility"}};
    if (BufSize <= 0)
        return;
    pBuf[0] = 0;
    s32 Len = 0;
    for (const auto& N : s_Names)
        if ((Mask & N.Bit) && Len < BufSize)
            Len += std::snprintf(pBuf + Len, size_t(BufSize - Len), "%s%s", Len ? " " : "", N.pName);
    if (Len == 0)
        std::snprintf(pBuf, size_t(BufSize), "none");
}

void hud::Update()
{
    // A fixed step for each call, not measured time, so calling Update twice in a frame would run
    // the counters at double speed.
    m_Clock += HUD_FRAME_STEP;
    m_FrameStep = HUD_FRAME_STEP;
    s32 W = 0, H = 0;
    eng_GetRes(&W, &H);
    // The resolution is compared on each call, so a mode change is noticed here without a
    // notification.
    if (f32(W) != m_ScreenW || f32(H) != m_ScreenH)
    {
        m_ScreenW = f32(W);
        m_ScreenH = f32(H);
        if (m_bTexturesLoaded)
            OnResolutionChange();
    }
    UpdateMaxHealth();
    if (g_WembleInventory.GetItemCount(WEMBLE_ITEM_HAD_STONES) != 0.0f)
        m_StoneIcon.m_bVisible = 1;
    // Without the ring, the potion icon moves up from height 112 to 48. This runs on each update,
    // so it overrides the position set by Reset or OnResolutionChange.
    if (g_WembleInventory.GetItemCount("The Ring") == 0.0f)
        m_PotionIcon.SetPosition(vector2(f32(ScreenX(592)), f32(ScreenY(48))));
    else
        m_PotionIcon.SetPosition(vector2(f32(ScreenX(592)), 112.0f));

    hud_player_info Player;
    // Fetched once and shared, so health, coins and ring power work from the same snapshot of the
    // player.
    m_pEnv->GetPlayerInfo(Player);
    UpdateHealth(Player);
    UpdateCoins(Player);
    m_CourageValue = g_WembleInventory.GetItemCount(WEMBLE_ITEM_LEVELING_CP);
    m_CourageCopy = m_CourageValue;
    UpdateRingPower(Player);
    m_StoneIcon.Advance(33.333332f);
    m_PotionIcon.Advance(33.333332f);
}

void hud::Render()
{
    // Runs even when the HUD is hidden, so its counters and icons keep up and do not jump when it
    // is shown again.
    Update();
    // Cleared before the early returns, so a frame that draws no HUD reports no widgets.
    m_DrawnWidgets = 0;
    if (!m_bVisible)
        return;
    const qbool bPaused = m_pEnv->IsPaused();
    u32 Drawn = 0;
    // Chapter 0 has a reduced HUD: no health, coins or meters. Here the quest notice and the
    // crosshair are drawn even with the letterbox, while in other chapters the letterbox replaces
    // them.
    if (m_pEnv->GetChapter() == 0)
    {
        if (!eng_Begin("HUD"))
            return;
        if (m_bQuestActive)
        {
            RenderQuestLogNotice();
            Drawn |= HUDW_QUEST;
        }
        if (m_Crosshair != 0)
        {
            RenderCrosshair();
            Drawn |= HUDW_CROSSHAIR;
        }
        if (m_Letterbox > 0.0f)
        {
            RenderLetterbox();
            Drawn |= HUDW_LETTERBOX;
        }
        else if (!bPaused && hud_HoldsJumpWeapon())
        {
            RenderJumpAttackMeter();
            Drawn |= HUDW_JUMP_ATTACK;
        }
    }
    else
    {
        if (m_InvisibleEffect > 0.0f)
        {
            // Drawn before the HUD scene is begun, as is the effects' preparation that follows.
            RenderRingEffects();
            Drawn |= HUDW_INVISIBILITY;
        }
        g_UIFXMgr.PreHudRender();
        if (!eng_Begin("HUD"))
            return;
        if (m_Letterbox > 0.0f)
        {
            RenderLetterbox();
            Drawn |= HUDW_LETTERBOX;
        }
        else if (!bPaused)
        {
            RenderHealth(0);
            Drawn |= HUDW_HEALTH | HUDW_METERS;
            // An open info message hides the coins and the jump-attack meter, while health and the
            // other meters stay.
            if (!m_pEnv->IsInfoMessageOpen())
            {
                RenderCoins();
                Drawn |= HUDW_COINS;
                if (hud_HoldsJumpWeapon())
                {
                    RenderJumpAttackMeter();
                    Drawn |= HUDW_JUMP_ATTACK;
                }
            }
            if (m_bQuestActive)
            {
                RenderQuestLogNotice();
                Drawn |= HUDW_QUEST;
            }
            if (m_Crosshair != 0)
            {
                RenderCrosshair();
                Drawn |= HUDW_CROSSHAIR;
            }
            RenderAwarenessMeter();
            RenderCharacterMeter();
            RenderBossMeter();
            RenderStones();
            RenderPotions();
            RenderRingMeter();
        }
    }
    // Shared by both branches and drawn last, so the fade covers the widgets and the skip prompt,
    // and the iris comes over the fade.
    if (m_pEnv->CanSkipActiveCinema())
    {
        RenderSkipCinemaPrompt();
        Drawn |= HUDW_SKIP_PROMPT;
    }
    if (m_FadeLevel > 0.0f)
    {
        RenderFade();
        Drawn |= HUDW_FADE;
    }
    if (m_IrisLevel > 0.0f)
    {
        RenderIris();
        Drawn |= HUDW_IRIS;
    }
    // The last sprite batch is still open here and has to be closed before the scene ends.
    hudi_Flush();
    eng_End();
    m_DrawnWidgets = Drawn;
}

// Draws the counters alone, without Update, so they show the values of the last one. It begins no
// scene of its own and leaves m_DrawnWidgets as it was, but it does close its sprite batch.
void hud::RenderCounters()
{
    RenderHealth(0);
    RenderStones();
    RenderPotions();
    RenderRingMeter();
    hudi_Flush();
}
