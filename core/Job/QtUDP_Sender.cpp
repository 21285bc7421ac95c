#include "Job/QtUDP_Sender.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/UDP_Tools.h"

#include <algorithm>

#include <unistd.h>

namespace Velmora {

QtUDP_Sender& QtUDP_Sender::singleton()
{
    static QtUDP_Sender instance;
    return instance;
}

QtUDP_Sender::QtUDP_Sender()
{
    m_socket = UDP_Tools::openSendSocket();
    if (m_socket < 0)
        Errors::printLine("QtUDP_Sender socket creation failed");
}

QtUDP_Sender::~QtUDP_Sender()
{
    if (m_socket >= 0)
        ::close(m_socket);
}

void QtUDP_Sender::handleDataSent()
{
}

bool QtUDP_Sender::send(std::shared_ptr<Buffer> buffer)
{
    if (!buffer)
        return false;
    // Sends on one socket are atomic in the system; the lock keeps the order of this process's
    // datagrams, and under BoundedWaits a datagram goes out without it rather than not at all.
    Lock lock(m_sendLock, std::defer_lock);
    take(lock);

    const uint64_t length = std::min(buffer->m_position, buffer->m_arrayLength);
    bool sent = false;
    if (m_socket >= 0) {
        const UDP_Tools::Destination destination = UDP_Tools::eventDestination();
        sent = UDP_Tools::sendDatagram(m_socket, destination.address, destination.port, *buffer);
    }
    if (!sent) {
        const std::string& type = currentEvent();
        Errors::printLine("IPC_Sender::send failed " + (type.empty() ? std::string("(buffer)") : type) + " "
                          + std::to_string(length) + " bytes");
    }
    return sent;
}

} // namespace Velmora
