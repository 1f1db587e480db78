#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace VeloraUpdateShield {

// What the last finished check found. The painters read it without a lock.
enum class UpdateState : std::int32_t {
    Idle = 0,              // no check has finished since the client was built
    UpToDate = 2,          // no newer release of this product, or the manifest does not list it
    UpdateAvailable = 3,   // a newer build or version
    CheckFailed = 6,       // no manifest could be fetched
};

// What is installed and what the manifest applied last lists; copied whole into the panel.
struct UpdateInfo {
    std::string productName;
    std::string installedVersion;
    std::uint32_t installedBuild = 0;
    std::string latestVersion;       // empty until a manifest listing the product was applied
    std::uint32_t latestBuild = 0;   // 0 until then
    std::string releaseNotes;
    std::string installedPluginPath;
};

// The update client each plug-in instance owns. A check copies what it needs, works with no
// lock held and writes its results only while the client's LifeGuard is alive, so a check
// that ends after the client has gone changes nothing. Lock order: the LifeGuard's mutex
// before the client's mutex.
struct VeloraUpdateClient {
    // Liveness shared with running checks; teardown clears alive under its mutex.
    struct LifeGuard {
        std::mutex mutex;
        bool alive = true;
    };

    std::atomic<std::int32_t> state{static_cast<std::int32_t>(UpdateState::Idle)};
    UpdateInfo info;      // guarded by mutex (its own thread may read the strings without it)
    mutable std::mutex mutex;
    std::shared_ptr<LifeGuard> lifeGuard = std::make_shared<LifeGuard>();

    VeloraUpdateClient() = default;
    VeloraUpdateClient(const VeloraUpdateClient&) = delete;
    VeloraUpdateClient& operator=(const VeloraUpdateClient&) = delete;
    // Retires the LifeGuard before any field goes.
    ~VeloraUpdateClient();

    // The plug-in's identity and module path, set once by its constructor.
    void identify();
    UpdateState currentState() const {
        return static_cast<UpdateState>(state.load(std::memory_order_acquire));
    }
    UpdateInfo copyInfo() const;
};

// Where the check and the updater download go besides the mirror: the release host's origin
// (scheme and host, "https://" + releaseHost in the shipped plug-in) and the release
// branch's path on it.
struct ReleaseLocation {
    std::string origin;
    std::string repoPath;

    std::string root() const { return origin + repoPath; }
};
// The location the build names (release_endpoints.h).
ReleaseLocation shippedReleaseLocation();

// The whole check: the developer's manifest file when present (1 to 99999 bytes), else the
// mirror root's manifest, else the release host's; CheckFailed when none could be fetched.
// productName and installedBuild are the caller's copies from the client's info.
void checkForUpdate(VeloraUpdateClient* client,
                    const std::shared_ptr<VeloraUpdateClient::LifeGuard>& guard,
                    const std::string& productName, std::uint32_t installedBuild,
                    const std::string& releaseOrigin, const std::string& manifestPath);

// Stores the product's entry of a manifest text and decides the state; writes nothing once
// the guard is no longer alive (client may then be gone). Always reports success.
bool applyManifest(VeloraUpdateClient* client, VeloraUpdateClient::LifeGuard& guard,
                   std::string_view text, const std::string& productName,
                   std::uint32_t installedBuild);

}  // namespace VeloraUpdateShield
