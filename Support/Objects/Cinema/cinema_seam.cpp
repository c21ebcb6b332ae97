// Stand-in until cinematics, events and conversations land: no queue, no
// events, no pain table, no conversations. The start requests and pain-entry
// requests go to the observers a test installs; conversation level blocks are
// stepped over (header and first record). Pain is real as far as it goes
// without the table: the pain events of the player's attack animations build
// their key from the player's skill level, and they, the pain volumes and
// the projectiles, finding no row, deal the table's default for a missing key.
#include "Support/Objects/Cinema/Cinema.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/Animation/AnimEvent.h"
#include "Support/ObjectMgr/ObjectMgr.h"
#include "q_plus.h"

#include <cstdio>
#include <cstring>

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

// The pain of a key the table does not hold: 5000 to the player and to
// NPCs, force 100, kind 0, no allies.
static void event_ApplyMissingKey(guid Source, const vector3& Centre, f32 Radius, u32 TypeMask, s32 Flag)
{
    vector3 At = Centre;
    g_ObjMgr.ApplyPain(Source, &At, Radius, 5000.0f, 5000.0f, 100, TypeMask, 0, Flag, 0);
}

void event_mgr::ApplyPainEntry(const char* pEntry, guid Source, const vector3& Centre, f32 Radius, u32 TypeMask,
                               s32 Flag)
{
    if (s_EventPainEntryObserver)
        s_EventPainEntryObserver(pEntry, Source, Centre, Radius, TypeMask, Flag);
    event_ApplyMissingKey(Source, Centre, Radius, TypeMask, Flag);
}

void event_mgr::GeneratePain(guid Shooter, s32 ProjectileType, const vector3* pPosition, f32 Radius, u32 TypeMask,
                             s32 Flag)
{
    if (s_EventGeneratePainObserver && pPosition)
        s_EventGeneratePainObserver(Shooter, ProjectileType, *pPosition, Radius, TypeMask, Flag);
    // A projectile's key finds no row either: its burst deals the default.
    if (pPosition)
        event_ApplyMissingKey(Shooter, *pPosition, Radius, TypeMask, Flag);
}

static const event_player_hooks* s_pEventPlayerHooks = nullptr;
void event_SetPlayerHooks(const event_player_hooks* pHooks) { s_pEventPlayerHooks = pHooks; }

// Pain of the player's attack animations: "WEMBLE_" + the attack as the hand
// allows it + "_" + the skill level; the radius is the event's float 0. With
// no pain table every key misses: 5000 damage, force 100, kind 0.
void event_mgr::HandlePainEvent(const anim_event& Event, const vector3& Position, guid Owner)
{
    const event_player_hooks* H = s_pEventPlayerHooks;
    if (!H || !H->IsPlayer || !H->IsPlayer(Owner))
        return;
    const char* pAttack = Event.GetStringCount() > 0 ? Event.GetString(0) : "";
    f32 Radius = Event.GetFloatCount() > 0 ? Event.GetFloat(0) : 0.0f;
    f32 Factor = 1.0f;
    const f32 Level = H->GetAttackLevel ? H->GetAttackLevel(pAttack, &Factor) : -1.0f;
    Radius *= Factor;
    const s32 Weapon = H->GetWeaponInHand ? H->GetWeaponInHand() : 0;
    char Key[64] = "WEMBLE_";
    auto Append = [&Key](const char* pText) {
        q_strncat(Key, pText, static_cast<s32>(sizeof(Key) - std::strlen(Key) - 1));
    };
    if (Weapon == 1)
    {
        if (q_stricmp(pAttack, "GLINDER_SWING") != 0 && q_stricmp(pAttack, "GLINDER_JUMP") != 0)
            return;
        Append(pAttack);
    }
    else if (Weapon == 2)
        Append(q_stricmp(pAttack, "GLINDER_SWING") == 0 ? "STAFF_SWING" : pAttack);
    if (Level > 0.0f)
    {
        char Tail[16];
        std::snprintf(Tail, sizeof(Tail), "_%d", static_cast<s32>(Level));
        Append(Tail);
    }
    for (char* c = Key; *c; c++)
        *c = *c == ' ' ? '_' : static_cast<char>(q_toupper(*c));
    if (s_EventPainEntryObserver)
        s_EventPainEntryObserver(Key, Owner, Position, Radius, 0xFFFFFFFFu, 0);
    event_ApplyMissingKey(Owner, Position, Radius, 0xFFFFFFFFu, 0);
}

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
