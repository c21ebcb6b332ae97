// Stand-in for the info message box until the game screens land: the box is
// never open and its calls do nothing.
#include "Support/Dialogs/PauseMgr.h"

qbool info_overlay::IsMessageOpen() const { return FALSE; }
void info_overlay::OpenMessage(const qwchar*, const qwchar*, qbool) {}
void info_overlay::SetMessageDuration(f32) {}
void info_overlay::SetMessageText(const qwchar*) {}
void info_overlay::CloseMessage() {}
