/*
 * Turns a frame of 32-bit pixels into the bytes of an uncompressed 24-bit bitmap and saves them.
 * The encoder builds the whole file in one string, headers first and then the rows, with two
 * helpers that write numbers low byte first. The file writer passes that string on in one call and
 * treats an empty one as failure.
 */
#include "diagnostics/bitmap_file.h"

#include "platform/file_io.h"

namespace {

void put16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

}  // namespace

std::string encodeBitmap(const FramePixels& frame) {
    // The bound keeps every size field well inside 32 bits.
    constexpr int maxSide = 32768;
    if (frame.argb == nullptr || frame.width <= 0 || frame.height <= 0 || frame.width > maxSide ||
        frame.height > maxSide) {
        return {};
    }
    const auto width = static_cast<std::uint32_t>(frame.width);
    const auto height = static_cast<std::uint32_t>(frame.height);
    // Width 3 gives (72 + 31) / 32 * 4 = 12 bytes: 9 of pixels and 3 of padding.
    const std::uint32_t rowBytes = (24 * width + 31) / 32 * 4;   // whole 32-bit words
    const std::uint32_t imageBytes = height * rowBytes;

    std::string out;
    out.reserve(bitmapHeaderBytes + imageBytes);
    put16(out, 0x4D42);   // "BM"
    put32(out, bitmapHeaderBytes + imageBytes);
    put16(out, 0);
    put16(out, 0);
    put32(out, bitmapHeaderBytes);
    put32(out, 40);
    put32(out, width);
    put32(out, height);   // positive: the first row in the file is the bottom one
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);        // no compression
    put32(out, imageBytes);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    // The test comes before the decrement, so the body sees height - 1 down to 0 although the
    // index is unsigned.
    for (std::uint32_t row = height; row-- > 0;) {
        const std::uint32_t* pixel = frame.argb + static_cast<std::size_t>(row) * width;
        for (std::uint32_t x = 0; x < width; ++x) {
            // Blue is the lowest byte of the value, and the top byte, alpha, is not written.
            out.push_back(static_cast<char>(pixel[x] & 0xFF));
            out.push_back(static_cast<char>((pixel[x] >> 8) & 0xFF));
            out.push_back(static_cast<char>((pixel[x] >> 16) & 0xFF));
        }
        out.append(rowBytes - 3 * width, '\0');
    }
    return out;
}

bool writeBitmapFile(const FramePixels& frame, const std::filesystem::path& path) {
    const std::string bytes = encodeBitmap(frame);
    return !bytes.empty() && writeWholeFile(path, bytes);
}
