/*
 * Runs a centred cross-correlation layer over an image with several threads. A forward pass copies
 * the image into the layer's input array, gives each worker a band of rows, and waits for them all
 * before adding the bias and applying the transfer function on the calling thread. Workers share
 * the input and filter for reading and write separate rows of the cross-correlation array, so they
 * need no lock. The arrays are made on first request and reused while the image size stays the
 * same.
 */
#include "Neural/Conv2D_Centered.h"

#include "Neural/TransferFunction_Linear.h"
#include "Neural/NeuralArrays.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/KeyNames.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>

namespace Velmora {

void Conv2D_Centered_Thread::forward()
{
    m_first = std::max(m_first, 0);
    // A band starting past the image ends up with m_last below m_first and does nothing: with 10
    // rows on 12 threads, the worker starting at row 10 gets m_last 9.
    m_last = std::min(m_rows - 1, m_first + m_count - 1);
    const int32_t a = m_halfHeight;
    const int32_t b = m_halfWidth;
    for (int32_t i = m_first; i <= m_last; ++i)
        for (int32_t c = 0; c < m_columns; ++c) {
            double sum = 0;
            const int32_t x0 = std::max(0, c - b);
            const int32_t x1 = std::min(m_columns - 1, c + b);
            for (int32_t m = std::max(0, i - a); m <= std::min(m_rows - 1, i + a); ++m) {
                const double* in = m_input[m];
                // The shift lets image column x index the filter directly, as f[x] is filter
                // column x - c + b. With a = b = 1 at pixel (0, 0), the sum starts at
                // filter[1][1], the centre, and skips the parts outside the image.
                const double* f = m_filter[m - i + a] - c + b;
                for (int32_t x = x0; x <= x1; ++x)
                    sum += in[x] * f[x];
            }
            m_crossCorr[i][c] = sum;
        }
}

Conv2D_Centered::Conv2D_Centered(int a, int b)
{
    m_halfHeight = std::max(a, 1);
    m_halfWidth = std::max(b, 1);
    m_filterHeight = 2 * m_halfHeight + 1;
    m_filterWidth = 2 * m_halfWidth + 1;
    setTransferFunction(NeuralNet::FunctionLinear);
    auto filter = array_filterSize(NeuralNet::Filter);
    filter->clear(0.0);
    filter->m_data[m_halfHeight][m_halfWidth] = 1.0;
}

Conv2D_Centered::~Conv2D_Centered() = default;

void Conv2D_Centered::setTransferFunction(const std::string& name)
{
    // Only the linear function exists.
    (void)name;
    m_transferName = NeuralNet::FunctionLinear;
    m_transfer = std::make_shared<TransferFunction_Linear>();
}

std::shared_ptr<Array_Double_2D> Conv2D_Centered::array_imageSize(const std::string& name)
{
    auto& array = m_imageArrays[name];
    if (!array)
        array = Array_Double_2D::instance(m_imageRows, m_imageColumns);
    return array;
}

std::shared_ptr<Array_Double_2D> Conv2D_Centered::array_filterSize(const std::string& name)
{
    // A missing name gets an entry here, and later calls return that same array, so writing to the
    // result changes the layer's filter.
    auto& array = m_filterArrays[name];
    if (!array)
        array = Array_Double_2D::instance(m_filterHeight, m_filterWidth);
    return array;
}

bool Conv2D_Centered::prepArrays(const std::shared_ptr<Array_Double_2D>& image)
{
    m_ready = false;
    if (!image)
        return false;
    m_ready = true;
    neural_takeImage(m_imageArrays, m_imageRows, m_imageColumns, *image);
    return true;
}

std::shared_ptr<Array_Double_2D> Conv2D_Centered::forward_threaded(const std::shared_ptr<Array_Double_2D>& image,
                                                                   int threads)
{
    threads = std::max(threads, 2);
    // Workers are kept between passes; after a pass with fewer threads the surplus ones stay idle.
    while (m_workers.size() < size_t(threads))
        m_workers.push_back(std::make_unique<Conv2D_Centered_Thread>());
    if (!prepArrays(image))
        return nullptr;
    // These lookups must follow prepArrays, which clears the map when the image size changes.
    auto input = array_imageSize(NeuralNet::Input);
    auto crossCorr = array_imageSize(NeuralNet::CrossCorr);
    auto output = array_imageSize(NeuralNet::Output);
    auto filter = array_filterSize(NeuralNet::Filter);
    // The added 1 makes the bands cover the division's remainder: 500 rows on 3 threads give bands
    // of 167, so rows 0-166, 167-333 and 334-499.
    const int32_t rowsPerWorker = m_imageRows / threads + 1;
    for (int w = 0; w < threads; ++w) {
        auto& worker = *m_workers[size_t(w)];
        worker.m_first = w * rowsPerWorker;
        worker.m_count = rowsPerWorker;
        worker.m_input = input->m_data;
        worker.m_crossCorr = crossCorr->m_data;
        worker.m_output = output->m_data;
        worker.m_filter = filter->m_data;
        worker.m_halfHeight = m_halfHeight;
        worker.m_halfWidth = m_halfWidth;
        worker.m_rows = input->m_length1;
        worker.m_columns = input->m_length2;
    }
    std::vector<std::thread> running;
    for (int w = 0; w < threads; ++w) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        running.emplace_back(&Conv2D_Centered_Thread::forward, m_workers[size_t(w)].get());
    }
    // The loop below reads every row of the cross-correlation, so all workers must have finished.
    for (auto& thread : running)
        thread.join();
    for (int32_t i = 0; i < m_imageRows; ++i)
        for (int32_t j = 0; j < m_imageColumns; ++j)
            output->m_data[i][j] = m_transfer->value(crossCorr->m_data[i][j] + m_bias);
    output->m_rangeStale = true;
    // This is the layer's own array, so the next pass with the same image size overwrites the
    // caller's result.
    return output;
}

Conv2D_Centered_Test::Conv2D_Centered_Test()
{
    Conv2D_Centered layer(31, 41);
    auto image = Array_Double_2D::instance(500, 200);
    ElapsedTimer timer;
    for (int threads : {2, 3, 4, 6, 12}) {
        std::cout << std::endl;
        timer.time_micro(true);
        // The first pass also allocates the image-size arrays, which the later ones reuse, so its
        // time includes that work.
        layer.forward_threaded(image, threads);
        timer.micro("Conv2D_Centered_Test::Conv2D_Centered_Test() " + std::to_string(threads) + " threads");
    }
}

} // namespace Velmora
