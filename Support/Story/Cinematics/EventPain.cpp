// The event manager's pain table and the three roads into it: the "Pain"
// events of attack animations, projectiles and pain volumes.
//
// "PainTable.Info" (folder "AI") is a typed text property file. Only sections
// named "PainTable" (any letter case) are read, each record with sixteen
// fields: "CreatureEvent:s", "DamageToWemble:d", "DamageToNPC:d",
// "PoisonDamage:d", "PoisonTicks:d", "PoisonPct:d", the flag columns
// "Knockback:d", "BreakShields:d", "Webbed:d", "Freeze:d", "Fire:d",
// "Glinder:d", "Stick:d", "AudioSource:s", "Type:s" and "DamageAllies:d". A
// flag is the lowest bit of its column. The key is CreatureEvent upper-cased
// with its blanks as "_"; a later row of a key replaces the earlier one in the
// lookup (with a line), and every row's key goes into the name list after
// "none". A record that lacks a field is skipped with one line naming the
// file and the field; the three damage columns are held within
// 0..EVENT_PAIN_MAX_DAMAGE, with a line naming the file, the row and the key.
#include "Support/Story/Cinematics/EventMgr.h"

#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Quendle/Auxiliary/Parsing/ValueRange.h"
#include "Support/Base/Animation/AnimEvent.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Characters/Character/Character.h"
#include "Support/Characters/Wemble/WembleObject.h"
#include "Support/NPC/NPCObject/NPCObject.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_debug.h"
#include "q_fnv.h"
#include "q_plus.h"
#include "q_random.h"
#include "Support/ObjectCore/ObjectMgr/ObjectTypes.h"

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

namespace
{
constexpr s32 EVPAIN_KIND_GLINDER = 1;
constexpr s32 EVPAIN_KIND_STICK = 2;
constexpr s32 EVPAIN_KIND_STONE = 3;
constexpr s32 EVPAIN_KIND_GLINDER_CHARGED = 4;
constexpr s32 EVPAIN_KIND_STICK_CHARGED = 5;
constexpr s32 EVPAIN_KIND_WEBBED = 10;
constexpr s32 EVPAIN_KIND_POISON = 15;
constexpr s32 EVPAIN_KIND_FREEZE = 18;
constexpr s32 EVPAIN_KIND_FIRE = 19;
constexpr s32 EVPAIN_PROJECTILE_TYPES = 29;

// The projectile type names the pain keys are made of, by projectile type.
const char* const s_EvPainProjectileNames[EVPAIN_PROJECTILE_TYPES] = {
    "Bag",         "Rocks",        "Arrow",     "FlameArrow",
    "Pain",        "Poison",       "Shock",     "Magic",
    "Breath",      "Dart",         "Web",       "Rocks",
    "Breath",      "Stomp",        "FallingRock", "Slap",
    "FallingStalactite", "Spit",   "Spit",      "Spit",
    "Spit",        "CatapultBarrel", "Shock",   "PROJECTILE_WEMBLE_STAFF_JUMP_AE",
    "PROJECTILE_WEMBLE_GLINDER_JUMP_AE", "Rocks", "Rocks", "Rocks",
    "Rocks",
};

// The sixteen fields of a row, in the order the file declares them.
struct evpain_field
{
    const char* pName;
    bool bString;
};
const evpain_field s_EvPainFields[] = {
    {"CreatureEvent", true}, {"DamageToWemble", false}, {"DamageToNPC", false}, {"PoisonDamage", false},
    {"PoisonTicks", false},  {"PoisonPct", false},      {"Knockback", false},   {"BreakShields", false},
    {"Webbed", false},       {"Freeze", false},         {"Fire", false},        {"Glinder", false},
    {"Stick", false},        {"AudioSource", true},     {"Type", true},        {"DamageAllies", false},
};

void evpain_Upper(std::string& s)
{
    for (char& c : s)
        c = static_cast<char>(q_toupper(c));
}

void evpain_Blanks(std::string& s)
{
    for (char& c : s)
        if (c == ' ')
            c = '_';
}

void evpain_Blanks(char* p)
{
    for (; *p; p++)
        if (*p == ' ')
            *p = '_';
}

wemble* evpain_Player(object* pObject)
{
    return pObject && pObject->GetType() == WEMBLE_TYPE ? static_cast<wemble*>(pObject) : nullptr;
}

// An active character with that GUID, or null.
object* evpain_Character(guid Guid)
{
    object* p = Guid ? g_ObjMgr.LockObject(Guid) : nullptr;
    return p && p->IsActive() && p->IsCharacter() ? p : nullptr;
}
} // namespace

//------------------------------------------------------------------ loading

bool event_mgr::ReadPainTable(text_in& In, const char* pFileName)
{
    const char* pFile = pFileName ? pFileName : "PainTable.Info";
    m_PainNames.Append(qstring("none"));
    std::set<std::string> Keys; // of this file's rows so far
    while (In.ReadHeader())
    {
        if (q_stricmp(In.GetHeaderName(), "PainTable") != 0)
            continue;
        // A section that declares no fields would read records without end:
        // it has none of the row's fields, so nothing of it is taken.
        if (In.GetFieldCount() <= 0)
        {
            q_DebugMsg("event_mgr::Init: \"%s\" section \"%s\" declares no fields; skipped\n",
                       q_printable(pFile).Get(), In.GetHeaderName());
            continue;
        }
        for (s32 Record = 0; (In.GetHeaderCount() < 0 || Record < In.GetHeaderCount()) && Record < (1 << 20) &&
                             In.ReadFields();
             Record++)
        {
            char Texts[3][TEXTIN_MAX_STRING + 1] = {};
            s32 Values[16] = {};
            const char* pMissing = nullptr;
            s32 Text = 0;
            for (s32 f = 0; f < 16 && !pMissing; f++)
            {
                const evpain_field& F = s_EvPainFields[f];
                const bool bGot = F.bString ? In.GetString(F.pName, Texts[Text++], TEXTIN_MAX_STRING + 1)
                                          : In.GetS32(F.pName, Values[f]);
                if (!bGot)
                    pMissing = F.pName;
            }
            if (pMissing)
            {
                q_DebugMsg("event_mgr::Init: \"%s\" row %d lacks the field \"%s\"; skipped\n", q_printable(pFile).Get(),
                           Record, pMissing);
                continue;
            }
            pain_entry* pRow = new pain_entry;
            std::string Key = Texts[0];
            evpain_Upper(Key);
            evpain_Blanks(Key);
            qstring Row;
            Row.Format("row %d \"%s\"", Record, q_printable(Key.c_str()).Get());
            const parse_value_source Where = {"event_mgr::Init", pFile, Row.Get()};
            for (s32 f = 1; f <= 3; f++)
                parse_HoldS32(Where, s_EvPainFields[f].pName, Values[f], 0, EVENT_PAIN_MAX_DAMAGE);
            if (!Keys.insert(Key).second)
                parse_ValueNote(Where, "CreatureEvent repeats an earlier row's key; this row replaces it");
            evpain_Blanks(Texts[1]);
            evpain_Blanks(Texts[2]);
            pRow->CreatureEvent = qstring(Key.c_str());
            pRow->DamageToWemble = Values[1];
            pRow->DamageToNPC = Values[2];
            pRow->PoisonDamage = Values[3];
            pRow->PoisonTicks = Values[4];
            pRow->PoisonPct = Values[5];
            const u32 Bits[] = {PAIN_FLAG_KNOCKBACK, PAIN_FLAG_BREAK_SHIELDS, PAIN_FLAG_WEBBED, PAIN_FLAG_FREEZE,
                                PAIN_FLAG_FIRE,      PAIN_FLAG_GLINDER,       PAIN_FLAG_STICK};
            for (s32 b = 0; b < 7; b++)
                if (Values[6 + b] & 1)
                    pRow->flags |= Bits[b];
            if (Values[15] & 1)
                pRow->flags |= PAIN_FLAG_DAMAGE_ALLIES;
            pRow->AudioSource = qstring(Texts[1]);
            pRow->Type = qstring(Texts[2]);
            pRow->isProjectile = q_stristr(Texts[2], "PROJECTILE") ? TRUE : FALSE;
            m_PainRows.push_back(pRow);
            InsertPainRow(pRow);
            m_PainNames.Append(pRow->CreatureEvent);
        }
    }
    return In.GetErrorCount() == 0;
}

void event_mgr::Init()
{
    const qstring Path = g_RscMgr.MakePath("PainTable.Info", "AI");
    text_in In;
    if (In.OpenFile(Path.Get()))
    {
        ClearEventLists();
        ReadPainTable(In, Path.Get());
        In.CloseFile();
    }
    ComputeTypeHashes();
}

void event_mgr::ComputeTypeHashes()
{
    static const char* const s_Types[EVENT_TYPE_COUNT] = {
        "Pain",          "Attached Effect", "Unattached Effect", "Audio_Looped", "Contact Audio",
        "Audio_OneShot", "Projectile",      "Audio_Cinematic",   "Generic",
    };
    for (s32 i = 0; i < EVENT_TYPE_COUNT; i++)
        m_TypeHashes[i] = event_TypeHash(s_Types[i]);
}

void event_mgr::Kill()
{
    for (pain_entry* p : m_PainRows)
        delete p;
    m_PainRows.clear();
    m_PainSlots.clear();
    m_PainSlotsUsed = 0;
    m_PainNames = qarray<qstring>();
    m_MissingKeys.clear();
    ClearEventLists();
}

//------------------------------------------------------------------ applying a row

void event_mgr::InsertPainRow(const pain_entry* pRow)
{
    // Grow to keep the table at most half full, re-placing what it holds.
    if (2 * (m_PainSlotsUsed + 1) > static_cast<s32>(m_PainSlots.size()))
    {
        std::vector<pain_slot> Old;
        Old.swap(m_PainSlots);
        m_PainSlots.assign(Old.empty() ? 64 : 2 * Old.size(), pain_slot());
        m_PainSlotsUsed = 0;
        for (const pain_slot& S : Old)
            if (S.pRow)
                InsertPainRow(S.pRow);
    }
    const char* pKey = pRow->CreatureEvent.Get();
    const u64 Hash = q_Fnv1a64(pKey, std::strlen(pKey));
    const size_t Mask = m_PainSlots.size() - 1;
    for (size_t i = static_cast<size_t>(Hash) & Mask;; i = (i + 1) & Mask)
    {
        pain_slot& S = m_PainSlots[i];
        if (!S.pRow)
        {
            S = {Hash, pRow};
            m_PainSlotsUsed++;
            return;
        }
        // A later row of a key takes the earlier one's place.
        if (S.Hash == Hash && std::strcmp(S.pRow->CreatureEvent.Get(), pKey) == 0)
        {
            S.pRow = pRow;
            return;
        }
    }
}

const pain_entry* event_mgr::FindPainEntry(const char* pKey) const
{
    if (!pKey || m_PainSlots.empty())
        return nullptr;
    // The key goes into a name buffer: one of 64 characters or more names no row.
    char Key[EVENT_KEY_SIZE];
    u64 Hash = Q_FNV1A64_START;
    s32 n = 0;
    for (; pKey[n]; n++)
    {
        if (n == EVENT_KEY_SIZE - 1)
            return nullptr;
        Key[n] = static_cast<char>(q_toupper(pKey[n]));
        Hash = q_Fnv1a64Byte(Hash, static_cast<u8>(Key[n]));
    }
    Key[n] = 0;
    const size_t Mask = m_PainSlots.size() - 1;
    for (size_t i = static_cast<size_t>(Hash) & Mask;; i = (i + 1) & Mask)
    {
        const pain_slot& S = m_PainSlots[i];
        if (!S.pRow)
            return nullptr;
        if (S.Hash == Hash && std::strcmp(S.pRow->CreatureEvent.Get(), Key) == 0)
            return S.pRow;
    }
}

pain_values event_mgr::LookupPain(const char* pName, guid Source) const
{
    pain_values V;
    const pain_entry* p = FindPainEntry(pName);
    if (!p)
        return V;
    V.bFound = true;
    V.DamageToWemble = static_cast<f32>(p->DamageToWemble);
    V.DamageToNPC = static_cast<f32>(p->DamageToNPC);
    V.Force = (p->flags & PAIN_FLAG_KNOCKBACK) ? 500 : 100;
    V.Allies = (p->flags & PAIN_FLAG_DAMAGE_ALLIES) ? -1 : 0;
    const bool bShields = (p->flags & PAIN_FLAG_BREAK_SHIELDS) != 0;
    // The Glinder column counts as pain kind 1 and the Stick column as 2.
    if (p->flags & PAIN_FLAG_WEBBED)
        V.Kind = EVPAIN_KIND_WEBBED;
    else if (p->flags & PAIN_FLAG_GLINDER)
        V.Kind = bShields ? EVPAIN_KIND_GLINDER_CHARGED : EVPAIN_KIND_GLINDER;
    else if (p->flags & PAIN_FLAG_STICK)
        V.Kind = bShields ? EVPAIN_KIND_STICK_CHARGED : EVPAIN_KIND_STICK;
    else if (p->flags & PAIN_FLAG_FIRE)
        V.Kind = EVPAIN_KIND_FIRE;
    else if (p->flags & PAIN_FLAG_FREEZE)
        V.Kind = EVPAIN_KIND_FREEZE;
    else if (q_stricmp(p->Type.Get(), "Projectile") == 0 && Source && Source == GetPlayerGuid())
        V.Kind = EVPAIN_KIND_STONE;
    V.PoisonDamage = p->PoisonDamage;
    V.PoisonTicks = p->PoisonTicks;
    V.PoisonPct = p->PoisonPct;
    return V;
}

void event_mgr::ApplyVolumePain(const char* pName, guid Volume, vector3 Centre, f32 Radius, s32 SelectionMask,
                                s32 Extra)
{
    m_Stats.PainFromVolumes++;
    ApplyPainByName(pName, Volume, Centre, Radius, SelectionMask, Extra);
}

qbool event_mgr::ApplyPainByName(const char* pName, guid Source, vector3 Centre, f32 Radius, s32 SelectionMask,
                                 s32 Extra)
{
    const pain_values V = LookupPain(pName, Source);
    const u32 Mask = static_cast<u32>(SelectionMask);
    if (V.bFound)
        m_Stats.PainHits++;
    else
    {
        m_Stats.PainMissing++;
        // The table is expected to hold every key the game makes: say so once per key.
        const std::string Key = pName ? pName : "";
        bool bKnown = false;
        for (const std::string& k : m_MissingKeys)
            bKnown = bKnown || k == Key;
        if (!bKnown)
        {
            m_MissingKeys.push_back(Key);
            q_DebugMsg(7, "EVENT- pain key \"%s\" is not in the pain table: it deals %d\n", q_printable(Key.c_str()).Get(),
                       EVENT_PAIN_MISSING);
        }
    }
    const qbool bReached = g_ObjMgr.ApplyPain(Source, &Centre, Radius, V.DamageToWemble, V.DamageToNPC, V.Force, Mask,
                                              V.Kind, Extra, V.Allies);
    // Poison: r from 0 to 100 not below the threshold (0 always poisons, above 100 never).
    if (V.bFound && V.PoisonDamage > 0 && q_irand(0, 100) >= V.PoisonPct)
    {
        const f32 Poison = static_cast<f32>(V.PoisonDamage);
        m_Stats.Poisons++;
        g_ObjMgr.ApplyPain(Source, &Centre, Radius, Poison, Poison, V.PoisonTicks, Mask, EVPAIN_KIND_POISON, Extra,
                           V.Allies);
    }
    return bReached;
}

//------------------------------------------------------------------ the keys

std::string event_mgr::BuildPainEventKey(const anim_event& Event, guid Owner, f32* pRadius) const
{
    f32 Radius = Event.GetFloat(0);
    f32 Level = -1.0f;
    const char* pAttack = Event.GetString(0);
    std::string Key;
    object* pOwner = evpain_Character(Owner);
    wemble* pPlayer = evpain_Player(pOwner);
    if (pPlayer)
    {
        Key = "WEMBLE";
        if (!q_stricmp(pAttack, "GLINDER_SWING") || !q_stricmp(pAttack, "STAFF_SWING") || !q_stricmp(pAttack, "THROW"))
            Level = pPlayer->GetSwingLevel();
        else if (!q_stricmp(pAttack, "STAFF_AE_JUMP"))
        {
            Level = pPlayer->GetAreaJumpAttackLevel();
            Radius *= pPlayer->GetAreaJumpAttackScale();
        }
        else if (!q_stricmp(pAttack, "GLINDER_JUMP") || !q_stricmp(pAttack, "STAFF_JUMP"))
            Level = pPlayer->GetJumpAttackLevel();
    }
    else if (pOwner)
        Key = GetCreatureTypeName(static_cast<CharacterObject*>(pOwner)->GetCreatureType());
    if (pOwner)
        Key += "_";
    if (pPlayer && pPlayer->m_bGlinderInHand)
    {
        // The sword deals only its own swings and jumps.
        if (q_stricmp(pAttack, "GLINDER_SWING") != 0 && q_stricmp(pAttack, "GLINDER_JUMP") != 0)
            return std::string();
        Key += pAttack;
    }
    else if (pPlayer && pPlayer->m_bStaffInHand)
        Key += q_stricmp(pAttack, "GLINDER_SWING") == 0 ? "STAFF_SWING" : pAttack;
    else if (!pPlayer)
        Key += pAttack;
    if (Level > 0.0f)
    {
        char Tail[16];
        std::snprintf(Tail, sizeof(Tail), "_%d", static_cast<s32>(Level));
        Key += Tail;
    }
    evpain_Blanks(Key);
    if (pRadius)
        *pRadius = Radius;
    return Key;
}

void event_mgr::HandlePainEvent(const anim_event& Event, const vector3& Position, guid Owner)
{
    f32 Radius = 0.0f;
    const std::string Key = BuildPainEventKey(Event, Owner, &Radius);
    // The sword's swing of a staff attack deals no pain at all.
    if (Key.empty())
        return;
    // A creature's blow that reached something counts among its hits
    // landed, as its attack volume's do.
    if (ApplyPainByName(Key.c_str(), Owner, Position, Radius, -1, 0))
        if (object* p = evpain_Character(Owner); p && p->GetType() == NPC_TYPE_ID)
        {
            NPCObject* pNpc = static_cast<NPCObject*>(p);
            pNpc->SetHitsLanded(pNpc->GetHitsLanded() + 1);
        }
}

std::string event_mgr::BuildProjectileKey(guid Shooter, s32 ProjectileType) const
{
    const bool bNamed = ProjectileType >= 0 && ProjectileType < EVPAIN_PROJECTILE_TYPES;
    const char* pTypeName = bNamed ? s_EvPainProjectileNames[ProjectileType] : "";
    std::string Key;
    object* pShooter = evpain_Character(Shooter);
    if (wemble* pPlayer = evpain_Player(pShooter))
    {
        Key = "WEMBLE_STONE_THROW_";
        char Level[16];
        switch (ProjectileType)
        {
        case 25:
            std::snprintf(Level, sizeof(Level), "%d", static_cast<s32>(pPlayer->GetStoneAttackLevel()));
            Key += Level;
            break;
        case 26: Key += "FIRE"; break;
        case 27: Key += "EXPLODE"; break;
        case 28: Key += "FREEZE"; break;
        case 23:
        case 24: Key = pTypeName; break;
        default: break;
        }
    }
    else if (pShooter)
    {
        Key = GetCreatureTypeName(static_cast<CharacterObject*>(pShooter)->GetCreatureType());
        Key += "_";
        Key += pTypeName;
    }
    else if (ProjectileType >= 1 && ProjectileType < EVPAIN_PROJECTILE_TYPES)
        Key = pTypeName;
    evpain_Blanks(Key);
    return Key;
}

void event_mgr::GeneratePain(guid Shooter, s32 ProjectileType, const vector3* pPosition, f32 Radius,
                             s32 SelectionMask, s32 Extra)
{
    if (!pPosition)
        return;
    const std::string Key = BuildProjectileKey(Shooter, ProjectileType);
    ApplyPainByName(Key.c_str(), Shooter, *pPosition, Radius, SelectionMask, Extra);
}
