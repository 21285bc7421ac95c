#pragma once

// A centred 2-D convolution layer on double images: the cross-correlation of the image with a
// (2a + 1) × (2b + 1) filter (not flipped), zeros assumed outside the image, the result the size
// of the image, plus a bias, through a transfer function. The forward pass splits the image rows
// among worker threads.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Array_Double_2D;
class TransferFunction_Base;

// The rows of one worker of a forward pass; the row tables belong to the layer's arrays.
class Conv2D_Centered_Thread {
public:
    void forward();

    double** m_input = nullptr;
    double** m_crossCorr = nullptr;
    double** m_output = nullptr;
    double** m_filter = nullptr;
    int32_t m_rows = 0;
    int32_t m_columns = 0;
    int32_t m_halfHeight = 1;
    int32_t m_halfWidth = 1;
    int32_t m_first = 0;
    int32_t m_count = 0;
    int32_t m_last = -1;
};

class Conv2D_Centered {
public:
    // Half sizes below 1 become 1; the filter starts as the identity.
    Conv2D_Centered(int a, int b);
    ~Conv2D_Centered();

    Conv2D_Centered(const Conv2D_Centered&) = delete;
    Conv2D_Centered& operator=(const Conv2D_Centered&) = delete;

    // Any name but "FunctionLinear" is replaced by it.
    void setTransferFunction(const std::string& name);
    std::shared_ptr<Array_Double_2D> array_imageSize(const std::string& name);
    std::shared_ptr<Array_Double_2D> array_filterSize(const std::string& name);
    // Copies the image into "Input"; a new image size drops the old image-size arrays. False for
    // an empty pointer.
    bool prepArrays(const std::shared_ptr<Array_Double_2D>& image);
    // "Output" of the pass on at least two threads; empty when the image is.
    std::shared_ptr<Array_Double_2D> forward_threaded(const std::shared_ptr<Array_Double_2D>& image, int threads);

    int32_t m_filterHeight = 3;
    int32_t m_filterWidth = 3;
    int32_t m_halfHeight = 1;
    int32_t m_halfWidth = 1;
    int32_t m_imageRows = 10;
    int32_t m_imageColumns = 10;
    double m_bias = 0;
    std::vector<std::unique_ptr<Conv2D_Centered_Thread>> m_workers;
    std::string m_transferName;
    std::shared_ptr<TransferFunction_Base> m_transfer;
    bool m_ready = false;
    std::map<std::string, std::shared_ptr<Array_Double_2D>> m_imageArrays;
    std::map<std::string, std::shared_ptr<Array_Double_2D>> m_filterArrays;
};

// The timing run of the layer: a 63 × 83 filter over a 500 × 200 image on 2, 3, 4, 6 and 12
// threads, each time printed.
class Conv2D_Centered_Test {
public:
    Conv2D_Centered_Test();
};

} // namespace Velmora
