#pragma once

// The process's event sender: one IPv4 datagram socket, not bound (the system picks the source
// port, so it never takes datagrams meant for the windows), with broadcast allowed, sending to
// UDP_Tools::eventDestination(). Plain sockets: it sends from any std::thread of a process with
// or without a Qt event loop.

#include "Job/IPC_Sender.h"

#include <mutex>

namespace Velmora {

class QtUDP_Sender : public IPC_Sender {
    Q_OBJECT
public:
    // Made on first use, destroyed at process exit.
    static QtUDP_Sender& singleton();
    ~QtUDP_Sender() override;

    bool valid() override { return true; }
    using IPC_Sender::send;
    // Prints "IPC_Sender::send failed " with the event type and size when not all bytes went out.
    bool send(std::shared_ptr<Buffer> buffer) override;

public slots:
    void handleDataSent();

private:
    QtUDP_Sender();

    int m_socket = -1;
    std::recursive_mutex m_sendLock;
};

} // namespace Velmora
