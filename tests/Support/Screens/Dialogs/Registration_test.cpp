// The dialog classes the two managers register: the fifteen front-end and
// the sixteen pause classes, by name and in order, each with its creator and
// its template.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/Screens/Boxes/DialogPattern.h"
#include "Support/Screens/Dialogs/FrontEnd.h"
#include "Support/Screens/Dialogs/PauseMgr.h"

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

// Each manager's list, by name in registration order.
TEST(DialogRegistration, ClassesByNameInOrder)
{
    struct row
    {
        const char* pManager;
        s32 (*GetSlots)(const dlg_class_slot**);
        std::vector<std::string> Names;
    };
    const row Rows[] = {
        {"front end",
         frontend_GetClassSlots,
         {"main menu", "level select", "frontend options", "press start", "end chapter summary", "buy sale",
          "mcmessage", "credits", "front options video pc", "front controls menu", "frontend keyboard controls",
          "frontend gamepad controls", "front performance pc", "front load game pc", "outro screen"}},
        {"pause",
         pause_GetClassSlots,
         {"pause summary", "pause options", "pause inventory", "pause questlog", "message", "pick lock",
          "options audio", "options camera", "text box", "save game pc", "options video pc", "options controls menu",
          "options keyboard controls", "options gamepad controls", "options performance pc", "quick tips pc"}},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pManager);
        const dlg_class_slot* p = nullptr;
        const s32 n = r.GetSlots(&p);
        ASSERT_EQ(n, s32(r.Names.size()));
        EXPECT_EQ(regtest_Names(p, n), r.Names);
    }
    EXPECT_EQ(Rows[0].Names.size(), 15u);
    EXPECT_EQ(Rows[1].Names.size(), 16u);
    // Every screen is built: no start logs a class left out.
    for (const row& r : Rows)
    {
        const dlg_class_slot* p = nullptr;
        const s32 n = r.GetSlots(&p);
        for (s32 i = 0; i < n; i++)
            EXPECT_NE(p[i].Creator, nullptr) << r.pManager << ": " << p[i].pName;
    }
}
