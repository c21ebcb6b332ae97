// The automated runs' view of the application, neutral until it is installed.
#include "Apps/Tolvane/AutoRun/AutoRunHost.h"

#include "q_hooktable.h"

// Keeps the current answers as one table copied by value that starts out equal to the neutral one,
// so calls made before installation do nothing.
Q_HOOK_TABLE(autorun_host);

namespace
{
void autorunhost_Nothing() {}
qbool autorunhost_No() { return FALSE; }
level* autorunhost_NoLevel() { return nullptr; }
bool autorunhost_NotWritten(const char*) { return false; }
// Zeroes whichever counts were asked for; either pointer may be null.
std::vector<std::string> autorunhost_NoCheck(s32* pTables, s32* pMembers)
{
    if (pTables)
        *pTables = 0;
    if (pMembers)
        *pMembers = 0;
    return {};
}

// Filled by position: entries of the same signature would swap without a compile error.
const autorun_host s_Default = {autorunhost_Nothing,    autorunhost_Nothing, autorunhost_No,
                                autorunhost_No,         autorunhost_NoLevel, autorunhost_Nothing,
                                autorunhost_NotWritten, autorunhost_NoCheck};
autorun_host s_Host = s_Default;
} // namespace

// Replaces the whole table; a null member is not filled from the defaults.
void autorun_SetHost(const autorun_host* pHost) { s_Host = pHost ? *pHost : s_Default; }
const autorun_host& autorun_GetHost() { return s_Host; }
const autorun_host& autorun_GetDefaultHost() { return s_Default; }
