// The level a layer export belongs to, as the game's reference checks see it
// once the level is loaded: every object of the level's layers, made by the
// game's own walk of their exports (as the level loader makes them), and the
// dialogue of the level's dialogue package read from the data folder the
// export lies in (Levels/<level>/, with Common/ and the data root beside it).
// The globals record's checks ("ai check", "conversations check") run the
// game's own reference checks against it.
#pragma once

#include <string>
#include <vector>

#include "q_types.h"

// Runs the game's reference checks of a globals record (its opening cinema,
// then the AI links and the conversations already imported) against the
// level of pExportPath; the lines they log are captured into Lines.
void toolrefs_CheckGlobals(const char* pExportPath, u64 OpeningCinema, const char* pLevelName,
                           std::vector<std::string>& Lines);
