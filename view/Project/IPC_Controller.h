#pragma once

// The process-wide event receiver: listens on the port of the event destination, decodes each
// datagram as a store and emits one signal per event type for the open windows, in arrival order.
// Only datagrams from this machine's own addresses that hold a whole store are dispatched; any
// other is dropped with one log line naming the sender and the reason, and the process goes on.

#include <QHostAddress>
#include <QList>
#include <QObject>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class QUdpSocket;

namespace Velmora {

class Buffer;
class DataStore;

class IPC_Controller : public QObject {
    Q_OBJECT
public:
    static IPC_Controller& singleton();
    ~IPC_Controller() override;

    // Dispatch of one decoded datagram; a null store does nothing.
    void handleDataStore(std::shared_ptr<DataStore> store);
    // Decodes one datagram's bytes and dispatches it; the sender must be this machine. A
    // datagram that is not a complete store is dropped with one log line.
    void handleDatagram(const QByteArray& bytes, const QHostAddress& sender);
    // Whether a datagram from this address is taken: loopback and this host's own addresses.
    static bool sender_accepted(const QHostAddress& sender);
    // Replaces the list of this machine's addresses (loopback is then taken only when listed);
    // nullopt goes back to the interfaces' own list.
    static void localAddresses_set(std::optional<QList<QHostAddress>> addresses);

    // What the first `size` bytes of a buffer hold, checked before anything is decoded: a whole
    // store of this version (decoded into `store`), a well-formed store of another version, or
    // something else. The bytes are checked and decoded where they lie; the buffer comes back
    // as it was given (length, cursor and bytes).
    enum class Datagram { Store, OtherVersion, NotAStore, Damaged };
    static Datagram datagram_decode(Buffer& bytes, uint64_t size, std::shared_ptr<DataStore>& store);
    static const char* datagram_reason(Datagram kind);

    // The port the socket is bound to (0 when the bind failed).
    uint16_t boundPort() const;
    // The receive buffer (it grows to hold the largest datagram seen, plus 1000 bytes).
    std::shared_ptr<Buffer> receiveBuffer() const { return m_buffer; }

    // Whether the last dispatched datagram came from this process, and its sender id.
    bool m_samePID = false;
    int32_t m_lastPID = -9999;

signals:
    void ipc_ping(int64_t pingCount);
    void ipc_message();
    void ipc_jobupdate(std::shared_ptr<DataStore> ds);
    void ipc_jobfinished(std::shared_ptr<DataStore> ds);
    void ipc_databaseMod(std::shared_ptr<DataStore> ds);
    void ipc_mergeGeometryUpdated(const std::string& merge);
    void ipc_mergeCreated(const std::string& merge, const std::string& path);
    void ipc_datasetsCreated();
    void ipc_dxdy_created(const std::string& merge);

public slots:
    void processPendingDatagrams();
    void handleTimer();

private:
    IPC_Controller();
    // The datagram of `size` bytes at the start of m_buffer, from sender.
    void handleReceived(uint64_t size, const QHostAddress& sender);

    int32_t m_pid;
    std::recursive_mutex m_mutex;
    QUdpSocket* m_socket;
    std::shared_ptr<Buffer> m_buffer;
};

} // namespace Velmora
