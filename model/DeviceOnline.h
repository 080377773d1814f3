#pragma once
// Set once the processor's data has been read back after a successful version check (and again
// when the output blocks of a read-back arrive); cleared while a preset is being read back and
// when a link closes. Only while it is set do the data setters mark units for sending and does
// the change scan send marked units, so edits made offline or during a read-back are never
// scanned, and a mark made before a read-back waits until the data set holds what was read. Written
// by the connection code on the UI thread, read by the setters and the I/O worker: hence atomic.
#include <atomic>

extern std::atomic<int> DeviceOnline;
