// A rectangle of an image held in row format for fast random reads.
#pragma once

#include <cstdint>
#include <vector>

namespace corvale {

struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;  // exclusive
    int bottom = 0; // exclusive
};

struct PixelWindow {
    std::vector<uint8_t> m_buffer;
    int m_nCapacityWidth = 0;
    int m_nCapacityHeight = 0;
    int m_nLeft = 0;
    int m_nRight = 0; // exclusive
    int m_nTop = 0;
    int m_nBottom = 0; // exclusive
    int m_nStride = 0;
};

} // namespace corvale
