#include "editor/console_clicks.h"

// The strip that offers an update: the update request comes with the update client; until
// then a click changes nothing.
void onUpdateBannerClicked(WidenerPlugin&, HWND) {}
