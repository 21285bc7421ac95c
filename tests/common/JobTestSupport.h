#pragma once

// What the job tests share: a datagram reader on a loopback port of the test's own (the events
// of the code under test go there through QUANDOR_EVENT_DESTINATION), a decoder of datagrams
// written from the byte layout alone (Python's struct module), and the launch of the built job
// runner the way a window starts it.

#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Project/QuandorAppData.h"

#include "Capture.h"
#include "TestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace QuandorTest {

// Binds 127.255.255.255 on a free port and a large receive buffer, and points
// QUANDOR_EVENT_DESTINATION there while it lives. Takes only datagrams from this machine. No
// address reuse: with it the system may hand the same free port to two tests running at once.
class EventReader {
public:
    EventReader()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        const int size = 4 << 20;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = 0;
        ::inet_pton(AF_INET, "127.255.255.255", &a.sin_addr);
        m_bound = ::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        socklen_t length = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length);
        m_port = ntohs(a.sin_port);
        const std::string destination = "127.255.255.255:" + std::to_string(m_port);
        if (const char* before = std::getenv("QUANDOR_EVENT_DESTINATION"))
            m_before = before;
        setenv("QUANDOR_EVENT_DESTINATION", destination.c_str(), 1);
    }
    ~EventReader()
    {
        stop();
        // The destination as it was: a test executable may point every event at its own port.
        if (m_before)
            setenv("QUANDOR_EVENT_DESTINATION", m_before->c_str(), 1);
        else
            unsetenv("QUANDOR_EVENT_DESTINATION");
        ::close(m_fd);
    }

    // Every datagram already queued. Loopback delivers during the send, so after the sender
    // returned (or its process ended) everything it sent is here.
    std::vector<Bytes> drain()
    {
        std::vector<Bytes> all;
        Bytes one;
        while (receive(one, 0))
            all.push_back(one);
        return all;
    }

    // The next datagram, waiting at most waitMs; false when none came.
    bool receive(Bytes& bytes, int waitMs)
    {
        pollfd p{m_fd, POLLIN, 0};
        while (::poll(&p, 1, waitMs) == 1) {
            std::vector<unsigned char> data(70000);
            sockaddr_in from{};
            socklen_t length = sizeof from;
            const ssize_t n = ::recvfrom(m_fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&from), &length);
            if (n < 0)
                return false;
            if ((ntohl(from.sin_addr.s_addr) >> 24) != 127)
                continue;
            bytes.assign(data.begin(), data.begin() + n);
            return true;
        }
        return false;
    }

    // Reading on a thread of its own, for senders that outrun the receive buffer.
    void start()
    {
        m_thread = std::thread([this] {
            Bytes one;
            while (!m_stop) {
                if (!receive(one, 50))
                    continue;
                std::lock_guard<std::mutex> lock(m_mutex);
                m_received.push_back(one);
                m_changed.notify_all();
            }
        });
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // Waits (bounded) until at least n datagrams have arrived; their number.
    size_t waitForCount(size_t n)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_received.size() >= n; });
        return m_received.size();
    }
    std::vector<Bytes> received()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }

    int m_fd = -1;
    bool m_bound = false;
    uint16_t m_port = 0;
    std::optional<std::string> m_before;

private:
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Bytes> m_received;
};

// The store a datagram holds; null when the bytes are not one whole store record.
inline std::shared_ptr<Velmora::DataStore> decodeEvent(const Bytes& bytes)
{
    auto buffer = std::make_shared<Velmora::Buffer>(bytes);
    if (!Velmora::DataStore::record_isStore(buffer))
        return nullptr;
    auto store = Velmora::DataStore::instance(buffer, false);
    if (!store->m_readOk || buffer->m_position != bytes.size())
        return nullptr;
    return store;
}

inline std::vector<std::shared_ptr<Velmora::DataStore>> decodeEvents(const std::vector<Bytes>& all)
{
    std::vector<std::shared_ptr<Velmora::DataStore>> stores;
    for (const Bytes& bytes : all)
        stores.push_back(decodeEvent(bytes));
    return stores;
}

// A decoder written from the byte table alone: one line per item, "V key=value", "L key n"
// with "  item" lines, "C key" ... "END key", "B key marker count firstbytes", and a final
// "REST n" with the bytes left after the record (0 for a datagram holding one record).
inline std::string pythonDecode(const Bytes& bytes)
{
    static const char* script = R"PY(
import struct, sys
data = bytes.fromhex(sys.stdin.read().strip())
pos = 0
out = []
def take(fmt):
    global pos
    v = struct.unpack_from('<' + fmt, data, pos)[0]
    pos += struct.calcsize(fmt)
    return v
def text():
    global pos
    assert take('i') == 837449, 'text marker'
    n = take('i')
    s = data[pos:pos + n].decode('utf-8')
    pos += n
    return s
def record(indent):
    assert take('i') == 30922109, 'magic'
    assert take('i') == 1000, 'version'
    keys = []
    for _ in range(take('i')):
        k = text(); v = text(); keys.append(k)
        out.append(indent + 'V ' + k + '=' + v)
    assert keys == sorted(keys, key=lambda s: s.encode()), 'order'
    for _ in range(take('i')):
        k = text(); n = take('i')
        out.append(indent + 'L ' + k + ' ' + str(n))
        for _ in range(n):
            out.append(indent + '  ' + text())
    for _ in range(take('i')):
        k = text()
        out.append(indent + 'C ' + k)
        record(indent + '  ')
        out.append(indent + 'END ' + k)
    for _ in range(take('i')):
        global pos
        k = text(); marker = take('i'); m = take('q')
        out.append(indent + 'B ' + k + ' ' + str(marker) + ' ' + str(m) + ' ' + data[pos:pos + 8].hex())
        pos += m
record('')
out.append('REST ' + str(len(data) - pos))
print('\n'.join(out))
)PY";
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    int status = -1;
    std::string out = runProgram({"/usr/bin/python3", "-c", script}, &status, hex + "\n");
    if (status != 0)
        return "DECODER FAILED " + std::to_string(status) + "\n" + out;
    return out;
}

// The position of the first line equal to `line` at or after `from`; npos when none.
inline size_t findLine(const std::vector<std::string>& all, const std::string& line, size_t from = 0)
{
    for (size_t i = from; i < all.size(); ++i)
        if (all[i] == line)
            return i;
    return std::string::npos;
}

// Points QUANDOR_HOME at a data root while it lives; the previous value (or its absence) comes
// back after.
struct HomeAt {
    explicit HomeAt(const std::string& root)
    {
        const char* home = std::getenv("QUANDOR_HOME");
        m_had = home != nullptr;
        m_previous = home ? home : "";
        setenv("QUANDOR_HOME", root.c_str(), 1);
    }
    ~HomeAt()
    {
        if (m_had)
            setenv("QUANDOR_HOME", m_previous.c_str(), 1);
        else
            unsetenv("QUANDOR_HOME");
    }
    HomeAt(const HomeAt&) = delete;
    HomeAt& operator=(const HomeAt&) = delete;

    bool m_had = false;
    std::string m_previous;
};

// One launch of the built runner as a window makes it.
struct RunnerResult {
    int status = -1;
    std::string out;
    std::vector<std::shared_ptr<Velmora::DataStore>> events;
};

#ifdef QUANDOR_RUNNER
inline RunnerResult runRunner(const std::shared_ptr<Velmora::DataStore>& executionData, EventReader& reader)
{
    RunnerResult result;
    if (executionData)
        Velmora::QuandorAppData::singleton().executionData_Save(executionData);
    result.out = runProgram({QUANDOR_RUNNER}, &result.status);
    result.events = decodeEvents(reader.drain());
    return result;
}
#endif

// The "Result" of the run's job-finished event.
inline std::string finishedResult(const RunnerResult& run)
{
    std::string result = "(no finished event)";
    for (const auto& e : run.events)
        if (e && e->value_get("Event_Type", "") == "Event_JobFinished")
            result = e->tree_get("JobData")->value_get("Result", "(none)");
    return result;
}

// The job data of the run's last job update that reports "Finished"; null when there is none.
inline std::shared_ptr<Velmora::DataStore> finishedUpdate(const RunnerResult& run)
{
    std::shared_ptr<Velmora::DataStore> last;
    for (const auto& e : run.events)
        if (e && e->value_get("Event_Type", "") == "Event_JobUpdate" &&
            e->tree_get("JobData")->value_get("Status", "") == "Finished")
            last = e->tree_get("JobData");
    return last;
}

// The events of one type, in the order they came.
inline std::vector<std::shared_ptr<Velmora::DataStore>> eventsOfType(
    const std::vector<std::shared_ptr<Velmora::DataStore>>& events, const std::string& type)
{
    std::vector<std::shared_ptr<Velmora::DataStore>> found;
    for (const auto& e : events)
        if (e && e->value_get("Event_Type", "") == type)
            found.push_back(e);
    return found;
}

// The event types in the order they came.
inline std::vector<std::string> eventTypes(const std::vector<std::shared_ptr<Velmora::DataStore>>& events)
{
    std::vector<std::string> types;
    for (const auto& e : events)
        types.push_back(e ? e->value_get("Event_Type", "?") : std::string("(bad)"));
    return types;
}

} // namespace QuandorTest
