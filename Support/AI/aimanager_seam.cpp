// Stand-in until the AI manager lands: there are no links to evaluate. Its
// level block is stepped over (header and first record, no trigger, action or
// link blocks are read), it has no properties, and events go to the observer
// a test installs, if any.
#include "Support/AI/AIManager.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"

AIManager g_AIManager;

static aimanager_event_fn s_AIManagerEventObserver = nullptr;

void aimanager_SetEventObserver(aimanager_event_fn Fn) { s_AIManagerEventObserver = Fn; }

void AIManager::Clear() {}
void AIManager::OnAdvanceLogic(f32) {}

void AIManager::OnImport(bin_in& In)
{
    if (In.ReadHeader())
        In.ReadFields();
}

void AIManager::EnumerateProperties(prop_enum&) {}
qbool AIManager::SetProperty(const char*, const prop_query&) { return FALSE; }
qbool AIManager::GetProperty(prop_query*, const char*) { return FALSE; }
void AIManager::Reset() {}

qbool AIManager::SendEvent(obj_message* pMessage)
{
    return s_AIManagerEventObserver ? s_AIManagerEventObserver(pMessage) : FALSE;
}
