#pragma once

#include "update/update_client.h"

namespace VeloraUpdateShield {

// The modal update control panel over the owner window (which may be null): shows what is
// installed and what the manifest lists and returns the user's choice (update_choice.h), or
// updateChoiceNoPanel when its window cannot be created. Runs its own message loop on the
// calling thread and blocks until it closes.
int showUpdatePanel(void* ownerWindow, const UpdateInfo& info, UpdateState state);

}  // namespace VeloraUpdateShield
