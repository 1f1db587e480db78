/*
 * Turns a caught fault into one text record at the end of the shield's log. writeShieldLog notes
 * the fault, claims a process-wide flag, forms the log's path in static buffers, has writeRecord
 * print the block, then gives the flag back. The flag is what lets one set of buffers serve all
 * threads, so formLogPath must run only while it is held. A path that does not fit or a file that
 * does not open ends the attempt without a record.
 */
#include "shield/host_shield.h"

#include <atomic>
#include <cstdio>
#include <ctime>

#include "platform/fixed_path.h"
#include "state/suite_files.h"
#include "testing/fault_points.h"

namespace {

// The text repeats the code's digits because writeRecord prints it alone; a new entry must keep
// the two in step.
struct ExceptionName {
    std::uint32_t code;
    const char* text;
};
constexpr ExceptionName exceptionNames[] = {
    {0x80000002, "0x80000002 (DATATYPE_MISALIGNMENT)"},
    {0x80000003, "0x80000003 (BREAKPOINT)"},
    {0x80000004, "0x80000004 (SINGLE_STEP)"},
    {0xC0000005, "0xC0000005 (EXCEPTION_ACCESS_VIOLATION)"},
    {0xC0000006, "0xC0000006 (IN_PAGE_ERROR)"},
    {0xC000001D, "0xC000001D (ILLEGAL_INSTRUCTION)"},
    {0xC0000025, "0xC0000025 (NONCONTINUABLE_EXCEPTION)"},
    {0xC000008C, "0xC000008C (ARRAY_BOUNDS_EXCEEDED)"},
    {0xC000008D, "0xC000008D (FLT_DENORMAL_OPERAND)"},
    {0xC000008E, "0xC000008E (FLT_DIVIDE_BY_ZERO)"},
    {0xC000008F, "0xC000008F (FLT_INEXACT_RESULT)"},
    {0xC0000090, "0xC0000090 (FLT_INVALID_OPERATION)"},
    {0xC0000091, "0xC0000091 (FLT_OVERFLOW)"},
    {0xC0000092, "0xC0000092 (FLT_STACK_CHECK)"},
    {0xC0000093, "0xC0000093 (FLT_UNDERFLOW)"},
    {0xC0000094, "0xC0000094 (INT_DIVIDE_BY_ZERO)"},
    {0xC0000095, "0xC0000095 (INT_OVERFLOW)"},
    {0xC0000096, "0xC0000096 (PRIV_INSTRUCTION)"},
    {0xC00000FD, "0xC00000FD (STACK_OVERFLOW)"},
    {cppExceptionCode, "0xE06D7363 (CPP_EXCEPTION)"},
};
constexpr char unknownExceptionName[] = "UNKNOWN_EXCEPTION";
constexpr char unknownComponent[] = "Unknown";
constexpr char actionText[] = "DAW SHIELDED. Auto-bypassed cleanly without host crash.";

// Process-wide, shared by every instance: one writer at a time, and the three path buffers
// that writer uses (static, so a fault on an exhausted stack or heap can still be logged).
std::atomic<int> shieldLogWriter{0};
FixedPath appDataBuffer;
FixedPath folderBuffer;
FixedPath fileBuffer;

void clear(FixedPath& path) {
    for (PathUnit& unit : path) {
        unit = 0;
    }
}

void copy(FixedPath& to, const FixedPath& from) {
    for (int i = 0; i < fixedPathUnits; ++i) {
        to[i] = from[i];
    }
}

// Forms the folders (creating each) and the file path; false when a path does not fit.
bool formLogPath() {
    // appDataBuffer stays as it was read; folderBuffer grows one part at a time, so each parent
    // folder is made before its child.
    copy(folderBuffer, appDataBuffer);
    if (!appendPathPart(folderBuffer, suiteFiles::suiteFolder)) {
        return false;
    }
    createFolder(folderBuffer);
    if (!appendPathPart(folderBuffer, suiteFiles::crashReportsFolder)) {
        return false;
    }
    createFolder(folderBuffer);
    copy(fileBuffer, folderBuffer);
    return appendPathPart(fileBuffer, suiteFiles::shieldLogFile);
}

void writeRecord(std::FILE* file, const char* component, const FaultRecord& fault) {
    char timeText[64] = {};
    std::tm local{};
    // When the local time cannot be had, timeText stays empty and the record opens with "[]"
    // instead of being dropped.
    if (toLocalTime(std::time(nullptr), local)) {
        std::strftime(timeText, sizeof timeText, "%Y-%m-%d %H:%M:%S", &local);
    }
    // The address always as 16 upper-case hexadecimal digits, whatever the run-time's %p does.
    std::fprintf(file, "[%s] [VELORA HOST SHIELD ACTIVE]\n", timeText);
    std::fprintf(file, "  Plugin:    %s\n", shieldPluginName);
    std::fprintf(file, "  Component: %s\n", component != nullptr ? component : unknownComponent);
    std::fprintf(file, "  Exception: %s\n", shieldExceptionName(fault.code));
    std::fprintf(file, "  Address:   0x%016llX\n", static_cast<unsigned long long>(fault.address));
    std::fprintf(file, "  Thread ID: %lu (0x%lX)\n", static_cast<unsigned long>(fault.threadId),
                 static_cast<unsigned long>(fault.threadId));
    std::fprintf(file, "  Action:    %s\n\n", actionText);
}

}  // namespace

const char* shieldExceptionName(std::uint32_t code) {
    // The scan takes the first match: 0xC0000094 gives the INT_DIVIDE_BY_ZERO text, a code not
    // listed falls through. Either way the result is a constant the caller must not free.
    for (const ExceptionName& name : exceptionNames) {
        if (name.code == code) {
            return name.text;
        }
    }
    return unknownExceptionName;
}

void writeShieldLog(const char* component, const FaultRecord* fault) {
    if (fault == nullptr) {
        return;
    }
    // Comes before the flag is tried, so a fault whose record is then skipped is still noted.
    noteShieldFault();
    // The exchange reads and sets in one step, so two threads cannot both see 0. The loser leaves
    // without storing 0, because the flag belongs to the winner.
    if (shieldLogWriter.exchange(1) == 1) {
        return;   // another fault is being written: skip rather than wait
    }
    whileShieldLogHeld();
    // The static buffers still hold the previous record's path, so each record starts from zeros.
    clear(appDataBuffer);
    clear(folderBuffer);
    clear(fileBuffer);
    if (readAppDataFolder(appDataBuffer) && formLogPath()) {
        if (std::FILE* file = openForAppend(fileBuffer)) {
            writeRecord(file, component, *fault);
            // Closing flushes the record while the flag is still held, before another writer can
            // open the file.
            std::fclose(file);
        }
    }
    // Reached whether or not a record was written. A return added above without this store would
    // silence the log for the rest of the process.
    shieldLogWriter.store(0);
}
