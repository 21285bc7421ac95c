#pragma once

// The sending side of the event datagrams that tell the processes of this machine what changed:
// each datagram is one serialised DataStore whose "Event_Type" names the event and whose "PID"
// is the sender's process id. Every event operation is atomic under the sender's lock, from any
// thread. The event store is reused and never cleared, so an event also carries the latest keys
// of every earlier event of the process; receivers read only the keys of the event's type.

#include <QObject>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace Velmora {

class Buffer;
class DataStore;
class PickModData;

class IPC_Sender : public QObject {
    Q_OBJECT
public:
    IPC_Sender();
    ~IPC_Sender() override;

    virtual bool valid() = 0;
    // Sends the buffer's bytes from position 0 up to its cursor as one datagram; true when all
    // of them went out.
    virtual bool send(std::shared_ptr<Buffer> buffer) = 0;
    // Writes "PID" into the store, serialises it and sends it. A record longer than a datagram
    // carries is replaced by its reduced form (see reducedEvent).
    virtual bool send(std::shared_ptr<DataStore> store);

    // ---- events --------------------------------------------------------------------------------
    void send_jobupdate(std::shared_ptr<DataStore> status);
    void send_jobfinished(std::shared_ptr<DataStore> options);
    void send_mergeCreated(const std::string& mergeName, const std::string& projectPath);
    void send_dxdyCreated(const std::string& mergeName);
    void send_ping();
    void send_picksModified(const std::string& mergeName, std::shared_ptr<PickModData> changes);

    // The top-level text values, each child store cut to its own text values, no lists and no
    // buffers, and "EventTruncated" = the full record length.
    static std::shared_ptr<DataStore> reducedEvent(const std::shared_ptr<DataStore>& store, int64_t fullLength);

    // While one lives, the calling thread waits for the sender's locks only a bounded time and
    // then sends from a private store and buffer: for the announcement of a failed job, which
    // must not hang on a lock that a stopped or failing thread holds.
    class BoundedWaits {
    public:
        BoundedWaits();
        ~BoundedWaits();
        BoundedWaits(const BoundedWaits&) = delete;
        BoundedWaits& operator=(const BoundedWaits&) = delete;

    private:
        bool m_previous;
    };

    // The largest payload of one IPv4 UDP datagram.
    static constexpr int64_t MaxDatagram = 65507;

protected:
    using Lock = std::unique_lock<std::recursive_mutex>;
    // Takes the lock: blocking, or for a bounded time under BoundedWaits; false when not taken.
    static bool take(Lock& lock);
    static constexpr std::chrono::seconds BoundedWait{2};

    // The event type of the datagram this thread is sending, for the failure line.
    static const std::string& currentEvent();

    std::recursive_mutex m_lock;
    std::shared_ptr<DataStore> m_eventStore;
    std::shared_ptr<Buffer> m_sendBuffer;
    int32_t m_pid = 0;
    int64_t m_pingCount = 0;

private:
    // Runs write on the event store under the lock and sends it; when the lock cannot be had in
    // bounded mode, on a private store instead.
    template <class Write>
    void event(const Write& write);
};

} // namespace Velmora
