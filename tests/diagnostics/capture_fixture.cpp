/*
 * Produces the texts the capture tests feed in and the texts they expect back. Apart from
 * writeShieldLog, which puts a log below a given profile folder, the functions only turn their
 * arguments into strings and share no state of their own. The expected line ends, printable text
 * and identifier are worked out here without calling the capture code, so a mistake there is not
 * repeated in the expectation.
 */
#include "capture_fixture.h"

#include <ctime>

#include "platform/file_io.h"

namespace feedbacktest {

std::string asTextFile(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += lineEnd;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string shieldLogFixture(std::size_t bytes) {
    std::string log;
    for (int record = 0; log.size() < bytes; ++record) {
        // The seconds run from 10 to 59, so they have two digits without padding.
        log += "[2026-12-16 15:30:" + std::to_string(10 + record % 50) + "] [VELORA HOST SHIELD ACTIVE]\r\n";
        log += "  Component:\t\"PluginProcessReplacing\"\r\n";
        log += "  Path:      C:\\Users\\J\xC3\xBCrgen\\Music \xE2\x99\xAB\n";
        log += "  Action:    DAW SHIELDED.\n\n";
    }
    // The last record usually runs past the wanted size and is cut there, possibly in the middle
    // of a line or of a UTF-8 character.
    log.resize(bytes);
    return log;
}

void writeShieldLog(const std::filesystem::path& profileRoot, const std::string& bytes) {
    const std::filesystem::path folder = profileRoot / "VeloraAudio" / "CrashReports";
    std::filesystem::create_directories(folder);
    writeWholeFile(folder / "host_shield_log.txt", bytes);
}

std::string printablePart(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\t') {
            out += "  ";
        } else if (c == '\n' || (byte >= 0x20 && byte <= 0x7E)) {
            out.push_back(c);
        }
    }
    return out;
}

std::string stateOfLength(std::size_t chars) {
    std::string state = "{\"blob\":\"";
    // Two characters are kept back for the closing quote and brace. With 2000 the loop stops at
    // 1998, nine of them the opening, which leaves 1989 for the blob.
    while (state.size() < chars - 2) {
        state.push_back(static_cast<char>('a' + state.size() % 26));
    }
    return state + "\"}";
}

std::string localReportId(const char* pluginName, std::int64_t nowSeconds) {
    const auto t = static_cast<std::time_t>(nowSeconds);
    // The result points to storage that later calls may overwrite, so it is formatted at once.
    const std::tm* local = std::localtime(&t);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y%m%d_%H%M%S", local);
    return std::string(pluginName) + "_" + text;
}

}  // namespace feedbacktest
