// MusicLogic's shared statics, for its own files only.
#pragma once

#include "Support/Characters/Character/Character.h"
#include "Support/World/MusicLogic/MusicLogic.h"

struct music_logic_shared
{
    f32 Threat[CREATURE_TYPE_COUNT] = {}; // threat per creature type: 0 until loaded, never cleared
    qarray<qstring> StateNames;
    qarray<qstring> ThreatTypes; // creature-type names the level data carries threats for
    qarray<qstring> SuiteNames;  // scratch list of GetSuiteNames
    qstring ScratchTitle;        // the suite title the last suite-intensity request named
    qstring ScratchTrack;        // the track it chose
    f32 PreCombatCalm = 0.0f;    // calm seconds in pre-combat (shared, not reset by a state change)
    f32 CombatCalm = 0.0f;       // calm seconds in combat (likewise)
    s32 ThreatPart = 0;          // of the last combat intensity, for the debug text
    s32 HealthPart = 0;
    qbool bShowDebug = FALSE;
};
music_logic_shared& musiclogic_Shared();

// The file-name part of a package name, refused (logged: the refusal text
// and the name) when that is empty or a "." or ".." component, or when the
// name climbs above where it starts or, unless it is the editor's whole path
// (bFromEditor), starts at a root.
bool musiclogic_PackageName(const char* pRefusal, const char* pIn, qstring& Out, bool bFromEditor = false);
