// Stand-in for the quest-item pop-up until it is built: it never opens, so it
// draws and steps nothing.
#include "Support/Dialogs/PauseMgr.h"

quest_item_popup g_QuestItemPopup;

void quest_item_popup::Render() {}
void quest_item_popup::RunFrame() {}
