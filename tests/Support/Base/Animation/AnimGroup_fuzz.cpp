// Reads the input as an animation group file and, when the loader accepts
// it, decompresses every key block and asks every key query of every
// animation, bone and prop channel once (corrupt blocks answer identity keys).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Support/Base/Animation/AnimDecompress.h"
#include "Support/Base/Animation/AnimEvent.h"
#include "Support/Base/Animation/AnimGroup.h"
#include "q_debug.h"
#include "q_memory.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    q_Init();
    q_DebugMsgMute(1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    anim_group* pGroup = anim_LoadGroup(pData, Size, "fuzz.charanim");
    if (!pGroup)
        return 0;
    std::vector<anim_key> Keys(static_cast<size_t>(pGroup->m_nBones) + 1);
    for (s32 a = 0; a < pGroup->m_nAnims; ++a)
    {
        const anim_info* pInfo = pGroup->GetAnim(a);
        Keys.resize(static_cast<size_t>(pInfo->Keys.nChannels) + 1);
        for (s32 f = 0; f < pInfo->nFrames && f < 200; f += 7)
        {
            anim_keys::GetRawKeys(pGroup, pInfo, f, Keys.data());
            anim_keys::GetInterpKeys(pGroup, pInfo, static_cast<f32>(f) + 0.5f, Keys.data());
        }
        const s32 Channels = pGroup->m_nBones + pInfo->nProps;
        for (s32 c = 0; c < Channels; ++c)
        {
            anim_key k;
            anim_keys::GetInterpKey(pGroup, pInfo, static_cast<f32>(pInfo->nFrames - 1), c, k);
            anim_keys::IsBoneStatic(pGroup, pInfo, c);
        }
        for (s32 e = 0; e < pInfo->nEvents; ++e)
        {
            const anim_event* pEvent = pGroup->GetEvent(pInfo->iEvent + e);
            anim_event_data D;
            pEvent->GetData(D);
            pEvent->GetString(4);
        }
    }
    pGroup->GetAnimIndex("IDLE");
    pGroup->GetBoneIndex("jaw", true);
    anim_FreeGroup(pGroup);
    anim_FlushKeyCache();
    return 0;
}
