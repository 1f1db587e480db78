// The screenshot file: a 24-bit bottom-up Windows bitmap of the composed frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "diagnostics/bitmap_file.h"
#include "platform/file_io.h"

namespace {

// Both bytes pass through unsigned char, because a plain char can be signed and a byte such as
// 0xFF would then fill the upper bits with ones. The low byte comes first: 0x38 0x04 reads as
// 0x0438, which is 1080. The caller makes sure that at + 1 is inside the string.
std::uint32_t read16(const std::string& b, std::size_t at) {
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}
std::uint32_t read32(const std::string& b, std::size_t at) { return read16(b, at) | read16(b, at + 2) << 16; }

// A frame whose every pixel tells where it is.
std::vector<std::uint32_t> patternFrame(int width, int height) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Red is x, green is y and blue is x + y, cut to their low eight bits. The pixel (517,
            // 301) becomes 0xFF052D32: 517 - 512 = 5, 301 - 256 = 45 and 818 - 768 = 50.
            pixels[static_cast<std::size_t>(y * width + x)] =
                0xFF000000u | static_cast<std::uint32_t>(x & 0xFF) << 16 | static_cast<std::uint32_t>(y & 0xFF) << 8 |
                static_cast<std::uint32_t>((x + y) & 0xFF);
        }
    }
    return pixels;
}

TEST(BitmapFile, HeaderFieldsAndRowPaddingForEveryWidthRemainder) {
    // Widths 1 to 4 need 1, 2, 3 and 0 padding bytes, since their rows hold 3, 6, 9 and 12 colour
    // bytes.
    for (int width : {1, 2, 3, 4, 5, 1080}) {
        SCOPED_TRACE(width);
        const int height = 7;
        const auto pixels = patternFrame(width, height);
        const std::string file = encodeBitmap({width, height, pixels.data()});
        // The row's bits are rounded up to whole 32-bit words. Width 5 gives (120 + 31) / 32 = 4
        // words, or 16 bytes: 15 of colour and one of padding.
        const std::uint32_t rowBytes = static_cast<std::uint32_t>((24 * width + 31) / 32 * 4);
        const std::uint32_t imageBytes = rowBytes * height;
        // Fatal on a mismatch, because the reads below index into the file without a bounds check.
        // The 54 bytes are the 14-byte file header and the 40-byte info header.
        ASSERT_EQ(file.size(), 54u + imageBytes);
        EXPECT_EQ(file.substr(0, 2), "BM");
        EXPECT_EQ(read32(file, 2), 54u + imageBytes);
        EXPECT_EQ(read16(file, 6), 0u);
        EXPECT_EQ(read16(file, 8), 0u);
        EXPECT_EQ(read32(file, 10), 54u);
        EXPECT_EQ(read32(file, 14), 40u);
        EXPECT_EQ(read32(file, 18), static_cast<std::uint32_t>(width));
        EXPECT_EQ(read32(file, 22), static_cast<std::uint32_t>(height));   // positive: bottom-up
        EXPECT_EQ(read16(file, 26), 1u);
        EXPECT_EQ(read16(file, 28), 24u);
        EXPECT_EQ(read32(file, 30), 0u);
        EXPECT_EQ(read32(file, 34), imageBytes);
        for (std::size_t at = 38; at < 54; at += 4) {
            EXPECT_EQ(read32(file, at), 0u) << at;
        }
        for (int y = 0; y < height; ++y) {   // the padding bytes are zero
            for (std::uint32_t p = 3u * static_cast<std::uint32_t>(width); p < rowBytes; ++p) {
                EXPECT_EQ(file[54 + y * rowBytes + p], '\0');
            }
        }
    }
}

TEST(BitmapFile, PixelsRunBottomUpInBlueGreenRedOrder) {
    const int width = 1080, height = 680;
    const auto pixels = patternFrame(width, height);
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "vz-bitmap-test.bmp";
    ASSERT_TRUE(writeBitmapFile({width, height, pixels.data()}, path));
    const auto file = readWholeFile(path);
    // Removed before the content is checked, so a failing check does not leave the file behind.
    std::filesystem::remove(path);
    ASSERT_TRUE(file.has_value());
    const std::size_t rowBytes = 3 * width;   // 3240: already whole words
    struct Point {
        int x, y;
    };
    for (const Point p : {Point{0, 0}, Point{1079, 0}, Point{0, 679}, Point{1079, 679}, Point{517, 301}}) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        // Stored rows start with the bottom one. The top left pixel (0, 0) is therefore at 54 +
        // 679 * 3240 = 2200014, while (0, 679) is right after the headers at 54.
        const std::size_t at = 54 + static_cast<std::size_t>(height - 1 - p.y) * rowBytes + 3 * static_cast<std::size_t>(p.x);
        const std::uint32_t argb = pixels[static_cast<std::size_t>(p.y * width + p.x)];
        EXPECT_EQ(static_cast<unsigned char>((*file)[at]), argb & 0xFF);
        EXPECT_EQ(static_cast<unsigned char>((*file)[at + 1]), (argb >> 8) & 0xFF);
        EXPECT_EQ(static_cast<unsigned char>((*file)[at + 2]), (argb >> 16) & 0xFF);
    }
}

TEST(BitmapFile, NoPixelsNoFile) {
    const std::uint32_t one = 0;
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "vz-bitmap-none.bmp";
    // A file left by an earlier run would make the last check fail.
    std::filesystem::remove(path);
    // The second and third frames have a good pointer and a bad size, the fourth a good size and
    // no pointer, so either fault alone has to be enough for a refusal.
    for (const FramePixels frame : {FramePixels{}, FramePixels{0, 5, &one}, FramePixels{5, -1, &one}, FramePixels{4, 4, nullptr}}) {
        EXPECT_TRUE(encodeBitmap(frame).empty());
        EXPECT_FALSE(writeBitmapFile(frame, path));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
