// trigger (object type 53 "Trigger"): a scripted volume. It tracks what is
// inside its box and raises the script events of its script class when
// objects enter or leave, takes inventory items into numbered slots and tests
// them against its activating items, answers the player's B button, runs a
// timer, hands pain to its script and plays a looping sound for a while.
// Level scripts drive it through the "trigger" and "tolvane" natives. Main
// thread only.
#pragma once

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"
#include "Support/ObjectCore/Volume/Volume.h"
#include "q_string.h"
#include "q_array.h"
#include "q_types.h"

#include <vector>
constexpr u32 TRIGGER_ATTR_BITS = 0x28;
constexpr s32 TRIGGER_MAX_ITEMS = 198; // the inventory's item count

// The flag word.
enum : u32
{
    TRIGGER_FLAG_FIRST_STEP = 0x1,
    TRIGGER_FLAG_ENTERED = 0x4,
    TRIGGER_FLAG_ENABLED = 0x8,
    TRIGGER_FLAG_TRIGGERED = 0x10,
    TRIGGER_FLAG_ONE_TIME_SHOT = 0x20,
    TRIGGER_FLAG_USES_INVEN = 0x40,
    TRIGGER_FLAG_USES_B_BUTTON = 0x80,
    TRIGGER_FLAG_TIMER_RUNNING = 0x100,
    TRIGGER_FLAG_ONE_DIRECTIONAL = 0x200,
    TRIGGER_FLAG_ORDER_IRRELEVANT = 0x400,
    TRIGGER_FLAG_MULT_ITEMS = 0x800,
    TRIGGER_FLAG_DISABLE_ON_FULL = 0x1000,
    TRIGGER_FLAG_TRIGGERED_AGING = 0x2000,
    TRIGGER_FLAG_CALL_UPDATE_INSIDE = 0x4000,
    TRIGGER_FLAG_ONINIT_PENDING = 0x8000,
    TRIGGER_FLAG_FORCED_TRACKING = 0x10000,
    TRIGGER_FLAG_RAN_PIVOT_INSIDE = 0x20000,
    TRIGGER_FLAG_PLAYER_ONLY = 0x40000,
    TRIGGER_FLAG_SAVE_INSIDE = 0x80000,
};

// Sounds of the trigger and its natives. The defaults reach the audio
// manager when it is up; tests install their own.

struct trigger_sound_hooks
{
    voice_id (*pPlay)(const char* pName);
    voice_id (*pPlay3D)(const char* pName, const vector3& Position);
    void (*pRelease)(voice_id Voice);
};
void trigger_SetSoundHooks(const trigger_sound_hooks* pHooks); // null restores the defaults
const trigger_sound_hooks& trigger_GetSoundHooks();

class trigger : public volume
{
public:
    trigger();
    ~trigger() override;

    void OnInit() override;
    void OnReset() override;
    void OnAdvanceLogic(f32 DeltaTime) override;
    void OnExport(bin_out& Out) override;
    void OnImport(bin_in& In) override;
    qbool OnPain(guid Source, const vector3* pPosition, f32 Radius, f32 Pain5, f32 Pain6, s32 Pain7, s32 Pain9,
                 s32 Pain11) override;
    void EnumerateProperties(prop_enum& List) override;
    qbool SetProperty(const char* pName, const prop_query& Query) override;
    qbool GetProperty(prop_query* pOut, const char* pName) override;
    void OnObjectActivate() override;
    void RenderCustom() override;
    void RenderEditorShape() override;

    // Flag operations.
    void SetEnabled(qbool b) { SetFlag(TRIGGER_FLAG_ENABLED, b); }
    qbool IsEnabled() const { return HasFlag(TRIGGER_FLAG_ENABLED); }
    void SetTriggered(qbool b);
    qbool WasTriggered() const { return HasFlag(TRIGGER_FLAG_TRIGGERED); }
    void SetOneTimeShot(qbool b) { SetFlag(TRIGGER_FLAG_ONE_TIME_SHOT, b); }
    qbool IsOneTimeShot() const { return HasFlag(TRIGGER_FLAG_ONE_TIME_SHOT); }
    void SetUsesInven(qbool b) { SetFlag(TRIGGER_FLAG_USES_INVEN, b); }
    qbool UsesInven() const { return HasFlag(TRIGGER_FLAG_USES_INVEN); }
    qbool UsesBButton() const { return HasFlag(TRIGGER_FLAG_USES_B_BUTTON); }
    void SetAttrMask(u32 Mask) { m_AttrMask = Mask; }
    u32 GetAttrMask() const { return m_AttrMask; }
    void StartTimer() { SetFlag(TRIGGER_FLAG_TIMER_RUNNING, TRUE); }
    void ResetTimer();
    qbool IsTimerRunning() const { return HasFlag(TRIGGER_FLAG_TIMER_RUNNING); }
    f32 ReadTimer() const { return m_Timer; }
    void SetTracksInside(qbool b);
    void SetSavesInsideList(qbool b) { SetFlag(TRIGGER_FLAG_SAVE_INSIDE, b); }
    qbool HasNewEntrant() const { return HasFlag(TRIGGER_FLAG_ENTERED); }
    qbool IsInside(guid Guid) const;
    u32 GetFlags() const { return m_Flags; }
    void SetFlag(u32 Bit, qbool bOn) { m_Flags = bOn ? (m_Flags | Bit) : (m_Flags & ~Bit); }
    qbool HasFlag(u32 Bit) const { return (m_Flags & Bit) ? TRUE : FALSE; }

    // "OnActivate" / "OnPressB" when enabled and not a spent one-time shot.
    void Activate();
    void PressB();
    // Whether the player standing at Position may use the trigger (B button or items).
    qbool CanActivate(const vector3& Position);
    // The player puts an inventory item in (the first empty slot that accepts it).
    void UseItem(s32 Item);
    // Every held item goes back to the player, then "OnEject".
    void EjectItems();
    s32 CountItems() const;
    qbool IsFull() const { return CountItems() == m_MaxItems; }
    // Name of the n-th held item counting held slots only; "" when none.
    const char* GetItemName(s32 n) const;
    s32 GetSlotItem(s32 Slot) const;
    void SetMaxItems(s32 n);
    s32 GetMaxItems() const { return m_MaxItems; }

    // Targets (from the level data) and the looping sound of the script module.
    s32 GetTargetCount() const { return m_TargetCount; }
    guid GetTarget(s32 i) const { return (i >= 0 && i < m_TargetCount) ? m_pTargets[i] : 0; }
    // Releases the current loop; a null name only stops. The object's position
    // (when found active) makes it a 3-D sound.
    void PlayLoopingSound(const char* pSound, const char* pObject, f32 Seconds);
    voice_id GetLoopingVoice() const { return m_LoopVoice; }

    // For tests and tools.
    const std::vector<guid>& GetInsideList() const { return m_Inside; }
    const std::vector<s32>& GetActivators() const { return m_Activators; }
    const std::vector<s32>& GetValidChoices(s32 Slot) const { return m_ValidChoices[Slot]; }
    s32 GetHandlerCache() const { return m_HandlerCache; }
    s32 GetActivatorCount() const { return m_nActivators; }
    static s32 GetLiveCount() { return s_LiveCount; }
    // The shared list of item names (null until the first enumeration).
    static const qarray<qstring>* GetItemNameList() { return s_pItemNames; }

private:
    void FullReset();
    void RaiseEvent(const char* pEvent, const char* pSignature, const u32* pExtra = nullptr, s32 nExtra = 0);
    void RaiseObjectEvent(const char* pEvent, guid Object);
    void DeliverInit();
    void Track();
    void UseItems();
    qbool SpentOrDisabled() const;
    void FreeTargets();
    static void BuildItemNames();
    // Item-enumeration values: integers (kinds 1, 12) as the index, texts by name.
    static qbool ItemFromQuery(const prop_query& Query, s32* pItem);

    std::vector<guid> m_Inside;
    u32 m_AttrMask;
    u32 m_Flags;
    f32 m_Timer;
    s32 m_TargetCount;
    guid* m_pTargets;
    std::vector<s32> m_Slots;
    s32 m_MaxItems;
    s32 m_nActivators;
    s32 m_HandlerCache;
    std::vector<s32> m_Activators;
    std::vector<std::vector<s32>> m_ValidChoices;
    voice_id m_LoopVoice;
    f32 m_LoopTimeLeft;

    static s32 s_LiveCount;
    static qarray<qstring>* s_pItemNames;
};
