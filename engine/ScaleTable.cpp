#include "engine/ScaleTable.h"

#include <cmath>
#include <cstring>

namespace corvale {

namespace {

const uint8_t* Identity(const ScaleTable&, const uint8_t* source, uint8_t*)
{
    return source;
}

template <int P> void PutPixel(uint8_t* out, const uint8_t* in)
{
    if constexpr (P == 1) {
        *out = *in;
    } else {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
    }
}

template <int P> const uint8_t* ExactEnlarge(const ScaleTable& table, const uint8_t* source, uint8_t* output)
{
    const int32_t count = table[1];
    const int32_t factor = table[2];
    uint8_t* out = output;
    for (int32_t i = 0; i < count; ++i, source += P) {
        for (int32_t k = 0; k < factor; ++k, out += P)
            PutPixel<P>(out, source);
    }
    return output;
}

template <int P> const uint8_t* ExactShrink(const ScaleTable& table, const uint8_t* source, uint8_t* output)
{
    const int32_t count = -table[1];
    const size_t step = size_t(table[2]) * P;
    uint8_t* out = output;
    for (int32_t i = 0; i < count; ++i, source += step, out += P)
        PutPixel<P>(out, source);
    return output;
}

template <int P> const uint8_t* RunEnlarge(const ScaleTable& table, const uint8_t* source, uint8_t* output)
{
    uint8_t* out = output;
    for (int32_t i = 0; i < table[0]; ++i, source += P) {
        if constexpr (P == 1) {
            std::memset(out, *source, size_t(table[i + 1]));
            out += table[i + 1];
        } else {
            for (int32_t k = 0; k < table[i + 1]; ++k, out += P)
                PutPixel<P>(out, source);
        }
    }
    return output;
}

template <int P> const uint8_t* RunShrink(const ScaleTable& table, const uint8_t* source, uint8_t* output)
{
    uint8_t* out = output;
    for (int32_t i = 0; i < -table[0]; ++i, out += P) {
        PutPixel<P>(out, source);
        source += size_t(table[i + 1]) * P;
    }
    return output;
}

// Counts of a run table, from the last entry back to the first, in double precision.
void FillRuns(ScaleTable& table, int32_t entries, double ratio)
{
    double acc = 0.5;
    for (int32_t k = entries; k >= 1; --k) {
        acc += ratio;
        table[k] = int32_t(std::trunc(acc));
        acc -= table[k];
    }
}

} // namespace

ScaleTable MakeScaleTable(int32_t n, int32_t m)
{
    if (n <= m) {
        if (m % n == 0)
            return ScaleTable{0, n, m / n};
        ScaleTable table(size_t(n) + 1);
        table[0] = n;
        FillRuns(table, n, double(m) / double(n));
        return table;
    }
    if (n % m == 0)
        return ScaleTable{0, -m, n / m};
    ScaleTable table(size_t(m) + 1);
    table[0] = -m;
    FillRuns(table, m, double(n) / double(m));
    return table;
}

bool IsIdentityScale(const ScaleTable& table)
{
    return table[0] == 0 && table[1] > 0 && table[2] == 1;
}

RowResampler ChooseResampler(const ScaleTable& table, int bytesPerPixel)
{
    const bool wide = bytesPerPixel == 3;
    if (IsIdentityScale(table))
        return Identity;
    if (table[0] == 0) {
        if (table[1] > 0)
            return wide ? ExactEnlarge<3> : ExactEnlarge<1>;
        return wide ? ExactShrink<3> : ExactShrink<1>;
    }
    if (table[0] > 0)
        return wide ? RunEnlarge<3> : RunEnlarge<1>;
    return wide ? RunShrink<3> : RunShrink<1>;
}

} // namespace corvale
