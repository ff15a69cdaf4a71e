// The texts of the Image Information dialog for a layer, by the static control that shows each.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace corvale {

class CRasterImage;

// The controls top to bottom.
inline constexpr int kImageInfoControls[] = {1268, 1158, 1170, 1175, 1171, 1172, 1173, 1174};

// (control, text) for each control; none without a layer.
std::vector<std::pair<int, std::string>> ImageInfoTexts(const CRasterImage* image);

} // namespace corvale
