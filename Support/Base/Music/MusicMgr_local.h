// The music manager's shared statics, for its own files only.
#pragma once

#include "Support/Base/Music/MusicMgr.h"

struct music_shared
{
    qbool bStopped = FALSE;     // set by Stop, cleared by every request and by Resume
    s32 ResumeSuite = 0;        // what Resume plays again
    s32 ResumeTrack = 0;
    qbool bAppInactive = FALSE; // the window lost the focus: the update waits
    qbool bShowDebug = FALSE;
    qarray<qstring> Identifiers; // scratch list while a package loads
};
music_shared& music_Shared();
