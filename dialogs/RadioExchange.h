#pragma once
// Data exchange of a radio group: the int that says which button of the group is checked. The
// group starts at the given button and runs to the next control with WS_GROUP, in the dialog's
// order, as the dialog manager counts it.
namespace platform {
class Window;
}

// The index of the checked button of the group, or -1 when none is checked (or no group).
int ReadRadioGroup(platform::Window* first);

// Checks button `index` of the group and unchecks the others; an index outside the group
// unchecks them all.
void WriteRadioGroup(platform::Window* first, int index);
