/*
 * Two blocking loops receive datagrams on an IPv4 socket and hand them to take(), which leaves the
 * decoded stores in m_queue. Each loop gets its socket from openSocket(), publishes it with
 * adopt() so that stop() can wake it from another thread, and gives it up through release().
 * m_mutex guards the queue, while m_socketMutex keeps the shutdown and the close of one descriptor
 * apart. m_stop is not reset here, so a stopped object receives nothing more.
 */
#include "Project/UDPWrapper.h"

#include "Project/IPC_Controller.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Utf8.h"

#include <QHostAddress>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace Velmora {

namespace {

const char* const kFile = "Project/udpwrapper";

// An IPv4 address from the environment; 0.0.0.0 when unset or not an address.
in_addr addressSetting(const char* variable)
{
    in_addr address {};
    const char* text = std::getenv(variable);
    // inet_pton() returns 1 only for a valid address, so malformed text takes the same fallback as
    // an unset variable.
    if (!text || ::inet_pton(AF_INET, text, &address) != 1)
        address.s_addr = htonl(INADDR_ANY);
    return address;
}

void printReceiveError(int error)
{
    const char* name = nullptr;
    switch (error) {
    case EINTR: name = "EINTR"; break;
    case EBADF: name = "EBADF"; break;
    case EAGAIN: name = "EAGAIN"; break;
    case ENOMEM: name = "ENOMEM"; break;
    case EFAULT: name = "EFAULT"; break;
    case EINVAL: name = "EINVAL"; break;
    case ENOTCONN: name = "ENOTCONN"; break;
    case ECONNREFUSED: name = "ECONNREFUSED"; break;
    default: break;
    }
    if (name)
        std::cout << "UDPWrapper::run() ERROR  " << name << std::endl;
    else
        std::cout << "UDPWrapper::run() ERROR  errno " << error << std::endl;
}

// Creates the loop's socket with address reuse (and broadcasts when asked) and binds it to the
// port on all local addresses, printing the loop's lines; -1 after a failure, reported.
int openSocket(const std::string& loop, unsigned short port, bool broadcast, const char* bindOk)
{
    // SOCK_CLOEXEC keeps programs started by this process from inheriting the socket and holding
    // the port.
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        std::cout << loop << " socket creation failed" << std::endl;
        Errors::handle("socket creation failed", __LINE__, kFile);
        return -1;
    }
    std::cout << loop << " socket creation OK" << std::endl;
    const int on = 1;
    if (broadcast && ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        std::cout << loop << " Error in setting Broadcast option" << std::endl;
        ::close(fd);
        return -1;
    }
    // Has to come before bind(), which is the call that address reuse affects.
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        std::cout << loop << " setsockopt failed" << std::endl;
        Errors::handle("socket setsockopt failed", __LINE__, kFile);
        ::close(fd);
        return -1;
    }
    std::cout << loop << " socket setsockopt OK" << std::endl;
    sockaddr_in local {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    // Ports travel high byte first: 4321 is 0x10E1 and must lie in memory as 10 E1 on any machine.
    local.sin_port = htons(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        std::cout << loop << " bind failed" << std::endl;
        Errors::handle("socket bind failed", __LINE__, kFile);
        ::close(fd);
        return -1;
    }
    std::cout << loop << " " << bindOk << std::endl;
    return fd;
}

} // namespace

UDPWrapper::UDPWrapper(unsigned short port, size_t receiveSize)
    : m_port(port)
    , m_buffer(Buffer::instance(receiveSize))
    , m_receiveSize(receiveSize)
{
}

// stop() only signals and does not wait. The thread running a loop must have ended before the
// object is destroyed, since the loop still uses members after it wakes.
UDPWrapper::~UDPWrapper() { stop(); }

void UDPWrapper::stop()
{
    // Set before the lock is taken. A loop that reaches adopt() later sees the flag, and one that
    // has already adopted its socket gets it shut down, so neither order leaves a loop blocked.
    m_stop = true;
    std::lock_guard<std::mutex> lock(m_socketMutex);
    // Wakes a receive blocked on the socket: it returns 0 and the loop sees the flag.
    if (m_socket >= 0)
        ::shutdown(m_socket, SHUT_RDWR);
}

// On false the socket is already closed, and the caller must return without calling release().
bool UDPWrapper::adopt(int fd)
{
    std::lock_guard<std::mutex> lock(m_socketMutex);
    if (m_stop) {
        ::close(fd);
        return false;
    }
    m_socket = fd;
    return true;
}

void UDPWrapper::release(int fd, bool close)
{
    std::lock_guard<std::mutex> lock(m_socketMutex);
    // Cleared under the same lock as the close, so stop() cannot shut down a number that the
    // system has since given to another file.
    m_socket = -1;
    // An invalid descriptor may already name another file of the process.
    if (close)
        ::close(fd);
}

void UDPWrapper::take(const char* loop, const std::shared_ptr<Buffer>& bytes, size_t n, uint32_t senderAddress)
{
    // QHostAddress expects host byte order, which is why both loops pass the address through
    // ntohl().
    const QHostAddress sender(senderAddress);
    std::shared_ptr<DataStore> store;
    // The sender is tested first, so bytes from a refused one are not decoded. NotAStore then only
    // marks the refusal, and the log line asks again to print the right reason.
    const IPC_Controller::Datagram kind = IPC_Controller::sender_accepted(sender)
        ? IPC_Controller::datagram_decode(*bytes, n, store)
        : IPC_Controller::Datagram::NotAStore;
    if (kind != IPC_Controller::Datagram::Store) {
        std::cout << loop << " datagram of " << n << " bytes from " << Utf8::toStd(sender.toString()) << " dropped ("
                  << (IPC_Controller::sender_accepted(sender) ? IPC_Controller::datagram_reason(kind) : "not this machine")
                  << ")" << std::endl;
        return;
    }
    // Taken after decoding, so the owner does not wait on that work.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // When full, the newest store is the one lost: with 1000 waiting, the next only raises
    // m_dropped and the older ones stay.
    if (m_queue.size() < QueueLimit)
        m_queue.push_back(store);
    else
        ++m_dropped;
}

int UDPWrapper::run()
{
    std::vector<unsigned char> array(m_receiveSize);
    const int fd = openSocket("UDPWrapper::run()", m_port, true, "socket bind OK");
    if (fd < 0 || !adopt(fd))
        return 0;

    bool valid = true;
    while (!m_stop) {
        std::cout << "UDPWrapper::run() call recvfrom " << std::endl;
        if (m_receiveSeam)
            m_receiveSeam();
        sockaddr_in from {};
        socklen_t fromLength = sizeof from;
        // MSG_TRUNC: the datagram's whole size, so that a cut one grows the array enough.
        const ssize_t n = ::recvfrom(fd, array.data(), array.size(), MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &fromLength);
        // Tested before n, because the result of a receive woken by stop() says nothing about a
        // datagram.
        if (m_stop)
            break;
        if (n < 0) {
            // Saved at once, since printing may change errno.
            const int error = errno;
            printReceiveError(error);
            if (error == EINTR || error == EAGAIN)
                continue;
            valid = error != EBADF;
            break;
        }
        // For UDP, 0 is an empty datagram and not the end of a connection.
        if (n == 0)
            continue;
        const size_t size = static_cast<size_t>(n);
        // With an array of 2000 bytes, a datagram of 5000 gives n = 5000 and an array of 6000. Its
        // own data was cut and is given up; the next one of that size fits.
        if (size >= array.size()) {
            std::cout << "UDPWrapper::run() too big, realloc" << std::endl;
            array.assign(size + 1000, 0);
            continue;
        }
        // Keeps the buffer longer than the data: 3000 bytes for a buffer of 3000 bring a new one
        // of 4000.
        if (m_buffer->length() <= size)
            m_buffer = Buffer::instance(size + 1000);
        m_buffer->copyFromBuffer(array.data(), 0, size);
        // The buffer is reused, and decoding the previous datagram may have moved the position.
        m_buffer->m_position = 0;
        take("UDPWrapper::run()", m_buffer, size, ntohl(from.sin_addr.s_addr));
    }
    release(fd, valid);
    return 0;
}

int UDPWrapper::run_version2()
{
    auto buffer = Buffer::instance(m_receiveSize);
    const int fd = openSocket("UDPWrapper::run_version2()", MulticastPort, false, "bind OK");
    if (fd < 0)
        return 0;

    ip_mreq membership {};
    membership.imr_multiaddr = addressSetting("QUANDOR_MULTICAST_GROUP");
    membership.imr_interface = addressSetting("QUANDOR_MULTICAST_INTERFACE");
    const int res = ::setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &membership, sizeof membership);
    if (res != 0) {
        const int error = errno;
        std::cout << "UDPWrapper::run_version2() setsockopt failed " << " res = " << res << " errno = " << error
                  << " msg = " << std::strerror(error) << std::endl;
        const std::pair<int, const char*> names[] = {{EBADF, "EBADF"}, {EINVAL, "EINVAL"}, {EISCONN, "EISCONN"},
            {ENOPROTOOPT, "ENOPROTOOPT"}, {ENOTSOCK, "ENOTSOCK"}, {ENOMEM, "ENOMEM"}, {ENOBUFS, "ENOBUFS"}};
        for (const auto& [number, name] : names)
            if (error == number)
                std::cout << "UDPWrapper::run_version2() " << name << " " << std::endl;
        Errors::handle("socket setsockopt failed", __LINE__, kFile);
        ::close(fd);
        return 0;
    }
    std::cout << "UDPWrapper::run_version2() bind OK" << std::endl;
    // Adopted only after the join, so the failure path above can close the socket directly.
    if (!adopt(fd))
        return 0;

    bool valid = true;
    while (!m_stop) {
        sockaddr_in from {};
        socklen_t fromLength = sizeof from;
        // Unlike run(), this buffer does not grow. The default of 100000 bytes exceeds the largest
        // IPv4 UDP payload, 65507 bytes, but a smaller receiveSize would cut longer datagrams.
        const ssize_t n = ::recvfrom(fd, buffer->m_array, buffer->length(), 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        const int error = errno;
        std::cout << "UDPWrapper::run_version2() n = " << n << std::endl;
        if (m_stop)
            break;
        if (n < 1) {
            if (n == 0 || error == EINTR || error == EAGAIN)
                continue;
            valid = error != EBADF;
            break;
        }
        buffer->m_position = 0;
        take("UDPWrapper::run_version2()", buffer, static_cast<size_t>(n), ntohl(from.sin_addr.s_addr));
    }
    release(fd, valid);
    return 0;
}

} // namespace Velmora
