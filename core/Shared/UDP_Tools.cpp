/*
 * Works as a chain: the delay-time notice fills a store, the store is serialised into a buffer,
 * and the buffer's bytes leave as one datagram. The result of that last step passes back
 * unchanged.
 */
#include "Shared/UDP_Tools.h"

#include "Shared/Buffer.h"
#include "Shared/DataStore.h"
#include "Shared/Errors.h"
#include "Shared/KeyNames.h"

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Velmora {

std::string UDP_Tools::destination()
{
    return "127.255.255.255";
}

int UDP_Tools::send(uint16_t port, const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return 0;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        Errors::printLine("UDP_Tools::send socket creation failed");
        return 0;
    }
    // Nothing is bound: the system picks the source port, so receivers holding the port cannot
    // make the send fail. Linux sends to a broadcast address only with this option set.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    const std::string target = destination();
    ::inet_pton(AF_INET, target.c_str(), &address.sin_addr);

    // The cursor marks the end of the data, capped by the array's length: a cursor at 40 in an
    // array of 1000 sends 40 bytes.
    const size_t length = static_cast<size_t>(std::min(buffer->m_position, buffer->m_arrayLength));
    static const unsigned char empty = 0;
    // An empty buffer still sends a datagram, of no bytes; the static byte gives sendto a valid
    // address without using m_array.
    const void* bytes = length > 0 ? static_cast<const void*>(buffer->m_array) : static_cast<const void*>(&empty);
    const ssize_t sent =
        ::sendto(fd, bytes, length, 0, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    ::close(fd);
    // 0 sent for a length of 0 counts as success. Success means the system took the datagram, not
    // that anyone received it.
    if (sent < 0 || static_cast<size_t>(sent) != length) {
        Errors::printLine("UDP_Tools::send  send failed");
        return 0;
    }
    return 1;
}

int UDP_Tools::send(uint16_t port, const std::shared_ptr<DataStore>& store)
{
    if (!store)
        return 0;
    store->printContents("UDP_Tools::send  ", true);
    auto buffer = Buffer::instance(1000);
    store->serialize(buffer);
    // Where serialize leaves the cursor sets the datagram's length.
    return send(port, buffer);
}

int UDP_Tools::send_DelayTimeModified(uint16_t port, const std::string& project, const std::string& model)
{
    auto store = DataStore::instance();
    store->value_put(UDP::Event_Type, UDP::Event_DelayTimeUpdate);
    store->value_put(UDP::Project, project);
    store->value_put(UDP::Model, model);
    return send(port, store);
}

} // namespace Velmora
