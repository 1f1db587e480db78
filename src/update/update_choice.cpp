#include "update/update_choice.h"

#include <string>

#include "state/suite_members.h"

std::string fallbackMessageText(std::string_view productName, std::string_view installedVersion) {
    std::string text = "VELORA AUDIO SUITE // UPDATE CONTROL\n\n";
    text.append(productName).append(" v").append(installedVersion);
    text.append("\n\n[YES] Launch VeloraUpdater (All ").append(std::to_string(suiteMembers::pluginCount));
    text.append(" Plugins)\n[NO] Open Release Portal\n[CANCEL] Close");
    return text;
}
