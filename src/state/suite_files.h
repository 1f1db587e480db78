#pragma once

// Where the suite keeps its per-user files: folders and file names under the application-data
// folder, shared by every product of the suite, so each name stands here once.
namespace suiteFiles {
inline constexpr char suiteFolder[] = "VeloraAudio";
inline constexpr char crashVaultFolder[] = "CrashVault";
inline constexpr char crashReportsFolder[] = "CrashReports";
inline constexpr char shieldLogFile[] = "host_shield_log.txt";
}  // namespace suiteFiles
