#pragma once

#include <string>
#include <string_view>

// The user's answer to an update request, as the panel and the fallback message box give
// it: the system's dialog result codes.
constexpr int updateChoiceLaunch = 6;    // IDYES: start the suite updater
constexpr int updateChoicePortal = 7;    // IDNO: open the release portal
constexpr int updateChoiceClose = 2;     // IDCANCEL: nothing
constexpr int updateChoiceNoPanel = -1;  // the panel could not be shown: ask with a message box

inline constexpr char fallbackMessageCaption[] = "Velora Audio Suite - Auto-Updater";

// The fallback message box's question.
std::string fallbackMessageText(std::string_view productName, std::string_view installedVersion);
