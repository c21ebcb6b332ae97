// Editor property protocol: builders, the saved-only switch and the matchers.
#include "Support/ObjectCore/ObjectMgr/Property.h"

#include "q_string.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// Holds one entry's name, kind and flags as plain copies, so a comparison does not depend on the
// list staying unchanged. Ranges, values and pointers are left out; tests that need them read the
// entries directly.
struct prop_row
{
    std::string Name;
    s32 Kind;
    u32 Flags;
};

static std::vector<prop_row> prop_Rows(const prop_enum& L)
{
    std::vector<prop_row> Rows;
    for (s32 i = 0; i < L.GetCount(); i++)
        Rows.push_back({L[i].Name, L[i].Kind, L[i].Flags});
    return Rows;
}

// Compares in list order, so a right entry in the wrong place fails too. A size mismatch stops
// before either vector is indexed past its end, but ASSERT_EQ returns only from this helper: the
// calling test carries on.
static void prop_ExpectRows(const std::vector<prop_row>& Expected, const prop_enum& L)
{
    std::vector<prop_row> Got = prop_Rows(L);
    ASSERT_EQ(Expected.size(), Got.size());
    for (size_t i = 0; i < Expected.size(); i++)
    {
        SCOPED_TRACE(Expected[i].Name);
        EXPECT_EQ(Expected[i].Name, Got[i].Name);
        EXPECT_EQ(Expected[i].Kind, Got[i].Kind);
        EXPECT_EQ(Expected[i].Flags, Got[i].Flags);
    }
}

class prop_test : public ::testing::Test
{
protected:
    // The saved-only switch is not part of any list, so it is put back after each test, even one
    // that an ASSERT ended early. Left on, it would make the next test's builders drop entries.
    void TearDown() override { prop_SetSavedOnly(FALSE); }
};

// A box expands to itself, then for each corner a vector entry and its three floats: 1 + 2 * (1 +
// 3) = 9. The flags 0x02 come back with 0x01 added on compounds and 0x10 added on sub-entries,
// hence 0x13 for a corner, which is both.
TEST_F(prop_test, BoxGivesNineEntries)
{
    prop_enum L;
    L.AddBBox("B", 0x02, bbox(), bbox());
    prop_ExpectRows({{"B", 9, 0x03},
                     {"B\\Min", 8, 0x13},
                     {"B\\Min\\X", 2, 0x12},
                     {"B\\Min\\Y", 2, 0x12},
                     {"B\\Min\\Z", 2, 0x12},
                     {"B\\Max", 8, 0x13},
                     {"B\\Max\\X", 2, 0x12},
                     {"B\\Max\\Y", 2, 0x12},
                     {"B\\Max\\Z", 2, 0x12}},
                    L);
}

// With the switch on, flags need 0x20 for an entry to be kept: "Skipped" and "H" at 0x02 vanish,
// "Count" at 0x22 stays. The vector's components are listed although their own flags, 0x12, lack
// that bit.
TEST_F(prop_test, SavedOnlySwitchFiltersBuilders)
{
    prop_SetSavedOnly(TRUE);
    prop_enum L;
    L.AddInt("Skipped", 0x02, 0, 10);
    L.AddInt("Count", 0x22, 0, 10);
    L.AddVector3("V", 0x22, vector3(0, 0, 0), vector3(1, 2, 3));
    L.AddRotation("R", 0x22, radian3(0, 0, 0), radian3(1, 1, 1));
    L.AddColor("C", 0x22);
    L.AddBBox("B", 0x22, bbox(), bbox());
    L.AddHeader("H", 0x02, 0);
    // Only a vector's components follow a saved compound.
    prop_ExpectRows({{"Count", 1, 0x22},
                     {"V", 8, 0x23},
                     {"V\\X", 2, 0x12},
                     {"V\\Y", 2, 0x12},
                     {"V\\Z", 2, 0x12},
                     {"R", 11, 0x23},
                     {"C", 17, 0x23},
                     {"B", 9, 0x23}},
                    L);
    // Entry 3 is V\Y, whose upper limit is the Y of the maximum (1, 2, 3).
    EXPECT_FLOAT_EQ(2.0f, L[3].FloatMax);
}

// The indices below follow the build order: five single entries at 0 to 4, the color at 5 and its
// R, G, B and A at 6 to 9, ten in all. The header's 0x02 comes back as 0x17 because its builder
// adds 0x15.
TEST_F(prop_test, BuildersFillKindsAndRanges)
{
    prop_enum L;
    qarray<qstring> Choices;
    Choices.Append(qstring("a"));
    Choices.Append(qstring("b"));
    L.AddHeader("Contents", 0x02, 7);
    L.AddResource("Res", 4, 9, 0x02);
    L.AddEnum("Choice", Choices, 0);
    L.AddObjectRef("Target", 53, 1, 0, 1);
    L.AddObjectRefByAttributes("Enemy", 0x50, 2, 0);
    L.AddColor("Tint", 0);
    EXPECT_EQ(0x17u, L[0].Flags);
    EXPECT_EQ(7u, L[0].Value);
    EXPECT_EQ(1u, L[1].Option); // any non-zero option is stored as 1
    // The limit is the number of choices, 2, and not the last index, 1.
    EXPECT_EQ(2, L[2].IntMax);
    // The entry points at the caller's array and holds no copy, so the array has to outlive every
    // use of the entry.
    EXPECT_EQ(&Choices, L[2].pChoices);
    EXPECT_EQ(53u, L[3].Value);
    EXPECT_EQ(3u, L[3].Option);
    EXPECT_EQ(0x50u, L[4].Value);
    ASSERT_EQ(10, L.GetCount());
    EXPECT_STREQ("Tint\\A", L[9].Name);
    EXPECT_EQ(255, L[9].IntMax);
    // Growth without increment: half the capacity, at least 1.
    prop_enum G;
    // The capacity goes 1, 2, 3, 4, 6: the step stays 1 until half of 4 gives 2, so five entries
    // leave one place spare.
    for (s32 i = 0; i < 5; i++)
        G.Append();
    EXPECT_EQ(6, G.GetCapacity());
}

// The full name takes only a vector query and a component name only a float query. Names must
// match exactly: a lower-case y, a missing backslash ("PositionX") and a mere prefix ("Pos") are
// all refused.
TEST_F(prop_test, VectorMatchersNeedTheRightKind)
{
    vector3 V(1, 2, 3);
    prop_query Q;
    struct row
    {
        const char* pName;
        s32 Kind;
        qbool bApplied;
        vector3 After;
    } Rows[] = {
        {"Position", PROP_TYPE_VECTOR3, TRUE, vector3(9, 9, 9)},
        {"Position", PROP_TYPE_FLOAT, FALSE, vector3(1, 2, 3)},
        {"Position\\Y", PROP_TYPE_VECTOR3, FALSE, vector3(1, 2, 3)},
        {"Position\\Y", PROP_TYPE_FLOAT, TRUE, vector3(1, 9, 3)},
        {"Position\\y", PROP_TYPE_FLOAT, FALSE, vector3(1, 2, 3)},
        {"PositionX", PROP_TYPE_FLOAT, FALSE, vector3(1, 2, 3)},
        {"Pos", PROP_TYPE_VECTOR3, FALSE, vector3(1, 2, 3)},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        // Each row starts from a new copy, so a refused query can be seen to leave its target
        // untouched.
        vector3 W = V;
        Q.Kind = R.Kind;
        // Both payloads hold 9, so only the name and the kind decide which components change.
        Q.Data.Vector = vector3(9, 9, 9);
        Q.Data.Float = 9;
        EXPECT_EQ(R.bApplied, prop_query::ApplyVector3(R.pName, Q, "Position", &W));
        EXPECT_EQ(R.After.x, W.x);
        EXPECT_EQ(R.After.y, W.y);
        EXPECT_EQ(R.After.z, W.z);
    }
    prop_query Out;
    // The answer sets the kind itself: the Z of (1, 2, 3) comes back as a float of 3.
    EXPECT_TRUE(prop_query::AnswerVector3("Position\\Z", Out, "Position", V));
    EXPECT_EQ(PROP_TYPE_FLOAT, Out.Kind);
    EXPECT_EQ(3.0f, Out.Data.Float);
    EXPECT_FALSE(prop_query::AnswerVector3("Position\\z", Out, "Position", V));
}

TEST_F(prop_test, ColorComponentsClampTo0Through255)
{
    qcolor C(10, 20, 30, 40);
    prop_query Q;
    struct row
    {
        const char* pName;
        s32 Value;
        u8 Expected;
    } Rows[] = {{"Tint\\R", 300, 255}, {"Tint\\G", -5, 0}, {"Tint\\B", 128, 128}, {"Tint\\A", 255, 255}};
    // C is carried from row to row, which works because each row writes and reads a different
    // component. The value goes in and comes back as an int, so 300 reads back as 255 and -5 as 0.
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        Q.SetInt(R.Value);
        ASSERT_TRUE(prop_query::ApplyColor(R.pName, Q, "Tint", &C));
        prop_query Out;
        ASSERT_TRUE(prop_query::AnswerColor(R.pName, Out, "Tint", C));
        EXPECT_EQ(PROP_TYPE_INT, Out.Kind);
        EXPECT_EQ(R.Expected, Out.Data.Int);
    }
}

TEST_F(prop_test, QueryCopiesAndObjectReferences)
{
    prop_query A;
    A.SetText(PROP_TYPE_STRING, std::string(600, 'x').c_str());
    // Of the 600 characters 511 are kept; building a string from the buffer also relies on its
    // terminator being there.
    EXPECT_EQ(511u, std::string(A.Data.Text).size());
    prop_data Empty;
    EXPECT_GT(Empty.BBox.Min.x, Empty.BBox.Max.x); // constructed empty
    A.SetGuid(0x1122334455667788ull); // a reference by attributes reads back as kind 15
    prop_query B = A;
    EXPECT_EQ(PROP_TYPE_OBJECT_REF, B.Kind);
    EXPECT_EQ(0x1122334455667788ull, B.Data.Guid);
    EXPECT_STREQ(A.Data.Text, B.Data.Text);
}

// Compound entries near the 127-character limit: every sub-entry is the
// parent's name and the component, cut to 127 characters, whatever is cut.
TEST_F(prop_test, LongCompoundNamesAreCutWithTheirComponents)
{
    // The longest suffixes have six characters, so a name of 120 gives 126 and fits. At 124 only
    // three remain, and \Min, \Min\X and \Min\Y all end in \Mi, leaving equal names. At 126 just
    // the backslash survives, and from 127 on nothing does.
    struct row
    {
        s32 NameLen;
        const char* pWhat;
    } Rows[] = {{120, "room for the components"},
                {124, "the longest components cut"},
                {126, "one character of each component"},
                {127, "the parent at the limit"},
                {200, "the parent cut"}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pWhat);
        const std::string Name(static_cast<size_t>(R.NameLen), 'n');
        prop_enum L;
        L.AddBBox(Name.c_str(), 0x02, bbox(), bbox());
        L.AddRotation(Name.c_str(), 0x02, radian3(0, 0, 0), radian3(1, 1, 1));
        L.AddColor(Name.c_str(), 0x02);
        L.AddVector3(Name.c_str(), 0x22, vector3(0, 0, 0), vector3(1, 1, 1));
        // Suffixes in the order of the four builder calls, 9 + 4 + 5 + 4 = 22; an empty one stands
        // for the compound itself. Reordering the calls means reordering this table.
        const char* const Suffixes[] = {"", "\\Min", "\\Min\\X", "\\Min\\Y", "\\Min\\Z", "\\Max", "\\Max\\X",
                                        "\\Max\\Y", "\\Max\\Z", "", "\\Pitch", "\\Yaw", "\\Roll", "", "\\R",
                                        "\\G", "\\B", "\\A", "", "\\X", "\\Y", "\\Z"};
        // Checked first because the loop uses the list's count to index Suffixes.
        ASSERT_EQ(static_cast<s32>(sizeof(Suffixes) / sizeof(Suffixes[0])), L.GetCount());
        for (s32 i = 0; i < L.GetCount(); i++)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ((Name + Suffixes[i]).substr(0, PROP_NAME_SIZE - 1), std::string(L[i].Name));
        }
    }
}

// The float ranges of an entry, in field order.
static std::vector<f32> prop_Ranges(const prop_enum_entry& E)
{
    // The result has 26 floats: two boxes of 6, two vectors and two rotations of 3, and the float
    // pair. One vector comparison then covers them all.
    const bbox* Boxes[2] = {&E.BBoxMin, &E.BBoxMax};
    std::vector<f32> Out;
    for (const bbox* B : Boxes)
        Out.insert(Out.end(), {B->Min.x, B->Min.y, B->Min.z, B->Max.x, B->Max.y, B->Max.z});
    for (const vector3* V : {&E.VectorMin, &E.VectorMax})
        Out.insert(Out.end(), {V->x, V->y, V->z});
    for (const radian3* R : {&E.RotationMin, &E.RotationMax})
        Out.insert(Out.end(), {R->Pitch, R->Yaw, R->Roll});
    Out.insert(Out.end(), {E.FloatMin, E.FloatMax});
    return Out;
}

// A list emptied and filled again hands out entries as new ones: what an
// earlier entry in the same place held (ranges, values, choices, a header's
// text) is gone, whichever builder fills it now.
TEST_F(prop_test, ReusedEntriesStartEmpty)
{
    // The expected values come from a default-constructed entry, so the test does not repeat the
    // defaults.
    const prop_enum_entry Fresh;
    qarray<qstring> Choices;
    Choices.Append(qstring("a"));
    bbox Box;
    Box.Min = vector3(1, 2, 3);
    Box.Max = vector3(4, 5, 6);
    prop_enum L;
    for (const qbool bSavedOnly : {FALSE, TRUE})
    {
        SCOPED_TRACE(bSavedOnly ? "saved only" : "all");
        // The first fill runs with the switch off so that compounds bring their sub-entries. Box,
        // rotation and color give 9 + 4 + 5 = 18, and the enum and the resource make at least 20,
        // so each place the flags take later has held something else.
        prop_SetSavedOnly(FALSE);
        L.Clear();
        L.AddBBox("B", 0x22, Box, Box);
        L.AddHeaderText("H", 0x22, "text");
        L.AddEnum("E", Choices, 0x22);
        L.AddResource("R", 4, 1, 0x22);
        L.AddRotation("Rot", 0x22, radian3(1, 2, 3), radian3(4, 5, 6));
        L.AddColor("C", 0x22);
        for (s32 i = 0; i < L.GetCount(); i++)
            L[i].ColorMin = qcolor(9, 9, 9, 9); // a caller's own change to an entry
        prop_SetSavedOnly(bSavedOnly);
        L.Clear();
        for (s32 i = 0; i < 20; i++)
            L.AddBool("Flag", 0x22);
        ASSERT_EQ(20, L.GetCount());
        for (s32 i = 0; i < L.GetCount(); i++)
        {
            SCOPED_TRACE(i);
            const prop_enum_entry& E = L[i];
            EXPECT_EQ(prop_Ranges(Fresh), prop_Ranges(E));
            EXPECT_EQ(Fresh.ColorMin.Get(), E.ColorMin.Get());
            EXPECT_EQ(Fresh.ColorMax.Get(), E.ColorMax.Get());
            EXPECT_EQ(Fresh.IntMin, E.IntMin);
            EXPECT_EQ(Fresh.IntMax, E.IntMax);
            EXPECT_EQ(Fresh.Value, E.Value);
            EXPECT_EQ(Fresh.Option, E.Option);
            // A pointer left over here would still lead to the choices or text of an earlier
            // builder call.
            EXPECT_EQ(nullptr, E.pChoices);
            EXPECT_EQ(nullptr, E.pText);
            EXPECT_EQ(PROP_TYPE_BOOL, E.Kind);
            EXPECT_STREQ("Flag", E.Name);
        }
    }
}

// A names-only list (as the save-state capture keeps one) filled again and
// again gives the names, kinds and flags a new list gives, also where the
// same place held another name before: a name from a buffer whose text
// changed, an entry named by hand, a literal of another builder.
TEST_F(prop_test, NamesOnlyListsKeepNamesKindsAndFlags)
{
    prop_SetSavedOnly(TRUE);
    char Buffer[32];
    const std::string Long(140, 'l');
    // Round 1 puts an extra entry at index 5, which moves "Open" and all after it one place down;
    // round 2 moves them back and swaps in "Other". A reused list therefore meets new names in old
    // places. Saved-only keeps "Tint" to one entry, so a round has 8 entries, or 9 in round 1.
    auto Fill = [&](prop_enum& L, s32 Round) {
        L.Clear();
        L.AddVector3("Position", 0x22, vector3(0, 0, 0), vector3(1, 1, 1));
        // The buffer keeps its address while its text changes, so a name recognised by address
        // alone would stay "Slot 0".
        std::snprintf(Buffer, sizeof(Buffer), "Slot %d", Round);
        L.AddInt(Buffer, 0x22, 0, 9);
        if (Round == 1)
        {
            prop_enum_entry* pE = L.Append();
            // ASSERT_NE leaves only the lambda, which must return void for it to compile.
            ASSERT_NE(nullptr, pE);
            std::snprintf(pE->Name, sizeof(pE->Name), "By hand");
            pE->Kind = PROP_TYPE_BOOL;
            pE->Flags = 0x20;
        }
        L.AddBool(Round == 2 ? "Other" : "Open", 0x22);
        L.AddFloat(Long.c_str(), 0x22, 0, 1);
        L.AddColor("Tint", 0x22);
    };
    prop_enum Reused;
    Reused.SetNamesOnly(true);
    for (s32 Round = 0; Round < 4; Round++)
    {
        SCOPED_TRACE(Round);
        prop_enum Fresh;
        Fill(Fresh, Round);
        Fill(Reused, Round);
        // The ordinary list is the reference. Only names, kinds and flags are compared, as a
        // names-only list is not held to the rest.
        prop_ExpectRows(prop_Rows(Fresh), Reused);
    }
}

// The static name text: the builder's literal when it is the whole name,
// none for a name in a buffer, one cut to 127 characters or a sub-entry.
TEST_F(prop_test, StaticNamesAreTheBuildersLiterals)
{
    static const char* const s_Literal = "Health";
    // Same text as the literal but in writable memory: where the text lies decides, not what it
    // says.
    char Buffer[16] = "Health";
    const std::string Long(200, 'x');
    prop_enum L;
    L.AddInt(s_Literal, 0x22, 0, 9);
    L.AddInt(Buffer, 0x22, 0, 9);
    L.AddInt(Long.c_str(), 0x22, 0, 9);
    L.AddVector3("Aim", 0x22, vector3(0, 0, 0), vector3(1, 1, 1));
    // Three ints, then the vector and its three components.
    ASSERT_EQ(7, L.GetCount());
    EXPECT_EQ(s_Literal, L[0].pStaticName);
    EXPECT_EQ(nullptr, L[1].pStaticName);
    EXPECT_EQ(nullptr, L[2].pStaticName);
    // Compared by text, because two equal literals need not share an address.
    EXPECT_STREQ("Aim", L[3].pStaticName);
    EXPECT_EQ(nullptr, L[4].pStaticName);
    EXPECT_TRUE(prop_IsReadOnlyText("literal"));
    EXPECT_FALSE(prop_IsReadOnlyText(Buffer));
    EXPECT_FALSE(prop_IsReadOnlyText(Long.c_str()));
    EXPECT_FALSE(prop_IsReadOnlyText(nullptr));
}
