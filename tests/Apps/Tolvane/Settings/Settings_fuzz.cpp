// Settings readers: "i18n.txt" text and the two binary files, any bytes.
#include "Apps/Tolvane/Settings/Settings.h"
#include "q_plus.h"

#include "q_debug.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Feeds the same bytes to the text parser and to both binary decoders, and traps when a decoded
// value is outside its range. Debug text is dropped, so damaged input does not flood the output.
static void settings_fuzz_Quiet(const char*) {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t Size)
{
    q_SetDebugSink(settings_fuzz_Quiet);
    if (Size > 1 << 20)
        return 0;
    i18n_settings I;
    settings_ParseI18n(reinterpret_cast<const char*>(pData), static_cast<s32>(Size), I);
    if (std::strlen(I.Locale) > 255 || std::strlen(I.FontFace) > 255 || !q_IsSafeName(I.Locale))
        __builtin_trap();

    audio_settings A;
    settings_DecodeAudio(pData, static_cast<s32>(Size), A);
    // The ranges are negated as a whole so that NaN, which fails both comparisons, traps too.
    if (!(A.MusicVolume >= 0 && A.MusicVolume <= 100) || !(A.SfxVolume >= 0 && A.SfxVolume <= 100) ||
        !(A.VoiceVolume >= 0 && A.VoiceVolume <= 100) || (A.bSubtitles != 0 && A.bSubtitles != 1))
        __builtin_trap();
    camera_settings C;
    settings_DecodeCamera(pData, static_cast<s32>(Size), C);
    // Masking off bit 0 leaves something for a flag other than 0 or 1: 2 leaves 2.
    if ((C.bInvertThirdPerson | C.bInvertFirstPerson | C.bForceFeedback) & ~1)
        __builtin_trap();
    return 0;
}
