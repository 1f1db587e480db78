#include "editor/console_clicks.h"

// The FEEDBACK button: the diagnostic capture with the last composed frame and the state
// snapshot comes with the feedback capture; until then a click changes nothing.
void onFeedbackClicked(WidenerPlugin&, HWND) {}
