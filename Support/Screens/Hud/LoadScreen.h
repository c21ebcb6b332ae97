// The level loading screen: the chapter's picture across a black screen, the
// level's name above it and four rotating hint lines (a level outside the
// chapters its own hint first), drawn and presented by itself at most twice a
// second. LoadLevel keeps one on its stack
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
    // Inspection for tests and the run's report: the name the last Init chose,
    // the hint line of the first frame drawn since, frames drawn, the load line
    // drawn last (1..4; 0 the level's own hint), whether the picture loaded.
    static const qwchar* GetName();
    static const qwchar* GetFirstLine();
    static s32 GetFramesDrawn();
    static s32 GetLoadLine();
    static qbool IsPictureLoaded();
    static qbool IsInitialised();
    // The wall clock in seconds; tests put their own (NULL restores the engine clock).
    typedef f64 (*clock_fn)();
    static void SetClock(clock_fn Fn);
};
