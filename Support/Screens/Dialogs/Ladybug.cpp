// The flying ladybugs of the pause pages.
#include "Support/Screens/Dialogs/Ladybug.h"

#include "Quendle/Bravik/D3DEngine/d3deng.h"
#include "Quendle/Bravik/D3DEngine/d3deng_draw.h"
#include "Quendle/Bravik/D3DEngine/view.h"
#include "Support/Render/UI/UIManager.h"
#include "Support/Screens/Dialogs/PauseMgr.h"
#include "q_math.h"
#include "q_random.h"

namespace
{
constexpr f32 LADYBUG_PI = 3.14159265f;
constexpr f32 LADYBUG_TWO_PI = 6.2831855f;
constexpr f32 LADYBUG_FAST = 3.5f;
constexpr f32 LADYBUG_SLOW = 1.0f;
constexpr f32 LADYBUG_TURN_STEP = 2.0f * LADYBUG_PI / 180.0f;
constexpr f32 LADYBUG_TURN_LIMIT = 4.0f * LADYBUG_PI / 180.0f;
constexpr f32 LADYBUG_RENDER_DISTANCE = 1000.0f;

// The list owns its ladybugs through raw pointers: Spawn allocates them and Clear deletes them. As
// a function-local static it is built on first use, whatever the order of static initialisation.
std::vector<ladybug_sprite_fx*>& ladybug_List()
{
    static std::vector<ladybug_sprite_fx*> s_List;
    return s_List;
}

// A new approach: a point near the middle and a heading, drawn in this order.
void ladybug_NewApproach(ladybug_sprite_fx& L, f32* pRadius)
{
    // Each random draw has its own statement because C++ does not fix the order in which function
    // arguments are evaluated.
    const s32 dy = q_irand(-100, 100);
    const s32 dx = q_irand(-200, 200);
    // pRadius also selects the distance: with it a random one from 320 to 520, without it a fixed
    // 520 and one random draw fewer.
    const f32 Radius = pRadius ? f32(q_irand(320, 520)) : 520.0f;
    L.m_Heading = q_frand(0.0f, LADYBUG_TWO_PI);
    L.m_Target = vector3(320.0f + f32(dx), 224.0f + f32(dy), 0.0f);
    // With heading 0, radius 520 and target (320, 224) the start is (320, -296), straight above
    // the target.
    L.m_Position = L.m_Target + vector3(q_sin(L.m_Heading), -q_cos(L.m_Heading), 0.0f) * Radius;
    if (pRadius)
        *pRadius = Radius;
}

// Draws one sprite 1000 units along the main view's ray through a pixel.
void ladybug_Sprite(const view* pView, f32 x, f32 y, f32 w, f32 h, const qcolor& Color, f32 Angle)
{
    vector3 Direction, Origin;
    pView->GetRayThroughPixel(&Direction, &Origin, x, y, VIEW_SPACE_WORLD);
    const vector3 Where = Origin + Direction * LADYBUG_RENDER_DISTANCE;
    draw_SpriteRotated(Where, vector2(w, h), vector2(0.0f, 0.0f), vector2(1.0f, 1.0f), Color, Angle);
}
} // namespace

// The cosine and sine are themselves used as angles in radians, so pitch and yaw stay between -1
// and 1; heading 0 gives pitch 1 and yaw 0.
vector3 ladybug_Direction(f32 Heading)
{
    vector3 D;
    D.SetFromPitchYaw(q_cos(Heading), q_sin(Heading));
    return D;
}

void ladybug_sprite_fx::Init()
{
    m_Phase = LADYBUG_FLY_IN;
    m_Frame = PAUSE_BMP_LADYBUG_FLY;
    m_TurnRate = 0.0f;
    f32 Radius = 0.0f;
    ladybug_NewApproach(*this, &Radius);
}

// One fixed step with no elapsed time, so speeds are per call and the pace follows how often
// AdvanceAll runs.
void ladybug_sprite_fx::Advance()
{
    switch (m_Phase)
    {
    case LADYBUG_FLY_IN:
    {
        m_Speed = LADYBUG_FAST;
        m_Frame = PAUSE_BMP_LADYBUG_FLY;
        m_Width = m_Height = 50.0f;
        vector3 Way = m_Target - m_Position;
        const f32 Length = Way.Length();
        // The guard avoids dividing by zero when the ladybug is already on its target.
        if (Length > 0.0f)
            m_Position += Way * (m_Speed / Length);
        // Arrival means less than one step is left, so the target is not overshot: from 520 away,
        // 148 steps leave 2, which is under 3.5.
        if ((m_Target - m_Position).LengthSquared() < LADYBUG_FAST * LADYBUG_FAST)
        {
            m_Phase = LADYBUG_WANDER;
            m_Target = vector3(0.0f, 0.0f, 0.0f);
            // The approach ran opposite to the offset that m_Heading described; half a turn makes
            // the heading fit the wander and keeps the drawn angle the same.
            m_Heading -= LADYBUG_PI;
        }
        break;
    }
    case LADYBUG_WANDER:
    {
        m_Speed = LADYBUG_SLOW;
        // The random change goes into the turn rate, not the heading, so the path curves smoothly;
        // the clamp holds it to 4 degrees a step.
        m_TurnRate += q_frand(-LADYBUG_TURN_STEP, LADYBUG_TURN_STEP);
        if (m_TurnRate > LADYBUG_TURN_LIMIT)
            m_TurnRate = LADYBUG_TURN_LIMIT;
        if (m_TurnRate < -LADYBUG_TURN_LIMIT)
            m_TurnRate = -LADYBUG_TURN_LIMIT;
        m_Heading += m_TurnRate;
        // The step is tried first: one that crosses a limit is not taken, and the fly-out
        // continues on the heading that crossed it.
        const vector3 Next = m_Position + ladybug_Direction(m_Heading) * m_Speed;
        // Only beyond the limits does it leave; on a limit it keeps wandering.
        if (Next.x > 600.0f || Next.x < 35.0f || Next.y > 413.0f || Next.y < 60.0f)
            m_Phase = LADYBUG_FLY_OUT;
        else
            m_Position = Next;
        m_Frame = m_Frame == PAUSE_BMP_LADYBUG1 ? PAUSE_BMP_LADYBUG2 : PAUSE_BMP_LADYBUG1;
        m_Width = m_Height = 26.0f;
        break;
    }
    default:
        m_Speed = LADYBUG_FAST;
        m_Frame = PAUSE_BMP_LADYBUG_FLY;
        m_Width = m_Height = 50.0f;
        m_Position += ladybug_Direction(m_Heading) * m_Speed;
        // These bounds lie well outside the wander limits, so the ladybug flies on past them
        // before its next approach is drawn.
        if (m_Position.x < -100.0f || m_Position.x > 700.0f || m_Position.y < -100.0f || m_Position.y > 500.0f)
        {
            m_Phase = LADYBUG_FLY_IN;
            ladybug_NewApproach(*this, nullptr);
        }
        break;
    }
}

void ladybug_sprite_fx::Render()
{
    const view* pView = eng_GetView(0);
    if (!pView || !g_PauseMgr.BindBitmap(m_Frame))
        return;
    const bool bWander = m_Phase == LADYBUG_WANDER;
    // Both forms agree at the change to wandering: heading 1 gives -(1 + pi) before and -(1 - pi)
    // after, a full turn apart.
    const f32 Angle = m_Phase == LADYBUG_FLY_IN ? -(m_Heading + LADYBUG_PI) : -m_Heading;
    const f32 ShadowDrop = bWander ? 5.0f : 15.0f;
    const u8 ShadowAlpha = m_Phase == LADYBUG_FLY_IN ? 0x50 : 0x80;
    // The position is a pixel of the 640 x 480 layout, which sits in the
    // screen's middle at 1:1 as the pause frame does. The view's pixels grow
    // with its width (its horizontal angle is fixed), so the sprite's size is
    // taken down by as much: a ladybug keeps its 640 x 480 size beside the page.
    const f32 x = m_Position.x + f32(ui_VirtualToScreenX(0)), y = m_Position.y + f32(ui_VirtualToScreenY(0));
    s32 l = 0, t = 0, r = 0, b = 0;
    pView->GetViewport(&l, &t, &r, &b);
    // A viewport 1280 wide gives 0.5, so a 50 unit sprite is drawn at 25; at 640 or less the size
    // is unchanged, which also avoids a zero divisor.
    const f32 Scale = r - l > 640 ? 640.0f / f32(r - l) : 1.0f;
    const f32 w = m_Width * Scale, h = m_Height * Scale;
    // The shadow is the same bitmap in translucent black, drawn first so that the ladybug covers
    // it.
    ladybug_Sprite(pView, x, y + ShadowDrop, w, h, qcolor(0, 0, 0, ShadowAlpha), Angle);
    ladybug_Sprite(pView, x, y, w, h, qcolor(255, 255, 255, 255), Angle);
}

void ladybug_sprite_list::Spawn()
{
    ladybug_sprite_fx* p = new ladybug_sprite_fx;
    p->Init();
    ladybug_List().push_back(p);
}

void ladybug_sprite_list::AdvanceAll()
{
    for (ladybug_sprite_fx* p : ladybug_List())
        p->Advance();
}

void ladybug_sprite_list::RenderAll()
{
    if (ladybug_List().empty())
        return;
    // Without a depth buffer the list order decides overlaps: a later ladybug covers an earlier
    // one.
    draw_Begin(DRAW_SPRITES, DRAW_TEXTURED | DRAW_USE_ALPHA | DRAW_NO_ZBUFFER | DRAW_NO_ZWRITE | DRAW_U_CLAMP |
                                 DRAW_V_CLAMP);
    for (ladybug_sprite_fx* p : ladybug_List())
        p->Render();
    draw_End();
}

// Pointers obtained from Get are dangling after this.
void ladybug_sprite_list::Clear()
{
    for (ladybug_sprite_fx* p : ladybug_List())
        delete p;
    ladybug_List().clear();
}

s32 ladybug_sprite_list::GetCount()
{
    return s32(ladybug_List().size());
}

// An index out of range gives null; the sign is tested before the cast to size_t.
ladybug_sprite_fx* ladybug_sprite_list::Get(s32 Index)
{
    return Index >= 0 && Index < GetCount() ? ladybug_List()[size_t(Index)] : nullptr;
}
