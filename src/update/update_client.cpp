#include "update/update_client.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "update/http_request.h"
#include "update/manifest_reader.h"
#include "update/release_endpoints.h"
#include "update/suite_settings.h"
#include "update/update_texts.h"

namespace VeloraUpdateShield {

namespace {

bool isAlive(VeloraUpdateClient::LifeGuard& guard) {
    std::lock_guard<std::mutex> lock(guard.mutex);
    return guard.alive;
}

// The developer's own manifest, when it exists and holds 1 to 99999 bytes.
bool readDeveloperManifest(std::string& text) {
#ifdef _WIN32
    std::FILE* file = std::fopen(developerManifestFile, "r");
    if (file == nullptr) {
        return false;
    }
    // Stays -1 when seeking fails, so the range test below also covers a size that could not be
    // measured.
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        size = std::ftell(file);
        std::fseek(file, 0, SEEK_SET);
    }
    if (size < 1 || size > developerManifestMaxBytes) {
        std::fclose(file);
        return false;
    }
    text.assign(static_cast<std::size_t>(size), '\0');
    // Text mode turns line ends into one byte, so fewer bytes may arrive than the size.
    const std::size_t got = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    text.resize(got);
    // Cuts the text at its first zero byte, if it has one.
    text.resize(std::strlen(text.c_str()));
    return true;
#else
    (void)text;
    return false;   // the developer's drive exists only on Windows machines
#endif
}

// The "t" value changes every second, so no cache on the way serves an old manifest.
std::string freshQuery() { return "?t=" + std::to_string(static_cast<long long>(std::time(nullptr))); }

}  // namespace

VeloraUpdateClient::~VeloraUpdateClient() {
    if (lifeGuard) {
        // Taking this mutex waits for an applyManifest that has already found the client alive, so
        // its writes finish before the members are destroyed. The block ends before the reset,
        // which may free the mutex.
        std::lock_guard<std::mutex> lock(lifeGuard->mutex);
        lifeGuard->alive = false;
    }
    lifeGuard.reset();
}

void VeloraUpdateClient::identify() {
    // Resolved before locking, because it may read files and copyInfo would have to wait for them.
    std::string path = SuiteSettings::resolveInstalledPluginPath(updateProductName);
    std::lock_guard<std::mutex> lock(mutex);
    info.productName = updateProductName;
    info.installedVersion = updateInstalledVersion;
    info.installedBuild = updateInstalledBuild;
    info.installedPluginPath = std::move(path);
}

UpdateInfo VeloraUpdateClient::copyInfo() const {
    std::lock_guard<std::mutex> lock(mutex);
    return info;
}

ReleaseLocation shippedReleaseLocation() {
    return {std::string("https://") + releaseHost, releaseRepoPath};
}

bool applyManifest(VeloraUpdateClient* client, VeloraUpdateClient::LifeGuard& guard,
                   std::string_view text, const std::string& productName,
                   std::uint32_t installedBuild) {
    const ManifestEntry entry = parseManifestEntry(text, productName);
    std::lock_guard<std::mutex> guardLock(guard.mutex);
    if (!guard.alive || client == nullptr) {
        return true;
    }
    std::lock_guard<std::mutex> lock(client->mutex);
    UpdateState decision = UpdateState::UpToDate;
    if (entry.found) {
        client->info.latestVersion = entry.version;
        client->info.latestBuild = entry.build;
        client->info.releaseNotes = entry.notes;
        if (isNewerRelease(comparableBuild(entry), entry.version, installedBuild,
                           client->info.installedVersion)) {
            decision = UpdateState::UpdateAvailable;
        }
    }
    client->state.exchange(static_cast<std::int32_t>(decision), std::memory_order_acq_rel);
    return true;
}

void checkForUpdate(VeloraUpdateClient* client,
                    const std::shared_ptr<VeloraUpdateClient::LifeGuard>& guard,
                    const std::string& productName, std::uint32_t installedBuild,
                    const std::string& releaseOrigin, const std::string& manifestPath) {
    // Spares the work for a client already gone. It proves nothing for later, so the flag is
    // tested again before each write.
    if (client == nullptr || !guard || !isAlive(*guard)) {
        return;
    }
    // No lock is held from here on while files and the network are read.
    std::string text;
    if (readDeveloperManifest(text)) {
        applyManifest(client, *guard, text, productName, installedBuild);
        return;
    }
    if (const std::string mirror = SuiteSettings::readTunnelUrl(); !mirror.empty()) {
        // A mirror that fails leaves the release origin to be tried; one that answers ends the
        // check, even if its manifest lacks the product.
        if (httpGetText(mirror + manifestPathSuffix + freshQuery(), text)) {
            applyManifest(client, *guard, text, productName, installedBuild);
            return;
        }
    }
    if (httpGetText(releaseOrigin + manifestPath + freshQuery(), text)) {
        applyManifest(client, *guard, text, productName, installedBuild);
        return;
    }
    // Reached only when no source gave a text. The client may have gone during the waits, hence
    // the new test under the lock.
    std::lock_guard<std::mutex> lock(guard->mutex);
    if (guard->alive) {
        client->state.exchange(static_cast<std::int32_t>(UpdateState::CheckFailed),
                               std::memory_order_acq_rel);
    }
}

}  // namespace VeloraUpdateShield
