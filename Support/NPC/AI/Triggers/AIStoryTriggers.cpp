// The triggers on the player, his inventory, the clock, cinemas and quests.
#include "Support/NPC/AI/Triggers/aitriggers_local.h"

#include "Support/Characters/Character/Character.h"
#include "Support/Characters/Wemble/Inventory.h"
#include "Support/Characters/Wemble/Wemble.h"
#include "Support/ObjectCore/Cinema/Cinema.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMessage.h"
#include "Support/ObjectCore/ObjectMgr/Property.h"
#include "Support/World/Pickup/Pickup.h"
#include "Support/World/Rope/Rope.h"
#include "q_plus.h"
#include "q_random.h"

namespace
{
constexpr s32 AISTRIG_COIN_ITEM = 1; // the inventory's coin counter
// The constructor of TriggerQuestCompleted stores this text and its ValidData compares against it,
// so both must use the same constant for an unchosen quest to be recognised.
constexpr const char* AISTRIG_NO_QUEST = "Select Quest ID";

// More coins than the coin counter holds are never reached: said, not changed.
const ai_setting s_GoldRows[] = {
    ai_AsCount(ai_IntSetting("GoldAmount%d", "Gold Amount", 0, AI_FIELD(TriggerGoldAmount, m_GoldAmount)),
               WEMBLE_COIN_MAX),
};
const ai_setting s_HasItemRows[] = {
    ai_WithRole(ai_ChoiceTextSetting("Item%d", "Item", 0x02, AITRIGGER_NAME_SIZE, aitrigger_ItemNames,
                                     AI_FIELD(TriggerWembleHasItem, m_ItemName)),
                AISET_REQUIRED),
    ai_AsCount(ai_IntSetting("Amount%d", "Amount(Equal or greater than)", 0x02,
                             AI_FIELD(TriggerWembleHasItem, m_ItemAmount))),
};
// The label "Percent Chance" is also the text SetProperty compares with; renamed here alone, an
// edited percent would no longer be clamped.
const ai_setting s_TimedRandomRows[] = {
    ai_FloatSetting("CheckTime%d", "Secs Between Checks", 0, AI_FIELD(TriggerTimedRandom, m_CheckTime)),
    ai_IntSetting("RandomPercent%d", "Percent Chance", 0, AI_FIELD(TriggerTimedRandom, m_RandomPercent)),
};
const ai_setting s_PicksUpRows[] = {
    ai_ObjectSetting("Item%d", "Item", PICKUP_TYPE, AI_FIELD(TriggerWemblePicksUpItem, m_Item)),
};
const ai_setting s_VineRows[] = {
    ai_ObjectSetting("Vine%d", "Vine", ROPE_TYPE_ID, AI_FIELD(TriggerWembleJumpsOnVine, m_Vine)),
};
const ai_setting s_CinemaFinishedRows[] = {
    ai_WithOptions(ai_ObjectSetting("Cinema%d", "Cinema", CINEMA_TYPE, AI_FIELD(TriggerCinemaFinished, m_Cinema)), 0),
    ai_BoolSetting("TriggerOnce%d", "TriggerOnce", 0, AI_FIELD(TriggerCinemaFinished, m_TriggerOnce)),
};
const ai_setting s_CinemaBeginsRows[] = {
    ai_WithOptions(ai_ObjectSetting("Cinema%d", "Cinema", CINEMA_TYPE, AI_FIELD(TriggerCinemaBegins, m_Cinema)), 0),
};
const ai_setting s_QuestRows[] = {
    ai_ChoiceTextSetting("QuestName%d", "Quest Name", 0, AITRIGGER_NAME_SIZE, aitrigger_QuestNames,
                         AI_FIELD(TriggerQuestCompleted, m_QuestName)),
};

// One event of the type about the object.
qbool aistrig_Take(AITrigger& T, const obj_message& Msg, s32 Type, guid Object)
{
    // Both the type and the object must match. A message about another object is left untaken and
    // the trigger's state is unchanged.
    if (Msg.type != Type || Msg.guid != Object)
        return FALSE;
    T.SetTriggered();
    return TRUE;
}
} // namespace

//------------------------------------------------------------------------------ Gold_Amount, Wemble_Has_Item, Timed_Random

TriggerGoldAmount::TriggerGoldAmount(s32 Index) : AITrigger(Index), m_GoldAmount(0)
{
    // No message drives this trigger: the coin count is compared again at each IsTriggered call.
    SetEventType(AITRIGGER_NO_EVENT);
    // The rows are static and shared by all triggers of the class; passing this ties them to the
    // fields of this one.
    SetSettings(ai_Settings(s_GoldRows), this);
}
TriggerGoldAmount::~TriggerGoldAmount() = default;

// The test here only sets the triggered state and never clears it; the answer itself comes from
// the base class.
qbool TriggerGoldAmount::IsTriggered(f32 DeltaTime)
{
    // Whole coins: a counter of 9.9 holds 9.
    const s32 Coins = static_cast<s32>(g_WembleInventory.GetItemCount(AISTRIG_COIN_ITEM));
    // With an amount of 50, a counter of 49.9 is cut to 49 and fails, while 50.0 passes. An amount
    // of 0 would pass with no coins at all, which is why ValidData refuses it.
    if (Coins >= m_GoldAmount)
        SetTriggered();
    return AITrigger::IsTriggered(DeltaTime);
}

// The constructor leaves the amount at 0, so a trigger nobody has set up counts as invalid.
qbool TriggerGoldAmount::ValidData() { return m_GoldAmount > 0 ? TRUE : FALSE; }

TriggerWembleHasItem::TriggerWembleHasItem(s32 Index) : AITrigger(Index), m_ItemName("NONE"), m_ItemAmount(1)
{
    SetEventType(AITRIGGER_NO_EVENT);
    SetSettings(ai_Settings(s_HasItemRows), this);
}
TriggerWembleHasItem::~TriggerWembleHasItem() = default;

qbool TriggerWembleHasItem::IsTriggered(f32 DeltaTime)
{
    // The item is looked up by its name, unlike the coins, which go by number. The count is cut to
    // whole items before the comparison.
    const s32 Count = static_cast<s32>(g_WembleInventory.GetItemCount(m_ItemName.Get()));
    if (Count >= m_ItemAmount)
        SetTriggered();
    return AITrigger::IsTriggered(DeltaTime);
}

// With these defaults each call reaches the interval of 0 and makes a draw, but no draw is below 0
// percent, so the trigger stays quiet until a percent is set.
TriggerTimedRandom::TriggerTimedRandom(s32 Index)
    : AITrigger(Index), m_ElapsedTime(0.0f), m_CheckTime(0.0f), m_RandomPercent(0)
{
    SetEventType(AITRIGGER_NO_EVENT);
    SetSettings(ai_Settings(s_TimedRandomRows), this);
}
TriggerTimedRandom::~TriggerTimedRandom() = default;

// Runs once per asking link: two links that list it advance it twice a step.
qbool TriggerTimedRandom::IsTriggered(f32 DeltaTime)
{
    m_ElapsedTime += DeltaTime;
    if (m_ElapsedTime >= m_CheckTime)
    {
        // Time beyond the interval is dropped, not carried over. With a CheckTime of 1.0 and steps
        // of 0.3, the draw comes at 1.2 and the next interval starts from 0 again.
        m_ElapsedTime = 0.0f;
        // A percent of 30 succeeds on draws 0 to 29, which is 30 of the 100 values; 0 never
        // succeeds and 100 succeeds at every draw.
        if (q_irand(0, 99) < m_RandomPercent)
            SetTriggered();
    }
    return AITrigger::IsTriggered(DeltaTime);
}

// The base class handles the property first, so the clamp works on the value just stored. A path
// the base refuses is refused here too, before the percent is touched.
qbool TriggerTimedRandom::SetProperty(const char* pPath, const prop_query& Query)
{
    if (!AITrigger::SetProperty(pPath, Query))
        return FALSE;
    // The editor's percent is a percent; the level data's is taken as stored.
    const char* pLeaf = ai_PathLeaf(pPath, AITRIGGER_PATH_BASE, m_Index);
    // The leaf can be null, so it is tested before the comparison. An entered 250 becomes 100 and
    // -5 becomes 0; other properties pass through unclamped.
    if (pLeaf && q_strcmp(pLeaf, "Percent Chance") == 0)
        m_RandomPercent = m_RandomPercent < 0 ? 0 : (m_RandomPercent > 100 ? 100 : m_RandomPercent);
    return TRUE;
}

qbool TriggerTimedRandom::ValidData() { return m_RandomPercent > 0 ? TRUE : FALSE; }

//------------------------------------------------------------------------------ the player

TriggerWemblePicksUpItem::TriggerWemblePicksUpItem(s32 Index) : AITrigger(Index), m_Item(0)
{
    // The constructor names the message type for the base class, and OnEvent checks it again
    // through aistrig_Take; the two must stay the same.
    SetEventType(MSG_WEMBLE_PICKS_UP_ITEM);
    SetSettings(ai_Settings(s_PicksUpRows), this);
}
TriggerWemblePicksUpItem::~TriggerWemblePicksUpItem() = default;

qbool TriggerWemblePicksUpItem::OnEvent(const obj_message& Msg)
{
    return aistrig_Take(*this, Msg, MSG_WEMBLE_PICKS_UP_ITEM, m_Item);
}

TriggerWembleJumpsOnVine::TriggerWembleJumpsOnVine(s32 Index) : AITrigger(Index), m_Vine(0)
{
    SetEventType(MSG_WEMBLE_JUMPS_ON_VINE);
    SetSettings(ai_Settings(s_VineRows), this);
}
TriggerWembleJumpsOnVine::~TriggerWembleJumpsOnVine() = default;

qbool TriggerWembleJumpsOnVine::OnEvent(const obj_message& Msg)
{
    return aistrig_Take(*this, Msg, MSG_WEMBLE_JUMPS_ON_VINE, m_Vine);
}

// There is nothing to configure, so no settings table is attached.
TriggerWembleInvisible::TriggerWembleInvisible(s32 Index) : AITrigger(Index) { SetEventType(AITRIGGER_NO_EVENT); }
TriggerWembleInvisible::~TriggerWembleInvisible() = default;

qbool TriggerWembleInvisible::IsTriggered(f32 DeltaTime)
{
    object* p = GetPlayer();
    // The order matters: the player may be null, and static_cast does no check of its own, so
    // IsCharacter has to be true before the pointer is used as a character.
    if (p && p->IsCharacter() && static_cast<CharacterObject*>(p)->IsUnseen())
        SetTriggered();
    return AITrigger::IsTriggered(DeltaTime);
}

//------------------------------------------------------------------------------ cinemas

TriggerCinemaFinished::TriggerCinemaFinished(s32 Index) : AITrigger(Index), m_Cinema(0), m_TriggerOnce(FALSE)
{
    SetEventType(MSG_CINEMA_FINISHED);
    SetSettings(ai_Settings(s_CinemaFinishedRows), this);
}
TriggerCinemaFinished::~TriggerCinemaFinished() = default;

// By default both the poll and the message can set this trigger. With m_TriggerOnce the poll adds
// nothing, and only OnEvent sets it.
qbool TriggerCinemaFinished::IsTriggered(f32 DeltaTime)
{
    // Unless only the message counts, a cinema that has finished holds it at every poll.
    if (!m_TriggerOnce && cinema::HasFinished(m_Cinema))
        SetTriggered();
    return AITrigger::IsTriggered(DeltaTime);
}

qbool TriggerCinemaFinished::OnEvent(const obj_message& Msg)
{
    return aistrig_Take(*this, Msg, MSG_CINEMA_FINISHED, m_Cinema);
}

TriggerCinemaBegins::TriggerCinemaBegins(s32 Index) : AITrigger(Index), m_Cinema(0)
{
    SetEventType(MSG_CINEMA_BEGINS);
    SetSettings(ai_Settings(s_CinemaBeginsRows), this);
}
TriggerCinemaBegins::~TriggerCinemaBegins() = default;

// There is no poll beside this, so the trigger is set only by the message, not by a cinema found
// already running.
qbool TriggerCinemaBegins::OnEvent(const obj_message& Msg) { return aistrig_Take(*this, Msg, MSG_CINEMA_BEGINS, m_Cinema); }

TriggerCinemaAction::TriggerCinemaAction(s32 Index) : AITrigger(Index) { SetEventType(MSG_CINEMA_ACTION); }
TriggerCinemaAction::~TriggerCinemaAction() = default;

qbool TriggerCinemaAction::OnEvent(const obj_message& Msg)
{
    // Neither an object nor a name is compared here: whichever cinema-action message is passed in
    // sets the trigger.
    if (Msg.type != MSG_CINEMA_ACTION)
        return FALSE;
    SetTriggered();
    return TRUE;
}

//------------------------------------------------------------------------------ Quest Completed

TriggerQuestCompleted::TriggerQuestCompleted(s32 Index) : AITrigger(Index), m_QuestName(AISTRIG_NO_QUEST)
{
    SetEventType(MSG_QUEST_COMPLETED);
    SetSettings(ai_Settings(s_QuestRows), this);
}
TriggerQuestCompleted::~TriggerQuestCompleted() = default;

qbool TriggerQuestCompleted::OnEvent(const obj_message& Msg)
{
    // The type is tested first, so the name is read only from quest messages.
    if (Msg.type != MSG_QUEST_COMPLETED || q_strcmp(Msg.name, m_QuestName.Get()) != 0)
        return FALSE;
    SetTriggered();
    return TRUE;
}

qbool TriggerQuestCompleted::ValidData() { return q_strcmp(m_QuestName.Get(), AISTRIG_NO_QUEST) != 0 ? TRUE : FALSE; }

// Tells a caller whether this trigger refers to the quest, using the same comparison as OnEvent,
// so both agree on what counts as the same name.
qbool TriggerQuestCompleted::UsesQuest(qstring Name) { return q_strcmp(Name.Get(), m_QuestName.Get()) == 0 ? TRUE : FALSE; }
