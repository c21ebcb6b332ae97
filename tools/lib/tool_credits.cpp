// The credits source reader.
#include "tool_credits.h"

#include <fstream>

bool tool_CreditsFromText(const std::string& Path, std::vector<tool_string_entry>& Entries, std::string& Error)
{
    Entries.clear();
    std::ifstream In(Path, std::ios::binary);
    if (!In)
    {
        Error = "cannot read " + Path;
        return false;
    }
    std::string Line;
    while (std::getline(In, Line))
    {
        // Binary mode leaves the '\r' of a CRLF ending in place; dropping it gives the same text
        // for both kinds of line ending.
        if (!Line.empty() && Line.back() == '\r')
            Line.pop_back();
        tool_string_entry E;
        E.Key = std::to_string(Entries.size());
        if (!tool_Utf8ToUtf16(Line, E.Text))
        {
            Error = Path + ": line " + std::to_string(Entries.size() + 1) + " is no UTF-8 text";
            return false;
        }
        Entries.push_back(E);
    }
    return true;
}
