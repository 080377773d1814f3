/*
 * Keeps the outputs' group numbers and channel pointers under ModelMutex(), and gives the frame
 * builder a function that looks the numbers up.
 */
#include "model/LinkGroupTable.h"

#include "model/DeviceFrame.h"
#include "model/ParameterImage.h"

#include <mutex>

LinkGroupTableRecord LinkGroupTable;

int LinkGroupOf(int channel) {
    if (channel < 0 || channel >= OutputBlockCount) return -1;
    std::lock_guard<std::recursive_mutex> lock(ModelMutex());
    return LinkGroupTable.group[static_cast<std::size_t>(channel)];
}

void ResetLinkGroupTable(std::span<CKTV_OutData* const, OutputBlockCount> outputs) {
    {
        std::lock_guard<std::recursive_mutex> lock(ModelMutex());
        for (std::size_t i = 0; i < LinkGroupTable.group.size(); ++i) {
            LinkGroupTable.group[i] = static_cast<int>(i);
            LinkGroupTable.output[i] = outputs[i];
        }
    }
    // Called after the inner block has released the mutex, when the table is already filled.
    SetLinkGroupReader(&LinkGroupOf);
}
