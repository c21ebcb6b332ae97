/*
 * Drives the global I/O manager against real files in a temporary folder, and against a small
 * in-memory device, and checks both the data delivered and the exact reads the device was asked
 * for. A request is set up with Init, queued or served, and waited for on its semaphore; its
 * completion callback records its User value. Holding the device lock while queueing makes the
 * order of reads repeatable. The fixture, the logging device and the recorded order are shared
 * state, renewed for each fixture test. A device must be installed before Init and may be removed
 * only after Kill.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "Quendle/Bravik/IOManager/io_device.h"
#include "Quendle/Bravik/IOManager/io_fs.h"
#include "Quendle/Bravik/IOManager/io_mgr.h"
#include "io_test_support.h"
#include "q_debug.h"

using namespace io_test;

namespace
{
// The PC device with a log of the reads it was given.
class iomgrtest_logging_dvd : public io_device_dvd
{
public:
    // File is a copy of the name, so an entry stays readable after the file's record has been
    // closed and reused for another file.
    struct read
    {
        std::string File;
        s32 Position;
        s32 Length;
        std::thread::id Thread;
    };
    // The entry is logged before the hook runs, so a request the hook posts is logged after the
    // read that triggered it. The log's mutex is released before that too, and the hook can queue
    // requests without holding it.
    s32 Read(io_device_file* pFile, u8* pDest, s32 Length, s32 Position, s32 Direct) override
    {
        {
            std::lock_guard<std::mutex> Guard(m_Mutex);
            m_Reads.push_back({pFile->Name, Position, Length, std::this_thread::get_id()});
        }
        if (m_OnRead)
            m_OnRead();
        return io_device_dvd::Read(pFile, pDest, Length, Position, Direct);
    }
    // Runs in every read, on the reading thread (with the device lock held).
    void (*m_OnRead)() = nullptr;
    // Returns a copy taken under the mutex, so a test can walk it while the dispatcher goes on
    // reading.
    std::vector<read> Reads()
    {
        std::lock_guard<std::mutex> Guard(m_Mutex);
        return m_Reads;
    }

private:
    std::mutex m_Mutex;
    std::vector<read> m_Reads;
};

iomgrtest_logging_dvd s_IoMgrTestDevice;
std::mutex s_IoMgrTestOrderMutex;
std::vector<u32> s_IoMgrTestOrder;

// Completion callback: appends the request's User value, so the vector shows the order in which
// requests finished. It can run on the dispatcher's thread or on that of a caller serving its own
// request, hence the lock.
void iomgrtest_Record(io_request* p)
{
    std::lock_guard<std::mutex> Guard(s_IoMgrTestOrderMutex);
    s_IoMgrTestOrder.push_back(p->User);
}
} // namespace

// Gives each test a running manager whose device logs its reads and whose root is a temporary
// folder. Files made with MakeFile can then be opened by their bare name.
struct io_mgr_fixture : ::testing::Test
{
    dumkin_test::temp_dir Dir;
    void SetUp() override
    {
        // Rebuilding the device in place empties its log and clears its hook while its address
        // stays the same. This must happen while the manager is not running on it, which TearDown
        // ensures for the next test.
        s_IoMgrTestDevice.~iomgrtest_logging_dvd();
        new (&s_IoMgrTestDevice) iomgrtest_logging_dvd;
        g_IoMgr.SetDevice(&s_IoMgrTestDevice);
        g_IoMgr.Init();
        g_IoMgr.SetDeviceRoot(Dir.Path().c_str());
        s_IoMgrTestOrder.clear();
    }
    void TearDown() override
    {
        // The manager is stopped before its device is taken away, so no request can still be using
        // it.
        g_IoMgr.Kill();
        g_IoMgr.SetDevice(nullptr);
    }
    // Writes a file of Size patterned bytes below the device root and returns the same bytes for
    // comparison. Different seeds are used where two files must not be mistaken for each other.
    std::vector<unsigned char> MakeFile(const char* pName, size_t Size, unsigned Seed)
    {
        auto Bytes = Pattern(Size, Seed);
        dumkin_test::WriteFileBytes(Dir.File(pName), Bytes);
        return Bytes;
    }
};

TEST_F(io_mgr_fixture, PriorityZeroOvertakesALongReadAtAChunkBoundary)
{
    // 131172 bytes: four full chunks of 32768 and a last one of 100, so there are four boundaries
    // at which another request can get in.
    const s32 Long = 4 * 32768 + 100;
    const auto LongBytes = MakeFile("long.bin", Long, 1);
    const auto ShortBytes = MakeFile("short.bin", 1000, 2);
    io_fs_file* pLong = g_IoFs.Open("long.bin", "rb");
    io_fs_file* pShort = g_IoFs.Open("short.bin", "rb");
    ASSERT_TRUE(pLong && pShort);

    std::vector<u8> a(Long), b(1000), c(1000), d(1000);
    io_request A, B, C, D;
    A.Init(pLong, a.data(), 0, Long, 1, 1, 0, 'A', iomgrtest_Record);
    B.Init(pShort, b.data(), 0, 1000, 1, 1, 0, 'B', iomgrtest_Record);
    C.Init(pShort, c.data(), 0, 1000, 1, 1, 0, 'C', iomgrtest_Record);
    D.Init(pShort, d.data(), 0, 1000, 0, 1, 0, 'D', iomgrtest_Record);
    // With the device held, all four wait in the queue: A is read first, and
    // its first chunk's completion follows B, C and D.
    io_device* pDevice = g_IoMgr.GetDevice(0);
    // The dispatcher takes A and then blocks on this lock, so B, C and D are queued before any
    // byte is read. Without it A could be finished before D is even posted.
    pDevice->Lock();
    for (io_request* p : {&A, &B, &C, &D})
    {
        g_IoMgr.QueueRequest(p);
        EXPECT_EQ(p->State.load(), io_request::SENT);
    }
    pDevice->Unlock();
    for (io_request* p : {&A, &B, &C, &D})
    {
        // The order is compared after these waits, which relies on each request's callback having
        // run before its semaphore is released.
        p->Semaphore.Acquire(Q_WAIT_BLOCK);
        EXPECT_EQ(p->State.load(), io_request::COMP);
    }
    // D has priority 0 and the others 1, so D finishes while A still has four chunks to go. A
    // keeps its place ahead of B and C, which have its priority but were queued later.
    EXPECT_EQ(s_IoMgrTestOrder, (std::vector<u32>{'D', 'A', 'B', 'C'}));
    EXPECT_EQ(a, LongBytes);
    EXPECT_EQ(b, ShortBytes);
    EXPECT_EQ(d, ShortBytes);

    const auto Reads = s_IoMgrTestDevice.Reads();
    // The reads expected on the device, in order: A's first chunk, D in the gap, A's other four
    // chunks, then B and C. Positions rise by 32768, and the last read of A is 131172 - 131072 =
    // 100 bytes.
    struct expected
    {
        const char* pFile;
        s32 Position;
        s32 Length;
    } Want[] = {{"long.bin", 0, 32768},          {"short.bin", 0, 1000},        {"long.bin", 32768, 32768},
                {"long.bin", 65536, 32768},      {"long.bin", 98304, 32768},    {"long.bin", 131072, 100},
                {"short.bin", 0, 1000},          {"short.bin", 0, 1000}};
    ASSERT_EQ(Reads.size(), std::size(Want));
    for (size_t i = 0; i < Reads.size(); i++)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(Reads[i].File, Want[i].pFile);
        EXPECT_EQ(Reads[i].Position, Want[i].Position);
        EXPECT_EQ(Reads[i].Length, Want[i].Length);
    }
    // Ids follow the order of queueing, not of completion: D finishes first and still has the
    // higher one.
    EXPECT_LT(A.Id, D.Id);
    EXPECT_EQ(g_IoMgr.IsBusy(0), 0);
    g_IoFs.Close(pLong);
    g_IoFs.Close(pShort);
}

// A request served on its caller's thread reads there while nothing else
// wants the device, and gives way at the next chunk boundary exactly as the
// dispatcher would: a priority-0 request posted during its first chunk is
// read before its second, one of priority 1 after its last.
namespace
{
// The request to post from inside the next read, or null for none.
io_request* s_pIoMgrTestLate = nullptr;
void iomgrtest_PostLateOnce()
{
    if (io_request* p = s_pIoMgrTestLate)
    {
        // Cleared before queueing, so the hook posts the request once. It runs again for the later
        // chunks and for the late request's own read, and must find nothing to do there.
        s_pIoMgrTestLate = nullptr;
        g_IoMgr.QueueRequest(p);
    }
}
} // namespace

TEST_F(io_mgr_fixture, ServedRequestsReadOnTheCallersThreadAndGiveWayAtChunkBoundaries)
{
    const s32 Long = 4 * 32768 + 100;
    const auto LongBytes = MakeFile("long.bin", Long, 1);
    const auto ShortBytes = MakeFile("short.bin", 1000, 2);
    io_fs_file* pLong = g_IoFs.Open("long.bin", "rb");
    io_fs_file* pShort = g_IoFs.Open("short.bin", "rb");
    ASSERT_TRUE(pLong && pShort);
    struct row
    {
        const char* pName;
        s32 LatePriority; // -1: none
        std::vector<u32> Order;
        std::vector<std::pair<const char*, s32>> Reads; // file, position
    } Rows[] = {
        {"alone", -1, {'A'}, {{"long.bin", 0}, {"long.bin", 32768}, {"long.bin", 65536}, {"long.bin", 98304},
                             {"long.bin", 131072}}},
        {"priority 0 overtakes", 0, {'L', 'A'}, {{"long.bin", 0}, {"short.bin", 0}, {"long.bin", 32768},
                                                 {"long.bin", 65536}, {"long.bin", 98304}, {"long.bin", 131072}}},
        {"priority 1 waits its turn", 1, {'A', 'L'}, {{"long.bin", 0}, {"long.bin", 32768}, {"long.bin", 65536},
                                                      {"long.bin", 98304}, {"long.bin", 131072}, {"short.bin", 0}}},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        s_IoMgrTestOrder.clear();
        // The log keeps growing from row to row, so each row compares only the entries after this
        // index.
        const size_t Before = s_IoMgrTestDevice.Reads().size();
        std::vector<u8> a(Long), b(1000);
        io_request A, Late;
        A.Init(pLong, a.data(), 0, Long, 1, 1, 0, 'A', iomgrtest_Record);
        Late.Init(pShort, b.data(), 0, 1000, r.LatePriority, 1, 0, 'L', iomgrtest_Record);
        // Both the late request and the hook have to be in place before ServeRequest, since the
        // first chunk is read inside that call.
        s_pIoMgrTestLate = r.LatePriority >= 0 ? &Late : nullptr;
        s_IoMgrTestDevice.m_OnRead = iomgrtest_PostLateOnce;
        // Returns with A finished, even when the late request was read in between, so A is checked
        // without waiting on its semaphore.
        g_IoMgr.ServeRequest(&A);
        EXPECT_EQ(A.State.load(), io_request::COMP);
        EXPECT_EQ(a, LongBytes);
        if (r.LatePriority >= 0)
        {
            // In the priority 1 row the late request is read after A's last chunk and may still be
            // running here. Waiting also keeps Late and its buffer alive until the manager is done
            // with them.
            Late.Semaphore.Acquire(Q_WAIT_BLOCK);
            EXPECT_EQ(b, ShortBytes);
        }
        s_IoMgrTestDevice.m_OnRead = nullptr;
        EXPECT_EQ(s_IoMgrTestOrder, r.Order);
        const auto Reads = s_IoMgrTestDevice.Reads();
        ASSERT_EQ(Reads.size() - Before, r.Reads.size());
        for (size_t i = 0; i < r.Reads.size(); i++)
        {
            EXPECT_EQ(Reads[Before + i].File, r.Reads[i].first) << i;
            EXPECT_EQ(Reads[Before + i].Position, r.Reads[i].second) << i;
        }
        // Only the row without a late request fixes the thread: there every chunk has to be read
        // by the caller itself. The other rows compare files and positions alone.
        if (r.LatePriority < 0)
        {
            for (size_t i = Before; i < Reads.size(); i++)
                EXPECT_EQ(Reads[i].Thread, std::this_thread::get_id()) << "read " << i << " was handed off";
        }
        EXPECT_EQ(g_IoMgr.IsBusy(0), 0);
    }
    g_IoFs.Close(pLong);
    g_IoFs.Close(pShort);
}

// A chunk is 32768 bytes or what is left of the file, whichever is less; the request's length
// decides how many chunks are read and how much is copied, not how long a chunk is.
TEST_F(io_mgr_fixture, ChunksStopAtTheFileEndAndCopyOnlyWhatWasAsked)
{
    const auto Bytes = MakeFile("f.bin", 70000, 3);
    io_fs_file* pFile = g_IoFs.Open("f.bin", "rb");
    ASSERT_TRUE(pFile);
    struct row
    {
        const char* pName;
        s32 Offset, Length;
        // First row: 30000 + 32768 = 62768, and 70000 - 62768 leaves 7232. Second row: 69900 bytes
        // remain after offset 100, so a full chunk is read although 10 bytes are wanted. At offset
        // 70000 nothing remains and the one read has length 0.
        std::vector<std::pair<s32, s32>> Reads; // position, length
    } Rows[] = {
        {"two chunks, the last cut at the end", 30000, 40000, {{30000, 32768}, {62768, 7232}}},
        {"short request, whole chunk read", 100, 10, {{100, 32768}}},
        {"length 0 still reads once", 5000, 0, {{5000, 32768}}},
        {"length 0 at the end", 70000, 0, {{70000, 0}}},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        const size_t Before = s_IoMgrTestDevice.Reads().size();
        // The 16 extra bytes hold a marker value; if any of them changes, more was copied than the
        // request asked for.
        std::vector<u8> Out(static_cast<size_t>(r.Length) + 16, 0xCD);
        io_request Request;
        Request.Init(pFile, Out.data(), r.Offset, r.Length, 1, 1, 0, 0, nullptr);
        g_IoMgr.QueueRequest(&Request);
        Request.Semaphore.Acquire(Q_WAIT_BLOCK);
        EXPECT_EQ(Request.State.load(), io_request::COMP);
        EXPECT_EQ(Request.Done, r.Length);
        EXPECT_TRUE(std::equal(Out.begin(), Out.begin() + r.Length, Bytes.begin() + r.Offset));
        for (size_t i = static_cast<size_t>(r.Length); i < Out.size(); i++)
            ASSERT_EQ(Out[i], 0xCD) << "byte " << i << " written past the request";
        const auto Reads = s_IoMgrTestDevice.Reads();
        ASSERT_EQ(Reads.size() - Before, r.Reads.size());
        for (size_t i = 0; i < r.Reads.size(); i++)
        {
            EXPECT_EQ(Reads[Before + i].Position, r.Reads[i].first);
            EXPECT_EQ(Reads[Before + i].Length, r.Reads[i].second);
        }
    }
    g_IoFs.Close(pFile);
}

// A failed read must end like a good one for whoever waits: the callback runs, the semaphore is
// released and the device is no longer busy. Only State and ReadStatus tell the difference.
TEST_F(io_mgr_fixture, ShortDeviceReadFailsTheRequestAndStillCallsBack)
{
    MakeFile("trunc.bin", 100000, 4);
    io_fs_file* pFile = g_IoFs.Open("trunc.bin", "rb");
    ASSERT_TRUE(pFile);
    // The file shrinks after it was opened at 100000 bytes, so the request for 50000 still looks
    // in range and the failure comes from the device read itself.
    std::filesystem::resize_file(Dir.File("trunc.bin"), 10);
    std::vector<u8> Out(50000);
    io_request Request;
    Request.Init(pFile, Out.data(), 0, 50000, 1, 1, 0, 'F', iomgrtest_Record);
    g_IoMgr.QueueRequest(&Request);
    Request.Semaphore.Acquire(Q_WAIT_BLOCK);
    EXPECT_EQ(Request.State.load(), io_request::FAIL);
    EXPECT_EQ(Request.ReadStatus, io_request::READ_FAILED);
    EXPECT_EQ(s_IoMgrTestOrder, (std::vector<u32>{'F'}));
    EXPECT_EQ(g_IoMgr.IsBusy(0), 0);
    g_IoFs.Close(pFile);
}

TEST_F(io_mgr_fixture, RangesOutsideTheFileFailInsteadOfOverrunning)
{
    MakeFile("f.bin", 1000, 5);
    io_fs_file* pFile = g_IoFs.Open("f.bin", "rb");
    ASSERT_TRUE(pFile);
    std::vector<u8> Out(4000);
    // One range for each way to be wrong: 900 + 200 = 1100 runs past the 1000 bytes, then a
    // negative offset, then a negative length. The request still completes, as failed, so the wait
    // below returns.
    for (auto Range : {std::pair<s32, s32>{900, 200}, {-1, 10}, {0, -5}})
    {
        debug_capture Capture;
        io_request Request;
        Request.Init(pFile, Out.data(), Range.first, Range.second, 1, 1, 0, 0, nullptr);
        g_IoMgr.QueueRequest(&Request);
        Request.Semaphore.Acquire(Q_WAIT_BLOCK);
        EXPECT_EQ(Request.State.load(), io_request::FAIL);
        EXPECT_NE(debug_capture::Text().find("bad range"), std::string::npos);
    }
    g_IoFs.Close(pFile);
}

TEST_F(io_mgr_fixture, AFullQueueMakesCallersWaitAndLosesNothing)
{
    MakeFile("f.bin", 100, 6);
    io_fs_file* pFile = g_IoFs.Open("f.bin", "rb");
    ASSERT_TRUE(pFile);
    constexpr s32 Count = 24;
    // Sized once and never grown, because the queue is given the addresses of its elements.
    std::vector<io_request> Requests(Count);
    std::vector<std::vector<u8>> Out(Count, std::vector<u8>(100));
    std::atomic<s32> Queued{0};
    io_device* pDevice = g_IoMgr.GetDevice(0);
    // With the device held no request can finish, so the queue fills up and stays full until the
    // unlock below.
    pDevice->Lock();
    std::thread Poster([&] {
        for (s32 i = 0; i < Count; i++)
        {
            Requests[i].Init(pFile, Out[i].data(), 0, 100, 1, 1, 0, static_cast<u32>(i), nullptr);
            g_IoMgr.QueueRequest(&Requests[i]);
            Queued++;
        }
    });
    // The dispatcher holds one request while it waits for the device; the
    // queue takes 15 more, then the poster has to wait.
    for (s32 i = 0; i < 200 && Queued.load() < 16; i++)
        q_DelayThread(1);
    // The loop above ends as soon as 16 are queued. This pause gives the poster time to get a
    // seventeenth through if the queue had room for it, so the exact count means something.
    q_DelayThread(50);
    EXPECT_EQ(Queued.load(), 16);
    // Has to come before the join: the poster is waiting for room in the queue, and room appears
    // only once the device can read.
    pDevice->Unlock();
    Poster.join();
    for (io_request& r : Requests)
    {
        r.Semaphore.Acquire(Q_WAIT_BLOCK);
        EXPECT_EQ(r.State.load(), io_request::COMP);
    }
    g_IoFs.Close(pFile);
}

// The device has 16 file records, so the seventeenth open returns null although its file exists.
// Closing any one file frees its record for the next open.
TEST_F(io_mgr_fixture, SixteenFileRecordsPerDevice)
{
    std::vector<io_device_file*> Files;
    for (s32 i = 0; i < 17; i++)
    {
        const std::string Name = dumkin_test::Numbered("f", i);
        MakeFile(Name.c_str(), 10, static_cast<unsigned>(i));
        Files.push_back(g_IoMgr.OpenFile(Name.c_str(), 0));
    }
    for (s32 i = 0; i < 16; i++)
    {
        ASSERT_NE(Files[i], nullptr);
        EXPECT_EQ(Files[i]->Length, 10);
    }
    EXPECT_EQ(Files[16], nullptr);
    g_IoMgr.CloseFile(Files[3]);
    io_device_file* pAgain = g_IoMgr.OpenFile("f16", 0);
    EXPECT_EQ(pAgain, Files[3]); // the closed record is reused
    EXPECT_STREQ(pAgain->Name, "f16");
    Files[3] = pAgain;
    for (s32 i = 0; i < 16; i++)
        g_IoMgr.CloseFile(Files[i]);
    // All records are free again here, so null can only mean that the file is not there.
    EXPECT_EQ(g_IoMgr.OpenFile("missing", 0), nullptr);
}

// Uses no fixture, so it sees the manager as it is before Init and after Kill: not busy, and with
// opens returning null. It counts on earlier tests having stopped the manager and removed their
// device.
TEST(io_mgr, IsBusyIsZeroWhenNotRunning)
{
    EXPECT_EQ(g_IoMgr.IsBusy(0), 0);
    EXPECT_EQ(g_IoMgr.OpenFile("x", 0), nullptr);
    g_IoMgr.Init();
    EXPECT_EQ(g_IoMgr.IsBusy(0), 0);
    EXPECT_STREQ(g_IoMgr.GetDevice(0)->GetName(), "PC DVD");
    g_IoMgr.Kill();
    EXPECT_EQ(g_IoMgr.IsBusy(0), 0);
}

// The device's root is any folder a host path takes, kept whole: a file
// below a root of 1,500 characters opens. A root no host path can take is
// refused with a line, and the device keeps the root it had (a cut one would
// name another folder).
TEST_F(io_mgr_fixture, ARootAtALongPathIsKeptWholeAndOneTooLongIsRefused)
{
    // Each pass adds 251 characters, until there are at least 1500. The length is spread over many
    // folders because common file systems limit a single name to 255 bytes.
    std::string Deep = Dir.Path();
    while (Deep.size() < 1500)
        Deep += "/" + std::string(250, 'd');
    std::filesystem::create_directories(Deep);
    const auto Bytes = Pattern(100, 3);
    ASSERT_TRUE(dumkin_test::WriteFileBytes(Deep + "/deep.bin", Bytes));
    g_IoMgr.SetDeviceRoot(Deep.c_str());
    EXPECT_EQ(std::string(s_IoMgrTestDevice.GetRoot()), Deep);
    io_device_file* pFile = g_IoMgr.OpenFile("deep.bin", 0);
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(pFile->Length, 100);
    g_IoMgr.CloseFile(pFile);

    const u32 Before = q_DebugMsgCount();
    // One slash and IO_HOST_PATH_SIZE letters make the 4097 characters named in the message. The
    // refusal must add exactly one line and leave the deep root in place.
    g_IoMgr.SetDeviceRoot(("/" + std::string(IO_HOST_PATH_SIZE, 'x')).c_str());
    EXPECT_EQ(std::string(s_IoMgrTestDevice.GetRoot()), Deep);
    ASSERT_EQ(q_DebugMsgCount(), Before + 1);
    EXPECT_NE(std::string(q_LastDebugMsg()).find("a root of 4097 characters is refused"), std::string::npos)
        << q_LastDebugMsg();
}

// Root and name are joined with no separator added between them. Within the name, each run of
// slashes of either kind becomes one backslash, while the root is copied as it stands.
TEST(io_device_dvd, MakePathName)
{
    io_device_dvd Device;
    Device.Init();
    struct row
    {
        const char* pRoot;
        const char* pName;
        const char* pOut; // NULL: does not fit
    } Rows[] = {
        {"", "a/b", "a\\b"},
        {"data\\", "/x.txt", "data\\\\x.txt"}, // root unchanged, leading run is one backslash
        {"r", "a//b\\\\/c", "ra\\b\\c"},
        {"", "a//", "a\\"},
        {"root/", "a", "root/a"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        Device.SetRoot(r.pRoot);
        char Out[256];
        ASSERT_TRUE(Device.MakePathName(Out, sizeof(Out), r.pName));
        EXPECT_STREQ(Out, r.pOut);
    }
    // The terminator counts towards the size: 200 + 55 + 1 = 256 just fits, and one more character
    // is refused.
    Device.SetRoot(std::string(200, 'r').c_str());
    char Out[256];
    EXPECT_FALSE(Device.MakePathName(Out, sizeof(Out), std::string(56, 'n').c_str()));
    EXPECT_TRUE(Device.MakePathName(Out, sizeof(Out), std::string(55, 'n').c_str()));
    Device.Kill();
}

// A buffered read may fetch a whole chunk for a 10-byte request, as the copy cuts it down. A
// direct read has no such copy, so its lengths must be kept within what the caller asked for.
TEST_F(io_mgr_fixture, DirectReadsStayInsideTheCallersBuffer)
{
    const auto Bytes = MakeFile("f.bin", 100000, 9);
    io_fs_file* pFile = g_IoFs.Open("f.bin", "rb");
    ASSERT_TRUE(pFile);
    for (auto Range : {std::pair<s32, s32>{100, 10}, {30000, 40000}, {0, 100000}, {500, 0}})
    {
        SCOPED_TRACE(Range.first);
        // 64 marker bytes follow the requested range, so a read that runs on past it is noticed.
        std::vector<u8> Out(static_cast<size_t>(Range.second) + 64, 0xCD);
        io_request Request;
        Request.Init(pFile, Out.data(), Range.first, Range.second, 1, 1, 1, 0, nullptr);
        g_IoMgr.QueueRequest(&Request);
        Request.Semaphore.Acquire(Q_WAIT_BLOCK);
        EXPECT_EQ(Request.State.load(), io_request::COMP);
        EXPECT_TRUE(std::equal(Out.begin(), Out.begin() + Range.second, Bytes.begin() + Range.first));
        for (size_t i = static_cast<size_t>(Range.second); i < Out.size(); i++)
            ASSERT_EQ(Out[i], 0xCD) << "byte " << i << " written past the request";
    }
    g_IoFs.Close(pFile);
}

namespace
{
// A device that reads from memory in 4 KB chunks starting at multiples of
// 2048 with lengths rounded up to 512, like an optical drive's sectors.
class iomgrtest_aligned_device : public io_device
{
public:
    // The contents of the one file, mem.bin. Set before the file is opened, because OpenFile takes
    // the length from it.
    std::vector<u8> Data;
    // Position and length of each read, in order. It has no lock, so a test looks at it only while
    // no request is running.
    std::vector<std::pair<s32, s32>> Reads;

    const io_device_desc* GetDeviceDesc() override
    {
        // The chunk size of 4096 has to agree with the size of m_ReadBuffer, which receives a
        // whole chunk. The description points into this object, so the device must outlive the
        // manager's use of it.
        m_Desc = {"ALIGNED", 1, 0, 0, 4096, 0, 2048, 512, 4, 0, m_ReadBuffer, m_Files};
        return &m_Desc;
    }
    s32 OpenFile(const char* pName, io_device_file* pFile) override
    {
        if (std::string(pName) != "mem.bin")
            return 0;
        pFile->Length = static_cast<s32>(Data.size());
        return 1;
    }
    s32 Read(io_device_file*, u8* pDest, s32 Length, s32 Position, s32) override
    {
        Reads.push_back({Position, Length});
        // A length rounded up to 512 can reach past the end of the data; those bytes are filled
        // with zeros. For 10000 bytes, a read of 2048 at 8192 ends at 10240, so its last 240 bytes
        // are zeros.
        for (s32 i = 0; i < Length; i++)
            pDest[i] = Position + i < static_cast<s32>(Data.size()) ? Data[static_cast<size_t>(Position + i)] : 0;
        // The data is already in place, so completion is reported from within the call, before it
        // returns success.
        ReadComplete(io_request::READ_DONE);
        return 1;
    }

private:
    io_device_desc m_Desc = {};
    u8 m_ReadBuffer[4096] = {};
    io_device_file m_Files[4];
};
} // namespace

TEST(io_mgr_aligned, AlignedStartsSkipTheBytesBeforeTheWantedOffset)
{
    iomgrtest_aligned_device Device;
    Device.Data = Pattern(10000, 10);
    g_IoMgr.SetDevice(&Device);
    g_IoMgr.Init();
    // The handle is filled in by hand rather than through g_IoFs; the record and the length are
    // what these requests need.
    io_fs_file Handle;
    Handle.pDeviceFile = g_IoMgr.OpenFile("mem.bin", 0);
    ASSERT_TRUE(Handle.pDeviceFile);
    Handle.Length = Handle.pDeviceFile->Length;
    struct row
    {
        const char* pName;
        s32 Offset, Length;
        u32 Direct;
        // Offset 1000 rounds down to 0, so the first chunk gives 4096 - 1000 = 3096 wanted bytes
        // and the second the other 1904. Offset 9000 rounds down to 8192, where 1808 bytes remain,
        // rounded up to 2048. The direct request also starts at 0, which is 1000 bytes before what
        // its caller wants, so it goes through the device's buffer.
        std::vector<std::pair<s32, s32>> Reads;
    } Rows[] = {
        {"two chunks from an unaligned start", 1000, 5000, 0, {{0, 4096}, {4096, 4096}}},
        {"last bytes, length rounded to 512", 9000, 1000, 0, {{8192, 2048}}},
        {"direct is ignored on an aligned device", 1000, 100, 1, {{0, 4096}}},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pName);
        Device.Reads.clear();
        std::vector<u8> Out(static_cast<size_t>(r.Length) + 16, 0xCD);
        io_request Request;
        Request.Init(&Handle, Out.data(), r.Offset, r.Length, 1, 1, r.Direct, 0, nullptr);
        g_IoMgr.QueueRequest(&Request);
        Request.Semaphore.Acquire(Q_WAIT_BLOCK);
        EXPECT_EQ(Request.State.load(), io_request::COMP);
        EXPECT_TRUE(std::equal(Out.begin(), Out.begin() + r.Length, Device.Data.begin() + r.Offset));
        for (size_t i = static_cast<size_t>(r.Length); i < Out.size(); i++)
            ASSERT_EQ(Out[i], 0xCD) << "byte " << i << " written past the request";
        EXPECT_EQ(Device.Reads, r.Reads);
    }
    g_IoMgr.CloseFile(Handle.pDeviceFile);
    // Device is a local variable, so the manager must be stopped and let go of it before the test
    // returns.
    g_IoMgr.Kill();
    g_IoMgr.SetDevice(nullptr);
}
