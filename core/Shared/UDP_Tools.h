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

    // The IPv4 address event datagrams go to: the loopback broadcast address, so that every
    // window and job on this machine, and nothing beyond it, hears them.
    static std::string destination();

    static int send(uint16_t port, const std::shared_ptr<Buffer>& buffer);
    static int send(uint16_t port, const std::shared_ptr<DataStore>& store);
    static int send_DelayTimeModified(uint16_t port, const std::string& project, const std::string& model);
};

} // namespace Velmora
