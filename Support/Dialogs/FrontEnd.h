// The front end, as far as the game framework reads it (the language code).
// Main thread only.
#pragma once

#include "q_types.h"

class FrontEnd_Mgr
{
public:
    const char* GetLanguage() const { return m_Language; }
    // The locale text is copied here at start-up.
    char m_Language[128] = "ENG";
};
extern FrontEnd_Mgr g_FrontEndMgr;
