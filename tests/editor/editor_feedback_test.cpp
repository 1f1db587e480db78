// FEEDBACK in the console: a click with real window messages runs the diagnostic capture with
// the editor's last composed frame and the instance's state, and asks the user; the answer
// comes from a watcher thread as a user's click would.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "editor_fixture.h"
#include "profile_folder.h"
#include "win32/message_box_watcher.h"

namespace {

using editortest::OpenEditor;

// The error code keeps a folder that can't be opened from throwing: the list comes back empty and
// the caller's count check reports it.
std::vector<std::filesystem::path> filesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        found.push_back(entry.path());
    }
    return found;
}

// Binary mode matters on Windows, where text mode would turn CR LF into LF and shift the offsets
// in the bitmap. A file that can't be opened gives an empty string.
std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Lowest byte first: 36 04 00 00 gives 0x436 = 1078. The caller must make sure four bytes exist at
// the offset. Going through unsigned char keeps bytes from 0x80 up from being sign-extended.
std::uint32_t le32(const std::string& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return v;
}

// Empty when the clipboard can't be opened or holds no text. The handle still belongs to the
// clipboard, so it is unlocked but not freed, and the text is copied before that.
std::string clipboardText() {
    std::string text;
    if (OpenClipboard(nullptr)) {
        if (HANDLE data = GetClipboardData(CF_TEXT)) {
            if (const char* p = static_cast<const char*>(GlobalLock(data))) {
                text = p;
                GlobalUnlock(data);
            }
        }
        CloseClipboard();
    }
    return text;
}

TEST(EditorFeedback, ClickCapturesTheFrameAndTheStateAndAsks) {
    // Declared before the editor, so the folder outlives it.
    testhost::ProfileFolder profile;
    OpenEditor e;
    e.fx.set(12, 0.4f);
    UpdateWindow(e.editor);   // a composed frame to capture
    const WindowPixels shown = e.picture();

    // The watcher must exist before the click: SendMessageW returns only once the click is
    // handled, and a modal box would hold this thread until another one answers.
    feedbacktest::MessageBoxWatcher watcher(L"Velora Feedback Shield", IDNO);
    SendMessageW(e.editor, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(856, 25));
    SendMessageW(e.editor, WM_LBUTTONUP, 0, MAKELPARAM(856, 25));
    const feedbacktest::SeenMessageBox seen = watcher.result();
    ASSERT_TRUE(seen.found) << "no message box after FEEDBACK";
    EXPECT_TRUE(seen.hasYesAndNo);

    const std::filesystem::path root = profile.root / "VeloraAudio" / "Feedback";
    const std::vector<std::filesystem::path> reports = filesIn(root / "reports");
    const std::vector<std::filesystem::path> shots = filesIn(root / "screenshots");
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_EQ(shots.size(), 1u);
    const std::string report = readAll(reports[0]);
    EXPECT_NE(report.find("VevovuZezarod"), std::string::npos);
    EXPECT_NE(report.find("\"state\": {\"plugin\":\"VevovuZezarod\""), std::string::npos) << report;
    EXPECT_NE(report.find("\"p12\":0.4"), std::string::npos) << "the state snapshot holds M_Depth";

    // A 24-bit bottom-up picture of the editor's frame, as the window showed it.
    const std::string bmp = readAll(shots[0]);
    // 54 bytes are the 14 of the file header and the 40 of the info header; the width is at offset
    // 18 and the height at 22.
    ASSERT_GE(bmp.size(), 54u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    const int width = static_cast<int>(le32(bmp, 18));
    const int height = static_cast<int>(le32(bmp, 22));
    EXPECT_EQ(width, shown.width);
    EXPECT_EQ(height, shown.height);
    // Rows are padded to a multiple of four bytes: 5 pixels take 15 bytes and are stored in 16.
    const std::size_t rowBytes = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    ASSERT_EQ(bmp.size(), 54 + rowBytes * static_cast<std::size_t>(height));
    for (const auto& [x, y] : {std::pair{20, 20}, {540, 300}, {1000, 600}, {300, 200}}) {
        // The last row comes first in the file, so row y is height - 1 - y rows in. Each pixel is
        // stored blue, green, red and is put together as 0xRRGGBB to match the captured picture.
        const std::size_t at = 54 + static_cast<std::size_t>(height - 1 - y) * rowBytes + static_cast<std::size_t>(x) * 3;
        const std::uint32_t pixel = (static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 2])) << 16) |
                                    (static_cast<std::uint32_t>(static_cast<unsigned char>(bmp[at + 1])) << 8) |
                                    static_cast<unsigned char>(bmp[at]);
        EXPECT_EQ(pixel, shown.at(x, y)) << x << ", " << y;
    }

    EXPECT_TRUE(std::filesystem::exists(root / "FEEDBACK_LOG.md"));
    // The clipboard must name this very report, by its file name without the extension.
    const std::string clip = clipboardText();
    EXPECT_NE(clip.find(reports[0].stem().string()), std::string::npos) << clip;
    EXPECT_EQ(GetFocus() == nullptr, false) << "the keyboard focus came back";
}

}  // namespace
