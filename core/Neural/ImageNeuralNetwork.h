#pragma once

// The shell of an image network: named image-size input arrays and the image size.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Velmora {

class Array_Double_2D;

class ImageNeuralNetwork {
public:
    ImageNeuralNetwork() = default;

    // Copies the image into "Input"; a new image size drops the old arrays. False for an empty
    // pointer.
    bool prepArrays(const std::shared_ptr<Array_Double_2D>& image);

    void* m_reserved1 = nullptr;
    void* m_reserved2 = nullptr;
    void* m_reserved3 = nullptr;
    std::map<std::string, std::shared_ptr<Array_Double_2D>> m_imageArrays;
    bool m_ready = false;
    int32_t m_imageRows = 0;
    int32_t m_imageColumns = 0;
};

} // namespace Velmora
