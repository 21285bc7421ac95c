#pragma once

// The process-wide event receiver: listens on the port of the event destination, decodes each
// datagram as a store and emits one signal per event type for the open windows.

#include <QHostAddress>
#include <QObject>

#include <cstdint>
#include <memory>
#include <mutex>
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
    // The port the socket is bound to (0 when the bind failed).
    uint16_t boundPort() const;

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

    int32_t m_pid;
    std::recursive_mutex m_mutex;
    QUdpSocket* m_socket;
    std::shared_ptr<Buffer> m_buffer;
};

} // namespace Velmora
