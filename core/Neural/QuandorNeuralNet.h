#pragma once

namespace Velmora {

// The network itself: nothing yet beyond its name.
class QuandorNeuralNet {
public:
    QuandorNeuralNet() = default;
};

} // namespace Velmora
