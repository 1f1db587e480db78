/*
 * Gathers two values that identify the machine and hands them to machineIdFrom; each is optional,
 * so one that cannot be read does not stop the other.
 */
#include <windows.h>

#include <cstring>

#include "diagnostics/machine_id.h"

namespace {

std::optional<std::string> readMachineGuid() {
    HKEY key = nullptr;
    // The 64-bit view: a 32-bit host on a 64-bit system would otherwise see another value.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Cryptography", 0, KEY_READ | KEY_WOW64_64KEY,
                      &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    char value[128] = {};
    // One byte is held back so that the buffer stays zero-terminated, since registry strings may
    // be stored without a terminator. A value over 127 bytes fails the query and counts as absent.
    DWORD bytes = sizeof value - 1;
    DWORD type = 0;
    const LONG status =
        RegQueryValueExA(key, "MachineGuid", nullptr, &type, reinterpret_cast<BYTE*>(value), &bytes);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return std::nullopt;
    }
    // bytes may include the stored terminator: 36 characters with it report 37, and strnlen brings
    // that back to 36.
    return std::string(value, strnlen(value, bytes));
}

std::optional<std::uint32_t> readVolumeSerial() {
    DWORD serial = 0;
    if (!GetVolumeInformationW(L"C:\\", nullptr, 0, &serial, nullptr, nullptr, nullptr, 0)) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(serial);
}

}  // namespace

std::string computeMachineId() { return machineIdFrom(readMachineGuid(), readVolumeSerial()); }
