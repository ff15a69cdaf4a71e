// Label bitmaps: a text drawn in the label font into a one-bit bitmap stored
// column by column. A label of width w and height h is w columns of
// (h + 7) / 8 bytes; column i holds image column i from the bottom row
// upwards, most significant bit first, padded with 0 bits; 1 is the text.
// Labels are single-line: line breaks in the text are set as blanks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/LabelRasterizer.h"

namespace corvale {

// The rasterizer the label functions use; none until the program sets one.
void SetLabelRasterizer(ILabelRasterizer* rasterizer);
ILabelRasterizer* LabelRasterizer();

// Size of the text in the label font. Height and width are 0 for an empty
// text (true) and on failure (false).
bool MeasureLabelText(const std::string& text, int& height, int& width);

// Draws the text into a new label bitmap, which replaces bitmap's contents.
// An empty text gives an empty bitmap and true; on failure bitmap is empty,
// height and width are 0 and the answer is false.
bool RenderLabelBits(const std::string& text, std::vector<uint8_t>& bitmap, int& height, int& width);

} // namespace corvale
