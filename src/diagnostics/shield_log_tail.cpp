/*
 * Reads the end of the shield log for a capture, and answers with a fixed text whenever there is
 * nothing to read.
 */
#include "diagnostics/shield_log_tail.h"

#include <cstdio>

#include "diagnostics/feedback_texts.h"
#include "platform/app_data.h"
#include "platform/file_io.h"
#include "state/suite_files.h"

std::string readShieldLogTail() {
    const std::filesystem::path appData = appDataFolder();
    if (appData.empty()) {
        return feedbackText::noAppDataLog;
    }
    const std::filesystem::path path =
        appData / suiteFiles::suiteFolder / suiteFiles::crashReportsFolder / suiteFiles::shieldLogFile;
    const std::optional<std::uint64_t> size = fileSize(path);
    std::FILE* file = size && *size > 0 ? openFile(path, "rb") : nullptr;
    if (file == nullptr) {
        return feedbackText::emptyShieldLog;
    }
    // A log of 5000 bytes is read from byte 3800 on, one of 500 from its start.
    const std::uint64_t take = *size < shieldLogTailBytes ? *size : shieldLogTailBytes;
    std::string tail(static_cast<std::size_t>(take), '\0');
    // Binary mode makes this offset from the end exact. A failed seek or short read gives the
    // fixed text, not a partly filled buffer.
    const bool read = std::fseek(file, -static_cast<long>(take), SEEK_END) == 0 &&
                      std::fread(tail.data(), 1, tail.size(), file) == tail.size();
    std::fclose(file);
    return read ? tail : feedbackText::emptyShieldLog;
}
