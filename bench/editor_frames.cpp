// Saves the frames the editor benchmark composes as PNG files, so that a change to the drawing
// can be checked for the same pixels: the still frame (the first, drawn whole) and the
// animated frames after it, at full and at compact size.
//
//   vz_editor_frames FOLDER [FRAMES]     (default 6 animated frames per size)
//
// Windows build only (run under Wine); compare two folders' files byte for byte or pixel by
// pixel.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "editor/frame_composition.h"
#include "playing_console.h"
#include "window_capture.h"

namespace {

bool layerPixels(const BackBuffer& layer, WindowPixels& picture) {
    DIBSECTION dib{};
    if (layer.dib == nullptr ||
        GetObjectW(static_cast<HGDIOBJ>(layer.dib), sizeof dib, &dib) != sizeof dib ||
        dib.dsBm.bmBits == nullptr) {
        return false;
    }
    GdiFlush();
    picture.width = layer.width;
    picture.height = layer.height;
    picture.pixels.resize(static_cast<std::size_t>(layer.width) * layer.height);
    for (int y = 0; y < layer.height; ++y) {
        std::memcpy(&picture.pixels[static_cast<std::size_t>(y) * layer.width],
                    static_cast<const std::uint8_t*>(dib.dsBm.bmBits) +
                        static_cast<std::ptrdiff_t>(y) * dib.dsBm.bmWidthBytes,
                    static_cast<std::size_t>(layer.width) * 4);
    }
    return true;
}

bool saveFrames(const std::wstring& folder, const wchar_t* name, int width, int height,
                int frames) {
    PlayingConsole console;
    HDC screen = CreateCompatibleDC(nullptr);
    bool ok = true;
    for (int frame = 0; frame <= frames && ok; ++frame) {
        if (frame > 0) {
            console.step();
        }
        WindowPixels picture;
        const std::wstring file =
            folder + L"\\" + name +
            (frame == 0 ? std::wstring(L"-still") : L"-" + std::to_wstring(frame)) + L".png";
        ok = composeFrame(console.session, screen, width, height) &&
             layerPixels(console.session.compositionLayer, picture) && savePng(picture, file);
        if (!ok) {
            std::fprintf(stderr, "vz_editor_frames: could not compose or save %ls\n", file.c_str());
        }
    }
    DeleteDC(screen);
    return ok;
}

}   // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: vz_editor_frames FOLDER [FRAMES]\n");
        return 2;
    }
    const int frames = argc > 2 ? std::max(1, _wtoi(argv[2])) : 6;
    CreateDirectoryW(argv[1], nullptr);
    // An application-data folder of its own, so that what other runs left in the prefix's
    // profile (a session vault lights RECOVER) does not reach the pictures.
    const std::wstring appData = std::wstring(argv[1]) + L"\\app-data";
    CreateDirectoryW(appData.c_str(), nullptr);
    SetEnvironmentVariableW(L"APPDATA", appData.c_str());
    const bool ok = saveFrames(argv[1], L"full", 1080, 680, frames) &&
                    saveFrames(argv[1], L"compact", 864, 544, frames);
    return ok ? 0 : 1;
}
