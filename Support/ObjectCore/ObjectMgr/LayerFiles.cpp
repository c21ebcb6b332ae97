// A level's layer files as the level loader reads them (see the header).
//   layer lists: typed text, first table "Layers", "LayerName:s" per record
//       (a table without a count runs to the next header);
//   "<layer>.export": binary field file, one table per object type name, one
//       record per object ("GUID:s" and the fields the type's OnImport reads,
//       which may go on into the tables after it); "Resources" is skipped.
#include "Support/ObjectCore/ObjectMgr/LayerFiles.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Quendle/Auxiliary/Parsing/ValueRange.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "q_context.h"
#include "q_debug.h"
#include "q_file.h"
#include "q_memory.h"
#include "q_plus.h"

namespace
{
constexpr s32 LAYERFILES_NAME_SIZE = 64; // layer names: 63 characters

// Records of the current table: as many as its header counts (a table
// without a count runs to the next header).
bool layerfiles_MoreRecords(text_in& In, s32 Record)
{
    if (In.GetHeaderCount() >= 0 && Record >= In.GetHeaderCount())
        return false;
    return In.ReadFields();
}

// Skips the tables a record brings after it (which an import would read),
// with their records, when more records of its table follow: after a
// table's last record the next header is the next table's.
void layerfiles_SkipOwnTables(bin_in& In, bool bMore)
{
    while (bMore && In.IsAtHeader() && In.ReadHeader())
    {
        for (s32 r = 0; r < In.GetHeaderValue(); r++)
        {
            if (!In.ReadFields())
                return;
        }
    }
}
} // namespace

bool layer_FindFile(const char* pName, qstring& Path, const char* pLevelRoot)
{
    // Names with a folder part are allowed for resource names, but never one
    // that climbs out of its root or is absolute.
    if (!pName || !pName[0] || pName[0] == '/' || pName[0] == '\\' || q_strchr(pName, ':'))
        return false;
    for (const char* p = pName; *p;)
    {
        const char* pEnd = p;
        while (*pEnd && *pEnd != '/' && *pEnd != '\\')
            pEnd++;
        if (pEnd - p == 2 && p[0] == '.' && p[1] == '.')
            return false;
        p = *pEnd ? pEnd + 1 : pEnd;
    }
    for (s32 i = 0; i < RSC_ROOT_COUNT; i++)
    {
        const char* pRoot = i == 0 && pLevelRoot ? pLevelRoot : g_RscMgr.GetRootPath(i);
        if (i > 0 && (!pRoot || !pRoot[0]))
            continue;
        qstring Candidate;
        Candidate.Format("%s%s", pRoot ? pRoot : "", pName);
        Q_FILE* pFile = q_fopen(Candidate.Get(), "rb");
        if (pFile)
        {
            q_fclose(pFile);
            Path = Candidate;
            return true;
        }
    }
    return false;
}

layer_list_result layer_ReadList(const char* pFile, const char* pLevelRoot, qarray<qstring>& Names, qstring& Path)
{
    text_in In;
    if (!layer_FindFile(pFile, Path, pLevelRoot) || !In.OpenFile(Path.Get()))
        return LAYER_LIST_NOT_FOUND;
    if (!In.ReadHeader() || q_strcmp(In.GetHeaderName(), "Layers") != 0)
    {
        In.CloseFile();
        return LAYER_LIST_NO_HEADER;
    }
    const s32 First = Names.GetCount();
    qarray<s32> Records; // the record each name kept came from
    const parse_value_source Source = {"layer_ReadList", Path.Get(), nullptr};
    for (s32 Record = 0; layerfiles_MoreRecords(In, Record); Record++)
    {
        char Name[TEXTIN_MAX_STRING + 1];
        if (!In.GetString("LayerName", Name, sizeof(Name)))
            continue;
        if (q_strlen(Name) > LAYERFILES_NAME_SIZE - 1)
        {
            parse_ValueNote(Source, "record %d's LayerName '%s' of %d characters is cut to %d", Record,
                            q_printable(Name).Get(), q_strlen(Name), LAYERFILES_NAME_SIZE - 1);
            Name[LAYERFILES_NAME_SIZE - 1] = 0;
        }
        // A layer named again would be loaded or activated twice: the list
        // keeps its first record.
        s32 Earlier = -1;
        for (s32 i = First; i < Names.GetCount() && Earlier < 0; i++)
            if (q_stricmp(Names[i].Get(), Name) == 0)
                Earlier = Records[i - First];
        if (Earlier >= 0)
        {
            parse_ValueNote(Source, "record %d's LayerName '%s' names the layer of record %d again; it is passed over",
                            Record, q_printable(Name).Get(), Earlier);
            continue;
        }
        Names.Append(qstring(Name));
        Records.Append(Record);
    }
    In.CloseFile();
    return LAYER_LIST_READ;
}

s32 layer_ListObjects(const char* pLevelRoot, qarray<u64>& Guids, bool& bAllNamed)
{
    Guids.Clear();
    bAllNamed = true;
    qarray<qstring> Names;
    qstring Path;
    if (layer_ReadList(LAYER_LEVEL_LIST, pLevelRoot, Names, Path) != LAYER_LIST_READ)
        return -1;
    // The objects the load would make from each layer's export, by their
    // records (none is made).
    struct layer_listed
    {
        qarray<u64>* pGuids;
        bool* pAllNamed;
    } Listed = {&Guids, &bAllNamed};
    layer_import_hooks Hooks;
    Hooks.pUser = &Listed;
    Hooks.pRecord = [](s32, u64 Guid, void* pUser) {
        layer_listed& L = *static_cast<layer_listed*>(pUser);
        if (Guid == 0)
            *L.pAllNamed = false;
        else
            L.pGuids->Append(Guid);
        return false;
    };
    s32 Count = 0;
    for (s32 i = 0; i < Names.GetCount(); i++)
    {
        // The load keeps the names that are plain file names.
        const char* pLayer = Names[i].Get();
        if (!q_IsSafeName(pLayer))
            continue;
        Count++;
        qstring Export;
        bin_in In;
        if (!layer_FindFile(qstring(qfs("%s.export", pLayer)).Get(), Export, pLevelRoot) || !In.OpenFile(Export.Get()))
            continue;
        layer_ImportObjects(In, Hooks);
        In.CloseFile();
    }
    return Count;
}

void layer_ImportObjects(bin_in& In, const layer_import_hooks& Hooks)
{
    while (In.ReadHeader())
    {
        const char* pTable = In.GetHeaderName();
        if (Hooks.pTable)
            Hooks.pTable(pTable, Hooks.pUser);
        if (!pTable || q_strcmp(pTable, "Resources") == 0)
            continue;
        const s32 TypeId = g_ObjMgr.GetTypeIdByName(pTable);
        const char* pTypeName = g_ObjMgr.GetTypeName(TypeId);
        if (!pTypeName || q_stricmp(pTypeName, pTable) != 0)
            continue; // no registered type of that name
        const s32 Records = In.GetHeaderValue();
        for (s32 r = 0; r < Records; r++)
        {
            // The first record lies in the table; each later one behind the
            // records the object before it read past its own.
            if (!In.ReadFields())
                break;
            char GuidText[BININ_STRING_SIZE];
            guid Guid = 0;
            if (In.GetString("GUID", GuidText, sizeof(GuidText)))
                Guid = guid_FromString(GuidText);
            const bool bMore = r + 1 < Records;
            if (Hooks.pRecord && !Hooks.pRecord(TypeId, Guid, Hooks.pUser))
            {
                layerfiles_SkipOwnTables(In, bMore);
                continue;
            }
            guid Created;
            {
                qmem_scope TypeMemory(pTypeName);
                Created = g_ObjMgr.CreateObject(TypeId, Guid, TRUE);
            }
            object* pObject = g_ObjMgr.LockObject(Created);
            if (!pObject)
            {
                layerfiles_SkipOwnTables(In, bMore);
                continue;
            }
            {
                qcontext ImportScope("pObject->OnImport");
                pObject->OnImport(In);
            }
            {
                qcontext PostScope("pObject->PostLoad");
                pObject->PostLoad();
            }
            if (Hooks.pMade)
                Hooks.pMade(pObject, Hooks.pUser);
        }
        // The per-type load memory would add the heap growth across the
        // table; this allocator records none, so it stays 0.
    }
}
