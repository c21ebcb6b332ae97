// The pain table writer (see level_events.h).
#include "level_events.h"

#include "tool_text.h"

// Rows go out in the order given, with no check for a repeated CreatureEvent; an empty Rows still
// writes the section, with a Count of 0.
bool events_WritePainTable(const std::string& Path, const std::vector<events_pain_row>& Rows, std::string& Error)
{
    using json = nlohmann::ordered_json;
    std::vector<tool_text_section> Sections(1);
    tool_text_section& S = Sections[0];
    S.Name = "PainTable";
    S.Count = static_cast<int>(Rows.size());
    S.FieldNames = {"CreatureEvent", "DamageToWemble", "DamageToNPC", "PoisonDamage", "PoisonTicks", "PoisonPct",
                    "Knockback",     "BreakShields",   "Webbed",      "Freeze",       "Fire",        "Glinder",
                    "Stick",         "AudioSource",    "Type",        "DamageAllies"};
    // The letters pair with FieldNames by position, as do the Values below. A new column needs its
    // entry at the same place in all three lists, and the array size of 16 raised.
    S.FieldTypes = {"s", "d", "d", "d", "d", "d", "d", "d", "d", "d", "d", "d", "d", "s", "s", "d"};
    for (const events_pain_row& R : Rows)
    {
        const json Values[16] = {R.CreatureEvent, R.DamageToWemble, R.DamageToNPC, R.PoisonDamage, R.PoisonTicks,
                                 R.PoisonPct,     R.Knockback,      R.BreakShields, R.Webbed,      R.Freeze,
                                 R.Fire,          R.Glinder,        R.Stick,       R.AudioSource, R.Type,
                                 R.DamageAllies};
        std::vector<json> Record;
        // Each field of a record is a list of its own, here with one value because each type has
        // one letter.
        for (const json& V : Values)
            Record.push_back(json::array({V}));
        S.Records.push_back(Record);
    }
    return tool_TextWrite(Path.c_str(), Sections, Error);
}
