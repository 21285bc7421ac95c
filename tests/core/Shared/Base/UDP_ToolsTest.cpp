/*
 * Sends through UDP_Tools over real sockets and compares what arrives with the buffer's bytes up
 * to its cursor, and reads a delay-time notice back as a DataStore. The sending tests bind a
 * Receiver first, since a datagram sent to a port nobody has bound is lost, and then send to the
 * port kept in m_port. Waiting is bounded, so a lost datagram fails a test instead of hanging it.
 * A last test pins the key names of the UDP space.
 */
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/UDP_Tools.h"
#include "Shared/Base/Well.h"

#include "Capture.h"
#include "RecordBytes.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// A datagram receiver on this machine. Only a receiver asked to share its port sets address
// reuse: with it, a free port picked by the system may be one another running test reads too.
class Receiver {
public:
    // Binds to address:port; port 0 picks a free one.
    Receiver(const char* address, uint16_t port, bool share = false)
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        // Address reuse counts only if set before bind, and both sockets sharing a port must set
        // it.
        if (share)
            ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        ::inet_pton(AF_INET, address, &a.sin_addr);
        m_bound = ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        // With port 0 the number is known only after the bind, so it is read back from the socket.
        socklen_t length = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length);
        m_port = ntohs(a.sin_port);
    }
    ~Receiver() { ::close(m_fd); }

    // The next datagram from one of this machine's loopback addresses, waiting a bounded time;
    // false when none came.
    bool receive(Bytes& bytes)
    {
        pollfd p{m_fd, POLLIN, 0};
        // The ten seconds start again after each skipped datagram.
        while (::poll(&p, 1, 10000) == 1) {
            // Larger than any UDP payload over IPv4 (65507 bytes), so nothing is cut off.
            std::vector<unsigned char> data(65536);
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n = ::recvfrom(m_fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
            // Zero is not a failure here: it is an empty datagram, which gives empty bytes and
            // true.
            if (n < 0)
                return false;
            if ((ntohl(from.sin_addr.s_addr) >> 24) != 127)
                continue; // not from this machine
            bytes.assign(data.begin(), data.begin() + n);
            return true;
        }
        return false;
    }

    int m_fd = -1;
    bool m_bound = false;
    uint16_t m_port = 0;
};

} // namespace

TEST(UDP_Tools, EveryReceiverOnThePortGetsTheBytesUpToTheCursor)
{
    Receiver any("0.0.0.0", 0, true);
    ASSERT_TRUE(any.m_bound);
    Receiver broadcast("127.255.255.255", any.m_port, true);
    ASSERT_TRUE(broadcast.m_bound);

    auto buffer = Buffer::instance(64);
    buffer->putInt32(0x01020304);
    buffer->putStdString("event");
    EXPECT_EQ(UDP_Tools::send(any.m_port, buffer), 1);
    const Bytes expected = written(buffer);
    for (Receiver* r : {&any, &broadcast}) {
        Bytes got;
        ASSERT_TRUE(r->receive(got));
        EXPECT_EQ(got, expected);
    }

    // With the cursor at 0 a datagram of no bytes is still sent and counted as 1.
    buffer->m_position = 0;
    EXPECT_EQ(UDP_Tools::send(any.m_port, buffer), 1);
    // Starts non-empty so that the check below shows receive replaced the contents.
    Bytes got = {1};
    ASSERT_TRUE(any.receive(got));
    EXPECT_TRUE(got.empty());
    ASSERT_TRUE(broadcast.receive(got));
    EXPECT_TRUE(got.empty());

    // The typed null pointers pick the overload; a bare nullptr would not say which.
    EXPECT_EQ(UDP_Tools::send(any.m_port, std::shared_ptr<Buffer>()), 0);
    EXPECT_EQ(UDP_Tools::send(any.m_port, std::shared_ptr<DataStore>()), 0);
    // Both earlier datagrams were read from this socket, so anything waiting now would come from
    // the null sends.
    pollfd p{any.m_fd, POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 0), 0); // nothing was sent
}

TEST(UDP_Tools, DelayTimeNoticeReadsBackAsAStore)
{
    Receiver receiver("0.0.0.0", 0);
    ASSERT_TRUE(receiver.m_bound);
    int result = 0;
    const auto c = capture([&] { result = UDP_Tools::send_DelayTimeModified(receiver.m_port, "Proj", "Mod"); });
    EXPECT_EQ(result, 1);
    EXPECT_NE(c.out.find("UDP_Tools::send  "), std::string::npos);
    Bytes got;
    ASSERT_TRUE(receiver.receive(got));
    // Stops here on a short datagram, as the next line would otherwise step past its end.
    ASSERT_GE(got.size(), 8u);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + 8), Bytes({0x7D, 0xD5, 0xD7, 0x01, 0xE8, 0x03, 0x00, 0x00}));
    auto buffer = std::make_shared<Buffer>(got);
    auto store = DataStore::instance(buffer, true);
    ASSERT_TRUE(store->m_readOk);
    EXPECT_EQ(store->value_keys(), (std::vector<std::string>{"Event_Type", "Model", "Project"}));
    EXPECT_EQ(store->value_get("Event_Type"), "Event_DelayTimeUpdate");
    EXPECT_EQ(store->value_get("Project"), "Proj");
    EXPECT_EQ(store->value_get("Model"), "Mod");
    EXPECT_TRUE(store->list_keys().empty());
    EXPECT_TRUE(store->tree_keys().empty());
    EXPECT_TRUE(store->buffer_keys().empty());
}

TEST(UDP_Tools, KeyNamespaceAndWell)
{
    std::vector<std::string> names;
    for (const KeyNameEntry& entry : keyNameEntries()) {
        if (entry.space != "UDP")
            continue;
        names.emplace_back(entry.name);
        EXPECT_EQ(*entry.value, std::string(entry.name));
    }
    // Compared in order, so adding, removing or moving a UDP entry fails here.
    EXPECT_EQ(names, (std::vector<std::string>{"Event_Type", "Event_JobUpdate", "Event_DelayTimeUpdate",
                                               "Event_ProjectGeomDB", "Project", "Model"}));
    Well well;
    (void)well;
}
