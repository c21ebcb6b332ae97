// Stand-in for the info message box until the game screens land: the box is
// never open, its calls do nothing and the chapter has no information ids.
#include "Support/Dialogs/PauseMgr.h"

#include "q_array.h"
#include "q_string.h"

const qarray<qstring>& info_overlay::GetStringIdList()
{
    static const qarray<qstring> s_None;
    return s_None;
}

qbool info_overlay::IsMessageOpen() const { return FALSE; }
void info_overlay::OpenMessage(const qwchar*, const qwchar*, qbool) {}
void info_overlay::SetMessageDuration(f32) {}
void info_overlay::SetMessageText(const qwchar*) {}
void info_overlay::CloseMessage() {}
