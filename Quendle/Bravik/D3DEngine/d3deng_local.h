// Details shared by the engine core's .cpp files (start-up, settings, scene,
// resets): limits, small helpers and test entry points. Not for other folders.
#pragma once

#include "Quendle/Bravik/D3DEngine/d3deng.h"

#include <vector>

class text_in;
struct gldev_draw_state;

#define ENG_MIN_WIDTH 640
#define ENG_MIN_HEIGHT 480
#define ENG_MAX_SIZE 16384 // largest back-buffer side the engine asks for

inline s32 engx_Min(s32 a, s32 b)
{
    return a < b ? a : b;
}
inline s32 engx_Max(s32 a, s32 b)
{
    return a > b ? a : b;
}
inline s32 engx_Clamp(s32 v, s32 Lo, s32 Hi)
{
    return v < Lo ? Lo : (v > Hi ? Hi : v);
}

// Writes a settings file: a temporary file in the same folder, flushed, then
// renamed over the old one. False (logged) when any step fails.
bool eng_WriteSettingsFile(const char* pFileName, const void* pData, s32 Size);
// Reads up to MaxSize bytes of a settings file; -1 when it does not open.
s32 eng_ReadSettingsFile(const char* pFileName, void* pData, s32 MaxSize);

// Stops everything eng_Kill stops, without ending the process (tests).
void eng_ShutdownForTests();

// The readers behind the three settings stores, on bytes or an open text
// reader (the loaders and the fuzz target share them). MaxWidth/MaxHeight:
// largest display mode, 0 when unknown.
void eng_ApplyDisplaySettings(const void* pBytes, s32 Size, s32 MaxWidth, s32 MaxHeight);
void eng_ApplyPerformanceSettings(const void* pBytes, s32 Size);
// The user values before the performance file: each setting's database value
// for the current preset (the first step of eng_LoadPerformanceSettings).
void eng_StartPerformanceSettings();
// The database pDatabase read afresh (none when it does not open), the
// balanced preset and the user values it gives: eng_LoadScalabilityDatabase
// before it reads the performance file.
void eng_StartScalability(const char* pDatabase);
// Database values beyond +-this refuse their rule.
constexpr double ENG_SCALABILITY_MAX_VALUE = 1.0e7;
void eng_ReadScalabilityDatabase(text_in& In);

// The draw-state list file at pPath (through the file layer) read into Out:
// true when the reader takes it (eng_DrawKnownStates reads the cache folder's
// with it). Otherwise pWhy (WhySize bytes) says why, naming the file: ""
// when there is no file of that name, else why it could not be read or that
// its reader refused it (its own line says why).
bool eng_ReadDrawStatesFile(const char* pPath, std::vector<gldev_draw_state>& Out, char* pWhy, s32 WhySize);
