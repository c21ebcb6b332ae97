/*
 * Runs a one-way change from a wet, stormy look to a dry one, and starts the chapter's ending.
 * Init records the fog and material values it finds, and Advance blends from those records to
 * fixed targets after the trigger reports an entrant. m_bStruck says the change has begun and
 * stays set, while m_bFading is set only during the blend. ApplyStruckLook puts the final values
 * in place, both at the end of the blend and when a saved game is loaded. Apart from this, Advance
 * watches a switch's toggle count and starts the ending cue when it changes.
 */
#include "Support/Story/Levels/SpitSupper/LevelSpitSupper.h"

#include "Quendle/Auxiliary/Parsing/bitstream.h"
#include "Quendle/Bravik/Audio/audio_mgr.h"
#include "Support/Characters/Globals/Globals.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Render/Geometry/MaterialMgr.h"
#include "Support/Render/Geometry/RenderInterface.h"
#include "Support/Render/WeatherMgr/WeatherMgr.h"
#include "Support/Story/Levels/Scripts/LevelKit.h"
#include "Support/World/Switch/Switch.h"
#include "Support/World/Trigger/Trigger.h"
#include "q_plus.h"
#include "q_random.h"

namespace
{
const char* const s_WetMaterials[SPITSUPPER_WET_MATERIALS] = {
    "Lvl_spit_s_smallbolders01_wet", "Lvl_spit_s_smallbolders02_wet", "Lvl_spit_s_largebolders_wet"};
const char* const s_SpitEnding[1] = {"MUSIC_COMBAT_Reg2_Level7_Win"};
const vector3 s_LightningAt(3734.0f, 6557.0f, -32472.0f);
const qcolor s_White(255, 255, 255, 255);
const qcolor s_TargetFog(24, 22, 38, 255);

void spit_Volume(u32 Voice, f32 Volume)
{
    // Voice 0 stands for no voice, so callers needn't check whether the sound has started.
    if (Voice && g_AudioMgr.IsInitialised())
        g_AudioMgr.SetVolume(voice_id(Voice), Volume);
}

// The first (or, for triggers, the last) active object of a type by name.
guid spit_Find(s32 Type, const char* pName, bool bLast)
{
    guid Found = 0;
    const s32 Depth = g_ObjMgr.StartTypeLoop(Type, __FILE__, __LINE__);
    for (s32 Slot = g_ObjMgr.GetNextInTypeLoop(); Slot >= 0; Slot = g_ObjMgr.GetNextInTypeLoop())
    {
        object* p = g_ObjMgr.GetObjectBySlot(Slot, TRUE);
        if (!p || q_stricmp(p->GetName(), pName) != 0)
            continue;
        // With bLast set, later matches overwrite earlier ones. The loop is left by break rather
        // than return, so EndTypeLoop runs on each path, and the result is 0 when nothing matches.
        Found = p->GetGuid();
        if (!bLast)
            break;
    }
    g_ObjMgr.EndTypeLoop(Depth);
    return Found;
}
} // namespace

const qcolor& LevelSpitSupper::TargetFog() { return s_TargetFog; }
const char* LevelSpitSupper::WetMaterial(s32 i)
{
    return i >= 0 && i < SPITSUPPER_WET_MATERIALS ? s_WetMaterials[i] : nullptr;
}

LevelSpitSupper::LevelSpitSupper(const level_row* pRow)
    : level(pRow), m_WetTrigger(0), m_bStruck(FALSE), m_bFading(FALSE), m_StrikeTime(0.0f), m_FogStart(0.0f),
      m_FogEnd(0.0f), m_FogColor(0, 0, 0, 255), m_LightningTimer(5.0f), m_Cicadas(0), m_Wallet(0), m_WalletCount(0)
{
    for (s32 i = 0; i < SPITSUPPER_WET_MATERIALS; i++)
    {
        // -1 marks a material as not found, and SetWet skips it.
        m_Wet[i] = -1;
        m_WetParam[i] = 0.0f;
    }
}

void LevelSpitSupper::Init()
{
    InitFromRow(); // name, packages, music region 2
    // These are the starting points of the fog blend, so they must be read before anything here
    // changes the globals.
    if (g_pGlobals)
    {
        m_FogColor = g_pGlobals->m_FogColor;
        m_FogStart = g_pGlobals->m_FogStart;
        m_FogEnd = g_pGlobals->m_FogEnd;
    }
    m_WetTrigger = spit_Find(TRIGGER_TYPE_ID, "WetTrigger", true);
    // Tracking is on only while Advance still waits for an entrant; the strike turns it off again.
    if (trigger* p = levelkit_AsTrigger(m_WetTrigger ? g_ObjMgr.LockObject(m_WetTrigger) : nullptr))
        p->SetTracksInside(TRUE);
    for (s32 i = 0; i < SPITSUPPER_WET_MATERIALS; i++)
    {
        m_Wet[i] = g_MaterialMgr.FindUVAnimMaterial(s_WetMaterials[i]);
        f32 Params[4] = {0, 0, 0, 0};
        if (m_Wet[i] >= 0)
            g_MaterialMgr.GetLayerParams(Params, m_Wet[i], 0);
        // Parameter 0 of layer 0 is kept as the wet end of the blend that SetWet computes.
        m_WetParam[i] = Params[0];
    }
    m_LightningTimer = 5.0f;
    g_WeatherMgr.EnableRain(TRUE, 0.0f);
    PreloadFromRow();
}

void LevelSpitSupper::Kill() { KillFromRow(); }

// Blends linearly from the recorded value to 0: a recorded 0.8 at c = 0.25 gives 0.6. Working from
// the record rather than the current value lets it be called again without the change adding up.
void LevelSpitSupper::SetWet(f32 c)
{
    for (s32 i = 0; i < SPITSUPPER_WET_MATERIALS; i++)
        if (m_Wet[i] >= 0)
            g_MaterialMgr.SetLayerParam(m_Wet[i], 0, 0, m_WetParam[i] + (0.0f - m_WetParam[i]) * c);
}

void LevelSpitSupper::Advance(f32 Seconds)
{
    const f32 Now = render_GetGameTime();
    if (m_WetTrigger && !m_bStruck)
    {
        trigger* p = levelkit_AsTrigger(g_ObjMgr.LockObject(m_WetTrigger));
        if (p && p->HasNewEntrant())
        {
            // Both flags are set before the fade block below, which therefore runs in this same
            // step with c = 0.
            m_bStruck = m_bFading = TRUE;
            m_StrikeTime = Now;
            m_Cicadas = level_GetServices().Play("CicadaChorus_Loop");
            spit_Volume(m_Cicadas, 0.0f);
            g_WeatherMgr.TriggerLightningFlash(s_LightningAt, s_White);
            level_GetServices().Play("LightningStrikeRock");
            level_GetServices().Play("Landslide");
            g_WeatherMgr.EnableRain(FALSE, SPITSUPPER_FADE_TIME);
            p->SetTracksInside(FALSE);
        }
    }
    if (m_bFading)
    {
        // The progress comes from game time since the strike, not from summed steps: 5 seconds
        // after it, c is 0.25.
        const f32 c = (Now - m_StrikeTime) / SPITSUPPER_FADE_TIME;
        if (c >= 1.0f)
            ApplyStruckLook();
        else if (g_pGlobals)
        {
            // The difference is taken in signed integers because a channel may have to fall: from
            // 200 to 24 at c = 0.25 gives 156.
            auto Mix = [c](s32 From, s32 To) { return u8(s32(f32(From) + f32(To - From) * c)); };
            g_pGlobals->m_FogColor = qcolor(Mix(m_FogColor.R, s_TargetFog.R), Mix(m_FogColor.G, s_TargetFog.G),
                                            Mix(m_FogColor.B, s_TargetFog.B), Mix(m_FogColor.A, s_TargetFog.A));
            g_pGlobals->m_FogStart = m_FogStart + (SPITSUPPER_FOG_START - m_FogStart) * c;
            g_pGlobals->m_FogEnd = m_FogEnd + (SPITSUPPER_FOG_END - m_FogEnd) * c;
        }
        if (c < 1.0f)
            SetWet(c);
        spit_Volume(m_Cicadas, SPITSUPPER_CICADAS * (c < 1.0f ? c : 1.0f));
    }
    // Once the timer has run out, each step has a 2 percent chance of a flash, about 50 steps on
    // average. The timer then restarts at 5 to 15 seconds.
    if (!m_bStruck && m_LightningTimer <= 0.0f && q_frand(0.0f, 1.0f) <= 0.02f)
    {
        g_WeatherMgr.TriggerLightningFlash(s_LightningAt, s_White);
        m_LightningTimer = q_frand(5.0f, 15.0f);
    }
    m_LightningTimer -= Seconds;
    if (m_bStruck && !m_bFading)
        spit_Volume(m_Cicadas, SPITSUPPER_CICADAS);

    // The ending: the wallet used starts the victory cue, then the level ends.
    // The cue queue steps the ending; out of it, a voice said (the hero's
    // line) is forgotten once it has stopped, and nothing new starts before.
    AdvanceCues();
    if (IsCueSequenceOn() || m_CueVoice)
        return;
    if (m_Wallet == 0)
        m_Wallet = spit_Find(SWITCH_TYPE, "RigidWallet", false);
    const Switch* pWallet = levelkit_AsSwitch(m_Wallet ? g_ObjMgr.LockObject(m_Wallet) : nullptr);
    if (!pWallet)
    {
        // A guid that no longer leads to a switch is dropped, so the next step searches by name
        // again.
        m_Wallet = 0;
        return;
    }
    // Comparing counts rather than an on or off state catches a wallet toggled twice between two
    // checks.
    if (pWallet->GetToggleCount() != m_WalletCount)
    {
        StartCueSequence(s_SpitEnding, 1);
        m_WalletCount = pWallet->GetToggleCount();
    }
}

// Sets exact end values instead of blended ones and ends the fade. It can be called from any point
// of the change, but needs Init to have found the materials.
void LevelSpitSupper::ApplyStruckLook()
{
    if (g_pGlobals)
    {
        g_pGlobals->m_FogColor = s_TargetFog;
        g_pGlobals->m_FogStart = SPITSUPPER_FOG_START;
        g_pGlobals->m_FogEnd = SPITSUPPER_FOG_END;
    }
    m_bFading = FALSE;
    SetWet(1.0f);
}

void LevelSpitSupper::Save(bitstream& BS)
{
    level::Save(BS);
    // Only the strike is stored, not the fade's progress, so a game saved halfway through the fade
    // loads with the change finished.
    BS.WriteFlag(m_bStruck);
}

void LevelSpitSupper::Load(bitstream& BS)
{
    level::Load(BS);
    m_bStruck = BS.ReadFlag() ? TRUE : FALSE;
    // A failed read counts as not struck, which leaves the look that Init set up.
    if (!m_bStruck || BS.HasError())
    {
        m_bStruck = FALSE;
        return;
    }
    ApplyStruckLook();
    m_Cicadas = level_GetServices().Play("CicadaChorus_Loop");
    spit_Volume(m_Cicadas, SPITSUPPER_CICADAS);
    // A fade time of 0 is passed here, as the rain that Init switched on should not linger in a
    // finished scene.
    g_WeatherMgr.EnableRain(FALSE, 0.0f);
}
