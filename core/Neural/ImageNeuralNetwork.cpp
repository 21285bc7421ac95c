/*
 * Readies the network's input for an image; an empty pointer leaves m_ready false but keeps the
 * earlier arrays and size.
 */
#include "Neural/ImageNeuralNetwork.h"

#include "Neural/NeuralArrays.h"
#include "Shared/Arrays/Array_Double_2D.h"


namespace Velmora {

bool ImageNeuralNetwork::prepArrays(const std::shared_ptr<Array_Double_2D>& image)
{
    m_ready = false;
    if (!image)
        return false;
    m_ready = true;
    neural_takeImage(m_imageArrays, m_imageRows, m_imageColumns, *image);
    return true;
}

} // namespace Velmora
