// The dialog classes the two managers register: the fifteen front-end and
// the sixteen pause classes, by name and in order. Slots of screens built
// elsewhere may still lack a creator; a slot with one has its template.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/Dialogs/Boxes/DialogPattern.h"
#include "Support/Dialogs/FrontEnd.h"
#include "Support/Dialogs/PauseMgr.h"

namespace
{
std::vector<std::string> regtest_Names(const dlg_class_slot* pSlots, s32 Count)
{
    std::vector<std::string> Names;
    for (s32 i = 0; i < Count; i++)
    {
        Names.push_back(pSlots[i].pName ? pSlots[i].pName : "(null)");
        if (pSlots[i].Creator)
        {
            EXPECT_NE(pSlots[i].pTemplate, nullptr) << pSlots[i].pName;
        }
    }
    return Names;
}
} // namespace

TEST(DialogRegistration, FrontEndClassesByNameInOrder)
{
    const dlg_class_slot* p = nullptr;
    const s32 n = frontend_GetClassSlots(&p);
    const std::vector<std::string> Expected = {
        "main menu",          "level select",       "frontend options",           "press start",
        "end chapter summary", "buy sale",          "mcmessage",                  "credits",
        "front options video pc", "front controls menu", "frontend keyboard controls", "frontend gamepad controls",
        "front performance pc", "front load game pc", "outro screen",
    };
    ASSERT_EQ(n, 15);
    EXPECT_EQ(regtest_Names(p, n), Expected);
}

TEST(DialogRegistration, PauseClassesByNameInOrder)
{
    const dlg_class_slot* p = nullptr;
    const s32 n = pause_GetClassSlots(&p);
    const std::vector<std::string> Expected = {
        "pause summary",    "pause options",    "pause inventory",        "pause questlog",
        "message",          "pick lock",        "options audio",          "options camera",
        "text box",         "save game pc",     "options video pc",       "options controls menu",
        "options keyboard controls", "options gamepad controls", "options performance pc", "quick tips pc",
    };
    ASSERT_EQ(n, 16);
    EXPECT_EQ(regtest_Names(p, n), Expected);
    // The lock-pick page is built here.
    EXPECT_NE(p[5].Creator, nullptr);
}
