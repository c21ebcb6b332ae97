// The HUD's meters and counters: maximum health by level, health, vigor,
// coins and ring power per frame, and the widgets that show them (health
// panel with the courage bar, stones, potions, ring, coins, jump attack,
// awareness, character and boss meters, quest-log notice).
#include "Support/Screens/Hud/hud_local.h"

#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Render/UI/UIManager.h"
#include "q_string.h"

#include <cstdio>

namespace
{
// Keeps the values the HUD shows and draws them. The Update methods copy player and inventory
// values into members, with the displayed health, vigor and coins chasing the real ones, and the
// Render methods draw from those members, so updates belong before drawing. UpdateMaxHealth has to
// come before UpdateHealth, which clamps to its result. Horizontal bars are masked from the end of
// the fill to the right edge, while stones, ring and boss meter draw the lower part of a fill
// picture. Some Render methods also change state: blink timers and the quest-log countdown move on
// once per call.
const qcolor s_MeterWhite(255, 255, 255, 255);
const qcolor s_MeterShadow(0, 0, 0, 128);
const qcolor s_MeterBlack(0, 0, 0, 255);

// Text alignment words of the counters.
constexpr u32 HUD_TEXT_COUNTER = 18;
constexpr u32 HUD_TEXT_COINS = 20;

// The special stones in the order they are looked at.
struct hud_stone_kind
{
    s32 Item;
    s32 Texture;
    const char* pEffect;
};
const hud_stone_kind s_StoneKinds[3] = {
    {54, HUDTEX_ROCK_EXPLODE, "HUD_ExplodeStone"},
    {55, HUDTEX_ROCK_FIRE, "HUD_fireStone"},
    {56, HUDTEX_ROCK_ICE, "HUD_ImbuedStone"},
};

// Layouts of the character meter by kind (kind 4 has none).
struct hud_meter_layout
{
    // Matched against m_CharacterKind rather than used as an index, so the table can skip a kind.
    s32 Kind;
    // The GetMeter slot of the picture. Slot 0 is drawn by the awareness meter, and 2 and 3 by the
    // boss meter.
    s32 Slot;
    // Sizes and offsets are pixels of a 1024-wide screen; RenderCharacterMeter scales them by
    // m_ScreenW / 1024.
    f32 W, H;
    f32 BarX, BarY, BarW, BarH;
    // Bar width per point, BarW / 100, so that a meter at 100 just fills its bar: 2.9 * 100 = 290
    // in the first row. A changed BarW needs a changed PerPoint.
    f32 PerPoint;
};
const hud_meter_layout s_CharacterMeters[] = {
    {0, 6, 400, 90, 55, 39, 290, 11, 2.9f},  {1, 4, 256, 32, 12, 11, 234, 13, 2.34f},
    {2, 5, 256, 32, 32, 10, 200, 12, 2.0f},  {3, 1, 400, 90, 73, 31, 250, 11, 2.5f},
    {5, 7, 256, 32, 15, 12, 226, 10, 2.26f},
};

// Also the item of the first row of s_StoneKinds; subtracting it turns an item into a kind from 0
// to 2.
constexpr s32 HUD_ITEM_EXPLOSIVE_STONES = 54;
constexpr s32 HUD_ITEM_INVISIBLE_TIME = 166;
} // namespace

//------------------------------------------------------------------ values

void hud::UpdateMaxHealth()
{
    // Outside a level start the maximum follows the level at four points each: level 12 gives 48.
    if (!m_bLevelStart)
    {
        m_MaxHealth = 4 * g_WembleInventory.GetLevel();
        g_WembleInventory.SetMaxHealth(f32(m_MaxHealth));
        return;
    }
    // At a level start the level is raised to the chapter's minimum but not lowered: with a
    // minimum of 10, level 7 becomes 10 and level 12 stays. The result goes back into the
    // inventory, so later calls build on it.
    s32 Level = hud_GetChapterMinLevel(m_pEnv->GetLevel());
    const s32 Have = g_WembleInventory.GetLevel();
    if (Have > Level)
        Level = Have;
    g_WembleInventory.SetItemCount(WEMBLE_ITEM_LEVEL, f32(Level));
    m_MaxHealth = 4 * Level;
    // 120 points are 30 berries, the two rows of 15 that RenderHealth draws; level 35 would give
    // 140.
    if (m_MaxHealth > 120)
        m_MaxHealth = 120;
    g_WembleInventory.SetMaxHealth(f32(m_MaxHealth));
    // Cleared so that the raise happens once per level start and later calls take the short
    // branch.
    m_bLevelStart = FALSE;
}

void hud::UpdateHealth(const hud_player_info& Player)
{
    f32 Health = Player.Health;
    if (Health > f32(m_MaxHealth))
        Health = f32(m_MaxHealth);
    if (Health < 0.0f)
        Health = 0.0f;
    m_Health = Health;
    // Poison skips the gradual change, so the berries show the real health at once.
    if (Player.bPoisoned)
        m_DisplayHealth = m_Health;
    else
        m_DisplayHealth = hudi_StepTowards(m_DisplayHealth, m_Health, 25.0f, m_FrameStep, FALSE);
    m_Vigor = g_WembleInventory.GetItemCount(WEMBLE_ITEM_VIGOR_HEALTH);
    m_DisplayVigor = hudi_StepTowards(m_DisplayVigor, m_Vigor, 25.0f, m_FrameStep, FALSE);
}

// Gains are counted up and losses shown at once: from 10 to 25 the display climbs, from 25 to 10
// it jumps. The sparkle runs until an update finds both numbers equal.
void hud::UpdateCoins(const hud_player_info& Player)
{
    m_Coins = s32(Player.Coins);
    if (m_Coins == m_DisplayCoins)
    {
        g_UIFXMgr.StopEffect(m_CoinSparkle);
        m_CoinSparkle = -1;
        return;
    }
    if (m_Coins < m_DisplayCoins)
        m_DisplayCoins = m_Coins;
    // A negative handle means no effect is running. Without this test each update of a long count
    // would add another sparkle.
    if (m_CoinSparkle < 0)
    {
        m_CoinSparkle = g_UIFXMgr.AddEffect("HUD_silverPenny", vector2(f32(ScreenX(575)), f32(ScreenY(410))), 0);
        g_UIFXMgr.SetScale(m_CoinSparkle, 0.5f);
    }
    m_DisplayCoins = s32(hudi_StepTowards(f32(m_DisplayCoins), f32(m_Coins), 25.0f, m_FrameStep, TRUE));
}

// Power lies between 0 and 100, draining while invisible and refilling while visible. The empty
// test uses the whole part, so 0.9 already counts as empty.
void hud::UpdateRingPower(const hud_player_info& Player)
{
    m_bInvisible = Player.bInvisible;
    // Death refills the ring and ends invisibility both in the environment and in m_bInvisible, so
    // the drain and the toggle request below are skipped in the same call.
    if (Player.bExists && !Player.bAlive)
    {
        m_pEnv->SetPlayerInvisible(FALSE, FALSE);
        m_RingPower = 100.0f;
        m_bInvisible = FALSE;
    }
    const qbool bPaused = m_pEnv->IsPaused();
    if (!m_bInvisible && !bPaused)
        m_RingPower = hudi_StepTowards(m_RingPower, 100.0f, 60.0f / m_RingRechargeTime, m_FrameStep, FALSE);
    // A cinematic holds the drain only when both cinema tests are true; the recharge above stops
    // for a pause alone.
    if (m_bInvisible && !bPaused && !(m_pEnv->IsCinemaRunning() && m_pEnv->IsActiveCinematic()))
    {
        m_RingPower = hudi_StepTowards(m_RingPower, 0.0f, 60.0f / m_RingDrainTime, m_FrameStep, FALSE);
        g_WembleInventory.AddItemCount(HUD_ITEM_INVISIBLE_TIME, m_FrameStep);
    }
    // An empty ring ends invisibility. Only an invisible player is asked to
    // toggle: a visible one would otherwise turn invisible on an empty ring.
    if (m_bInvisible && s32(m_RingPower) < 1)
        m_pEnv->RequestRingToggle();
}

//------------------------------------------------------------------ health panel

void hud::RenderHealth(s32 Place)
{
    const f32 Ox = Place == 0 ? 18.0f : 55.0f;
    const f32 Oy = Place == 0 ? 34.0f : 116.0f;
    const qbool bPaused = m_pEnv->IsPaused();
    // Positions are laid out for 640x480. Unpaused, the left and upper halves keep their distance
    // from the top left corner and the rest from the bottom right: at 1024x768, u = 400 becomes
    // 784 and v = 300 becomes 588. Sprite sizes are not scaled.
    const f32 W = m_ScreenW, H = m_ScreenH;
    // While paused the panel follows the pause screens' centred layout.
    auto X = [&](f32 u) { return bPaused ? W * 0.5f + u - 320.0f : (u < 320.0f ? u : W - 640.0f + u); };
    auto Y = [&](f32 v) { return bPaused ? H * 0.5f + v - 240.0f : (v < 240.0f ? v : H - 480.0f + v); };

    RenderCourageBar(vector2(X(Ox), Y(Oy)), m_CourageCopy);

    // Offset of berry i in rows of 15, 16 apart: berry 17 lies at (32, 14). There are just two
    // rows, which is why the loops below stop at 30.
    auto Cell = [](s32 i, f32& cx, f32& cy) {
        cx = f32(16 * (i % 15));
        cy = i < 15 ? 0.0f : 14.0f;
    };
    f32 cx = 0, cy = 0;
    const qbitmap* pEmpty = GetTexture(HUDTEX_BERRY_EMPTY);
    for (s32 i = 0; i < m_MaxHealth / 4 && i < 30; i++)
    {
        Cell(i, cx, cy);
        hudi_Sprite(pEmpty, X(Ox + cx + 6), Y(Oy + cy + 4), 14, 14, s_MeterShadow, HUD_NO_ZWRITE);
        hudi_Sprite(pEmpty, X(Ox + cx + 6), Y(Oy + cy + 4), 10, 10, s_MeterWhite, HUD_NO_ZWRITE);
    }
    hud_player_info Player;
    m_pEnv->GetPlayerInfo(Player);
    const qbitmap* pFull = GetTexture(Player.bPoisoned ? HUDTEX_BERRY_GREEN : HUDTEX_BERRY);
    // Four points make a berry: a display health of 27.5 gives 6 whole ones.
    const s32 Whole = s32(m_DisplayHealth) / 4;
    for (s32 i = 0; i < Whole && i < 30; i++)
    {
        Cell(i, cx, cy);
        hudi_Sprite(pFull, X(Ox + cx), Y(Oy + cy), 23, 21, s_MeterShadow, HUD_NO_ZWRITE);
        hudi_Sprite(pFull, X(Ox + cx), Y(Oy + cy), 19, 17, s_MeterWhite, HUD_NO_ZWRITE);
    }
    const f32 Quarter = m_DisplayHealth / 4.0f;
    // A remainder adds one smaller berry in the next cell, the same size for any fraction: 27.5 /
    // 4 = 6.875 puts it in cell 6. At 30 whole berries no cell is left for it.
    if (Quarter != f32(s32(Quarter)) && Whole < 30)
    {
        Cell(Whole, cx, cy);
        hudi_Sprite(pFull, X(Ox + cx + 4), Y(Oy + cy + 3), 16, 16, s_MeterShadow, HUD_NO_ZWRITE);
        hudi_Sprite(pFull, X(Ox + cx + 4), Y(Oy + cy + 3), 12, 12, s_MeterWhite, HUD_NO_ZWRITE);
    }
    // Vigor starts again at cell 0, so its berries are drawn over the health berries rather than
    // after them.
    const s32 Vigor = s32(m_DisplayVigor) / 4;
    const qbitmap* pVigor = GetTexture(HUDTEX_VIGOR_BERRY);
    for (s32 i = 0; i < Vigor && i < 30; i++)
    {
        Cell(i, cx, cy);
        hudi_Sprite(pVigor, X(Ox + cx), Y(Oy + cy), 19, 17, s_MeterWhite, HUD_NO_ZWRITE);
    }
    const f32 VigorQuarter = m_DisplayVigor / 4.0f;
    if (VigorQuarter != f32(s32(VigorQuarter)) && Vigor < 30)
    {
        Cell(Vigor, cx, cy);
        hudi_Sprite(GetTexture(HUDTEX_VIGOR_HALF), X(Ox + cx + 4), Y(Oy + cy + 3), 12, 12, s_MeterWhite,
                    HUD_NO_ZWRITE);
    }
}

void hud::RenderCourageBar(const vector2& O, f32 Value)
{
    const f32 Top = O.y - 18.0f;
    const qbitmap* pMiddle = GetTexture(HUDTEX_CP_MIDDLE);
    const qbitmap* pEnds = GetTexture(HUDTEX_CP_ENDS);
    auto Tile = [&](const qbitmap* pTex, f32 x, f32 w) {
        hudi_Sprite(pTex, x + 2.0f, Top + 2.0f, w, 16.0f, s_MeterShadow, HUD_NO_ZWRITE);
        hudi_Sprite(pTex, x, Top, w, 16.0f, s_MeterWhite, HUD_NO_ZWRITE);
    };
    // Tiles 16 wide are set 15 apart, so each overlaps the one before by a pixel and no gap shows.
    for (s32 k = 0; k <= 210; k += 15)
        Tile(pMiddle, O.x + f32(k), 16.0f);
    Tile(pMiddle, O.x + 213.0f, 16.0f);
    // The ends are drawn last, over the middle tiles.
    Tile(pEnds, O.x, 16.0f);
    Tile(pEnds, O.x + 213.0f, -16.0f);
    // The value is capped at 1000, which fills 230 pixels. 500 gives 115, so the mask runs from
    // O.x + 121 to O.x + 237; a negative value masks the whole bar.
    const f32 Fill = (Value < 1000.0f ? Value : 1000.0f) * 0.23f;
    hudi_Mask(O.x + 6.0f + (Fill > 0.0f ? Fill : 0.0f), O.y - 13.0f, O.x + 237.0f, O.y - 6.0f);
}

//------------------------------------------------------------------ counters

void hud::RenderStones()
{
    // Until the player has had stones nothing is drawn, and a leftover effect and the fill scale
    // are reset.
    if (g_WembleInventory.GetItemCount(WEMBLE_ITEM_HAD_STONES) == 0.0f)
    {
        if (m_StoneEffect >= 0)
            g_UIFXMgr.StopEffect(m_StoneEffect);
        m_StoneEffect = -1;
        m_LargestStones = 0.0f;
        return;
    }
    const f32 Px = f32(ScreenX(496)), Py = f32(ScreenY(24));
    const vector2 E(f32(ScreenX(527)), f32(ScreenY(50)));
    hudi_Sprite(GetTexture(HUDTEX_ROCK), Px, Py, 62, 47, s_MeterWhite);

    const hud_stone_kind* pKind = nullptr;
    f32 Count = 0.0f;
    // The first kind with a count wins, so explosive stones hide fire stones, and those hide ice
    // stones.
    for (const hud_stone_kind& K : s_StoneKinds)
    {
        const f32 c = g_WembleInventory.GetItemCount(K.Item);
        if (c > 0.0f)
        {
            pKind = &K;
            Count = c;
            break;
        }
    }
    if (pKind)
    {
        // The largest count seen since the special stones last ran out stands for a full picture.
        if (Count > m_LargestStones)
            m_LargestStones = Count;
        const s32 Kind = pKind->Item - HUD_ITEM_EXPLOSIVE_STONES;
        // A different kind needs a different effect, so the old one is stopped and its handle
        // cleared for the block below to start the new one.
        if (m_StoneEffect >= 0 && Kind != m_StoneKind)
        {
            g_UIFXMgr.StopEffect(m_StoneEffect);
            m_StoneEffect = -1;
        }
        if (m_StoneEffect < 0)
        {
            m_StoneEffect = g_UIFXMgr.AddEffect(pKind->pEffect, E, 0);
            m_StoneKind = Kind;
            g_UIFXMgr.SetScale(m_StoneEffect, 0.5f);
        }
        // Height of the fill: with 10 as the largest count, 4 stones give 4 * 47 / 10 = 18.8
        // pixels. The texture's upper edge moves by the same share, so the picture is cut off at
        // the top, not squashed.
        const f32 h = Count * 47.0f / m_LargestStones;
        const f32 y = Py + 47.0f - h > 24.0f ? Py + 47.0f - h : 24.0f;
        hudi_SpriteUV(GetTexture(pKind->Texture), Px, y, 62, h, vector2(0, 1.0f - h / 47.0f), vector2(1, 1),
                      s_MeterWhite);
    }
    else
    {
        if (m_StoneEffect >= 0)
            g_UIFXMgr.StopEffect(m_StoneEffect);
        m_StoneEffect = -1;
        m_LargestStones = 0.0f;
    }

    char Text[32];
    // The number is that of the ordinary stones, not the special ones above, with at least two
    // digits: 7 shows as x07.
    std::snprintf(Text, sizeof(Text), "x%02i", s32(g_WembleInventory.GetItemCount(WEMBLE_ITEM_STONES)));
    const s32 X = s32(m_StoneIcon.GetPosition().x), Y = s32(m_StoneIcon.GetPosition().y);
    // Black first and white one pixel up and left over it, which leaves a shadow.
    hudi_Text(Text, X + 1, Y - 1, X + 2, Y + 29, HUD_TEXT_COUNTER, s_MeterBlack);
    hudi_Text(Text, X, Y - 2, X + 1, Y + 28, HUD_TEXT_COUNTER, s_MeterWhite);
}

void hud::RenderPotions()
{
    m_PotionIcon.SetSize(vector2(64, 64));
    m_PotionIcon.Render();
    char Text[32];
    std::snprintf(Text, sizeof(Text), "x%i", s32(g_WembleInventory.GetItemCount(WEMBLE_ITEM_HEALTH_POTION)));
    const s32 X = s32(m_PotionIcon.GetPosition().x), Y = s32(m_PotionIcon.GetPosition().y);
    hudi_Text(Text, X + 1, Y - 1, X + 2, Y + 29, HUD_TEXT_COUNTER, s_MeterBlack);
    hudi_Text(Text, X, Y - 2, X + 1, Y + 28, HUD_TEXT_COUNTER, s_MeterWhite);
}

void hud::RenderRingMeter()
{
    hud_player_info Player;
    m_pEnv->GetPlayerInfo(Player);
    if (Player.bNoRing)
        return;
    qbool bDraw = TRUE;
    // Each call in the blink time flips the picture on or off. The flag ends as FALSE, so the next
    // blink starts with a hidden frame.
    if (m_RingBlinkTime > 0.0f)
    {
        m_RingBlinkTime -= HUD_FRAME_STEP;
        bDraw = m_bRingBlink;
        m_bRingBlink = !m_bRingBlink;
        if (m_RingBlinkTime <= 0.0f)
            m_bRingBlink = FALSE;
    }
    // Handled before the hidden-frame return below, so the effect starts and stops on time even
    // while the ring blinks.
    if (!Player.bInvisible)
    {
        g_UIFXMgr.StopEffect(m_RingEffect);
        m_RingEffect = -1;
    }
    else if (m_RingEffect < 0)
    {
        m_RingEffect = g_UIFXMgr.AddEffect("HUD_silverPenny", vector2(f32(ScreenX(590)), f32(ScreenY(50))), 0);
        g_UIFXMgr.SetScale(m_RingEffect, 0.75f);
    }
    if (!bDraw)
        return;
    hudi_Sprite(GetTexture(HUDTEX_RING_BASE), f32(ScreenX(568)), f32(ScreenY(24)), 56, 48, s_MeterWhite);
    // Only whole points move the fill: a power of 75.6 counts as 75, giving 36 of 48 pixels, drawn
    // from the lower three quarters of the texture.
    const f32 p = f32(s32(m_RingPower)) * 0.01f;
    const f32 h = p * 48.0f;
    hudi_SpriteUV(GetTexture(HUDTEX_RING_FILL), f32(ScreenX(568)), f32(ScreenY(s32(48.0f - h + 24.0f))), 56, h,
                  vector2(0, 1.0f - p), vector2(1, 1), s_MeterWhite);
}

void hud::RenderCoins()
{
    const s32 W = s32(m_ScreenW), H = s32(m_ScreenH);
    // Scaled by width alone: at 1024x768 the coin is 32 pixels with its corner at (960, 676).
    const f32 s = m_ScreenW / 1024.0f;
    const f32 Size = 32.0f * s;
    const s32 Left = s32(f32(W - W / 32) - Size);
    s32 Top = s32(f32(H - H / 10) - Size / 2.0f);
    if (Top + 32 > H)
        Top = H - 32 - 16;
    hudi_Sprite(GetTexture(HUDTEX_COIN), f32(Left), f32(Top), Size, Size, s_MeterWhite, HUD_NO_ZWRITE);
    char Text[32];
    std::snprintf(Text, sizeof(Text), "%i", m_DisplayCoins);
    hudi_Text(Text, Left - 7, Top - 1, Left - 6, s32(f32(Top) + Size - 1.0f), HUD_TEXT_COINS, s_MeterBlack);
    hudi_Text(Text, Left - 8, Top - 2, Left - 7, s32(f32(Top) + Size - 2.0f), HUD_TEXT_COINS, s_MeterWhite);
}

//------------------------------------------------------------------ meters

void hud::MaskBar(f32 Left, f32 Top, f32 Right, f32 Bottom, f32 Fill)
{
    hudi_Mask(Left + (Fill > 0.0f ? Fill : 0.0f), Top, Right, Bottom);
}

void hud::RenderJumpAttackMeter()
{
    const wembleInventory& Inv = g_WembleInventory;
    // One sword, staff, stone or walking stick is enough to show the meter.
    if (Inv.GetItemCount(WEMBLE_ITEM_SWORD) <= 0.0f && Inv.GetItemCount(WEMBLE_ITEM_STAFF) <= 0.0f &&
        Inv.GetItemCount(WEMBLE_ITEM_STONES) <= 0.0f && Inv.GetItemCount(WEMBLE_ITEM_WALKING_STICK) <= 0.0f)
        return;
    hud_player_info Player;
    m_pEnv->GetPlayerInfo(Player);
    // Stays -1 with no weapon in use, which leaves the empty frame without a weapon picture.
    s32 Picture = -1;
    if (Player.bUsingWeapon)
    {
        const s32 Type = Inv.GetWeaponInSlot(Inv.GetCurrentWeaponSlot());
        Picture = Type == WEMBLE_WEAPON_GLINDER ? HUDTEX_JUMP_SWORD
                                                : (Type == WEMBLE_WEAPON_STAFF ? HUDTEX_JUMP_STAFF : HUDTEX_JUMP_STONES);
    }
    const s32 W = s32(m_ScreenW), H = s32(m_ScreenH);
    const f32 s = m_ScreenW / 1024.0f;
    const f32 Left = f32(W / 32);
    f32 Top = f32(H - H / 10) - 8.0f * s;
    if (Top + 47.0f * s > f32(H))
        Top = f32(H) - 16.0f * s - 16.0f;
    hudi_Sprite(GetTexture(HUDTEX_JUMP_EMPTY), Left, Top, 176.0f * s, 47.0f * s, s_MeterWhite, HUD_NO_ZWRITE);
    if (Picture >= 0)
        hudi_Sprite(GetTexture(Picture), Left, Top, 47.0f * s, 47.0f * s, s_MeterWhite, HUD_NO_ZWRITE);
    const f32 BarL = Left + 48.0f * s, BarT = Top + 16.0f * s;
    // A charge of 10 fills the 123 units of the bar. At a width of 1024, a charge of 4 leaves 49.2
    // pixels open.
    MaskBar(BarL, BarT, BarL + 123.0f * s, BarT + 14.0f * s, Player.JumpCharge * 12.3f * s);
}

void hud::RenderAwarenessMeter()
{
    // A negative value hides the meter, as does a showing subtitle.
    if (m_Awareness < 0 || g_SubtitleMgr.IsSubTitleShowing())
        return;
    if (m_Awareness > 100)
        m_Awareness = 100;
    const s32 W = s32(m_ScreenW), H = s32(m_ScreenH);
    const f32 s = m_ScreenW / 1024.0f;
    const f32 Left = f32(W / 2 - s32(400.0f * s) / 2), Top = f32(H - H / 5);
    hudi_Sprite(GetMeter(0), Left, Top, 400.0f * s, 90.0f * s, s_MeterWhite);
    const f32 BarL = Left + 76.0f * s, BarT = Top + 42.0f * s;
    // 2.48 per point makes 100 points the full 248, which is why the value is capped first.
    MaskBar(BarL, BarT, BarL + 248.0f * s, BarT + 11.0f * s, f32(m_Awareness) * 2.48f * s);
}

// FALSE for a kind without a layout as well as for a layout whose picture GetMeter does not give.
qbool hud::HasCharacterMeterPicture()
{
    for (const hud_meter_layout& L : s_CharacterMeters)
        if (L.Kind == m_CharacterKind)
            return GetMeter(L.Slot) ? TRUE : FALSE;
    return FALSE;
}

void hud::RenderCharacterMeter()
{
    if (m_CharacterMeter < 0 || g_SubtitleMgr.IsSubTitleShowing())
        return;
    if (m_CharacterMeter > 100)
        m_CharacterMeter = 100;
    const hud_meter_layout* pL = nullptr;
    for (const hud_meter_layout& L : s_CharacterMeters)
        if (L.Kind == m_CharacterKind)
            pL = &L;
    if (!pL)
        return;
    const qcolor Color(255, 255, 255, m_CharacterDim ? 128 : 255);
    const s32 W = s32(m_ScreenW), H = s32(m_ScreenH);
    const f32 s = m_ScreenW / 1024.0f;
    const f32 Left = f32(W / 2 - s32(pL->W * s) / 2), Top = f32(H - H / 5);
    hudi_Sprite(GetMeter(pL->Slot), Left, Top, pL->W * s, pL->H * s, Color);
    const f32 BarL = Left + pL->BarX * s, BarT = Top + pL->BarY * s;
    MaskBar(BarL, BarT, BarL + pL->BarW * s, BarT + pL->BarH * s, f32(m_CharacterMeter) * pL->PerPoint * s);
}

void hud::RenderBossMeter()
{
    if (m_BossMeter < 0 || g_SubtitleMgr.IsSubTitleShowing())
        return;
    // While blinking the phase flips on each call between opaque and half transparent; otherwise
    // it is held at 1, opaque.
    m_BossPhase = m_BossBlink ? (m_BossPhase ? 0 : 1) : 1;
    const qcolor Color(255, 255, 255, m_BossPhase == 1 ? 255 : 128);
    hudi_Sprite(GetMeter(3), f32(ScreenX(290)), f32(ScreenY(350)), 80, 72, Color);
    // The fill grows up from a fixed bottom edge: at 25 it is 18 pixels high and starts at 350 -
    // 18 + 72 = 404.
    const f32 p = f32(m_BossMeter) * 0.01f;
    const f32 h = p * 72.0f;
    hudi_SpriteUV(GetMeter(2), f32(ScreenX(290)), f32(ScreenY(s32(350.0f - h + 72.0f))), 80, h,
                  vector2(0, 1.0f - p), vector2(1, 1), Color);
}

void hud::RenderQuestLogNotice()
{
    // The book blinks while the blink time runs, then stays for the hold
    // time, then for one more frame per 4 of the countdown.
    if (m_QuestBlink > 0.0f)
    {
        m_QuestBlink -= HUD_FRAME_STEP;
        // TRUE hides the book, so the blink must end on FALSE for the hold time to show it.
        m_bQuestToggle = m_QuestBlink > 0.0f ? !m_bQuestToggle : FALSE;
    }
    else
    {
        m_bQuestToggle = FALSE;
        if (m_QuestHold > 0.0f)
        {
            m_QuestHold -= HUD_FRAME_STEP;
            if (m_QuestHold < 0.0f)
                m_QuestHold = 0.0f;
        }
        else
        {
            // A countdown of 10 takes three calls: 6, 2, then below zero. The last of them still
            // draws the book, though m_bQuestActive is already cleared.
            m_QuestCountdown -= 4;
            if (m_QuestCountdown <= 0)
            {
                m_QuestCountdown = 0;
                m_bQuestActive = FALSE;
            }
        }
    }
    if (!m_bQuestToggle)
        hudi_Sprite(GetTexture(HUDTEX_BOOK), f32(ScreenX(560)), f32(ScreenY(144)), 64, 64, s_MeterWhite);
}
