// The program's connections of the non-player characters: their sounds and
// effects, the HUD's character meter, courage pickups and the player's
// answers to a hit it dealt.
#include "Apps/Tolvane/Program/NPCWiring.h"
#include "Apps/Tolvane/Program/WorldWiring.h"

#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/ObjectMgr/ObjectMgr.h"
#include "Support/Objects/Character/Character.h"
#include "Support/Objects/Character/NPCHooks.h"
#include "Support/Objects/FXObject/FXObject.h"
#include "Support/Objects/Pickup/Pickup.h"
#include "Support/Objects/Wemble/Wemble.h"
#include "Support/Objects/Wemble/WembleObject.h"
#include "Support/Objects/Wemble/WembleObjects.h"
#include "Support/UI/Hud.h"

namespace
{
// A 3D sound only where it can be heard; a 2D sound without a position.
s32 npcwire_Play(const char* pName, const vector3* pPosition)
{
    const voice_id Id = pPosition ? g_AudioMgr.Play3DIfAudible(pName, *pPosition) : g_AudioMgr.Play(pName);
    return static_cast<s32>(Id);
}
qbool npcwire_IsPlaying(s32 Voice) { return g_AudioMgr.IsPlaying(static_cast<voice_id>(Voice)) ? TRUE : FALSE; }
f32 npcwire_GetLength(s32 Voice) { return g_AudioMgr.GetLength(static_cast<voice_id>(Voice)); }
void npcwire_FireEffect(const char* pName, const vector3& Position, f32 Scale)
{
    const vector3 S(Scale, Scale, Scale);
    fx_object::FireAndForget(pName, &Position, nullptr, &S);
}

void npcwire_Meter(s32 Value, s32 Meter, s32 Flag) { g_Hud.SetCharacterMeter(Value, Meter, Flag); }
void npcwire_Courage(s32 Total, const vector3& Position, guid Npc, qbool bHitByPlayer)
{
    pickup::SpawnCouragePickups(Total, Position, Npc, bHitByPlayer);
}
void npcwire_Flash()
{
    if (wembleobjects_Get().FlashPickupLight)
        wembleobjects_Get().FlashPickupLight();
}
void npcwire_Rumble(s32 Pulse, f32 Strength)
{
    if (wemble* w = program_Player())
        w->m_Sounds.Rumble(Pulse, Strength);
}
s32 npcwire_WeaponInHand()
{
    const wemble* w = program_Player();
    if (!w)
        return 0;
    return w->m_bGlinderInHand ? 1 : w->m_bStaffInHand ? 2 : 0;
}

character_voice_hooks npcwire_MakeVoice()
{
    character_voice_hooks H = {};
    H.Play = npcwire_Play;
    H.IsPlaying = npcwire_IsPlaying;
    H.GetLength = npcwire_GetLength;
    H.FireEffect = npcwire_FireEffect;
    return H;
}

npc_world_hooks npcwire_MakeWorld()
{
    npc_world_hooks H = {};
    H.SetCharacterMeter = npcwire_Meter;
    H.SpawnCouragePickups = npcwire_Courage;
    H.FlashPlayerPickupLight = npcwire_Flash;
    H.RumblePlayer = npcwire_Rumble;
    H.GetPlayerWeaponInHand = npcwire_WeaponInHand;
    return H;
}
} // namespace

void program_WireNPCs()
{
    static const character_voice_hooks s_NpcWireVoice = npcwire_MakeVoice();
    character_SetVoiceHooks(&s_NpcWireVoice);
    static const npc_world_hooks s_NpcWireWorld = npcwire_MakeWorld();
    npc_SetWorldHooks(&s_NpcWireWorld);
}
