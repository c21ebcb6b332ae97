// Shared by the front end's source files: its camera view, its movies and the
// title image's texture. Main thread only.
#pragma once

#include "Support/Screens/Dialogs/FrontEnd.h"

class view;

view& frontend_View();                  // the front-end camera view
const frontend_movie_ops& fe_Movie();   // the movie player or a test's fake
void fe_RegisterTitle(qbitmap& Bitmap);
void fe_UnregisterTitle(qbitmap& Bitmap);
// One frame of a front-end loop after its own drawing: the UI's input step
// when the input step reported input, then the UI drawn and the page flipped.
void fe_FinishFrame(bool bInput);
