/*
 * Opens the editor the way a host would, in a window the test owns, and lets tests drive it.
 * Construction creates the effect, then the frame, then the editor inside it; teardown closes the
 * editor while its parent window still exists. In between, a test pushes audio blocks, sends ticks
 * and reads back state or pixels.
 */
#include "editor_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace editortest {

HWND makeFrameWindow(HWND parent, int width, int height) {
    // The static initializer runs once per process, since registering the same class name again
    // would fail.
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VzTestHostFrame";
        return RegisterClassExW(&wc) != 0;
    }();
    (void)registered;
    const DWORD style = parent == nullptr ? WS_OVERLAPPEDWINDOW | WS_VISIBLE : WS_CHILD | WS_VISIBLE;
    return CreateWindowExW(0, L"VzTestHostFrame", L"test host", style, 0, 0, width, height, parent, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

HostFrame::HostFrame() { window = makeFrameWindow(nullptr, 1200, 800); }

HostFrame::~HostFrame() {
    if (window != nullptr) {
        DestroyWindow(window);
    }
}

OpenEditor::OpenEditor() : fx(Hooks::get().entry) {
    if (fx.effect == nullptr || host.window == nullptr) {
        ADD_FAILURE() << "no effect or no host window";
        return;
    }
    fx.dispatch(vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
    fx.dispatch(vst2::effMainsChanged, 0, 1);
    EXPECT_EQ(fx.dispatch(vst2::effEditOpen, 0, 0, host.window), 1);
    // effEditOpen answers only with a status, so the window is found by class among the frame's
    // direct children.
    editor = FindWindowExW(host.window, nullptr, L"VevovuZezarodUI", nullptr);
    EXPECT_NE(editor, nullptr);
}

OpenEditor::~OpenEditor() {
    if (fx.effect != nullptr && fx.effect->object != nullptr) {
        fx.dispatch(vst2::effEditClose);
    }
}

EditorProbe OpenEditor::probe() const {
    EditorProbe p{};
    Hooks::get().probe(fx.effect, &p);
    return p;
}

void OpenEditor::tick() const {
    SendMessageW(editor, WM_TIMER, 1, 0);
    UpdateWindow(editor);
}

WindowPixels OpenEditor::picture() const {
    WindowPixels p;
    EXPECT_TRUE(captureWindow(editor, p));
    return p;
}

void OpenEditor::silence() const {
    std::vector<float> l(256, 0.0f), r(256, 0.0f), ol(256), orr(256);
    // 60 blocks of 256 frames make 15360 frames, 0.32 s at 48 kHz.
    for (int i = 0; i < 60; ++i) {
        fx.processStereo(l, r, ol, orr);
    }
}

void OpenEditor::sound() const {
    std::vector<float> l(256, 0.25f), r(256, -0.25f), ol(256), orr(256);
    fx.processStereo(l, r, ol, orr);
}

}  // namespace editortest
