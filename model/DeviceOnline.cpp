/*
 * Defines the shared online flag, which starts out cleared.
 */
#include "model/DeviceOnline.h"

std::atomic<int> DeviceOnline{0};
