#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Velmora {

class Array_Float_1D;

// One extremum found by a search: fractional sample index, value there and slope per sample.
class AI_Extrema {
public:
    AI_Extrema() = default;
    AI_Extrema(float index, float value, float derivative)
        : Index(index), Value(value), Derivative(derivative)
    {
    }

    float Index = 0;
    float Value = 0;
    float Derivative = 0;
};

// Evaluates a regularly sampled series (sample k at x0 + k * dx) at any x. The interpolator
// keeps its own copy of the samples, so the source array may change afterwards.
class ArrayInterpolator1D {
public:
    ArrayInterpolator1D();

    ArrayInterpolator1D(const ArrayInterpolator1D&) = delete;
    ArrayInterpolator1D& operator=(const ArrayInterpolator1D&) = delete;

    virtual void prepareCoefficients() = 0;
    virtual ~ArrayInterpolator1D();
    virtual float interpolate(float x) = 0;
    virtual void computeExtrema(bool flag) = 0;
    virtual void computeMinima(bool flag) = 0;

    void prepareInput(const std::shared_ptr<Array_Float_1D>& array, float x0, float dx);
    // Fills output sample k with the value at x0 + k * dx (0 everywhere when unprepared).
    void interpolate(const std::shared_ptr<Array_Float_1D>& output, float x0, float dx);
    void divide(float divisor);
    void setInput(float value);

    float* m_input = nullptr;
    float m_inputMax = 0;
    float m_inputMin = 0;
    float m_inputAbsMax = 0;
    float m_inputRange = 0;
    bool m_prepared = false;
    int32_t m_length = 0;
    float m_x0 = 0;
    float m_dx = 1;
    float m_dxInverse = 1;
    float m_indexLimit = 0;
    std::vector<float> m_minimumIndices;
    std::vector<std::shared_ptr<AI_Extrema>> m_minima;
    std::vector<std::shared_ptr<AI_Extrema>> m_maxima;

protected:
    // Sample-index position of x; NaN when x or the axis is not a number.
    float position(float x) const { return (x - m_x0) * m_dxInverse; }
    // Reports a value that is not finite, once per preparation so that a damaged series
    // cannot use up the process's reports.
    void checkValue(float value, int32_t line);

    bool m_valueReported = false;
};

// Straight lines between samples; the last interval is flat at the second-to-last sample.
class LinearArrayInterpolator1D : public ArrayInterpolator1D {
public:
    LinearArrayInterpolator1D();
    ~LinearArrayInterpolator1D() override;

    using ArrayInterpolator1D::interpolate;

    void prepareCoefficients() override;
    float interpolate(float x) override;
    void computeExtrema(bool flag) override;
    void computeMinima(bool flag) override;
};

// A cubic per interval through the four nearest samples; the first and last intervals are
// linear and the value is 0 outside (0, n - 1).
class CubicArrayInterpolator1D : public ArrayInterpolator1D {
public:
    CubicArrayInterpolator1D();
    ~CubicArrayInterpolator1D() override;

    static std::shared_ptr<CubicArrayInterpolator1D> instance();

    using ArrayInterpolator1D::interpolate;

    void prepareCoefficients() override;
    float interpolate(float x) override;
    void computeExtrema(bool verbose) override;
    void computeMinima(bool flag) override;

    float derivative_1(float x);
    float derivative_2(float x);
    void free();
    std::vector<float> computeMinima_V2(bool flag);

    static void testExtrema(int32_t n);

    int32_t m_coefficientCount = 0;
    float* m_a = nullptr;
    float* m_b = nullptr;
    float* m_c = nullptr;
    float* m_d = nullptr;

private:
    bool beginMinima();
};

} // namespace Velmora
