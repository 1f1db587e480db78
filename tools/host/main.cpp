// vevovu-host: a small Windows host with a real window. It loads a VST 2 module through its
// entry point, opens the effect's editor in a top-level frame, plays a WAV file or the
// built-in material through processReplacing on its own audio thread in real time, and runs
// the message loop until the frame is closed, or saves a screenshot and quits.
//
//   vevovu-host [--plugin DLL] [--preset NAME|NUMBER] [--compact] [--silent] [--print-state]
//               [--screenshot FILE.png [--after-ms N]] [--update-panel FILE.png]
//               [--app-data FOLDER] [INPUT.wav]
//
// --update-panel clicks the editor's update badge once the editor shows (the check reads the
// suite's settings.ini under %APPDATA%, so a mirror named there answers), saves the update
// panel as the screen shows it once it has painted, closes it with Escape and quits.
// --app-data points %APPDATA% at FOLDER for the host and the plug-in (a profile of its own:
// the suite's settings, the session file).
//
// --print-state writes the editor's top-left corner in screen pixels once it shows
// ("editor-origin X Y") and every parameter's value as getParameter reads it when the
// frame closes ("parameter INDEX NAME VALUE"), for scripts that drive the editor with a
// real pointer.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "common/built_in_material.h"
#include "platform/environment.h"
#include "platform/plugin_module.h"
#include "vst2/vst2_abi.h"
#include "common/audio_file.h"
#include "window_capture.h"

namespace {

constexpr wchar_t frameClassName[] = L"VevovuHostFrame";
constexpr float sampleRate = 48000.0f;
constexpr int blockFrames = 480;   // 10 ms
constexpr UINT_PTR screenshotTimer = 7;
constexpr UINT_PTR updatePanelTimer = 8;
constexpr UINT updatePanelPollMs = 250;
constexpr int updatePanelPatienceTicks = 120;   // the check may wait out two time-outs
// The header's buttons, in the editor's design units.
constexpr LPARAM compactButtonAt = MAKELPARAM(1036, 25);
constexpr LPARAM updateBadgeAt = MAKELPARAM(934, 25);

struct Options {
    std::string plugin;
    std::string preset;
    std::string input;
    std::string screenshot;
    std::string updatePanel;
    std::string appData;
    int afterMs = 1500;
    bool compact = false;
    bool silent = false;
    bool printState = false;
};

HWND frameWindow = nullptr;

// The --update-panel run: where the picture goes, how long the panel has been awaited, and
// whether it was saved.
struct UpdatePanelShot {
    std::wstring png;
    int ticks = 0;
    int shownTicks = 0;
    bool saved = false;
};
UpdatePanelShot panelShot;

// Resizes the frame so its client area is the editor's new size.
void fitFrame(int width, int height) {
    if (frameWindow == nullptr) {
        return;
    }
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, GetWindowLongW(frameWindow, GWL_STYLE), FALSE, GetWindowLongW(frameWindow, GWL_EXSTYLE));
    SetWindowPos(frameWindow, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOMOVE);
}

std::intptr_t hostCallback(vst2::AEffect*, std::int32_t opcode, std::int32_t index, std::intptr_t value, void*,
                           float) {
    switch (opcode) {
        case 1: return 2400;   // audioMasterVersion
        case vst2::audioMasterSizeWindow:
            fitFrame(index, static_cast<int>(value));
            return 1;
        default: return 0;
    }
}

// A click as a user's: press and release on the editor, handled in the message loop.
void postClick(HWND window, LPARAM at) {
    PostMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(window, WM_LBUTTONUP, 0, at);
}

// Runs on the frame's timer, which the panel's own message loop dispatches while it is open:
// once the panel has shown for a tick it is saved and closed, then the frame.
void pollUpdatePanel(HWND frame) {
    HWND panel = FindWindowW(L"VeloraUpdatePanelModalCls", nullptr);
    if (panel == nullptr || !IsWindowVisible(panel)) {
        if (++panelShot.ticks > updatePanelPatienceTicks || panelShot.shownTicks > 0) {
            KillTimer(frame, updatePanelTimer);
            PostMessageW(frame, WM_CLOSE, 0, 0);
        }
        return;
    }
    if (panelShot.shownTicks++ == 0) {
        return;   // painted by the next tick
    }
    WindowPixels picture;
    panelShot.saved = captureShownWindow(panel, picture) && savePng(picture, panelShot.png);
    if (panelShot.saved) {
        std::printf("update panel: %d x %d\n", picture.width, picture.height);
        std::fflush(stdout);
    }
    PostMessageW(panel, WM_KEYDOWN, VK_ESCAPE, 0);
}

LRESULT CALLBACK frameProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_TIMER:
            if (wParam == updatePanelTimer) {
                pollUpdatePanel(window);
                return 0;
            }
            if (wParam == screenshotTimer) {
                KillTimer(window, screenshotTimer);
                PostMessageW(window, WM_CLOSE, 0, 0);
                return 0;
            }
            break;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string number;
        if (a == "--plugin") {
            if (!value(o.plugin)) return false;
        } else if (a == "--preset") {
            if (!value(o.preset)) return false;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return false;
        } else if (a == "--update-panel") {
            if (!value(o.updatePanel)) return false;
        } else if (a == "--app-data") {
            if (!value(o.appData)) return false;
        } else if (a == "--after-ms") {
            if (!value(number)) return false;
            o.afterMs = std::atoi(number.c_str());
        } else if (a == "--compact") {
            o.compact = true;
        } else if (a == "--silent") {
            o.silent = true;
        } else if (a == "--print-state") {
            o.printState = true;
        } else if (!a.empty() && a[0] != '-' && o.input.empty()) {
            o.input = a;
        } else {
            return false;
        }
    }
    // A screenshot's timer would close the frame under the open panel.
    return o.updatePanel.empty() || o.screenshot.empty();
}

std::wstring widen(const std::string& text) {
    std::wstring wide(text.size() + 1, L'\0');
    const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
    wide.resize(n > 0 ? static_cast<std::size_t>(n - 1) : 0);
    return wide;
}

int findProgram(vst2::AEffect* effect, const std::string& name) {
    char* end = nullptr;
    const long number = std::strtol(name.c_str(), &end, 10);
    if (end != name.c_str() && *end == '\0') {
        return number >= 0 && number < effect->numPrograms ? static_cast<int>(number) : -1;
    }
    for (int i = 0; i < effect->numPrograms; ++i) {
        char text[64] = {};
        effect->dispatcher(effect, vst2::effGetProgramNameIndexed, i, 0, text, 0.0f);
        if (_stricmp(text, name.c_str()) == 0) {
            return i;
        }
    }
    return -1;
}

// The material the audio thread loops: the input file, else the built-in material.
bool loadMaterial(const Options& o, std::vector<float>& left, std::vector<float>& right) {
    if (o.input.empty()) {
        StereoBuffer material = builtInMaterial(10.0f, sampleRate);
        left = std::move(material.left);
        right = std::move(material.right);
        return true;
    }
    AudioFile audio;
    std::string error;
    if (!readAudioFile(o.input, audio, error)) {
        std::fprintf(stderr, "vevovu-host: %s\n", error.c_str());
        return false;
    }
    const std::int64_t frames = audio.frames();
    left.resize(static_cast<std::size_t>(frames));
    right.resize(static_cast<std::size_t>(frames));
    for (std::int64_t f = 0; f < frames; ++f) {
        left[f] = audio.samples[f * audio.channels];
        right[f] = audio.samples[f * audio.channels + (audio.channels > 1 ? 1 : 0)];
    }
    return frames > 0;
}

// Feeds the effect one block every 10 ms, as a sound card would, until told to stop.
void playAudio(vst2::AEffect* effect, const std::vector<float>& left, const std::vector<float>& right, bool silent,
               const std::atomic<bool>& stop) {
    std::vector<float> inL(blockFrames), inR(blockFrames), outL(blockFrames), outR(blockFrames);
    float* inputs[2] = {inL.data(), inR.data()};
    float* outputs[2] = {outL.data(), outR.data()};
    std::size_t position = 0;
    auto next = std::chrono::steady_clock::now();
    while (!stop.load()) {
        for (int i = 0; i < blockFrames; ++i) {
            inL[i] = silent ? 0.0f : left[position];
            inR[i] = silent ? 0.0f : right[position];
            position = (position + 1) % left.size();
        }
        effect->processReplacing(effect, inputs, outputs, blockFrames);
        next += std::chrono::milliseconds(10);
        std::this_thread::sleep_until(next);
    }
}

void printParameters(vst2::AEffect* effect) {
    for (int i = 0; i < effect->numParams; ++i) {
        char name[64] = {};
        effect->dispatcher(effect, vst2::effGetParamName, i, 0, name, 0.0f);
        std::printf("parameter %d %s %.7f\n", i, name, static_cast<double>(effect->getParameter(effect, i)));
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: vevovu-host [--plugin DLL] [--preset NAME|NUMBER] [--compact] [--silent] [--print-state]\n"
                     "                   [--screenshot FILE.png [--after-ms N]] [--update-panel FILE.png]\n"
                     "                   [--app-data FOLDER] [INPUT.wav]\n");
        return 2;
    }
    if (!o.appData.empty()) {
        setEnvironmentVariable("APPDATA", o.appData.c_str());
    }
    if (o.plugin.empty()) {
        o.plugin = programFolder() + "..\\plugin\\" + ownPluginFileName();
    }
    PluginModule module;
    openPluginModule(module, o.plugin);
    if (module.entry == nullptr) {
        std::fprintf(stderr, "vevovu-host: %s: %s\n", o.plugin.c_str(), module.error.c_str());
        return 1;
    }
    vst2::AEffect* effect = module.entry(hostCallback);
    if (effect == nullptr || effect->magic != vst2::effectMagic || (effect->flags & vst2::effFlagsHasEditor) == 0) {
        std::fprintf(stderr, "vevovu-host: the plug-in offers no editor\n");
        return 1;
    }
    std::vector<float> left, right;
    if (!loadMaterial(o, left, right)) {
        return 1;
    }
    effect->dispatcher(effect, vst2::effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, vst2::effSetSampleRate, 0, 0, nullptr, sampleRate);
    effect->dispatcher(effect, vst2::effSetBlockSize, 0, blockFrames, nullptr, 0.0f);
    if (!o.preset.empty()) {
        const int program = findProgram(effect, o.preset);
        if (program < 0) {
            std::fprintf(stderr, "vevovu-host: no program \"%s\"\n", o.preset.c_str());
            effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0.0f);
            return 1;
        }
        effect->dispatcher(effect, vst2::effSetProgram, 0, program, nullptr, 0.0f);
    }
    effect->dispatcher(effect, vst2::effMainsChanged, 0, 1, nullptr, 0.0f);

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = frameProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = frameClassName;
    RegisterClassExW(&wc);
    frameWindow = CreateWindowExW(0, frameClassName, L"vevovu-host", WS_OVERLAPPEDWINDOW & ~WS_THICKFRAME,
                                  CW_USEDEFAULT, CW_USEDEFAULT, 400, 300, nullptr, nullptr, wc.hInstance, nullptr);
    vst2::ERect* rect = nullptr;
    effect->dispatcher(effect, vst2::effEditGetRect, 0, 0, &rect, 0.0f);
    if (frameWindow == nullptr || rect == nullptr) {
        std::fprintf(stderr, "vevovu-host: no frame window or editor size\n");
        return 1;
    }
    fitFrame(rect->right - rect->left, rect->bottom - rect->top);
    ShowWindow(frameWindow, SW_SHOW);
    if (effect->dispatcher(effect, vst2::effEditOpen, 0, 0, frameWindow, 0.0f) != 1) {
        std::fprintf(stderr, "vevovu-host: the editor did not open\n");
        return 1;
    }
    HWND editor = FindWindowExW(frameWindow, nullptr, L"VevovuZezarodUI", nullptr);
    if (o.compact && editor != nullptr) {
        // The header's compact button, clicked as a user clicks it.
        SendMessageW(editor, WM_LBUTTONDOWN, MK_LBUTTON, compactButtonAt);
        SendMessageW(editor, WM_LBUTTONUP, 0, compactButtonAt);
    }
    if (!o.updatePanel.empty() && editor != nullptr) {
        panelShot.png = widen(o.updatePanel);
        postClick(editor, updateBadgeAt);
        SetTimer(frameWindow, updatePanelTimer, updatePanelPollMs, nullptr);
    }

    if (o.printState && editor != nullptr) {
        UpdateWindow(editor);
        POINT origin{0, 0};
        ClientToScreen(editor, &origin);
        std::printf("editor-origin %ld %ld\n", static_cast<long>(origin.x), static_cast<long>(origin.y));
        std::fflush(stdout);
    }

    std::atomic<bool> stop{false};
    std::thread audio(playAudio, effect, std::cref(left), std::cref(right), o.silent, std::cref(stop));
    if (!o.screenshot.empty()) {
        SetTimer(frameWindow, screenshotTimer, static_cast<UINT>(o.afterMs > 0 ? o.afterMs : 1), nullptr);
    }
    int status = 0;
    bool captured = false;
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!captured && msg.message == WM_CLOSE && msg.hwnd == frameWindow && !o.screenshot.empty()) {
            captured = true;
            WindowPixels picture;
            if (editor == nullptr || !captureWindow(editor, picture) || !savePng(picture, widen(o.screenshot))) {
                std::fprintf(stderr, "vevovu-host: could not save %s\n", o.screenshot.c_str());
                status = 1;
            } else {
                std::printf("%s: %d x %d\n", o.screenshot.c_str(), picture.width, picture.height);
            }
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
        if (msg.message == WM_CLOSE && msg.hwnd == frameWindow) {
            break;
        }
    }
    stop.store(true);
    audio.join();
    if (o.printState) {
        printParameters(effect);
    }
    if (!o.updatePanel.empty() && !panelShot.saved) {
        std::fprintf(stderr, "vevovu-host: no update panel to save as %s\n", o.updatePanel.c_str());
        status = 1;
    }
    effect->dispatcher(effect, vst2::effEditClose, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, vst2::effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, vst2::effClose, 0, 0, nullptr, 0.0f);
    if (IsWindow(frameWindow)) {
        DestroyWindow(frameWindow);
    }
    return status;
}
