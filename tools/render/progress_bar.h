/*
 * Draws a progress line on stderr as the caller reports frames done so far. The caller sets shown,
 * the rate and the total first, then calls update repeatedly, with last set on the final call to
 * end the line.
 */
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
inline bool stderrIsTerminal() { return _isatty(_fileno(stderr)) != 0; }
#else
#include <unistd.h>
inline bool stderrIsTerminal() { return isatty(STDERR_FILENO) != 0; }
#endif

// A one-line progress bar on stderr: percent, elapsed time and speed as a multiple of real
// time. Redrawn at most ten times a second; silent when stderr is not a terminal.
struct ProgressBar {
    bool shown = false;
    double sampleRate = 48000.0;
    std::int64_t totalFrames = 0;
    // Set at construction, so elapsed time and speed also count any work done before the first
    // update.
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    std::chrono::steady_clock::time_point lastDrawn{};

    void update(std::int64_t frames, bool last = false) {
        if (!shown) {
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        // The final call skips the limit, or the bar could stop short of its end state.
        if (!last && now - lastDrawn < std::chrono::milliseconds(100)) {
            return;
        }
        lastDrawn = now;
        const double elapsed = std::chrono::duration<double>(now - start).count();
        const double fraction =
            totalFrames > 0 ? static_cast<double>(frames) / static_cast<double>(totalFrames) : 1.0;
        const double speed =
            elapsed > 0.0 ? static_cast<double>(frames) / sampleRate / elapsed : 0.0;
        constexpr int width = 30;
        char bar[width + 1];
        // Rounds down, so the last cell fills only at the full total: 0.99 gives 29 of 30.
        const int filled = static_cast<int>(fraction * width);
        for (int i = 0; i < width; ++i) {
            bar[i] = i < filled ? '#' : '.';
        }
        bar[width] = '\0';
        std::fprintf(stderr, "\r[%s] %3.0f%%  %6.1f s  %7.1fx real time", bar, 100.0 * fraction,
                     elapsed, speed);
        if (last) {
            std::fputc('\n', stderr);
        }
        std::fflush(stderr);
    }
};
