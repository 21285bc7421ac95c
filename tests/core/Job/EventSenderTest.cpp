// The event datagrams: layout, the kept event store, threads, and events too large for one datagram.

#include "Gather/PickModData.h"
#include "Job/QtUDP_Sender.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/UDP_Tools.h"
#include "Shared/Project/QuandorAppData.h"

#include "Capture.h"
#include "JobTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Sends events through the process-wide sender, catches the datagrams with a bound reader and
// decodes them to compare layout and content. The sender keeps its keys from one event to the
// next, so what a test sees can depend on what the process sent before. The byte layout test
// therefore sends from a fresh child process, which this function recognises by the flag
// GoogleTest sets when it starts the program again for a death test. A reader must be bound before
// the first send. The last tests turn to the destination setting and to which sockets hear a job's
// events.
bool deathTestChild()
{
    return !GTEST_FLAG_GET(internal_run_death_test).empty();
}

} // namespace

TEST(EventSender, FirstJobUpdateOfAFreshProcessByteLayout)
{
    // The child is a fresh run of this test program: its sender has sent nothing before.
    std::unique_ptr<EventReader> reader;
    // The child runs this body from the top until it reaches EXPECT_EXIT, so without this
    // condition it would open a reader of its own beside the parent's.
    if (!deathTestChild()) {
        reader = std::make_unique<EventReader>();
        ASSERT_TRUE(reader->m_bound);
    }
    // The "threadsafe" style starts the program anew. The "fast" style only forks, and the child
    // would then inherit the sender with all keys left by earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // std::_Exit ends the child without running static destructors, so the datagram has to be out
    // when send_jobupdate returns. The macro returns in the parent after the child has ended,
    // which is why the drain can follow directly.
    EXPECT_EXIT(
        {
            auto status = DataStore::instance();
            status->value_put("Status", "Running");
            status->value_put("Percent", "0");
            status->list_put("Comments", {"one", "two"});
            QtUDP_Sender::singleton().send_jobupdate(status);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
    if (!reader)
        return;
    const auto all = reader->drain();
    ASSERT_EQ(all.size(), 1u);
    const std::string decoded = pythonDecode(all[0]);
    // The child's id differs on every run, so its line is lifted out of the decoded text, put back
    // into the expected text and checked separately below.
    const std::string pidLine = decoded.substr(decoded.find("V PID="), decoded.find('\n', decoded.find("V PID=")) - decoded.find("V PID="));
    // "Percent" was put after "Status" but is expected before it: the order goes by key, not by
    // insertion. The comparison is of the whole text, so a key left from another event would also
    // fail it.
    EXPECT_EQ(decoded, "V Event_Type=Event_JobUpdate\n" + pidLine + "\n"
                       "C JobData\n"
                       "  V Percent=0\n"
                       "  V Status=Running\n"
                       "  L Comments 2\n"
                       "    one\n"
                       "    two\n"
                       "END JobData\n"
                       "REST 0\n");
    EXPECT_NE(pidLine, "V PID=" + std::to_string(::getpid())); // the child's own id
    EXPECT_TRUE(std::regex_match(pidLine, std::regex("V PID=[1-9][0-9]*")));
}

TEST(EventSender, EventStoreKeepsKeysOfEarlierEvents)
{
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    IPC_Sender& sender = QtUDP_Sender::singleton();

    const auto c = capture([&] { sender.send_mergeCreated("A", "/data/root"); });
    EXPECT_TRUE(c.printed("IPC_Sender::send_mergeCreated"));
    auto status = DataStore::instance();
    status->value_put("Status", "Running");
    sender.send_jobupdate(status);
    // The pings are expected to count from 0, so no earlier code in this process may have sent
    // one.
    for (int i = 0; i < 3; ++i)
        sender.send_ping();
    sender.send_jobupdate(nullptr);
    sender.send_jobfinished(nullptr);
    const auto d = capture([&] { sender.send_dxdyCreated("B"); });
    EXPECT_TRUE(d.printed("IPC_Sender::send_dxdyCreated"));

    const auto events = decodeEvents(reader.drain());
    ASSERT_EQ(eventTypes(events), (std::vector<std::string>{"Event_MergeCreated", "Event_JobUpdate", "Event_Ping",
                                                            "Event_Ping", "Event_Ping", "Event_DXDYCreated"}));
    const std::string pid = std::to_string(::getpid());
    for (const auto& e : events)
        EXPECT_EQ(e->value_get("PID"), pid);
    // The job update was given neither the merge name nor the path; both come from the merge event
    // sent before it.
    EXPECT_EQ(events[1]->value_get("Merge_Name"), "A");
    EXPECT_EQ(events[1]->value_get("QuandorPath"), "/data/root");
    EXPECT_EQ(events[1]->tree_get("JobData")->value_get("Status"), "Running");
    EXPECT_EQ(events[2]->value_get("PingCount"), "0");
    EXPECT_EQ(events[3]->value_get("PingCount"), "1");
    EXPECT_EQ(events[4]->value_get("PingCount"), "2");
    // The null updates sent nothing and left the store as it was.
    EXPECT_EQ(events[5]->value_get("Merge_Name"), "B");
    EXPECT_EQ(events[5]->value_get("PingCount"), "2");
    EXPECT_EQ(events[5]->tree_get("JobData")->value_get("Status"), "Running");

    // send(store) writes the id into the caller's own store.
    auto own = DataStore::instance();
    own->value_put("Event_Type", "Event_Line");
    EXPECT_TRUE(sender.send(own));
    EXPECT_EQ(own->value_get("PID", "missing"), pid);
    EXPECT_FALSE(sender.send(std::shared_ptr<DataStore>()));
    // One datagram for two calls: the null store was refused before anything was sent.
    EXPECT_EQ(reader.drain().size(), 1u);
}

TEST(EventSender, PicksModifiedCarriesTheWholeRecordAllocation)
{
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    IPC_Sender& sender = QtUDP_Sender::singleton();
    // Neither a null record nor one without picks makes an event; the single datagram counted
    // below belongs to the third call.
    sender.send_picksModified("M", nullptr);
    sender.send_picksModified("M", std::make_shared<PickModData>());
    auto changes = std::make_shared<PickModData>();
    changes->m_shotIDs = {11};
    changes->m_stationIDs = {22};
    changes->m_picks = {33.5};
    sender.send_picksModified("Merge1", changes);

    const auto all = reader.drain();
    ASSERT_EQ(all.size(), 1u);
    const std::string decoded = pythonDecode(all[0]);
    // The expected size is the length of the record's whole buffer, not the number of bytes its
    // one pick fills.
    const uint64_t allocated = changes->buffer()->length();
    EXPECT_NE(decoded.find("B PickModData 20097655 " + std::to_string(allocated) + " cca70c00e8030000\n"),
              std::string::npos)
        << decoded;
    EXPECT_NE(decoded.find("V Merge_Name=Merge1\n"), std::string::npos);
    EXPECT_NE(decoded.find("REST 0\n"), std::string::npos);
    auto event = decodeEvent(all[0]);
    ASSERT_TRUE(event);
    auto record = event->buffer_get("PickModData");
    // Reading starts at the buffer's current position, so it is set to the start before the record
    // is rebuilt.
    record->m_position = 0;
    PickModData back(record);
    // The name was never set on the changes here; it comes from the merge name given to the send.
    EXPECT_EQ(back.m_name, "Merge1");
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back.m_shotIDs[0], 11);
    EXPECT_EQ(back.m_stationIDs[0], 22);
    EXPECT_FLOAT_EQ(back.m_picks[0], 33.5);
}

TEST(EventSender, ThreadsSendWholeUnmixedEvents)
{
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    // The reader has to collect while the threads send, because they wait on its count and would
    // otherwise stall once the window is full.
    reader.start();
    constexpr int kThreads = 8;
    constexpr int kEach = 1000;
    // At most this many datagrams in flight, so that none is dropped for a full receive buffer.
    constexpr size_t kWindow = 400;
    std::atomic<size_t> sent{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Each send draws a number shared by all threads. Number 399 goes out at once,
                // while number 1000 waits until 600 events have arrived.
                const size_t mine = sent.fetch_add(1);
                if (mine >= kWindow)
                    reader.waitForCount(mine - kWindow);
                auto status = DataStore::instance();
                status->value_put("Thread", std::to_string(t));
                status->value_put("Index", std::to_string(i));
                // Thread 3 at index 42 writes 300042. An index stays below 1000, so no two events
                // share a value, and a thread and index taken from different events would not
                // match it.
                status->value_put("Check", std::to_string(t * 100000 + i));
                // The list length depends on the thread, from one comment for thread 0 to eight
                // for thread 7, so a list mixed in from another thread shows in its size.
                status->list_put("Comments", std::vector<std::string>(t + 1, "comment of thread " + std::to_string(t)));
                QtUDP_Sender::singleton().send_jobupdate(status);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // All 8000 events must have arrived before the reader is stopped, as the received list is read
    // only after that.
    ASSERT_EQ(reader.waitForCount(kThreads * kEach), size_t(kThreads * kEach));
    reader.stop();
    std::set<int> seen;
    for (const Bytes& bytes : reader.received()) {
        auto event = decodeEvent(bytes);
        ASSERT_TRUE(event);
        auto data = event->tree_get("JobData");
        ASSERT_TRUE(data);
        const int t = std::stoi(data->value_get("Thread", "-1"));
        const int i = std::stoi(data->value_get("Index", "-1"));
        ASSERT_EQ(data->value_get("Check"), std::to_string(t * 100000 + i));
        ASSERT_EQ(data->list_get("Comments").size(), size_t(t + 1));
        // insert gives false for a value already present, so an event delivered twice is caught
        // here and a lost one by the final count.
        EXPECT_TRUE(seen.insert(t * 100000 + i).second);
    }
    EXPECT_EQ(seen.size(), size_t(kThreads * kEach));
}

TEST(EventSender, TooLargeEventGoesOutReducedAndAFailedWriteIsSaid)
{
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    auto options = DataStore::instance();
    options->value_put("ClassName", "ExecuteFlow");
    // One IPv4 UDP datagram carries at most 65535 - 20 - 8 = 65507 bytes, so this buffer alone
    // forces the reduction.
    auto stream = Buffer::instance(200000);
    stream->m_position = 200000;
    options->buffer_put("Stream", stream);
    options->list_put("Files", {"a", "b"});
    auto child = DataStore::instance();
    child->value_put("Inner", "1");
    child->list_put("InnerList", {"x"});
    options->tree_put("Child", child);
    QtUDP_Sender::singleton().send_jobfinished(options);

    const auto all = reader.drain();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_LT(all[0].size(), 65507u);
    const std::string decoded = pythonDecode(all[0]);
    // The reduced event: top-level texts, children cut to their texts, the full length.
    EXPECT_NE(decoded.find("V EventTruncated="), std::string::npos) << decoded;
    EXPECT_NE(decoded.find("C JobData\n  V ClassName=ExecuteFlow\nEND JobData\n"), std::string::npos) << decoded;
    EXPECT_EQ(decoded.find("Stream"), std::string::npos);
    EXPECT_EQ(decoded.find("Files"), std::string::npos);
    auto event = decodeEvent(all[0]);
    ASSERT_TRUE(event);
    // The value is the length before the reduction, which must exceed the 200000 bytes of the
    // stream alone.
    EXPECT_GT(std::stoll(event->value_get("EventTruncated")), 200000);

    // Nothing can make a datagram of a text this long: false and one line.
    auto huge = DataStore::instance();
    huge->value_put("Event_Type", "Event_Line");
    // The reduction keeps top-level texts, so it cannot shorten an event whose size comes from one
    // of them.
    huge->value_put("Text", std::string(70000, 'x'));
    // Starts as true, so the false checked below can only come from the send.
    bool result = true;
    const auto c = capture([&] { result = QtUDP_Sender::singleton().send(huge); });
    EXPECT_FALSE(result);
    EXPECT_EQ(c.linesStartingWith("IPC_Sender::send failed Event_Line "), 1) << c.out;
    EXPECT_TRUE(reader.drain().empty());
}

TEST(EventSender, DestinationSetting)
{
    struct Case {
        const char* text;
        const char* address;
        uint16_t port;
        bool bad;
    };
    const Case cases[] = {
        {nullptr, "127.255.255.255", 45454, false},
        {"127.0.0.1", "127.0.0.1", 45454, false},
        {"127.255.255.255:5000", "127.255.255.255", 5000, false},
        {"127.0.0.1:0", "127.255.255.255", 45454, true},
        {"127.0.0.1:65536", "127.255.255.255", 45454, true},
        {"127.0.0.1:x", "127.255.255.255", 45454, true},
        {"::1", "127.255.255.255", 45454, true},
        {"localhost", "127.255.255.255", 45454, true},
        {"", "127.255.255.255", 45454, false},
    };
    // The test process's own destination comes back after.
    const char* before = std::getenv("QUANDOR_EVENT_DESTINATION");
    // The text is copied because the pointer from getenv may no longer be valid once setenv or
    // unsetenv has run.
    const std::optional<std::string> kept = before ? std::optional<std::string>(before) : std::nullopt;
    for (const Case& c : cases) {
        if (c.text)
            setenv("QUANDOR_EVENT_DESTINATION", c.text, 1);
        else
            unsetenv("QUANDOR_EVENT_DESTINATION");
        UDP_Tools::Destination d;
        const auto first = capture([&] { d = UDP_Tools::eventDestination(); });
        // The same setting is read a second time to show that a bad one is reported once and not
        // at every reading.
        const auto again = capture([&] { d = UDP_Tools::eventDestination(); });
        EXPECT_EQ(d.address, c.address) << (c.text ? c.text : "(unset)");
        EXPECT_EQ(d.port, c.port) << (c.text ? c.text : "(unset)");
        EXPECT_EQ(first.reports, c.bad ? 1 : 0) << (c.text ? c.text : "(unset)");
        EXPECT_EQ(again.reports, 0);
        EXPECT_EQ(UDP_Tools::destination(), c.address);
    }
    // The loop uses EXPECT and not ASSERT, so a failed case still gets here. Without this step
    // later tests and the jobs they start would send to the last case's destination.
    if (kept)
        setenv("QUANDOR_EVENT_DESTINATION", kept->c_str(), 1);
    else
        unsetenv("QUANDOR_EVENT_DESTINATION");
}

namespace {

// A receiver bound on every address at a port with address sharing, as every window of the
// program binds the event port.
class SharedReceiver {
public:
    explicit SharedReceiver(uint16_t port)
    {
        // Close-on-exec keeps the socket out of the job started later, which would otherwise
        // inherit it and hold the port as well.
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // Has to be set before bind. On Linux several UDP sockets may share a port only if each of
        // them has set it; a broadcast then reaches all of them, a datagram to a single address
        // just one.
        const int on = 1;
        ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // Asks for 4 MiB so that events can queue until they are read; the kernel may grant less
        // without an error.
        const int size = 4 << 20;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        m_bound = m_fd >= 0 && ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    }
    ~SharedReceiver()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // The object owns its descriptor; a copy would close it a second time.
    SharedReceiver(const SharedReceiver&) = delete;
    SharedReceiver& operator=(const SharedReceiver&) = delete;

    bool bound() const { return m_bound; }
    // The process ids of the events queued so far (loopback delivers during the send).
    std::multiset<std::string> senders()
    {
        // A multiset keeps one entry per event, so a count of 1 means exactly one event from that
        // process. Reading empties the queue, and a second call gives only what came since.
        std::multiset<std::string> ids;
        // Larger than any UDP datagram, so recv cuts nothing off.
        std::vector<unsigned char> data(70000);
        for (;;) {
            // A timeout of 0 makes poll return at once, so an empty queue ends the loop instead of
            // blocking in recv.
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 0) != 1)
                break;
            const ssize_t n = ::recv(m_fd, data.data(), data.size(), 0);
            if (n < 0)
                break;
            if (const auto event = decodeEvent(Bytes(data.begin(), data.begin() + n)))
                ids.insert(event->value_get("PID", "?"));
        }
        return ids;
    }

private:
    int m_fd = -1;
    bool m_bound = false;
};

} // namespace

#ifdef QUANDOR_RUNNER
// Every test process sends its events to a port of its own, which the jobs it starts inherit: a
// program the user runs beside the suite (a receiver on the event port with address sharing, as
// every window binds it) hears none of the tests' events, of a job the test starts or of the test
// itself, while a receiver on the test's own port hears them all.
TEST(EventSender, ATestsJobIsHeardOnItsOwnPortAndNotByTheUsersProgram)
{
    const UDP_Tools::Destination own = UDP_Tools::eventDestination();
    EXPECT_NE(own.port, UDP_Tools::EventPort) << "the test process names no event port of its own";
    SharedReceiver user(UDP_Tools::EventPort);
    // A program holding the port without sharing makes the bind fail, which says nothing about the
    // events, so the test is skipped and not failed.
    if (!user.bound())
        GTEST_SKIP() << "the event port is held without address sharing";
    SharedReceiver mine(own.port);
    ASSERT_TRUE(mine.bound());

    // A job as a window starts it (an import of a file that is not there, which ends at once),
    // and an event of this process.
    const std::string root = QuandorAppData::singleton().m_quandorPath;
    auto data = DataStore::instance();
    data->value_put("ClassName", "SegyImportHDF5");
    data->list_put("Files", {root + "/missing.sgy"});
    data->value_put("leMergeName", "gone");
    data->value_put("cmbQuandorData", root);
    int status = -1;
    const auto run = capture([&] {
        // The options are saved before the start because the runner is given no arguments to take
        // them from.
        QuandorAppData::singleton().executionData_Save(data);
        runProgram({QUANDOR_RUNNER}, &status);
        QtUDP_Sender::singleton().send_mergeCreated("line", root);
    });
    EXPECT_EQ(status, 1) << run.out;

    const auto heard = mine.senders();
    const std::string self = std::to_string(::getpid());
    std::set<std::string> jobs;
    for (const auto& id : heard)
        if (id != self)
            jobs.insert(id);
    EXPECT_EQ(heard.count(self), 1u);
    ASSERT_EQ(jobs.size(), 1u) << "the job's events did not reach the test's own port";
    // The user's port may carry events of other programs, so it need not be silent; only the ids
    // of this process and its job must be absent. The ASSERT above guarantees the one job id read
    // here.
    const auto overheard = user.senders();
    EXPECT_EQ(overheard.count(self), 0u);
    EXPECT_EQ(overheard.count(*jobs.begin()), 0u);
}
#endif
