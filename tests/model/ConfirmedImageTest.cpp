// Which request frames write what the processor's confirmed image keeps: after a drop the I/O
// worker bridged, those are what the read-back brings back and weighs, and every other queued
// write (a memory's name or deletion, the selected memory) is still owed to the processor.
#include "model/ConfirmedImage.h"
#include "model/DeviceFrame.h"
#include "model/ParameterImage.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

TEST(ConfirmedImage, CoversTheCurrentPresetsBlocksAndTheWeighedSystemUnitsOnly) {
    InitParameterModel();
    struct Case {
        const char* name;
        std::function<std::unique_ptr<CSendData>()> build;
        bool covered;
    };
    const Case cases[] = {
        {"an output block of the current preset",
         [] { return BuildBlockWriteFrame(0, BlockOutput, 2, true, false); }, true},
        {"a music input's unit", [] { return BuildUnitWriteFrame(3, 1, 4); }, true},
        {"system unit 2", [] { return BuildSystemWriteFrame(2, 0); }, true},
        {"system unit 5", [] { return BuildSystemWriteFrame(5, 0); }, true},
        {"system unit 6", [] { return BuildSystemWriteFrame(6, 0); }, true},
        {"a memory's name (its deletion)", [] { return BuildSystemWriteFrame(0, 4); }, false},
        {"the selected memory", [] { return BuildSystemWriteFrame(52, 0); }, false},
        {"system unit 7", [] { return BuildSystemWriteFrame(7, 0); }, false},
        {"a memory's output block",
         [] { return BuildBlockWriteFrame(3, BlockOutput, 2, true, false); }, false},
        {"a read of the current preset",
         [] { return BuildBlockReadFrame(0, BlockOutput, 2, true, true); }, false},
        {"the status poll", [] { return BuildUnitWriteFrame(StatusPollType, 0, 0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<CSendData> item = c.build();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(CConfirmedImage::Covers(item->Frame()), c.covered);
    }
    EXPECT_FALSE(CConfirmedImage::Covers({}));
}
