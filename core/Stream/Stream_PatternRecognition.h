#pragma once

namespace Velmora {

// An empty placeholder class of the pattern recognition family; nothing creates it.
class Stream_PatternRecognition {
public:
    Stream_PatternRecognition() = default;
};

} // namespace Velmora
