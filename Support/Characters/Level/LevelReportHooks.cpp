// The levels' report to a watcher, neutral until the story levels install theirs.
#include "Support/Characters/Level/LevelReportHooks.h"

#include "q_hooktable.h"

// Holds the current table of report callbacks, which starts as functions that do nothing, so a
// watcher can call through it before any level installs its own; an installed table is copied, and
// null brings the neutral one back.
Q_HOOK_TABLE(level_report_hooks);

namespace
{
void levelreport_NoWatch(s32, level*, qbool) {}
void levelreport_NoReset() {}
void levelreport_NoClock(f64 (*)()) {}

const level_report_hooks s_LevelReportDefault = {levelreport_NoWatch, levelreport_NoReset, levelreport_NoClock};
level_report_hooks s_LevelReport = s_LevelReportDefault;
} // namespace

void level_SetReportHooks(const level_report_hooks* pHooks)
{
    s_LevelReport = pHooks ? *pHooks : s_LevelReportDefault;
}
const level_report_hooks& level_GetReportHooks() { return s_LevelReport; }
const level_report_hooks& level_GetDefaultReportHooks() { return s_LevelReportDefault; }
