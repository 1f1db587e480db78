/*
 * Loads a saved state and, for our own plug-in, judges by its content whether it may be used. The
 * bounded read comes first, then the prefix test, then the binary test. After a false result
 * `bytes` may still hold what was read, so the result must be checked first.
 */
#include "render/state_file.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "render/tool_files.h"
#include "state/state_text.h"

namespace {

// Far above any plug-in's chunk a user keeps in a file, far below what a machine holds.
constexpr std::size_t mostStateBytes = std::size_t{16} << 20;

bool isOurBinaryState(const std::string& bytes) {
    if (bytes.size() != stateBinaryBytes) {
        return false;
    }
    for (std::size_t at = 0; at < bytes.size(); at += 4) {
        std::uint32_t raw = 0;
        // Builds the value from its last byte down, whatever the host's byte order: 00 00 80 3F
        // gives 0x3F800000, which is 1.0f.
        for (int i = 3; i >= 0; --i) {
            raw = (raw << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
        }
        float value = 0.0f;
        std::memcpy(&value, &raw, sizeof value);
        // Negated so that NaN, which fails both comparisons, is refused too.
        if (!(value >= 0.0f && value <= 1.0f)) {
            return false;
        }
    }
    return true;
}

}   // namespace

bool readStateFile(const std::string& path, bool ours, std::string& bytes, std::string& error) {
    if (!readFileUpTo(path, mostStateBytes, bytes, error)) {
        error = "cannot read the state file " + path + ": " + error;
        return false;
    }
    if (!ours || bytes.rfind(stateTextPrefix, 0) == 0 || isOurBinaryState(bytes)) {
        return true;
    }
    error = "the state file " + path + " is not a state of this plug-in: neither a state text (" +
            stateTextPrefix + "...) nor a binary state of exactly " +
            std::to_string(stateBinaryBytes) + " bytes of values 0..1";
    return false;
}
