#include "AANS/Tools_AANS.h"

#include "AANS/AANS_Model.h"
#include "AANS/AANS_SmoothHorz_Thread.h"
#include "AANS/AANS_SmoothVert_Thread.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/Errors.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Geometry/Polygon.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iostream>
#include <vector>

namespace Velmora {

namespace {

const char* const kSource = "AANS/tools_aans";

std::shared_ptr<Array_Bool_2D> coverageOf(AANS_Model* model)
{
    return model->m_modelGrid->arrayBool2D_get("RayPath_Coverage", false);
}

// Covered columns an array lacks are skipped; the operation says so once.
void reportMissing(int64_t missing, const std::string& name)
{
    if (missing > 0)
        Errors::handle("missing columns in " + name + ": " + std::to_string(missing), __LINE__, kSource);
}

bool polygonSkips(AANS_Model* model, bool insideOnly, const std::shared_ptr<Polygon>& polygon, int32_t i, int32_t j)
{
    if (!insideOnly || !polygon)
        return false;
    return !polygon->contains(model->m_modelGrid->nodeX(i, j), model->m_modelGrid->nodeY(i, j));
}

} // namespace

Tools_AANS::Tools_AANS() = default;

// ---- update and layer edits -----------------------------------------------------------------------

void Tools_AANS::update_slowness(AANS_Model* model, double percent, bool apply)
{
    if (!model)
        return;
    double g = 1 + percent / 100;
    double h = 1 / g;
    if (percent < 5) {
        g = 1.05;
        h = 0.952381;
    } else if (percent > 100) {
        g = 2;
        h = 0.5;
    }
    auto weight = model->threeD_Get("Weight");
    auto change = model->threeD_Get("Change");
    auto error = model->threeD_Get("Error");
    auto slowness = model->threeD_Get("Slowness");
    const auto mask = coverageOf(model);
    const int32_t nx = std::min({weight->m_length1, change->m_length1, error->m_length1, slowness->m_length1});
    const int32_t ny = std::min({weight->m_length2, change->m_length2, error->m_length2, slowness->m_length2});
    const int32_t nz = std::min({weight->m_length3, change->m_length3, error->m_length3, slowness->m_length3});
    int64_t missing = 0;
    for (int32_t i = 0; i < nx; ++i)
        for (int32_t j = 0; j < ny; ++j) {
            if (!mask->get(i, j))
                continue;
            float* W = weight->m_pData[i][j];
            float* C = change->m_pData[i][j];
            float* E = error->m_pData[i][j];
            float* S = slowness->m_pData[i][j];
            if (!W || !C || !E || !S) {
                ++missing;
                continue;
            }
            for (int32_t k = 0; k < nz; ++k) {
                if (!(W[k] >= 0.01f)) {
                    C[k] = 0.0001f;
                    E[k] = 0;
                    continue;
                }
                E[k] = E[k] / W[k];
                double r = static_cast<double>(C[k]) / W[k];
                if (r < h)
                    r = h;
                if (r > g)
                    r = g;
                if (apply) {
                    const double s = S[k];
                    const double updated = s / r;
                    C[k] = static_cast<float>(1000 / updated - 1000 / s);
                    S[k] = static_cast<float>(updated);
                } else {
                    C[k] = 0;
                }
            }
        }
    reportMissing(missing, "Slowness");
}

void Tools_AANS::update_forceIncrease(AANS_Model* model, float factor, int32_t firstLayer)
{
    if (!model)
        return;
    factor = std::max(factor, 1.0f);
    if (firstLayer <= 0)
        firstLayer = 1;
    auto slowness = model->threeD_Get("Slowness");
    const auto mask = coverageOf(model);
    const int32_t nz = std::min(model->m_nodeCountZ, slowness->m_length3);
    int64_t funky = 0;
    for (int32_t i = 0; i < std::min(slowness->m_length1, mask->m_length1); ++i)
        for (int32_t j = 0; j < std::min(slowness->m_length2, mask->m_length2); ++j) {
            float* s = slowness->m_pData[i][j];
            if (!mask->get(i, j) || !s || nz < 1)
                continue;
            if (!std::isfinite(s[0])) {
                s[0] = 0.5f;
                ++funky;
            }
            for (int32_t k = firstLayer; k < nz; ++k) {
                const float v = 1000.0f / s[k];
                float u = 1000.0f / s[k - 1] * factor;
                if (std::isfinite(v))
                    u = std::max(u, v);
                else
                    ++funky;
                s[k] = 1000.0f / u;
            }
        }
    if (funky != 0)
        std::cout << "Tools_aans::update_forceIncrease numFunky " << funky << std::endl;
}

void Tools_AANS::update_SetLayerVel(AANS_Model* model, int32_t first, double velocityFirst, int32_t last,
                                    double velocityLast)
{
    if (!model)
        return;
    first = std::max(first, 0);
    last = std::min(last, model->m_nodeCountZ - 1);
    if (first <= last && velocityFirst > 0 && velocityLast > 0) {
        const float t = static_cast<float>(1000 / velocityFirst);
        float step = 0;
        float base = t;
        if (first < last) {
            step = (static_cast<float>(1000 / velocityLast) - t) / static_cast<float>(last - first);
            base = t - first * step;
        }
        auto slowness = model->threeD_Get("Slowness");
        for (int32_t i = 0; i < slowness->m_length1; ++i)
            for (int32_t j = 0; j < slowness->m_length2; ++j)
                if (float* s = slowness->m_pData[i][j])
                    for (int32_t k = first; k <= std::min(last, slowness->m_length3 - 1); ++k)
                        s[k] = k * step + base;
    }
    model->threeD_save();
}

void Tools_AANS::update_SetLayer(AANS_Model* model, bool insideOnly, const std::shared_ptr<Polygon>& polygon,
                                 const std::string& name, int32_t first, double valueFirst, int32_t last,
                                 double valueLast)
{
    if (!model)
        return;
    std::string target = name;
    if (name == "Velocity") {
        target = "Slowness";
        valueFirst = 1000 / valueFirst;
        valueLast = 1000 / valueLast;
    }
    first = std::max(first, 0);
    last = std::min(last, model->m_nodeCountZ - 1);
    float step = 0;
    float base = static_cast<float>((valueFirst + valueLast) / 2);
    if (first < last) {
        step = static_cast<float>(valueLast - valueFirst) / static_cast<float>(last - first);
        base = static_cast<float>(valueFirst) - first * step;
    }
    auto array = model->threeD_Get(target);
    for (int32_t i = 0; i < std::min(array->m_length1, model->m_modelGrid->m_nodeCountX); ++i)
        for (int32_t j = 0; j < std::min(array->m_length2, model->m_modelGrid->m_nodeCountY); ++j) {
            if (polygonSkips(model, insideOnly, polygon, i, j))
                continue;
            float* c = array->m_pData[i][j];
            if (!c || last < first)
                continue;
            for (int32_t k = first; k <= std::min(last, array->m_length3 - 1); ++k)
                c[k] = k * step + base;
        }
    model->threeD_save();
}

void Tools_AANS::update_derivatives(AANS_Model* model, bool flag)
{
    if (!model)
        return;
    const char* names[4] = {"Prior_Minus0", "Prior_Minus1", "Prior_Minus2", "Prior_Minus3"};
    for (int n = 2; n >= 0; --n)
        if (model->decimated_exists(5, names[n]))
            model->decimated_get(5, names[n + 1])->copy_sparse(model->decimated_get(5, names[n]));
    model->decimated_get(5, "Prior_Minus0", "Slowness");
    if (flag && model->decimated_exists(5, "Prior_Minus3"))
        for (const char* name : names)
            model->decimated_get(5, name);
}

void Tools_AANS::checkCoverageArrayConsistency(AANS_Model* model)
{
    if (!model)
        return;
    const auto mask = coverageOf(model);
    for (const auto& name : model->threeD_List()) {
        if (name == "Velocity")
            continue;
        auto array = model->threeD_Get(name);
        bool bad = false;
        for (int32_t i = 0; i < array->m_length1 && !bad; ++i)
            for (int32_t j = 0; j < array->m_length2 && !bad; ++j) {
                const bool held = array->m_pData[i][j] != nullptr;
                const bool covered = i < mask->m_length1 && j < mask->m_length2 && mask->get(i, j);
                bad = held != covered;
            }
        for (int32_t i = 0; i < mask->m_length1 && !bad; ++i)
            for (int32_t j = 0; j < mask->m_length2 && !bad; ++j)
                bad = mask->get(i, j) && (i >= array->m_length1 || j >= array->m_length2);
        if (bad)
            std::cout << "Tools_VNS::checkCoverageArrayConsistency ERROR " << name << std::endl;
    }
}

void Tools_AANS::checkElevations(AANS_Model* model)
{
    if (!model)
        return;
    const auto mask = coverageOf(model);
    const auto elevation = model->grid_get("Elevation");
    double minElevation = 100000;
    double maxElevation = -100000;
    int64_t minUpper = 100000000;
    int64_t maxUpper = -100000000;
    for (int32_t i = 0; i < std::min(mask->m_length1, elevation->m_length1); ++i)
        for (int32_t j = 0; j < std::min(mask->m_length2, elevation->m_length2); ++j) {
            if (!mask->get(i, j))
                continue;
            const double e = elevation->m_data[i][j];
            minElevation = std::min(minElevation, e);
            maxElevation = std::max(maxElevation, e);
            if (model->m_nodeSpacingZ > 0) {
                const double x = (model->m_maximumZ - e) / model->m_nodeSpacingZ;
                const int64_t upper = std::isfinite(x) ? static_cast<int64_t>(std::clamp(x, -1e15, 1e15)) : 0;
                minUpper = std::min(minUpper, upper);
                maxUpper = std::max(maxUpper, upper);
            }
        }
    std::cout << "Tools_AANS::checkElevations " << "   minUpperIndex   " << minUpper << "   maxUpperIndex   " << maxUpper
              << "   min elevation   " << minElevation << "   max elevation   " << maxElevation << "   max model Z   "
              << model->m_maximumZ << "   min model Z   "
              << model->m_maximumZ - (model->m_nodeCountZ - 1) * model->m_nodeSpacingZ << std::endl;
}

// ---- smoothing ------------------------------------------------------------------------------------

void Tools_AANS::smoothHorz(AANS_Model* model, int32_t maximumRadius, int32_t minimumRadius, const std::string& name,
                            const std::string* weightName)
{
    if (!model)
        return;
    model->threeD_Get("SmoothRadius")->clear(0.0f);
    auto array = model->threeD_Get(name);
    std::shared_ptr<Partial3D_Float> weight = weightName ? model->threeD_Get(*weightName) : nullptr;
    std::atomic<int64_t> missing{0};
    std::vector<std::unique_ptr<AANS_SmoothHorz_Thread>> workers;
    const int32_t nz = model->m_nodeCountZ;
    for (int32_t k = 0; k < nz; ++k) {
        workers.push_back(std::make_unique<AANS_SmoothHorz_Thread>(k, model, name, maximumRadius, minimumRadius));
        workers.back()->m_missing = &missing;
        if (weight) {
            workers.back()->m_weight = weight->m_pData;
            workers.back()->m_weightLength3 = weight->m_length3;
        }
    }
    BoundedRunner::run(nz, [&](int32_t k) {
        if (weight)
            workers[k]->run_weight();
        else
            workers[k]->run();
    });
    reportMissing(missing.load(), name);
}

void Tools_AANS::update_smooth_horz(AANS_Model* model, int32_t maximumRadius, int32_t minimumRadius,
                                    const std::string& name)
{
    smoothHorz(model, maximumRadius, minimumRadius, name, nullptr);
}

void Tools_AANS::update_smooth_horz(AANS_Model* model, int32_t maximumRadius, int32_t minimumRadius,
                                    const std::string& name, const std::string& weightName)
{
    smoothHorz(model, maximumRadius, minimumRadius, name, &weightName);
}

void Tools_AANS::update_smooth_horz(AANS_Model* model, int32_t radius, const std::string& name)
{
    smoothHorz(model, radius, radius, name, nullptr);
}

void Tools_AANS::smoothVert(AANS_Model* model, const std::string& name, const std::string* weightName,
                            int32_t verticalHalfWindow, int32_t horizontalRadius, float verticalWeight)
{
    if (!model)
        return;
    checkCoverageArrayConsistency(model);
    if (weightName)
        checkCoverageArrayConsistency(model);
    auto array = model->threeD_Get(name);
    auto copy = array->clone();
    std::shared_ptr<Partial3D_Float> weight = weightName ? model->threeD_Get(*weightName) : nullptr;
    std::atomic<int64_t> missing{0};
    const int32_t nz = std::min(model->m_nodeCountZ, array->m_length3);
    std::vector<std::unique_ptr<AANS_SmoothVert_Thread>> workers;
    for (int32_t k = 0; k < nz; ++k) {
        auto w = std::make_unique<AANS_SmoothVert_Thread>(k, model, name, verticalHalfWindow, horizontalRadius,
                                                          verticalWeight);
        w->m_source = copy->m_pData;
        w->m_target = array->m_pData;
        w->m_weight = weight ? weight->m_pData : nullptr;
        w->m_nx = std::min(array->m_length1, model->m_modelGrid->m_nodeCountX);
        w->m_ny = std::min(array->m_length2, model->m_modelGrid->m_nodeCountY);
        w->m_nz = weight ? std::min(nz, weight->m_length3) : nz;
        w->m_missing = &missing;
        workers.push_back(std::move(w));
    }
    BoundedRunner::run(nz, [&](int32_t k) {
        if (weight)
            workers[k]->run_weight();
        else
            workers[k]->run();
    });
    reportMissing(missing.load(), name);
}

void Tools_AANS::update_SmoothV(AANS_Model* model, const std::string& name, int32_t verticalHalfWindow,
                                int32_t horizontalRadius, float verticalWeight)
{
    smoothVert(model, name, nullptr, verticalHalfWindow, horizontalRadius, verticalWeight);
}

void Tools_AANS::update_SmoothV_Weight(AANS_Model* model, const std::string& name, const std::string& weightName,
                                       int32_t verticalHalfWindow, float verticalWeight)
{
    smoothVert(model, name, &weightName, verticalHalfWindow, 1, verticalWeight);
}

void Tools_AANS::update_SmoothH(AANS_Model* model, bool insideOnly, const std::shared_ptr<Polygon>& polygon,
                                const std::string& name, int32_t first, int32_t radiusFirst, int32_t last,
                                int32_t radiusLast)
{
    if (!model)
        return;
    auto array = model->threeD_Get(name == "Velocity" ? "Slowness" : name);
    checkCoverageArrayConsistency(model);
    const auto mask = coverageOf(model);
    first = std::max(first, 0);
    last = std::min(last, model->m_nodeCountZ - 1);
    float f = 0;
    float b = (radiusFirst + radiusLast) / 2.0f;
    if (first < last) {
        f = static_cast<float>(radiusLast - radiusFirst) / static_cast<float>(last - first);
        b = radiusFirst - first * f;
    }
    const int32_t nx = std::min({array->m_length1, mask->m_length1, model->m_modelGrid->m_nodeCountX});
    const int32_t ny = std::min({array->m_length2, mask->m_length2, model->m_modelGrid->m_nodeCountY});
    auto layer = Array_Float_2D::instance(std::max(nx, 1), std::max(ny, 1));
    const auto usable = [&](int32_t i, int32_t j) { return mask->get(i, j) && array->m_pData[i][j] != nullptr; };
    for (int32_t k = first; k <= std::min(last, array->m_length3 - 1); ++k) {
        const int32_t t = static_cast<int32_t>(k * f + b + 0.5f);
        if (t <= 0)
            continue;
        for (int32_t i = 0; i < nx; ++i)
            for (int32_t j = 0; j < ny; ++j)
                layer->m_data[i][j] = usable(i, j) ? array->m_pData[i][j][k] : 0.0f;
        for (int32_t i = 0; i < nx; ++i)
            for (int32_t j = 0; j < ny; ++j) {
                if (polygonSkips(model, insideOnly, polygon, i, j) || !usable(i, j))
                    continue;
                double sum = 0;
                double sumW = 0;
                for (int32_t ii = std::max(i - t, 0); ii <= std::min(i + t, nx - 1); ++ii)
                    for (int32_t jj = std::max(j - t, 0); jj <= std::min(j + t, ny - 1); ++jj) {
                        if (!usable(ii, jj))
                            continue;
                        const double w = 1.0 / (std::abs(i - ii) + std::abs(j - jj) + 1);
                        sum += w * layer->m_data[ii][jj];
                        sumW += w;
                    }
                array->m_pData[i][j][k] = static_cast<float>(sum / (sumW + 1e-12));
            }
    }
    model->threeD_save();
}

void Tools_AANS::update_SmoothV(AANS_Model* model, bool insideOnly, const std::shared_ptr<Polygon>& polygon,
                                const std::string& name, int32_t first, int32_t last, int32_t verticalHalfWindow,
                                float verticalWeight)
{
    if (!model)
        return;
    checkCoverageArrayConsistency(model);
    auto array = model->threeD_Get(name == "Velocity" ? "Slowness" : name);
    const auto mask = coverageOf(model);
    const double h = std::clamp(static_cast<double>(verticalWeight), 0.05, 20.0);
    const int32_t a = std::max(0, verticalHalfWindow);
    const int32_t nz = std::min(model->m_nodeCountZ, array->m_length3);
    std::vector<float> column(static_cast<size_t>(std::max(nz, 0)));
    for (int32_t i = 0; i < std::min(array->m_length1, mask->m_length1); ++i)
        for (int32_t j = 0; j < std::min(array->m_length2, mask->m_length2); ++j) {
            float* c = array->m_pData[i][j];
            if (!c || !mask->get(i, j) || polygonSkips(model, insideOnly, polygon, i, j))
                continue;
            std::copy(c, c + nz, column.begin());
            for (int32_t k = std::max(first, 0); k <= std::min(last, nz - 1); ++k) {
                double sum = 0;
                double sumW = 0;
                for (int32_t g = std::max(k - a, 0); g <= std::min(k + a, nz - 1); ++g) {
                    const double w = h / (std::abs(g - k) + h);
                    sum += w * column[g];
                    sumW += w;
                }
                c[k] = static_cast<float>(sum / (sumW + 1e-10));
            }
        }
    model->threeD_save();
}

} // namespace Velmora
