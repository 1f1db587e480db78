#pragma once

#include <string>

#include "update/update_client.h"
#include "update/update_panel.h"
#include "update/updater_signature.h"

// The update request: what a click on the editor's update badge or banner starts. It checks
// the release manifest, asks the user (the update panel, else a message box) and carries out
// the answer: start the suite updater, elevated, or open the release portal. Runs
// synchronously on the editor's window thread. Windows only (the Linux build has no editor).
namespace VeloraUpdateShield {

// Starts a program through the shell with a verb ("runas", "open"); the shell's code, above 32
// when it started.
using StartProgramFn = int (*)(void* ownerWindow, const char* verb, const char* file,
                               const char* parameters);
// Opens a web page in the user's browser.
using OpenPageFn = void (*)(const char* url);
// Asks the user what to do about the update; a choice of update_choice.h.
using AskUserFn = int (*)(void* ownerWindow, const UpdateInfo& info, UpdateState state);

int shellStartProgram(void* ownerWindow, const char* verb, const char* file, const char* parameters);
void shellOpenPage(const char* url);

// Everything the flow takes from the build, and the system actions it uses. The shipped
// plug-in always runs with shippedUpdateFlow(); the tests hand in their own release
// location, publisher and actions.
struct UpdateFlow {
    ReleaseLocation release;
    std::string publisherSha256;
    std::string portalUrl;
    std::string repositoryUrl;
    AskUserFn askUser = showUpdatePanel;
    StartProgramFn startProgram = shellStartProgram;
    OpenPageFn openPage = shellOpenPage;
};
UpdateFlow shippedUpdateFlow();

// The editor's badge: check, ask, act.
void onUpdateBadgeClicked(VeloraUpdateClient* client, void* editorWindow, const UpdateFlow& flow);
// The editor's banner: the same, while it is shown (an update is available).
void onUpdateBannerClicked(VeloraUpdateClient* client, void* editorWindow, const UpdateFlow& flow);

void handleUpdateRequest(VeloraUpdateClient* client, void* editorWindow, const UpdateFlow& flow);
// What the panel's (or the message box's) answer does: launch, open the portal, or nothing.
void actOnUpdateChoice(VeloraUpdateClient* client, void* ownerWindow, int choice,
                       const UpdateFlow& flow);
// Starts the first updater that passes the signature check, from the search list or
// downloaded; opens the repository page when there is none.
void launchSuiteUpdater(VeloraUpdateClient* client, void* ownerWindow, const UpdateFlow& flow);
// The first entry of the search list that exists and passes the check, held in held; empty
// when none does.
std::string locateUpdater(const std::string& pluginFolder, const std::string& publisherSha256,
                          HeldUpdaterFile& held);
// Downloads the updater into the suite folder: the file replaces the one there only when the
// download is complete and passes the check. The updater file's path when one is there
// afterwards (new or old, still to be checked before it starts); empty otherwise.
std::string fetchUpdater(const UpdateFlow& flow);

}  // namespace VeloraUpdateShield
