// The level factory: the level class of a level name through the level
// table. Main thread only.
#pragma once

class level;

// A new level object (the caller deletes it): the table's class for its key
// in any case, LevelDefault for NULL or any other name (a name of its own
// gives it the packages named after it). NULL only when memory is refused.
level* LevelCreate(const char* pName);
