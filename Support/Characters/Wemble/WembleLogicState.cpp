// The player's logic state machine: requests, the once-per-step update with
// its pass budget and loop breaker, the change history and its dump, the
// state names and the handler table.
#include "Support/Characters/Wemble/WembleObject.h"

#include "q_debug.h"

#include <cmath>
#include <cstdlib>

// Turns state requests into state changes. State_ChangeTo only records what is wanted and who
// asked; State_Update then runs the old state's exit, the new state's enter and its advance, and
// repeats until the request equals the current state. Handlers are looked up by state number in
// one table, names in another, so both must keep the order of the STATE_ constants. Each state
// left goes into a history with the file and line that had asked for it, which State_DumpHistory
// prints when a step does not settle.
static const char* const s_StateNames[STATE_COUNT] = {
    "STATE_NULL",
    "STATE_IDLE",
    "STATE_FLY",
    "STATE_RUN",
    "STATE_SNEAK",
    "STATE_JUMP",
    "STATE_FALL",
    "STATE_LAND",
    "STATE_CROUCH_SLIDE",
    "STATE_CLIMB_WALL",
    "STATE_WALL_PULLUP",
    "STATE_EDGE_MOUNT",
    "STATE_EDGE_GRAB",
    "STATE_EDGE_PULLUP",
    "STATE_EDGE_DROP_OFF",
    "STATE_POLEJUMP",
    "STATE_CHAIN_ATTACK",
    "STATE_TARG_IDLE",
    "STATE_TARG_RUN",
    "STATE_TARG_JUMP",
    "STATE_STONE_ATTACK",
    "STATE_FIRST_PERSON_LOOK",
    "STATE_TARG_STRAFEATTACK",
    "STATE_FORWARD_INAIR_ATTACK",
    "STATE_BACKWARD_BLOCK",
    "STATE_KNOCKBACK",
    "STATE_DEATH",
    "STATE_DEATH_FALL",
    "STATE_CLIMB_LADDER",
    "STATE_LADDER_PULLUP",
    "STATE_MINE_CART_RIDE",
    "STATE_MINE_CART_SWING",
    "STATE_CONVERSATION_LISTEN",
    "STATE_CONVERSATION_TALK",
    "STATE_CINEMATIC",
    "STATE_ROPE_CLIMB",
    "STATE_BLOCKED",
    "STATE_PUSH_BLOCK",
    "STATE_SLIDING",
    "STATE_LAUNCHING",
    "STATE_HOISTING",
    "STATE_USE",
    "STATE_FIDGET",
    "STATE_DEATH_WATER",
};

const char* wemble::GetStateName(s32 State)
{
    // Checked before indexing because the history dump passes stored numbers straight in; a bad
    // one prints as a marker instead of reading outside the table.
    if (State < 0 || State >= STATE_COUNT)
        return "!!!UNKNOWN!!!";
    return s_StateNames[State];
}

// Which handlers each state has (enter, advance, exit). DEATH_WATER leaves
// through DEATH_FALL's exit.
const wemble::state_handlers& wemble::GetStateHandlers(s32 State)
{
    // A null entry means the state has nothing to do at that point; State_Update tests each
    // pointer before it calls it.
    constexpr state_fn O = nullptr;
    // Indexed by state number, so a new state needs its row at the same place as its constant. The
    // trailing names are only remarks and the compiler does not check them.
    static const state_handlers s_Table[STATE_COUNT] = {
        {O, O, O},                                                                          // NULL
        {&wemble::Idle_Enter, &wemble::Idle_Advance, &wemble::Idle_Exit},                   // IDLE
        {&wemble::Fly_Enter, &wemble::Fly_Advance, O},                                      // FLY
        {&wemble::Run_Enter, &wemble::Run_Advance, &wemble::Run_Exit},                      // RUN
        {&wemble::Sneak_Enter, &wemble::Sneak_Advance, O},                                  // SNEAK
        {&wemble::Jump_Enter, &wemble::Jump_Advance, &wemble::Jump_Exit},                   // JUMP
        {&wemble::Fall_Enter, &wemble::Fall_Advance, &wemble::Fall_Exit},                   // FALL
        {&wemble::Land_Enter, &wemble::Land_Advance, O},                                    // LAND
        {&wemble::CrouchSlide_Enter, &wemble::CrouchSlide_Advance, O},                      // CROUCH_SLIDE
        {&wemble::ClimbWall_Enter, &wemble::ClimbWall_Advance, &wemble::ClimbWall_Exit},    // CLIMB_WALL
        {&wemble::WallPullup_Enter, &wemble::WallPullup_Advance, &wemble::WallPullup_Exit}, // WALL_PULLUP
        {&wemble::EdgeMount_Enter, &wemble::EdgeMount_Advance, &wemble::EdgeMount_Exit},    // EDGE_MOUNT
        {&wemble::EdgeGrab_Enter, &wemble::EdgeGrab_Advance, &wemble::EdgeGrab_Exit},       // EDGE_GRAB
        {&wemble::EdgePullup_Enter, &wemble::EdgePullup_Advance, &wemble::EdgePullup_Exit}, // EDGE_PULLUP
        {&wemble::EdgeDropOff_Enter, &wemble::EdgeDropOff_Advance, O},                      // EDGE_DROP_OFF
        {&wemble::PoleJump_Enter, &wemble::PoleJump_Advance, &wemble::PoleJump_Exit},       // POLEJUMP
        {&wemble::ChainAttack_Enter, &wemble::ChainAttack_Advance, &wemble::ChainAttack_Exit}, // CHAIN_ATTACK
        {&wemble::TargStance_Enter, &wemble::TargIdle_Advance, O},                          // TARG_IDLE
        {&wemble::TargStance_Enter, &wemble::TargRun_Advance, O},                           // TARG_RUN
        {&wemble::TargJump_Enter, &wemble::TargJump_Advance, O},                            // TARG_JUMP
        {&wemble::StoneAttack_Enter, &wemble::StoneAttack_Advance, &wemble::StoneAttack_Exit}, // STONE_ATTACK
        {&wemble::FirstPerson_Enter, &wemble::FirstPerson_Advance, &wemble::FirstPerson_Exit}, // FIRST_PERSON_LOOK
        {&wemble::StrafeAttack_Enter, &wemble::StrafeAttack_Advance, O},                    // TARG_STRAFEATTACK
        {&wemble::InAirAttack_Enter, &wemble::InAirAttack_Advance, &wemble::InAirAttack_Exit}, // FORWARD_INAIR_ATTACK
        {&wemble::BackwardBlock_Enter, &wemble::BackwardBlock_Advance, O},                  // BACKWARD_BLOCK
        {&wemble::CombatKnockback_Enter, &wemble::CombatKnockback_Advance, O},              // KNOCKBACK
        {&wemble::Death_Enter, &wemble::Death_Advance, &wemble::Death_Exit},                // DEATH
        {&wemble::DeathFall_Enter, &wemble::DeathFall_Advance, &wemble::DeathFall_Exit},    // DEATH_FALL
        {&wemble::ClimbLadder_Enter, &wemble::ClimbLadder_Advance, &wemble::ClimbLadder_Exit}, // CLIMB_LADDER
        {&wemble::LadderPullup_Enter, &wemble::LadderPullup_Advance, &wemble::LadderPullup_Exit}, // LADDER_PULLUP
        {&wemble::CartRide_Enter, &wemble::CartRide_Advance, &wemble::CartRide_Exit},       // MINE_CART_RIDE
        {&wemble::CartSwing_Enter, &wemble::CartSwing_Advance, &wemble::CartSwing_Exit},    // MINE_CART_SWING
        {&wemble::Listen_Enter, O, O},                                                      // CONVERSATION_LISTEN
        {&wemble::Talk_Enter, O, &wemble::Talk_Exit},                                       // CONVERSATION_TALK
        {&wemble::Cinematic_Enter, &wemble::Cinematic_Advance, O},                          // CINEMATIC
        {&wemble::RopeClimb_Enter, &wemble::RopeClimb_Advance, &wemble::RopeClimb_Exit},    // ROPE_CLIMB
        {&wemble::Blocked_Enter, &wemble::Blocked_Advance, O},                              // BLOCKED
        {&wemble::PushBlock_Enter, &wemble::PushBlock_Advance, &wemble::PushBlock_Exit},    // PUSH_BLOCK
        {&wemble::Sliding_Enter, &wemble::Sliding_Advance, O},                              // SLIDING
        {&wemble::Launching_Enter, &wemble::Launching_Advance, O},                          // LAUNCHING
        {&wemble::Hoist_Enter, &wemble::Hoist_Advance, &wemble::Hoist_Exit},                // HOISTING
        {&wemble::Use_Enter, &wemble::Use_Advance, O},                                      // USE
        {&wemble::Fidget_Enter, &wemble::Fidget_Advance, &wemble::Fidget_Exit},             // FIDGET
        {&wemble::DeathWater_Enter, &wemble::DeathWater_Advance, &wemble::DeathFall_Exit},  // DEATH_WATER
    };
    // An out-of-range state gets a row of nulls, so callers can read Enter, Advance or Exit from
    // the result without a check of their own.
    static const state_handlers s_None = {O, O, O};
    if (State < 0 || State >= STATE_COUNT)
        return s_None;
    return s_Table[State];
}

const wemble::state_handlers& wemble::Handlers(s32 State) const
{
    // With m_bNeutralStates set no handler runs, yet State_Update still changes states, records
    // history, resets the move scales and counts state time.
    static const state_handlers s_Neutral = {nullptr, nullptr, nullptr};
    return m_bNeutralStates ? s_Neutral : GetStateHandlers(State);
}

// Nothing is entered or left here, so a handler may call it halfway through its work. If several
// requests come before State_Update looks, the last one wins. The file pointer is kept, not the
// text, and moves on into the history, so it must stay valid that long.
void wemble::State_ChangeTo(s32 State, const char* pFile, s32 Line)
{
    m_NextState = State;
    m_NextStateFile = pFile;
    m_NextStateLine = Line;
    // A plain request cancels a pending re-entry, so asking for the current state does nothing by
    // itself. Code that wants to restart the state has to set the flag after this call.
    m_bReenterState = 0;
}

void wemble::State_Update()
{
    // 1. Mark the most recent history entry as seen by an earlier step.
    m_OldStateLines[0] = -std::abs(m_OldStateLines[0]);

    // Counts passes, not changes: with a budget of 4, the fourth pass that still ends with an open
    // request falls through to the loop breaker.
    s32 Budget = WEMBLE_STATE_PASSES;
    for (;;)
    {
        if (m_NextState != m_CurrentState || m_bReenterState)
        {
            // Exit runs while m_CurrentState is still the state being left and m_NextState already
            // names the one to come. If Exit makes a request itself, that one is entered instead,
            // because m_NextState is read only further down.
            if (state_fn Exit = Handlers(m_CurrentState).Exit)
                (this->*Exit)();
            ValidateMotion();

            // Copies from the old end towards the new one; the other direction would spread entry
            // 0 over the whole history. The oldest entry drops out.
            for (s32 i = WEMBLE_STATE_HISTORY - 1; i > 0; i--)
            {
                m_OldStates[i] = m_OldStates[i - 1];
                m_OldStateFiles[i] = m_OldStateFiles[i - 1];
                m_OldStateLines[i] = m_OldStateLines[i - 1];
            }
            // The entry holds the state being left and the place that had requested it, not the
            // place that ended it.
            m_OldStates[0] = m_CurrentState;
            m_OldStateFiles[0] = m_CurrentStateFile;
            m_OldStateLines[0] = m_CurrentStateLine;

            m_CurrentState = m_NextState;
            m_CurrentStateFile = m_NextStateFile;
            m_CurrentStateLine = m_NextStateLine;

            // Defaults go in before Enter so that Enter can set its own values, and no state
            // inherits the scales of the one before.
            m_fMoveSpeedScale = m_fMoveScaleXZ = m_fMoveScaleY = 1.0f;
            // High enough to turn at once: at 1/60 s it allows about 1667 radians a step in
            // TurnTowardsFacing.
            m_fTurnSpeed = 100000.0f;

            if (state_fn Enter = Handlers(m_CurrentState).Enter)
                (this->*Enter)();
            ValidateMotion();
            // Cleared after Enter, so Enter still reads the old state's time and whatever it
            // writes there is lost.
            m_fStateTime = 0.0f;
            // Also drops a re-entry asked for by Enter. One asked for by Advance survives and, if
            // the state is otherwise settled, happens in the next step.
            m_bReenterState = 0;
        }

        // Added in each pass, so a state entered late in the step still advances by a full step
        // and its first Advance sees one delta, not zero.
        m_fStateTime += m_fDeltaTime;
        if (state_fn Advance = Handlers(m_CurrentState).Advance)
            (this->*Advance)();
        // Runs before the settled test, so a change requested by the hook is also handled within
        // this step.
        if (m_pAdvanceHook)
            m_pAdvanceHook(this);
        ValidateMotion();

        if (m_NextState == m_CurrentState)
            return;
        if (--Budget > 0)
            continue;

        // The requests do not settle: show who asked, start again from a safe place.
        q_DebugMsg("wemble::State_Update: %d state changes in one step; history follows\n", WEMBLE_STATE_PASSES);
        // Dumped before the player is sent back, so the list ends with the changes that led here.
        // The current state and the request still open are not in it.
        State_DumpHistory();
        m_LoopBreaks++;
        ReturnToSafePoint();
        wembleinput_Clear(m_Input);
        Budget = WEMBLE_STATE_PASSES;
    }
}

void wemble::State_DumpHistory()
{
    // Newest entry first.
    for (s32 i = 0; i < WEMBLE_STATE_HISTORY; i++)
    {
        // The sign is a mark, not part of the number: negative means the entry was the newest when
        // a later step began, so a star shows the last change of an earlier step.
        const s32 Line = m_OldStateLines[i];
        const char* pFile = m_OldStateFiles[i] ? m_OldStateFiles[i] : "NOT AVAILABLE";
        // Names are cut to 16 characters: both conversation states print as STATE_CONVERSATI and
        // can be told apart only by file and line.
        q_DebugMsg("%c [%16.16s] (%4d) <%s>\n", Line < 0 ? '*' : ' ', GetStateName(m_OldStates[i]), std::abs(Line),
                   pFile);
    }
}
