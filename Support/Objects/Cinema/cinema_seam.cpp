// Stand-in until cinematics, events and conversations land: no queue, no
// events, no conversations; every call does nothing.
#include "Support/Objects/Cinema/Cinema.h"

event_mgr g_EventMgr;
ConversationMgr g_ConversationMgr;

void cinema::ClearQueue() {}
void cinema::SkipActiveCinema(qbool) {}
void event_mgr::Init() {}
void event_mgr::Kill() {}
void event_mgr::OnAdvanceLogic(f32) {}
void ConversationMgr::Clear() {}
void ConversationMgr::OnAdvanceLogic(f32) {}
