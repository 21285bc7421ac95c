// The blocking receive loops, each on a thread of the test, fed on loopback.

#include "Capture.h"
#include "TestSupport.h"

#include "Project/IPC_Controller.h"
#include "Project/UDPWrapper.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"

#include <QHostAddress>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Feeds UDPWrapper from plain sockets while its receive loop runs on a second thread, then checks
// the queue, the drop counter and the printed lines. Each store carries a ping count, which tells
// the tests which datagrams got through. A test waits for a valid socket descriptor before it
// sends, since a datagram sent to a port nobody has bound is lost. The queue is shared with the
// loop's thread, so it is read and changed under the wrapper's mutex while the loop runs.
std::vector<unsigned char> bytesOf(const std::shared_ptr<DataStore>& store)
{
    // 100 is only a starting size, as stores of 2000 bytes pass through here too. The length comes
    // from m_position, the end of what was written, and not from the size of the array.
    auto buffer = Buffer::instance(100);
    store->serialize(buffer);
    return std::vector<unsigned char>(buffer->m_array, buffer->m_array + buffer->m_position);
}

std::shared_ptr<DataStore> numbered(int n, size_t filler = 0)
{
    auto store = DataStore::instance();
    store->value_put(IPC::Event_Type, IPC::Event_Ping);
    store->value_putInt64(IPC::PingCount, n);
    // Without a filler the field is left out altogether, so the size of a plain store includes
    // nothing of the field's own overhead.
    if (filler)
        store->value_put("Filler", std::string(filler, 'x'));
    return store;
}

// One datagram from a socket of its own (optionally sent through the loopback interface to a
// multicast group).
void sendTo(const std::vector<unsigned char>& bytes, const char* address, uint16_t port, bool multicast = false,
            const char* from = nullptr)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (from) {
        sockaddr_in source {};
        source.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &source.sin_addr);
        ::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source);
    }
    // Without the interface option the routing table would choose where the datagram leaves. The
    // loop option has a copy delivered to listeners on this machine.
    if (multicast) {
        in_addr loopback {};
        ::inet_pton(AF_INET, "127.0.0.1", &loopback);
        ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &loopback, sizeof loopback);
        const unsigned char on = 1;
        ::setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &on, sizeof on);
    }
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, address, &to.sin_addr);
    ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    ::close(fd);
}

uint16_t freePort()
{
    // The probe's socket closes on return, which frees the number for the wrapper to bind.
    QUdpSocket probe;
    probe.bind(QHostAddress(QHostAddress::LocalHost), 0);
    return probe.localPort();
}

size_t queued(UDPWrapper& w)
{
    std::lock_guard<std::recursive_mutex> lock(w.m_mutex);
    return w.m_queue.size();
}

// The ping counts waiting in the queue, front first.
std::vector<int64_t> counts(UDPWrapper& w)
{
    // The counts are copied out under the lock, so the caller can go through them while the loop
    // goes on adding. A store without a ping count shows as -1.
    std::lock_guard<std::recursive_mutex> lock(w.m_mutex);
    std::vector<int64_t> list;
    for (const auto& s : w.m_queue)
        list.push_back(s->value_getInt64(IPC::PingCount, -1));
    return list;
}

// A loop of the wrapper running on a thread; the test's standard output is captured meanwhile.
struct Running {
    explicit Running(UDPWrapper& w, bool version2 = false)
        : wrapper(w)
    {
        // Capturing starts before the thread, so the loop's first lines are caught. GoogleTest
        // allows one capture of standard output at a time, so only one Running can be active.
        // launch::async is needed because a deferred call would not start until get().
        testing::internal::CaptureStdout();
        result = std::async(std::launch::async, [&w, version2] { return version2 ? w.run_version2() : w.run(); });
    }
    // Ends the loop (when it still runs) and returns what it printed.
    std::string finish()
    {
        // The order matters: get() would block on a loop nobody has told to stop, and the output
        // is complete only when the loop has returned. A future gives its value once, so the
        // result is kept in a field.
        wrapper.stop();
        returned = result.get();
        return testing::internal::GetCapturedStdout();
    }
    UDPWrapper& wrapper;
    std::future<int> result;
    int returned = -1;
};

} // namespace

TEST(UDPWrapper, QueuesWholeStoresFromThisMachineAndDropsTheRest)
{
    const uint16_t port = freePort();
    UDPWrapper w(port);
    Running loop(w);
    ASSERT_TRUE(waitUntil([&] { return w.socketDescriptor() >= 0; }, std::chrono::seconds(60)));

    sendTo(bytesOf(numbered(1)), "127.0.0.1", port);
    ASSERT_TRUE(waitUntil([&] { return queued(w) == 1; }, std::chrono::seconds(60)));

    // Another version and bytes of another program are dropped; a store sent after them shows
    // that they were read.
    auto other = bytesOf(numbered(2));
    // Flipping the lowest bit of byte 4 leaves a store of the same length that the loop takes for
    // another version.
    other[4] ^= 1;
    sendTo(other, "127.0.0.1", port);
    sendTo({'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!'}, "127.0.0.1", port);
    sendTo(bytesOf(numbered(5)), "127.0.0.1", port);
    ASSERT_TRUE(waitUntil([&] { return queued(w) == 2; }, std::chrono::seconds(60)));
    EXPECT_EQ(counts(w), (std::vector<int64_t>{1, 5}));

    // The owner takes none: with 1000 waiting the next store is dropped.
    {
        // Fills the queue up to one below the limit: 2 stores are waiting, 997 are added, and the
        // store numbered 1000 takes the last place. The lock keeps the loop from adding in
        // between.
        std::lock_guard<std::recursive_mutex> lock(w.m_mutex);
        while (w.m_queue.size() < UDPWrapper::QueueLimit - 1)
            w.m_queue.push_back(numbered(0));
    }
    sendTo(bytesOf(numbered(1000)), "127.0.0.1", port);
    ASSERT_TRUE(waitUntil([&] { return queued(w) == UDPWrapper::QueueLimit; }, std::chrono::seconds(60)));
    sendTo(bytesOf(numbered(1001)), "127.0.0.1", port);
    // The wait needs exactly 1, so the two datagrams rejected above for their content do not count
    // here. This counter is for stores that found the queue full.
    ASSERT_TRUE(waitUntil([&] { return w.m_dropped == 1; }, std::chrono::seconds(60)));
    {
        // One taken; the next store comes in behind the 1000th, the 1001st never did.
        std::lock_guard<std::recursive_mutex> lock(w.m_mutex);
        w.m_queue.pop_front();
    }
    sendTo(bytesOf(numbered(1002)), "127.0.0.1", port);
    // The queue still holds at least 999 stores, so back() has an element to return.
    ASSERT_TRUE(waitUntil([&] { return counts(w).back() == 1002; }, std::chrono::seconds(60)));
    const std::vector<int64_t> c = counts(w);
    // The queue ends in 1000, 1002. Had the store numbered 1001 been kept, it would stand here.
    EXPECT_EQ(c[c.size() - 2], 1000);

    const std::string out = loop.finish();
    EXPECT_EQ(loop.returned, 0);
    // Searched as one string, so the four lines must come in this order with nothing printed
    // between them.
    EXPECT_NE(out.find("UDPWrapper::run() socket creation OK\nUDPWrapper::run() socket setsockopt OK\n"
                       "UDPWrapper::run() socket bind OK\nUDPWrapper::run() call recvfrom \n"), std::string::npos) << out;
    EXPECT_NE(out.find("dropped (a store of another version)"), std::string::npos) << out;
    EXPECT_NE(out.find("dropped (not a store)"), std::string::npos) << out;
}

TEST(UDPWrapper, DropsDatagramsFromOutsideTheListOfThisMachinesAddresses)
{
    // This machine is 127.0.0.2 alone: a datagram from 127.0.0.1 is foreign.
    IPC_Controller::localAddresses_set(QList<QHostAddress>{QHostAddress("127.0.0.2")});
    const uint16_t port = freePort();
    UDPWrapper w(port);
    Running loop(w);
    ASSERT_TRUE(waitUntil([&] { return w.socketDescriptor() >= 0; }, std::chrono::seconds(60)));
    // The foreign datagram goes first, so when store 4 is in the queue, store 3 has already been
    // read and refused.
    sendTo(bytesOf(numbered(3)), "127.0.0.1", port, false, "127.0.0.1");
    sendTo(bytesOf(numbered(4)), "127.0.0.1", port, false, "127.0.0.2");
    // The result is kept and asserted only later, because a failed ASSERT leaves the test. The
    // address list is static and would otherwise stay replaced for the tests that follow.
    const bool arrived = waitUntil([&] { return queued(w) == 1; }, std::chrono::seconds(60));
    const std::string out = loop.finish();
    IPC_Controller::localAddresses_set(std::nullopt);
    ASSERT_TRUE(arrived) << out;
    EXPECT_EQ(counts(w), std::vector<int64_t>{4});
    EXPECT_NE(out.find("from 127.0.0.1 dropped (not this machine)"), std::string::npos) << out;
}

TEST(UDPWrapper, ADatagramThatFillsTheArrayGrowsItAndItsResendArrives)
{
    const uint16_t port = freePort();
    UDPWrapper w(port, 2000);
    Running loop(w);
    ASSERT_TRUE(waitUntil([&] { return w.socketDescriptor() >= 0; }, std::chrono::seconds(60)));
    auto probe = bytesOf(numbered(7));
    // The extra field costs 22 bytes besides its text, 6 of them for the key "Filler". For a plain
    // store of 100 bytes the filler is 1878 long, and 100 + 22 + 1878 makes 2000, the size of the
    // wrapper's array.
    const auto bytes = bytesOf(numbered(7, 2000 - probe.size() - 8 - 6 - 8));
    ASSERT_EQ(bytes.size(), 2000u);
    sendTo(bytes, "127.0.0.1", port);
    // A datagram that fills the array cannot be told from one that was cut off, so the first copy
    // only makes the array grow. The second fits into the 3000 bytes and is the one queued.
    sendTo(bytes, "127.0.0.1", port);
    ASSERT_TRUE(waitUntil([&] { return queued(w) == 1; }, std::chrono::seconds(60)));
    EXPECT_EQ(w.m_buffer->length(), 3000u);
    const std::string out = loop.finish();
    EXPECT_EQ(loop.returned, 0);
    EXPECT_NE(out.find("UDPWrapper::run() too big, realloc\n"), std::string::npos) << out;
    EXPECT_EQ(counts(w), std::vector<int64_t>{7});
}

TEST(UDPWrapper, StopAndABadDescriptorEndTheLoop)
{
    {
        UDPWrapper w(freePort());
        Running loop(w);
        ASSERT_TRUE(waitUntil([&] { return w.socketDescriptor() >= 0; }, std::chrono::seconds(60)));
        loop.finish();
        EXPECT_EQ(loop.returned, 0);
        EXPECT_EQ(w.socketDescriptor(), -1);
    }
    // The descriptor closed under the loop after a datagram: the next receive fails and the loop
    // returns instead of trying again for ever. The close is made on the loop's thread between
    // its receives, so that it is ordered after the receive that took the datagram.
    const uint16_t port = freePort();
    UDPWrapper w(port);
    // The sending socket is made first, so that it cannot take the closed descriptor's number.
    const int sender = ::socket(AF_INET, SOCK_DGRAM, 0);
    int receives = 0;
    // The hook runs on the loop's thread before each receive. Call 1 passes, the datagram is
    // taken, call 2 closes the descriptor, and the receive after it fails with EBADF. It is set
    // before the thread starts, so the first receive is counted too.
    w.m_receiveSeam = [&] {
        if (++receives == 2)
            ::close(w.socketDescriptor());
    };
    Running loop(w);
    ASSERT_TRUE(waitUntil([&] { return w.socketDescriptor() >= 0; }, std::chrono::seconds(60)));
    const auto bytes = bytesOf(numbered(1));
    sockaddr_in to {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    ::sendto(sender, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    // finish() is not used here because it calls stop(), and the loop has to end by itself. After
    // get() the thread is done, so receives can be read without a lock.
    const int returned = loop.result.get();
    ::close(sender);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(returned, 0);
    size_t lines = 0;
    // Counts the error lines, starting each search one character after the last match. A loop that
    // tried again would print more than one.
    for (size_t at = out.find("UDPWrapper::run() ERROR  "); at != std::string::npos; at = out.find("UDPWrapper::run() ERROR  ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << out;
    EXPECT_NE(out.find("UDPWrapper::run() ERROR  EBADF\n"), std::string::npos) << out;
    EXPECT_EQ(receives, 2);
    EXPECT_EQ(counts(w), std::vector<int64_t>{1});
}

TEST(UDPWrapper, MulticastLoopJoinsTheConfiguredGroupOrSaysWhyNot)
{
    unsetenv("QUANDOR_MULTICAST_GROUP");
    unsetenv("QUANDOR_MULTICAST_INTERFACE");
    UDPWrapper w(freePort());
    int returned = -1;
    // With no group configured the join fails and the loop returns at once, so it can run on the
    // test's own thread.
    const Captured c = capture([&] { returned = w.run_version2(); });
    EXPECT_EQ(returned, 0);
    for (const char* part : {"UDPWrapper::run_version2() setsockopt failed  res = -1 errno = ", " msg = "})
        EXPECT_NE(c.out.find(part), std::string::npos) << c.out;
    EXPECT_TRUE(c.has("socket setsockopt failed")) << c.out;

    setenv("QUANDOR_MULTICAST_GROUP", "239.255.0.1", 1);
    setenv("QUANDOR_MULTICAST_INTERFACE", "127.0.0.1", 1);
    // The port given here plays no part in this loop: the datagram below goes to MulticastPort and
    // is expected to arrive.
    UDPWrapper group(freePort());
    Running loop(group, true);
    // Ends as soon as the socket is ready or the loop has returned, so a refused join does not
    // cost the full 60 seconds. wait_for with zero only polls the future, and the last condition
    // tells the two outcomes apart.
    const bool joined = waitUntil([&] { return group.socketDescriptor() >= 0 || loop.result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                  std::chrono::seconds(60)) && group.socketDescriptor() >= 0;
    if (joined) {
        sendTo(bytesOf(numbered(11)), "239.255.0.1", UDPWrapper::MulticastPort, true);
        EXPECT_TRUE(waitUntil([&] { return queued(group) == 1; }, std::chrono::seconds(60)));
    }
    // The loop is ended and the variables removed before the skip, which leaves the test at once.
    // The environment belongs to the whole process.
    const std::string out = loop.finish();
    unsetenv("QUANDOR_MULTICAST_GROUP");
    unsetenv("QUANDOR_MULTICAST_INTERFACE");
    if (!joined)
        GTEST_SKIP() << "this machine refuses the multicast join on loopback: " << out;
    EXPECT_EQ(counts(group), std::vector<int64_t>{11});
}
