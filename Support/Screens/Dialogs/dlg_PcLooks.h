// What the PC save, load, video and performance screens share: the front
// end's shaded background, the shadowed title, the fixed highlight round a
// list, an untinted picture at a place of the dialog, and the two ways such
// a screen leaves the pause (resume the game, or back to the pause options).
// Main thread only.
#pragma once

#include "q_types.h"

class qbitmap;
class ui_dialog;
class ui_win;

// The front end's shaded rectangle over the whole virtual screen.
void dlgpc_RenderFrontShade();
// The localised title of a "ui" key, large and shadowed, in the top band.
void dlgpc_RenderTitle(const char* pKey);
// The same for a literal text.
void dlgpc_RenderTitleText(const char* pText);
// The UI's highlight frame (fixed alpha) round a control.
void dlgpc_HighlightAround(const ui_win* pControl);
// A registered picture of W x H with its top-left at (x, y) of the dialog's
// virtual screen, where its controls are, untinted; nothing when the picture
// is not registered. (U1, V1): the
// picture's far corner in its texture (a picture in part of a larger one).
void dlgpc_DrawPicture(const ui_dialog& Dialog, const qbitmap& Picture, s32 x, s32 y, s32 W, s32 H, f32 U1 = 1.0f,
                       f32 V1 = 1.0f);
// Closes the screen and resumes the game.
void dlgpc_CloseAndResume(ui_dialog* pDialog);
// Closes the screen and opens "pause options" over the standard placement.
void dlgpc_CloseToPauseOptions(ui_dialog* pDialog);
// Makes a control selectable or not (null is ignored).
void dlgpc_SetSelectable(ui_win* pControl, qbool bOn);
