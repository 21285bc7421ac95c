/*
 * Fills a new table with uniform random values on each draw; process-wide atomics can replace the
 * system's source by a fixed seed.
 */
#include "Stream/StreamRandomTable.h"

#include "Shared/Arrays/Array_Double_1D.h"

#include <atomic>
#include <random>

namespace Velmora {

namespace {

std::atomic<bool> g_seeded{false};
std::atomic<uint32_t> g_seed{0};

} // namespace

std::shared_ptr<Array_Double_1D> StreamRandomTable::draw()
{
    uint32_t seed = 0;
    if (g_seeded) {
        seed = g_seed;
    } else {
        std::random_device source("default");
        seed = source();
    }
    std::mt19937 engine(seed);
    auto table = Array_Double_1D::instance(Size);
    double* values = table->m_data;
    for (uint64_t i = 0; i < Size; ++i)
        values[i] = 2.0 * std::generate_canonical<double, 53>(engine) - 1.0;
    return table;
}

void StreamRandomTable::setTestSeed(std::optional<uint32_t> seed)
{
    // The seed is stored before the flag, so a draw that sees the flag newly set finds its seed.
    g_seed = seed.value_or(0);
    g_seeded = seed.has_value();
}

} // namespace Velmora
