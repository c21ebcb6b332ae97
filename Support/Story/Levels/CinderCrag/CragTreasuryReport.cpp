/*
 * Prints a line on the state of the treasury wing whenever that line differs from the last one
 * printed. report_CragTreasury builds the text from the level's flags, chain arms and stages and
 * compares it with s_Last; report_ResetCragTreasury empties s_Last, so the next call on the level
 * prints even an unchanged state.
 */
#include "Support/Story/Levels/CinderCrag/CragTreasuryReport.h"

#include <cstdio>
#include <string>

#include "Support/Story/Levels/CinderCrag/LevelCinderCrag.h"

namespace
{
std::string s_Last;
} // namespace

void report_ResetCragTreasury() { s_Last.clear(); }

void report_CragTreasury(s32 Frame, level* pLevel)
{
    if (!pLevel || !pLevel->IsNamed("CH10_CinderCrag"))
        return;
    // static_cast checks nothing itself, so the name test above has to come first.
    LevelCinderCrag* p = static_cast<LevelCinderCrag*>(pLevel);
    const u32 F = p->GetFlags();
    auto Bit = [F](u32 b) { return (F & b) ? '1' : '0'; };
    char Line[160];
    std::snprintf(Line, sizeof(Line),
                  "hall doors %c, throne %c, chain %c, arms %c%c%c%c, pillar stage %d, key %c, treasury canal %c, "
                  "door stage %d",
                  Bit(CRAG_HALL_DONE), Bit(CRAG_THRONE), Bit(CRAG_CHAIN), p->IsChainArmDone(0) ? '1' : '0',
                  p->IsChainArmDone(1) ? '1' : '0', p->IsChainArmDone(2) ? '1' : '0',
                  p->IsChainArmDone(3) ? '1' : '0', p->GetPillarStage(), Bit(CRAG_KEY), Bit(CRAG_TREASURY),
                  p->GetDoorStage());
    if (s_Last == Line)
        return;
    s_Last = Line;
    printf("dumkin: frame %d: cindercrag %s\n", Frame, Line);
}
