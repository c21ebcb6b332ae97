// Value modifiers: move a variable somewhere in memory from its value to a
// target value over a span of logic time, optionally bound to an object's
// life. One fixed table linked by 16-bit indices. Logic thread only.
#pragma once

#include "q_types.h"

struct vector3;
struct qcolor;

enum modifier_kind
{
    MODIFIER_S8 = 0,
    MODIFIER_U8 = 1,
    MODIFIER_S16 = 2,
    MODIFIER_U16 = 3,
    MODIFIER_S32 = 4,
    MODIFIER_U32 = 5,
    MODIFIER_F32 = 6,
    MODIFIER_VECTOR3 = 7,
    MODIFIER_COLOR = 8,
};

constexpr s32 MODIFIER_VALUE_SIZE = 32;
constexpr s32 MODIFIER_DEFAULT_COUNT = 128;

struct modifier_record
{
    s32 Kind;
    void* pTarget;
    u8 Start[MODIFIER_VALUE_SIZE];
    u8 End[MODIFIER_VALUE_SIZE];
    s16 Next;
    s16 Prev;
    f32 StartTime;
    f32 Duration;
    s32 Interpolate;
    u32 GuidLo;
    u32 GuidHi;
};

class modifier_mgr
{
public:
    modifier_mgr() = default;
    ~modifier_mgr() { Kill(); }
    modifier_mgr(const modifier_mgr&) = delete;
    modifier_mgr& operator=(const modifier_mgr&) = delete;

    void Init(s32 Count);
    void Kill();
    void Reset();

    void AddModifierU8(u8* pTarget, u8 End, f32 Duration, s32 Interpolate, u32 GuidLo = 0, u32 GuidHi = 0);
    void AddModifierS32(s32* pTarget, s32 End, f32 Duration, s32 Interpolate, u32 GuidLo = 0, u32 GuidHi = 0);
    void AddModifierU32(u32* pTarget, u32 End, f32 Duration, s32 Interpolate, u32 GuidLo = 0, u32 GuidHi = 0);
    void AddModifierF32(f32* pTarget, f32 End, f32 Duration, s32 Interpolate, u32 GuidLo = 0, u32 GuidHi = 0);
    void AddModifierVector3(vector3* pTarget, const vector3* pEnd, f32 Duration, s32 Interpolate, u32 GuidLo = 0,
                            u32 GuidHi = 0);
    void AddModifierColor(qcolor* pTarget, const qcolor* pEnd, f32 Duration, s32 Interpolate, u32 GuidLo = 0,
                          u32 GuidHi = 0);

    void RemoveModifiersOf(const void* pTarget);
    void RemoveModifier(const void* pTarget, u32 GuidLo, u32 GuidHi);
    void OnAdvanceLogic(f32 Seconds);

    // Inspection, for statistics and tests.
    s32 GetCapacity() const { return m_Capacity; }
    s32 GetActiveCount() const;
    f32 GetClock() const { return m_Clock; }

private:
    void Add(s32 Kind, void* pTarget, const void* pEnd, f32 Duration, s32 Interpolate, u32 GuidLo, u32 GuidHi);
    void RemoveRecord(s16 i);
    static void Apply(modifier_record& R, f32 Factor);

    s32 m_Capacity = 0;
    modifier_record* m_pRecords = nullptr;
    s16 m_ActiveHead = -1;
    s16 m_FreeHead = -1;
    f32 m_Clock = 0.0f; // never reset by Init or Kill
};

extern modifier_mgr g_ModifierMgr;
