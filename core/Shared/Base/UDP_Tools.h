#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Buffer;
class DataStore;

// Sends single UDP datagrams from the calling process: a buffer's bytes, a serialised store, or
// the notice that a delay-time model changed. No socket stays open between calls. Every
// operation answers 1 when the datagram left and 0 otherwise, printing why.
class UDP_Tools {
public:
    UDP_Tools() = default;

    // Where event datagrams go: the loopback broadcast address 127.255.255.255 and port 45454,
    // so that every window and job on this machine, and nothing beyond it, hears them, unless
    // QUANDOR_EVENT_DESTINATION names "a.b.c.d" or "a.b.c.d:port" (IPv4). A bad setting is
    // reported once and the default used. Senders send there; receivers bind its port.
    struct Destination {
        std::string address;
        uint16_t port = 0;
    };
    static Destination eventDestination();
    // The address of eventDestination().
    static std::string destination();

    static constexpr uint16_t EventPort = 45454;
    static constexpr const char* DefaultAddress = "127.255.255.255";
    static constexpr const char* DestinationVariable = "QUANDOR_EVENT_DESTINATION";

    static int send(uint16_t port, const std::shared_ptr<Buffer>& buffer);
    static int send(uint16_t port, const std::shared_ptr<DataStore>& store);
    static int send_DelayTimeModified(uint16_t port, const std::string& project, const std::string& model);

    // The datagram mechanism of every event sender. The socket is not bound (the system picks
    // the source port, so receivers holding the port cannot make a send fail) and may send to
    // broadcast addresses; -1 when it cannot be made.
    static int openSendSocket();
    // The buffer's bytes from position 0 up to its cursor as one datagram on the socket to the
    // IPv4 address and port; true when all of them went out.
    static bool sendDatagram(int socket, const std::string& address, uint16_t port, const Buffer& buffer);
};

} // namespace Velmora
