#pragma once
// The grid prints with the same print information as the list printing.
#include "controls/value/PrintInfo.h"
