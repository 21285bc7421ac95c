#pragma once

#include "Gather/GaussianMixture.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Velmora {

class Array_Float_1D;
class Buffer;

// The probabilistic pick of one trace: an ordered list of Gaussian components. It travels
// inside the trace record so that such picks survive storage.
class GaussianMixtureList {
public:
    GaussianMixtureList();
    explicit GaussianMixtureList(const std::shared_ptr<Buffer>& buffer);

    void serialize(const std::shared_ptr<Buffer>& buffer);

    // Appends a component; a weight below 1e-7 is raised to 1e-7.
    void add(float mean, float sigma, float weight, float fourth);
    // The component at index, or null (reported) outside the list.
    std::shared_ptr<GaussianMixture> mixture(int32_t index);
    int32_t count() const { return static_cast<int32_t>(m_list.size()); }

    // Weighted chance that the arrival lies in the window of the given width centred on time.
    float probability(float time, float width);
    // out[i] = probability(start + i * step, step).
    void calculate_probability_distribution(const std::shared_ptr<Array_Float_1D>& out, float start, float step);
    void copy_from_other_list(const std::shared_ptr<GaussianMixtureList>& other);
    void sort_descend();
    void print();

    // While one lives on a thread, the lists read there give each kind of report at most once
    // in all (one gather read), or none at all when silent (copies of lists already read).
    // Without one, each list reports at most once per kind.
    class ReportScope {
    public:
        explicit ReportScope(bool silent = false);
        ~ReportScope();
        ReportScope(const ReportScope&) = delete;
        ReportScope& operator=(const ReportScope&) = delete;

    private:
        bool m_outer = false;
        bool m_wasSilent = false;
    };

    static constexpr int32_t Version = 1000;
    static constexpr float MinimumWeight = 1e-7f;

    std::vector<std::shared_ptr<GaussianMixture>> m_list;

private:
    // Reports a component without a usable sigma, once per list (or per scope).
    void reportBadSigma(int32_t line);
    // Reports a component record of another version, once per list (or per scope).
    void reportBadVersion(int32_t line);

    bool m_badSigmaReported = false;
    bool m_badVersionReported = false;
};

// Heavier components first. Both components present with numeric weights: a before b when its
// weight is larger; a missing component or a NaN weight sorts after every other one, so that
// the order stays a strict weak order.
bool sortProbabilityPick_descend(const std::shared_ptr<GaussianMixture>& a, const std::shared_ptr<GaussianMixture>& b);

} // namespace Velmora
