// Kept drawings are put back only onto the pixels they started from, for the same drawing in
// the same state, on the thread that drew them; anything else leaves the pixels alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <thread>
#include <vector>

#include "canvas/kept_pixels.h"

namespace {

constexpr int side = 32;

// Owns the pixels, four bytes each and all 9 at first. rows() only points into the vector, so its
// storage must stay put while a key or a PixelRows refers to it.
struct Layer {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(side * side * 4, 9);
    PixelRows rows() { return {bytes.data(), side * 4, side, side}; }
};

KeptDrawingKey keyFor(Layer& layer) {
    // The box is half open: x 4 to 19 and y 6 to 17, so 16 by 12 pixels.
    KeptDrawingKey key;
    key.row0 = layer.bytes.data();
    key.stride = side * 4;
    key.box = {4, 6, 20, 18};
    key.calls = 0x1234;
    key.transform[0] = key.transform[3] = 1.0f;
    return key;
}

// A drawing kept on the layer: box pixels 9 before, 200 after; the layer then shows 9 again.
void keepOne(Layer& layer, const KeptDrawingKey& key) {
    // keepStart has to see the pixels before the drawing changes them, and keepResult below has to
    // see them after.
    keepStart(layer.rows(), key);
    for (int y = key.box.y0; y < key.box.y1; ++y) {
        for (int x = key.box.x0; x < key.box.x1; ++x) {
            layer.bytes[(y * side + x) * 4 + 1] = 200;
        }
    }
    keepResult(layer.rows(), key);
    // Assigning the same size reuses the vector's storage, so key.row0 still points at this layer.
    layer.bytes.assign(layer.bytes.size(), 9);
}

TEST(KeptPixels, PutBackOnlyOntoTheSameStartForTheSameDrawing) {
    struct Case {
        const char* what;
        std::function<void(Layer&, KeptDrawingKey&)> change;
        bool putBack;
    };
    // Each change is made after the drawing was kept. The byte changed in the second case belongs
    // to pixel (10, 10), inside the box.
    const Case cases[] = {
        {"the same again", [](Layer&, KeptDrawingKey&) {}, true},
        {"one byte under it differs",
         [](Layer& l, KeptDrawingKey&) { l.bytes[(10 * side + 10) * 4 + 2] = 10; }, false},
        {"other drawing calls", [](Layer&, KeptDrawingKey& k) { k.calls = 0x1235; }, false},
        {"another scale", [](Layer&, KeptDrawingKey& k) { k.transform[0] = 0.8f; }, false},
        {"other pixels it may touch", [](Layer&, KeptDrawingKey& k) { k.box.x1 = 21; }, false},
        {"everything forgotten", [](Layer&, KeptDrawingKey&) { releaseKept(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layer layer;
        KeptDrawingKey key = keyFor(layer);
        keepOne(layer, key);
        c.change(layer, key);
        // Copied after the change, so a refused put-back must also leave the altered byte as it
        // is.
        const std::vector<std::uint8_t> before = layer.bytes;
        EXPECT_EQ(putBackKept(layer.rows(), key), c.putBack);
        if (!c.putBack) {
            EXPECT_EQ(layer.bytes, before) << "left alone";
            continue;
        }
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const bool inside =
                    x >= key.box.x0 && x < key.box.x1 && y >= key.box.y0 && y < key.box.y1;
                ASSERT_EQ(layer.bytes[(y * side + x) * 4 + 1], inside ? 200 : 9) << x << ", " << y;
            }
        }
    }
}

TEST(KeptPixels, AnotherThreadDrawsAfresh) {
    Layer layer;
    const KeptDrawingKey key = keyFor(layer);
    keepOne(layer, key);
    // Starts true, so the check below passes only if the other thread really stored false.
    bool putBack = true;
    std::thread other([&] { putBack = putBackKept(layer.rows(), key); });
    other.join();
    EXPECT_FALSE(putBack);
    // The other thread's refused attempt must not use up or drop what this thread kept.
    EXPECT_TRUE(putBackKept(layer.rows(), key));
    releaseKept();
}

}   // namespace
