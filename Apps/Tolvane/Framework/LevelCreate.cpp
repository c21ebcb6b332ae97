/*
 * A matching table row builds the level through its own Create; otherwise LevelDefault takes the
 * name.
 */
#include "Apps/Tolvane/Framework/LevelCreate.h"

#include "Support/Story/Levels/Scripts/LevelTable.h"

#include <new>

level* LevelCreate(const char* pName)
{
    if (const level_row* pRow = level_FindRow(pName))
        return pRow->Create(pRow);
    return new (std::nothrow) LevelDefault(pName);
}
