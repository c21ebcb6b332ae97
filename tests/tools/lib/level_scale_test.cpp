#include "level_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
struct scaletest_box
{
    f64 Lo[3], Hi[3];
};

// Geometry bounds the scale pass asks for.
const std::map<std::string, scaletest_box>& scaletest_Geometry()
{
    static const std::map<std::string, scaletest_box> s_Geometry = {
        {"crate.rgeom", {{-30, -30, -30}, {30, 30, 30}}},
        {"slab.rgeom", {{-80, 0, -50}, {80, 200, 50}}},
        {"guard.npcgeom", {{-40, -90, -40}, {40, 90, 40}}},
        {"sky.rgeom", {{-5000, -5000, -5000}, {5000, 5000, 5000}}},
    };
    return s_Geometry;
}

bool scaletest_Bounds(const std::string& Name, f64 Box[6])
{
    const auto It = scaletest_Geometry().find(Name);
    if (It == scaletest_Geometry().end())
        return false;
    for (int a = 0; a < 3; a++)
        Box[a] = It->second.Lo[a], Box[3 + a] = It->second.Hi[a];
    return true;
}

level_fixture_object scaletest_Object(const std::string& Type, u64 Guid, const std::string& Name,
                                      const std::vector<f64>& Pos, const std::string& Geometry = "")
{
    level_fixture_object O;
    O.Type = Type;
    O.Guid = Guid;
    O.Fields.push_back(level_FieldString("Name", Name));
    O.Fields.push_back(level_FieldString("ObjName", Name));
    if (!Geometry.empty())
        O.Fields.push_back(level_FieldString("GeometryResource", Geometry));
    O.Fields.push_back(level_FieldFloats(Type == "NPC" ? "Position" : "Pos", Pos));
    return O;
}

level_fixture_object scaletest_Surface(u64 Guid, const std::string& Name, const std::vector<f64>& Box)
{
    level_fixture_object O;
    O.Type = "PlaySurface";
    O.Guid = Guid;
    O.Fields = {level_FieldString("Name", Name), level_FieldFloats("BBox", Box)};
    return O;
}

// A room of HalfSize with a wall shell, a crate, a slab, a guard with its
// sense record, a fire, a nav point, a light and a sky overhead; a second
// layer holds one crate of its own.
level_fixture scaletest_Level(f64 HalfSize)
{
    const f64 H = HalfSize;
    level_fixture L;
    level_fixture_layer Town, Caves;
    Town.Name = "Town";
    Caves.Name = "Caves";
    Town.Objects.push_back(scaletest_Surface(0x100, "Floor", {-H, 0, -H, H, 0, H}));
    Town.Objects.push_back(scaletest_Surface(0x101, "Walls", {-H, 0, -H, H, 300, H}));
    Town.Objects.push_back(scaletest_Object("RigidInstance", 0x102, "Crate", {100, 30, 100}, "crate.rgeom"));
    Town.Objects.push_back(scaletest_Object("RigidInstance", 0x103, "Slab", {-200, 0, -200}, "slab.rgeom"));
    level_fixture_object Guard = scaletest_Object("NPC", 0x104, "Guard", {0, 0, 0}, "guard.npcgeom");
    level_fixture_table Sense;
    Sense.Name = "SenseController";
    Sense.Records.push_back({level_FieldString("ObjName", "Guard")});
    Guard.Tables.push_back(Sense);
    Town.Objects.push_back(Guard);
    Town.Objects.push_back(scaletest_Object("FXObject", 0x105, "Fire", {200, 60, -200}));
    Town.Objects.push_back(scaletest_Object("NavPoint", 0x106, "", {0, 0, 150}));
    Town.Objects.push_back(scaletest_Object("Light", 0x107, "Lamp", {-100, 250, 0}));
    level_fixture_object Sky = scaletest_Object("Skybox", 0x108, "Sky", {0, 0, 0}, "sky.rgeom");
    Sky.Fields.push_back(level_FieldInt("DoesNotCollide", 1));
    Town.Objects.push_back(Sky);
    level_fixture_object Globals;
    Globals.Type = "Globals";
    Globals.Guid = 0x109;
    Globals.Fields = {level_FieldFloats("WembleStartPos", {200, 0, 100})}; // beside the crate: its copies want it
    Town.Objects.push_back(Globals);
    Caves.Objects.push_back(scaletest_Object("RigidInstance", 0x200, "Rock", {-100, 30, 200}, "crate.rgeom"));
    L.Layers = {Town, Caves};
    return L;
}

const level_fixture_field* scaletest_Field(const level_fixture_object& O, const std::string& Text)
{
    for (const level_fixture_field& F : O.Fields)
        if (F.Text == Text)
            return &F;
    return nullptr;
}

// The footprint of a solid object on the floor (x0, z0, x1, z1); false for others.
bool scaletest_Footprint(const level_fixture_object& O, f64 R[4])
{
    const level_fixture_field* pPos = scaletest_Field(O, O.Type == "NPC" ? "Position:fff" : "Pos:fff");
    f64 Half[2] = {40, 40}; // effects
    if (const level_fixture_field* pGeom = scaletest_Field(O, "GeometryResource:s"))
    {
        const scaletest_box& B = scaletest_Geometry().at(pGeom->String);
        Half[0] = std::max(-B.Lo[0], B.Hi[0]);
        Half[1] = std::max(-B.Lo[2], B.Hi[2]);
    }
    if (!pPos || O.Type == "Skybox" || O.Type == "Light")
        return false;
    R[0] = pPos->Floats[0] - Half[0], R[1] = pPos->Floats[2] - Half[1];
    R[2] = pPos->Floats[0] + Half[0], R[3] = pPos->Floats[2] + Half[1];
    return true;
}

std::map<std::string, s32> scaletest_Count(const level_fixture& L)
{
    std::map<std::string, s32> Count;
    for (const level_fixture_layer& Layer : L.Layers)
        for (const level_fixture_object& O : Layer.Objects)
            Count[Layer.Name + "/" + O.Type]++;
    return Count;
}
} // namespace

TEST(LevelScale, CopiesGetTheirOwnGuidNameAndPlaceApartOnTheFloor)
{
    level_fixture L = scaletest_Level(500);
    std::string Error;
    ASSERT_EQ(level_Scale(L, 3, scaletest_Bounds, Error), LEVEL_SCALE_DONE) << Error;

    // Creatures, rigid instances and effects three times over, in their own layers; nothing else copied.
    const std::map<std::string, s32> Count = scaletest_Count(L);
    EXPECT_EQ(Count.at("Town/NPC"), 3);
    EXPECT_EQ(Count.at("Town/RigidInstance"), 6);
    EXPECT_EQ(Count.at("Town/FXObject"), 3);
    EXPECT_EQ(Count.at("Caves/RigidInstance"), 3);
    for (const char* p : {"Town/PlaySurface", "Town/NavPoint", "Town/Light", "Town/Skybox", "Town/Globals"})
        EXPECT_EQ(Count.at(p), p == std::string("Town/PlaySurface") ? 2 : 1) << p;

    std::set<u64> Guids;
    std::set<std::string> Names;
    std::vector<std::array<f64, 4>> Footprints;
    for (const level_fixture_layer& Layer : L.Layers)
        for (const level_fixture_object& O : Layer.Objects)
        {
            EXPECT_NE(O.Guid, 0u);
            EXPECT_TRUE(Guids.insert(O.Guid).second) << "GUID " << level_GuidText(O.Guid) << " twice";
            const level_fixture_field* pName = scaletest_Field(O, "Name:s");
            if (pName && !pName->String.empty())
            {
                EXPECT_TRUE(Names.insert(pName->String).second) << pName->String << " twice";
                if (const level_fixture_field* pObjName = scaletest_Field(O, "ObjName:s"))
                {
                    EXPECT_EQ(pObjName->String, pName->String);
                }
            }
            std::array<f64, 4> R;
            if (scaletest_Footprint(O, R.data()))
            {
                // On the floor, inside the walls.
                EXPECT_TRUE(R[0] > -500 && R[1] > -500 && R[2] < 500 && R[3] < 500) << pName->String;
                Footprints.push_back(R);
            }
        }
    for (const char* p : {"Crate_2", "Crate_3", "Slab_3", "Guard_2", "Fire_3", "Rock_2", "Rock_3"})
        EXPECT_TRUE(Names.count(p)) << p;
    // The player's start stays clear: nothing within 60 of it.
    Footprints.push_back({140, 40, 260, 160});
    // No two solid footprints overlap (the copies keep a gap to everything).
    for (size_t a = 0; a < Footprints.size(); a++)
        for (size_t b = a + 1; b < Footprints.size(); b++)
        {
            const std::array<f64, 4>&P = Footprints[a], &Q = Footprints[b];
            EXPECT_TRUE(P[2] <= Q[0] || Q[2] <= P[0] || P[3] <= Q[1] || Q[3] <= P[1])
                << "footprints " << a << " and " << b << " overlap";
        }
    // A copy's own records are renamed too, and it keeps its height.
    for (const level_fixture_object& O : L.Layers[0].Objects)
    {
        if (O.Type == "NPC" && scaletest_Field(O, "Name:s")->String == "Guard_3")
        {
            ASSERT_EQ(O.Tables.size(), 1u);
            EXPECT_EQ(O.Tables[0].Records[0][0].String, "Guard_3");
        }
        else if (O.Type == "FXObject")
        {
            EXPECT_EQ(scaletest_Field(O, "Pos:fff")->Floats[1], 60.0);
        }
    }
}

// Copies of a creature that takes a side stand near each other; every second
// one joins the rival side so that they fight. A creature of no side (team 0)
// keeps it.
TEST(LevelScale, EverySecondCopyOfACreatureWithASideJoinsTheRival)
{
    for (const s32 Team : {2, 9, 0})
    {
        SCOPED_TRACE(Team);
        level_fixture L = scaletest_Level(500);
        for (level_fixture_object& O : L.Layers[0].Objects)
            if (O.Type == "NPC")
                O.Fields.push_back(level_FieldInt("Team", Team));
        std::string Error;
        ASSERT_EQ(level_Scale(L, 4, scaletest_Bounds, Error), LEVEL_SCALE_DONE) << Error;
        std::map<std::string, s32> Teams;
        for (const level_fixture_object& O : L.Layers[0].Objects)
            if (O.Type == "NPC")
                Teams[scaletest_Field(O, "Name:s")->String] = scaletest_Field(O, "Team:d")->Int;
        const s32 Rival = Team == 0 ? 0 : Team == 9 ? 8 : 9;
        const std::map<std::string, s32> Want = {{"Guard", Team}, {"Guard_2", Rival}, {"Guard_3", Team}, {"Guard_4", Rival}};
        EXPECT_EQ(Teams, Want);
    }
}

TEST(LevelScale, NoRoomLeavesTheLevelAsItWas)
{
    // A floor barely larger than its own objects.
    level_fixture L = scaletest_Level(260);
    const std::map<std::string, s32> Before = scaletest_Count(L);
    std::string Error;
    EXPECT_EQ(level_Scale(L, 16, scaletest_Bounds, Error), LEVEL_SCALE_NO_ROOM);
    EXPECT_NE(Error.find("no room on the floor"), std::string::npos) << Error;
    EXPECT_EQ(scaletest_Count(L), Before);
}

TEST(LevelScale, RefusedFactorsAndLevelsWithoutFloor)
{
    struct scaletest_case
    {
        s32 Factor;
        bool bFloor;
        level_scale_result Expected;
    };
    const scaletest_case Cases[] = {
        {0, true, LEVEL_SCALE_FAILED},  {-3, true, LEVEL_SCALE_FAILED},          {LEVEL_SCALE_MAX + 1, true, LEVEL_SCALE_FAILED},
        {2, false, LEVEL_SCALE_FAILED}, {1, true, LEVEL_SCALE_DONE},             {1, false, LEVEL_SCALE_DONE},
    };
    for (const scaletest_case& C : Cases)
    {
        level_fixture L = scaletest_Level(500);
        if (!C.bFloor)
            L.Layers[0].Objects.erase(L.Layers[0].Objects.begin()); // the floor; the walls are no floor
        const std::map<std::string, s32> Before = scaletest_Count(L);
        std::string Error;
        EXPECT_EQ(level_Scale(L, C.Factor, scaletest_Bounds, Error), C.Expected) << "factor " << C.Factor;
        EXPECT_EQ(scaletest_Count(L), Before) << "factor " << C.Factor;
        EXPECT_EQ(Error.empty(), C.Expected == LEVEL_SCALE_DONE) << Error;
    }
}
