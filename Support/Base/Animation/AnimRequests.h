// The animations that characters ask for, noted while a recording is on (the
// program's automated runs report them, so a clip the data lacks shows as a
// hole): who asked (an animation group's name, or a creature's animation list
// for requests by animation type), what, and whether an animation answered.
// Main thread only.
#pragma once

#include "q_types.h"

enum animreq_kind : s32
{
    ANIMREQ_BY_NAME, // an animation looked up by name in a group
    ANIMREQ_BY_TYPE, // a non-player character's animation type
};

void animreq_SetRecording(bool bOn);
bool animreq_IsRecording();
// Notes one request; a request noted again keeps one entry, which stays
// missing once any lookup of it went unanswered.
void animreq_Note(animreq_kind Kind, const char* pWho, const char* pWhat, bool bFound);
// The entries in the order first asked.
s32 animreq_GetCount();
bool animreq_Get(s32 i, animreq_kind* pKind, const char** ppWho, const char** ppWhat, bool* pbFound);
void animreq_Clear();
