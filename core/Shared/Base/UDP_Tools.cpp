/*
 * Sends buffers and stores as single UDP datagrams to an address taken from an environment
 * variable, or to a default. A store is serialised into a buffer, and each buffer goes out through
 * a socket opened and closed for that one send. Failures are printed and returned as 0 rather than
 * thrown. The parsed destination is cached behind a mutex shared by all threads.
 */
#include "Shared/Base/UDP_Tools.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <set>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Velmora {

// Accepts an address alone or address:port. A fault in either part discards both, so a good
// address with port 70000 still gives the default address and port.
UDP_Tools::Destination UDP_Tools::eventDestination()
{
    // Parsed again only when the setting changes; a bad text is reported once.
    static std::mutex mutex;
    static std::string lastText;
    static bool parsed = false;
    static Destination last{DefaultAddress, EventPort};
    // Remembers every bad text, so switching from a bad setting to a good one and back does not
    // report it again.
    static std::set<std::string> reported;

    const char* setting = std::getenv(DestinationVariable);
    const std::string text = setting ? setting : "";
    std::unique_lock<std::mutex> lock(mutex);
    if (parsed && text == lastText)
        return last;
    std::string complaint;
    Destination result{DefaultAddress, EventPort};
    if (!text.empty()) {
        const size_t colon = text.find(':');
        const std::string address = text.substr(0, colon);
        bool ok = true;
        in_addr probe{};
        if (::inet_pton(AF_INET, address.c_str(), &probe) != 1)
            ok = false;
        uint16_t port = EventPort;
        if (ok && colon != std::string::npos) {
            const std::string digits = text.substr(colon + 1);
            long value = 0;
            // At most five digits, all decimal, so stol can neither throw nor overflow.
            ok = !digits.empty() && digits.size() <= 5
                && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
            if (ok)
                value = std::stol(digits);
            ok = ok && value >= 1 && value <= 65535;
            port = static_cast<uint16_t>(value);
        }
        if (ok) {
            result.address = address;
            result.port = port;
        } else if (reported.insert(text).second) {
            complaint = std::string("bad ") + DestinationVariable + " \"" + text + "\", using " + DefaultAddress
                + ":" + std::to_string(EventPort);
        }
    }
    // The result is cached for bad texts too, and before the unlock, so a call made from within
    // the report finds it ready.
    lastText = text;
    last = result;
    parsed = true;
    // Reported outside the lock: a fatal report may send events, which ask for the destination.
    lock.unlock();
    if (!complaint.empty())
        Errors::handle(complaint, __LINE__, "UDP_Tools.cpp");
    // The local copy, because another thread may change last once the lock is released.
    return result;
}

std::string UDP_Tools::destination()
{
    // Only the address is passed on; send gets its port as an argument.
    return eventDestination().address;
}

// The caller owns the descriptor and must close it. SOCK_CLOEXEC keeps it from leaking into
// programs the process starts.
int UDP_Tools::openSendSocket()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Linux sends to a broadcast address only with this option set.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    return fd;
}

bool UDP_Tools::sendDatagram(int socket, const std::string& address, uint16_t port, const Buffer& buffer)
{
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &target.sin_addr);

    // Sends what has been written so far, never more than the array holds.
    const size_t length = static_cast<size_t>(std::min(buffer.m_position, buffer.m_arrayLength));
    static const unsigned char empty = 0;
    // An empty buffer may have no array, so a dummy byte supplies a valid pointer; an empty
    // datagram is sent and counts as success.
    const void* bytes = length > 0 ? static_cast<const void*>(buffer.m_array) : static_cast<const void*>(&empty);
    const ssize_t sent =
        ::sendto(socket, bytes, length, 0, reinterpret_cast<const sockaddr*>(&target), sizeof target);
    // The sign is tested before the cast, which would turn -1 into a huge length.
    return sent >= 0 && static_cast<size_t>(sent) == length;
}

int UDP_Tools::send(uint16_t port, const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return 0;
    const int fd = openSendSocket();
    if (fd < 0) {
        Errors::printLine("UDP_Tools::send socket creation failed");
        return 0;
    }
    const bool sent = sendDatagram(fd, destination(), port, *buffer);
    ::close(fd);
    if (!sent) {
        Errors::printLine("UDP_Tools::send  send failed");
        return 0;
    }
    // 1 means the system accepted the datagram; UDP does not tell whether it arrived.
    return 1;
}

// Prints the store, serialises it and leaves the sending and its result to the buffer overload.
int UDP_Tools::send(uint16_t port, const std::shared_ptr<DataStore>& store)
{
    if (!store)
        return 0;
    store->printContents("UDP_Tools::send  ", true);
    auto buffer = Buffer::instance(1000);
    store->serialize(buffer);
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
