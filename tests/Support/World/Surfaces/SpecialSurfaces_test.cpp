// The geometry base and play surfaces: surface types, face flags and what a
// ray reports of them, the sub-mesh mask, hiding and the triangle cache,
// objects without geometry, vertex colours against the vertex count, and the
// play surface's level data.
#include <gtest/gtest.h>

#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/Render/GameLib/LightingMgr.h"
#include "Support/World/Prop/Prop.h"
#include "Support/World/RigidInstance/world1_test_support.h"
#include "Support/World/Surfaces/PlaySurface.h"

// Checks what surface objects report about their geometry, collision and lighting, both after a
// level import and when created bare. The import tests put a box geometry in place, describe an
// object as a level record, import it and query the object found under the returned GUID. Bare
// objects made through g_ObjMgr show the answers given without geometry. Collision results come
// through g_CollisionMgr and light colours through g_LightingMgr, which are global, so the relight
// test puts back the ambient colour it changes.
class surfaces_test : public w1_world
{
};

namespace
{
// A play surface of the box with the given face flags.
level_world1_object surftest_Floor(u64 Guid, const std::vector<s32>& Flags)
{
    // The six numbers are the minimum corner followed by the maximum corner, here a 100 cm cube
    // around the origin.
    level_world1_object O = level_PlaySurface(Guid, "Floor", "box.rgeom", {-50, -50, -50, 50, 50, 50});
    O.Flags = Flags;
    return O;
}
} // namespace

TEST_F(surfaces_test, SurfaceTypeNamesInAnyCaseUnknownGivesDirt)
{
    PutBox("box.rgeom");
    struct row
    {
        const char* pName;
        const char* pValue; // nullptr: key absent
        s32 Expected;
    };
    // An unknown or absent name gives 2, while "NONE" gives 0, so a valid first entry stays
    // distinct from the fallback.
    const row Rows[] = {
        {"exact", "Stone", 1}, {"mixed case", "sTONe", 1}, {"two words", "wet grass", 8},
        {"unknown", "Granite", 2}, {"absent", nullptr, 2}, {"first entry", "NONE", 0},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        // The row's index is added to the GUID, which works because R is a reference into Rows; a
        // copy would make the pointer difference meaningless.
        level_world1_object O = level_RigidInstance(0x100 + (&R - Rows), "Rock", "box.rgeom", {0, 0, 0}, {0, 0, 0},
                                                    {1, 1, 1});
        if (R.pValue)
            O.Values.push_back(level_W1Text("Surface Type", R.pValue));
        const std::vector<guid> G = Import({O});
        ASSERT_EQ(G.size(), 1u);
        EXPECT_EQ(Get<special_surfaces>(G[0])->GetSurfaceType(), R.Expected);
        g_ObjMgr.DestroyObject(G[0]);
    }
}

TEST_F(surfaces_test, FaceFlagsAnswerPerTriangleAndARayReportsMaterialTwo)
{
    PutBox("box.rgeom");
    // Triangle t gets the value t + 1, so no triangle has 0 and an answer of 0 can only mean an
    // index outside the table.
    std::vector<s32> Flags(12, 0);
    for (s32 t = 0; t < 12; t++)
        Flags[t] = t + 1;
    const std::vector<guid> G = Import({surftest_Floor(0x200, Flags)});
    ASSERT_EQ(G.size(), 1u);
    play_surface* p = Get<play_surface>(G[0]);
    for (s32 t = 0; t < 12; t++)
        EXPECT_EQ(p->GetSurfaceFlags(t), static_cast<u32>(t + 1));
    EXPECT_EQ(p->GetSurfaceFlags(12), 0u); // past the table
    EXPECT_EQ(p->GetSurfaceFlags(-1), 0u);
    EXPECT_TRUE(p->HasCollisionGeometry(TRUE));

    // A ray straight down onto the top face hits the play surface.
    const vector3 From(10, 200, 5), To(10, -200, 5);
    g_CollisionMgr.RaySetup(0, &From, &To, 0xFFFFFFFFu);
    ASSERT_TRUE(g_CollisionMgr.CheckCollisions());
    const collision_record& R = g_CollisionMgr.GetRecord(0);
    EXPECT_EQ(R.Guid, G[0]);
    EXPECT_NEAR(R.Point.y, 50.0f, 0.1f);
    EXPECT_EQ(g_CollisionMgr.GetSurfaceMaterial(&R.Guid, R.Key), 2);
    EXPECT_EQ(g_CollisionMgr.GetSurfaceFlags(&R.Guid, R.Key), static_cast<u8>(R.Key + 1));

    // Hidden play surfaces are not collided with.
    p->SetHidden(TRUE);
    // The ray is set up again because the earlier check ran before the surface was hidden; the
    // same segment now has to miss.
    g_CollisionMgr.RaySetup(0, &From, &To, 0xFFFFFFFFu);
    EXPECT_FALSE(g_CollisionMgr.CheckCollisions());
}

TEST_F(surfaces_test, AllZeroFlagsLeaveNoArrayButKeepTheCount)
{
    PutBox("box.rgeom");
    // The statistic is shared by the whole class, so it is compared with its value before the
    // import and not with a fixed number.
    const s32 Before = special_surfaces::GetFaceFlagStatistic();
    const std::vector<guid> G = Import({surftest_Floor(0x300, std::vector<s32>(12, 0))});
    ASSERT_EQ(G.size(), 1u);
    play_surface* p = Get<play_surface>(G[0]);
    // A table of only zeros needs no storage: the count still says 12, and lookups answer 0
    // without an array.
    EXPECT_EQ(p->GetFaceFlags(), nullptr);
    EXPECT_EQ(p->GetFaceFlagCount(), 12u);
    EXPECT_EQ(special_surfaces::GetFaceFlagStatistic(), Before);
    for (s32 t = 0; t < 12; t++)
        EXPECT_EQ(p->GetSurfaceFlags(t), 0u);
    EXPECT_TRUE(p->HasCollisionGeometry(FALSE)); // the null-argument form answers true
    // With TRUE the answer follows the face flags: this surface has the same box as one with
    // nonzero flags, which answers true, yet it answers false.
    EXPECT_FALSE(p->HasCollisionGeometry(TRUE));
}

TEST_F(surfaces_test, PlaySurfaceImportPlacesAtOriginWithItsBoxAndDecals)
{
    PutBox("box.rgeom");
    // The box is deliberately off centre: its middle is (0, -5, 25). A surface placed at the
    // middle of its bounds would therefore fail the y and z checks below.
    level_world1_object O = level_PlaySurface(0x400, "Ground", "box.rgeom", {-300, -10, -200, 300, 0, 250});
    const std::vector<guid> G = Import({O});
    ASSERT_EQ(G.size(), 1u);
    play_surface* p = Get<play_surface>(G[0]);
    EXPECT_EQ(p->GetPosition().x, 0.0f);
    EXPECT_EQ(p->GetPosition().y, 0.0f);
    EXPECT_EQ(p->GetPosition().z, 0.0f);
    EXPECT_EQ(p->GetBBox().Min.x, -300.0f);
    EXPECT_EQ(p->GetBBox().Max.z, 250.0f);
    EXPECT_TRUE(p->AcceptsDecals()); // "Decals" absent
    EXPECT_EQ(p->GetSurfaceFlags(3), 0u); // no "Flags" table
    EXPECT_TRUE(p->HasCollisionGeometry(FALSE));
    EXPECT_EQ(p->GetSurfaceMaterial(0), 2);
    EXPECT_STREQ(p->GetName(), "Ground");
    // Either condition is enough: logic is switched off on the object itself, or its type has no
    // logic at all.
    EXPECT_TRUE(p->IsLogicOff() || !g_ObjMgr.GetTypeDesc(PLAY_SURFACE_TYPE)->bLogic);
}

TEST_F(surfaces_test, ObjectWithoutGeometryAnswersEmpty)
{
    const guid g = g_ObjMgr.CreateObject(RIGID_INSTANCE_TYPE, 0);
    rigid_instance* p = Get<rigid_instance>(g);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetNumVertices(), 0);
    EXPECT_EQ(p->GetNumSubMeshes(), 0);
    EXPECT_EQ(p->GetCollMesh(), nullptr);
    EXPECT_STREQ(p->GetGeometryName(), "");
    EXPECT_EQ(p->GetGeometryIndex(), -1);
    // The result is 0 although there are no sub-meshes, so an index of 0 from FindSubMesh does not
    // prove that the name exists.
    EXPECT_EQ(p->FindSubMesh("body"), 0);
    EXPECT_EQ(p->GetSurfaceMaterial(0), 15);
    bbox Box;
    matrix4 M;
    M.Identity();
    // Without geometry the box reaches 50 cm each way from the matrix's translation: x runs from
    // 100 - 50 = 50 to 100 + 50 = 150.
    M.SetTranslation(vector3(100, 0, 0));
    p->GetCollisionBBox(&Box, M);
    EXPECT_EQ(Box.Min.x, 50.0f);
    EXPECT_EQ(Box.Max.x, 150.0f);
    EXPECT_EQ(Box.Min.y, -50.0f);
    EXPECT_EQ(Box.Max.z, 50.0f);
    // The placed bounds: a 100 cm cube around the position.
    p->Move(vector3(0, 300, 0), TRUE);
    EXPECT_EQ(p->GetBBox().Min.y, 250.0f);
    EXPECT_EQ(p->GetBBox().Max.y, 350.0f);
}

TEST_F(surfaces_test, SubMeshChangesClearBitSixtyThree)
{
    const guid g = g_ObjMgr.CreateObject(RIGID_INSTANCE_TYPE, 0);
    rigid_instance* p = Get<rigid_instance>(g);
    // Compares just the first seven characters, so it counts the whole numbered family of sub-mesh
    // properties.
    auto CountSubmeshProps = [p] {
        prop_enum List;
        p->EnumerateProperties(List);
        s32 n = 0;
        for (s32 i = 0; i < List.GetCount(); i++)
            n += q_strncmp(List[i].Name, "Submesh", 7) == 0;
        return n;
    };
    EXPECT_EQ(p->GetSubMeshMask(), SURFACE_ALL_SUBMESHES);
    EXPECT_EQ(CountSubmeshProps(), 0);
    EXPECT_EQ(p->IsSubMeshHidden(63), 0);
    p->ShowSubMesh(3, TRUE);
    // A set bit means shown. Hiding sub-mesh 3 clears bit 3 and also bit 63, which marks the mask
    // as changed; from then on the 64 sub-mesh properties are listed. As a side effect sub-mesh 63
    // reads as hidden.
    EXPECT_EQ(p->GetSubMeshMask(), ~((u64(1) << 3) | (u64(1) << 63)));
    EXPECT_EQ(p->IsSubMeshHidden(63), 1);
    EXPECT_EQ(p->IsSubMeshHidden(3), 1);
    EXPECT_EQ(CountSubmeshProps(), 64);
    p->ShowSubMesh(3, FALSE);
    EXPECT_EQ(p->IsSubMeshHidden(3), 0);
    EXPECT_EQ(p->IsSubMeshHidden(63), 1); // still marked as changed
    // Bit 3 is back from the call above, so only bit 63 is still clear. An index of -1 must leave
    // the mask exactly so.
    p->ShowSubMesh(-1, TRUE);             // nothing
    EXPECT_EQ(p->GetSubMeshMask(), ~(u64(1) << 63));

    // Through the properties, by name.
    prop_query Q;
    Q.SetBool(TRUE);
    EXPECT_TRUE(p->SetProperty("Submesh12Hidden", Q));
    EXPECT_EQ(p->IsSubMeshHidden(12), 1);
    prop_query A;
    ASSERT_TRUE(p->GetProperty(&A, "Submesh12Hidden"));
    EXPECT_TRUE(A.Data.Bool);
    prop_query Wrong;
    // The property is a bool, so an integer query is refused and sub-mesh 13 stays shown.
    Wrong.SetInt(1);
    EXPECT_FALSE(p->SetProperty("Submesh13Hidden", Wrong));
    EXPECT_EQ(p->IsSubMeshHidden(13), 0);
}

TEST_F(surfaces_test, HidingInvalidatesTheCacheOnlyOnChangeAndNeverForProps)
{
    PutBox("box.rgeom");
    const std::vector<guid> G = Import({level_RigidInstance(0x500, "Crate", "box.rgeom", {0, 0, 0}, {0, 0, 0}, {1, 1, 1})});
    ASSERT_EQ(G.size(), 1u);
    rigid_instance* p = Get<rigid_instance>(G[0]);
    const vector3 At(0, 0, 0);
    BuildCell(At);
    ASSERT_TRUE(HasCell(At));
    p->SetHidden(FALSE); // unchanged
    EXPECT_TRUE(HasCell(At));
    p->SetHidden(TRUE);
    EXPECT_FALSE(HasCell(At));
    // The cell is built again so that the next call has something to drop. Hiding an object that
    // is already hidden must leave it alone.
    BuildCell(At);
    p->SetHidden(TRUE); // unchanged
    EXPECT_TRUE(HasCell(At));

    const guid gProp = g_ObjMgr.CreateObject(PROP_TYPE, 0);
    prop* pProp = Get<prop>(gProp);
    // The prop is made to collide first, so the cell's survival cannot be put down to a prop that
    // takes no part in collision.
    pProp->SetCollides(TRUE);
    BuildCell(At);
    pProp->SetHidden(TRUE);
    EXPECT_TRUE(HasCell(At));
}

TEST_F(surfaces_test, VertexColoursReachDrawingOnlyWithTheGeometrysVertexCount)
{
    PutBox("box.rgeom"); // 24 vertices
    struct row
    {
        const char* pName;
        s32 Count;
        bool bReaches;
    };
    const row Rows[] = {{"matching", 24, true}, {"too few", 3, false}, {"too many", 30, false}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        level_world1_object O =
            level_RigidInstance(0x600 + (&R - Rows), "Lit", "box.rgeom", {0, 0, 0}, {0, 0, 0}, {1, 1, 1});
        for (s32 i = 0; i < R.Count; i++)
            O.Colors.push_back({i, 2 * i, 255, 128});
        const std::vector<guid> G = Import({O});
        ASSERT_EQ(G.size(), 1u);
        special_surfaces* p = Get<special_surfaces>(G[0]);
        // The count keeps what the level gave, 3 or 30 included. Only the pointer is withheld when
        // it differs from the 24 vertices, so callers must test the pointer and not the count.
        EXPECT_EQ(p->GetVertexColorCount(), static_cast<u32>(R.Count));
        const qcolor* pColors = p->GetVertexColors();
        EXPECT_EQ(pColors != nullptr, R.bReaches);
        if (pColors)
        {
            EXPECT_EQ(pColors[5].R, 5);
            EXPECT_EQ(pColors[5].G, 10);
            EXPECT_EQ(pColors[5].A, 128);
        }
        g_ObjMgr.DestroyObject(G[0]);
    }
}

TEST_F(surfaces_test, TruncatedTablesAreRefusedWithoutReadingPastTheFile)
{
    PutBox("box.rgeom");
    // A record that announces both tables but has none after it.
    level_world1_object O = surftest_Floor(0x700, {});
    O.Values.push_back(level_W1("HasSurfaceFlags", {1}));
    level_fixture_object Built;
    std::string Error;
    ASSERT_TRUE(level_World1Build(O, Built, Error));
    // The announcements are set after the record was built from an object without flags or
    // colours, so the written file claims tables that it does not hold. The import must still
    // produce the object, with no face flags.
    for (level_fixture_field& F : Built.Fields)
        if (F.Text == "HasSurfaceFlags:d" || F.Text == "HasPrivData:d")
            F.Int = 1;
    level_fixture L;
    level_fixture_layer Layer;
    Layer.Name = "Cut";
    Layer.Objects = {Built};
    L.Layers = {Layer};
    ASSERT_TRUE(level_FixtureWrite(L, m_Dir.Path(), Error)) << Error;
    const std::vector<guid> G = ImportFile(m_Dir.File("Cut.export"));
    ASSERT_EQ(G.size(), 1u);
    play_surface* p = Get<play_surface>(G[0]);
    EXPECT_EQ(p->GetFaceFlags(), nullptr);
    EXPECT_EQ(p->GetSurfaceFlags(0), 0u);
}

TEST_F(surfaces_test, RelightAddsChannelAmbientCappedAndFloorsColourButNotAlpha)
{
    PutBox("box.rgeom");
    const std::vector<guid> G = Import({level_RigidInstance(0x800, "Lit", "box.rgeom", {0, 0, 0}, {0, 0, 0}, {1, 1, 1})});
    rigid_instance* p = Get<rigid_instance>(G[0]);
    // The lighting manager outlives this test, so the old ambient is kept and put back at the end.
    const qcolor OldAmbient = g_LightingMgr.GetChannelAmbient(0);
    g_LightingMgr.SetChannelAmbient(qcolor(200, 100, 50, 255), 0);
    p->SetMinLightColor(qcolor(120, 120, 120, 0));

    // Only pending (not dirty) and the countdown not run out: nothing happens.
    p->ClearLightingDirty();
    p->InvalidateLighting(FALSE);
    p->SetRelightCountdown(5);
    p->SetLightColor(qcolor(1, 2, 3, 4));
    p->UpdateLighting(TRUE, FALSE);
    EXPECT_EQ(p->GetLightColor().R, 1);

    // Dirty: gathered (no lights: 0) + channel ambient, red/green/blue floored by the minimum, alpha not.
    p->InvalidateLighting(TRUE);
    p->UpdateLighting(TRUE, FALSE);
    // Each colour channel is the larger of ambient and minimum: red max(200, 120) = 200, green
    // max(100, 120) = 120, blue max(50, 120) = 120.
    EXPECT_EQ(p->GetLightColor().R, 200);
    EXPECT_EQ(p->GetLightColor().G, 120);
    EXPECT_EQ(p->GetLightColor().B, 120);
    EXPECT_EQ(p->GetLightColor().A, 255);
    // The countdown stood at 5 before this relight and ends at 15, and both relight flags are
    // cleared with it. Starting from -10, as below, it ends at 10.
    EXPECT_EQ(p->GetRelightCountdown(), 15);
    EXPECT_FALSE(p->GetFlagsB() & (OBJECT_FLAG_B_FULL_RELIGHT | OBJECT_FLAG_B_LIGHTING_DIRTY));
    EXPECT_EQ(p->GetLightCount(), 0);

    // Without the channel ambient only the floor remains; the countdown is at least 10.
    p->InvalidateLighting(TRUE);
    p->SetRelightCountdown(-10);
    p->UpdateLighting(FALSE, FALSE);
    EXPECT_EQ(p->GetLightColor().R, 120);
    EXPECT_EQ(p->GetLightColor().A, 0);
    EXPECT_EQ(p->GetRelightCountdown(), 10);
    g_LightingMgr.SetChannelAmbient(OldAmbient, 0);
}
