// The game screens' yes/no box ("mcmessage"), as far as the save store opens
// it; the box itself is a game screen (Support/Screens/Boxes). Main thread only.
#pragma once

#include "Support/Render/UI/ui_dialog.h"

// The first button stores 1 in the answer word, the second 2.
class mcmessage : public ui_dialog
{
public:
    virtual void Configure(const qwchar* pText, const qwchar* pYes, const qwchar* pNo, qcolor TextColor,
                           s32* pAnswer) = 0;
};
