// The program's own command-line switches (data root, level, developer
// switch) and the automated runs they drive: a fixed number of level frames
// or seconds, a save written and loaded back, then quit; plus the start-up,
// level-load and frame-time figures printed at the end. Main thread only.
#pragma once

#include "q_types.h"

struct eng_known_states;

// Reads and removes our switches from the command line before the platform
// layer sees it, and checks the platform layer's. False when the program must
// not start, with its exit status: 0 after the usage text ("--help", "-h"),
// 2 after one line naming an unknown or malformed switch.
bool autorun_ParseCommandLine(s32* pArgc, char** ppArgv, s32* pExitStatus);
const char* autorun_GetDataRoot();  // "/data DIR", else $DUMKIN_DATA, else ""
const char* autorun_GetLevel();     // "/level NAME", else ""
bool autorun_IsActive();            // a frame or time limit was given
// "/dev" and "/tester": the developer's and the tester's switches, which the
// application takes into its own state after the command line is read.
bool autorun_IsDeveloper();
bool autorun_IsTester();
// A recorded run: "/frames N" or "/keys". Its logic runs in fixed steps and
// every clock the game shows or hears by is counted in those steps, so the
// run ends the same on any machine, busy or not.
bool autorun_IsRecorded();
// Test runs of the program (the environment's DUMKIN_TEST_RUN=1) on a
// recorded run: the level frames do not wait for the frame cap, as every
// clock of a recorded run goes by its steps, not by the wall clock.
bool autorun_IsUnpaced();
// The same test runs draw to the screen only the level frames something
// reads back: the frames of "/shots" and "/capture" (the game's own draw
// calls all run; only the device's rasterising is left out).
bool autorun_FrameIsRead();
// Before the audio starts: on a recorded run the sound is made by the logic
// steps (the environment's disk recording, SDL_AUDIODRIVER "disk" with
// SDL_DISKAUDIOFILE, receives exactly those frames), and the loading screen,
// message boxes, subtitles, the screens' timed effects and the lights'
// flicker go by the drawn frames; new GUIDs follow only the order they are
// made in.
void autorun_StartRecordedClocks();
// The level starts at once, with no title screen or menu: "/level NAME", or a
// frame or time limit without "/keys" or "/frontend".
bool autorun_IsDirectLevel();
// A level that ended by itself (its script or an exit trigger) in a run that
// only counts level frames: nothing would ever leave the closing screen, so
// the run ends here (true: the program quits; reported with the frame).
bool autorun_OnLevelEndedItself();
// After the front end started: hands it the level, or the state and chapter
// of "/frontend STATE[,CHAPTER]".
void autorun_ApplyStart();
// The first frame of the front end is program frame 0: "/keys" plays from it.
void autorun_OnFrontEndStart();

void autorun_MarkProcessStart();
void autorun_OnAppInitDone();
// The legal screen's time starts (its line lets a test time its keys by it).
void autorun_OnLegalScreenShown();
void autorun_OnLegalScreen(f32 Seconds, bool bQuit);
// The draw-state list drawn at the start (eng_EndKnownStates), in Ms.
void autorun_OnKnownDrawStates(const eng_known_states& States, f32 Ms);
void autorun_OnLogoMovie(const char* pName, bool bPlayed);
// A movie a level plays through the front end's movie loop (the dragon chapter's page turn).
void autorun_OnLevelMovie(const char* pName, bool bPlayed);
void autorun_OnLoadLevelBegin();
void autorun_OnLoadLevelEnd(s32 Result);
// A frame the level load drew behind the loading screen: the programs it
// made the device build and the draws it gave the driver.
void autorun_OnHiddenFrame(s32 ProgramsBuilt, u32 DrawsGiven);
void autorun_OnLevelFrame();
void autorun_OnFrameStats(f32 FrameMs);
// "/capture FILE": the path when the frame being drawn is the last of the
// run's "/frames N" (once per process), else null.
const char* autorun_GetFrameCapture();
void autorun_OnFrameCaptured(const char* pPath, bool bWritten);
// bWritten: the image file was written.
void autorun_OnScreenCaptured(const char* pName, bool bWritten);
// Prints the figures of the run (stdout); called once by AppKill. Returns the
// process's exit status: 1 when an automated run failed (a level that could
// not be loaded, a save test step that failed), else 0.
s32 autorun_Finish();
