// The program's one wiring step: every hook table through which a lower
// library calls up into the game (the player's questions to the world, the
// camera, the HUD and the level; the objects' questions to the player and the
// effect managers; the application's own services) is filled here, once, at
// start-up. Main thread only.
#pragma once

#include "q_types.h"

#include <cstddef>
#include <string>
#include <vector>

// Installs every member of every hook table; called once before the application runs.
void program_Wire();
// Puts every table back to the libraries' own answers (tests).
void program_Unwire();
// The part of program_Wire that installs the libraries' answers to one
// another, wing by wing, and the application's own (tests).
void program_WireWorld();

// One member of a hook table as the wiring check sees it. A member the
// library answers itself (its own answer is the real service: the audio
// manager, the raw input, the front end's settings) may stay at the library's
// default; every other member must differ from the table's neutral instance.
struct program_hook_member
{
    const char* pName;
    bool bLibraryAnswers;
};

// One hook table: its members in declaration order (each one function or
// object pointer wide), and copies of what is installed and of its neutral
// instance (what the library holds when nothing was installed).
struct program_hook_table
{
    const char* pName;
    const program_hook_member* pMembers;
    s32 MemberCount;
    size_t Size;
    void (*CopyInstalled)(void* pOut);
    void (*CopyNeutral)(void* pOut);
};

// Every hook table the wiring step fills: one description per table that a
// library names with Q_HOOK_TABLE.
s32 program_GetHookTables(const program_hook_table** ppOut);

// Members left neutral on purpose because the subsystem that fills them is
// not built yet ("table.member" and the reason). Every subsystem is built, so
// the program's list is empty; the check still takes one, so a member left
// out on purpose later is named with its reason.
struct program_unbuilt_member
{
    const char* pMember;
    const char* pWhy;
};
s32 program_GetUnbuiltMembers(const program_unbuilt_member** ppOut);

// The wiring check: one line per hook table a library names that has no
// description here (or more than one), per description of a table no library
// names, per member left neutral that is neither the library's own answer nor
// on the unbuilt list, per listed member that is installed after all (the
// list must shrink) and per list entry that names no member. Empty when the
// wiring is complete.
std::vector<std::string> program_CheckWiring();
// The same check against another unbuilt list (tests).
std::vector<std::string> program_CheckWiring(const program_unbuilt_member* pUnbuilt, s32 Count);
