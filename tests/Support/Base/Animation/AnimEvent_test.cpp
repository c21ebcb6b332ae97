/*
 * Checks how anim_event packs the loose fields of an anim_event_data into a block of values and a
 * block of strings, and unpacks them again. The tests fill the data, hand it over with SetData and
 * read it back through the typed accessors or GetData. Texts are stored once each and found by
 * offset, while the mask tells which fields are present.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Support/Base/Animation/AnimEvent.h"

namespace
{
std::string Bytes(const qbytestream& S)
{
    // Built with the length, since the block has zero bytes between its texts and a plain C string
    // would end at the first.
    return std::string(reinterpret_cast<const char*>(S.GetBuffer()), static_cast<size_t>(S.GetLength()));
}
} // namespace

TEST(anim_event, PackingTypeAndNameOnly)
{
    anim_event_data D;
    D.SetType("Sound");
    D.SetName("Step");
    anim_event E;
    E.SetData(D);
    EXPECT_EQ(E.m_Values.GetLength(), 0);
    // "Sound" and its terminator take 6 bytes and get 2 fill bytes, so "Step" starts at 8.
    EXPECT_EQ(Bytes(E.m_Strings), std::string("Sound\0@@Step\0@@@", 16));
    EXPECT_EQ(E.m_TypeOffset, 0);
    EXPECT_EQ(E.m_NameOffset, 8);
    EXPECT_STREQ(E.GetType(), "Sound");
    EXPECT_STREQ(E.GetName(), "Step");
}

TEST(anim_event, FillBytesKeepEntriesOnMultiplesOfFour)
{
    // An entry is the text, its terminator and 1 to 4 fill bytes. "abc" fills 4 bytes with its
    // terminator and still gets 4 more, hence 8.
    struct row
    {
        const char* pText;
        s32 Length; // of the entry
    } Rows[] = {{"abc", 8}, {"", 4}, {"ab", 4}, {"abcd", 8}, {"abcdefg", 12}};
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pText);
        anim_event E;
        EXPECT_EQ(E.SaveTypeNameString(R.pText), 0);
        EXPECT_EQ(E.m_Strings.GetLength(), R.Length);
        EXPECT_EQ(E.SaveTypeNameString(R.pText), 0); // found, not added again
        EXPECT_EQ(E.SaveTypeNameString("zz"), R.Length);
        EXPECT_EQ(E.SaveTypeNameString(nullptr), 0);
    }
}

TEST(anim_event, EqualStringsAreStoredOnce)
{
    anim_event_data D;
    D.SetType("FX");
    D.SetName("Spark");
    D.SetString(0, "Spark");
    D.SetString(1, "Spark");
    anim_event E;
    E.SetData(D);
    EXPECT_EQ(E.GetStringCount(), 2);
    EXPECT_STREQ(E.GetString(0), "Spark");
    EXPECT_STREQ(E.GetString(1), "Spark");
    // "FX" takes 4 bytes and "Spark" 8. The name and both string fields share the one "Spark".
    EXPECT_EQ(E.m_Strings.GetLength(), 12); // "FX" + "Spark"
}

TEST(anim_event, PresentFieldsAreTheFirstOfTheirGroup)
{
    // Only integer 1 is marked: one integer is packed, taken from integer 0.
    anim_event_data D;
    D.Ints[0] = 11;
    D.Ints[1] = 22;
    D.Mask = 1u << 1;
    anim_event E;
    E.SetData(D);
    EXPECT_EQ(E.GetIntCount(), 1);
    EXPECT_EQ(E.GetInt(0), 11);
    // The mask is rebuilt from the count, so bit 1 comes back as bit 0. Fields must therefore be
    // filled from index 0 without gaps to keep their places.
    EXPECT_EQ(E.m_Mask, 1u);
}

TEST(anim_event, TypedAccessorsAndUnpack)
{
    anim_event_data D;
    D.SetType("Pain");
    D.SetName("Hit");
    D.SetInt(0, 3);
    D.SetInt(1, 5);
    D.SetInt(2, 14);
    D.SetFloat(0, 2.5f);
    D.SetVector(0, vector3(1, 2, 3));
    D.SetVector(1, vector3(0.1f, 0.2f, 0.3f));
    D.SetBool(0, 1);
    D.SetString(0, "Sword");
    // Index 5 and the null text below must not disturb string 0 or give string 1 any text.
    D.SetString(5, "ignored");
    D.SetString(1, nullptr);
    anim_event E;
    E.SetData(D);
    EXPECT_EQ(E.GetInt(2), 14);
    EXPECT_EQ(E.GetFloat(0), 2.5f);
    EXPECT_EQ(E.GetVector(1).z, 0.3f);
    EXPECT_EQ(E.GetBool(0), 1);
    EXPECT_STREQ(E.GetString(0), "Sword");
    // Beyond the event's fields: 0, a zero vector, "".
    EXPECT_EQ(E.GetInt(3), 0);
    EXPECT_EQ(E.GetInt(-1), 0);
    EXPECT_EQ(E.GetFloat(1), 0.0f);
    EXPECT_EQ(E.GetVector(2).x, 0.0f);
    EXPECT_EQ(E.GetBool(7), 0);
    EXPECT_STREQ(E.GetString(1), "");
    anim_event_data Back;
    E.GetData(Back);
    // The masks agree because each group was filled from 0 without gaps, so packing moved no bits.
    EXPECT_EQ(Back.Mask, D.Mask);
    EXPECT_STREQ(Back.Type, "Pain");
    EXPECT_EQ(Back.Ints[1], 5);
    EXPECT_EQ(Back.Vectors[0].y, 2.0f);
    EXPECT_STREQ(Back.Strings[0], "Sword");
}

TEST(anim_event, TextsKeepAtMost32Characters)
{
    anim_event_data D;
    const std::string Long(40, 'x');
    D.SetType(Long.c_str());
    D.SetString(0, Long.c_str());
    // The 40 characters are cut to 32, and the terminator comes on top, so a text takes up to 33
    // bytes.
    EXPECT_EQ(std::strlen(D.Type), 32u);
    EXPECT_EQ(std::strlen(D.Strings[0]), 32u);
}
