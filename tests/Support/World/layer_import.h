// Test helper: writes objects as one layer's ".export" with the level writer
// and reads a layer back the way the layer loader does.
#pragma once

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "level_fixture.h"
#include "test_support.h"

#include <string>
#include <vector>

// Every table of a registered type makes its objects (with the record's GUID)
// and imports them; an import may read the blocks after its record. The
// objects made, in file order; none when the file cannot be opened.
inline std::vector<guid> layerimport_ReadFile(const std::string& Path)
{
    std::vector<guid> Made;
    bin_in In;
    if (!In.OpenFile(Path.c_str()))
        return Made;
    while (In.ReadHeader())
    {
        const s32 TypeId = g_ObjMgr.GetTypeIdByName(In.GetHeaderName());
        if (TypeId < 0 || !g_ObjMgr.GetTypeName(TypeId))
            continue;
        const s32 Records = In.GetHeaderValue();
        for (s32 r = 0; r < Records && In.ReadFields(); r++)
        {
            u64 Guid = 0;
            char Text[BININ_STRING_SIZE];
            if (In.GetString("GUID", Text, sizeof(Text)))
                Guid = guid_FromString(Text);
            const guid G = g_ObjMgr.CreateObject(TypeId, Guid, TRUE);
            object* p = g_ObjMgr.LockObject(G);
            if (!p)
                continue;
            p->OnImport(In);
            Made.push_back(G);
        }
    }
    In.CloseFile();
    return Made;
}

// Writes the objects as the layer "Layer" into Dir and reads them back.
inline std::vector<object*> layerimport_Load(const std::vector<level_fixture_object>& Objects,
                                             dumkin_test::temp_dir& Dir)
{
    level_fixture Level;
    level_fixture_layer L;
    L.Name = "Layer";
    L.Objects = Objects;
    Level.Layers = {L};
    std::string Error;
    std::vector<object*> Made;
    if (!level_FixtureWrite(Level, Dir.Path(), Error))
        return Made;
    for (guid G : layerimport_ReadFile(Dir.File("Layer.export")))
        if (object* p = g_ObjMgr.LockObject(G))
            Made.push_back(p);
    return Made;
}
