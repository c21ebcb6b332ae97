/*
 * Checks the order, capacity, companion receive and blocking of qmqueue. Each message is the
 * address of a letter, so a sequence of receives can be compared as a string: mq_Msg makes the
 * message, mq_Letter reads it back and mq_Drain empties a queue into text. The blocking test runs
 * a second thread; the others stay on one thread and pass no wait flag, so a full or empty queue
 * answers at once.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "q_mqueue.h"

namespace
{
// Messages are the addresses of these letters.
char mq_Letters[] = "abcdefghijklmnopqrstuvwxyz";
// Takes 'a' to 'z' only; any other character would index outside the array.
void* mq_Msg(char c) { return &mq_Letters[c - 'a']; }
// A receive that yields nothing shows up as '-' in the compared text.
char mq_Letter(void* p) { return p ? *static_cast<char*>(p) : '-'; }

std::string mq_Drain(qmqueue& Queue)
{
    // A null result ends the loop, which works because no message here is null.
    std::string Out;
    while (void* p = Queue.Recv(0))
        Out += mq_Letter(p);
    return Out;
}
} // namespace

TEST(qmqueue, FrontSendsAreReceivedFirstAndFullQueuesRefuse)
{
    qmqueue Queue(3);
    EXPECT_EQ(Queue.Send(mq_Msg('a'), 0), 1);
    EXPECT_EQ(Queue.Send(mq_Msg('b'), 0), 1);
    EXPECT_EQ(Queue.Send(mq_Msg('c'), 0), 1);
    EXPECT_TRUE(Queue.IsFull());
    // A front send gets no special room: the full queue refuses it as well.
    EXPECT_EQ(Queue.Send(mq_Msg('d'), Q_SEND_FRONT), 0);
    EXPECT_EQ(Queue.Send(mq_Msg('d'), 0), 0);
    EXPECT_EQ(Queue.GetCount(), 3);

    EXPECT_EQ(mq_Letter(Queue.Recv(0)), 'a');
    // With 'a' gone the queue holds b, c; the front send makes it d, b, c.
    EXPECT_EQ(Queue.Send(mq_Msg('d'), Q_SEND_FRONT), 1);
    EXPECT_EQ(mq_Drain(Queue), "dbc");
    EXPECT_TRUE(Queue.IsEmpty());
    EXPECT_EQ(Queue.Recv(0), nullptr);
}

TEST(qmqueue, OrderHoldsAcrossWrapAround)
{
    // Rows: a script of sends ('x' back, 'X' front, '.' receive one) and what
    // the queue of capacity 4 yields, receives first, then the drain.
    struct row
    {
        const char* pScript;
        const char* pExpected;
    };
    // Second row traced: a, then B in front gives b a, then C gives c b a. The receive takes c,
    // and d joins the back, leaving b a d.
    const row Rows[] = {
        {"a b c . . d e f", "ab" "cdef"},
        {"a B C . d", "C" "Bad"},       // front sends wrap the read index below 0
        {"a b . . c d e F", "ab" "Fcde"},
        {"A B C D", "DCBA"},
    };
    for (const row& r : Rows)
    {
        SCOPED_TRACE(r.pScript);
        qmqueue Queue(4);
        std::string Got;
        for (const char* p = r.pScript; *p; ++p)
        {
            if (*p == '.')
            {
                Got += mq_Letter(Queue.Recv(0));
            }
            else if (*p >= 'a' && *p <= 'z')
            {
                EXPECT_EQ(Queue.Send(mq_Msg(*p), 0), 1);
            }
            else if (*p >= 'A' && *p <= 'Z')
            {
                EXPECT_EQ(Queue.Send(mq_Msg(static_cast<char>(*p - 'A' + 'a')), Q_SEND_FRONT), 1);
            }
        }
        Got += mq_Drain(Queue);
        std::string Expected;
        // Capitals in the expected text only mark front sends; the messages themselves are
        // lower-case letters, so they are folded before the comparison.
        for (const char* p = r.pExpected; *p; ++p)
            Expected += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p);
        EXPECT_EQ(Got, Expected);
    }
}

TEST(qmqueue, SixteenSlotsAreInlineSeventeenAllocate)
{
    qmqueue Small(16), Large(17);
    EXPECT_TRUE(Small.UsesInlineSlots());
    EXPECT_FALSE(Large.UsesInlineSlots());
    // Letters 'a' to 'q' fill all 17 slots, so the next send must fail.
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(Large.Send(mq_Msg(static_cast<char>('a' + i)), 0), 1);
    EXPECT_EQ(Large.Send(mq_Msg('z'), 0), 0);
    EXPECT_EQ(mq_Drain(Large), "abcdefghijklmnopq");
}

TEST(qmqueue, ReceiveWithCompanionConsumesOneOfItsMessages)
{
    qmqueue Main(4), Companion(4);
    Main.Send(mq_Msg('m'), 0);
    Companion.Send(mq_Msg('x'), 0);
    Companion.Send(mq_Msg('y'), 0);
    // The companion's oldest message, x, is dropped without being returned, so y is next.
    EXPECT_EQ(mq_Letter(Main.Recv(0, &Companion)), 'm');
    EXPECT_EQ(Companion.GetCount(), 1);
    EXPECT_EQ(mq_Letter(Companion.Recv(0)), 'y');
    // An empty main queue leaves the companion alone.
    Companion.Send(mq_Msg('z'), 0);
    EXPECT_EQ(Main.Recv(0, &Companion), nullptr);
    EXPECT_EQ(Companion.GetCount(), 1);
}

TEST(qmqueue, BlockingCallsWaitForTheOtherSide)
{
    qmqueue Queue(1);
    std::atomic<s32> Stage{0};
    std::thread Receiver([&] {
        EXPECT_EQ(mq_Letter(Queue.Recv(Q_WAIT_BLOCK)), 'a');
        Stage.store(1);
        EXPECT_EQ(mq_Letter(Queue.Recv(Q_WAIT_BLOCK)), 'b');
        EXPECT_EQ(mq_Letter(Queue.Recv(Q_WAIT_BLOCK)), 'c');
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Stage can't reach 1 before 'a' is sent, so a slow thread start can't fail this check.
    EXPECT_EQ(Stage.load(), 0); // still waiting on the empty queue
    EXPECT_EQ(Queue.Send(mq_Msg('a'), Q_WAIT_BLOCK), 1);
    EXPECT_EQ(Queue.Send(mq_Msg('b'), Q_WAIT_BLOCK), 1);
    EXPECT_EQ(Queue.Send(mq_Msg('c'), Q_WAIT_BLOCK), 1); // waits while 'b' is unread
    // The thread uses Queue by reference, so it has to finish before the queue is examined or
    // destroyed.
    Receiver.join();
    EXPECT_TRUE(Queue.IsEmpty());
}
