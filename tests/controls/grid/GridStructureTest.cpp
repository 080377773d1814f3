#include "tests/controls/grid/GridTestSupport.h"

#include <gtest/gtest.h>

TEST(GridStructure, ConstructorShapesTheGrid) {
    CGridCtrl grid(7, 2, 1, 1);
    EXPECT_EQ(grid.GetRowCount(), 7);
    EXPECT_EQ(grid.GetColumnCount(), 2);
}
