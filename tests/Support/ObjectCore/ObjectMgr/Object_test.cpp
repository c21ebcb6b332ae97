// Object base class: placement, names, flags, properties by path, and the
// level-data export and import.
#include "Support/ObjectCore/ObjectMgr/Object.h"

#include "Quendle/Auxiliary/Parsing/BinIn.h"
#include "Quendle/Auxiliary/Parsing/BinOut.h"
#include "Support/ObjectCore/ObjectMgr/ObjectMgr.h"
#include "Support/Base/ScriptVM/vm_core.h"
#include "obj_test_types.h"
#include "qsc_asm.h"
#include "q_plus.h"
#include "q_string.h"
#include "test_support.h"

#include <gtest/gtest.h>

class object_test : public ::testing::Test
{
protected:
    void SetUp() override { objtest_Reset(); }
    void TearDown() override
    {
        // The saved-only filter is global and changes what EnumerateProperties lists. Clearing it
        // here covers a test that ends while it is still on; otherwise later tests would count too
        // few entries.
        prop_SetSavedOnly(FALSE);
        g_ObjMgr.Kill();
    }
    // Creates the object by type number, then locks its guid to get the pointer. The cast is
    // unchecked, so Type must be registered to a class derived from objtest_base. The manager
    // keeps ownership: callers do not delete the result, and it is dead after Kill.
    objtest_base* Make(s32 Type)
    {
        return static_cast<objtest_base*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(Type, 0)));
    }
    // Sets the kind alone and leaves the payload to the caller. This lets a test pair a kind with
    // a payload that does not belong to it, which the typed setters such as SetFloat are not used
    // for.
    static prop_query Query(s32 Kind)
    {
        prop_query Q;
        Q.Kind = Kind;
        return Q;
    }
};

// The checks are non-fatal, so one failure still reports the other components. The float
// comparison tolerates a few units in the last place, not a fixed distance.
static void ExpectVector(const vector3& Expected, const vector3& Got)
{
    EXPECT_FLOAT_EQ(Expected.x, Got.x);
    EXPECT_FLOAT_EQ(Expected.y, Got.y);
    EXPECT_FLOAT_EQ(Expected.z, Got.z);
}

TEST_F(object_test, FreshObjectDefaults)
{
    objtest_base* p = Make(24);
    EXPECT_EQ(OBJECT_FLAG_A_CAMERA_COLLIDE | OBJECT_FLAG_A_CAMERA_FADE | OBJECT_FLAG_A_LIGHT_NORMALS, p->GetFlagsA());
    EXPECT_EQ(OBJECT_FLAG_B_CAST_SHADOWS, p->GetFlagsB());
    EXPECT_EQ(7u, p->GetCollisionMask());
    EXPECT_STREQ("NONAME", p->GetName());
    EXPECT_EQ(1, p->GetLightChannels());
    EXPECT_EQ(128, p->GetShade());
    EXPECT_EQ(255, p->GetAlpha());
    EXPECT_EQ(-1, p->GetSpatialLinkHead());
    EXPECT_EQ(15, p->GetSurfaceMaterial(0));
    // The default box reaches one unit each way from the position. Later tests count on it: an
    // object at (10,20,30) is expected to have a box maximum of (11,21,31).
    ExpectVector(vector3(-1, -1, -1), p->GetBBox().Min);
    ExpectVector(vector3(1, 1, 1), p->GetBBox().Max);
}

TEST_F(object_test, CollisionFlags)
{
    objtest_base* p = Make(24);
    // The mask starts at 7, and each type argument takes out one bit: 18 removes 2 and leaves 5,
    // 28 removes 1 and leaves 6. With -1 the mask stays 7, because that case works through a flag
    // instead.
    struct row
    {
        const char* pName;
        s32 TypeArg;
        u32 Mask;
    } Rows[] = {{"player", 18, 5}, {"npc", 28, 6}, {"any other", -1, 7}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        p->SetDoesNotCollide(TRUE, R.TypeArg);
        EXPECT_EQ(R.Mask, p->GetCollisionMask());
        // Puts the bit back so that the next row starts from 7 again. Without it the second row
        // would find 4 instead of 6, since both bits would be gone.
        p->SetDoesNotCollide(FALSE, R.TypeArg);
    }
    p->SetDoesNotCollide(TRUE, -1);
    EXPECT_TRUE(p->GetFlagsA() & OBJECT_FLAG_A_NO_COLLIDE);
    p->ResetCollision(); // stored setting (C 0x04) is clear
    EXPECT_FALSE(p->GetFlagsA() & OBJECT_FLAG_A_NO_COLLIDE);
    p->SetCameraCollision(FALSE);
    // Camera collision is the third mask bit: 7 without 4 is 3. The result also shows that the
    // loop and the reset above left the other two bits set.
    EXPECT_EQ(3u, p->GetCollisionMask());
}

TEST_F(object_test, MoveAndPositionPropertyClampDifferently)
{
    objtest_base* p = Make(24);
    // Move limits X and Z to 1000000 either way but height to 100000, so 500000 becomes 100000.
    // With FALSE as second argument the initial position stays at the origin.
    p->Move(vector3(2000000, 500000, -3000000), FALSE);
    ExpectVector(vector3(1000000, 100000, -1000000), p->GetPosition());
    ExpectVector(vector3(0, 0, 0), p->GetInitialPosition());
    // The world box is built from the clamped position, not the requested one: 1000000 - 1, 100000
    // - 1 and -1000000 - 1. Floats hold these whole numbers exactly.
    ExpectVector(vector3(999999, 99999, -1000001), p->GetBBox().Min);

    prop_query Q;
    // The same vector through the property is limited to 100000 on X and Z as well, and the
    // property also overwrites the initial position, which the Move above left alone.
    Q.SetVector3(vector3(2000000, 500000, -3000000));
    EXPECT_TRUE(p->SetProperty("Position", Q));
    ExpectVector(vector3(100000, 100000, -100000), p->GetPosition());
    ExpectVector(vector3(100000, 100000, -100000), p->GetInitialPosition());

    // A component path takes a plain float and goes through the same limit as the whole vector, so
    // -250000 ends as -100000.
    Q.SetFloat(-250000);
    EXPECT_TRUE(p->SetProperty("Position\\Y", Q));
    EXPECT_FLOAT_EQ(-100000, p->GetPosition().y);
    EXPECT_FALSE(p->SetProperty("Position\\y", Q)); // lower-case component
    EXPECT_FALSE(p->SetProperty("position", Q));
    Q.SetVector3(vector3(1, 2, 3));
    EXPECT_FALSE(p->SetProperty("Position\\X", Q)); // component needs kind 2
}

TEST_F(object_test, NamesAreKeptOnlyByObjectsThatNeedThem)
{
    // An object of type 24 silently drops the name it is given and goes on answering NONAME, so
    // callers cannot rely on reading back what they set.
    objtest_base* Plain = Make(24);
    Plain->SetName("Door");
    EXPECT_STREQ("NONAME", Plain->GetName());

    objtest_base* Trigger = Make(53);
    Trigger->SetName("Door");
    EXPECT_STREQ("Door", Trigger->GetName());
    Trigger->SetName("Gate"); // the old copy is freed (ASan would report a leak)
    EXPECT_STREQ("Gate", Trigger->GetName());

    prop_query Q;
    // Setting the name as a property differs from SetName: the text 07 is joined to the type's
    // name, giving Trigger07, while Lever below is stored as it stands.
    Q.SetString("07");
    EXPECT_TRUE(Trigger->SetProperty("Name", Q));
    EXPECT_STREQ("Trigger07", Trigger->GetName());
    Q.SetString("Lever");
    EXPECT_TRUE(Trigger->SetProperty("Name", Q));
    EXPECT_STREQ("Lever", Trigger->GetName());
    // A name of the wrong kind is refused without touching the stored one, which is why Lever is
    // still read back at the end.
    Q.SetInt(5);
    EXPECT_FALSE(Trigger->SetProperty("Name", Q));

    prop_query Out;
    EXPECT_TRUE(Trigger->GetProperty(&Out, "Name"));
    EXPECT_EQ(PROP_TYPE_STRING, Out.Kind);
    EXPECT_STREQ("Lever", Out.Data.Text);
}

TEST_F(object_test, SetPropertyByPathForEveryBaseKind)
{
    objtest_base* p = Make(53);
    struct row
    {
        const char* pName;
        prop_query Q;
        qbool bApplied;
    };
    prop_query Bool = Query(PROP_TYPE_BOOL);
    Bool.Data.Bool = TRUE;
    // Integer kind with the payload in the boolean field. SAVE accepts it because it does not look
    // at the kind, whereas Does Camera Collision insists on the boolean kind and refuses it.
    prop_query BoolAsInt = Query(PROP_TYPE_INT);
    BoolAsInt.Data.Bool = TRUE;
    prop_query Float = Query(PROP_TYPE_FLOAT);
    Float.Data.Float = 1.5f;
    prop_query Angle = Query(PROP_TYPE_ANGLE);
    Angle.Data.Float = 0.75f;
    prop_query Rot = Query(PROP_TYPE_ROTATION);
    Rot.Data.Rotation = radian3(0.1f, 0.2f, 0.3f);
    prop_query Box = Query(PROP_TYPE_BBOX);
    Box.Data.BBox = bbox(vector3(-2, -3, -4), vector3(2, 3, 4));
    prop_query Vec = Query(PROP_TYPE_VECTOR3);
    Vec.Data.Vector = vector3(5, 6, 7);
    // The rows run in order on one object and their effects add up, so the checks after the loop
    // see the final state. Reordering the rotation or box rows would change the expected values.
    row Rows[] = {
        {"save", BoolAsInt, TRUE},             // any case, any kind
        {"Does Not Collide", Bool, TRUE},
        {"Wemble Does Not Collide", Bool, TRUE},
        {"NPC Does Not Collide", Bool, TRUE},
        {"Does Camera Collision", BoolAsInt, FALSE},
        {"Rotation", Rot, TRUE},
        {"Rotation", Float, FALSE},            // whole rotation needs kind 11
        {"Rotation\\Yaw", Float, TRUE},
        {"Rotation\\Roll", Angle, TRUE},
        {"LocalBBox", Box, TRUE},
        {"LocalBBox\\Max\\Y", Float, TRUE},
        {"LocalBBox\\Min", Vec, TRUE},
        {"LocalBBox\\Min", Float, FALSE},
        {"WorldBBox", Box, FALSE},             // answered, never applied
        {"Unknown", Bool, FALSE},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        EXPECT_EQ(R.bApplied, p->SetProperty(R.pName, R.Q));
    }
    EXPECT_TRUE(p->IsSaved());
    EXPECT_EQ(OBJECT_FLAG_A_NO_COLLIDE, p->GetFlagsA() & OBJECT_FLAG_A_NO_COLLIDE);
    // The two type-specific booleans clear bits 1 and 2 of the mask, while the general one sets
    // the flag checked just above. Bit 4, the camera's, is left out of the test by the & 3.
    EXPECT_EQ(0u, p->GetCollisionMask() & 3);
    // One call for the whole rotation, one for Yaw and one for Roll. The refused float row must
    // not count, so a fourth call would mean the object was turned before the kind was checked.
    EXPECT_EQ(3, p->m_RotateCalls);
    // Pitch is still the 0.1 from the whole rotation: writing Yaw and Roll by component leaves the
    // other angles alone.
    EXPECT_FLOAT_EQ(0.1f, p->GetRotation().Pitch);
    EXPECT_FLOAT_EQ(1.5f, p->GetRotation().Yaw);
    EXPECT_FLOAT_EQ(0.75f, p->GetRotation().Roll);
    // The world box followed every local box change: min (5,6,7), max (2,1.5,4) from the origin.
    ExpectVector(vector3(5, 6, 7), p->GetLocalBBox().Min);
    ExpectVector(vector3(2, 1.5f, 4), p->GetLocalBBox().Max);
    // The object still stands at the origin, so local and world boxes are equal here. The move
    // below separates them: the X maximum becomes 2 + 10 = 12.
    ExpectVector(p->GetLocalBBox().Min, p->GetBBox().Min);
    p->Move(vector3(10, 0, 0), FALSE);
    ExpectVector(vector3(12, 1.5f, 4), p->GetBBox().Max);
}

TEST_F(object_test, GetPropertyByPath)
{
    objtest_base* p = Make(53);
    // With the default box around (1,2,3), the world minimum on X is 1 - 1 = 0 and the maximum on
    // Y is 2 + 1 = 3, the numbers the rows expect. Turning the object does not change them.
    p->Move(vector3(1, 2, 3), TRUE);
    p->SetRotation(radian3(0.5f, 1.0f, 1.5f));
    struct row
    {
        const char* pName;
        s32 Kind;
        f32 Float; // checked for kinds 2 and 10
    } Rows[] = {
        {"Position", PROP_TYPE_VECTOR3, 0},     {"Position\\Z", PROP_TYPE_FLOAT, 3},
        {"Rotation", PROP_TYPE_ROTATION, 0},    {"Rotation\\Pitch", PROP_TYPE_ANGLE, 0.5f},
        {"LocalBBox", PROP_TYPE_BBOX, 0},       {"LocalBBox\\Max", PROP_TYPE_VECTOR3, 0},
        {"WorldBBox\\Min\\X", PROP_TYPE_FLOAT, 0}, {"WorldBBox\\Max\\Y", PROP_TYPE_FLOAT, 3},
        {"SAVE", PROP_TYPE_BOOL, 0},            {"Does Lighting Cast Shadows", PROP_TYPE_BOOL, 0},
        {"Script Resource", PROP_TYPE_RESOURCE, 0}, {"position", PROP_TYPE_NONE, 0},
        {"Position\\W", PROP_TYPE_NONE, 0},     {"Nothing", PROP_TYPE_NONE, 0},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        prop_query Out;
        // A kind no property has. Rows with an unknown path expect PROP_TYPE_NONE, so this proves
        // that GetProperty writes that kind itself instead of leaving the caller's query as it
        // was.
        Out.Kind = 99;
        EXPECT_EQ(R.Kind != PROP_TYPE_NONE, p->GetProperty(&Out, R.pName) != FALSE);
        EXPECT_EQ(R.Kind, Out.Kind);
        if (R.Kind == PROP_TYPE_FLOAT || R.Kind == PROP_TYPE_ANGLE)
        {
            EXPECT_FLOAT_EQ(R.Float, Out.Data.Float);
        }
    }
    prop_query Out;
    p->GetProperty(&Out, "Does Lighting Cast Shadows");
    EXPECT_TRUE(Out.Data.Bool);
}

TEST_F(object_test, EnumerationListsTheBasePropertiesWithTheirSubEntries)
{
    objtest_base* p = Make(53);
    prop_enum List;
    p->EnumerateProperties(List);
    // SAVE, Name, 2 boxes of 9, Position + 3, Rotation + 3, System, Script Resource, 7 booleans.
    EXPECT_EQ(2 + 18 + 4 + 4 + 1 + 1 + 7, List.GetCount());
    EXPECT_STREQ("SAVE", List[0].Name);
    EXPECT_STREQ("Name", List[1].Name);
    // Sub-entries follow their parent directly, each corner before its own components. The loop
    // below therefore needs just the index of the first entry to reach all nine.
    s32 Box = List.Find("LocalBBox");
    ASSERT_GE(Box, 0);
    const char* BoxNames[9] = {"LocalBBox",         "LocalBBox\\Min",    "LocalBBox\\Min\\X",
                               "LocalBBox\\Min\\Y", "LocalBBox\\Min\\Z", "LocalBBox\\Max",
                               "LocalBBox\\Max\\X", "LocalBBox\\Max\\Y", "LocalBBox\\Max\\Z"};
    for (s32 i = 0; i < 9; i++)
        EXPECT_STREQ(BoxNames[i], List[Box + i].Name);
    EXPECT_EQ(0x17u, List[List.Find("System")].Flags);
    EXPECT_EQ(1u, List[List.Find("Script Resource")].Option);
    EXPECT_EQ(0x62u, List[List.Find("Does Not Collide")].Flags);

    // Saved-only: Position with its components, and the two saved booleans.
    prop_SetSavedOnly(TRUE);
    prop_enum Saved;
    p->EnumerateProperties(Saved);
    // Switched off before the comparison, as the filter acts on every later enumeration and not
    // just on this list.
    prop_SetSavedOnly(FALSE);
    std::vector<std::string> Names;
    for (s32 i = 0; i < Saved.GetCount(); i++)
        Names.push_back(Saved[i].Name);
    // Compares order as well as content. Rotation appears without its components, unlike Position,
    // which brings all three along.
    EXPECT_EQ((std::vector<std::string>{"Position", "Position\\X", "Position\\Y", "Position\\Z", "Rotation",
                                        "Does Not Collide", "Wemble Does Not Collide"}),
              Names);
}

TEST_F(object_test, ExportThenImportRestoresTheBaseFields)
{
    dumkin_test::temp_dir Dir;
    std::string Path = Dir.File("obj.bin");
    objtest_base* Src = Make(53);
    Src->SetName("Door");
    Src->SetRotation(radian3(0.25f, 0.5f, 0.75f));
    Src->SetProperty("SAVE", [] { prop_query Q; Q.SetBool(TRUE); return Q; }());
    // The values chosen from here on differ from a fresh object's, for example 5 light channels
    // instead of 1 and camera fade off instead of on. An import that skipped a field would leave
    // the default and fail below.
    Src->SetLightChannels(5);
    Src->SetCameraFade(FALSE);
    Src->SetLogicOff(TRUE);
    Src->Move(vector3(10, 20, 30), TRUE);
    {
        // The writer lives in its own block and is closed before the same path is opened for
        // reading, so the reader meets a finished file.
        bin_out Out;
        ASSERT_TRUE(Out.OpenFile(Path.c_str()));
        Out.AddHeader("Object", 1);
        Src->OnExport(Out);
        Out.AddEndLine();
        Out.Close();
    }
    objtest_base* Dst = Make(53);
    bin_in In;
    ASSERT_TRUE(In.OpenFile(Path.c_str()));
    // OnImport reads from the current record, so the header and then its fields must have been
    // read first.
    ASSERT_TRUE(In.ReadHeader());
    ASSERT_TRUE(In.ReadFields());
    Dst->OnImport(In);
    EXPECT_STREQ("Door", Dst->GetName());
    EXPECT_EQ(5, Dst->GetLightChannels());
    EXPECT_FALSE(Dst->DoesCameraFade());
    EXPECT_TRUE(Dst->IsLogicOff());
    EXPECT_TRUE(Dst->IsSaved());
    ExpectVector(vector3(10, 20, 30), Dst->GetPosition());
    ExpectVector(vector3(10, 20, 30), Dst->GetInitialPosition());
    EXPECT_NEAR(0.5f, Dst->GetRotation().Yaw, 1e-5f);
    // The world box has to follow the imported position: 10 + 1, 20 + 1 and 30 + 1. A box left at
    // its place around the origin would still end at 1.
    ExpectVector(vector3(11, 21, 31), Dst->GetBBox().Max);
}

TEST_F(object_test, ImportCutsLongTextsToItsBuffers)
{
    dumkin_test::temp_dir Dir;
    std::string Path = Dir.File("long.bin");
    std::string LongName(300, 'n');
    {
        bin_out Out;
        ASSERT_TRUE(Out.OpenFile(Path.c_str()));
        Out.AddHeader("Object", 1);
        // The record holds just three fields, so the import also has to cope with one that lacks
        // the position, rotation and others.
        Out.AddS32("ObjectFlags", OBJECT_FLAG_A_MARKER); // keeps its name
        Out.AddString("ObjName", LongName.c_str());
        Out.AddString("ScriptResource", std::string(200, 's').c_str());
        Out.AddEndLine();
        Out.Close();
    }
    objtest_base* Dst = Make(53);
    bin_in In;
    ASSERT_TRUE(In.OpenFile(Path.c_str()));
    ASSERT_TRUE(In.ReadHeader());
    ASSERT_TRUE(In.ReadFields());
    Dst->OnImport(In);
    // The 300 letters are cut to one less than the buffer size, which leaves room for the
    // terminating zero that the conversion to std::string needs.
    EXPECT_EQ(LongName.substr(0, OBJECT_NAME_SIZE - 1), std::string(Dst->GetName()));
}

TEST_F(object_test, ScriptResourceEventsAndObjectNatives)
{
    dumkin_test::temp_dir Dir;
    g_RscMgr.Init();
    // The resource root is the temporary folder, so the bare name door.qsc given to the property
    // later finds the file written there.
    g_RscMgr.SetRootPath(Dir.Path().c_str(), 0);
    script_vm VM;
    // The global points at a local VM, so it has to be cleared before this function returns.
    g_ScriptVM = &VM;
    // The object's events go to the module's first class ("door"); "object"
    // declares the natives it calls.
    std::vector<unsigned char> Image;
    std::string Error;
    // In a signature the first letter is the result and the rest are arguments: Si returns a
    // string and takes an integer. The door methods get the object handle as that integer. For the
    // natives the handle is not in the signature but is counted in the argument bytes: SetName
    // takes 8, four for the handle and four for the string, and GetTypeName takes 4.
    ASSERT_TRUE(qsc_Assemble(".class door size 0\n"
                             ".class object size 0\n"
                             ".native object.SetName \"vS\"\n"
                             ".native object.GetTypeName \"S\"\n"
                             ".native object.GetType \"i\"\n"
                             ".method door.OnToggle \"vi\" locals 0\n"
                             " argaddr 0\n load\n string \"Gate\"\n callnative object.SetName \"vS\" 8\n ret\n"
                             ".method door.TypeName \"Si\" locals 0\n"
                             " argaddr 0\n load\n callnative object.GetTypeName \"S\" 4\n retw\n"
                             ".method door.TypeId \"ii\" locals 0\n"
                             " argaddr 0\n load\n callnative object.GetType \"i\" 4\n retw\n",
                             Image, Error))
        << Error;
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Dir.File("door.qsc"), Image));

    // Type 53 matters here: it keeps names, so the script's SetName can be seen. An object of type
    // 24 would still answer NONAME.
    objtest_base* p = Make(53);
    EXPECT_FALSE(p->HasScriptFunction("OnToggle", "vi")); // no script yet
    p->CallScriptFunction("OnToggle", "vi", 0);            // nothing happens
    prop_query Q;
    Q.SetText(PROP_TYPE_RESOURCE, "door.qsc");
    ASSERT_TRUE(p->SetProperty("Script Resource", Q));
    prop_query Out;
    ASSERT_TRUE(p->GetProperty(&Out, "Script Resource"));
    EXPECT_EQ(PROP_TYPE_RESOURCE, Out.Kind);
    EXPECT_STREQ("door.qsc", Out.Data.Text);

    EXPECT_TRUE(p->HasScriptFunction("OnToggle", "vi"));
    // The signature is part of the lookup, so a method with the right name but other arguments
    // counts as missing.
    EXPECT_FALSE(p->HasScriptFunction("OnToggle", "v"));
    // Scripts hold the object as a 32-bit handle instead of a pointer. This is what lets the VM
    // answer null once the object is destroyed, as checked at the end.
    u32 Self = VM.MakeObject(p);
    p->CallScriptFunction("OnToggle", "vi", Self);
    EXPECT_STREQ("Gate", p->GetName());
    u32 Result = 0;
    // Calls the VM directly, because CallScriptFunction gives no result back here. A string result
    // comes as a 32-bit value that ResolveString turns into text.
    ASSERT_TRUE(VM.CallMethod("door", "TypeName", "Si", Self, &Result));
    EXPECT_STREQ("Trigger", VM.ResolveString(Result));
    ASSERT_TRUE(VM.CallMethod("door", "TypeId", "ii", Self, &Result));
    EXPECT_EQ(53u, Result);
    // The lock taken for the call was given back.
    EXPECT_FALSE(p->GetScriptHandle().IsLocked());

    // A destroyed object's handle resolves to nothing.
    g_ObjMgr.DestroyObject(p->GetGuid());
    EXPECT_EQ(nullptr, VM.ResolveObject(Self));
    // Objects go first, while the VM and the resource manager that their script handle depends on
    // still exist.
    g_ObjMgr.Kill();
    g_ScriptVM = nullptr;
    g_RscMgr.Kill();
}

// A stand-in type with one property of every kind, written the way object
// types write their three property operations.
class objtest_props : public objtest_base
{
public:
    objtest_props()
    {
        // The order fixes the numbers stored in m_Mode: Idle is 0, Patrol 1 and Attack 2.
        m_Choices.Append(qstring("Idle"));
        m_Choices.Append(qstring("Patrol"));
        m_Choices.Append(qstring("Attack"));
    }
    void EnumerateProperties(prop_enum& List) override
    {
        // The base entries come first, so this type's own begin at the base count. The test below
        // finds them by that offset.
        object::EnumerateProperties(List);
        List.AddHeader("Props", 0x02, 0);
        // The limits listed here only describe the property; SetProperty below applies the same 0
        // to 10 itself.
        List.AddInt("Props\\Count", 0x22, 0, 10);
        List.AddFloat("Props\\Speed", 0x02, 0, 100);
        List.AddString("Props\\Label", 0x02);
        List.AddLayerName("Props\\Layer", 0x02, 1);
        List.AddEnum("Props\\Mode", m_Choices, 0x02);
        List.AddEnumByName("Props\\ModeName", m_Choices, 0x02);
        List.AddFileName("Props\\File", 0x02);
        List.AddObjectRef("Props\\Target", 53, 1, 0x02, 0);
        List.AddObjectRefByAttributes("Props\\Enemy", 0x50, 0, 0x02);
        // Adds five entries, the colour and its four components, which is why eleven properties
        // and a header make 16 entries.
        List.AddColor("Props\\Tint", 0x02);
        List.AddAngle("Props\\Turn", 0x02, 0, 6.2831855f);
    }
    qbool GetProperty(prop_query* pOut, const char* pName) override
    {
        // The answer is built in a local query and copied out once a path has matched. Paths this
        // type does not know leave the caller's query to the base class.
        prop_query Q;
        if (q_strcmp(pName, "Props\\Count") == 0) Q.SetInt(m_Count);
        else if (q_strcmp(pName, "Props\\Speed") == 0) Q.SetFloat(m_Speed);
        else if (q_strcmp(pName, "Props\\Label") == 0) Q.SetString(m_Label.Get());
        else if (q_strcmp(pName, "Props\\Layer") == 0) Q.SetText(PROP_TYPE_LAYER_NAME, m_Layer.Get());
        else if (q_strcmp(pName, "Props\\Mode") == 0) { Q.Kind = PROP_TYPE_ENUM; Q.Data.Int = m_Mode; }
        else if (q_strcmp(pName, "Props\\ModeName") == 0) Q.SetText(PROP_TYPE_ENUM_BY_NAME, m_Choices[m_Mode].Get());
        else if (q_strcmp(pName, "Props\\File") == 0) Q.SetText(PROP_TYPE_FILENAME, m_File.Get());
        else if (q_strcmp(pName, "Props\\Target") == 0) Q.SetGuid(m_Target);
        else if (q_strcmp(pName, "Props\\Enemy") == 0) Q.SetGuid(m_Enemy); // read back as kind 15
        else if (prop_query::AnswerColor(pName, Q, "Props\\Tint", m_Tint)) {}
        else if (prop_query::AnswerAngle(pName, Q, "Props\\Turn", m_Turn)) {}
        else return object::GetProperty(pOut, pName);
        *pOut = Q;
        return TRUE;
    }
    qbool SetProperty(const char* pName, const prop_query& Q) override
    {
        if (q_strcmp(pName, "Props\\Count") == 0)
        {
            if (Q.Kind != PROP_TYPE_INT) return FALSE;
            // Out-of-range counts are clamped and still reported as applied: 25 is stored as 10.
            // Mode below refuses them instead.
            m_Count = Q.Data.Int < 0 ? 0 : (Q.Data.Int > 10 ? 10 : Q.Data.Int);
            return TRUE;
        }
        if (q_strcmp(pName, "Props\\Speed") == 0)
        {
            if (Q.Kind != PROP_TYPE_FLOAT) return FALSE;
            m_Speed = Q.Data.Float;
            return TRUE;
        }
        if (q_strcmp(pName, "Props\\Label") == 0)
        {
            if (Q.Kind != PROP_TYPE_STRING) return FALSE;
            m_Label = Q.Data.Text;
            return TRUE;
        }
        if (q_strcmp(pName, "Props\\Layer") == 0)
        {
            if (Q.Kind != PROP_TYPE_LAYER_NAME) return FALSE;
            m_Layer = Q.Data.Text;
            return TRUE;
        }
        if (q_strcmp(pName, "Props\\Mode") == 0)
        {
            // GetProperty indexes m_Choices with m_Mode unchecked, so the range has to be enforced
            // here. With three choices, 3 is refused and the old mode stays.
            if (Q.Kind != PROP_TYPE_ENUM || Q.Data.Int < 0 || Q.Data.Int >= m_Choices.GetCount()) return FALSE;
            m_Mode = Q.Data.Int;
            return TRUE;
        }
        if (q_strcmp(pName, "Props\\ModeName") == 0)
        {
            if (Q.Kind != PROP_TYPE_ENUM_BY_NAME) return FALSE;
            // The comparison ignores case and stores the index, not the text. Setting patrol
            // stores 1, and reading gives back Patrol as the list spells it.
            for (s32 i = 0; i < m_Choices.GetCount(); i++)
                if (q_stricmp(m_Choices[i].Get(), Q.Data.Text) == 0)
                {
                    m_Mode = i;
                    return TRUE;
                }
            return FALSE;
        }
        if (q_strcmp(pName, "Props\\File") == 0)
        {
            if (Q.Kind != PROP_TYPE_FILENAME && Q.Kind != PROP_TYPE_STRING) return FALSE;
            m_File = Q.Data.Text;
            return TRUE;
        }
        // Both names share the six characters up to and including the backslash, so the character
        // at index 6, T or E, tells which guid to write. Another name added to this condition must
        // keep that true.
        if (q_strcmp(pName, "Props\\Target") == 0 || q_strcmp(pName, "Props\\Enemy") == 0)
        {
            if (Q.Kind != PROP_TYPE_OBJECT_REF && Q.Kind != PROP_TYPE_OBJECT_REF_BY_ATTRIBUTES) return FALSE;
            (pName[6] == 'T' ? m_Target : m_Enemy) = Q.Data.Guid;
            return TRUE;
        }
        // The helpers handle the colour's component paths too and return false when they did not
        // apply the value, so the call then goes on to the base class.
        if (prop_query::ApplyColor(pName, Q, "Props\\Tint", &m_Tint)) return TRUE;
        if (prop_query::ApplyAngle(pName, Q, "Props\\Turn", &m_Turn)) return TRUE;
        return object::SetProperty(pName, Q);
    }

    qarray<qstring> m_Choices;
    s32 m_Count = 0;
    f32 m_Speed = 0;
    qstring m_Label, m_Layer, m_File;
    // Index into m_Choices, shared by the Mode and ModeName properties: setting one changes what
    // the other answers.
    s32 m_Mode = 0;
    guid m_Target = 0, m_Enemy = 0;
    qcolor m_Tint{0, 0, 0, 0};
    f32 m_Turn = 0;
};
OBJECT_DESC(s_ObjTestPropsDesc, 46, "Wall", objtest_props, 0x8009, FALSE);

TEST_F(object_test, PropertiesOfEveryKindByPath)
{
    objtest_props* p = static_cast<objtest_props*>(g_ObjMgr.LockObject(g_ObjMgr.CreateObject(46, 0)));
    prop_enum List;
    p->EnumerateProperties(List);
    prop_enum Base;
    // The qualified call bypasses the override, so this list holds the base entries alone and
    // gives the offset of the type's own.
    p->object::EnumerateProperties(Base);
    // Header, eleven properties and the colour's four components.
    ASSERT_EQ(Base.GetCount() + 16, List.GetCount());
    s32 Kinds[] = {5, 1, 2, 4, 6, 12, 13, 14, 15, 16, 17, 1, 1, 1, 1, 10};
    for (s32 i = 0; i < 16; i++)
        EXPECT_EQ(Kinds[i], List[Base.GetCount() + i].Kind) << List[Base.GetCount() + i].Name;
    // The maximum is the number of choices, 3, not the last valid index, 2.
    EXPECT_EQ(3, List[List.Find("Props\\Mode")].IntMax);

    // Rows run in order on one object, and a refused row expects the value left by the one before
    // it: Count stays 10 after the float attempt, and Mode stays 2 after the attempt to set 3.
    struct row
    {
        const char* pName;
        s32 Kind;
        s32 Int;
        f32 Float;
        const char* pText;
        qbool bApplied;
        s32 GetKind; // kind of the answer afterwards
        s32 GetInt;  // integer / guid low word / colour component expected after
    } Rows[] = {
        {"Props\\Count", 1, 25, 0, "", TRUE, 1, 10}, // clamped to its range
        {"Props\\Count", 2, 5, 0, "", FALSE, 1, 10},
        {"Props\\Speed", 2, 0, 42.5f, "", TRUE, 2, 0},
        {"Props\\Label", 4, 0, 0, "Hello", TRUE, 4, 0},
        {"Props\\Layer", 6, 0, 0, "Cave", TRUE, 6, 0},
        {"Props\\Mode", 12, 2, 0, "", TRUE, 12, 2},
        {"Props\\Mode", 12, 3, 0, "", FALSE, 12, 2}, // beyond the choices
        {"Props\\ModeName", 13, 0, 0, "patrol", TRUE, 13, 0},
        {"Props\\File", 4, 0, 0, "a.txt", TRUE, 14, 0}, // a file name also takes a string
        {"Props\\Target", 15, 0x1234, 0, "", TRUE, 15, 0x1234},
        {"Props\\Enemy", 16, 0x5678, 0, "", TRUE, 15, 0x5678},
        {"Props\\Tint\\G", 1, 300, 0, "", TRUE, 1, 255},
        {"Props\\Turn", 10, 0, 1.25f, "", TRUE, 10, 0},
        {"Props\\Turn", 2, 0, 2.5f, "", TRUE, 10, 0},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(std::string(R.pName) + " kind " + std::to_string(R.Kind));
        prop_query Q;
        Q.Kind = R.Kind;
        // Fills every payload field whatever the kind, which relies on the fields not overlapping.
        // If the text shared storage with the integer, the terminator of the empty string would
        // overwrite the 25 in the first row.
        Q.Data.Int = R.Int;
        Q.Data.Float = R.Float;
        Q.Data.Guid = static_cast<guid>(R.Int);
        q_strcpy(Q.Data.Text, R.pText);
        EXPECT_EQ(R.bApplied, p->SetProperty(R.pName, Q));
        prop_query Out;
        ASSERT_TRUE(p->GetProperty(&Out, R.pName));
        EXPECT_EQ(R.GetKind, Out.Kind);
        if (R.GetKind == 1 || R.GetKind == 12)
        {
            EXPECT_EQ(R.GetInt, Out.Data.Int);
        }
        else if (R.GetKind == 15)
        {
            EXPECT_EQ(static_cast<guid>(R.GetInt), Out.Data.Guid);
        }
        else if (R.GetKind == 2 || R.GetKind == 10)
        {
            // Turn accepts a plain float as well as an angle but answers as an angle, kind 10, so
            // both rows are compared here.
            EXPECT_FLOAT_EQ(R.Float, Out.Data.Float);
        }
        else if (R.bApplied && R.GetKind != 13)
        {
            // Kind 13 is kept out of this comparison because its answer, Patrol, differs in case
            // from the text that was set. It is checked on its own after the loop.
            EXPECT_STREQ(R.pText, Out.Data.Text);
        }
    }
    prop_query Out;
    p->GetProperty(&Out, "Props\\ModeName");
    EXPECT_STREQ("Patrol", Out.Data.Text);
    p->GetProperty(&Out, "Props\\Tint");
    EXPECT_EQ(PROP_TYPE_COLOR, Out.Kind);
    // Writing 300 to the G component alone was limited to 255, and the whole colour shows the same
    // stored value.
    EXPECT_EQ(255, Out.Data.Color.G);
    // The base properties still answer through the type.
    EXPECT_TRUE(p->GetProperty(&Out, "Position\\X"));
}
