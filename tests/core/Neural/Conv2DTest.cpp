// The centred convolution layer against scipy's correlate2d, its row division and array
// lifetimes, the network shell's image arrays and the timing run.

#include "Neural/Conv2D_Centered.h"
#include "Neural/ImageNeuralNetwork.h"
#include "Neural/TransferFunction_Linear.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/KeyNames.h"

#include "Capture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iomanip>
#include <random>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The fixed seed gives the same values on each run, so a failure can be repeated.
std::shared_ptr<Array_Double_2D> randomArray(int rows, int columns, unsigned seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> value(-1, 1);
    auto a = Array_Double_2D::instance(rows, columns);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            a->m_data[i][j] = value(random);
    return a;
}

// Seventeen significant digits bring a double back unchanged from text, so Python works on the
// very values the layer gets. Blanks and line ends are the layout numpy.loadtxt reads by default.
void writeArray(const std::string& path, const Array_Double_2D& a)
{
    std::ofstream out(path);
    out << std::setprecision(17);
    for (int i = 0; i < a.m_length1; ++i) {
        for (int j = 0; j < a.m_length2; ++j)
            out << a.m_data[i][j] << ' ';
        out << '\n';
    }
}

} // namespace

TEST(Conv2D, IdentityFilterReturnsTheInput)
{
    // The arguments are half sizes: 2 and 3 give a filter of 2·2+1 = 5 by 2·3+1 = 7. No filter is
    // set here, so the exact comparison below also pins that a new layer starts as the identity.
    Conv2D_Centered layer(2, 3);
    EXPECT_EQ(layer.m_filterHeight, 5);
    EXPECT_EQ(layer.m_filterWidth, 7);
    EXPECT_EQ(layer.m_transferName, "FunctionLinear");
    auto image = randomArray(9, 13, 3);
    auto out = layer.forward_threaded(image, 3);
    ASSERT_TRUE(out);
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 13; ++j)
            EXPECT_EQ(out->m_data[i][j], image->m_data[i][j]);
    // Half sizes below 1 are raised to 1, which makes the smallest filter 3 × 3.
    Conv2D_Centered small(0, -4);
    EXPECT_EQ(small.m_halfHeight, 1);
    EXPECT_EQ(small.m_halfWidth, 1);
    // A transfer name the layer does not take leaves the linear one in place.
    small.setTransferFunction("FunctionTanh");
    EXPECT_EQ(small.m_transferName, "FunctionLinear");
    TransferFunction_Linear linear;
    EXPECT_EQ(linear.value(-2.5), -2.5);
    EXPECT_EQ(linear.derivative(7), 1.0);
}

TEST(Conv2D, MatchesScipyCorrelate2d)
{
    TempDir dir;
    auto image = randomArray(37, 23, 11);
    Conv2D_Centered layer(2, 3);
    auto filter = layer.array_filterSize(NeuralNet::Filter);
    auto values = randomArray(5, 7, 12);
    // Filled in place: the layer must go on using this same array when it runs forward.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 7; ++j)
            filter->m_data[i][j] = values->m_data[i][j];
    writeArray(dir.str() + "/img.txt", *image);
    writeArray(dir.str() + "/filt.txt", *values);
    const char* script =
        "import sys, numpy\n"
        "from scipy.signal import correlate2d\n"
        "img = numpy.loadtxt(sys.argv[1]); filt = numpy.loadtxt(sys.argv[2])\n"
        "numpy.savetxt(sys.argv[3], correlate2d(img, filt, mode='same', boundary='fill'), fmt='%.17g')\n";
    // With -c, sys.argv[0] is "-c" itself, so the paths start at 1: image, filter, result. The
    // 'same' mode keeps the image's size and 'fill' counts points beyond the edge as zero, which
    // the layer has to match at its borders.
    int status = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c", script, dir.str() + "/img.txt",
                                        dir.str() + "/filt.txt", dir.str() + "/ref.txt"},
                                       &status);
    ASSERT_EQ(status, 0) << out;
    std::ifstream in(dir.str() + "/ref.txt");
    std::vector<double> reference;
    for (double v; in >> v;)
        reference.push_back(v);
    ASSERT_EQ(reference.size(), size_t(37 * 23));
    // The counts go up and down, and include 0, to show that the result depends neither on the row
    // split nor on workers left from an earlier run.
    for (int threads : {2, 3, 12, 0, 1}) {
        auto result = layer.forward_threaded(image, threads);
        ASSERT_TRUE(result);
        for (int i = 0; i < 37; ++i)
            for (int j = 0; j < 23; ++j)
                ASSERT_NEAR(result->m_data[i][j], reference[size_t(i * 23 + j)], 1e-12) << threads << " " << i << "," << j;
    }
    // The last run asked for one thread, yet the twelve workers of the largest run are still held.
    EXPECT_EQ(layer.m_workers.size(), 12u);
}

TEST(Conv2D, RowsSizesAndEmptyImages)
{
    Conv2D_Centered layer(1, 1);
    auto image = randomArray(10, 4, 5);
    ASSERT_TRUE(layer.forward_threaded(image, 3));
    std::vector<std::pair<int, int>> rows;
    for (size_t w = 0; w < 3; ++w)
        rows.emplace_back(layer.m_workers[w]->m_first, layer.m_workers[w]->m_last);
    // Both ends are inclusive. Ten rows over three workers are shared out in blocks of 4, ten
    // thirds rounded up, and the last worker takes the 2 that remain.
    EXPECT_EQ(rows, (std::vector<std::pair<int, int>>{{0, 3}, {4, 7}, {8, 9}}));

    auto old = layer.array_imageSize(NeuralNet::CrossCorr);
    ASSERT_TRUE(layer.forward_threaded(randomArray(6, 5, 6), 2));
    // An image of another size must bring new arrays rather than reuse the 10 × 4 ones.
    EXPECT_NE(layer.array_imageSize(NeuralNet::CrossCorr), old);
    EXPECT_EQ(layer.array_imageSize(NeuralNet::CrossCorr)->m_length1, 6);
    EXPECT_EQ(layer.array_imageSize(NeuralNet::Input)->m_length2, 5);

    // A null image also withdraws the readiness gained by the earlier runs.
    EXPECT_FALSE(layer.prepArrays(nullptr));
    EXPECT_FALSE(layer.m_ready);
    EXPECT_EQ(layer.forward_threaded(nullptr, 4), nullptr);

    ImageNeuralNetwork network;
    EXPECT_FALSE(network.prepArrays(nullptr));
    ASSERT_TRUE(network.prepArrays(image));
    EXPECT_TRUE(network.m_ready);
    EXPECT_EQ(network.m_imageArrays[NeuralNet::Input]->m_data[9][3], image->m_data[9][3]);
    // The extra array has the size of the current image; preparing for a 3 × 3 one must drop it,
    // so that no array of the old size stays in the map.
    network.m_imageArrays["Other"] = Array_Double_2D::instance(10, 4);
    ASSERT_TRUE(network.prepArrays(randomArray(3, 3, 7)));
    EXPECT_EQ(network.m_imageArrays.count("Other"), 0u);
}

TEST(Conv2D, TimingRunPrintsEveryThreadCount)
{
    // Constructing the object is the whole run. The captured text is printed again so that the
    // timings still show in the test's output.
    const auto out = capture([] { Conv2D_Centered_Test test; });
    std::cout << out.out;
    // The text before the number keeps "2 threads" from matching inside "12 threads".
    for (const char* n : {"2", "3", "4", "6", "12"})
        EXPECT_NE(out.out.find(std::string("Conv2D_Centered_Test::Conv2D_Centered_Test() ") + n + " threads"),
                  std::string::npos)
            << n;
}
