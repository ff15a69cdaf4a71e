// What the head-control dialog draws its graph with, in the dialog's pixel
// coordinates: lines and text in the current pen (black when painting
// starts), and polylines in a pen of their own colour.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvale {

struct CPoint {
    int x;
    int y;
    bool operator==(const CPoint&) const = default;
};

// Edges as a window rectangle: right and bottom just outside.
struct CRect {
    int left;
    int top;
    int right;
    int bottom;
};

// 0xRRGGBB.
using Rgb = uint32_t;

class ICurvePainter {
public:
    virtual ~ICurvePainter() = default;
    virtual void Line(CPoint from, CPoint to) = 0;
    // The text's top left corner at `at`.
    virtual void Text(CPoint at, const std::string& text) = 0;
    // One pixel wide, solid.
    virtual void Polyline(const std::vector<CPoint>& points, Rgb colour) = 0;
};

} // namespace corvale
