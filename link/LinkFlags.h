#pragma once
// The link state flags live in link/LinkState.h; this name is kept for the network code.
#include "link/LinkState.h"
