/*
 * Packs the head geometry into four 32-bit command arguments and unpacks it from four replies,
 * with the active model choosing between two packings. Command i of a read or write is the base
 * code plus i, so the order of the arguments is the order of the packets. Packing cuts values down
 * to their field without complaint, which is why the range test has to come before a write.
 */
#include "driver/HeadGeometry.h"

#include "driver/CommandPath.h"
#include "driver/CommandPacket.h"
#include "driver/models/ModelProfile.h"

namespace corvale {

namespace {

constexpr uint8_t kCmdReadGeometry = 0xD0;
constexpr uint8_t kCmdWriteGeometry = 0x50;
// Nominal positions of the first eight heads, C1 to Y2.
constexpr std::array<int, 8> kNominalX = {0, 240, 481, 721, 962, 1202, 1443, 1683};

// The first argument lands in the lowest byte. Masking keeps a negative value as two's complement:
// -3 travels as 0xFD, and SignedByte turns it back into -3.
int32_t Bytes(int a, int b, int c, int d)
{
    return int32_t(uint32_t(a & 0xFF) | uint32_t(b & 0xFF) << 8 | uint32_t(c & 0xFF) << 16 |
                   uint32_t(d & 0xFF) << 24);
}

int32_t Halves(int low, int high)
{
    return int32_t(uint32_t(low & 0xFFFF) | uint32_t(high & 0xFFFF) << 16);
}

int SignedByte(const unsigned char* reply, int i)
{
    return static_cast<int8_t>(reply[i]);
}

int Unsigned16(const unsigned char* reply, int i)
{
    return reply[i] | reply[i + 1] << 8;
}

int Signed16(const unsigned char* reply, int i)
{
    return static_cast<int16_t>(Unsigned16(reply, i));
}

bool Within(int value, int min, int max)
{
    return value >= min && value <= max;
}

} // namespace

bool HeadGeometryFits(const CHeadGeometry& g)
{
    if (ActiveModel().relativeHeadGeometry) {
        for (int y : g.y)
            if (!Within(y, -128, 127))
                return false;
        // The offset from the nominal position must fit, not the position itself: the third head
        // at 500 sends 500 - 481 = 19, but at 350 it would need -131 and fails.
        for (size_t i = 0; i < kNominalX.size(); ++i)
            if (!Within(g.x[i] - kNominalX[i], -128, 127))
                return false;
        return true;
    }
    // The first height is not tested because its packet carries 0 in that half.
    for (int i = 0; i < 4; ++i)
        if (!Within(g.x[i], 0, 0xFFFF) || (i > 0 && !Within(g.y[i], -0x8000, 0x7FFF)))
            return false;
    return true;
}

bool ReadHeadGeometry(CPrinterPort& port, CHeadGeometry& geometry)
{
    std::array<std::array<unsigned char, kPacketBytes>, 4> replies{};
    for (int i = 0; i < 4; ++i)
        TransactCommand(port, uint8_t(kCmdReadGeometry + i), 0, replies[i].data());
    // Decoding goes into a copy, so a wrong guard leaves the caller's geometry alone, and values
    // that no reply carries, such as x[8] to x[11], keep what they had.
    CHeadGeometry read = geometry;
    if (ActiveModel().relativeHeadGeometry) {
        if (PacketValue(replies[0].data()) != kHeadGeometryGuard)
            return false;
        for (int i = 0; i < 4; ++i) {
            // The values start at byte 1 of a reply. A byte 0xFB for the third head is -5, hence
            // position 476.
            read.y[i] = SignedByte(replies[1].data(), i + 1);
            read.x[i] = SignedByte(replies[2].data(), i + 1) + kNominalX[i];
            read.x[i + 4] = SignedByte(replies[3].data(), i + 1) + kNominalX[i + 4];
        }
    } else {
        read.x[0] = PacketValue(replies[0].data());
        for (int i = 1; i < 4; ++i) {
            read.x[i] = Unsigned16(replies[i].data(), 1);
            read.y[i] = Signed16(replies[i].data(), 3);
        }
    }
    geometry = read;
    return true;
}

void WriteHeadGeometry(CPrinterPort& port, const CHeadGeometry& g)
{
    std::array<int32_t, 4> arguments;
    if (ActiveModel().relativeHeadGeometry) {
        const auto& n = kNominalX;
        arguments = {kHeadGeometryGuard, Bytes(g.y[0], g.y[1], g.y[2], g.y[3]),
                     Bytes(g.x[0] - n[0], g.x[1] - n[1], g.x[2] - n[2], g.x[3] - n[3]),
                     Bytes(g.x[4] - n[4], g.x[5] - n[5], g.x[6] - n[6], g.x[7] - n[7])};
    } else {
        arguments = {Halves(g.x[0], 0), Halves(g.x[1], g.y[1]), Halves(g.x[2], g.y[2]), Halves(g.x[3], g.y[3])};
    }
    unsigned char reply[kPacketBytes];
    for (int i = 0; i < 4; ++i)
        TransactCommand(port, uint8_t(kCmdWriteGeometry + i), arguments[i], reply);
}

} // namespace corvale
