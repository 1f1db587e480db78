#pragma once

#include <cstdint>

#include "editor/console_operations.h"
#include "editor/editor_state.h"

// How console gestures become undo steps, and Ctrl+Z / Ctrl+Shift+Z / Ctrl+Y. Only gestures
// record: a host's automation or state change never passes here, so it never enters the
// history, and an undo moves only what its step moved.

// Wheel ticks on one control no further apart than this make one step.
constexpr std::uint64_t wheelRunGapMs = 500;

// One finished gesture that moved the instance from `before` to where it is now; nothing
// when it moved nothing. It ends any wheel run.
void recordStep(EditorState& editor, const ConsoleOperations& operations, const EditPoint& before);
// One wheel tick on `parameter` at nowMs, the instance at `before` until it: the run's step
// goes on, or a new step starts.
void recordWheelTick(EditorState& editor, const ConsoleOperations& operations, const EditPoint& before,
                     std::int32_t parameter, std::uint64_t nowMs);
// The program change a menu chose, as one step.
void changeProgramAsStep(EditorState& editor, ConsoleOperations& operations, std::int32_t program);
// Takes back the last step, or applies the last undone one again; false when there is none
// or a drag is under way.
bool undoStep(EditorState& editor, ConsoleOperations& operations);
bool redoStep(EditorState& editor, ConsoleOperations& operations);
// A key with Control held ('z' undoes, 'Z' with Shift and 'y' redo, either case): true when
// it was one of them, whether or not there was a step to move.
bool historyKey(EditorState& editor, ConsoleOperations& operations, char32_t letter, bool shift);
// A key the host forwards (effEditKeyDown: the character and the host's modifier bits, Control
// being 8 and Shift 1), read as historyKey reads it.
bool hostHistoryKey(EditorState& editor, ConsoleOperations& operations, std::int32_t character,
                    std::int32_t modifiers);
