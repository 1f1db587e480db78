#pragma once

#include <cstdint>

#include "editor/console_actions.h"
#include "editor/editor_state.h"
#include "editor/value_entry.h"

// The console's pointer and keyboard gestures, in design units: hover, clicks, value and
// crossover drags, double-click defaults, wheel steps and typed entry. The window procedure
// maps its messages here; everything the gestures change goes through ConsoleActions.

void onPointerMove(EditorState& editor, ConsoleActions& actions, int x, int y);
void onPointerDown(EditorState& editor, ConsoleActions& actions, int x, int y);
void onPointerUp(EditorState& editor, ConsoleActions& actions);
void onDoubleClick(EditorState& editor, ConsoleActions& actions, int x, int y);
// A wheel turn over (x, y) with the wheel's signed delta; false when no control is there
// and the host should have the message.
bool onWheel(EditorState& editor, ConsoleActions& actions, int x, int y, int delta);

// What a key's entry result means: a commit sets the typed value; every used result
// repaints. True when the key was taken.
bool finishEntryKey(EditorState& editor, ConsoleActions& actions, EntryResult result);
