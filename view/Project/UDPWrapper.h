#pragma once

// A blocking receiver of event datagrams for a thread of its own, needing no event loop: each
// datagram from this machine that holds a whole store is decoded and appended to a bounded queue,
// from which the owner takes stores (holding m_mutex) on its own thread. run() receives on the
// port given here; run_version2() receives multicast datagrams on port 4321 of the group named by
// QUANDOR_MULTICAST_GROUP on the interface QUANDOR_MULTICAST_INTERFACE. Both loops return 0, when
// their socket cannot be set up, after stop(), or on a receive error other than EINTR/EAGAIN.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace Velmora {

class Buffer;
class DataStore;

class UDPWrapper {
public:
    // The size of the receive array and the first decoding buffer.
    static constexpr size_t ReceiveSize = 100000;
    // Stores waiting beyond this many are dropped until the owner takes some.
    static constexpr size_t QueueLimit = 1000;
    // The port of run_version2().
    static constexpr unsigned short MulticastPort = 4321;

    explicit UDPWrapper(unsigned short port, size_t receiveSize = ReceiveSize);
    ~UDPWrapper();
    UDPWrapper(const UDPWrapper&) = delete;
    UDPWrapper& operator=(const UDPWrapper&) = delete;

    int run();
    int run_version2();
    // Makes a running loop return at once (and one started later return before receiving).
    void stop();

    // The socket of the running loop (-1 when none).
    int socketDescriptor() const { return m_socket; }

    std::recursive_mutex m_mutex; // guards m_queue
    unsigned short m_port;
    std::atomic<bool> m_stop{false};
    std::shared_ptr<Buffer> m_buffer; // decoding buffer of run()
    std::deque<std::shared_ptr<DataStore>> m_queue;
    // Whole stores dropped because the queue was full: what the owner missed.
    std::atomic<uint64_t> m_dropped{0};
    // Test seam: called on run()'s thread before each of its receives, set before the loop starts.
    std::function<void()> m_receiveSeam;

private:
    // Checks the sender and the record of a datagram of n bytes in `bytes`, decodes it and queues
    // it; a datagram that fails is dropped with one line.
    void take(const char* loop, const std::shared_ptr<Buffer>& bytes, size_t n, uint32_t senderAddress);
    // Makes the socket the running loop's, unless stop() came first.
    bool adopt(int fd);
    // The loop ends: closes the socket unless it was found invalid.
    void release(int fd, bool close);

    size_t m_receiveSize;
    std::mutex m_socketMutex;
    std::atomic<int> m_socket{-1};
};

} // namespace Velmora
