// The mine cart ride's tuning aid: keys that jump between sections, repeat or
// route through one and change its speed factor while riding, the speed
// table written to the debug log, and the debug view of the lever boxes, the
// flipper point and the tuning values.
#include "Support/Story/Levels/Scripts/MineCartRide.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Support/Base/Animation/AnimGroup.h"
#include "Support/Base/Animation/SimpleAnimPlayer.h"
#include "q_debug.h"
#include "q_file.h"

namespace
{
// A held key acts again only once m_KeyTime has passed this value; ServeKeys tests it but doesn't
// advance the time itself.
constexpr f32 MCT_REPEAT = 0.2f;
// A key's position here is also its index in m_Latch, while its action is chosen by id. Keys
// pressed in the same step are served in this order, each one starting from the section the
// previous one left.
const s32 s_MctKeys[MINECART_KEYS] = {MINECART_KEY_NEXT_ANIM, MINECART_KEY_PREV_ANIM, MINECART_KEY_NEXT_TRACK,
                                      MINECART_KEY_PREV_TRACK, MINECART_KEY_REPEAT,   MINECART_KEY_FASTER,
                                      MINECART_KEY_SLOWER,     MINECART_KEY_ROUTE};
// A switch whose state equals this stands opposite its start state (drawn green).
const s32 s_MctFlippedState[MINECART_SWITCHES] = {0, 1, 1, 0, 1};

// One bit for each switch's arrow, so arrows 2 and 3 together make the mask 4 | 8 = 12 for
// ShowArrows.
constexpr u32 MCT_ARROW(s32 i) { return 1u << i; }
} // namespace

// Acts on a key when it goes down and, apart from the route key, again at intervals while it is
// held. An acting key sets m_KeyTime to 0, the next steps clear the latches, and once the time has
// run past MCT_REPEAT a key still down looks newly pressed.
void mine_cart_ride::ServeKeys(f32)
{
    if (m_KeyTime <= MCT_REPEAT)
    {
        for (s32& l : m_Latch)
            l = 0;
        return;
    }
    for (s32 k = 0; k < MINECART_KEYS; k++)
    {
        const s32 bDown = (m_KeyQuery && m_KeyQuery(s_MctKeys[k])) ? 1 : 0;
        const s32 bAct = bDown && !m_Latch[k];
        // The latch is stored before the early continue, so releasing a key also clears it.
        m_Latch[k] = bDown;
        if (!bAct)
            continue;
        const s32 Id = s_MctKeys[k];
        // The route key leaves the time alone, so its latch stays set while it is held. Otherwise
        // one long press would switch routing on and off again and again.
        if (Id != MINECART_KEY_ROUTE)
            m_KeyTime = 0.0f;
        const s32 Cur = GetSection();
        switch (Id)
        {
        case MINECART_KEY_NEXT_ANIM: SelectSection(Cur >= 12 ? 0 : Cur + 1); break;
        case MINECART_KEY_PREV_ANIM: SelectSection(Cur <= 0 ? 12 : Cur - 1); break;
        case MINECART_KEY_NEXT_TRACK: ChangeSection(); break;
        case MINECART_KEY_PREV_TRACK: PreviousSection(); break;
        case MINECART_KEY_REPEAT: m_bRepeat = m_bRepeat ? 0 : 1; break;
        case MINECART_KEY_FASTER: ChangeSpeed(0.05f); break;
        case MINECART_KEY_SLOWER: ChangeSpeed(-0.05f); break;
        case MINECART_KEY_ROUTE:
            m_bRouteThrough = m_bRouteThrough ? 0 : 1;
            if (m_bRouteThrough)
                RouteThrough(Cur);
            break;
        default: break;
        }
    }
}

// Steps back along the track by choosing the section that leads into the current one. Where two
// sections join, the switch state decides: from 5F with switch 1 set it goes to 2F and shows
// arrows 0 and 1, with switch 1 clear to 32F and shows arrow 1 alone.
void mine_cart_ride::PreviousSection()
{
    HideArrows();
    const s32* S = m_Switch;
    s32 Next = -1;
    u32 Arrows = 0;
    switch (GetSection())
    {
    case MINECART_1B:
        Next = S[0] ? MINECART_6B : MINECART_2B;
        Arrows = S[0] ? MCT_ARROW(1) : MCT_ARROW(2);
        break;
    case MINECART_2B:
    case MINECART_32B: Next = MINECART_5B, Arrows = MCT_ARROW(2); break;
    case MINECART_2F:
    case MINECART_6F:
    case MINECART_7F: Next = MINECART_1F, Arrows = MCT_ARROW(0); break;
    case MINECART_31B: Next = S[4] ? MINECART_8B : MINECART_32B, Arrows = MCT_ARROW(2) | MCT_ARROW(3); break;
    case MINECART_31F: Next = MINECART_4F, Arrows = MCT_ARROW(1); break;
    case MINECART_32F: Next = MINECART_31F, Arrows = MCT_ARROW(4); break;
    case MINECART_4B:
    case MINECART_7B: Next = MINECART_31B, Arrows = MCT_ARROW(3); break;
    case MINECART_4F:
    case MINECART_6B: Next = MINECART_5F, Arrows = MCT_ARROW(1); break;
    case MINECART_5B:
        Next = S[2] ? MINECART_4B : MINECART_6F;
        Arrows = S[2] ? MCT_ARROW(3) | MCT_ARROW(2) : MCT_ARROW(0) | MCT_ARROW(2);
        break;
    case MINECART_5F:
        Next = S[1] ? MINECART_2F : MINECART_32F;
        Arrows = S[1] ? MCT_ARROW(0) | MCT_ARROW(1) : MCT_ARROW(1);
        break;
    // Returning here keeps Next = -1 from ever reaching SelectSection; the arrows are already
    // hidden by then.
    default: return; // 1F, 8B and 8F have nothing before them
    }
    SelectSection(Next);
    ShowArrows(Arrows);
    // Back at the start of the track the cart waits, as at a stop.
    if (Next == MINECART_1F)
        StopLoops();
}

// Puts the cart at 1F and sets switches 0 to 3 for a ride to Target; switch 4 keeps its state. For
// 7B the switches become 0, 1, 1, 0, and for 32F they become 1, 0, 1, 1.
void mine_cart_ride::RouteThrough(s32 Target)
{
    auto In = [Target](std::initializer_list<s32> L) {
        for (s32 s : L)
            if (s == Target)
                return true;
        return false;
    };
    m_Switch[0] = In({MINECART_2B, MINECART_31B, MINECART_32B, MINECART_4B, MINECART_5B, MINECART_6F, MINECART_7B}) ? 0 : 1;
    m_Switch[1] = In({MINECART_31F, MINECART_32F, MINECART_4F}) ? 0 : 1;
    m_Switch[2] = In({MINECART_1B, MINECART_2B}) ? 0 : 1;
    m_Switch[3] = Target == MINECART_7B ? 0 : 1;
    m_bRepeat = 0;
    SelectSection(MINECART_1F);
    HideArrows();
    ShowArrows(MCT_ARROW(0));
    m_RouteTarget = Target;
}

// Changes the factor of the current section only, then logs the whole table. Clearing m_bUpToDate
// makes the debug view show that there are unsaved changes.
void mine_cart_ride::ChangeSpeed(f32 Delta)
{
    m_AnimSpeeds[GetSection()] += Delta;
    DumpSpeeds();
    m_bUpToDate = 0;
}

void mine_cart_ride::DumpSpeeds()
{
    anim_group* pGroup = Group();
    // The count is held to the size of m_AnimSpeeds, and is 0 without a group, so the table is
    // then logged empty.
    const s32 n = pGroup ? (pGroup->m_nAnims < MINECART_SECTIONS ? pGroup->m_nAnims : MINECART_SECTIONS) : 0;
    const char* const pLine = "======================================================================\n";
    q_DebugMsg("%s", pLine);
    q_DebugMsg("AnimSpeeds:\n");
    // Each entry is logged as a C++ assignment with two decimals, which is enough for the 0.05
    // steps of the keys.
    for (s32 i = 0; i < n; i++)
        q_DebugMsg("    m_AnimSpeeds[%i] = %5.2ff;\n", i, double(m_AnimSpeeds[i]));
    q_DebugMsg("%s", pLine);
}

void mine_cart_ride::RenderDebug()
{
    if (!m_bInitialised)
        return;
    // Lever boxes and flipper point are drawn as world positions, so a matrix left from earlier
    // drawing would shift them.
    draw_ClearL2W();
    if (eng_Begin("MineCartSwitchBBox"))
    {
        for (s32 i = 0; i < MINECART_SWITCHES; i++)
            draw_BBox(m_Lever[i], m_Switch[i] == s_MctFlippedState[i] ? qcolor(0, 255, 0, 255) : qcolor(255, 0, 0, 255));
        eng_End();
    }
    if (eng_Begin("MineCartFlipper"))
    {
        qbool bReach = FALSE;
        // 22500 is 150 squared, matching the sphere's radius: the sphere turns yellow as soon as
        // it touches a lever box. Comparing squares avoids a square root.
        for (const bbox& B : m_Lever)
            bReach = bReach || minecart_BoxDistanceSq(m_Flipper, B) <= 22500.0f;
        draw_Sphere(m_Flipper, 150.0f, bReach ? qcolor(255, 255, 0, 255) : qcolor(0, 0, 255, 255));
        eng_End();
    }
    static const char* const s_Help[] = {"Keyboard Controls",           "=================",
                                         " [ ]   Prev/Next Anim",       " < >   Prev/Next Track",
                                         " \\     Repeat Cur Anim",      " - +   Accel/Decel Cur Anim",
                                         " /     Run Through Cur Anim"};
    // Rows 0 to 6 hold the help, 8 to 13 the current state, and the speed table starts at 14. With
    // 18 animations it ends at row 31, and Row carries on from there for the last lines.
    for (s32 r = 0; r < 7; r++)
        q_printfxy(0, r, "%s", s_Help[r]);
    const s32 Cur = GetSection();
    q_printfxy(0, 8, "Anim     : %s", minecart_ShortName(Cur));
    q_printfxy(0, 9, "AnimIndex: %d", Cur);
    q_printfxy(0, 10, "AnimSpeed: %5.2f", double(m_AnimSpeeds[Cur]));
    q_printfxy(0, 11, "Repeating: %s", m_bRepeat ? "TRUE" : "FALSE");
    // Compares the cart's height with where the step began, so a level stretch reads DOWN.
    q_printfxy(0, 12, "%s", m_CartPos.y > m_StepStart.y ? "UP" : "DOWN");
    q_printfxy(0, 13, "SwingTimer %5.2f", double(m_SwingTime));
    anim_group* pGroup = Group();
    const s32 n = pGroup ? (pGroup->m_nAnims < MINECART_SECTIONS ? pGroup->m_nAnims : MINECART_SECTIONS) : 0;
    s32 Row = 14;
    for (s32 i = 0; i < n; i++)
        q_printfxy(0, Row++, "AnimSpeed[%i]:  %5.2f", i, double(m_AnimSpeeds[i]));
    if (m_bRouteThrough)
        q_printfxy(0, Row++, "RunThrgh : %s", minecart_ShortName(Cur));
    q_printfxy(0, Row, "%s", m_bUpToDate ? "Up to date" : "CHANGES NOT SAVED");
}
