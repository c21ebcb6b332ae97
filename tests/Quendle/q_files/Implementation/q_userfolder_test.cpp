// The user's folders as the game takes them from the environment: a ".."
// in the user's value means what it means to the system (through a link, to
// the parent of the link's target; in a folder not made yet, by its names),
// and the result never holds a component the file layer refuses.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "q_userfolder.h"
#include "test_support.h"

namespace
{
std::string userfoldertest_Real(const std::string& Path)
{
    char* p = realpath(Path.c_str(), nullptr);
    std::string Real = p ? p : "";
    std::free(p);
    return Real;
}
} // namespace

TEST(q_userfolder, ResolvesTheUsersValueAsTheSystemDoes)
{
    dumkin_test::temp_dir Dir;
    const std::string T = Dir.Path();
    const std::string Real = userfoldertest_Real(T);
    ASSERT_FALSE(Real.empty());
    ASSERT_EQ(mkdir((T + "/home").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((T + "/x").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((T + "/deep").c_str(), 0700), 0);
    ASSERT_EQ(mkdir((T + "/deep/inner").c_str(), 0700), 0);
    ASSERT_EQ(symlink((T + "/deep/inner").c_str(), (T + "/link").c_str()), 0);
    const std::string Home = T + "/home";

    struct row
    {
        const char* pName;
        std::string Value; // "(unset)" for no value
        std::string HomeValue;
        const char* pDefault;
        bool bFound;
        std::string Expected;
    };
    const row Rows[] = {
        {"an absolute value as given", T + "/Cfg", Home, ".config", true, T + "/Cfg"},
        {"doubled separators, a trailing one and '.' go", T + "//Cfg/./Mine/", Home, ".config", true, T + "/Cfg/Mine"},
        {"'..' after a folder that exists", T + "/x/../share", Home, ".local/share", true, Real + "/share"},
        {"'..' after a folder not made yet", T + "/missing/../share", Home, ".local/share", true, Real + "/share"},
        {"'..' after a link: the parent of its target", T + "/link/../share", Home, ".local/share", true,
         Real + "/deep/share"},
        {"'..' leading to a folder that exists", T + "/x/../home", Home, ".cache", true, Real + "/home"},
        {"'..' above the root stays at the root", "/../" + T.substr(1) + "/Cfg", Home, ".config", true,
         Real + "/Cfg"},
        {"a relative value is ignored", "rel/../share", Home, ".local/share", true, Home + "/.local/share"},
        {"an empty value is ignored", "", Home, ".cache", true, Home + "/.cache"},
        {"no value: the home's default", "(unset)", Home, ".config", true, Home + "/.config"},
        {"a home with '..'", "(unset)", T + "/x/../home", ".config", true, Real + "/home/.config"},
        {"the letter case of a home kept", "(unset)", T + "/Home/Of/User", ".config", true,
         T + "/Home/Of/User/.config"},
        {"a relative home and no value", "(unset)", "home", ".config", false, ""},
        {"no home and no value", "(unset)", "(unset)", ".config", false, ""},
        {"too long for the buffer", "/" + std::string(PATH_MAX, 'a'), Home, ".config", false, ""},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        char Out[PATH_MAX];
        const char* pValue = R.Value == "(unset)" ? nullptr : R.Value.c_str();
        const char* pHome = R.HomeValue == "(unset)" ? nullptr : R.HomeValue.c_str();
        EXPECT_EQ(q_ResolveUserFolder(pValue, pHome, R.pDefault, Out, static_cast<s32>(sizeof(Out))), R.bFound);
        if (R.bFound)
        {
            EXPECT_EQ(std::string(Out), R.Expected);
        }
    }

    // From the environment: the value the game starts with, resolved; a
    // result that does not fit the caller's buffer is refused.
    {
        dumkin_test::scoped_env Value("XDG_DATA_HOME", T + "/x/../share");
        char Out[PATH_MAX];
        ASSERT_TRUE(q_GetUserFolder("XDG_DATA_HOME", ".local/share", Out, static_cast<s32>(sizeof(Out))));
        EXPECT_EQ(std::string(Out), Real + "/share");
        char Short[8];
        EXPECT_FALSE(q_GetUserFolder("XDG_DATA_HOME", ".local/share", Short, static_cast<s32>(sizeof(Short))));
    }
    dumkin_test::scoped_env Other("XDG_DATA_HOME", T + "/Other");
    char Out[PATH_MAX];
    ASSERT_TRUE(q_GetUserFolder("XDG_DATA_HOME", ".local/share", Out, static_cast<s32>(sizeof(Out))));
    EXPECT_EQ(std::string(Out), T + "/Other");
}

// The log line of a folder not found names the real cause: an unset pair, a
// pair of relative values, or the value that was taken but is too long.
TEST(q_userfolder, NamesWhyThereIsNoFolder)
{
    const std::string Long = "/" + std::string(4040, 'a');
    struct row
    {
        const char* pName;
        std::string Value, HomeValue; // "(unset)" for no value
        s32 OutSize;
        std::string Expected;
    };
    const row Rows[] = {
        {"nothing set", "(unset)", "(unset)", 1024, "neither XDG_DATA_HOME nor HOME is set"},
        {"empty values", "", "", 1024, "neither XDG_DATA_HOME nor HOME is set"},
        {"relative values", "share", "home", 1024, "neither XDG_DATA_HOME nor HOME is an absolute path"},
        {"the value too long, a home set", Long, "/home/user", 1024,
         "XDG_DATA_HOME is too long to use (4041 characters)"},
        {"the value too long for a smaller buffer", "/home/user/" + std::string(60, 'b'), "/home/user", 64,
         "XDG_DATA_HOME is too long to use (71 characters)"},
        {"no value, the home too long", "(unset)", Long, 1024, "HOME is too long to use (4041 characters)"},
        {"a folder found", "/home/user/share", "(unset)", 1024, ""},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        dumkin_test::scoped_env Value("XDG_DATA_HOME", R.Value);
        dumkin_test::scoped_env Home("HOME", R.HomeValue);
        if (R.Value == "(unset)")
            unsetenv("XDG_DATA_HOME");
        if (R.HomeValue == "(unset)")
            unsetenv("HOME");
        char Folder[1024];
        EXPECT_EQ(q_GetUserFolder("XDG_DATA_HOME", ".local/share", Folder, R.OutSize), R.Expected.empty());
        char Cause[256] = "stale";
        q_UserFolderCause("XDG_DATA_HOME", ".local/share", R.OutSize, Cause, static_cast<s32>(sizeof(Cause)));
        EXPECT_EQ(std::string(Cause), R.Expected);
    }
}
