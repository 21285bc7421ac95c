#include "VNS/Tools_VNS.h"

#include "Shared/Array_Float_1D.h"
#include "Shared/Errors.h"
#include "Shared/ModelGrid.h"
#include "Shared/Partial3D_Float.h"
#include "VNS/TomoVNS.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <vector>

namespace Velmora {

namespace {

const char* const kSource = "VNS/tools_vns";

// A list of exactly n entries (the list type otherwise keeps at least ten).
std::shared_ptr<Array_Float_1D> exactList(uint64_t n)
{
    auto list = Array_Float_1D::instance(n);
    list->confirm_length(n);
    return list;
}

} // namespace

void Tools_VNS::depth_flat(const std::shared_ptr<Array_Float_1D>& depths, double ratio, double totalDepth)
{
    if (!depths || depths->length() < 3)
        return;
    const double r = std::max(ratio, 1.0);
    const double D = std::max(totalDepth, 10.0);
    const auto n = static_cast<int64_t>(depths->length());
    const double g = (r - 1) / static_cast<double>(n - 2);
    double S = 0;
    for (int64_t i = 0; i <= n - 2; ++i)
        S += 1 + static_cast<double>(i) * g;
    const double d0 = D / S;
    depths->m_data[0] = 0;
    for (int64_t i = 0; i <= n - 2; ++i)
        depths->m_data[i + 1] =
            static_cast<float>(static_cast<double>(depths->m_data[i]) + (d0 + static_cast<double>(i) * g * d0));
}

std::shared_ptr<Array_Float_1D> Tools_VNS::depth_linear(double binSizeVertTop, double binSizeVertBottom,
                                                        double maxDepth)
{
    const double top = std::max(binSizeVertTop, 1.0);
    const double bottom = std::max(binSizeVertBottom, top);
    const double deepest = std::max(maxDepth, 4 * bottom);
    const int64_t maxNodes = static_cast<int64_t>(deepest / top) + 2;
    std::cout << "Tools_VNS::depth_linear " << " binSizeVertTop " << top << " binSizeVertBottom " << bottom
              << " maxDepth " << deepest << " maxNodes " << maxNodes << std::endl;

    double step = 0;
    int64_t count = 10;
    for (;;) {
        float t = 0;
        int64_t passed = 0;
        double spacing = 0;
        for (int64_t i = 1; i <= maxNodes - 1; ++i) {
            spacing = top + static_cast<double>(i - 1) * step;
            t = static_cast<float>(static_cast<double>(t) + spacing);
            if (t > deepest) {
                passed = i;
                break;
            }
        }
        if (passed == 0)
            break;
        count = passed;
        if (spacing >= bottom)
            break;
        step += 0.05;
    }
    auto list = exactList(static_cast<uint64_t>(count + 1));
    list->m_data[0] = 0;
    for (int64_t i = 1; i <= count; ++i)
        list->m_data[i] = static_cast<float>(static_cast<double>(list->m_data[i - 1]) + top +
                                             static_cast<double>(i - 1) * step);
    return list;
}

std::shared_ptr<Array_Float_1D> Tools_VNS::depth_blocks(double binSize1, double depth1, double binSize2,
                                                        double depth2, double binSize3, double depth3)
{
    const double sizes[3] = {binSize1, binSize2, binSize3};
    const double blockDepths[3] = {depth1, depth2, depth3};
    double spacing[3];
    int64_t steps[3];
    int64_t total = 0;
    for (int k = 0; k < 3; ++k) {
        spacing[k] = std::clamp(sizes[k], 1.0, 500.0);
        const double depth = std::min(5000.0, std::max(blockDepths[k], 1.01 * spacing[k]));
        steps[k] = static_cast<int64_t>(depth / spacing[k]);
        total += steps[k];
    }
    auto list = exactList(static_cast<uint64_t>(total + 1));
    int64_t at = 0;
    list->m_data[0] = 0;
    for (int k = 0; k < 3; ++k)
        for (int64_t s = 0; s < steps[k]; ++s, ++at)
            list->m_data[at + 1] = static_cast<float>(static_cast<double>(list->m_data[at]) + spacing[k]);
    return list;
}

std::shared_ptr<Array_Float_1D> Tools_VNS::vel_initial(double velocityTop, double velocityBottom,
                                                       const std::shared_ptr<Array_Float_1D>& depths)
{
    if (!depths) {
        Errors::handle("depth is null", __LINE__, kSource);
        return exactList(5);
    }
    if (depths->length() < 2) {
        Errors::handle("depth is invalid", __LINE__, kSource);
        return exactList(5);
    }
    const double vTop = std::clamp(velocityTop, 100.0, 30000.0);
    const double vBottom = std::min(50000.0, std::max(velocityBottom, 1.2 * vTop));
    const uint64_t n = depths->length();
    const double zmax = depths->m_data[n - 1];
    auto list = exactList(n);
    for (uint64_t i = 0; i < n; ++i)
        list->m_data[i] = static_cast<float>(vTop + (vBottom - vTop) * depths->m_data[i] / zmax);
    return list;
}

void Tools_VNS::vertical_time(TomoVNS* model)
{
    std::cout << "Tools_VNS::TomoVNS enter vns " << static_cast<const void*>(model) << std::endl;
    if (!model)
        return;
    const auto velocity = model->threeD_Get("Velocity");
    const auto time = model->threeD_Get("VerticalTime");
    const auto nodeZ = model->threeD_Get("NodeZ");
    const int32_t nz = model->m_nodeCountZ;
    bool first = true;
    for (int32_t ix = 0; ix < velocity->m_length1; ++ix)
        for (int32_t iy = 0; iy < velocity->m_length2; ++iy) {
            const float* v = velocity->m_pData[ix][iy];
            if (!v)
                continue;
            // Arrays of other sizes than the velocity's are reported by checkAllData; skip here.
            if (ix >= time->m_length1 || iy >= time->m_length2 || ix >= nodeZ->m_length1 || iy >= nodeZ->m_length2)
                continue;
            float* t = time->m_pData[ix][iy];
            const float* z = nodeZ->m_pData[ix][iy];
            if (!t || !z)
                continue;
            const int32_t levels = std::min({nz, velocity->m_length3, time->m_length3, nodeZ->m_length3});
            t[0] = 0;
            for (int32_t k = 1; k < levels; ++k) {
                const float dz = std::fabs(z[k] - z[k - 1]);
                const double mean = (static_cast<double>(v[k - 1]) + v[k]) * 0.5;
                t[k] = static_cast<float>(t[k - 1] + 1000.0 * dz / mean);
                if (first && k == 1)
                    std::cout << " iz " << k << " dz " << dz << " v " << mean << " t " << t[k] << std::endl;
            }
            first = false;
        }
}

} // namespace Velmora
