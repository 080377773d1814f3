#pragma once
// The control messages live with the value controls, the lowest folder that sends them (the
// numeric edit and spin, the response graph); the skin controls and the panels may include
// either header.
#include "controls/value/ControlMessages.h"
