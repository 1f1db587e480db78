#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <thread>

// Answers the capture's modal message box from another thread, as a user would: finds the
// box of this process by its caption, notes what it shows, and clicks a button with real
// window messages.
namespace feedbacktest {

struct SeenMessageBox {
    bool found = false;
    std::wstring text;
    HWND owner = nullptr;
    bool hasYesAndNo = false;
    bool hasIcon = false;
    bool closedByClick = false;
    bool pictureSaved = false;   // the button's own click closed it
};

class MessageBoxWatcher {
public:
    // answer: IDYES or IDNO. With a picture path, what the screen shows of the box is saved there.
    MessageBoxWatcher(const wchar_t* caption, int answer, std::filesystem::path picture = {});
    ~MessageBoxWatcher();
    MessageBoxWatcher(const MessageBoxWatcher&) = delete;
    MessageBoxWatcher& operator=(const MessageBoxWatcher&) = delete;

    // Waits for the watcher to finish and tells what it saw.
    SeenMessageBox result();

private:
    void watch(std::wstring caption, int answer, std::filesystem::path picture);
    std::thread thread;
    SeenMessageBox seen;
};

}  // namespace feedbacktest
