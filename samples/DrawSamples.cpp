// Draws the sample design with the engine's own codecs, so that every file
// carries its trailer group: a floral motif as four one-bit separations
// (cyan, magenta, yellow, black PCX files) with the group file that lists
// them, and an 8-bit version of the motif as TIFF with a half-drop repeat.
// Usage: DrawSamples <output folder>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/RasterImage.h"
#include "engine/formats/ImageFile.h"

using namespace corvale;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr double kPi = 3.14159265358979323846;

enum Ink { Cyan = 1, Magenta = 2, Yellow = 4, Black = 8 };

// The inks of one pixel of the motif: a five-petal flower with a ringed
// heart, two leaves, a stem and a dotted ground.
int InksAt(int x, int y)
{
    const double cx = kWidth * 0.5, cy = kHeight * 0.42;
    const double dx = x - cx, dy = y - cy;
    const double r = std::hypot(dx, dy), a = std::atan2(dy, dx);
    const double petal = 150 * (0.55 + 0.45 * std::fabs(std::cos(2.5 * a)));
    int inks = 0;
    if (r < 38) {
        inks = Yellow | (r > 30 ? Black : 0);
    } else if (r < petal) {
        inks = Magenta | (r > petal - 6 ? Black : 0) | (r < petal * 0.6 ? Yellow : 0);
    } else {
        for (int side : {-1, 1}) {
            // Leaves: ellipses tilted away from the stem.
            const double lx = x - (cx + side * 120), ly = y - (cy + 190);
            const double u = lx * std::cos(side * 0.6) + ly * std::sin(side * 0.6);
            const double v = -lx * std::sin(side * 0.6) + ly * std::cos(side * 0.6);
            const double e = u * u / (95.0 * 95.0) + v * v / (32.0 * 32.0);
            if (e < 1)
                inks = Cyan | Yellow | (e > 0.85 || std::fabs(v) < 2 ? Black : 0);
        }
        if (!inks && std::fabs(x - cx) < 5 && y > cy)
            inks = Cyan | Yellow | Black;
        if (!inks && (x / 20 + y / 20) % 2 == 0 && std::hypot(x % 20 - 10, y % 20 - 10) < 3)
            inks = Cyan;
    }
    return inks;
}

void Save(CRasterImage& image, const std::string& path)
{
    CImageFile codec;
    codec.SaveImage(path, image, 0);
    std::printf("%s\n", path.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    const struct {
        const char* name;
        int ink;
        RGBQUAD colour;
    } separations[] = {{"motif-cyan.pcx", Cyan, {255, 255, 0, 0}},
                       {"motif-magenta.pcx", Magenta, {255, 0, 255, 0}},
                       {"motif-yellow.pcx", Yellow, {0, 255, 255, 0}},
                       {"motif-black.pcx", Black, {0, 0, 0, 0}}};
    std::vector<uint8_t> row((kWidth + 31) / 32 * 4);
    try {
        std::ofstream group(folder + "motif.group");
        group << "[GENERAL]\nLayerCount=4\n";
        int n = 0;
        for (const auto& s : separations) {
            CRasterImage image;
            image.AllocateTiles(kWidth, kHeight, 1, 4, 0, 0);
            image.m_pPalette[1] = s.colour;
            for (int y = 0; y < kHeight; ++y) {
                std::fill(row.begin(), row.end(), 0);
                for (int x = 0; x < kWidth; ++x)
                    if (InksAt(x, y) & s.ink)
                        row[x / 8] |= uint8_t(0x80 >> (x % 8));
                image.PutPackedRow(row.data(), y);
            }
            Save(image, folder + s.name);
            group << "[Layer" << ++n << "]\nfile=" << s.name << "\n";
        }

        // The 8-bit motif: one palette entry per ink combination.
        CRasterImage motif;
        motif.AllocateTiles(kWidth, kHeight, 8, 4, 0, 0);
        for (int i = 0; i < 16; ++i) {
            const int c = i & Cyan ? 0 : 255, m = i & Magenta ? 0 : 255, k = i & Black ? 4 : 1;
            const int yel = i & Yellow ? 0 : 255;
            motif.m_pPalette[i] = RGBQUAD{uint8_t(yel / k), uint8_t(m / k), uint8_t(c / k), 0};
        }
        std::vector<uint8_t> indexes(kWidth);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x)
                indexes[x] = uint8_t(InksAt(x, y));
            motif.PutRow(indexes.data(), y);
        }
        motif.m_nRepeatMode = 2; // half-drop
        motif.m_nRepeatShiftNum = 1;
        motif.m_nRepeatShiftDen = 2;
        Save(motif, folder + "motif.tif");
    } catch (int id) {
        std::fprintf(stderr, "failed with message %d\n", id);
        return 1;
    } catch (...) {
        std::fprintf(stderr, "failed\n");
        return 1;
    }
    return 0;
}
