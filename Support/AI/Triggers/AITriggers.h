// The AI trigger classes: the conditions the AI links test, made by type
// number through the AI manager's trigger factory. Main thread only.
#pragma once

// Installs the trigger classes in the AI manager's trigger factory (the program's wiring calls it).
void aitriggers_Install();
