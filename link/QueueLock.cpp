/*
 * Builds the queue's lock on first use, so initialisation order does not matter.
 */
#include "link/QueueLock.h"

platform::CriticalSection& QueueLock() {
    static platform::CriticalSection lock;
    return lock;
}
