// The credits table's source: a UTF-8 text file, one credits line per line
// (blank lines stay blank lines), made into string-table entries keyed by
// line number ("0", "1", ...). Used by `dumkin-data credits build` and the
// sample builder.
#pragma once

#include <string>
#include <vector>

#include "tool_strings.h"

// False (with Error naming the file and line) when the file cannot be read
// or a line is no UTF-8 text.
bool tool_CreditsFromText(const std::string& Path, std::vector<tool_string_entry>& Entries, std::string& Error);
