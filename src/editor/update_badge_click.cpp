#include "editor/console_clicks.h"

// The update badge: the update request comes with the update client; until then a click
// changes nothing.
void onUpdateBadgeClicked(WidenerPlugin&, HWND) {}
