#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The machine identifier the relay notice carries: 24 lower-case hexadecimal digits hashed
// from a product salt, the system's machine GUID and the serial number of drive C. Only the
// hash leaves the machine, never the values it is made from.

// 32 ASCII characters ending in "|": makes the identifier specific to this suite.
inline constexpr char machineIdSalt[] = "VeloraAudioSuite-MachineSalt-v1|";
static_assert(sizeof machineIdSalt - 1 == 32);

std::uint64_t fnv1a64(std::string_view bytes);
// The golden-ratio mixing hash: h ^= b + 0x9e3779b97f4a7c15 + (h << 6) + (h >> 2) per byte.
std::uint64_t goldenMixHash64(std::string_view bytes);
std::uint64_t splitMix64Finish(std::uint64_t x);

// The text that is hashed: the salt, the GUID when it could be read, "|" and the serial as
// eight upper-case hexadecimal digits when it could be read.
std::string machineIdSource(const std::optional<std::string>& machineGuid,
                            std::optional<std::uint32_t> volumeSerial);
std::string machineIdFrom(const std::optional<std::string>& machineGuid,
                          std::optional<std::uint32_t> volumeSerial);

// This machine's identifier: reads the GUID and the serial where the system has them.
std::string computeMachineId();
