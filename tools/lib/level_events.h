// The event manager's data: the pain table "PainTable.Info" (typed text, one
// "PainTable" section of sixteen fields a row) written by the engine's text
// writer. Shared by tests, benchmarks, fuzz seeds and the sample builder.
#pragma once

#include <string>
#include <vector>

// One row, as the file spells it (the game upper-cases the key and turns its
// blanks into "_"). A flag column holds its number as written: the game takes
// its lowest bit.
struct events_pain_row
{
    std::string CreatureEvent;
    int DamageToWemble = 0;
    int DamageToNPC = 0;
    int PoisonDamage = 0;
    int PoisonTicks = 0;
    int PoisonPct = 0;
    int Knockback = 0, BreakShields = 0, Webbed = 0, Freeze = 0, Fire = 0, Glinder = 0, Stick = 0;
    std::string AudioSource = "NONE";
    std::string Type = "Melee";
    int DamageAllies = 0;
};

// Writes the rows as one "PainTable" section; false with Error when the file
// cannot be written.
bool events_WritePainTable(const std::string& Path, const std::vector<events_pain_row>& Rows, std::string& Error);
