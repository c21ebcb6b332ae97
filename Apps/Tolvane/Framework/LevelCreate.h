// The level factory (level class by level name) and the path builder of
// localised audio packages. Main thread only.
#pragma once

#include "q_types.h"

class level;

// A new level object (the caller deletes it); LevelDefault for NULL or any
// name outside the table. NULL only when memory is refused.
level* LevelCreate(const char* pName);

// The full path of an audio package: "Audio" for the language "ENG" (exact
// case), else "Audio\<language>". Cut to BufSize - 1 characters.
void BuildAudioPackagePath(char* pOut, s32 BufSize, const char* pFileName);
