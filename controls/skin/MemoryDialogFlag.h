#pragma once
// The process-wide flag of the device-memory load and save dialog: 1 from the dialog's
// construction until its OK handler (closing it any other way leaves it 1). While it is 1 the
// memory buttons (bitmap buttons 2819-2824) report a right-button press to their parent with
// WM_BITBUTTON_RCLICK. User-interface thread only.
inline int MemoryDialogOpen = 0;
// The same flag under the name the controls' documentation gives it.
inline int& MemoryDialogActive = MemoryDialogOpen;
