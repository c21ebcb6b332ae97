// Stand-in until the UI toolkit lands: no dialog class is registered, so no
// dialog opens.
#include "Support/UI/UIManager.h"

ui_manager* g_UiMgr = nullptr;
s32 g_UiUser = 0;

void mcmessage::Configure(const qwchar*, const qwchar*, const qwchar*, qcolor, s32*) {}

ui_dialog* ui_manager::OpenDialog(s32, const char*, const irect&, ui_dialog*, s32)
{
    return nullptr;
}

void ui_manager::EndDialog(s32, qbool) {}

qbool ui_manager::IsUserInputEnabled(s32)
{
    return FALSE;
}

ui_dialog* ui_manager::GetTopDialog(s32)
{
    return nullptr;
}
