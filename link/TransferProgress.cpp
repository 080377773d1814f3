/*
 * Defines the shared progress window pointer, null until one is set.
 */
#include "link/TransferProgress.h"

std::atomic<CTransferProgress*> ProgressWindow{nullptr};
