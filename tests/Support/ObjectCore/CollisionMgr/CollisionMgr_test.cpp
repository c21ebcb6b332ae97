// Collision queries: the record keeping rule, the capture filter through the
// spatial database, the apply protocol with and without a transform, the
// shape workers by query kind, and the idle capture links after every check.
#include "Support/Base/SpatialDBase/SpatialDBase.h"
#include "Support/ObjectCore/CollisionMgr/CollisionMgr.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"

#include "q_debug.h"
#include "q_matrix.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>
#include <vector>

namespace collmgr_test
{
// A test object that applies the shapes it was given (in local space when it has a transform).
class colltest_shape : public object
{
public:
    // Bottom and Top are the two ends of the axis and go to ApplyCylinder unchanged, so they
    // follow bTransform like every other shape here.
    struct cylinder
    {
        vector3 Bottom, Top;
        f32 Radius;
    };
    // CheckCollision walks these four lists in the order declared and numbers the shapes with one
    // running key. With two triangles and one sphere, the sphere gets key 2.
    std::vector<std::array<vector3, 3>> Tris;
    std::vector<bbox> Boxes;
    std::vector<std::pair<vector3, f32>> Spheres;
    std::vector<cylinder> Cylinders;
    // When true, the shapes above are taken as local space and both matrices are handed to
    // StartApply. A test that sets it must fill L2W and W2L itself, each the inverse of the other.
    bool bTransform = false;
    matrix4 L2W, W2L;
    // Counts every call to CheckCollision, including one that returns early for the mover. An
    // object that shows 0 was therefore not called at all.
    s32 nChecks = 0;
    u16 LastStamp = 0;
    u32 SurfaceFlags = 0; // per-primitive flags answered for every key (0: none)
    s32 SurfaceMaterial = -1; // -1: the object has no surface materials

    void SetLocalBox(const bbox& Box) { m_LocalBBox = Box; }
    // Follows SurfaceFlags, so one field switches the geometry answer on and off. The argument
    // plays no part.
    qbool HasCollisionGeometry(qbool) override { return SurfaceFlags != 0; }
    // Adding the key lets a test see that the key reached the object: flags 0x40 with key 3 answer
    // 0x43.
    u32 GetSurfaceFlags(s32 Key) override { return SurfaceFlags + static_cast<u32>(Key); }
    qbool HasSurfaceMaterials() override { return SurfaceMaterial >= 0; }
    s32 GetSurfaceMaterial(s32 Key) override { return SurfaceMaterial + Key; }
    // The collision manager calls this for an object it has chosen to apply. It notes the count
    // and the current stamp first, then hands over the shapes between StartApply and EndApply,
    // where the manager tests them against the query in progress.
    void CheckCollision() override
    {
        nChecks++;
        LastStamp = g_CollisionMgr.GetStamp();
        // The object that moves must not collide with itself. Returning before StartApply means
        // there is no EndApply to pair up either.
        if (g_CollisionMgr.m_QueryGuid == GetGuid())
            return;
        // The matrices are passed by address. They are members of the object, so they stay valid
        // up to EndApply.
        if (bTransform)
            g_CollisionMgr.StartApply(GetGuid(), &L2W, &W2L);
        else
            g_CollisionMgr.StartApply(GetGuid());
        // One counter serves all four loops, so a key is unique within the object and does not
        // start again for each kind of shape.
        u32 Key = 0;
        for (const auto& T : Tris)
            g_CollisionMgr.ApplyTriangle(&T[0], &T[1], &T[2], Key++);
        for (const bbox& B : Boxes)
            g_CollisionMgr.ApplyAABBox(&B, Key++);
        for (const auto& S : Spheres)
            g_CollisionMgr.ApplySphere(&S.first, S.second, Key++);
        for (const cylinder& C : Cylinders)
            g_CollisionMgr.ApplyCylinder(&C.Bottom, &C.Top, C.Radius, Key++);
        g_CollisionMgr.EndApply();
    }
};

// Three object types share one class, so they behave alike except for what the manager decides
// from the type. The numbers 5, 18 and 28 are what tests pass to Make, and the 0x1 attribute is
// what a query's type mask of 1 matches.
OBJECT_DESC(s_CollTestShapeDesc, 5, "CollTestShape", colltest_shape, 0x1, FALSE);
OBJECT_DESC(s_CollTestPlayerDesc, 18, "Wemble", colltest_shape, 0x1, FALSE);
OBJECT_DESC(s_CollTestNpcDesc, 28, "NPC", colltest_shape, 0x1, FALSE);

// The clock stands still during a test and moves only when SetUp adds a second, so guids do not
// depend on the real time.
s64 s_CollTestNow = 978328800 + 5000;
s64 colltest_Clock() { return s_CollTestNow; }

vector3 V(f32 x, f32 y, f32 z) { return vector3(x, y, z); }

// The managers are globals shared by all tests. The fixture rebuilds the object manager and the
// spatial database around each test and clears the query, so no object or setting carries over.
class collision_mgr_test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Kill comes before Init so that objects left over from earlier use of the global manager
        // are gone before slots are handed out.
        g_ObjMgr.Kill();
        g_ObjMgr.Init();
        g_SpatialDBase.Init(2400, 3200, 2000, 2000, 600, 600, 360000);
        // The test clock is installed and moved on before guid_Init, so each test initialises the
        // guids at a different time value.
        guid_SetTimeSourceForTests(colltest_Clock);
        s_CollTestNow++;
        guid_Init();
        g_CollisionMgr.ClearQuery();
    }
    void TearDown() override
    {
        // This has to run before Kill, because it reads the slot records of the objects the test
        // used. It makes every test in the fixture also a check that no capture link is left
        // behind.
        EXPECT_TRUE(AllLinksIdle());
        g_ObjMgr.Kill();
        g_SpatialDBase.Kill();
        guid_SetTimeSourceForTests(nullptr);
    }

    // An object of a type at a position with a local box, filed in the spatial database.
    colltest_shape* Make(s32 Type, const vector3& At, const bbox& Local = bbox(V(-50, 0, -50), V(50, 100, 50)))
    {
        guid g = g_ObjMgr.CreateObject(Type, 0);
        // The cast holds for the three types described above, since each of them creates a
        // colltest_shape.
        colltest_shape* p = static_cast<colltest_shape*>(g_ObjMgr.LockObject(g));
        // The box is set before Move, so the object is filed with its final extent. Camera
        // collision is switched off here, and a test that needs it turns it on for itself.
        p->SetLocalBox(Local);
        p->SetCameraCollision(FALSE);
        p->Move(At, TRUE);
        return p;
    }
    // Captured objects are chained through the CollisionLink of their slot records. The manager is
    // at rest when every slot holds the idle value and the list head holds the end marker, which
    // are two separate conditions. The loop covers the whole slot capacity, not just slots in use.
    static bool AllLinksIdle()
    {
        for (s32 i = 0; i < g_ObjMgr.GetSlotCapacity(); i++)
            if (g_ObjMgr.GetSlotRecord(i)->CollisionLink != COLLISION_LINK_IDLE)
                return false;
        return g_CollisionMgr.GetCapturedHead() == COLLISION_LINK_END;
    }
    // Builds a record in which just Time and Key matter. Time drives the keeping rule, and Key
    // tells afterwards which hit survived.
    static collision_record Hit(f32 Time, u32 Key)
    {
        collision_record R;
        R.Time = Time;
        R.Key = Key;
        R.WorldSpace = 1;
        return R;
    }
    // Reads the keys in storage order without sorting, so a test can also see which slot a
    // replacement went into. Entries from m_NumCollisions on do not belong to the result.
    static std::vector<u32> Keys()
    {
        std::vector<u32> K;
        for (s32 i = 0; i < g_CollisionMgr.m_NumCollisions; i++)
            K.push_back(g_CollisionMgr.m_Records[i].Key);
        return K;
    }
};

TEST_F(collision_mgr_test, DefaultRecord)
{
    collision_record R;
    EXPECT_EQ(0.0f, R.Time);
    EXPECT_EQ(V(0, 0, 0), R.Point);
    EXPECT_EQ(V(0, 1, 0), R.Plane.Normal);
    EXPECT_EQ(0.0f, R.Plane.D);
    EXPECT_EQ(V(0, 1, 0), R.Plane2.Normal);
    EXPECT_EQ(GUID_NONE, R.Guid);
    EXPECT_EQ(COLLISION_PRIM_TRIANGLE, R.Kind);
    // The three values are unsigned, so one sum of 0 checks all of them together.
    EXPECT_EQ(0u, R.EdgeContact + R.WorldSpace + R.Key);
    // Set takes the guid as two halves, in the same order as guid_Make.
    R.Set(0.5f, V(1, 2, 3), R.Plane, R.Plane2, 0x11, 0x22, 7, COLLISION_PRIM_BOX, 1, 1);
    EXPECT_EQ(guid_Make(0x11, 0x22), R.Guid);
}

// Each row feeds its times to RecordCollision one by one and compares the keys that remain. No
// objects are needed, as the rule works on records alone.
TEST_F(collision_mgr_test, RecordCollisionKeepsHitsByMaxCollisions)
{
    struct row
    {
        const char* pName;
        s32 Max;
        std::vector<f32> Times; // hit i gets key i + 1
        std::vector<u32> Kept;  // keys in list order (before any sort)
    };
    // The times run from 1.0 down to 0.15, so each hit is earlier than all before it. A list that
    // replaced its latest hit would take in keys 17 and 18, while one that simply fills up drops
    // them.
    std::vector<f32> Falling;
    for (s32 i = 0; i < 18; i++)
        Falling.push_back(1.0f - 0.05f * f32(i));
    std::vector<f32> Sixteen(16, 0.5f), SixteenThenEarly, SixteenThenLate;
    for (s32 i = 0; i < 16; i++)
        Sixteen[i] = 0.1f + 0.05f * f32(i); // latest is key 16 at 0.85
    SixteenThenEarly = Sixteen;
    SixteenThenEarly.push_back(0.01f);
    SixteenThenLate = Sixteen;
    SixteenThenLate.push_back(0.9f);
    std::vector<u32> First16;
    for (u32 k = 1; k <= 16; k++)
        First16.push_back(k);
    std::vector<u32> EarlyReplaces = First16;
    // The new hit takes over the slot of the latest one, here index 15 with time 0.85, and the
    // other entries stay where they are.
    EarlyReplaces[15] = 17;
    // In the second row 0.5 and 0.2 fill the list, 0.4 replaces 0.5 and then 0.1 replaces 0.4,
    // which leaves keys 4 and 2. A replacement needs a strictly earlier time, which is why key 2
    // survives the equal hit in the first row.
    const row Rows[] = {
        {"max 1 keeps the first of equal earliest hits", 1, {0.6f, 0.3f, 0.3f}, {2}},
        {"max 2 replaces the latest", 2, {0.5f, 0.2f, 0.4f, 0.1f}, {4, 2}},
        {"max 2 on equal latest times replaces the later one", 2, {0.5f, 0.5f, 0.1f}, {1, 3}},
        {"max 0 keeps the first 16 whatever their times", 0, Falling, First16},
        {"max -3 is unbounded up to 16", -3, Falling, First16},
        {"max 16 full: an earlier hit replaces the latest", 16, SixteenThenEarly, EarlyReplaces},
        {"max 16 full: a later hit is dropped", 16, SixteenThenLate, First16},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        const vector3 S(0, 0, 0), E(1, 0, 0);
        g_CollisionMgr.RaySetup(0, &S, &E, 0);
        EXPECT_EQ(1, g_CollisionMgr.m_MaxCollisions);
        // This must follow RaySetup, because the set-up puts the maximum back to 1 and empties the
        // list.
        g_CollisionMgr.SetMaxCollisions(R.Max);
        for (size_t i = 0; i < R.Times.size(); i++)
            g_CollisionMgr.RecordCollision(Hit(R.Times[i], static_cast<u32>(i + 1)));
        EXPECT_EQ(R.Kept, Keys());
    }
    // A larger request is cut to 16, the most records the list holds.
    g_CollisionMgr.SetMaxCollisions(40);
    EXPECT_EQ(16, g_CollisionMgr.m_MaxCollisions);
}

// The query is made dirty in four ways before each set-up, so a set-up that forgot to reset one of
// them would fail its check.
TEST_F(collision_mgr_test, EverySetupClearsTheQuery)
{
    const vector3 A(0, 0, 0), B(100, 0, 0);
    for (s32 Kind = 1; Kind <= 6; Kind++)
    {
        g_CollisionMgr.SetMaxCollisions(8);
        g_CollisionMgr.IgnoreObject(123);
        g_CollisionMgr.RequireCameraCollision();
        g_CollisionMgr.RecordCollision(Hit(0.5f, 1));
        switch (Kind)
        {
        case 1: g_CollisionMgr.CylinderSetup(0, &A, &B, 100, 30, 1); break;
        case 2: g_CollisionMgr.SphereSetup(0, &A, &B, 10, 1); break;
        case 3: g_CollisionMgr.CameraSphereSetup(0, &A, &B, 10, 1); break;
        case 4: g_CollisionMgr.RaySetup(0, &A, &B, 1); break;
        case 6: g_CollisionMgr.LOSSetup(0, &A, &B, 1); break;
        // Kind 5 has no case in this switch, so its round skips the checks below.
        default: continue;
        }
        SCOPED_TRACE(Kind);
        EXPECT_EQ(Kind, g_CollisionMgr.m_Kind);
        EXPECT_EQ(1, g_CollisionMgr.m_MaxCollisions);
        EXPECT_EQ(0, g_CollisionMgr.m_NumCollisions);
        EXPECT_EQ(0, g_CollisionMgr.m_NumIgnore);
        EXPECT_EQ(0, g_CollisionMgr.m_CameraOnly);
        // Of the kinds tested here, just the cylinder set-up turns the poly cache on by itself.
        EXPECT_EQ(Kind == 1 ? 1 : 0, g_CollisionMgr.m_UsePolyCache);
    }
    // The cylinder's boxes: StartBox from the bottom to the top, the query box reaching the end.
    g_CollisionMgr.CylinderSetup(0, &A, &B, 100, 30, 1);
    // The cylinder stands on A with height 100 and radius 30, which gives x and z from -30 to 30
    // and y from 0 to 100. The query box adds the same box at B, so its largest x is 100 + 30 =
    // 130.
    EXPECT_EQ(V(-30, 0, -30), g_CollisionMgr.m_CylStartBBox.Min);
    EXPECT_EQ(V(30, 100, 30), g_CollisionMgr.m_CylStartBBox.Max);
    EXPECT_EQ(V(-30, 0, -30), g_CollisionMgr.m_QueryBBox.Min);
    EXPECT_EQ(V(130, 100, 30), g_CollisionMgr.m_QueryBBox.Max);
    EXPECT_EQ(3u, g_CollisionMgr.m_PolyMask);
    // Height 100 and radius 30 give centres at 30, 50 and 70, the same case as in
    // CylinderSpherePositions below.
    EXPECT_EQ(3, g_CollisionMgr.m_nCylStartSpheres);
    // The path runs from high x to low x on purpose: the box must still come out with Min below
    // Max, grown by the radius of 10 on every side.
    g_CollisionMgr.SphereSetup(0, &B, &A, 10, 1);
    EXPECT_EQ(V(-10, -10, -10), g_CollisionMgr.m_QueryBBox.Min);
    EXPECT_EQ(V(110, 10, 10), g_CollisionMgr.m_QueryBBox.Max);
}

TEST_F(collision_mgr_test, CaptureFilterChoosesTheObjectsApplied)
{
    // Every object stands in the query box; A's box only touches it (its max X equals the box's min X).
    colltest_shape* A = Make(5, V(-150, 0, 0));          // box -200 .. -100
    colltest_shape* B = Make(5, V(0, 0, 200));
    colltest_shape* C = Make(5, V(0, 0, 300));
    colltest_shape* D = Make(5, V(0, 0, 400));
    colltest_shape* F = Make(5, V(0, 0, 500));
    colltest_shape* G = Make(5, V(0, 0, 600));
    colltest_shape* P = Make(18, V(0, 0, 0));
    colltest_shape* N = Make(28, V(0, 0, 100));
    // Each of these objects differs from the default in one setting, so a missing name in a row
    // points to one filter. B is expected in no row, C drops out when the player moves, D when the
    // NPC moves, and F is the one that passes the camera filters. G keeps the defaults and serves
    // the ignore list.
    B->SetCollides(FALSE);
    C->SetCollidesWithPlayer(FALSE);
    D->SetCollidesWithNPCs(FALSE);
    F->SetCameraCollision(TRUE);
    colltest_shape* All[] = {A, B, C, D, F, G, P, N};

    struct row
    {
        const char* pName;
        s32 Kind;
        colltest_shape* pMover;
        u32 TypeMask;
        bool bIgnoreG;
        bool bCameraOnly;
        std::set<colltest_shape*> Applied;
    };
    // The mover is missing from its own rows. As nChecks rises before the mover test in
    // CheckCollision, this shows that the manager leaves the mover out before calling it.
    const row Rows[] = {
        {"player moves", 2, P, 1, false, false, {A, D, F, G, N}},
        {"NPC moves", 2, N, 1, false, false, {A, C, F, G, P}},
        {"nobody moves", 4, nullptr, 1, false, false, {A, C, D, F, G, P, N}},
        {"player moves, G ignored", 2, P, 1, true, false, {A, D, F, N}},
        {"camera sphere", 3, nullptr, 1, false, false, {F}},
        {"camera collision required", 2, nullptr, 1, false, true, {F}},
        {"no attribute in common", 2, nullptr, 2, false, false, {}},
        {"every attribute", 6, P, 0xFFFFFFFF, false, false, {A, D, F, G, N}},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        for (colltest_shape* p : All)
            p->nChecks = 0;
        // With radius 0 the query box is exactly the box of this segment, and it reaches all eight
        // objects. The ray does not pass through A: at z 0 it is already at x -75. A is still
        // expected, because capture goes by boxes and not by the path.
        const vector3 S(-100, 50, -100), E(100, 50, 700);
        const guid Mover = R.pMover ? R.pMover->GetGuid() : 0;
        if (R.Kind == 2)
            g_CollisionMgr.SphereSetup(Mover, &S, &E, 0.0f, R.TypeMask);
        else if (R.Kind == 3)
            g_CollisionMgr.CameraSphereSetup(Mover, &S, &E, 0.0f, R.TypeMask);
        else if (R.Kind == 4)
            g_CollisionMgr.RaySetup(Mover, &S, &E, R.TypeMask);
        else
            g_CollisionMgr.LOSSetup(Mover, &S, &E, R.TypeMask);
        // Both options come after the set-up, which would otherwise clear them.
        if (R.bIgnoreG)
            g_CollisionMgr.IgnoreObject(G->GetGuid());
        if (R.bCameraOnly)
            g_CollisionMgr.RequireCameraCollision();
        // The objects here hold no shapes, so nothing can be hit. The rows look at who was called,
        // not at the result.
        EXPECT_FALSE(g_CollisionMgr.CheckCollisions());
        EXPECT_TRUE(AllLinksIdle());
        std::set<colltest_shape*> Applied;
        for (colltest_shape* p : All)
        {
            // An object found in several cells must still be called once per check.
            EXPECT_LE(p->nChecks, 1);
            if (p->nChecks)
                Applied.insert(p);
        }
        EXPECT_EQ(R.Applied, Applied);
    }
}

TEST_F(collision_mgr_test, ObjectInSeveralCellsIsAppliedOncePerCheck)
{
    // The object is 1400 units wide so that it is filed in more than one cell, while the box it
    // applies is small and gives a single hit.
    colltest_shape* Big = Make(5, V(0, 0, 0), bbox(V(-700, -700, -700), V(700, 700, 700)));
    Big->Boxes.push_back(bbox(V(-10, -10, -10), V(10, 10, 10)));
    const vector3 S(-1000, 0, 0), E(1000, 0, 0);
    g_CollisionMgr.RaySetup(0, &S, &E, 1);
    // Room for several records is needed below. With the default maximum of 1 the second, equally
    // early hit would be dropped and the count would stay at 1.
    g_CollisionMgr.SetMaxCollisions(16);
    EXPECT_TRUE(g_CollisionMgr.CheckCollisions());
    EXPECT_EQ(1, Big->nChecks);
    EXPECT_EQ(1, g_CollisionMgr.m_NumCollisions);
    // A second check after the same set-up adds to the same list.
    EXPECT_TRUE(g_CollisionMgr.CheckCollisions());
    EXPECT_EQ(2, g_CollisionMgr.m_NumCollisions);
    // Applying one object by GUID, whatever the cache option says; an unknown GUID changes nothing.
    g_CollisionMgr.RaySetup(0, &S, &E, 1);
    EXPECT_FALSE(g_CollisionMgr.CheckCollisions(guid_Make(1, 2)));
    // The cache option keeps a full check from calling objects, but a check by guid goes straight
    // to the object and ignores it.
    g_CollisionMgr.UsePolyCache(2);
    EXPECT_TRUE(g_CollisionMgr.CheckCollisions(Big->GetGuid()));
    EXPECT_EQ(Big->GetGuid(), g_CollisionMgr.m_Records[0].Guid);
    EXPECT_EQ(0u, g_CollisionMgr.m_Records[0].Key);
    // Camera collision required and the object has none: nothing applied.
    g_CollisionMgr.RaySetup(0, &S, &E, 1);
    g_CollisionMgr.RequireCameraCollision();
    EXPECT_FALSE(g_CollisionMgr.CheckCollisions(Big->GetGuid()));
    // Two full checks and one by guid make three calls. The unknown guid and the camera check
    // added none.
    EXPECT_EQ(3, Big->nChecks);
}

TEST_F(collision_mgr_test, StampAdvancesPerCheckAndPerObject)
{
    colltest_shape* A = Make(5, V(0, 0, 0));
    colltest_shape* B = Make(5, V(200, 0, 0));
    // At y 50 the ray passes through both boxes, which span y 0 to 100, so one check applies both
    // objects.
    const vector3 S(-100, 50, 0), E(300, 50, 0);
    g_CollisionMgr.RaySetup(0, &S, &E, 1);
    const u16 Before = g_CollisionMgr.GetStamp();
    g_CollisionMgr.CheckCollisions();
    // One step at the start, one after each object's application.
    EXPECT_EQ(u16(Before + 3), g_CollisionMgr.GetStamp());
    // Which object comes first is not fixed, so the stamps are compared as a set. The casts to u16
    // keep the sums in 16 bits, since plain arithmetic would widen them to int and not wrap.
    EXPECT_NE(A->LastStamp, B->LastStamp);
    EXPECT_EQ(std::set<u16>({u16(Before + 1), u16(Before + 2)}), std::set<u16>({A->LastStamp, B->LastStamp}));
    g_CollisionMgr.CheckCollisions(A->GetGuid());
    // A check by guid moves the stamp on by one step, where the full check over two objects took
    // three.
    EXPECT_EQ(u16(Before + 4), g_CollisionMgr.GetStamp());
    // The 16-bit stamp wraps.
    g_CollisionMgr.m_Stamp = 0xFFFF;
    g_CollisionMgr.CheckCollisions(A->GetGuid());
    EXPECT_EQ(0, g_CollisionMgr.GetStamp());
}

TEST_F(collision_mgr_test, SurfaceFlagsAndMaterialsAreAskedOfTheObject)
{
    colltest_shape* A = Make(5, V(0, 0, 0));
    const guid G = A->GetGuid(), Missing = guid_Make(5, 5);
    // The object itself would answer 0 + 3 = 3 for the flags and -1 + 3 = 2 for the material.
    // Getting 0 shows that the manager first asks whether the object has geometry or materials at
    // all.
    EXPECT_EQ(0, g_CollisionMgr.GetSurfaceFlags(&G, 3));   // the object has none
    EXPECT_EQ(0, g_CollisionMgr.GetSurfaceMaterial(&G, 3));
    A->SurfaceFlags = 0x40;
    A->SurfaceMaterial = 10;
    EXPECT_EQ(0x43, g_CollisionMgr.GetSurfaceFlags(&G, 3));
    EXPECT_EQ(13, g_CollisionMgr.GetSurfaceMaterial(&G, 3));
    A->SurfaceFlags = 0x1FF;                                  // truncated to 8 bits
    EXPECT_EQ(0xFF, g_CollisionMgr.GetSurfaceFlags(&G, 0));
    EXPECT_EQ(0, g_CollisionMgr.GetSurfaceFlags(&Missing, 0));
    A->OnObjectDeactivate();                                  // only active objects answer
    EXPECT_EQ(0, g_CollisionMgr.GetSurfaceFlags(&G, 0));
    EXPECT_EQ(0, g_CollisionMgr.GetSurfaceMaterial(&G, 0));
}

// The paths run straight through A's box, so A would be called if the cache option did not hold
// objects back. The cylinder set-up turns the option on itself, while the sphere query has to ask
// for it.
TEST_F(collision_mgr_test, CacheQueriesCaptureNoObjects)
{
    colltest_shape* A = Make(5, V(0, 0, 0));
    const vector3 S(-100, 0, 0), E(100, 0, 0);
    g_CollisionMgr.CylinderSetup(0, &S, &E, 100, 30, 1);
    g_CollisionMgr.CheckCollisions();
    EXPECT_EQ(0, A->nChecks);
    g_CollisionMgr.SphereSetup(0, &S, &E, 10, 1);
    g_CollisionMgr.UsePolyCache(1);
    g_CollisionMgr.CheckCollisions();
    EXPECT_EQ(0, A->nChecks);
    EXPECT_EQ(1u, g_CollisionMgr.m_PolyMask);
}

TEST_F(collision_mgr_test, NinthIgnoredObjectIsLoggedAndNotIgnored)
{
    std::vector<colltest_shape*> Objs;
    // The boxes are 10 wide and their centres 20 apart, from x 0 to 160, so the ray from -50 to
    // 250 crosses all nine.
    for (s32 i = 0; i < 9; i++)
        Objs.push_back(Make(5, V(f32(i) * 20.0f, 0, 0), bbox(V(-5, -5, -5), V(5, 5, 5))));
    const vector3 S(-50, 0, 0), E(250, 0, 0);
    g_CollisionMgr.RaySetup(0, &S, &E, 1);
    // The sink is a plain function pointer, so the lambda cannot capture a local and the log has
    // to be static. It is cleared because a static keeps its text when the test runs again in the
    // same process.
    static std::string s_Log;
    s_Log.clear();
    q_SetDebugSink([](const char* p) { s_Log += p; });
    for (colltest_shape* p : Objs)
        g_CollisionMgr.IgnoreObject(p->GetGuid());
    q_SetDebugSink(nullptr);
    EXPECT_EQ(8, g_CollisionMgr.m_NumIgnore);
    EXPECT_NE(std::string::npos, s_Log.find("collision_mgr::IgnoreObject: the ignore list holds 8 objects"));
    g_CollisionMgr.CheckCollisions();
    // The ninth object did not fit in the list, so it is the one still called.
    for (s32 i = 0; i < 9; i++)
        EXPECT_EQ(i == 8 ? 1 : 0, Objs[i]->nChecks) << i;
}

TEST_F(collision_mgr_test, ShapesAnswerEachQueryKind)
{
    // A floor triangle facing up (front face towards +Y) around the origin.
    const std::array<vector3, 3> Floor = {V(-100, 0, -100), V(-100, 0, 300), V(300, 0, -100)};
    // Swapping the last two corners reverses the winding, which turns the face normal from +Y to
    // -Y.
    const std::array<vector3, 3> Under = {Floor[0], Floor[2], Floor[1]}; // facing down

    // Each row runs one query against one shape. Time is the fraction of the path from Start to
    // End at first contact, and the fields after bHit are not read when no hit is expected.
    struct row
    {
        const char* pName;
        s32 Kind;
        vector3 Start, End;
        f32 Radius; // sphere radius, or cylinder radius (height 100)
        s32 Shape;  // 0 floor triangle, 1 downward triangle, 2 box, 3 sphere, 4 upright cylinder
        bool bHit;
        f32 Time;
        // In the rows 8 goes with the triangles, 9 with the box, and 7 with both the sphere and
        // the upright cylinder.
        u32 PrimKind;
        vector3 Plane; // expected normal of Plane
    };
    // Times follow from the gap at the start less the radii. The falling sphere touches when its
    // centre is at y 10, after 40 of 100, so 0.4. Against the cylinder the radii add up to 40, so
    // it travels 60 of 200, which is 0.3. Triangles answer from their front side alone, and a ray
    // that starts inside the box gets no hit.
    const row Rows[] = {
        {"sphere falls on the floor", 2, V(0, 50, 0), V(0, -50, 0), 10, 0, true, 0.4f, 8, V(0, 1, 0)},
        {"sphere rises away from the front face", 2, V(0, -5, 0), V(0, 50, 0), 10, 0, false, 0, 0, V(0, 0, 0)},
        {"sphere approaches the back face", 2, V(0, 50, 0), V(0, -50, 0), 10, 1, false, 0, 0, V(0, 0, 0)},
        {"ray through the floor", 4, V(0, 50, 0), V(0, -50, 0), 0, 0, true, 0.5f, 8, V(0, 1, 0)},
        {"ray from behind the floor", 4, V(0, -50, 0), V(0, 50, 0), 0, 0, false, 0, 0, V(0, 0, 0)},
        {"ray enters the box top", 6, V(0, 100, 0), V(0, -100, 0), 0, 2, true, 0.45f, 9, V(0, 1, 0)},
        {"ray starting inside the box", 4, V(0, 0, 0), V(0, -100, 0), 0, 2, false, 0, 0, V(0, 0, 0)},
        {"sphere on the box side", 2, V(-100, 0, 0), V(100, 0, 0), 10, 2, true, 0.4f, 9, V(-1, 0, 0)},
        {"sphere on a sphere", 3, V(-100, 0, 0), V(100, 0, 0), 10, 3, true, 0.4f, 7, V(-1, 0, 0)},
        {"ray on a sphere", 4, V(-100, 0, 0), V(100, 0, 0), 0, 3, true, 0.45f, 7, V(-1, 0, 0)},
        {"sphere applied to a cylinder query", 1, V(-100, 0, 0), V(100, 0, 0), 10, 3, false, 0, 0, V(0, 0, 0)},
        {"sphere on an upright cylinder", 2, V(-100, 50, 0), V(100, 50, 0), 10, 4, true, 0.3f, 7, V(-1, 0, 0)},
    };
    colltest_shape* pObj = Make(5, V(0, 0, 0), bbox(V(-500, -500, -500), V(500, 500, 500)));
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        pObj->Tris.clear();
        pObj->Boxes.clear();
        pObj->Spheres.clear();
        pObj->Cylinders.clear();
        switch (R.Shape)
        {
        case 0: pObj->Tris.push_back(Floor); break;
        case 1: pObj->Tris.push_back(Under); break;
        case 2: pObj->Boxes.push_back(bbox(V(-10, -10, -10), V(10, 10, 10))); break;
        case 3: pObj->Spheres.push_back({V(0, 0, 0), 10.0f}); break;
        default: pObj->Cylinders.push_back({V(0, 0, 0), V(0, 100, 0), 30.0f}); break;
        }
        switch (R.Kind)
        {
        case 1: g_CollisionMgr.CylinderSetup(0, &R.Start, &R.End, 100, R.Radius, 1); break;
        case 2: g_CollisionMgr.SphereSetup(0, &R.Start, &R.End, R.Radius, 1); break;
        case 3: g_CollisionMgr.CameraSphereSetup(0, &R.Start, &R.End, R.Radius, 1); break;
        case 4: g_CollisionMgr.RaySetup(0, &R.Start, &R.End, 1); break;
        default: g_CollisionMgr.LOSSetup(0, &R.Start, &R.End, 1); break;
        }
        // A camera sphere applies just objects with camera collision, so the flag is needed for
        // this kind. It is taken off again after the check so that the next row starts from the
        // same state.
        if (R.Kind == 3)
            pObj->SetCameraCollision(TRUE);
        EXPECT_EQ(R.bHit, bool(g_CollisionMgr.CheckCollisions(pObj->GetGuid())));
        pObj->SetCameraCollision(FALSE);
        // A failed EXPECT does not stop the test, so the count is checked too before record 0 is
        // read.
        if (!R.bHit || g_CollisionMgr.m_NumCollisions == 0)
            continue;
        const collision_record& H = g_CollisionMgr.m_Records[0];
        EXPECT_NEAR(R.Time, H.Time, 1e-4f);
        EXPECT_EQ(R.PrimKind, H.Kind);
        EXPECT_NEAR(R.Plane.x, H.Plane.Normal.x, 1e-4f);
        EXPECT_NEAR(R.Plane.y, H.Plane.Normal.y, 1e-4f);
        EXPECT_NEAR(R.Plane.z, H.Plane.Normal.z, 1e-4f);
        EXPECT_EQ(pObj->GetGuid(), H.Guid);
        if (R.Kind >= 4) // a ray's records carry the face entered in both planes
        {
            EXPECT_EQ(H.Plane.Normal, H.Plane2.Normal);
            EXPECT_EQ(H.Plane.D, H.Plane2.D);
        }
    }
}

TEST_F(collision_mgr_test, SphereTouchingAnEdgeRecordsTheEdgeContactPlane)
{
    colltest_shape* pObj = Make(5, V(0, 0, 0), bbox(V(-500, -500, -500), V(500, 500, 500)));
    pObj->Tris.push_back({V(-100, 0, -100), V(-100, 0, 300), V(300, 0, -100)});
    // Falling beside the edge x = -100 at a horizontal distance of 6 with radius 10: touching at height 8.
    const vector3 S(-106, 58, 0), E(-106, -42, 0);
    // The gap of 6 and the radius of 10 give a height of sqrt(100 - 36) = 8 at contact. The centre
    // falls from 58 to 8, which is 50 of 100, so the time is 0.5.
    g_CollisionMgr.SphereSetup(0, &S, &E, 10, 1);
    ASSERT_TRUE(g_CollisionMgr.CheckCollisions(pObj->GetGuid()));
    const collision_record& H = g_CollisionMgr.m_Records[0];
    EXPECT_EQ(1u, H.EdgeContact);
    EXPECT_NEAR(0.5f, H.Time, 1e-4f);
    EXPECT_NEAR(-100.0f, H.Point.x, 1e-3f);
    // The offset from the edge to the centre is (-6, 8, 0), and dividing by the radius of 10 gives
    // this normal. Plane keeps the normal of the triangle's face, so the two planes differ at an
    // edge.
    EXPECT_NEAR(-0.6f, H.Plane2.Normal.x, 1e-4f); // from the edge towards the centre (-106, 8, 0)
    EXPECT_NEAR(0.8f, H.Plane2.Normal.y, 1e-4f);
    EXPECT_NEAR(1.0f, H.Plane.Normal.y, 1e-4f);
}

TEST_F(collision_mgr_test, TransformedObjectsAnswerInWorldSpace)
{
    // The object's local floor sits at the origin; the object stands at (1000, 200, 0), scaled by 2.
    colltest_shape* pObj = Make(5, V(1000, 200, 0), bbox(V(-500, -500, -500), V(500, 500, 500)));
    pObj->Tris.push_back({V(-100, 0, -100), V(-100, 0, 300), V(300, 0, -100)});
    pObj->bTransform = true;
    // A local point p ends up at 2p + (1000, 200, 0). W2L starts as a copy and is inverted in
    // place, and the ASSERT stops the test if no inverse exists.
    pObj->L2W.Identity();
    pObj->L2W.PreScale(V(2, 2, 2));
    pObj->L2W.SetTranslation(V(1000, 200, 0));
    pObj->W2L = pObj->L2W;
    ASSERT_TRUE(pObj->W2L.Invert());

    const vector3 S(1000, 300, 0), E(1000, 100, 0);
    // In local space this is a sphere of radius 10 falling from y 50 to -50, which gives the same
    // 0.4 as in world space. A radius left unscaled would give a different time.
    g_CollisionMgr.SphereSetup(0, &S, &E, 20, 1);
    ASSERT_TRUE(g_CollisionMgr.CheckCollisions());
    const collision_record& H = g_CollisionMgr.m_Records[0];
    EXPECT_NEAR(0.4f, H.Time, 1e-4f); // the sphere's bottom reaches y 200 after 80 of 200
    EXPECT_NEAR(200.0f, H.Point.y, 1e-3f);
    EXPECT_NEAR(1000.0f, H.Point.x, 1e-3f);
    EXPECT_NEAR(1.0f, H.Plane.Normal.y, 1e-4f);
    // Points on the plane satisfy Normal.P + D = 0, so a floor facing up at y 200 has D = -200.
    EXPECT_NEAR(-200.0f, H.Plane.D, 1e-2f);
    EXPECT_EQ(0u, H.WorldSpace);

    // A box under a transform against a cylinder query: the cylinder has no local form, nothing is recorded.
    pObj->Tris.clear();
    // Under the transform this box spans x 980 to 1020 and y 180 to 220 in the world, right in the
    // cylinder's path. The empty result therefore comes from the transform and not from a miss.
    pObj->Boxes.push_back(bbox(V(-10, -10, -10), V(10, 10, 10)));
    const vector3 CS(900, 150, 0), CE(1100, 150, 0);
    g_CollisionMgr.CylinderSetup(0, &CS, &CE, 100, 30, 1);
    g_CollisionMgr.SetMaxCollisions(16);
    EXPECT_FALSE(g_CollisionMgr.CheckCollisions(pObj->GetGuid()));
    pObj->bTransform = false; // the same box in world space (around the object's origin) is hit
    // Without the transform shapes are taken as world space, so the coordinates have to be moved
    // to the object's position by hand.
    pObj->Boxes[0] = bbox(V(990, 190, -10), V(1010, 210, 10));
    EXPECT_TRUE(g_CollisionMgr.CheckCollisions(pObj->GetGuid()));
}

TEST_F(collision_mgr_test, BoxOnACylinderQueryGivesOneRecordPerSpherePair)
{
    colltest_shape* pObj = Make(5, V(0, 0, 0), bbox(V(-500, -500, -500), V(500, 500, 500)));
    // The box covers the full height of the cylinder, so each of its three spheres, at heights 30,
    // 50 and 70, meets the same side at the same time.
    pObj->Boxes.push_back(bbox(V(-10, -100, -10), V(10, 300, 10))); // a post taller than the cylinder
    const vector3 S(-200, 0, 0), E(200, 0, 0);
    g_CollisionMgr.CylinderSetup(0, &S, &E, 100, 30, 1);
    // The three hits have equal times, so with a smaller maximum the later ones would be dropped.
    g_CollisionMgr.SetMaxCollisions(16);
    ASSERT_TRUE(g_CollisionMgr.CheckCollisions(pObj->GetGuid()));
    EXPECT_EQ(3, g_CollisionMgr.m_NumCollisions);
    for (s32 i = 0; i < g_CollisionMgr.m_NumCollisions; i++)
    {
        // The centre starts at x -200 and touches at -10 - 30 = -40, which is 160 of 400.
        EXPECT_NEAR(160.0f / 400.0f, g_CollisionMgr.m_Records[i].Time, 1e-4f); // sphere edge reaches x -10
        EXPECT_EQ(COLLISION_PRIM_BOX, g_CollisionMgr.m_Records[i].Kind);
    }
    // With the default MaxCollisions 1, one record stays.
    g_CollisionMgr.CylinderSetup(0, &S, &E, 100, 30, 1);
    EXPECT_TRUE(g_CollisionMgr.CheckCollisions(pObj->GetGuid()));
    EXPECT_EQ(1, g_CollisionMgr.m_NumCollisions);
}

TEST_F(collision_mgr_test, VolumeQueryRecordsWhatLiesInside)
{
    colltest_shape* pObj = Make(5, V(0, 0, 0), bbox(V(-500, -500, -500), V(500, 500, 500)));
    // The slab 0 <= x <= 50.
    plane Planes[2];
    // The normals point into the volume: a point is inside when Normal.P + D is at least 0 for
    // each plane. The second plane gives 50 - x >= 0, so x goes up to 50.
    Planes[0].Normal = V(1, 0, 0);
    Planes[0].D = 0;
    Planes[1].Normal = V(-1, 0, 0);
    Planes[1].D = 50;
    // The two planes leave y and z open, so this box supplies the limits used to find objects.
    const bbox Box(V(0, -500, -500), V(50, 500, 500));
    struct row
    {
        std::array<vector3, 3> Tri;
        bool bHit;
    };
    // The second triangle has no corner inside the slab, with x at -100, 200 and -100. A test of
    // the corners alone would miss it.
    const row Rows[] = {
        {{V(10, 0, 0), V(20, 0, 10), V(30, 0, 0)}, true},
        {{V(-100, 0, 0), V(200, 0, 10), V(-100, 0, 20)}, true}, // crosses the slab
        {{V(60, 0, 0), V(70, 0, 10), V(80, 0, 0)}, false},
    };
    for (const row& R : Rows)
    {
        pObj->Tris.assign(1, R.Tri);
        // The sphere lies at x 25, inside the slab in every row. The counts of 1 and 0 below show
        // that it adds no record.
        pObj->Spheres.assign(1, {V(25, 0, 0), 5.0f}); // spheres apply nothing to a volume
        g_CollisionMgr.VolumeSetup(0, Planes, 2, &Box, 1);
        g_CollisionMgr.SetMaxCollisions(16);
        EXPECT_EQ(R.bHit, bool(g_CollisionMgr.CheckCollisions()));
        EXPECT_EQ(R.bHit ? 1 : 0, g_CollisionMgr.m_NumCollisions);
        if (R.bHit)
        {
            EXPECT_EQ(0u, g_CollisionMgr.m_Records[0].Key);
        }
    }
}

// The centres start one radius above the bottom and end one radius below the top, evenly spaced
// between. Their number is the whole part of span / radius, plus 2, cut to Max.
TEST_F(collision_mgr_test, CylinderSpherePositions)
{
    struct row
    {
        f32 Height, Radius;
        s32 Max;
        std::vector<f32> Heights;
    };
    // For height 100 and radius 30 the span is 40, and 40 / 30 gives 1 + 2 = 3 centres, 20 apart.
    // At height 60 the span is 0 and both centres fall on 30. A maximum of 2 keeps the two ends, a
    // maximum of 1 keeps the lower one, and a radius of 0 or less gives none.
    const row Rows[] = {
        {100, 30, 10, {30, 50, 70}},
        {100, 0, 10, {}},
        {100, -5, 10, {}},
        {60, 30, 10, {30, 30}},
        {200, 30, 10, {30, 58, 86, 114, 142, 170}}, // span 140 / 30 = 4.67: 4 + 2 centres, 28 apart
        {60, 30, 1, {30}},
        {100, 30, 2, {30, 70}},
    };
    {
        // A long cylinder is cut at the maximum.
        const vector3 Bottom(0, 0, 0), Top(0, 1000, 0);
        vector3 Out[16];
        // The span of 940 would ask for 31 + 2 = 33 centres, so the limit of 10 decides.
        EXPECT_EQ(10, collision_mgr::GetCylinderSpherePositions(&Bottom, &Top, 30, Out, 10));
    }
    for (const row& R : Rows)
    {
        SCOPED_TRACE(testing::Message() << R.Height << " " << R.Radius << " " << R.Max);
        // The cylinder stands away from the origin so that heights measured from y 0 instead of
        // from Bottom would show up.
        const vector3 Bottom(5, 10, 5), Top(5, 10 + R.Height, 5);
        vector3 Out[16];
        const s32 n = collision_mgr::GetCylinderSpherePositions(&Bottom, &Top, R.Radius, Out, R.Max);
        // This has to be an ASSERT, since the loop below uses n to index both Heights and Out.
        ASSERT_EQ(static_cast<s32>(R.Heights.size()), n);
        for (s32 k = 0; k < n; k++)
        {
            EXPECT_NEAR(10 + R.Heights[k], Out[k].y, 1e-3f);
            EXPECT_EQ(5.0f, Out[k].x);
        }
    }
}
} // namespace collmgr_test
