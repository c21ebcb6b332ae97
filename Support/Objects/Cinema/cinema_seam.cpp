// Stand-in until cinematics and conversations land: no queue, no
// conversations. The start requests (RequestStart, Start) go to the observer
// a test installs; conversation level blocks are stepped over (header and
// first record).
#include "Support/Objects/Cinema/Cinema.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/ObjectMgr/ObjectMgr.h"

ConversationMgr g_ConversationMgr;

static cinema_start_fn s_CinemaStartObserver = nullptr;
static constexpr s32 CINEMA_SEAM_TYPE = 17; // the cinema object type

void cinema_SetStartObserver(cinema_start_fn Fn) { s_CinemaStartObserver = Fn; }

void cinema::ClearQueue() {}
void cinema::SkipActiveCinema(qbool) {}

void cinema::RequestStart(object* pCinema)
{
    if (s_CinemaStartObserver)
        s_CinemaStartObserver(pCinema);
}

void cinema::Start(object* pCinema)
{
    if (s_CinemaStartObserver)
        s_CinemaStartObserver(pCinema);
}

// Without cinemas nothing has finished: an object of the cinema type can start.
qbool cinema::CanStart(guid Cinema)
{
    object* p = Cinema ? g_ObjMgr.LockObjectEvenIfDeactivated(Cinema) : nullptr;
    return p && p->GetType() == CINEMA_SEAM_TYPE ? TRUE : FALSE;
}

void ConversationMgr::Clear() {}
void ConversationMgr::OnAdvanceLogic(f32) {}

void ConversationMgr::OnImport(bin_in& In)
{
    if (In.ReadHeader())
        In.ReadFields();
}

// No conversations yet: the list is "NONE" alone.
const qarray<qstring>& ConversationMgr::GetConversationNameList()
{
    static qarray<qstring> s_Names;
    s_Names.Clear();
    s_Names.Append(qstring("NONE"));
    return s_Names;
}

qbool ConversationMgr::SetProperty(const char*, const prop_query&) { return FALSE; }
qbool ConversationMgr::GetProperty(prop_query*, const char*) { return FALSE; }
