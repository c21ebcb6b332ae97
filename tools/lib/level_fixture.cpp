/*
 * Turns a level described in memory into the files of a level folder: layer lists, one export and
 * one resource list per layer, manual resources and selection sets. The field builders put a name
 * and its type letters into one text and the value into the matching slot; levelfix_AddField later
 * reads both to pick the writer's call. level_FixtureWrite drives the writers in a fixed order and
 * stops at the first one that reports failure, so files written before it stay on disk. A ready
 * sample level, a camera path builder and a plain byte writer complete the set.
 */
#include "level_fixture.h"

#include <algorithm>
#include <cmath>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Quendle/Auxiliary/Parsing/TextOut.h"

// The letter after the colon must agree with the slot filled here: levelfix_AddField picks the
// slot by it, so a "d" with its value in Float would be written as the untouched Int.
level_fixture_field level_FieldInt(const std::string& Name, s32 Value)
{
    level_fixture_field F;
    F.Text = Name + ":d";
    F.Int = Value;
    return F;
}

level_fixture_field level_FieldFloat(const std::string& Name, f64 Value)
{
    level_fixture_field F;
    F.Text = Name + ":f";
    F.Float = Value;
    return F;
}

level_fixture_field level_FieldString(const std::string& Name, const std::string& Value)
{
    level_fixture_field F;
    F.Text = Name + ":s";
    F.String = Value;
    return F;
}

// High word first, both padded to eight upper-case hex digits: 0x0000100100000001 gives
// "00001001_00000001".
std::string level_GuidText(u64 Guid)
{
    char Text[32];
    std::snprintf(Text, sizeof(Text), "%08X_%08X", static_cast<u32>(Guid >> 32), static_cast<u32>(Guid));
    return Text;
}

namespace
{
// The header carries the number of names, so an empty list still makes a file with a count of 0.
// The error count is read after closing, so that it takes in what goes wrong up to then.
bool levelfix_WriteList(const std::string& Path, const char* pHeader, const char* pField,
                        const std::vector<std::string>& Names)
{
    text_out Out;
    if (!Out.OpenFile(Path.c_str()))
        return false;
    Out.AddHeader(pHeader, static_cast<s32>(Names.size()));
    for (const std::string& N : Names)
    {
        Out.AddField(pField, N.c_str());
        Out.AddEndLine();
    }
    Out.CloseFile();
    return Out.GetErrorCount() == 0;
}

// One field of a record by its letters: "d", "f", "s", three or six floats,
// ten floats, four integers ("dddd", the values in Floats) or a GUID ("g", Floats low and high word).
void levelfix_AddField(bin_out& Out, const level_fixture_field& F)
{
    // The number of values is tested before the letter, since "Pos:fff" also ends in 'f' and would
    // otherwise be written as the single Float. GUID words and integers kept in Floats lose
    // nothing, as an f64 holds any 32-bit integer exactly.
    const char Letter = F.Text.empty() ? 'd' : F.Text.back();
    if (F.Ints.size() == 4)
        Out.AddField(F.Text.c_str(), F.Ints[0], F.Ints[1], F.Ints[2], F.Ints[3]);
    else if (F.Floats.size() == 4 && Letter == 'd')
        Out.AddField(F.Text.c_str(), static_cast<s32>(F.Floats[0]), static_cast<s32>(F.Floats[1]),
                     static_cast<s32>(F.Floats[2]), static_cast<s32>(F.Floats[3]));
    else if (F.Floats.size() == 2 && Letter == 'g')
        Out.AddField(F.Text.c_str(), static_cast<u32>(F.Floats[0]), static_cast<u32>(F.Floats[1]));
    else if (F.Floats.size() == 3)
        Out.AddField(F.Text.c_str(), F.Floats[0], F.Floats[1], F.Floats[2]);
    else if (F.Floats.size() == 6)
        Out.AddField(F.Text.c_str(), F.Floats[0], F.Floats[1], F.Floats[2], F.Floats[3], F.Floats[4], F.Floats[5]);
    else if (F.Floats.size() == 10) // a water's ten preset heights
        Out.AddField(F.Text.c_str(), F.Floats[0], F.Floats[1], F.Floats[2], F.Floats[3], F.Floats[4], F.Floats[5],
                     F.Floats[6], F.Floats[7], F.Floats[8], F.Floats[9]);
    else if (Letter == 's')
        Out.AddField(F.Text.c_str(), F.String.c_str());
    else if (Letter == 'f')
        Out.AddField(F.Text.c_str(), F.Float);
    else
        Out.AddField(F.Text.c_str(), F.Int);
}


// One line per set: its GUID, the member count, the name, then the members' GUIDs. The sample's
// set becomes "00001001_00000010" 2 "Landmarks" "00001001_00000001" "00001001_00000002".
bool levelfix_WriteSelSets(const std::string& Path, const std::vector<level_fixture_selset>& Sets)
{
    std::FILE* pFile = std::fopen(Path.c_str(), "wb");
    if (!pFile)
        return false;
    for (const level_fixture_selset& S : Sets)
    {
        std::fprintf(pFile, "\"%s\" %d \"%s\"", level_GuidText(S.Guid).c_str(), static_cast<int>(S.Members.size()),
                     S.Name.c_str());
        for (u64 M : S.Members)
            std::fprintf(pFile, " \"%s\"", level_GuidText(M).c_str());
        std::fprintf(pFile, "\n");
    }
    // Output is buffered, so a full disk may only show when the file is closed; hence the result
    // comes from there.
    return std::fclose(pFile) == 0;
}
} // namespace

bool level_WriteExport(const std::string& Path, const level_fixture_layer& L)
{
    bin_out Out;
    if (!Out.OpenFile(Path.c_str()))
        return false;
    // Types are kept in order of first appearance, so the same layer gives the same order of
    // sections each time.
    std::vector<std::string> Types;
    for (const level_fixture_object& O : L.Objects)
    {
        bool bSeen = false;
        for (const std::string& T : Types)
            bSeen = bSeen || T == O.Type;
        if (!bSeen)
            Types.push_back(O.Type);
    }
    for (const std::string& T : Types)
    {
        // A header states its record count before the records, so the objects are counted in a
        // pass of their own.
        s32 Count = 0;
        for (const level_fixture_object& O : L.Objects)
            Count += O.Type == T;
        Out.AddHeader(T.c_str(), Count);
        for (const level_fixture_object& O : L.Objects)
        {
            if (O.Type != T)
                continue;
            Out.AddField("GUID:s", level_GuidText(O.Guid).c_str());
            for (const level_fixture_field& F : O.Fields)
                levelfix_AddField(Out, F);
            Out.AddEndLine();
            // An object's tables follow its own record directly. Their headers hold just a name
            // and a count, no GUID, so position alone ties a table to its object.
            for (const level_fixture_table& Table : O.Tables)
            {
                Out.AddHeader(Table.Name.c_str(), static_cast<s32>(Table.Records.size()));
                for (const std::vector<level_fixture_field>& Record : Table.Records)
                {
                    for (const level_fixture_field& F : Record)
                        levelfix_AddField(Out, F);
                    Out.AddEndLine();
                }
            }
        }
    }
    Out.Close();
    return true;
}

bool level_WriteLayerList(const std::string& Path, const std::vector<std::string>& Names)
{
    return levelfix_WriteList(Path, "Layers", "LayerName:s", Names);
}

bool level_WriteResourceList(const std::string& Path, const std::vector<std::string>& Names)
{
    return levelfix_WriteList(Path, "Resources", "Name:s", Names);
}

bool level_FixtureWrite(const level_fixture& Level, const std::string& Folder, std::string& Error)
{
    // An empty Folder stays empty: adding a slash would turn a path relative to the working
    // directory into one at the root.
    const std::string Dir = Folder.empty() || Folder.back() == '/' ? Folder : Folder + "/";
    std::vector<std::string> All;
    for (const level_fixture_layer& L : Level.Layers)
        All.push_back(L.Name);
    struct list_file
    {
        const char* pName;
        const std::vector<std::string>* pNames;
    };
    // The first list is derived from Layers, while the two initial lists are written as the caller
    // gave them, without a check that their names are among the layers.
    const list_file Lists[] = {{"AllUsedLayers.txt", &All},
                               {"InitialObjectLayers.txt", &Level.InitialObjectLayers},
                               {"InitialResourceLayers.txt", &Level.InitialResourceLayers}};
    for (const list_file& F : Lists)
    {
        if (!level_WriteLayerList(Dir + F.pName, *F.pNames))
        {
            Error = std::string("cannot write ") + F.pName;
            return false;
        }
    }
    for (const level_fixture_layer& L : Level.Layers)
    {
        // A layer without objects still gets an export unless bWriteExport is off, but one without
        // resources gets no resource list. Nothing is deleted here, so a list from an earlier
        // write to the same folder stays.
        if (L.bWriteExport && !level_WriteExport(Dir + L.Name + ".export", L))
        {
            Error = "cannot write " + L.Name + ".export";
            return false;
        }
        if (!L.Resources.empty() && !level_WriteResourceList(Dir + L.Name + ".exportres", L.Resources))
        {
            Error = "cannot write " + L.Name + ".exportres";
            return false;
        }
    }
    if (!Level.ManualResources.empty() && !level_WriteResourceList(Dir + "exportres.txt", Level.ManualResources))
    {
        Error = "cannot write exportres.txt";
        return false;
    }
    if (!Level.SelectionSets.empty() && !levelfix_WriteSelSets(Dir + "SelectionSets.hss", Level.SelectionSets))
    {
        Error = "cannot write SelectionSets.hss";
        return false;
    }
    return true;
}

level_fixture level_SampleFixture()
{
    level_fixture L;
    level_fixture_layer Town;
    Town.Name = "Town";
    level_fixture_object Well;
    Well.Type = "Marker";
    Well.Guid = 0x0000100100000001ull;
    Well.Fields = {level_FieldString("ObjName", "Well"), level_FieldInt("ObjSaveFlag", 1)};
    // Copying Well carries over the Type; Guid and Fields must then be replaced, or two objects
    // would share an identity. Rock is made the same way but has no ObjSaveFlag.
    level_fixture_object Gate = Well;
    Gate.Guid = 0x0000100100000002ull;
    Gate.Fields = {level_FieldString("ObjName", "Gate"), level_FieldInt("ObjSaveFlag", 1)};
    Town.Objects = {Well, Gate};
    Town.Resources = {"town_ground.qbmp"};
    level_fixture_layer Caves;
    Caves.Name = "Caves";
    level_fixture_object Rock = Well;
    Rock.Guid = 0x0000100100000003ull;
    Rock.Fields = {level_FieldString("ObjName", "Rock")};
    Caves.Objects = {Rock};
    Caves.Resources = {"cave_wall.qbmp"};
    L.Layers = {Town, Caves};
    // Caves is in the level but in neither initial list, so the sample has both a layer present at
    // the start and one that is not.
    L.InitialObjectLayers = {"Town"};
    L.InitialResourceLayers = {"Town"};
    L.ManualResources = {"sky.qbmp"};
    level_fixture_selset Set;
    Set.Guid = 0x0000100100000010ull;
    Set.Name = "Landmarks";
    Set.Members = {Well.Guid, Gate.Guid};
    L.SelectionSets = {Set};
    return L;
}

level_fixture_field level_FieldFloats(const std::string& Name, const std::vector<f64>& Values)
{
    level_fixture_field F;
    // One 'f' per value, so three values under "Pos" give "Pos:fff". levelfix_AddField writes
    // lists of three, six or ten.
    F.Text = Name + ":" + std::string(Values.size(), 'f');
    F.Floats = Values;
    return F;
}

// Points is a flat run of x, y, z; an incomplete triple at the end is dropped. Give at least one
// point, as the bounds are taken from the points alone.
level_fixture_object level_CameraPath(u64 Guid, const std::vector<f64>& Points, bool bLoops)
{
    level_fixture_object O;
    O.Type = "CameraPath";
    O.Guid = Guid;
    const size_t n = Points.size() / 3;
    f64 Min[3] = {1e30, 1e30, 1e30}, Max[3] = {-1e30, -1e30, -1e30};
    for (size_t k = 0; k < n; k++)
        for (int a = 0; a < 3; a++)
        {
            Min[a] = std::min(Min[a], Points[3 * k + a]);
            Max[a] = std::max(Max[a], Points[3 * k + a]);
        }
    f64 Range[3];
    // The floor of 1 keeps the division below from dividing by zero on an axis where no point
    // moves, as on a level path's Y.
    for (int a = 0; a < 3; a++)
        Range[a] = std::max(1.0, Max[a] - Min[a]);
    O.Fields = {level_FieldFloats("Pos", {0, 0, 0}),
                level_FieldFloats("BBox", {Min[0], Min[1], Min[2], Max[0], Max[1], Max[2]}),
                level_FieldInt("Loops", bLoops ? 1 : 0),
                level_FieldFloats("Range", {Range[0], Range[1], Range[2]}),
                level_FieldFloats("Min", {Min[0], Min[1], Min[2]}),
                level_FieldFloat("PlaySpeed", 1.0)};
    level_fixture_table Keys;
    Keys.Name = "Keyframes";
    for (size_t k = 0; k < n; k++)
    {
        // Facing the next key: yaw about Y as a quaternion (0, sin, 0, cos) of the half angle.
        const size_t j = (k + 1) % n;
        // Yaw 0 looks along +z. A next key straight along +x gives 90 degrees, so sine and cosine
        // of 45 degrees, stored as 23169 in both OriY and OriW.
        const f64 Yaw = std::atan2(Points[3 * j] - Points[3 * k], Points[3 * j + 2] - Points[3 * k + 2]);
        const f64 Ori[4] = {0.0, std::sin(Yaw * 0.5), 0.0, std::cos(Yaw * 0.5)};
        std::vector<level_fixture_field> Record;
        static const char* const s_Pos[3] = {"PosX", "PosY", "PosZ"};
        static const char* const s_Ori[4] = {"OriX", "OriY", "OriZ", "OriW"};
        // Positions are stored as fractions of the box, 0 to 32767, and Min and Range in the
        // object turn them back. With Min 100 and Range 200, a coordinate of 150 gives 8191.75,
        // cut to 8191.
        for (int a = 0; a < 3; a++)
            Record.push_back(level_FieldInt(s_Pos[a], static_cast<s32>((Points[3 * k + a] - Min[a]) / Range[a] * 32767.0)));
        for (int a = 0; a < 4; a++)
            Record.push_back(level_FieldInt(s_Ori[a], static_cast<s32>(Ori[a] * 32767.0)));
        Keys.Records.push_back(Record);
    }
    O.Tables.push_back(Keys);
    return O;
}

bool level_WriteFileBytes(const std::string& Path, const std::vector<u8>& Bytes, std::string& Error)
{
    std::error_code Ec;
    // The error code keeps this from throwing, as it may for a bare file name with no parent
    // folder. It is not examined, because a folder that is really missing makes the open below
    // fail.
    std::filesystem::create_directories(std::filesystem::path(Path).parent_path(), Ec);
    std::ofstream Out(Path, std::ios::binary);
    Out.write(reinterpret_cast<const char*>(Bytes.data()), static_cast<std::streamsize>(Bytes.size()));
    Out.close();
    // Tested after closing, so one check covers a failed open, a short write and a failed last
    // flush: the stream keeps its failure state through the later calls.
    if (Out.good())
        return true;
    Error = "cannot write " + Path;
    return false;
}
