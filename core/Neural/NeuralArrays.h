#pragma once

// What the layer and the network share when they take an image: the named image-size arrays
// follow the image's size, and the image is copied into "Input".

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Velmora {

class Array_Double_2D;

// Drops every array when the image's size differs from rows × columns (which then take the new
// size) and copies the image into "Input", made when missing. The image must not be empty.
void neural_takeImage(std::map<std::string, std::shared_ptr<Array_Double_2D>>& arrays, int32_t& rows,
                      int32_t& columns, const Array_Double_2D& image);

} // namespace Velmora
