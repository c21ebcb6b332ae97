// The placed audio object types: music triggers (64), ambient audio triggers
// (66, never stepped), the ambient audio manager (67) and audio emitters (50).
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/World/AudioEmitter/AudioEmitter.h"
#include "Support/World/MusicLogic/AmbientAudioMgr.h"
#include "Support/World/MusicLogic/MusicTriggers.h"

OBJECT_DESC(s_MusicTriggerDesc, MUSIC_TRIGGER_TYPE_ID, "MusicTrigger", music_trigger, 0x8, TRUE);
OBJECT_DESC(s_AmbientAudioTriggerDesc, AMBIENT_AUDIO_TRIGGER_TYPE_ID, "AmbientAudioTrigger", ambient_audio_trigger,
            0x8, FALSE);
OBJECT_DESC(s_AmbientAudioMgrDesc, AMBIENT_AUDIO_MGR_TYPE_ID, "AmbientAudioMgr", AmbientAudioMgr, 0x0, TRUE);
OBJECT_DESC(s_AudioEmitterDesc, AUDIO_EMITTER_TYPE_ID, "AudioEmitter", audio_emitter, 0x8, TRUE);
