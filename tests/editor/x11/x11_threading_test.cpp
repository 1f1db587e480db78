// The X11 editor's two drivers under ThreadSanitizer: an audio thread processing, a host
// thread automating, and the host's GUI thread calling effEditIdle for a while, then pausing
// (the editor's own thread takes over while the host switches programs and reads chunks),
// then calling it again, with keys forwarded and the editor closed and opened again. No race may be
// reported: the console is never drawn from two threads at once.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "plugin/effect_descriptor.h"
#include "test_host.h"
#include "x_session.h"

namespace {

void pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST(X11EditorThreading, HostIdleAndTheFallbackThreadTakeTurns) {
    std::string why;
    if (!x11test::useSessionDisplay(why)) {
        GTEST_SKIP() << why;
    }
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window parent =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1080, 680, 0, 0, 0);
    XMapWindow(display, parent);
    XSync(display, False);

    testhost::Effect fx(createEffect);
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<float> l(128), r(128), ol(128), orr(128);
        for (long block = 0; !stop.load(); ++block) {
            const float level = (block / 50) % 2 == 0 ? 0.4f : 0.0f;
            for (std::size_t i = 0; i < l.size(); ++i) {
                l[i] = level *
                       static_cast<float>((block * 131 + static_cast<long>(i) * 17) % 97 - 48) /
                       48.0f;
                r[i] = -l[i];
            }
            fx.processStereo(l, r, ol, orr);
            pause(1);
        }
    });
    std::thread automation([&] {
        for (int i = 0; !stop.load(); ++i) {
            fx.set(i % 29, static_cast<float>(i % 100) / 100.0f);
            pause(2);
        }
    });

    void* window = reinterpret_cast<void*>(static_cast<std::uintptr_t>(parent));
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(
            fx.dispatch(vst2::effEditOpen, 0, reinterpret_cast<std::intptr_t>(display), window), 1);
        for (int i = 0; i < 15; ++i) {   // the host drives
            fx.dispatch(vst2::effEditIdle);
            fx.dispatch(vst2::effEditKeyDown, '5', 0);
            pause(20);
        }
        // The host stops calling idle but goes on with its other calls: the editor's thread
        // draws meanwhile.
        for (int i = 0; i < 30; ++i) {
            fx.dispatch(vst2::effSetProgram, 0, i % 32);
            char text[64] = {};
            fx.dispatch(vst2::effGetParamDisplay, i % 29, 0, text);
            fx.chunk();
            pause(20);
        }
        for (int i = 0; i < 15; ++i) {   // and drives again
            fx.dispatch(vst2::effEditIdle);
            pause(20);
        }
        fx.dispatch(vst2::effEditClose);
    }
    stop.store(true);
    audio.join();
    automation.join();
    fx.close();
    XDestroyWindow(display, parent);
    XCloseDisplay(display);
}

}   // namespace
