// The player's logic state machine: requests, the once-per-step update with
// its pass budget and loop breaker, the change history and its dump, the
// state names and the handler table.
#include "Support/Objects/Wemble/WembleObject.h"

#include "q_debug.h"

#include <cmath>
#include <cstdlib>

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
    if (State < 0 || State >= STATE_COUNT)
        return "!!!UNKNOWN!!!";
    return s_StateNames[State];
}

// Which handlers each state has (E enter, A advance, X exit). The behaviours
// of the states come with the movement, combat and climbing code; until then
// every present handler is neutral. DEATH_WATER leaves through DEATH_FALL's
// exit; TARG_IDLE and TARG_RUN share one enter.
const wemble::state_handlers& wemble::GetStateHandlers(s32 State)
{
    constexpr state_fn N = &wemble::State_None;
    constexpr state_fn O = nullptr;
    static const state_handlers s_Table[STATE_COUNT] = {
        {O, O, O}, // NULL
        {N, N, N}, // IDLE
        {N, N, O}, // FLY
        {N, N, N}, // RUN
        {N, N, O}, // SNEAK
        {N, N, N}, // JUMP
        {N, N, N}, // FALL
        {N, N, O}, // LAND
        {N, N, O}, // CROUCH_SLIDE
        {N, N, N}, // CLIMB_WALL
        {N, N, N}, // WALL_PULLUP
        {N, N, N}, // EDGE_MOUNT
        {N, N, N}, // EDGE_GRAB
        {N, N, N}, // EDGE_PULLUP
        {N, N, O}, // EDGE_DROP_OFF
        {N, N, N}, // POLEJUMP
        {N, N, N}, // CHAIN_ATTACK
        {N, N, O}, // TARG_IDLE
        {N, N, O}, // TARG_RUN
        {N, N, O}, // TARG_JUMP
        {N, N, N}, // STONE_ATTACK
        {N, N, N}, // FIRST_PERSON_LOOK
        {N, N, O}, // TARG_STRAFEATTACK
        {N, N, N}, // FORWARD_INAIR_ATTACK
        {N, N, O}, // BACKWARD_BLOCK
        {N, N, O}, // KNOCKBACK
        {N, N, N}, // DEATH
        {N, N, &wemble::DeathFall_Exit}, // DEATH_FALL
        {N, N, N}, // CLIMB_LADDER
        {N, N, N}, // LADDER_PULLUP
        {N, N, N}, // MINE_CART_RIDE
        {N, N, N}, // MINE_CART_SWING
        {N, O, O}, // CONVERSATION_LISTEN
        {N, O, N}, // CONVERSATION_TALK
        {N, N, O}, // CINEMATIC
        {N, N, N}, // ROPE_CLIMB
        {N, N, O}, // BLOCKED
        {N, N, N}, // PUSH_BLOCK
        {N, N, O}, // SLIDING
        {N, N, O}, // LAUNCHING
        {N, N, N}, // HOISTING
        {N, N, O}, // USE
        {N, N, N}, // FIDGET
        {N, N, &wemble::DeathFall_Exit}, // DEATH_WATER
    };
    static const state_handlers s_None = {O, O, O};
    if (State < 0 || State >= STATE_COUNT)
        return s_None;
    return s_Table[State];
}

void wemble::State_ChangeTo(s32 State, const char* pFile, s32 Line)
{
    m_NextState = State;
    m_NextStateFile = pFile;
    m_NextStateLine = Line;
    m_bReenterState = 0;
}

void wemble::ValidateMotion()
{
    // Keep the motion vectors finite and within the speed limits.
    auto Limit = [](vector3& v, f32 Max) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        {
            v = vector3(0.0f, 0.0f, 0.0f);
            return;
        }
        f32 L = v.Length();
        if (L > Max)
            v *= Max / L;
    };
    const f32 Max = m_pTuning ? m_pTuning->m_fMaxSpeedDefault * 4.0f : 4800.0f;
    Limit(m_vVelocity, Max);
    Limit(m_vMoveVelocity, Max);
    Limit(m_vStateVelocity, Max);
    Limit(m_vImpulse, Max);
}

void wemble::State_Update()
{
    // 1. Mark the most recent history entry as seen by an earlier step.
    m_OldStateLines[0] = -std::abs(m_OldStateLines[0]);

    s32 Budget = WEMBLE_STATE_PASSES;
    for (;;)
    {
        if (m_NextState != m_CurrentState || m_bReenterState)
        {
            if (state_fn Exit = GetStateHandlers(m_CurrentState).Exit)
                (this->*Exit)();
            ValidateMotion();

            for (s32 i = WEMBLE_STATE_HISTORY - 1; i > 0; i--)
            {
                m_OldStates[i] = m_OldStates[i - 1];
                m_OldStateFiles[i] = m_OldStateFiles[i - 1];
                m_OldStateLines[i] = m_OldStateLines[i - 1];
            }
            m_OldStates[0] = m_CurrentState;
            m_OldStateFiles[0] = m_CurrentStateFile;
            m_OldStateLines[0] = m_CurrentStateLine;

            m_CurrentState = m_NextState;
            m_CurrentStateFile = m_NextStateFile;
            m_CurrentStateLine = m_NextStateLine;

            m_fMoveSpeedScale = m_fMoveScaleXZ = m_fMoveScaleY = 1.0f;
            m_fTurnSpeed = 100000.0f;

            if (state_fn Enter = GetStateHandlers(m_CurrentState).Enter)
                (this->*Enter)();
            ValidateMotion();
            m_fStateTime = 0.0f;
            m_bReenterState = 0;
        }

        m_fStateTime += m_fDeltaTime;
        if (state_fn Advance = GetStateHandlers(m_CurrentState).Advance)
            (this->*Advance)();
        if (m_pAdvanceHook)
            m_pAdvanceHook(this);
        ValidateMotion();

        if (m_NextState == m_CurrentState)
            return;
        if (--Budget > 0)
            continue;

        // The requests do not settle: show who asked, start again from a safe place.
        q_DebugMsg("wemble::State_Update: %d state changes in one step; history follows\n", WEMBLE_STATE_PASSES);
        State_DumpHistory();
        m_LoopBreaks++;
        ReturnToSafePoint();
        wembleinput_Clear(m_Input);
        Budget = WEMBLE_STATE_PASSES;
    }
}

void wemble::State_DumpHistory()
{
    for (s32 i = 0; i < WEMBLE_STATE_HISTORY; i++)
    {
        const s32 Line = m_OldStateLines[i];
        const char* pFile = m_OldStateFiles[i] ? m_OldStateFiles[i] : "NOT AVAILABLE";
        q_DebugMsg("%c [%16.16s] (%4d) <%s>\n", Line < 0 ? '*' : ' ', GetStateName(m_OldStates[i]), std::abs(Line),
                   pFile);
    }
}
