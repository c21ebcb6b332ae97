// A level's layer files as the level loader reads them: a file found through
// the resource roots, the layer lists and the objects of a layer export made
// table by table. The level loader and the data tool's checks of a level
// share them, so both see the same objects (main thread).
#pragma once

#include "q_array.h"
#include "q_string.h"
#include "q_types.h"

class bin_in;
class object;

// The path of a level file through the resource roots in order (root 0, the
// level folder, first; pLevelRoot in its place when given, "…/Levels/NAME/");
// false when no root has it or the name is absolute or climbs out ("..").
bool layer_FindFile(const char* pName, qstring& Path, const char* pLevelRoot = nullptr);

// A level's layer list, the first file its load reads: a level's folder holds it.
#define LAYER_LEVEL_LIST "AllUsedLayers.txt"

enum layer_list_result
{
    LAYER_LIST_READ,
    LAYER_LIST_NOT_FOUND,
    LAYER_LIST_NO_HEADER,
};
// The names of a layer list file ("AllUsedLayers.txt" and the others: typed
// text, first table "Layers", "LayerName:s" per record), each cut to 63
// characters; Path is where it was found. Names are as stored: the caller
// refuses those that are no plain file names. A name longer than 63
// characters is cut, and a name an earlier record gives (in any letter case)
// is passed over, each with a line naming the file and the record.
layer_list_result layer_ReadList(const char* pFile, const char* pLevelRoot, qarray<qstring>& Names, qstring& Path);

// The number of layers the level load gives the level in pLevelRoot
// ("…/Levels/NAME/"), read from its "AllUsedLayers.txt" as the load reads it
// (a save of that level holds two flags per layer), and the GUIDs of the
// objects the load creates from the layers' exports, in file order;
// bAllNamed is false when some export record names no GUID (the load gives
// it a new one). -1 when the list cannot be read.
s32 layer_ListObjects(const char* pLevelRoot, qarray<u64>& Guids, bool& bAllNamed);

// Makes the objects of a layer export: each table named after a registered
// type (a table "Resources" aside), each of its records an object of that
// type made with the record's "GUID" (in a layer) and fed the record
// (OnImport, which may read the tables after it, as a cinema's shots), then
// PostLoad. pMade sees each object made, pTable runs before each table;
// pRecord sees each record's type and GUID (0 when it names none) first, and
// an object is made only when it answers true (a record no object takes has
// the tables after it skipped, so the records after it still read); any of
// them may be NULL.
struct layer_import_hooks
{
    void (*pMade)(object* pObject, void* pUser) = nullptr;
    void (*pTable)(const char* pTypeName, void* pUser) = nullptr;
    bool (*pRecord)(s32 TypeId, u64 Guid, void* pUser) = nullptr;
    void* pUser = nullptr;
};
void layer_ImportObjects(bin_in& In, const layer_import_hooks& Hooks);
