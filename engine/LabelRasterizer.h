// Draws label text for the label bitmaps. The engine draws no text itself;
// the program installs a rasterizer over its own font engine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvale {

// The label font: 200 pixels high, normal weight (400), no italic, underline
// or strike-out, proportional sans-serif face "Arial".
constexpr int kLabelFontHeight = 200;
constexpr int kLabelFontWeight = 400;
constexpr const char* kLabelFontFace = "Arial";

class ILabelRasterizer {
public:
    virtual ~ILabelRasterizer() = default;

    // Extent of the text set on one line in the label font; false on failure.
    virtual bool MeasureText(const std::string& text, int& width, int& height) = 0;

    // Draws the text on one line in the label font, centred in a width x height
    // image. rows receives height rows of stride bytes, top row first, pixels
    // packed most significant bit first, 1 for the text's pixels; false on failure.
    virtual bool DrawText(const std::string& text, int width, int height, std::vector<uint8_t>& rows,
                          size_t& stride) = 0;
};

} // namespace corvale
