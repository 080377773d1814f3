/*
 * Reads and sets the lock bytes of the outputs in CurrentImage, holding ModelMutex over each whole
 * loop so that no other holder of the mutex meets half-changed outputs.
 */
#include "model/OutputLock.h"

#include <mutex>

#include "model/ParameterImage.h"
#include "model/TextFields.h"

int AnyOutputLocked() {
    std::lock_guard lock(ModelMutex());
    for (const OutputBlock& output : CurrentImage.outputs) {
        if (output.lockByte == LockedMark) return 1;
    }
    return 0;
}

void SetOutputsLocked(int flag) {
    std::lock_guard lock(ModelMutex());
    for (OutputBlock& output : CurrentImage.outputs)
        output.lockByte = flag ? LockedMark : UnlockedMark;
}

QString OutputLockCode() {
    std::lock_guard lock(ModelMutex());
    return BytesToTrimmedStringN(CurrentImage.outputs[0].lockCode, 6);
}
