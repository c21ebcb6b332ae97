// The level factory (level class by level name) and the path builder of
// localised audio packages. Main thread only.
#pragma once

#include "q_types.h"

class level;

// A new level object (the caller deletes it); LevelDefault for NULL or any
// name outside the table. NULL only when memory is refused.
level* LevelCreate(const char* pName);

// The full path of an audio package: "Audio" for the language "ENG" (exact
// case), else "Audio\<language>". Cut to BufSize - 1 characters. A language
// code that is no plain folder name (separators, "..") gives an empty path.
void BuildAudioPackagePath(char* pOut, s32 BufSize, const char* pFileName);

// Until the story level classes own their subtitle and dialogue packages:
// after a level's Init, the Default level loads "<level name>_SubTitles.bin"
// and "DX_<level name>.audiopkg" (the name the factory was given; a name that
// is no plain file name loads nothing), and before its Kill unloads them.
// Other level classes are left alone.
void LevelLoadSubTitles(level* pLevel, const char* pLevelName);
void LevelUnloadSubTitles(level* pLevel);
