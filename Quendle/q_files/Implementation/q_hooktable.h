// The names of the hook tables through which a lower library calls up into
// the game and which the program's one wiring step fills. Each table's own
// .cpp names it with one static record (Q_HOOK_TABLE), so the program can
// check that it describes, and fills, every table that is linked in. Records
// join the list during static initialisation; read it after main starts,
// from the main thread.
#pragma once

class qhooktable
{
public:
    explicit qhooktable(const char* pName); // joins the list
    ~qhooktable();                          // leaves it
    qhooktable(const qhooktable&) = delete;
    qhooktable& operator=(const qhooktable&) = delete;

    const char* GetName() const { return m_pName; }
    const qhooktable* GetNext() const { return m_pNext; }

private:
    const char* m_pName;
    qhooktable* m_pNext;
};

// The newest record first; NULL when no table is linked in.
const qhooktable* q_GetHookTables();

// One record per table, in the .cpp that holds the table: Q_HOOK_TABLE(varnox_hooks).
#define Q_HOOK_TABLE(Name) static qhooktable s_HookTable_##Name(#Name)
