#pragma once
// The one process-wide lock of the request queue.
//
// Every queue operation takes it for its own duration. Code that queues a sequence of frames
// holds it across the whole sequence (the lock is recursive), so the sequence arrives in the
// queue in one piece and no change-scan frame of the I/O worker lands inside it. The worker holds
// it from taking the head until the head's last report is written, and never while it waits for
// a reply or tells a window something.
//
// Lock order: QueueLock before ModelMutex(). A thread that holds ModelMutex() does not queue;
// the frame builders take and release ModelMutex() themselves, so a frame is built first and
// queued afterwards.
#include "platform/Sync.h"

platform::CriticalSection& QueueLock();
