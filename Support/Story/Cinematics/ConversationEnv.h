// Installs the world the conversations act on (done with the cinemas'
// behaviour by the cinema object type).
#pragma once

void conversation_InstallWorld();
// The folder under the data root that holds the dialogue packages the
// editor offers for a line's sound ("Audio" by default and for empty).
void conversation_SetDialogueFolder(const char* pFolder);
