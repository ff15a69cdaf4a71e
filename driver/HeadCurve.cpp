/*
 * Keeps a curve in two parallel arrays sorted by temperature, an order that insertion maintains by
 * shifting and evaluation relies on to find its interval.
 */
#include "driver/HeadCurve.h"

#include "driver/models/ModelProfile.h"

namespace corvale {

bool CHeadCurve::Insert(double temperature, double value)
{
    if (m_nCount >= kMaxPoints)
        return false;
    int i = m_nCount;
    for (; i > 0 && m_dTemperatures[i - 1] > temperature; --i) {
        m_dTemperatures[i] = m_dTemperatures[i - 1];
        m_dValues[i] = m_dValues[i - 1];
    }
    m_dTemperatures[i] = temperature;
    m_dValues[i] = value;
    ++m_nCount;
    return true;
}

double CHeadCurve::Evaluate(double t) const
{
    if (m_nCount == 0)
        return 0.0;
    int i = 0;
    // The negated test sends a NaN temperature past all points, so it yields the last value.
    while (i < m_nCount && !(t <= m_dTemperatures[i]))
        ++i;
    if (i == 0)
        return m_dValues[0];
    if (i == m_nCount)
        return m_dValues[m_nCount - 1];
    if (t == m_dTemperatures[i])
        return m_dValues[i];
    // Here t lies strictly between the two temperatures, so the divisor is above 0. With 10 at 20
    // and 14 at 30, t = 25 gives 14 - 4 * 5 / 10 = 12.
    return m_dValues[i] - (m_dValues[i] - m_dValues[i - 1]) * (m_dTemperatures[i] - t) /
                              (m_dTemperatures[i] - m_dTemperatures[i - 1]);
}

bool CHeadCurve::IsValid() const
{
    return m_nCount >= ActiveModel().minCurvePoints;
}

bool CHeadCurve::GetPoint(int i, double* temperature, double* value) const
{
    if (i < 0 || i >= m_nCount)
        return false;
    if (temperature != nullptr)
        *temperature = m_dTemperatures[i];
    if (value != nullptr)
        *value = m_dValues[i];
    return true;
}

} // namespace corvale
