#pragma once

#include <cstdint>

// The fixed names the suite's other tools, its release location and the updater share with
// us. Paths are narrow ANSI strings.

// The plug-in as the release manifest and the suite know it.
inline constexpr char updateProductName[] = "VevovuZezarod";
inline constexpr char updateInstalledVersion[] = "3.1.0";
constexpr std::uint32_t updateInstalledBuild = 20261216;   // year, month, day

// What lives in the suite folder (state/suite_files.h) for the update checker.
inline constexpr char settingsFileName[] = "settings.ini";
inline constexpr char releaseUrlFileName[] = "release_url.txt";

// settings.ini: sections, keys, the buffers the values are read into, defaults.
inline constexpr char updatesSection[] = "Updates";
inline constexpr char feedbackSection[] = "Feedback";
inline constexpr char vstDirKey[] = "VstDir";
inline constexpr char tunnelUrlKey[] = "TunnelUrl";
inline constexpr char relayUrlKey[] = "RelayUrl";
constexpr int vstDirBufferBytes = 260;
constexpr int urlBufferBytes = 512;
constexpr int companionLineBufferBytes = 512;
inline constexpr char defaultVstDir[] = "C:\\Program Files\\VstPlugins";

// The developer's machine keeps its files on a fixed drive, probed before the ordinary places.
inline constexpr char developerUrlFile[] = "d:\\DevScratch\\releases\\public_url.txt";
inline constexpr char developerManifestFile[] = "d:\\DevScratch\\version_manifest.json";
inline constexpr char developerUpdaterFile[] = "d:\\DevScratch\\VeloraUpdater.exe";
constexpr long developerManifestMaxBytes = 99999;

// The release layout under the release root or a mirror root.
inline constexpr char manifestPathSuffix[] = "/version_manifest.json";
inline constexpr char updaterReleasePath[] = "/precompiled/VeloraUpdater.exe";
inline constexpr char updaterFileName[] = "VeloraUpdater.exe";
inline constexpr char updateUserAgent[] = "VeloraAudioSuite/1.0";

// The places the suite installer may have put the updater, after the plug-in's own folder.
inline constexpr char programFilesUpdaterFile[] = "C:\\Program Files\\VstPlugins\\VeloraUpdater.exe";
inline constexpr char vst3UpdaterFile[] = "C:\\Program Files\\Common Files\\VST3\\VeloraUpdater.exe";

// The updater's command line.
inline constexpr char seedDirOption[] = " --seed-dir \"";
inline constexpr char relaunchOption[] = " --relaunch \"";
