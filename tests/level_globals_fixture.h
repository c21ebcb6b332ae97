// Writes blocks as a globals object's record in a scratch folder and opens
// the file with the reader standing after that record, where the globals
// object hands it to its managers' imports (the AI, the conversations).
#pragma once

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "level_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline ::testing::AssertionResult levelglobals_Open(const std::vector<level_fixture_table>& Tables,
                                                    dumkin_test::temp_dir& Dir, bin_in& In)
{
    level_fixture Level;
    level_fixture_layer L;
    L.Name = "Layer";
    level_fixture_object O;
    O.Type = "Globals";
    O.Guid = 0x500;
    O.Tables = Tables;
    L.Objects = {O};
    Level.Layers = {L};
    std::string Error;
    if (!level_FixtureWrite(Level, Dir.Path(), Error))
        return ::testing::AssertionFailure() << Error;
    if (!In.OpenFile(Dir.File("Layer.export").c_str()) || !In.ReadHeader() || !In.ReadFields())
        return ::testing::AssertionFailure() << "the globals record does not read back";
    return ::testing::AssertionSuccess();
}
