#pragma once

namespace Velmora {

// A placeholder kept for the stack family's layout: it holds nothing and takes part in nothing.
class BigStack {
public:
    BigStack() = default;
};

} // namespace Velmora
