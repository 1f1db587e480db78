/*
 * Remembers the pixels before and after a drawing, in one process-wide list behind a mutex, so
 * that a repeat can be copied back in place of being drawn. A caller asks putBackKept first; when
 * that answers false it calls keepStart, draws, and calls keepResult with the same key. keepStart
 * stores an entry that cannot be matched yet, and keepResult completes it. Entries serve only the
 * thread that made them, though all threads share the one capacity.
 */
#include "canvas/kept_pixels.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

namespace {

struct Kept {
    std::thread::id thread;
    KeptDrawingKey key;
    std::vector<std::uint8_t> start;
    std::vector<std::uint8_t> result;
    // False between keepStart and keepResult, while result is empty or still holds bytes from the
    // entry's earlier use.
    bool complete = false;
};

// A console keeps a handful of drawings; this covers a few editors open at once.
constexpr std::size_t keptPerProcess = 24;

struct Store {
    std::mutex lock;
    std::vector<Kept> entries;   // the latest first
};

Store& store() {
    static Store s;
    return s;
}

std::size_t rowBytes(const PixelBox& b) { return 4 * static_cast<std::size_t>(b.x1 - b.x0); }

const std::uint8_t* rowAt(const PixelRows& p, const PixelBox& b, int y) {
    // The arithmetic is signed because a bottom-up bitmap has a negative stride: y = 2 with a
    // stride of -400 lands 800 bytes before row0.
    return p.row0 + static_cast<std::ptrdiff_t>(y) * p.stride +
           4 * static_cast<std::ptrdiff_t>(b.x0);
}

void copyOut(const PixelRows& p, const PixelBox& b, std::vector<std::uint8_t>& to) {
    const std::size_t row = rowBytes(b);
    // Rows are packed without the stride's padding: a box 10 wide and 5 high takes 40 * 5 = 200
    // bytes.
    to.resize(row * static_cast<std::size_t>(b.y1 - b.y0));
    for (int y = b.y0; y < b.y1; ++y) {
        std::memcpy(to.data() + row * static_cast<std::size_t>(y - b.y0), rowAt(p, b, y), row);
    }
}

bool sameAs(const PixelRows& p, const PixelBox& b, const std::vector<std::uint8_t>& kept) {
    const std::size_t row = rowBytes(b);
    for (int y = b.y0; y < b.y1; ++y) {
        if (std::memcmp(kept.data() + row * static_cast<std::size_t>(y - b.y0), rowAt(p, b, y),
                        row) != 0) {
            return false;
        }
    }
    return true;
}

bool sameBox(const PixelBox& a, const PixelBox& b) {
    return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1;
}

bool sameKey(const KeptDrawingKey& a, const KeptDrawingKey& b) {
    return a.row0 == b.row0 && a.stride == b.stride && sameBox(a.box, b.box) &&
           a.calls == b.calls && std::equal(a.transform, a.transform + 6, b.transform) &&
           a.centreOffset == b.centreOffset && a.quality == b.quality;
}

bool valid(const PixelRows& p, const PixelBox& b) {
    return p.row0 != nullptr && b.x0 >= 0 && b.y0 >= 0 && b.x0 < b.x1 && b.y0 < b.y1 &&
           b.x1 <= p.width && b.y1 <= p.height;
}

}   // namespace

bool putBackKept(const PixelRows& p, const KeptDrawingKey& key) {
    if (!valid(p, key.box)) {
        return false;
    }
    Store& s = store();
    const std::lock_guard<std::mutex> hold(s.lock);
    const std::thread::id thread = std::this_thread::get_id();
    for (Kept& k : s.entries) {
        // The key goes before the bytes: an equal box guarantees that start and result have the
        // size the row loops read.
        if (k.complete && k.thread == thread && sameKey(k.key, key) &&
            sameAs(p, key.box, k.start)) {
            const std::size_t row = rowBytes(key.box);
            for (int y = key.box.y0; y < key.box.y1; ++y) {
                std::memcpy(const_cast<std::uint8_t*>(rowAt(p, key.box, y)),
                            k.result.data() + row * static_cast<std::size_t>(y - key.box.y0), row);
            }
            return true;
        }
    }
    return false;
}

void keepStart(const PixelRows& p, const KeptDrawingKey& key) {
    if (!valid(p, key.box)) {
        return;
    }
    Store& s = store();
    const std::lock_guard<std::mutex> hold(s.lock);
    const std::thread::id thread = std::this_thread::get_id();
    // The same layer and place on this thread replaces its entry; else the oldest goes.
    auto same = s.entries.begin();
    // Only the thread, layer and top left corner count here, so a drawing whose calls, size or
    // transform changed takes over its old entry instead of filling the list with outdated ones.
    while (same != s.entries.end() &&
           !(same->thread == thread && same->key.row0 == key.row0 &&
             same->key.box.x0 == key.box.x0 && same->key.box.y0 == key.box.y0)) {
        ++same;
    }
    Kept entry;
    if (same != s.entries.end()) {
        // Moving the old entry out lets copyOut reuse the memory of its vectors.
        entry = std::move(*same);
        s.entries.erase(same);
    } else if (s.entries.size() >= keptPerProcess) {
        entry = std::move(s.entries.back());
        s.entries.pop_back();
    }
    entry.thread = thread;
    entry.key = key;
    entry.complete = false;
    copyOut(p, key.box, entry.start);
    s.entries.insert(s.entries.begin(), std::move(entry));
}

void keepResult(const PixelRows& p, const KeptDrawingKey& key) {
    if (!valid(p, key.box)) {
        return;
    }
    Store& s = store();
    const std::lock_guard<std::mutex> hold(s.lock);
    const std::thread::id thread = std::this_thread::get_id();
    for (Kept& k : s.entries) {
        // Without an unfinished entry for exactly this key, nothing is stored.
        if (k.thread == thread && sameKey(k.key, key) && !k.complete) {
            copyOut(p, key.box, k.result);
            k.complete = true;
            return;
        }
    }
}

void releaseKept() {
    Store& s = store();
    const std::lock_guard<std::mutex> hold(s.lock);
    s.entries.clear();
    s.entries.shrink_to_fit();
}
