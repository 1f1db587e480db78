/*
 * Builds the message box question around a line such as "Name v1.2", made from the two arguments.
 */
#include "update/update_choice.h"

std::string fallbackMessageText(std::string_view productName, std::string_view installedVersion) {
    std::string text = "VELORA AUDIO SUITE // UPDATE CONTROL\n\n";
    text.append(productName).append(" v").append(installedVersion);
    text.append("\n\n[YES] Launch VeloraUpdater (All 15 Plugins)\n[NO] Open Release Portal\n[CANCEL] Close");
    return text;
}
