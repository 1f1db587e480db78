/*
 * Keeps a count of X errors for each adopted connection and passes errors on other connections to
 * the earlier handler. The handler serves the whole process, so the first adoptDisplay installs it
 * and the last releaseDisplay withdraws it. Errors arrive asynchronously: a caller compares
 * displayErrors before and after an XSync.
 */
#include "editor/x11/x11_errors.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace {

using ErrorHandler = int (*)(Display*, XErrorEvent*);

// Xlib calls the handler with its own lock held: no Xlib call is made while ours is held.
std::mutex ownLock;
std::vector<std::pair<Display*, unsigned long>> ownDisplays;
ErrorHandler previousHandler = nullptr;

int onXError(Display* display, XErrorEvent* error) {
    ErrorHandler next = nullptr;
    {
        std::lock_guard<std::mutex> lock(ownLock);
        for (auto& [own, count] : ownDisplays) {
            if (own == display) {
                ++count;
                return 0;
            }
        }
        next = previousHandler;
    }
    // Called after the lock is released, so the earlier handler cannot deadlock on it.
    return next != nullptr ? next(display, error) : 0;
}

}   // namespace

void adoptDisplay(Display* display) {
    bool first = false;
    {
        std::lock_guard<std::mutex> lock(ownLock);
        first = ownDisplays.empty();
        ownDisplays.emplace_back(display, 0);
    }
    if (first) {
        ErrorHandler before = XSetErrorHandler(onXError);
        std::lock_guard<std::mutex> lock(ownLock);
        // Ours may still be installed; storing it as its own predecessor would make onXError call
        // itself without end.
        previousHandler = before != onXError ? before : previousHandler;
    }
}

void releaseDisplay(Display* display) {
    bool last = false;
    ErrorHandler before = nullptr;
    {
        std::lock_guard<std::mutex> lock(ownLock);
        std::erase_if(ownDisplays, [display](const auto& entry) { return entry.first == display; });
        last = ownDisplays.empty();
        before = previousHandler;
    }
    if (last) {
        // Put the earlier handler back unless someone installed theirs after ours.
        if (ErrorHandler current = XSetErrorHandler(before); current != onXError) {
            // Their handler may still call onXError, so previousHandler stays set.
            XSetErrorHandler(current);
        }
    }
}

unsigned long displayErrors(Display* display) {
    std::lock_guard<std::mutex> lock(ownLock);
    for (const auto& [own, count] : ownDisplays) {
        if (own == display) {
            return count;
        }
    }
    return 0;
}
