// Stand-in until cinematics, events and conversations land: no queue, no
// events, no pain table, no conversations. The start requests and pain-entry
// requests go to the observers a test installs; conversation level blocks are
// stepped over (header and first record).
#include "Support/Objects/Cinema/Cinema.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"

event_mgr g_EventMgr;
ConversationMgr g_ConversationMgr;

static cinema_start_fn s_CinemaStartObserver = nullptr;
static event_pain_entry_fn s_EventPainEntryObserver = nullptr;
static event_generate_pain_fn s_EventGeneratePainObserver = nullptr;

void cinema_SetStartObserver(cinema_start_fn Fn) { s_CinemaStartObserver = Fn; }
void event_SetPainEntryObserver(event_pain_entry_fn Fn) { s_EventPainEntryObserver = Fn; }
void event_SetGeneratePainObserver(event_generate_pain_fn Fn) { s_EventGeneratePainObserver = Fn; }

void cinema::ClearQueue() {}
void cinema::SkipActiveCinema(qbool) {}

void cinema::RequestStart(object* pCinema)
{
    if (s_CinemaStartObserver)
        s_CinemaStartObserver(pCinema);
}

void event_mgr::Init() {}
void event_mgr::Kill() {}
void event_mgr::OnAdvanceLogic(f32) {}

void event_mgr::ApplyPainEntry(const char* pEntry, guid Source, const vector3& Centre, f32 Radius, u32 TypeMask,
                               s32 Flag)
{
    if (s_EventPainEntryObserver)
        s_EventPainEntryObserver(pEntry, Source, Centre, Radius, TypeMask, Flag);
}

void event_mgr::GeneratePain(guid Shooter, s32 ProjectileType, const vector3* pPosition, f32 Radius, u32 TypeMask,
                             s32 Flag)
{
    if (s_EventGeneratePainObserver && pPosition)
        s_EventGeneratePainObserver(Shooter, ProjectileType, *pPosition, Radius, TypeMask, Flag);
}

void event_mgr::HandlePainEvent(const anim_event&, const vector3&, guid) {}

const qarray<qstring>& event_mgr::GetPainEntryNames()
{
    static qarray<qstring> s_NoPainEntries;
    return s_NoPainEntries;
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
