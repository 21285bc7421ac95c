// The event receiver beyond the cases of the project-window tests: the whole dispatch table,
// order and size of datagrams, hostile input, the list of this machine's addresses, connections
// by the normalized signatures, and datagrams written by an encoder of the record's own.

#include "Capture.h"
#include "ReceiverPort.h"
#include "TestSupport.h"

#include "Job/QtUDP_Sender.h"
#include "Project/IPC_Controller.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"

#include <QHostAddress>
#include <QTest>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <unistd.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Tests the event receiver at its edges, mostly by turning stores into bytes and passing them to
// handleDatagram, and in three places by real UDP traffic. Heard writes each signal down as a line
// of text, so one comparison checks which signals came, in which order and with what content, and
// that no other came. The controller is a process-wide singleton: its receive buffer and address
// list outlast a test, so tests measure or restore them. Signals arrive in the same call for bytes
// handed over directly, but only after the event loop turns for datagrams sent through the socket.
QByteArray bytesOf(const std::shared_ptr<DataStore>& store)
{
    auto buffer = Buffer::instance(100);
    store->serialize(buffer);
    return QByteArray(reinterpret_cast<const char*>(buffer->m_array), static_cast<int>(buffer->m_position));
}

// An empty type yields a store without the type key, which the receiver announces as a plain
// message.
std::shared_ptr<DataStore> event(const std::string& type)
{
    auto store = DataStore::instance();
    if (!type.empty())
        store->value_put(IPC::Event_Type, type);
    return store;
}

// Everything the receiver emits while it lives, in order, as text.
struct Heard {
    // The guard object is the context of each connection, so they end with this struct and a later
    // Heard starts with nothing left over from this one.
    Heard()
    {
        IPC_Controller& ipc = IPC_Controller::singleton();
        QObject::connect(&ipc, &IPC_Controller::ipc_ping, &guard, [this](int64_t n) { add("ping " + std::to_string(n)); });
        QObject::connect(&ipc, &IPC_Controller::ipc_message, &guard, [this] { add("message"); });
        QObject::connect(&ipc, &IPC_Controller::ipc_jobupdate, &guard,
            [this](std::shared_ptr<DataStore> ds) { add("jobupdate " + contents(ds)); });
        QObject::connect(&ipc, &IPC_Controller::ipc_jobfinished, &guard,
            [this](std::shared_ptr<DataStore> ds) { add("jobfinished " + contents(ds)); });
        QObject::connect(&ipc, &IPC_Controller::ipc_databaseMod, &guard,
            [this](std::shared_ptr<DataStore> ds) { add("databaseMod " + contents(ds)); });
        QObject::connect(&ipc, &IPC_Controller::ipc_mergeGeometryUpdated, &guard, [this](const std::string&) { add("geometry"); });
        QObject::connect(&ipc, &IPC_Controller::ipc_mergeCreated, &guard,
            [this](const std::string& m, const std::string& p) { add("mergeCreated " + m + " " + p); });
        QObject::connect(&ipc, &IPC_Controller::ipc_datasetsCreated, &guard, [this] { add("datasetsCreated"); });
        QObject::connect(&ipc, &IPC_Controller::ipc_dxdy_created, &guard, [this](const std::string& m) { add("dxdy " + m); });
    }
    // Writes the values only, without child stores: one entry gives "{Job=j7;}", an empty store
    // "{}" and a null pointer "null", so the last two stay distinct in the expectations.
    static std::string contents(const std::shared_ptr<DataStore>& ds)
    {
        if (!ds)
            return "null";
        std::string text = "{";
        for (const auto& key : ds->value_keys())
            text += key + "=" + ds->value_get(key) + ";";
        return text + "}";
    }
    void add(const std::string& what) { seen.push_back(what); }
    QObject guard;
    std::vector<std::string> seen;
};

} // namespace

TEST(EventReceiverDispatch, EveryEventTypeReachesItsSignalOnly)
{
    receiverPort();
    IPC_Controller& ipc = IPC_Controller::singleton();
    auto child = [](const std::string& type, const std::string& key) {
        auto s = event(type);
        // The child that tree_get hands back belongs to the store, so the value written to it is
        // serialized along with the event.
        s->tree_get(key)->value_put("Job", "j7");
        return s;
    };
    auto with = [](const std::string& type, const std::string& key, const std::string& value) {
        auto s = event(type);
        s->value_put(key, value);
        return s;
    };
    struct Case {
        std::shared_ptr<DataStore> store;
        std::vector<std::string> expected;
    };
    // The expected lists are complete, so an extra signal fails a case as much as a missing one.
    // Malformed or missing parts have fixed results: the count "x" becomes 0, a missing path
    // becomes "Error", a job update without its child carries an empty store, and a DXDY event
    // without a name emits nothing.
    const std::vector<Case> cases = {
        {with(IPC::Event_Ping, IPC::PingCount, "7"), {"ping 7"}},
        {with(IPC::Event_Ping, IPC::PingCount, "x"), {"ping 0"}},
        {event(IPC::Event_DXDYCreated), {}},
        {with(IPC::Event_DXDYCreated, IPC::Merge_Name, "m1"), {"dxdy m1"}},
        {with(IPC::Event_MergeCreated, IPC::Merge_Name, "m1"), {"mergeCreated m1 Error"}},
        {event(IPC::Event_DatasetsCreated), {"datasetsCreated"}},
        {child(IPC::Event_DatabaseMod, IPC::ModData), {"databaseMod {Job=j7;}"}},
        {child(IPC::Event_JobFinished, IPC::JobData), {"jobfinished {Job=j7;}"}},
        {child(IPC::Event_JobUpdate, IPC::JobData), {"jobupdate {Job=j7;}"}},
        {event(IPC::Event_JobUpdate), {"jobupdate {}"}},
        {event(IPC::Event_PicksModified), {"message"}},
        {event(IPC::Event_PickControlsChanged), {"message"}},
        {event(""), {"message"}},
    };
    for (const Case& c : cases) {
        Heard heard;
        const QByteArray bytes = bytesOf(c.store);
        const Captured out = capture([&] { ipc.handleDatagram(bytes, QHostAddress::LocalHost); });
        EXPECT_EQ(heard.seen, c.expected) << out.out;
    }

    // The sender's id: another process, this one, none, and one that is no number.
    struct Pid {
        std::string text;
        int32_t last;
        bool same;
    };
    // A missing id and one that is no number both end as -9999, which also wipes the id remembered
    // from the case before. The ping itself must come through in all four cases.
    for (const Pid& p : {Pid{"4242", 4242, false}, Pid{std::to_string(::getpid()), static_cast<int32_t>(::getpid()), true},
                         Pid{"", -9999, false}, Pid{"abc", -9999, false}}) {
        auto s = with(IPC::Event_Ping, IPC::PingCount, "7");
        if (!p.text.empty())
            s->value_put(IPC::PID, p.text);
        Heard heard;
        ipc.handleDatagram(bytesOf(s), QHostAddress::LocalHost);
        EXPECT_EQ(heard.seen, std::vector<std::string>{"ping 7"}) << p.text;
        EXPECT_EQ(ipc.m_lastPID, p.last) << p.text;
        EXPECT_EQ(ipc.m_samePID, p.same) << p.text;
    }
}

TEST(EventReceiverDispatch, PendingDatagramsGoInArrivalOrderAndTheBufferGrowsOnce)
{
    const uint16_t port = receiverPort();
    ASSERT_NE(port, 0);
    IPC_Controller& ipc = IPC_Controller::singleton();
    Heard heard;
    // Both are waiting before the receiver reads (no event loop turns in between).
    auto first = event(IPC::Event_Ping);
    first->value_putInt64(IPC::PingCount, 1);
    auto second = event(IPC::Event_Ping);
    second->value_putInt64(IPC::PingCount, 2);
    capture([&] {
        QtUDP_Sender::singleton().send(first);
        QtUDP_Sender::singleton().send(second);
    });
    // Called directly instead of waiting, so a single call has to read both queued datagrams, in
    // the order sent.
    capture([&] { ipc.processPendingDatagrams(); });
    EXPECT_EQ(heard.seen, (std::vector<std::string>{"ping 1", "ping 2"}));

    // 30,000 bytes: a buffer of 31,000, kept for the smaller datagrams after it. (Larger when an
    // earlier test of this process grew the buffer already.)
    const uint64_t size = std::max<uint64_t>(30000, ipc.receiveBuffer()->length());
    auto big = event(IPC::Event_Ping);
    big->value_putInt64(IPC::PingCount, 3);
    const QByteArray head = bytesOf(big);
    // Makes the serialized store exactly size bytes long. The new entry costs 8 bytes of marker
    // and length before the key, 6 for "Filler" and 8 before the value, 22 in all; with a head of
    // 100 bytes the filler would be 30,000 - 122 = 29,878 characters.
    big->value_put("Filler", std::string(size - head.size() - 8 - 6 - 8, 'x'));
    auto bigBytes = Buffer::instance(100);
    big->serialize(bigBytes);
    ASSERT_EQ(bigBytes->m_position, size);
    capture([&] { QtUDP_Sender::singleton().send(bigBytes); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.seen.size() == 3; }, 20000));
    EXPECT_EQ(heard.seen.back(), "ping 3");
    const auto grown = ipc.receiveBuffer();
    EXPECT_EQ(grown->length(), size + 1000);
    capture([&] { QtUDP_Sender::singleton().send(first); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return heard.seen.size() == 4; }, 20000));
    // Compares the pointers: the smaller datagram must reuse the same buffer. Since grown still
    // holds the old one, a new buffer could not turn up at its address.
    EXPECT_EQ(ipc.receiveBuffer(), grown);
}

TEST(EventReceiverDispatch, HostileDatagramsAreDroppedWithOneLineAndEmitNothing)
{
    receiverPort();
    IPC_Controller& ipc = IPC_Controller::singleton();
    const QByteArray whole = bytesOf(event(IPC::Event_Ping));
    // The fixed seed gives the same noise in every run, so a failure can be repeated.
    std::mt19937 random(7);
    QByteArray noise(512, 0);
    for (auto& c : noise)
        c = static_cast<char>(random());
    QByteArray wrongMagic = whole;
    wrongMagic[0] = char(wrongMagic[0] ^ 0x55);
    // A value count far beyond the bytes that follow.
    QByteArray countPastEnd = whole.left(8);
    const int32_t huge = 100000000;
    countPastEnd.append(reinterpret_cast<const char*>(&huge), 4);
    QByteArray keyPastEnd = whole;
    // The key's marker takes bytes 12 to 15 and its length bytes 16 to 19, low byte first. Setting
    // byte 17 to 0x7f adds 32,512 to the length.
    keyPastEnd[17] = char(0x7f); // the first key's length, well beyond the datagram
    const QByteArray cases[] = {noise, wrongMagic, whole.left(whole.size() - 1), countPastEnd, keyPastEnd};
    Heard heard;
    for (const QByteArray& bytes : cases) {
        const Captured c = capture([&] { ipc.handleDatagram(bytes, QHostAddress::LocalHost); });
        EXPECT_EQ(std::count(c.out.begin(), c.out.end(), '\n'), 1) << c.out;
        EXPECT_NE(c.out.find("from 127.0.0.1 dropped"), std::string::npos) << c.out;
        EXPECT_EQ(c.reports, 0);
    }
    EXPECT_TRUE(heard.seen.empty());

    // With this machine's addresses replaced by a list without loopback, loopback is foreign.
    IPC_Controller::localAddresses_set(QList<QHostAddress>{QHostAddress("192.0.2.7")});
    const Captured c = capture([&] { ipc.handleDatagram(whole, QHostAddress::LocalHost); });
    // Clears the replacement, which is shared by the whole process, before the checks; the last
    // one confirms that loopback is accepted again.
    IPC_Controller::localAddresses_set(std::nullopt);
    EXPECT_NE(c.out.find("127.0.0.1 dropped (not this machine)"), std::string::npos) << c.out;
    EXPECT_TRUE(heard.seen.empty());
    EXPECT_TRUE(IPC_Controller::sender_accepted(QHostAddress::LocalHost));
}

namespace {

// A window of another subsystem connecting by name, as the later windows do.
class ByName : public QObject {
    Q_OBJECT
public:
    // Filled by the slots in the order they are called, so one comparison covers both delivery and
    // order.
    std::vector<std::string> seen;
public slots:
    void ping(int64_t n) { seen.push_back("ping " + std::to_string(n)); }
    void message() { seen.push_back("message"); }
    void jobupdate(std::shared_ptr<DataStore>) { seen.push_back("jobupdate"); }
    void jobfinished(std::shared_ptr<DataStore>) { seen.push_back("jobfinished"); }
    void databaseMod(std::shared_ptr<DataStore>) { seen.push_back("databaseMod"); }
    void geometry(std::string) { seen.push_back("geometry"); }
    void mergeCreated(std::string m, std::string) { seen.push_back("mergeCreated " + m); }
    void datasetsCreated() { seen.push_back("datasetsCreated"); }
    void dxdy(std::string m) { seen.push_back("dxdy " + m); }
};

} // namespace

TEST(EventReceiverDispatch, WindowsConnectByTheNormalizedSignatures)
{
    receiverPort();
    IPC_Controller& ipc = IPC_Controller::singleton();
    ByName window;
    // SIGNAL and SLOT turn these signatures into text that Qt compares at run time. A different
    // spelling of a type still compiles, but connect then returns false, which is why each result
    // is checked.
    const std::pair<const char*, const char*> links[] = {
        {SIGNAL(ipc_ping(int64_t)), SLOT(ping(int64_t))},
        {SIGNAL(ipc_message()), SLOT(message())},
        {SIGNAL(ipc_jobupdate(std::shared_ptr<DataStore>)), SLOT(jobupdate(std::shared_ptr<DataStore>))},
        {SIGNAL(ipc_jobfinished(std::shared_ptr<DataStore>)), SLOT(jobfinished(std::shared_ptr<DataStore>))},
        {SIGNAL(ipc_databaseMod(std::shared_ptr<DataStore>)), SLOT(databaseMod(std::shared_ptr<DataStore>))},
        {SIGNAL(ipc_mergeGeometryUpdated(std::string)), SLOT(geometry(std::string))},
        {SIGNAL(ipc_mergeCreated(std::string,std::string)), SLOT(mergeCreated(std::string,std::string))},
        {SIGNAL(ipc_datasetsCreated()), SLOT(datasetsCreated())},
        {SIGNAL(ipc_dxdy_created(std::string)), SLOT(dxdy(std::string))},
    };
    for (const auto& [signal, slot] : links)
        EXPECT_TRUE(QObject::connect(&ipc, signal, &window, slot)) << signal;

    const std::string types[] = {IPC::Event_Ping, IPC::Event_PicksModified, IPC::Event_JobUpdate, IPC::Event_JobFinished,
        IPC::Event_DatabaseMod, IPC::Event_MergeCreated, IPC::Event_DatasetsCreated, IPC::Event_DXDYCreated};
    capture([&] {
        for (const std::string& type : types) {
            auto s = event(type);
            // Set on all the stores because a DXDY event without a merge name would emit nothing;
            // the other events here are sent with it too.
            s->value_put(IPC::Merge_Name, "m");
            ipc.handleDataStore(s);
        }
    });
    // Eight events for nine connections: none of the types sent leads to the geometry slot, so it
    // must stay silent. The ping carries no count and arrives as 0.
    EXPECT_EQ(window.seen, (std::vector<std::string>{"ping 0", "message", "jobupdate", "jobfinished", "databaseMod",
                               "mergeCreated m", "datasetsCreated", "dxdy m"}));
}

TEST(EventReceiverDispatch, DatagramsOfAnEncoderWrittenFromTheRecordLayoutArrive)
{
    const uint16_t port = receiverPort();
    ASSERT_NE(port, 0);
    // The record as the layout gives it: magic, version, values, lists, children, buffers.
    static const char* encoder = R"PY(
import socket, struct, sys
def text(s):
    b = s.encode('utf-8')
    return struct.pack('<ii', 837449, len(b)) + b
def store(values, children=()):
    out = struct.pack('<ii', 30922109, 1000)
    out += struct.pack('<i', len(values))
    for k in sorted(values, key=lambda s: s.encode()):
        out += text(k) + text(values[k])
    out += struct.pack('<i', 0)
    out += struct.pack('<i', len(children))
    for k, child in children:
        out += text(k) + child
    return out + struct.pack('<i', 0)
job = store({'Job': 'python'})
datagram = store({'Event_Type': 'Event_JobUpdate', 'PID': '31337'}, [('JobData', job)])
s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.sendto(datagram, ('127.0.0.1', int(sys.argv[1])))
print(len(datagram))
)PY";
    Heard heard;
    int status = -1;
    // With -c, Python puts the first argument after the program text in sys.argv[1], so the port
    // arrives there. The datagram then stays in the socket until the wait below turns the event
    // loop.
    const std::string sent = runProgram({"/usr/bin/python3", "-c", encoder, std::to_string(port)}, &status);
    ASSERT_EQ(status, 0) << sent;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.seen.empty(); }, 20000));
    EXPECT_EQ(heard.seen, std::vector<std::string>{"jobupdate {Job=python;}"});
    // The id was sent as the text '31337' and has to be read as a number.
    EXPECT_EQ(IPC_Controller::singleton().m_lastPID, 31337);
}

#include "ReceiverEventsTest.moc"
