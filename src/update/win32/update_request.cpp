/*
 * Carries a click on the update badge or banner through to a started updater or an opened web
 * page. handleUpdateRequest triggers a check, asks the user and passes the choice to
 * actOnUpdateChoice. For a launch, launchSuiteUpdater looks for an updater on disk, downloads one
 * if none passes verification, and falls back to the repository page. The dialog, page opening and
 * program start go through the UpdateFlow's callables. Client info is copied under the client's
 * mutex, and an updater's path is used for a start while HeldUpdaterFile keeps the verified file
 * open.
 */
#include "update/update_request.h"

#include <windows.h>
#include <shellapi.h>

#include "update/http_request.h"
#include "update/release_endpoints.h"
#include "update/suite_settings.h"
#include "update/update_choice.h"
#include "platform/system_paths.h"
#include "update/update_texts.h"
#include "update/updater_plan.h"

namespace VeloraUpdateShield {

namespace {

// A missing guard counts as not alive.
bool isAlive(const std::shared_ptr<VeloraUpdateClient::LifeGuard>& guard) {
    if (!guard) {
        return false;
    }
    std::lock_guard<std::mutex> lock(guard->mutex);
    return guard->alive;
}

// Without an editor window it tries the calling thread's active window, then the system's
// foreground window; the result can still be null.
HWND ownerFor(void* editorWindow) {
    HWND owner = static_cast<HWND>(editorWindow);
    if (owner == nullptr) {
        owner = GetActiveWindow();
    }
    if (owner == nullptr) {
        owner = GetForegroundWindow();
    }
    return owner;
}

// Returns the raw button id (IDYES 6, IDNO 7, IDCANCEL 2), which goes to actOnUpdateChoice
// unconverted. The updateChoice constants therefore have to agree with these ids.
int askWithMessageBox(HWND owner, const UpdateInfo& info) {
    const std::string text = fallbackMessageText(info.productName, info.installedVersion);
    return MessageBoxA(owner, text.c_str(), fallbackMessageCaption,
                       MB_YESNOCANCEL | MB_ICONINFORMATION | MB_TOPMOST);
}

}  // namespace

// ShellExecuteA's result is a number in a handle's type: above 32 means started, anything else is
// an error code.
int shellStartProgram(void* ownerWindow, const char* verb, const char* file, const char* parameters) {
    const HINSTANCE result = ShellExecuteA(static_cast<HWND>(ownerWindow), verb, file, parameters,
                                           nullptr, SW_SHOWNORMAL);
    return static_cast<int>(reinterpret_cast<INT_PTR>(result));
}

void shellOpenPage(const char* url) {
    ShellExecuteA(nullptr, "open", url, nullptr, nullptr, SW_SHOWNORMAL);
}

UpdateFlow shippedUpdateFlow() {
    UpdateFlow flow;
    flow.release = shippedReleaseLocation();
    flow.publisherSha256 = updaterPublisherSha256;
    flow.portalUrl = releasePortalUrl;
    flow.repositoryUrl = releaseRepositoryUrl;
    return flow;
}

void onUpdateBadgeClicked(VeloraUpdateClient* client, void* editorWindow, const UpdateFlow& flow) {
    handleUpdateRequest(client, editorWindow, flow);
}

// Unlike the badge, the banner reacts only while an update is available.
void onUpdateBannerClicked(VeloraUpdateClient* client, void* editorWindow, const UpdateFlow& flow) {
    if (client != nullptr && client->currentState() == UpdateState::UpdateAvailable) {
        handleUpdateRequest(client, editorWindow, flow);
    }
}

void handleUpdateRequest(VeloraUpdateClient* client, void* editorWindow, const UpdateFlow& flow) {
    if (client == nullptr) {
        return;
    }
    HWND owner = ownerFor(editorWindow);
    const std::shared_ptr<VeloraUpdateClient::LifeGuard> guard = client->lifeGuard;
    if (isAlive(guard)) {
        std::string product;
        std::uint32_t build = 0;
        {
            // The lock ends with this block, so the mutex isn't held across checkForUpdate.
            std::lock_guard<std::mutex> lock(client->mutex);
            product = client->info.productName;
            build = client->info.installedBuild;
        }
        checkForUpdate(client, guard, product, build, flow.release.origin,
                       flow.release.repoPath + manifestPathSuffix);
    }
    const UpdateInfo info = client->copyInfo();
    int choice = flow.askUser(owner, info, client->currentState());
    // A negative answer means no choice came from askUser, so a plain message box asks instead.
    if (choice < 0) {
        choice = askWithMessageBox(owner, info);
    }
    actOnUpdateChoice(client, owner, choice, flow);
}

// Any other choice, such as closing the panel, does nothing.
void actOnUpdateChoice(VeloraUpdateClient* client, void* ownerWindow, int choice,
                       const UpdateFlow& flow) {
    if (choice == updateChoiceLaunch) {
        launchSuiteUpdater(client, ownerWindow, flow);
    } else if (choice == updateChoicePortal) {
        flow.openPage(flow.portalUrl.c_str());
    }
}

// Returns the first candidate that passes verification and leaves it open in held. An empty result
// leaves held empty too, since openVerifiedUpdater releases it on failure.
std::string locateUpdater(const std::string& pluginFolder, const std::string& publisherSha256,
                          HeldUpdaterFile& held) {
    for (const std::string& place : updaterSearchList(pluginFolder)) {
        if (!pathExists(place)) {
            continue;
        }
        // The relative entry is made absolute here, so the shell starts the file that was
        // checked and not one it finds first on its own search path (the host's folder).
        char full[MAX_PATH] = {};
        const DWORD length = GetFullPathNameA(place.c_str(), MAX_PATH, full, nullptr);
        // If the buffer is too small the call returns the size it needs, so a length of MAX_PATH
        // (260) or more means full holds no usable path.
        if (length == 0 || length >= MAX_PATH) {
            continue;
        }
        // A file that fails the check is passed over: someone else may control that place.
        if (openVerifiedUpdater(full, publisherSha256, held) == UpdaterVerdict::verified) {
            return full;
        }
    }
    return {};
}

// Downloads to a scratch file and moves it over the target once verified, so a failed download
// leaves the earlier updater intact. The returned path is not held open, and the caller must
// verify it again.
std::string fetchUpdater(const UpdateFlow& flow) {
    const std::string suite = SuiteSettings::suiteFolder();
    if (suite.empty()) {
        return {};
    }
    CreateDirectoryA(suite.c_str(), nullptr);   // an existing folder is fine
    const std::string target = suite + "\\" + updaterFileName;
    const std::string scratch = updaterDownloadScratchPath(target);
    for (const std::string& url : updaterDownloadUrls(SuiteSettings::readTunnelUrl(), flow.release.root())) {
        if (httpDownloadFile(url, scratch)) {
            HeldUpdaterFile check;
            const bool good = openVerifiedUpdater(scratch, flow.publisherSha256, check) ==
                              UpdaterVerdict::verified;
            // The check's handle shares reading only, so the move below would fail while it is
            // open.
            check.release();
            // If the move fails, the scratch file is deleted and the next address is tried.
            if (good && MoveFileExA(scratch.c_str(), target.c_str(),
                                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
                return target;
            }
        }
        DeleteFileA(scratch.c_str());   // a broken or unverified download never stays
    }
    // The updater an earlier download left is still a candidate (it is checked before it runs).
    return pathExists(target) ? target : std::string();
}

void launchSuiteUpdater(VeloraUpdateClient* client, void* ownerWindow, const UpdateFlow& flow) {
    if (client == nullptr) {
        return;
    }
    std::string installedPath;
    {
        std::lock_guard<std::mutex> lock(client->mutex);
        installedPath = client->info.installedPluginPath;
    }
    const std::string folder = pluginFolderOf(installedPath);
    HeldUpdaterFile held;
    // held lives to the end of this function, so it spans both start attempts.
    std::string updater = locateUpdater(folder, flow.publisherSha256, held);
    if (updater.empty()) {
        updater = fetchUpdater(flow);
        // Needed because fetchUpdater may return an older copy and holds nothing; this call checks
        // the file and fills held.
        if (!updater.empty() &&
            openVerifiedUpdater(updater, flow.publisherSha256, held) != UpdaterVerdict::verified) {
            updater.clear();
        }
    }
    if (updater.empty()) {
        flow.openPage(flow.repositoryUrl.c_str());
        return;
    }
    const std::string parameters = updaterParameters(folder, hostProgramPath());
    // The file stays held through both starts: a refused elevation falls back to a plain
    // start of the same checked file.
    if (flow.startProgram(ownerWindow, "runas", updater.c_str(), parameters.c_str()) <= 32) {
        flow.startProgram(ownerWindow, "open", updater.c_str(), parameters.c_str());
    }
}

}  // namespace VeloraUpdateShield
