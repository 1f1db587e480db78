#include "diagnostics/machine_id.h"

// These systems keep no machine GUID or drive C serial where the identifier looks for them,
// so the identifier is the salt's hash alone.
std::string computeMachineId() { return machineIdFrom(std::nullopt, std::nullopt); }
