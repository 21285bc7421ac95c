/*
 * Fits a caller's named arrays and size fields to an incoming image, then copies its values row by
 * row.
 */
#include "Neural/NeuralArrays.h"

#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/KeyNames.h"

#include <algorithm>

namespace Velmora {

void neural_takeImage(std::map<std::string, std::shared_ptr<Array_Double_2D>>& arrays, int32_t& rows,
                      int32_t& columns, const Array_Double_2D& image)
{
    if (image.m_length1 != rows || image.m_length2 != columns) {
        // Clearing everything keeps one size throughout the map; an image of the same size leaves
        // the other arrays and their contents alone.
        arrays.clear();
        rows = image.m_length1;
        columns = image.m_length2;
    }
    auto& input = arrays[NeuralNet::Input];
    if (!input)
        input = Array_Double_2D::instance(rows, columns);
    for (int32_t i = 0; i < rows; ++i)
        std::copy_n(image.m_data[i], columns, input->m_data[i]);
    input->m_rangeStale = true;
}

} // namespace Velmora
