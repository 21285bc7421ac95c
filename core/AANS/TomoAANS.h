#pragma once

namespace Velmora {

// The AANS method's tag type: it carries no state and nothing uses an instance of it yet.
class TomoAANS {
public:
    TomoAANS();
};

} // namespace Velmora
