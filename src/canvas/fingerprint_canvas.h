#pragma once

#include <cstdint>

#include "canvas/canvas.h"

// A canvas that draws nothing and sums up every call it gets (operation, geometry, colours,
// texts, fonts, bitmaps, clip and transform) in one 64-bit fingerprint: two drawings with the
// same fingerprint paint the same pixels. Measuring and making bitmaps go to the canvas it
// stands in for, so the painting code runs through it unchanged.
class FingerprintCanvas final : public Canvas {
public:
    explicit FingerprintCanvas(Canvas& standIn) : real(standIn) {}

    void reset() { value = offsetBasis; }
    std::uint64_t fingerprint() const { return value; }

    void fillPath(const Path& path, const Brush& brush) override;
    void strokePath(const Path& path, const Pen& pen) override;
    void fillRect(const RectF& r, const Brush& brush) override;
    void strokeRect(const RectF& r, const Pen& pen) override;
    void fillEllipse(const RectF& box, const Brush& brush) override;
    void strokeEllipse(const RectF& box, const Pen& pen) override;
    void strokeLine(PointF from, PointF to, const Pen& pen) override;
    void strokeArc(const RectF& box, float startDeg, float sweepDeg, const Pen& pen) override;
    void fillDiscs(const Disc* discs, int count) override;
    void fillBoxes(const Box* boxes, int count) override;
    void drawText(std::u16string_view text, const Font& font, const RectF& layout, const TextFormat& format,
                  const Brush& brush) override;
    RectF measureText(std::u16string_view text, const Font& font, const RectF& layout,
                      const TextFormat& format) override;
    std::unique_ptr<CanvasBitmap> makeBitmap(int width, int height) override;
    void drawBitmap(const CanvasBitmap& bitmap, const RectF& destination, Interpolation mode) override;
    void setQuality(Quality quality) override;
    void scaleTransform(float sx, float sy) override;
    void setClip(const RectF& r) override;
    unsigned save() override;
    void restore(unsigned state) override;

private:
    static constexpr std::uint64_t offsetBasis = 0xCBF29CE484222325ull;   // any start will do
    Canvas& real;
    std::uint64_t value = offsetBasis;
    unsigned saves = 0;

    void add(std::uint64_t word);
    void add(float v);
    void add(const RectF& r);
    void add(PointF p);
    void add(const Brush& b);
    void add(const Pen& p);
    void add(const Path& p);
    void add(const Font& f);
    void add(const TextFormat& f);
    void add(std::u16string_view text);
};
