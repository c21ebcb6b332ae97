// Value modifiers. Records are chained through 16-bit indices in exactly one
// of two lists (active, free); handing out takes the free head, so records go
// out in index order and freed ones come back first.
#include "Support/ObjectCore/Modifier/Modifier.h"

#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_color.h"
#include "q_context.h"
#include "q_memory.h"
#include "q_plus.h"
#include "q_vector.h"

// Both list heads are -1 until Init builds a table, so before that an add returns without effect
// and an advance only moves the clock.
modifier_mgr g_ModifierMgr;

namespace
{
// Bytes copied to and from the target for a kind. The default of 4 covers the 32-bit integers, the
// float and the colour. A new kind wider than that needs its own case, and no width may exceed
// MODIFIER_VALUE_SIZE.
s32 modifier_KindWidth(s32 Kind)
{
    switch (Kind)
    {
    case MODIFIER_S8:
    case MODIFIER_U8:
        return 1;
    case MODIFIER_S16:
    case MODIFIER_U16:
        return 2;
    case MODIFIER_VECTOR3:
        return 12;
    default:
        return 4;
    }
}

// start + (end - start) * f, the difference as a signed integer wide enough
// for the kind, the product and sum as 32-bit floats, truncated toward zero.
template <class T> void modifier_Lerp(void* pTarget, const u8* pStart, const u8* pEnd, f32 f)
{
    T Start, End;
    q_memcpy(&Start, pStart, sizeof(T));
    q_memcpy(&End, pEnd, sizeof(T));
    // Widening first keeps a falling unsigned value negative: from 200 to 100 the difference is
    // -100, so at f = 0.5 the result is 200 - 50 = 150. Subtracting as u32 would wrap instead.
    const s64 Diff = static_cast<s64>(End) - static_cast<s64>(Start);
    const f32 Value = static_cast<f32>(Start) + static_cast<f32>(Diff) * f;
    const T Result = static_cast<T>(static_cast<s64>(Value));
    q_memcpy(pTarget, &Result, sizeof(T));
}
} // namespace

void modifier_mgr::Init(s32 Count)
{
    // A second Init frees the earlier table first; its modifiers are dropped where they stand.
    Kill();
    // Indices are 16-bit and -1 means none.
    if (Count < 0)
        Count = 0;
    // With 32767 records the highest index is 32766, so every index and the -1 marker fit in s16.
    if (Count > 32767)
        Count = 32767;
    m_pRecords = static_cast<modifier_record*>(q_malloc(Count * static_cast<s32>(sizeof(modifier_record))));
    // A failed allocation leaves capacity 0, and Reset then sets both lists empty.
    m_Capacity = m_pRecords ? Count : 0;
    Reset();
}

void modifier_mgr::Kill()
{
    q_free(m_pRecords);
    m_pRecords = nullptr;
    m_Capacity = 0;
    m_ActiveHead = -1;
    m_FreeHead = -1;
}

void modifier_mgr::Reset()
{
    // Active modifiers are forgotten here without writing their end values, so their targets keep
    // whatever they hold at this moment.
    if (m_Capacity > 0)
        q_memset(m_pRecords, 0, m_Capacity * static_cast<s32>(sizeof(modifier_record)));
    for (s32 i = 0; i < m_Capacity; i++)
    {
        // Three records get Next 1, 2, -1 and Prev -1, 0, 1: one free list in index order.
        m_pRecords[i].Next = static_cast<s16>(i + 1 < m_Capacity ? i + 1 : -1);
        m_pRecords[i].Prev = static_cast<s16>(i - 1);
    }
    m_FreeHead = static_cast<s16>(m_Capacity > 0 ? 0 : -1);
    m_ActiveHead = -1;
}

s32 modifier_mgr::GetActiveCount() const
{
    s32 n = 0;
    for (s16 i = m_ActiveHead; i != -1; i = m_pRecords[i].Next)
        n++;
    return n;
}

void modifier_mgr::Add(s32 Kind, void* pTarget, const void* pEnd, f32 Duration, s32 Interpolate, u32 GuidLo,
                       u32 GuidHi)
{
    // A target has at most one modifier, so two never fight over the same memory. Removing first
    // also frees a record, which lets a replacement succeed even when the table is full.
    RemoveModifiersOf(pTarget);
    if (m_FreeHead == -1)
        return; // a full table drops the request silently
    const s16 i = m_FreeHead;
    modifier_record& R = m_pRecords[i];
    // The free head is unlinked before its Next is reused for the active list; the new free head
    // must have Prev -1.
    m_FreeHead = R.Next;
    if (m_FreeHead != -1)
        m_pRecords[m_FreeHead].Prev = -1;
    R.Prev = -1;
    R.Next = m_ActiveHead;
    if (m_ActiveHead != -1)
        m_pRecords[m_ActiveHead].Prev = i;
    m_ActiveHead = i;

    const s32 Width = modifier_KindWidth(Kind);
    R.Kind = Kind;
    // The start is the target's value right now. Replacing a modifier halfway therefore continues
    // from the halfway value and does not jump back.
    q_memcpy(R.Start, pTarget, Width);
    q_memcpy(R.End, pEnd, Width);
    R.StartTime = m_Clock;
    R.Duration = Duration;
    R.Interpolate = Interpolate;
    R.pTarget = pTarget;
    R.GuidLo = GuidLo;
    R.GuidHi = GuidHi;
}

void modifier_mgr::AddModifierU8(u8* pTarget, u8 End, f32 Duration, s32 Interpolate, u32 GuidLo, u32 GuidHi)
{
    // Passing the address of the parameter is fine because Add copies the bytes before it returns.
    Add(MODIFIER_U8, pTarget, &End, Duration, Interpolate, GuidLo, GuidHi);
}

void modifier_mgr::AddModifierS32(s32* pTarget, s32 End, f32 Duration, s32 Interpolate, u32 GuidLo, u32 GuidHi)
{
    Add(MODIFIER_S32, pTarget, &End, Duration, Interpolate, GuidLo, GuidHi);
}

void modifier_mgr::AddModifierU32(u32* pTarget, u32 End, f32 Duration, s32 Interpolate, u32 GuidLo, u32 GuidHi)
{
    Add(MODIFIER_U32, pTarget, &End, Duration, Interpolate, GuidLo, GuidHi);
}

void modifier_mgr::AddModifierF32(f32* pTarget, f32 End, f32 Duration, s32 Interpolate, u32 GuidLo, u32 GuidHi)
{
    Add(MODIFIER_F32, pTarget, &End, Duration, Interpolate, GuidLo, GuidHi);
}

void modifier_mgr::AddModifierVector3(vector3* pTarget, const vector3* pEnd, f32 Duration, s32 Interpolate,
                                      u32 GuidLo, u32 GuidHi)
{
    const f32 End[3] = {pEnd->x, pEnd->y, pEnd->z};
    // The recorded target is the address of x, and 12 bytes are written from there, so y and z
    // must follow it directly.
    f32* pT = &pTarget->x;
    Add(MODIFIER_VECTOR3, pT, End, Duration, Interpolate, GuidLo, GuidHi);
}

void modifier_mgr::AddModifierColor(qcolor* pTarget, const qcolor* pEnd, f32 Duration, s32 Interpolate, u32 GuidLo,
                                    u32 GuidHi)
{
    Add(MODIFIER_COLOR, pTarget, pEnd, Duration, Interpolate, GuidLo, GuidHi);
}

// Moves a record from the active list to the head of the free list. The record must be active:
// Prev -1 is read as being the active head, so a free record passed here would corrupt both lists.
void modifier_mgr::RemoveRecord(s16 i)
{
    modifier_record& R = m_pRecords[i];
    if (R.Prev != -1)
        m_pRecords[R.Prev].Next = R.Next;
    else
        m_ActiveHead = R.Next;
    if (R.Next != -1)
        m_pRecords[R.Next].Prev = R.Prev;
    R.Prev = -1;
    R.Next = m_FreeHead;
    if (m_FreeHead != -1)
        m_pRecords[m_FreeHead].Prev = i;
    m_FreeHead = i;
}

void modifier_mgr::RemoveModifiersOf(const void* pTarget)
{
    for (s16 i = m_ActiveHead; i != -1;)
    {
        // Next is read before the removal, because RemoveRecord points the record's Next into the
        // free list.
        const s16 Next = m_pRecords[i].Next;
        if (m_pRecords[i].pTarget == pTarget)
            RemoveRecord(i);
        i = Next;
    }
}

void modifier_mgr::RemoveModifier(const void* pTarget, u32 GuidLo, u32 GuidHi)
{
    for (s16 i = m_ActiveHead; i != -1; i = m_pRecords[i].Next)
    {
        const modifier_record& R = m_pRecords[i];
        // All three must match; a modifier added without an object is found with both GUID halves
        // 0.
        if (R.pTarget == pTarget && R.GuidLo == GuidLo && R.GuidHi == GuidHi)
        {
            RemoveRecord(i);
            return;
        }
    }
}

void modifier_mgr::Apply(modifier_record& R, f32 f)
{
    // Written as a negated test so that a NaN factor also becomes 0.
    if (!(f > 0.0f))
        f = 0.0f;
    if (f > 1.0f)
        f = 1.0f;
    const s32 Width = modifier_KindWidth(R.Kind);
    switch (R.Kind)
    {
    case MODIFIER_S8:
    case MODIFIER_U8:
    case MODIFIER_S16:
    case MODIFIER_U16:
    case MODIFIER_S32:
    case MODIFIER_U32:
        // The end bytes are copied as stored, since a 32-bit float cannot hold every 32-bit
        // integer: 16777217 would arrive as 16777216.
        if (f >= 1.0f)
        {
            q_memcpy(R.pTarget, R.End, Width);
            break;
        }
        switch (R.Kind)
        {
        case MODIFIER_S8: modifier_Lerp<s8>(R.pTarget, R.Start, R.End, f); break;
        case MODIFIER_U8: modifier_Lerp<u8>(R.pTarget, R.Start, R.End, f); break;
        case MODIFIER_S16: modifier_Lerp<s16>(R.pTarget, R.Start, R.End, f); break;
        case MODIFIER_U16: modifier_Lerp<u16>(R.pTarget, R.Start, R.End, f); break;
        case MODIFIER_S32: modifier_Lerp<s32>(R.pTarget, R.Start, R.End, f); break;
        default: modifier_Lerp<u32>(R.pTarget, R.Start, R.End, f); break;
        }
        break;
    case MODIFIER_F32:
    {
        f32 Start, End, Value;
        q_memcpy(&Start, R.Start, 4);
        q_memcpy(&End, R.End, 4);
        // At f = 1 the stored end is used directly, because Start + (End - Start) can round to a
        // neighbouring value.
        Value = f < 1.0f ? Start + (End - Start) * f : End;
        q_memcpy(R.pTarget, &Value, 4);
        break;
    }
    case MODIFIER_VECTOR3:
    {
        f32 Start[3], End[3], Value[3];
        q_memcpy(Start, R.Start, 12);
        q_memcpy(End, R.End, 12);
        for (s32 c = 0; c < 3; c++)
            Value[c] = Start[c] + (End[c] - Start[c]) * f;
        q_memcpy(R.pTarget, Value, 12);
        break;
    }
    case MODIFIER_COLOR:
    {
        u8 Value[4];
        // Each byte is blended on its own, so nothing carries between channels: 10 to 20 at f =
        // 0.25 is 12.5, stored as 12.
        for (s32 c = 0; c < 4; c++)
        {
            const f32 v = static_cast<f32>(R.Start[c]) +
                          static_cast<f32>(static_cast<s32>(R.End[c]) - static_cast<s32>(R.Start[c])) * f;
            Value[c] = static_cast<u8>(static_cast<s32>(v));
        }
        q_memcpy(R.pTarget, Value, 4);
        break;
    }
    default:
        break;
    }
}

void modifier_mgr::OnAdvanceLogic(f32 Seconds)
{
    qcontext Scope("modifier_mgr::OnAdvanceLogic");
    // The clock moves before the records are visited, so a modifier added since the last step
    // already gets this step's time.
    m_Clock += Seconds;
    for (s16 i = m_ActiveHead; i != -1;)
    {
        modifier_record& R = m_pRecords[i];
        // Saved now because either removal below relinks the record into the free list.
        const s16 Next = R.Next;
        // Both halves 0 mean the modifier is bound to no object. For a bound one the lookup comes
        // before any write, so a modifier whose object is gone is dropped with its target
        // untouched.
        if (R.GuidLo != 0 || R.GuidHi != 0)
        {
            object* pObject;
            {
                qcontext LockScope("obj_mgr::LockObjectEvenIfDeactivated(Guid)");
                pObject = g_ObjMgr.LockObjectEvenIfDeactivated(guid_Make(R.GuidLo, R.GuidHi));
            }
            if (!pObject)
            {
                RemoveRecord(i);
                i = Next;
                continue;
            }
        }
        // Started at 10 with a duration of 4, a clock of 11 gives 0.25. A zero duration gives
        // infinity, or NaN when no time has passed, and the negated test below catches both.
        const f32 Progress = (m_Clock - R.StartTime) / R.Duration;
        // Not below 1 (a zero duration included): write the end value and finish.
        if (!(Progress < 1.0f))
        {
            Apply(R, 1.0f);
            RemoveRecord(i);
        }
        else if (R.Interpolate)
        {
            // Without Interpolate the target keeps its value until the duration is over and then
            // takes the end value in one step.
            Apply(R, Progress);
        }
        i = Next;
    }
}
