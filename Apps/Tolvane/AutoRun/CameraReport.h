// How the camera showed the player in an automated run, frame by frame:
// whether the eye kept out of his body and his head stayed in the picture,
// whether it looked down on him from over his head, and how far it jumped
// beyond his own step.
// "/camera FILE" writes one line per level frame; the run's figures end with
// a summary. Main thread only.
#pragma once

#include "q_types.h"

class view;
class object;
struct vector3;

// An eye within this angle (radians, 20 degrees) of straight above his
// focus stands over his head: the picture shows his head and the floor
// round his feet, little of what he faces.
constexpr f32 CAMREPORT_OVERHEAD_ANGLE = 0.34906585f;

// One frame's look at the player through a view.
struct camreport_frame
{
    f32 Gap = 0.0f;         // from the eye to the player's box (0 inside it)
    f32 NearZ = 0.0f;       // the view's near clip distance
    bool bInside = false;   // the eye is nearer the box than the near clip
    bool bTooNear = false;  // near enough to fade him (camera_PlayerNearness below 1)
    bool bHeadShown = true; // every head point projects inside the viewport, in front of the eye
    bool bOverHead = false; // the eye stands over his head, within CAMREPORT_OVERHEAD_ANGLE of straight above his focus
    f32 HeadX = 0.0f, HeadY = 0.0f; // the highest head point on screen, pixels
};

// Measures one frame: the box is the player's world box, the head points
// the head bone and the bones it carries (world space).
camreport_frame camreport_Measure(const view& View, const object& Player, const vector3* pHead, s32 nHead);

// Opens the per-frame file ("/camera FILE"); false when it cannot be written.
bool camreport_Open(const char* pPath);
// One level frame of the first run has been drawn.
void camreport_OnLevelFrame(s32 Frame);
// "dumkin: camera: ..." with the counts of the run (nothing when no frame was seen).
void camreport_PrintSummary();
