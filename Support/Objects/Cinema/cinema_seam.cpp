// Stand-in until cinematics and conversations land: no queue, no
// conversations. The start requests go to the observer a test installs;
// conversation level blocks are stepped over (header and first record).
#include "Support/Objects/Cinema/Cinema.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"

ConversationMgr g_ConversationMgr;

static cinema_start_fn s_CinemaStartObserver = nullptr;

void cinema_SetStartObserver(cinema_start_fn Fn) { s_CinemaStartObserver = Fn; }

void cinema::ClearQueue() {}
void cinema::SkipActiveCinema(qbool) {}

void cinema::RequestStart(object* pCinema)
{
    if (s_CinemaStartObserver)
        s_CinemaStartObserver(pCinema);
}

void ConversationMgr::Clear() {}
void ConversationMgr::OnAdvanceLogic(f32) {}

void ConversationMgr::OnImport(bin_in& In)
{
    if (In.ReadHeader())
        In.ReadFields();
}

qbool ConversationMgr::SetProperty(const char*, const prop_query&) { return FALSE; }
qbool ConversationMgr::GetProperty(prop_query*, const char*) { return FALSE; }
