/*
 * Tests the PCX run-length coder and decoder on memory buffers, without any file. EncodePcxRun
 * reads a line at a given step, may invert it, and returns the coded length. DecodePcxRun pulls
 * bytes from one callback, which answers -1 at the end of input, and hands each value with its
 * index to another. The read position lives in the callback, so successive calls continue in the
 * same stream.
 */
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "engine/formats/PcxRunLength.h"

using namespace corvale;
using Bytes = std::vector<uint8_t>;

namespace {

Bytes Encode(const Bytes& line, bool invert, size_t step = 1)
{
    // Worst case: each byte is escaped and takes two. The returned length then cuts the buffer to
    // what was written.
    Bytes out(2 * line.size() / step + 2);
    out.resize(EncodePcxRun(line.data(), line.size() / step, step, invert, out.data()));
    return out;
}

// Decodes lines one after another from one coded stream.
std::vector<Bytes> DecodeLines(const Bytes& coded, size_t lineBytes, size_t lines)
{
    size_t pos = 0;
    // Returned as int, so the end mark -1 stays distinct from the byte 0xFF.
    auto next = [&]() { return pos < coded.size() ? int(coded[pos++]) : -1; };
    std::vector<Bytes> out;
    for (size_t i = 0; i < lines; ++i) {
        Bytes line(lineBytes, 0xEE);
        auto put = [&](size_t i, uint8_t v) { line[i] = v; };
        // A line that ends early becomes empty and so cannot match an expected line.
        line.resize(DecodePcxRun(next, put, line.size()) == lineBytes ? lineBytes : 0);
        out.push_back(line);
    }
    return out;
}

} // namespace

TEST(PcxRunLength, CodesAsStored)
{
    // The count sits in the low six bits, so a run holds at most 63: 100 bytes give 0xC0 + 63 =
    // 0xFF and 0xC0 + 37 = 0xE5. Of 64 bytes one is left over, and being below 0xC0 it needs no
    // count.
    const struct {
        const char* what;
        Bytes line;
        bool invert;
        Bytes coded;
    } cases[] = {
        {"100 equal bytes: runs of 63 and 37", Bytes(100, 0x41), false, {0xFF, 0x41, 0xE5, 0x41}},
        {"a single byte at or above 0xC0 is escaped", {0xC5}, false, {0xC1, 0xC5}},
        {"a single plain byte stands alone", {0x41}, false, {0x41}},
        {"eight ink pixels are stored as 0x00", {0xFF}, true, {0x00}},
        {"an ink run inside a line", {0xFF, 0xFF, 0xFF, 0x0F}, true, {0xC3, 0x00, 0xC1, 0xF0}},
        {"escape tested on the written byte: 0x3F inverted is 0xC0", {0x3F}, true, {0xC1, 0xC0}},
        {"0xC0 inverted is 0x3F, no escape", {0xC0}, true, {0x3F}},
        {"64 equal bytes", Bytes(64, 0x00), false, {0xFF, 0x00, 0x00}},
        {"mixed", {1, 2, 2, 3}, false, {0x01, 0xC2, 0x02, 0x03}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Encode(c.line, c.invert), c.coded) << c.what;
}

TEST(PcxRunLength, PlaneOfInterleavedRow)
{
    // Row of 5 pixels blue, green, red: the red plane is bytes 2, 5, 8, 11, 14.
    Bytes row;
    for (int k = 0; k < 5; ++k) {
        row.push_back(uint8_t(k));
        row.push_back(0x80);
        row.push_back(0xC7);
    }
    Bytes out(16);
    out.resize(EncodePcxRun(row.data() + 2, 5, 3, false, out.data()));
    EXPECT_EQ(out, (Bytes{0xC5, 0xC7}));
    out.assign(16, 0);
    out.resize(EncodePcxRun(row.data(), 5, 3, false, out.data()));
    EXPECT_EQ(out, (Bytes{0, 1, 2, 3, 4}));
}

TEST(PcxRunLength, RunCutAtLineEndAndNextLineStartsFresh)
{
    // Line 1 (3 bytes): a run of 5 is cut after 3; line 2 starts with the next code.
    const Bytes coded = {0xC5, 0x07, 0xC0, 0x55, 0x09, 0xC2, 0x0A};
    // The two surplus sevens are dropped, not carried over. 0xC0 still consumes its value 0x55, so
    // 0x09 is read as a plain byte and 0xC2 0x0A fills the line.
    const auto lines = DecodeLines(coded, 3, 2);
    EXPECT_EQ(lines[0], (Bytes{7, 7, 7}));
    EXPECT_EQ(lines[1], (Bytes{9, 10, 10})) << "a count of 0 repeats nothing";
}

TEST(PcxRunLength, InputEndingEarlyStopsDecoding)
{
    size_t pos = 0;
    const Bytes coded = {0x01, 0xC3}; // a count without its value
    auto next = [&]() { return pos < coded.size() ? int(coded[pos++]) : -1; };
    uint8_t line[4] = {9, 9, 9, 9};
    // 0x01 is stored, then 0xC3 promises three bytes but no value follows: the result is 1 and the
    // rest of the line keeps its 9s.
    EXPECT_EQ(DecodePcxRun(
                  next, [&](size_t i, uint8_t v) { line[i] = v; }, 4),
              1u);
    EXPECT_EQ(line[0], 1);
    EXPECT_EQ(line[1], 9);
}

TEST(PcxRunLength, RandomLinesRoundTrip)
{
    // A fixed seed repeats the same lines on every run, so a reported trial can be reproduced.
    std::mt19937 rng(7);
    for (int trial = 0; trial < 200; ++trial) {
        const size_t n = 1 + rng() % 300;
        Bytes line(n);
        // Long runs and values on both sides of 0xC0.
        for (size_t i = 0; i < n;) {
            // Odd trials reach runs of 100, beyond the limit of 63; even ones stay at 1 to 3.
            const size_t run = 1 + rng() % (trial % 2 ? 100 : 3);
            const uint8_t v = uint8_t(rng());
            for (size_t k = 0; k < run && i < n; ++k)
                line[i++] = v;
        }
        const bool invert = trial % 3 == 0;
        Bytes twoLines = Encode(line, invert);
        const Bytes again = twoLines;
        twoLines.insert(twoLines.end(), again.begin(), again.end());
        const auto lines = DecodeLines(twoLines, n, 2);
        Bytes expected = line;
        // The decoder returns the stored values; undoing the inversion is left to its caller.
        if (invert)
            for (auto& b : expected)
                b = uint8_t(~b);
        ASSERT_EQ(lines[0], expected) << "trial " << trial;
        ASSERT_EQ(lines[1], expected) << "trial " << trial;
    }
}
