// The cinema queue, the active cinema and the queries on it; the start
// requests handed to the cinema's behaviour when it is installed.
#include "Support/ObjectCore/Cinema/Cinema.h"

#include "Quendle/Auxiliary/Parsing/ValueRange.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_debug.h"
#include "q_plus.h"

// Keeps which cinema is active and which wait, and answers questions about them from a GUID. The
// one-line flag queries go through cinq_Flags, which locks the object, checks its type and reads
// its flag word through the installed hooks. Skips and starts reach the cinema through the same
// hooks, and the observer sees a start before the hooks do. The code here reads g_ActiveCinema but
// does not set it.
std::vector<guid> g_CinemaQueue;
guid g_ActiveCinema = 0;
qbool g_CinemaPlayerStopRequest = FALSE;

namespace
{
const cinema_class_hooks* s_pCinemaClass = nullptr;
cinema_start_fn s_CinemaStartObserver = nullptr;

// A live object of the cinema type while the behaviour is installed.
object* cinq_Lock(guid Cinema)
{
    // A non-null result therefore also proves that the hooks are installed, so callers use
    // s_pCinemaClass without testing it again.
    if (!s_pCinemaClass || !Cinema)
        return nullptr;
    object* p = g_ObjMgr.LockObject(Cinema);
    return p && p->GetType() == CINEMA_TYPE ? p : nullptr;
}
u32 cinq_Flags(guid Cinema)
{
    object* p = cinq_Lock(Cinema);
    // No flags for a missing object or another type makes every query built on this answer FALSE.
    return p ? s_pCinemaClass->GetFlags(p) : 0;
}
qbool cinq_ActiveHas(u32 Bits) { return (cinq_Flags(g_ActiveCinema) & Bits) ? TRUE : FALSE; }
} // namespace

f32 cinema_HoldSeconds(f32 Value, f32 Lo, f32 Hi, const char* pScope, const char* pOwner, const char* pKey)
{
    // A NaN fails both comparisons here and the one below, so it is held to Hi. With 0 to 600, 700
    // gives 600 and -5 gives 0.
    if (Value >= Lo && Value <= Hi)
        return Value;
    const f32 Held = Value < Lo ? Lo : Hi;
    q_DebugMsg("%s: %s: %s %s is out of range, held to %s\n", pScope, pOwner, pKey, parse_Float(Value).Text,
               parse_Float(Held).Text);
    return Held;
}

void cinema::CheckParticipants(s32 (*ObjectType)(guid))
{
    // A null ObjectType ends the loop before its first pass. The list is only reported on, not
    // changed.
    for (size_t i = 0; ObjectType && i < m_Participants.size(); i++)
    {
        const guid G = m_Participants[i];
        if (G != 0 && ObjectType(G) < 0)
            q_DebugMsg("cinema::OnImport: \"%s\": participant %d names object %08X_%08X, which the level lacks: it "
                       "is passed over\n",
                       q_printable(GetName()).Get(), static_cast<s32>(i), guid_Hi(G), guid_Lo(G));
    }
}

// Only the pointer is kept, so the hooks must outlive their use; null uninstalls them.
void cinema_InstallClass(const cinema_class_hooks* pHooks) { s_pCinemaClass = pHooks; }
qbool cinema_IsClassInstalled() { return s_pCinemaClass ? TRUE : FALSE; }
void cinema_SetStartObserver(cinema_start_fn Fn) { s_CinemaStartObserver = Fn; }

qbool cinema::CanSkipFlags(u32 Flags)
{
    // The default flags alone (Skippable and Letterbox) give FALSE, since neither Cinematic nor
    // DisableControl is set.
    return (Flags & CINEMA_LETTERBOX) && (Flags & CINEMA_SKIPPABLE) && (Flags & (CINEMA_CINEMATIC | CINEMA_DISABLE_CONTROL))
               ? TRUE
               : FALSE;
}

qbool cinema::IsCinemaRunning() { return g_ActiveCinema != 0 || !g_CinemaQueue.empty() ? TRUE : FALSE; }
guid cinema::GetActiveCinema() { return g_ActiveCinema; }
qbool cinema::IsActiveCinematic() { return cinq_ActiveHas(CINEMA_CINEMATIC); }
qbool cinema::BlocksPlayerControl() { return cinq_ActiveHas(CINEMA_CINEMATIC | CINEMA_DISABLE_CONTROL); }
qbool cinema::IsActiveSubtitleInBox() { return cinq_ActiveHas(CINEMA_SUBTITLE_IN_BOX); }
qbool cinema::IsActiveBypassQueue() { return cinq_ActiveHas(CINEMA_BYPASS_QUEUE); }
qbool cinema::IsActiveLowPriority() { return cinq_ActiveHas(CINEMA_LOW_PRIORITY); }
qbool cinema::CanSkipActiveCinema() { return cinq_Lock(g_ActiveCinema) && CanSkipFlags(cinq_Flags(g_ActiveCinema)); }
qbool cinema::IsCinematic(guid Cinema) { return (cinq_Flags(Cinema) & CINEMA_CINEMATIC) ? TRUE : FALSE; }
qbool cinema::HasFinished(guid Cinema) { return (cinq_Flags(Cinema) & CINEMA_FINISHED) ? TRUE : FALSE; }

qbool cinema::CanStart(guid Cinema)
{
    object* p = Cinema ? g_ObjMgr.LockObject(Cinema) : nullptr;
    if (!p || p->GetType() != CINEMA_TYPE)
        return FALSE;
    if (!s_pCinemaClass)
        return TRUE; // a stand-in object of the type: nothing has finished
    const u32 Flags = s_pCinemaClass->GetFlags(p);
    // Finished alone gives FALSE; Finished with Repeatable gives TRUE.
    return !(Flags & CINEMA_FINISHED) || (Flags & CINEMA_REPEATABLE) ? TRUE : FALSE;
}

void cinema::ClearQueue()
{
    g_CinemaQueue.clear();
    // clear() keeps the capacity; this asks for the memory back as well.
    g_CinemaQueue.shrink_to_fit();
}

void cinema::SkipActiveCinema(qbool bEndEffects)
{
    if (!IsCinemaRunning())
        return;
    // With cinemas queued but none active the lock is null and nothing is skipped. The hook takes
    // bQuiet, the inverse of bEndEffects.
    if (object* p = cinq_Lock(g_ActiveCinema))
        s_pCinemaClass->Skip(p, bEndEffects ? FALSE : TRUE);
}

qbool cinema::IsPlayerStopRequested() { return g_CinemaPlayerStopRequest; }
void cinema::ClearPlayerStopRequest() { g_CinemaPlayerStopRequest = FALSE; }

void cinema::RequestStart(object* pCinema)
{
    // Called before the checks below, so the observer can receive null or an object of another
    // type.
    if (s_CinemaStartObserver)
        s_CinemaStartObserver(pCinema);
    if (pCinema && s_pCinemaClass && pCinema->GetType() == CINEMA_TYPE)
        s_pCinemaClass->RequestStart(pCinema);
}

void cinema::Start(object* pCinema)
{
    if (s_CinemaStartObserver)
        s_CinemaStartObserver(pCinema);
    if (pCinema && s_pCinemaClass && pCinema->GetType() == CINEMA_TYPE)
        s_pCinemaClass->Start(pCinema);
}
