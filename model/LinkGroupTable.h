#pragma once
// The link groups of the eight outputs: the group number of each output (outputs with equal
// numbers are linked; at start each output is a group of its own) and a pointer to each output's
// channel object, through which an edit on one output is copied to the others of its group.
//
// The view and the link dialogs rewrite the numbers; the pointers are written only when the
// preset data set registers its outputs. Both sides of the program read the table (the frame
// builder for the link flag, the output channels for their group copies): every access holds
// ModelMutex() (model/ParameterImage.h).
#include "model/DataDefine.h"

#include <array>
#include <span>

class CKTV_OutData;

struct LinkGroupTableRecord {
    std::array<int, OutputBlockCount> group{0, 1, 2, 3, 4, 5, 6, 7};
    std::array<CKTV_OutData*, OutputBlockCount> output{};
};

extern LinkGroupTableRecord LinkGroupTable;

// Group number of output `channel` (0-7); -1 for any other index. Installed as the frame
// builder's link group reader by ResetLinkGroupTable.
int LinkGroupOf(int channel);

// Every output a group of its own again (number i for output i), the pointers set to the given
// outputs, and the frame builder reading its link flags from this table from now on. Takes
// ModelMutex() itself.
void ResetLinkGroupTable(std::span<CKTV_OutData* const, OutputBlockCount> outputs);
