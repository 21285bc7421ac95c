#pragma once

// Signals and references the transform, filter and solver tests share: arrays of given values,
// seeded random samples, autocorrelation lags and a dense Toeplitz solve to check fast solvers by.

#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"

#include <Eigen/Dense>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace QuandorTest {

// An array holding exactly these values.
inline std::shared_ptr<Velmora::Array_Float_1D> floats(const std::vector<float>& values)
{
    auto a = Velmora::Array_Float_1D::instance(values.size());
    a->insertArray(values.size(), values.data(), true);
    return a;
}

// An array of exactly these values (the plain constructor gives at least two).
inline std::shared_ptr<Velmora::Array_Double_1D> doubles(const std::vector<double>& v)
{
    auto a = Velmora::Array_Double_1D::instance(v.size());
    a->confirm_length(v.size());
    std::copy(v.begin(), v.end(), a->m_data);
    return a;
}

inline std::vector<float> values(const std::shared_ptr<Velmora::Array_Float_1D>& a)
{
    return std::vector<float>(a->m_data, a->m_data + a->m_length);
}

inline std::vector<double> values(const std::shared_ptr<Velmora::Array_Double_1D>& a)
{
    return std::vector<double>(a->m_data, a->m_data + a->m_length);
}

// n samples drawn evenly from [-1, 1), the same for the same seed.
inline std::vector<float> randomValues(size_t n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (auto& x : v)
        x = u(gen);
    return v;
}

// Unnormalised autocorrelation lag k of x, 0 from lag n on.
template <class T> double lag(const std::vector<T>& x, size_t k)
{
    double sum = 0;
    for (size_t t = k; t < x.size(); ++t)
        sum += static_cast<double>(x[t]) * x[t - k];
    return sum;
}

// Dense solve of sum_j R[|i - j|] f[j] = g[i].
inline Eigen::VectorXd denseToeplitzSolve(const std::vector<double>& row, const std::vector<double>& rhs)
{
    const int L = static_cast<int>(row.size());
    Eigen::MatrixXd T(L, L);
    Eigen::VectorXd g(L);
    for (int i = 0; i < L; ++i) {
        g(i) = rhs[static_cast<size_t>(i)];
        for (int j = 0; j < L; ++j)
            T(i, j) = row[static_cast<size_t>(std::abs(i - j))];
    }
    return T.fullPivLu().solve(g);
}

} // namespace QuandorTest
