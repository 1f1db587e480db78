#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// What the capture tests share: the shield log and state texts they feed in, and where the
// capture puts its files.
namespace feedbacktest {

// The report, the log line and the cooldown file are text files: the system's line end.
#ifdef _WIN32
inline constexpr char lineEnd[] = "\r\n";
#else
inline constexpr char lineEnd[] = "\n";
#endif
// The bytes a text file holds for text written with line feeds.
std::string asTextFile(const std::string& text);

// A shield log of `bytes` bytes mixing records with quotes, tabs, CR/LF and UTF-8 text.
std::string shieldLogFixture(std::size_t bytes);
void writeShieldLog(const std::filesystem::path& profileRoot, const std::string& bytes);
// The printable ASCII of text with tabs as two spaces and line feeds kept: what a JSON reader
// finds again after jsonEscape.
std::string printablePart(const std::string& text);
// A JSON object of exactly `chars` characters (at least 10).
std::string stateOfLength(std::size_t chars);
// The report identifier of a capture at nowSeconds, formed here from the local time.
std::string localReportId(const char* pluginName, std::int64_t nowSeconds);

}  // namespace feedbacktest
