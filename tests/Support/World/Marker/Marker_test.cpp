// Markers and light beams: level-data round trips, the text limit, no logic,
// and the line segment's shape and end edits.
#include "../world2_scene.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/World/LineSeg/LineSeg.h"
#include "Support/World/Marker/Marker.h"
#include "level_world2.h"
#include "q_math.h"

#include <string>

#include <gtest/gtest.h>

namespace
{
// The tests build markers and line segments in a scene, change them through setters or named
// properties, and check the values read back. The round-trip helper carries an object through its
// own export and import by way of a file in the scene's temporary directory. The source object
// stays alive and unchanged, so a test can compare the copy with the values it set. Other cases
// load hand-made level records through the scene instead.
class marker_test : public ::testing::Test
{
protected:
    // Exports the object as the only record of its type's table, then imports it into a new object.
    object* RoundTrip(object* pFrom, s32 TypeId)
    {
        const std::string Path = Scene.m_Dir.File("rt.export");
        {
            bin_out Out;
            EXPECT_TRUE(Out.OpenFile(Path.c_str()));
            // The count of 1 must match the single record that the export call below writes.
            Out.AddHeader(g_ObjMgr.GetTypeName(TypeId), 1);
            pFrom->OnExport(Out);
            // The file is closed before it is opened again for reading, so that the reader finds
            // the complete record.
            Out.Close();
        }
        bin_in In;
        EXPECT_TRUE(In.OpenFile(Path.c_str()));
        // Reading goes header first, then fields; only after that can the new object import its
        // values.
        EXPECT_TRUE(In.ReadHeader());
        EXPECT_TRUE(In.ReadFields());
        object* p = g_ObjMgr.LockObject(g_ObjMgr.CreateObject(TypeId, 0));
        p->OnImport(In);
        return p;
    }
    world2_scene Scene;
};

TEST_F(marker_test, MarkerRoundTripsAndCutsLongText)
{
    marker* m = Scene.Make<marker>(MARKER_TYPE_ID);
    m->SetName("Well");
    m->SetText("Draw water here");
    // Nearly all the numbers differ from one another, so a component stored in the wrong place
    // would show up in the checks below.
    m->Place(vector3(10, 20, 30), radian3(0.1f, 0.2f, 0.3f), vector3(2, 3, 4),
             bbox(vector3(0, 10, 20), vector3(20, 30, 40)));
    marker* r = static_cast<marker*>(RoundTrip(m, MARKER_TYPE_ID));
    EXPECT_STREQ(r->GetName(), "Well");
    EXPECT_STREQ(r->GetText(), "Draw water here");
    EXPECT_EQ(r->GetPosition().y, 20.0f);
    EXPECT_NEAR(r->GetOrient().Roll, 0.3f, 1e-5f);
    EXPECT_EQ(r->GetScale().z, 4.0f);
    EXPECT_EQ(r->GetBBox().Min.y, 10.0f);
    EXPECT_EQ(r->GetBBox().Max.z, 40.0f);
    prop_query Rot;
    // Yaw is the second angle given to the placement, and the property returns it in radians.
    ASSERT_TRUE(r->GetProperty(&Rot, "Rotation\\Yaw"));
    EXPECT_NEAR(Rot.Data.Float, 0.2f, 1e-5f);

    prop_query Text;
    Text.SetString(std::string(600, 'x').c_str());
    // Overlong text is accepted, not refused: the write succeeds and 600 characters are cut to
    // 511. A value of the wrong kind, as below, is rejected.
    ASSERT_TRUE(m->SetProperty("Text", Text));
    EXPECT_EQ(std::string(m->GetText()).size(), 511u);
    prop_query Wrong;
    Wrong.SetInt(3);
    EXPECT_FALSE(m->SetProperty("Text", Wrong));
    EXPECT_FALSE(g_ObjMgr.GetTypeDesc(MARKER_TYPE_ID)->bLogic) << "a marker runs no per-step logic";

    // A record without a box files the marker as a point.
    level_fixture_object Bare;
    Bare.Type = "Marker";
    Bare.Guid = 0x800;
    Bare.Fields = {level_FieldString("ObjName", "Gate")};
    std::vector<object*> Made = Scene.Load({Bare});
    ASSERT_EQ(Made.size(), 1u);
    // The bounds must be in order even though the record gave none; an inverted box would fail
    // here.
    EXPECT_LE(Made[0]->GetBBox().Min.x, Made[0]->GetBBox().Max.x);
}

TEST_F(marker_test, LineSegmentShapeAndEnds)
{
    // A new segment runs from y = -100 to y = 100. Its position is the midpoint of the ends, and
    // the local box is measured from there.
    line_seg* p = Scene.Make<line_seg>(LIGHT_BEAM_TYPE_ID);
    EXPECT_EQ(p->GetPosition().y, 0.0f);
    EXPECT_EQ(p->GetLocalBBox().Min.y, -100.0f);
    EXPECT_EQ(p->GetLocalBBox().Max.y, 100.0f);
    EXPECT_EQ(p->GetLocalBBox().Max.x, 0.0f);

    prop_query End;
    End.Kind = PROP_TYPE_ENUM;
    End.Data.Int = LINESEG_MOVE_HEAD;
    ASSERT_TRUE(p->SetProperty("Moveable End", End));
    prop_query Pos;
    Pos.SetVector3(vector3(10, 0, 0));
    // The position write becomes an offset applied to the chosen end. From 0 to 10 moves the head
    // by 10 in x and leaves the tail, so the new midpoint is 5 and not the 10 that was written.
    ASSERT_TRUE(p->SetProperty("Position", Pos));
    EXPECT_EQ(p->GetHead().x, 10.0f);
    EXPECT_EQ(p->GetTail().x, 0.0f);
    EXPECT_EQ(p->GetPosition().x, 5.0f);

    End.Data.Int = LINESEG_MOVE_BOTH;
    p->SetProperty("Moveable End", End);
    prop_query X;
    X.SetFloat(250000.0f);
    // With both ends moving, 250000 is first limited to 100000. The offset is then 100000 - 5 =
    // 99995, which takes the head from 10 to 100005, so an end may lie past the limit that holds
    // for the position.
    ASSERT_TRUE(p->SetProperty("Position\\X", X));
    EXPECT_EQ(p->GetPosition().x, 100000.0f) << "clamped before the offset is taken";
    EXPECT_EQ(p->GetHead().x, 100005.0f);

    prop_query Scale;
    ASSERT_TRUE(p->GetProperty(&Scale, "Scale"));
    EXPECT_EQ(Scale.Data.Vector.x, 1.0f);
    Scale.SetVector3(vector3(5, 5, 5));
    p->SetProperty("Scale", Scale);
    EXPECT_EQ(p->GetHead().y, 100.0f) << "scale does not touch the ends";

    // The tail is selected before the export so that the reset to both ends can be seen on the
    // imported copy.
    End.Data.Int = LINESEG_MOVE_TAIL;
    p->SetProperty("Moveable End", End);
    line_seg* r = static_cast<line_seg*>(RoundTrip(p, LIGHT_BEAM_TYPE_ID));
    EXPECT_EQ(r->GetHead().x, 100005.0f);
    EXPECT_EQ(r->GetTail().y, -100.0f);
    EXPECT_EQ(r->GetMoveableEnd(), LINESEG_MOVE_BOTH) << "an import forgets the moveable end";

    std::vector<object*> Made = Scene.Load({level_LightBeam(0x900, {0, 0, 0}, {0, 0, 300})});
    ASSERT_EQ(Made.size(), 1u);
    // The ends at z = 0 and z = 300 give a midpoint of 150, while the world box still reaches the
    // far end.
    EXPECT_EQ(Made[0]->GetPosition().z, 150.0f);
    EXPECT_EQ(Made[0]->GetBBox().Max.z, 300.0f);
}
} // namespace
