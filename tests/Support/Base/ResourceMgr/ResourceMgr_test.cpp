/*
 * Runs the global resource manager through its whole cycle: names become entries, handles take
 * references and locks on them, a loader chosen by extension supplies the data, and unloading
 * gives it back. Each fixture test starts a fresh manager whose roots are folders below a
 * temporary directory, puts files into a numbered root and asks for them by name. The static
 * ".tst" loader is shared by these tests and counts its calls, which shows whether a request
 * reached the loader or was answered from the entry. Later tests cover the engine's loaders,
 * MakePath, root lengths and the statistics output; environment variables and the current folder
 * are process-wide, so tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Quendle/Auxiliary/Parsing/TextIn.h"
#include "Quendle/Bravik/IOManager/io_path.h"
#include "Quendle/q_files/Implementation/q_debug_capture.h"
#include "Support/Base/ResourceMgr/ResourceMgr.h"
#include "Support/Base/ScriptVM/vm_core.h"
#include "q_bitmap.h"
#include "q_file.h"
#include "q_memory.h"
#include "qsc_asm.h"
#include "test_support.h"

namespace
{
// Test loader for ".tst": the data is a copy of the file's text; a file that
// reads "bad" makes the loader fail.
struct tst_data
{
    std::string Text;
    // The path the manager passed to Load; it shows which root the file was taken from.
    std::string Path;
};

class tst_loader : public rsc_loader
{
public:
    // Construction is what registers a loader under its extension, so the static instance below
    // can be found with no further set-up.
    tst_loader() : rsc_loader("Test", ".tst") {}
    void* Load(Q_FILE* pFile, const char* pPath) override
    {
        // Counted before the content is looked at, so a file that reads "bad" still counts as a
        // call; LoadFailuresMarkTheEntryFailed depends on that.
        m_nLoads++;
        std::string Text(static_cast<size_t>(q_flength(pFile)), '\0');
        q_fread(Text.data(), 1, static_cast<s32>(Text.size()), pFile);
        // A null result is how a loader reports failure; the manager then puts the entry in
        // RSC_STATE_FAILED.
        if (Text == "bad")
            return nullptr;
        // The manager keeps this pointer as the entry's pData and hands it back to Unload, which
        // deletes it.
        return new tst_data{Text, pPath};
    }
    void Unload(void* pData, const char* pName) override
    {
        m_nUnloads++;
        m_LastUnloaded = pName;
        delete static_cast<tst_data*>(pData);
    }
    // These counters belong to one instance that lives as long as the program, so SetUp sets them
    // to zero before each test.
    s32 m_nLoads = 0;
    s32 m_nUnloads = 0;
    std::string m_LastUnloaded;
};

tst_loader s_TstLoader;

// Sets an environment variable for one scope, then puts the old value back.
class env_scope
{
public:
    // A null pValue removes the variable for the scope instead of setting it. The old value is
    // copied into m_Old, because the pointer from getenv need not survive the setenv or unsetenv
    // that follows.
    env_scope(const char* pName, const char* pValue) : m_Name(pName)
    {
        const char* pOld = std::getenv(pName);
        // Keeps "was not set" apart from "was set to an empty string"; the destructor must unset
        // in the first case and set in the second.
        m_bHad = pOld != nullptr;
        if (pOld)
            m_Old = pOld;
        if (pValue)
            setenv(pName, pValue, 1);
        else
            unsetenv(pName);
    }
    // Scopes may be nested: destructors run in reverse order, so an inner scope puts back the
    // value the outer one had set. MakePath uses this for its dotted configuration folder.
    ~env_scope()
    {
        if (m_bHad)
            setenv(m_Name.c_str(), m_Old.c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }

private:
    std::string m_Name;
    std::string m_Old;
    bool m_bHad = false;
};

} // namespace

class rsc_mgr_test : public ::testing::Test
{
protected:
    // The manager must be initialised before it is given roots. Each root index gets its own
    // existing folder, so a file put in one root can be told from the same name in another.
    void SetUp() override
    {
        g_RscMgr.Init();
        s_TstLoader.m_nLoads = s_TstLoader.m_nUnloads = 0;
        for (s32 i = 0; i < RSC_ROOT_COUNT; i++)
        {
            std::filesystem::create_directories(Root(i));
            g_RscMgr.SetRootPath(Root(i).c_str(), i);
        }
    }
    // Handles local to a test body are already destroyed when this runs, while m_Dir, a member of
    // the fixture, still exists.
    void TearDown() override { g_RscMgr.Kill(); }

    std::string Root(s32 i) const { return m_Dir.File("Root" + std::to_string(i)); }
    // Makes the parent folders too, so Name may hold a path such as "maps/a.tst". ASSERT_TRUE
    // leaves only this helper: a failed write marks the test as failed, but the test body goes on.
    void Put(s32 RootIndex, const std::string& Name, const std::string& Text)
    {
        std::string Path = Root(RootIndex) + "/" + Name;
        std::filesystem::create_directories(std::filesystem::path(Path).parent_path());
        ASSERT_TRUE(dumkin_test::WriteFileBytes(Path, Text.data(), Text.size()));
    }
    // The lookup goes through FindEntry, so different spellings of a name reach the same entry.
    // The result points at the live entry, not a copy: a test can keep it and watch References,
    // Locks and Loads change.
    const rsc_entry* EntryOf(const char* pName) const { return g_RscMgr.GetEntry(g_RscMgr.FindEntry(pName)); }

    dumkin_test::temp_dir m_Dir;
};

TEST_F(rsc_mgr_test, NamesNormaliseToOneEntry)
{
    // Gives the third row below a root to be stripped from. The stored form has forward slashes
    // and a closing '/'.
    g_RscMgr.SetRootPath("c:\\data\\common", 3);
    EXPECT_STREQ(g_RscMgr.GetRootPath(3), "c:/data/common/");
    struct row
    {
        const char* pName;
        const char* pExpected;
    };
    const row Rows[] = {
        {"Textures\\Wood.QBMP", "textures/wood.qbmp"},
        {"textures/wood.qbmp", "textures/wood.qbmp"},
        {"C:\\Data\\Common\\textures\\wood.qbmp", "textures/wood.qbmp"},
        {".\\textures\\\\wood.qbmp", "textures/wood.qbmp"},
    };
    {
        // The handles sit in their own block so that their destructors give back the four
        // references before the entry count is checked again.
        rhandle Handles[sizeof(Rows) / sizeof(Rows[0])];
        for (size_t i = 0; i < sizeof(Rows) / sizeof(Rows[0]); i++)
        {
            const row& R = Rows[i];
            SCOPED_TRACE(R.pName);
            char Out[RSC_NAME_SIZE];
            EXPECT_TRUE(g_RscMgr.NormalizePath(R.pName, Out, sizeof(Out), TRUE));
            EXPECT_STREQ(Out, R.pExpected);
            s32 Index = g_RscMgr.SetRHandle(&Handles[i], R.pName);
            // The first pass compares handle 0 with itself; each later row must then land on that
            // same entry.
            EXPECT_EQ(Index, Handles[0].GetIndex());
        }
        EXPECT_EQ(g_RscMgr.GetEntryCount(), 1);
        // Four spellings, one entry, one reference for each handle.
        EXPECT_EQ(EntryOf("textures/wood.qbmp")->References, 4);
    }
    EXPECT_EQ(g_RscMgr.GetEntryCount(), 0); // all handles gone, never loaded

    // A name given under one of our own (absolute) roots is stored relative to it.
    Put(2, "sub/x.tst", "two");
    // The root's own part is removed from the name and the rest is lower-cased, so "SUB/X.tst"
    // finds the file stored as "sub/x.tst".
    std::string Full = Root(2) + "/SUB/X.tst";
    ASSERT_TRUE(g_RscMgr.Load(Full.c_str()));
    EXPECT_NE(EntryOf("sub/x.tst"), nullptr);
    EXPECT_EQ(g_RscMgr.FindEntry(Full.c_str()), g_RscMgr.FindEntry("sub/x.tst"));
}

TEST_F(rsc_mgr_test, LongNameIsCutTo96)
{
    std::string Name(116, 'a');
    Name += ".tst"; // 120 characters
    rhandle H;
    g_RscMgr.SetRHandle(&H, Name.c_str());
    const char* pStored = g_RscMgr.GetRHandleName(&H);
    ASSERT_NE(pStored, nullptr);
    // 116 letters and ".tst" make 120 characters; the first 96 are all 'a', so the stored name no
    // longer has an extension.
    EXPECT_EQ(std::string(pStored), Name.substr(0, 96));
}

TEST_F(rsc_mgr_test, LoadFailuresMarkTheEntryFailed)
{
    Put(0, "bad.tst", "bad");
    // The file really exists in root 1, so the "../Root1/escape.tst" row would succeed if the name
    // could climb from root 0 to its neighbour.
    Put(1, "escape.tst", "reachable only by leaving root 0");
    struct row
    {
        const char* pName;
        const char* pMessage;
    };
    // The rows stop at successive stages: no extension, no loader, no file, a loader that returns
    // null, and last the names with path tricks. A name that leaves its root is reported as it was
    // given, while "../Root1/escape.tst" is reported in its normalised form.
    const row Rows[] = {
        {"noextension", "rsc_mgr::Load(failed)  No extension found, noextension\n"},
        {"model.unknownext", "rsc_mgr::Load(failed)  No loader found, model.unknownext\n"},
        {"missing.tst", "rsc_mgr::Load(failed)  File not found, missing.tst\n"},
        {"bad.tst", "rsc_mgr::Load(failed)  Loader failed, bad.tst\n"},
        // Leading dots and separators are dropped, so this stays below the roots.
        {"../Root1/escape.tst", "rsc_mgr::Load(failed)  File not found, root1/escape.tst\n"},
        {"a/../../escape.tst", "rsc_mgr::Load(failed)  Name leaves its root, a/../../escape.tst\n"},
        {"/etc/passwd.tst", "rsc_mgr::Load(failed)  Name leaves its root, /etc/passwd.tst\n"},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(R.pName);
        debug_capture Capture;
        // The loader's counter runs on across the rows, so each row compares with its own starting
        // value.
        s32 LoaderCalls = s_TstLoader.m_nLoads;
        EXPECT_FALSE(g_RscMgr.Load(R.pName));
        EXPECT_EQ(Capture.Get(), R.pMessage);
        // Even a refused name gets an entry; that is where the failure is remembered.
        const rsc_entry* p = EntryOf(R.pName);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->State, RSC_STATE_FAILED);
        EXPECT_EQ(p->Loads, 1);

        // Failed stays failed: a second load only counts, a lock never retries.
        Capture.Clear();
        // TRUE does not mean that there is data: the entry is still failed, and the lock below
        // gets null. Only the load count goes from 1 to 2.
        EXPECT_TRUE(g_RscMgr.Load(R.pName));
        EXPECT_EQ(p->Loads, 2);
        rhandle H;
        g_RscMgr.SetRHandle(&H, R.pName);
        // A lock that finds no data leaves the handle unlocked and the entry's lock count at 0, so
        // there is nothing to unlock afterwards.
        EXPECT_EQ(g_RscMgr.LockRHandle(&H), nullptr);
        EXPECT_FALSE(H.IsLocked());
        EXPECT_EQ(p->Locks, 0);
        EXPECT_EQ(Capture.Get(), "");
        // Only "bad.tst" gets as far as the loader, and only in its first Load; the second Load
        // and the lock add no call.
        EXPECT_EQ(s_TstLoader.m_nLoads, LoaderCalls + (std::string(R.pName) == "bad.tst" ? 1 : 0));
    }
    // Failed entries are kept even without references.
    EXPECT_NE(EntryOf("missing.tst"), nullptr);
}

TEST_F(rsc_mgr_test, FirstLockLoadsByExtensionFromTheFirstRootThatHasIt)
{
    // Roots 0 and 1 lack the file, and roots 2 and 3 both have it. The search goes up by index, so
    // root 2 must win.
    Put(2, "maps/a.tst", "from root 2");
    Put(3, "maps/a.tst", "from root 3");
    rhandle H;
    // Binding a name only makes or finds the entry; the file is not touched until the first lock.
    g_RscMgr.SetRHandle(&H, "Maps\\A.TST");
    EXPECT_FALSE(g_RscMgr.IsLoaded(&H));
    EXPECT_EQ(s_TstLoader.m_nLoads, 0);

    auto* p = static_cast<tst_data*>(g_RscMgr.LockRHandle(&H));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Text, "from root 2");
    EXPECT_EQ(p->Path, Root(2) + "/maps/a.tst");
    EXPECT_TRUE(g_RscMgr.IsLoaded(&H));
    EXPECT_EQ(s_TstLoader.m_nLoads, 1);
    EXPECT_EQ(g_RscMgr.GetLoadedCount(), 1);
    // m_nLoaded comes from the base class and counts resources held now, falling again on unload.
    // m_nLoads is this test's own count of calls.
    EXPECT_EQ(s_TstLoader.m_nLoaded, 1);

    // Locking twice counts one lock; unlocking twice releases it once.
    EXPECT_EQ(g_RscMgr.LockRHandle(&H), p);
    const rsc_entry* e = EntryOf("maps/a.tst");
    // A handle knows whether it holds a lock, so its second lock adds nothing to the entry.
    EXPECT_EQ(e->Locks, 1);
    EXPECT_EQ(e->Loads, 1); // the on-demand load counts as an explicit one
    rhandle Other;
    g_RscMgr.SetRHandle(&Other, "maps/a.tst");
    g_RscMgr.LockRHandle(&Other);
    // Locks are counted per handle: one from H and one from Other.
    EXPECT_EQ(e->Locks, 2);
    // The first call takes the count from 2 to 1. The second finds H unlocked and changes nothing,
    // so the lock that Other holds is not taken away.
    g_RscMgr.UnlockRHandle(&H);
    g_RscMgr.UnlockRHandle(&H);
    EXPECT_EQ(e->Locks, 1);
    EXPECT_FALSE(H.IsLocked());
    EXPECT_EQ(s_TstLoader.m_nLoads, 1);
}

TEST_F(rsc_mgr_test, OnDemandSwitchOffLeavesLocksEmpty)
{
    Put(0, "a.tst", "x");
    g_RscMgr.SetOnDemandLoad(FALSE);
    rhandle H;
    g_RscMgr.SetRHandle(&H, "a.tst");
    // With the switch off, a lock does not load and does not mark the entry as failed either;
    // otherwise the explicit Load below could not supply the data.
    EXPECT_EQ(g_RscMgr.LockRHandle(&H), nullptr);
    EXPECT_TRUE(g_RscMgr.Load("a.tst"));
    EXPECT_NE(g_RscMgr.LockRHandle(&H), nullptr);
}

TEST_F(rsc_mgr_test, ReferencesDecideWhenAnEntryIsFreed)
{
    rhandle A, B;
    g_RscMgr.SetRHandle(&A, "shared.tst");
    g_RscMgr.SetRHandle(&B, "SHARED.tst");
    const rsc_entry* e = EntryOf("shared.tst");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->References, 2);
    g_RscMgr.ReleaseRHandle(&A);
    EXPECT_TRUE(A.IsNone());
    // Releasing one handle leaves the entry in place for the other, with References down from 2 to
    // 1.
    EXPECT_EQ(EntryOf("shared.tst"), e);
    EXPECT_EQ(e->References, 1);
    // A never loaded entry goes with its last reference. From here e points at nothing usable
    // until it is looked up again below.
    g_RscMgr.ReleaseRHandle(&B);
    EXPECT_EQ(g_RscMgr.FindEntry("shared.tst"), -1);
    EXPECT_EQ(g_RscMgr.GetRHandleName(&B), nullptr);

    // A loaded entry outlives its handles until it is unloaded.
    Put(0, "kept.tst", "k");
    {
        // The handle's destructor gives back both its lock and its reference, so the checks after
        // this block find both counts at 0.
        rhandle H;
        g_RscMgr.SetRHandle(&H, "kept.tst");
        ASSERT_NE(g_RscMgr.LockRHandle(&H), nullptr);
    }
    e = EntryOf("kept.tst");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->References, 0);
    EXPECT_EQ(e->Locks, 0);
    // The load made on demand by the lock counted as one load, so a single Unload brings the count
    // to 0. With no references left, the entry goes too.
    g_RscMgr.Unload("kept.tst");
    EXPECT_EQ(g_RscMgr.FindEntry("kept.tst"), -1);
    EXPECT_EQ(s_TstLoader.m_nUnloads, 1);
    EXPECT_EQ(s_TstLoader.m_LastUnloaded, "kept.tst");
}

TEST_F(rsc_mgr_test, ExplicitLoadsAreCounted)
{
    Put(1, "twice.tst", "t");
    // Two loads under two spellings raise the count to 2, but the loader runs only once.
    EXPECT_TRUE(g_RscMgr.Load("twice.tst"));
    EXPECT_TRUE(g_RscMgr.Load("Twice.tst"));
    EXPECT_EQ(s_TstLoader.m_nLoads, 1);
    // Takes the count from 2 to 1, so the data stays; the next Unload reaches 0 and calls the
    // loader's Unload.
    g_RscMgr.Unload("twice.tst");
    EXPECT_NE(EntryOf("twice.tst"), nullptr);
    EXPECT_EQ(EntryOf("twice.tst")->State, RSC_STATE_LOADED);
    g_RscMgr.Unload("twice.tst");
    EXPECT_EQ(g_RscMgr.FindEntry("twice.tst"), -1);
    EXPECT_EQ(s_TstLoader.m_nUnloads, 1);
    EXPECT_EQ(g_RscMgr.GetLoadedCount(), 0);
    EXPECT_EQ(s_TstLoader.m_nLoaded, 0);
    g_RscMgr.Unload("twice.tst"); // nothing left: no effect
}

TEST_F(rsc_mgr_test, PersistentResourcesSurviveUnloadAll)
{
    Put(0, "tex/keep.tst", "keep");
    Put(0, "tex/drop.tst", "drop");
    rhandle Keep, Drop;
    g_RscMgr.SetRHandle(&Keep, "tex/keep.tst");
    g_RscMgr.SetRHandle(&Drop, "tex/drop.tst");
    void* pKeep = g_RscMgr.LockRHandle(&Keep);
    ASSERT_NE(pKeep, nullptr);
    ASSERT_NE(g_RscMgr.LockRHandle(&Drop), nullptr);
    // The mark is set through a handle but must hold for the entry, as UnloadAll decides by it.
    g_RscMgr.SetRHandlePersistent(&Keep, TRUE);
    EXPECT_TRUE(g_RscMgr.GetRHandlePersistent(&Keep));
    g_RscMgr.UnlockRHandle(&Drop);
    g_RscMgr.ReleaseRHandle(&Drop); // the application releases its handles first

    // TRUE spares persistent entries along with their handles, locks and load count. The call with
    // FALSE further down takes them as well.
    g_RscMgr.UnloadAll(TRUE);
    const rsc_entry* e = EntryOf("tex/keep.tst");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->State, RSC_STATE_LOADED);
    // The same pointer as before shows that the data was left alone, not unloaded and loaded
    // again.
    EXPECT_EQ(e->pData, pKeep);
    EXPECT_EQ(e->References, 1);
    EXPECT_EQ(e->Locks, 1);
    EXPECT_EQ(e->Loads, 1);
    EXPECT_EQ(g_RscMgr.LockRHandle(&Keep), pKeep);
    EXPECT_EQ(g_RscMgr.FindEntry("tex/drop.tst"), -1);
    EXPECT_EQ(s_TstLoader.m_nUnloads, 1);
    EXPECT_EQ(g_RscMgr.GetLoadedCount(), 1);

    // Keep gives back its lock and its reference before everything is unloaded, so no handle is
    // left bound to an entry that goes away.
    g_RscMgr.UnlockRHandle(&Keep);
    g_RscMgr.ReleaseRHandle(&Keep);
    g_RscMgr.UnloadAll(FALSE);
    EXPECT_EQ(g_RscMgr.GetEntryCount(), 0);
    EXPECT_EQ(s_TstLoader.m_nUnloads, 2);
}

TEST_F(rsc_mgr_test, HandleCopiesAndData)
{
    Put(0, "c.tst", "c");
    rhandle A;
    g_RscMgr.SetRHandle(&A, "c.tst");
    void* pData = g_RscMgr.LockRHandle(&A);
    ASSERT_NE(pData, nullptr);
    const rsc_entry* e = EntryOf("c.tst");
    {
        // Copying a locked handle takes a reference and a lock of its own, so both counts go from
        // 1 to 2 and return to 1 when B is destroyed.
        rhandle B(A);
        EXPECT_EQ(B.GetIndex(), A.GetIndex());
        EXPECT_TRUE(B.IsLocked());
        EXPECT_EQ(e->References, 2);
        EXPECT_EQ(e->Locks, 2);
    }
    EXPECT_EQ(e->References, 1);
    EXPECT_EQ(e->Locks, 1);

    // GetPointer keeps a lock the caller holds and gives back its own.
    EXPECT_EQ(A.GetPointer(), pData);
    EXPECT_TRUE(A.IsLocked());
    rhandle C;
    // Finds the entry by its data pointer and binds the handle to it without locking.
    g_RscMgr.SetRHandleFromData(pData, &C);
    EXPECT_EQ(C.GetIndex(), A.GetIndex());
    EXPECT_FALSE(C.IsLocked());
    // C holds no lock, so GetPointer takes one for the call and returns it. The entry's count
    // stays at 1, which is the lock held by A.
    EXPECT_EQ(C.GetPointer(), pData);
    EXPECT_FALSE(C.IsLocked());
    EXPECT_EQ(e->Locks, 1);

    int Local = 0;
    rhandle None;
    // A pointer that belongs to no loaded resource leaves the handle as none.
    g_RscMgr.SetRHandleFromData(&Local, &None);
    EXPECT_TRUE(None.IsNone());
    EXPECT_EQ(None.m_Handle, RHANDLE_NONE);

    // A rsc_ref can carry a plain pointer, which is returned as it stands, or a named handle,
    // which is resolved through the manager.
    rsc_ref Direct;
    Direct.m_pPointer = &Local;
    EXPECT_EQ(Direct.GetPointer(), &Local);
    rsc_ref Named;
    g_RscMgr.SetRHandle(&Named.m_Handle, "c.tst");
    EXPECT_EQ(Named.GetPointer(), pData);

    // SetRHandleName rebinds; an empty name leaves none.
    g_RscMgr.SetRHandleName(&Named.m_Handle, "other.tst");
    EXPECT_STREQ(g_RscMgr.GetRHandleName(&Named.m_Handle), "other.tst");
    g_RscMgr.SetRHandleName(&Named.m_Handle, "");
    EXPECT_TRUE(Named.m_Handle.IsNone());
    // Rebinding gave back the last reference to "other.tst"; as it was never loaded, its entry is
    // gone.
    EXPECT_EQ(g_RscMgr.FindEntry("other.tst"), -1);
}

TEST_F(rsc_mgr_test, DuplicateExtensionIsRefused)
{
    debug_capture Capture;
    s32 Before = rsc_loader::GetCount();
    {
        // The constructor refuses the second registration. The loader count stays the same and
        // lookups still find the first loader, whatever the case of the extension.
        tst_loader Second;
        EXPECT_FALSE(Second.m_bRegistered);
        EXPECT_EQ(rsc_loader::GetCount(), Before);
        EXPECT_EQ(rsc_loader::FindByExtension(".TST"), &s_TstLoader);
    }
    EXPECT_TRUE(Capture.Contains("extension .tst registered twice"));
    // The engine's own loaders are there.
    EXPECT_STREQ(rsc_loader::FindByExtension(".qbmp")->m_pType, "Bitmap");
    EXPECT_STREQ(rsc_loader::FindByExtension(".info")->m_pType, "TextIn");
    EXPECT_STREQ(rsc_loader::FindByExtension(".qsc")->m_pType, "Script");
}

TEST_F(rsc_mgr_test, EngineLoaders)
{
    // A typed text table.
    Put(0, "tables/lights.info", "[ Lights : 1 ]\n{ Name:s Radius:f }\n\"Lamp\" 100\n");
    rhandle Text;
    g_RscMgr.SetRHandle(&Text, "tables/lights.info");
    // The data of an ".info" resource is the reader itself, on which the caller goes on to read
    // the header and rows.
    auto* pReader = static_cast<text_in*>(g_RscMgr.LockRHandle(&Text));
    ASSERT_NE(pReader, nullptr);
    ASSERT_TRUE(pReader->ReadHeader());
    EXPECT_STREQ(pReader->GetHeaderName(), "Lights");

    // A bitmap; the texture table is not there yet, so no texture slot.
    qbitmap Source;
    // 4 by 4 pixels of 4 bytes each make 64 bytes, the range the loop below fills.
    u8* pPixels = static_cast<u8*>(q_malloc(4 * 4 * 4));
    for (s32 i = 0; i < 64; i++)
        pPixels[i] = static_cast<u8>(i);
    Source.Setup(QBM_FMT_32_ARGB_8888, 4, 4, TRUE, pPixels, FALSE, nullptr);
    ASSERT_TRUE(Source.Save((Root(1) + "/wall.qbmp").c_str()));
    rhandle Bitmap;
    g_RscMgr.SetRHandle(&Bitmap, "Wall.QBMP");
    auto* pBitmap = static_cast<qbitmap*>(g_RscMgr.LockRHandle(&Bitmap));
    ASSERT_NE(pBitmap, nullptr);
    EXPECT_EQ(pBitmap->GetWidth(), 4);
    EXPECT_EQ(pBitmap->GetFormat(), QBM_FMT_32_ARGB_8888);
    EXPECT_EQ(pBitmap->GetVRAMID(), 0);

    // A compiled script: loaded by the machine and linked.
    std::vector<unsigned char> Image;
    std::string Error;
    // The method takes two 'i' arguments according to its signature, loads argument 0, multiplies
    // it by 2 and returns the product.
    ASSERT_TRUE(qsc_Assemble(".class m size 0\n.method m.twice \"ii\" locals 0\n argaddr 0\n load\n iconst 2\n"
                             " imul\n retw\n",
                             Image, Error))
        << Error;
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Root(0) + "/m.qsc", Image));
    {
        debug_capture Capture;
        // The script loader needs g_ScriptVM, so this load fails and leaves a failed entry behind.
        EXPECT_FALSE(g_RscMgr.Load("m.qsc")); // no machine yet
        EXPECT_TRUE(Capture.Contains("rsc_mgr::Load(failed)  Loader failed, m.qsc"));
    }
    g_RscMgr.UnlockRHandle(&Text);
    g_RscMgr.ReleaseRHandle(&Text);
    g_RscMgr.UnlockRHandle(&Bitmap);
    g_RscMgr.ReleaseRHandle(&Bitmap);
    // Besides the table and the bitmap, this clears the failed "m.qsc" entry. A failed entry is
    // never tried again, so without this step the Load below would only be counted and the script
    // would not reach the machine.
    g_RscMgr.UnloadAll(FALSE);
    {
        script_vm VM;
        g_ScriptVM = &VM;
        debug_capture Capture;
        ASSERT_TRUE(g_RscMgr.Load("m.qsc"));
        EXPECT_TRUE(Capture.Contains("loading script\n"));
        const rsc_entry* e = EntryOf("m.qsc");
        ASSERT_NE(e, nullptr);
        EXPECT_NE(e->pData, nullptr);
        u32 Result = 0;
        // The signature given here is the one the method was assembled with; 21 times 2 gives 42.
        EXPECT_TRUE(VM.CallMethod("m", "twice", "ii", 21, &Result));
        EXPECT_EQ(Result, 42u);
        // The script is unloaded while the machine still exists.
        g_RscMgr.Unload("m.qsc");
        EXPECT_TRUE(Capture.Contains("unloading script\n"));
        // VM ends with this block, so the global pointer is cleared first; TearDown still runs the
        // manager's Kill afterwards.
        g_ScriptVM = nullptr;
    }
}

TEST_F(rsc_mgr_test, MakePath)
{
    std::string Config = m_Dir.File("Home/Cfg");
    std::string Home = m_Dir.File("Home");
    env_scope SetConfig("XDG_CONFIG_HOME", Config.c_str());
    // A relative value does not count as set, so the CSIDL_PERSONAL row falls back to
    // ".local/share" below HOME.
    env_scope ClearData("XDG_DATA_HOME", "relative/is/ignored");
    env_scope SetHome("HOME", Home.c_str());
    // These relative roots need not exist: for plain data folders the expected results are only
    // names built from them.
    g_RscMgr.SetRootPath("Data/Levels/Ch01", 0);
    g_RscMgr.SetRootPath("Data/Common", 1);

    struct row
    {
        const char* pName;
        const char* pFolder;
        std::string Expected;
    };
    // A null folder means root 0, while an empty or plain folder goes below root 1. File names and
    // data folders are lower-cased, but the part after a known special prefix keeps its case: "The
    // Dumkin Demo" stays as written and "Settings.bin" becomes "settings.bin".
    const row Rows[] = {
        {"Settings.bin", "CSIDL_APPDATA\\The Dumkin Demo", Config + "/The Dumkin Demo/settings.bin"},
        {"Save01.dumkin", "CSIDL_PERSONAL\\The Dumkin Demo", Home + "/.local/share/The Dumkin Demo/save01.dumkin"},
        {"Thing.TXT", nullptr, "Data/Levels/Ch01/thing.txt"},
        {"Thing.TXT", "", "Data/Common/thing.txt"},
        {"Music_Ch01.audiopkg", "Audio", "Data/Common/audio/music_ch01.audiopkg"},
        {"Sub.bin", "SubTitles\\ENG", "Data/Common/subtitles/eng/sub.bin"},
        // An unknown special folder: its prefix and separator are dropped.
        {"x.bin", "CSIDL_WINDOWS\\Stuff", "Data/Common/stuff/x.bin"},
        // Names and folders never climb out.
        {"..\\..\\etc\\passwd", "", ""},
        {"x.bin", "SubTitles\\..\\..\\..", ""},
        {"/etc/passwd", nullptr, ""},
        {"x.bin", "CSIDL_APPDATA\\..\\Elsewhere", ""},
    };
    for (const row& R : Rows)
    {
        SCOPED_TRACE(std::string(R.pName) + " in " + (R.pFolder ? R.pFolder : "(null)"));
        debug_capture Capture;
        qstring Path = g_RscMgr.MakePath(R.pName, R.pFolder);
        EXPECT_EQ(std::string(Path.Get()), R.Expected);
        // Something is reported exactly when the result is empty: a refusal leaves a message, a
        // success is silent.
        EXPECT_EQ(Capture.Get().empty(), !R.Expected.empty());
    }
    // Asking for a path in a user's folder also creates that folder.
    EXPECT_TRUE(std::filesystem::is_directory(Config + "/The Dumkin Demo"));
    // The file layer lets names into the user's folders that MakePath made.
    char Resolved[1024];
    qstring Settings = g_RscMgr.MakePath("Settings.bin", "CSIDL_APPDATA\\The Dumkin Demo");
    EXPECT_TRUE(io_ResolvePath("", Settings.Get(), true, Resolved, sizeof(Resolved), "test"));
    EXPECT_STREQ(Resolved, Settings.Get());
    EXPECT_TRUE(std::filesystem::is_directory(Home + "/.local/share/The Dumkin Demo"));
    // The user's folder named with a "..": the same folder, in a name the
    // file layer lets in (the guard against ".." in names stays).
    {
        // "NotMadeYet" does not exist, yet the path still means Home/Cfg. The inner scope replaces
        // the value set at the top of the test only for this block.
        env_scope Dotted("XDG_CONFIG_HOME", (Home + "/NotMadeYet/../Cfg").c_str());
        qstring Path = g_RscMgr.MakePath("Settings.bin", "CSIDL_APPDATA\\The Dumkin Demo");
        // The expected folder is made canonical too, so symbolic links in the temporary
        // directory's own path cannot make the two differ.
        EXPECT_EQ(std::string(Path.Get()),
                  std::filesystem::canonical(Config).string() + "/The Dumkin Demo/settings.bin");
        EXPECT_TRUE(io_ResolvePath("", Path.Get(), true, Resolved, sizeof(Resolved), "test"));
    }

    // Each result is its own: an earlier one survives later calls.
    qstring First = g_RscMgr.MakePath("a.bin", "");
    qstring Second = g_RscMgr.MakePath("b.bin", "");
    EXPECT_STREQ(First.Get(), "Data/Common/a.bin");
    EXPECT_STREQ(Second.Get(), "Data/Common/b.bin");
}

// Without the user's folders (no HOME and no XDG variable, or a value too
// long to use) the special prefix is dropped and the folder goes below root 1,
// the data's own folder, which is named "Common" while the data has
// "common". The folder is made in the data's "common": a "Common" beside it
// would hide the data's files from the file layer (it takes a name as
// written when that exists) for every later start. The line says why and
// where, once. The same for a data folder at a path longer than 256
// characters: the folder is made from its whole path, never from a cut one.
TEST_F(rsc_mgr_test, MakePathWithoutTheUsersFolders)
{
    // Each step adds 61 characters until the path has at least 300, which is past the 256
    // mentioned above.
    std::string Deep = m_Dir.File("Deep");
    while (Deep.size() < 300)
        Deep += "/" + std::string(60, 'd');
    for (const std::string& Data : {m_Dir.File("Data"), Deep})
    {
        SCOPED_TRACE(dumkin_test::Numbered("a data folder of ", static_cast<long long>(Data.size())));
        std::filesystem::create_directories(Data + "/common/scripts");
        ASSERT_TRUE(dumkin_test::WriteFileBytes(Data + "/common/scripts/system.qsc", "x", 1));
        ASSERT_TRUE(g_RscMgr.SetRootPath((Data + "/Levels/Ch01").c_str(), 0));
        // Root 1 is named "Common" on purpose, while the folder on disk is "common".
        ASSERT_TRUE(g_RscMgr.SetRootPath((Data + "/Common").c_str(), 1));
        // Below the data the folder's name is lower-cased, unlike the user's own folder, which
        // keeps its case in the MakePath test.
        const std::string Made = Data + "/common/the dumkin demo";

        struct row
        {
            const char* pName;
            const char* pConfig; // NULL: unset
            const char* pHome;
            std::string Cause;
        };
        // One '/' and 4040 letters give the 4041 characters that the expected message names.
        const std::string Long = "/" + std::string(4040, 'c');
        const row Rows[] = {
            {"no home and no variable", nullptr, nullptr, "neither XDG_CONFIG_HOME nor HOME is set"},
            {"a value too long to use", Long.c_str(), "/home/user",
             "XDG_CONFIG_HOME is too long to use (4041 characters)"},
        };
        for (const row& R : Rows)
        {
            SCOPED_TRACE(R.pName);
            env_scope Config("XDG_CONFIG_HOME", R.pConfig);
            env_scope Share("XDG_DATA_HOME", R.pConfig);
            env_scope Home("HOME", R.pHome);
            debug_capture Capture;
            EXPECT_EQ(std::string(g_RscMgr.MakePath("Settings.bin", "CSIDL_APPDATA\\The Dumkin Demo").Get()),
                      Made + "/settings.bin");
            // An empty file name gives the folder itself with a closing '/'.
            EXPECT_EQ(std::string(g_RscMgr.MakePath("", "CSIDL_APPDATA\\The Dumkin Demo").Get()), Made + "/");
            // Two calls have been made by now, but the capture must hold the line only once. The
            // next row expects it again with its own cause.
            EXPECT_EQ(Capture.Get(), "rsc_mgr::MakePath  no user folder for \"CSIDL_APPDATA\\The Dumkin Demo\": " +
                                         R.Cause + "; its files go to " + Made + "\n");
            EXPECT_TRUE(std::filesystem::is_directory(Made));
            // The data's own files are still found through root 1, and the
            // folder's files may be named absolutely.
            char Resolved[IO_HOST_PATH_SIZE];
            // GetRootPath(1) still says "Common", so this checks that the file layer finds the
            // script in "common" despite the different case.
            EXPECT_TRUE(io_ResolvePath("", (std::string(g_RscMgr.GetRootPath(1)) + "scripts/system.qsc").c_str(),
                                       false, Resolved, sizeof(Resolved), "test"));
            EXPECT_TRUE(
                io_ResolvePath("", (Made + "/AudioSettings.bin").c_str(), true, Resolved, sizeof(Resolved), "test"));
        }
        std::vector<std::string> Names;
        for (const auto& e : std::filesystem::directory_iterator(Data))
            Names.push_back(e.path().filename().string());
        // A second folder named "Common" would show up in this listing; so would a "Levels" folder
        // made for root 0.
        EXPECT_EQ(Names, std::vector<std::string>{"common"});

        // An unknown special folder is a data folder below root 1: only a path.
        env_scope NoHome("HOME", nullptr);
        // No folder is created for such a name, so the root keeps the spelling it was given and is
        // not matched to the one on disk.
        EXPECT_EQ(std::string(g_RscMgr.MakePath("x.bin", "CSIDL_WINDOWS\\Stuff").Get()),
                  Data + "/Common/stuff/x.bin");
        EXPECT_FALSE(std::filesystem::exists(Data + "/common/stuff"));
    }
}

// Roots take paths up to the host's limit whole: a root of 1,000 characters
// finds its files. One that does not fit is refused with its length, never
// cut into the name of another folder; without it, no user folder is made
// anywhere (the current folder included) and no path is built from it.
TEST_F(rsc_mgr_test, LongRootsAreKeptWholeOrRefused)
{
    std::string Deep = m_Dir.File("Deep");
    while (Deep.size() < 1000)
        Deep += "/" + std::string(90, 'r');
    // The loop overshoots, as it adds 91 characters at a time, so the path is cut back to exactly
    // 1000 before the folder is made.
    Deep.resize(1000);
    std::filesystem::create_directories(Deep);
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Deep + "/far.tst", "far", 3));
    EXPECT_TRUE(g_RscMgr.SetRootPath(Deep.c_str(), 2));
    EXPECT_EQ(std::string(g_RscMgr.GetRootPath(2)), Deep + "/");
    rhandle H;
    g_RscMgr.SetRHandle(&H, "far.tst");
    // GetPointer loads on demand and leaves the handle unlocked; the data stays valid while the
    // entry is loaded.
    const tst_data* pData = static_cast<const tst_data*>(H.GetPointer());
    ASSERT_NE(pData, nullptr);
    EXPECT_EQ(pData->Text, "far");
    EXPECT_EQ(pData->Path, Deep + "/far.tst");
    g_RscMgr.ReleaseRHandle(&H);

    // The longest root that fits with its '/', and one character more.
    const std::string Fits = "/" + std::string(RSC_ROOT_SIZE - 3, 'f');
    // Fits has RSC_ROOT_SIZE - 2 characters: one '/' and RSC_ROOT_SIZE - 3 letters. The added '/'
    // brings it to RSC_ROOT_SIZE - 1, which leaves one place for the terminating zero.
    EXPECT_TRUE(g_RscMgr.SetRootPath(Fits.c_str(), 3));
    EXPECT_EQ(std::string(g_RscMgr.GetRootPath(3)), Fits + "/");
    const std::string TooLong = Fits + "f";
    {
        debug_capture Capture;
        EXPECT_FALSE(g_RscMgr.SetRootPath((TooLong + "/Common").c_str(), 1));
        // The 7 is the length of "/Common", so the message must give the length of the whole path
        // asked for, not of a shortened one.
        EXPECT_EQ(Capture.Get(), dumkin_test::Numbered("rsc_mgr::SetRootPath  root 1 refused: its path of ",
                                                       static_cast<long long>(TooLong.size() + 7)) +
                                     " characters is longer than " +
                                     dumkin_test::Numbered("the ", RSC_ROOT_SIZE - 2) + " a root takes\n");
    }
    // A refused path leaves the root empty; the folder that SetUp had set does not stay in force.
    EXPECT_STREQ(g_RscMgr.GetRootPath(1), "");

    const std::filesystem::path Before = std::filesystem::current_path();
    std::filesystem::create_directories(m_Dir.File("Here"));
    // Moves into an empty folder, so that anything made relative to the current folder would show
    // up there. The old folder is put back before the check that this one is still empty.
    std::filesystem::current_path(m_Dir.File("Here"));
    {
        env_scope Config("XDG_CONFIG_HOME", nullptr);
        env_scope Home("HOME", nullptr);
        debug_capture Capture;
        EXPECT_STREQ(g_RscMgr.MakePath("Settings.bin", "CSIDL_APPDATA\\The Dumkin Demo").Get(), "");
        EXPECT_NE(Capture.Get().find("no data folder to keep its files in: nothing made"), std::string::npos)
            << Capture.Get();
    }
    std::filesystem::current_path(Before);
    EXPECT_TRUE(std::filesystem::is_empty(m_Dir.File("Here")));
    // A path beyond the host's limit is refused, not cut.
    const std::string Long(IO_HOST_PATH_SIZE, 'n');
    {
        debug_capture Capture;
        EXPECT_STREQ(g_RscMgr.MakePath((Long + ".bin").c_str(), nullptr).Get(), "");
        // The reported length is that of root 0 with its closing '/', the long name and the 4
        // characters of ".bin".
        EXPECT_NE(Capture.Get().find(dumkin_test::Numbered("a path of ", static_cast<long long>(
                                                                            std::strlen(g_RscMgr.GetRootPath(0)) +
                                                                            Long.size() + 4))),
                  std::string::npos)
            << Capture.Get();
    }
}

TEST_F(rsc_mgr_test, StatisticsFiles)
{
    // Sets up one entry for each state in the listing: "a.tst" loaded and locked, "none.tst"
    // failed without a handle, and "idle.tst" bound but never loaded.
    Put(0, "a.tst", "aaaa");
    rhandle H;
    g_RscMgr.SetRHandle(&H, "a.tst");
    g_RscMgr.LockRHandle(&H);
    g_RscMgr.Load("none.tst");
    rhandle Idle;
    g_RscMgr.SetRHandle(&Idle, "idle.tst");

    std::filesystem::path Old = std::filesystem::current_path();
    // DumpStats writes ResourceStats.txt to the current folder, so the test moves into the
    // temporary directory for the call and then back.
    std::filesystem::current_path(m_Dir.Path());
    g_RscMgr.DumpStats();
    std::filesystem::current_path(Old);
    std::vector<unsigned char> Bytes = dumkin_test::ReadFileBytes(m_Dir.File("ResourceStats.txt"));
    std::string Text(Bytes.begin(), Bytes.end());
    // A search backwards from position 0 can match only at the very start, so this checks how the
    // text begins.
    EXPECT_EQ(Text.rfind("***********************************\n          RESOURCE MANAGER\n"
                         "***********************************\nLOADERS AVAILABLE:\n",
                         0),
              0u)
        << Text;
    EXPECT_NE(Text.find(" 0]             .tst             Test\n"), std::string::npos) << Text;
    EXPECT_NE(Text.find("RESOURCES\n"), std::string::npos);
    // H is the entry's reference count, L its locks and LOADS its loads. The failed entry below
    // shows H:000 because it was loaded by name without a handle, and its failed attempt still
    // counts as one load.
    EXPECT_NE(Text.find("(LOADED)      H:001 L:001 LOADS:00001 NM:a.tst\n"), std::string::npos) << Text;
    EXPECT_NE(Text.find("(FAILED LOAD) H:000 L:000 LOADS:00001 NM:none.tst\n"), std::string::npos) << Text;
    EXPECT_NE(Text.find("(NOT LOADED)  H:001 L:000 LOADS:00000 NM:idle.tst\n"), std::string::npos) << Text;

    std::string ListPath = m_Dir.File("list.txt");
    Q_FILE* pFile = q_fopen(ListPath.c_str(), "w");
    ASSERT_NE(pFile, nullptr);
    g_RscMgr.WriteLoaderStats(pFile);
    g_RscMgr.WriteResourceList(pFile);
    q_fclose(pFile);
    Bytes = dumkin_test::ReadFileBytes(ListPath);
    Text.assign(Bytes.begin(), Bytes.end());
    // These two lists end their lines with "\r\n", while the ResourceStats.txt lines above end
    // with "\n" alone.
    EXPECT_NE(Text.find("      Extension      nInstances  BytesAllocated\r\n"), std::string::npos) << Text;
    EXPECT_NE(Text.find("           .tst               1"), std::string::npos) << Text;
    EXPECT_NE(Text.find("         nLoads  BytesAllocated            Name\r\n"), std::string::npos) << Text;
    EXPECT_NE(Text.find("|              1 |"), std::string::npos) << Text;
    EXPECT_NE(Text.find(" |a.tst |.tst |LOADED\r\n"), std::string::npos) << Text;
    // The failed entry is listed with -1 bytes and NOLOADER, even though a loader for ".tst" is
    // registered.
    EXPECT_NE(Text.find("|              1 |             -1 |none.tst |NOLOADER |FAILED_LOAD\r\n"), std::string::npos)
        << Text;
}
