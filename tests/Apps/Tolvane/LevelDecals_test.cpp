// The level's decal markers: which marker names lay which picture.
#include <gtest/gtest.h>

#include <string>

#include "Apps/Tolvane/LevelDecals.h"

TEST(level_decals, MarkerNamesGiveTheirPictureOrNothing)
{
    const struct
    {
        const char* pName;
        const char* pPicture; // null: not a decal marker
    } Rows[] = {
        {"Decal_Scorch", "Scorch.qbmp"},
        {"Decal_Blob_Shadow2", "Blob_Shadow2.qbmp"},
        {"Decal_", nullptr},                 // no picture
        {"decal_Scorch", nullptr},           // the prefix is exact
        {"Decal_../Secret", nullptr},        // no path leaves the folder
        {"Decal_Sc orch", nullptr},
        {"Marker", nullptr},
        {"Decal_AbcdefghijklmnopqrstuvwxyzAbcdefghijklmnopqrstuvw", nullptr}, // 49 characters
        {"Decal_AbcdefghijklmnopqrstuvwxyzAbcdefghijklmnopqrstuv", "AbcdefghijklmnopqrstuvwxyzAbcdefghijklmnopqrstuv.qbmp"},
    };
    for (const auto& R : Rows)
    {
        char Out[64] = "unchanged";
        const qbool bOk = leveldecals_PictureOf(R.pName, Out, sizeof(Out));
        EXPECT_EQ(bOk ? true : false, R.pPicture != nullptr) << R.pName;
        if (R.pPicture)
        {
            EXPECT_STREQ(Out, R.pPicture) << R.pName;
        }
    }
    char Small[8];
    EXPECT_FALSE(leveldecals_PictureOf("Decal_Scorch", Small, sizeof(Small))) << "the buffer is too small";
    EXPECT_FALSE(leveldecals_PictureOf(nullptr, Small, sizeof(Small)));
}
