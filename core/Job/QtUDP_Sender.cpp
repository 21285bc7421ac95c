#include "Job/QtUDP_Sender.h"

#include "Shared/Buffer.h"
#include "Shared/Errors.h"
#include "Shared/UDP_Tools.h"

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Velmora {

QtUDP_Sender& QtUDP_Sender::singleton()
{
    static QtUDP_Sender instance;
    return instance;
}

QtUDP_Sender::QtUDP_Sender()
{
    m_socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_socket < 0) {
        Errors::printLine("QtUDP_Sender socket creation failed");
        return;
    }
    // Linux sends to a broadcast address only with this option set.
    const int on = 1;
    ::setsockopt(m_socket, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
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
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(destination.port);
        ::inet_pton(AF_INET, destination.address.c_str(), &address.sin_addr);
        static const unsigned char empty = 0;
        const void* bytes = length > 0 ? static_cast<const void*>(buffer->m_array) : static_cast<const void*>(&empty);
        const ssize_t n = ::sendto(m_socket, bytes, length, 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        sent = n >= 0 && static_cast<uint64_t>(n) == length;
    }
    if (!sent) {
        const std::string& type = currentEvent();
        Errors::printLine("IPC_Sender::send failed " + (type.empty() ? std::string("(buffer)") : type) + " "
                          + std::to_string(length) + " bytes");
    }
    return sent;
}

} // namespace Velmora
