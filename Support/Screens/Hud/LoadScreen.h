// The level loading screen: the chapter's picture across a black screen, the
// chapter name above it and one of four rotating hint lines, drawn and
// presented by itself at most twice a second. LoadLevel keeps one on its stack
// and the layer loader draws it between layers, tables and resources. All its
// state is shared by every instance. Main thread only.
#pragma once

#include "q_types.h"

constexpr s32 LOADSCREEN_CHAPTERS = 12;
constexpr f64 LOADSCREEN_INTERVAL = 0.5; // seconds between drawn frames

class LoadScreen
{
public:
    LoadScreen();
    void Init();
    void Render();
    void Kill();

    // The picture file and level-name key of a chapter (any other: the last picture, no key).
    static const char* GetPicture(s32 Chapter);
    static const char* GetNameKey(s32 Chapter);
    // Inspection for tests: frames drawn, the load line drawn last (1..4), whether the picture loaded.
    static s32 GetFramesDrawn();
    static s32 GetLoadLine();
    static qbool IsPictureLoaded();
    static qbool IsInitialised();
    // The wall clock in seconds; tests put their own (NULL restores the engine clock).
    typedef f64 (*clock_fn)();
    static void SetClock(clock_fn Fn);
};
