#include "update/update_panel.h"

#include "update/update_choice.h"

namespace VeloraUpdateShield {

// The panel window is not part of this build yet: the request flow asks with its message
// box instead, as it does whenever the panel cannot be shown.
int showUpdatePanel(void*, const UpdateInfo&, UpdateState) { return updateChoiceNoPanel; }

}  // namespace VeloraUpdateShield
