// A temperature curve of one ink colour: drive voltage or ink viscosity over
// temperature, at most 64 points kept in ascending temperature.
#pragma once

#include <array>

namespace corvale {

class CHeadCurve {
public:
    static constexpr int kMaxPoints = 64;

    virtual ~CHeadCurve() = default;

    // False, and no change, when the curve is full. A point goes after every
    // point of the same or a lower temperature.
    bool Insert(double temperature, double value);
    // The straight line between the neighbouring points; the first or last
    // value beyond the ends. Only for a curve with points.
    double Evaluate(double temperature) const;
    // Enough points for the active build to draw, save or take over.
    bool IsValid() const;
    bool GetPoint(int i, double* temperature, double* value) const;
    int Count() const { return m_nCount; }

private:
    int m_nCount = 0;
    std::array<double, kMaxPoints> m_dValues{};
    std::array<double, kMaxPoints> m_dTemperatures{};
};

} // namespace corvale
