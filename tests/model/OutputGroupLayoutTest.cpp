/*
 * Checks how OutputGroupLayout.Build sorts the channels into centre, front, rear and minus groups
 * by their speaker types. Each test first fills the speaker type table, then calls Build, then
 * reads the flags, modes and member lists through L. The layout and the table are globals, so
 * results depend on that order. In the flags and modes, -1 means that the group is not formed.
 */
#include "model/OutputGroupLayout.h"

#include <gtest/gtest.h>

#include <QWidget>
#include <vector>

#include "model/ChannelSelection.h"
#include "model/SpeakerTypeTable.h"

namespace {

// Resets the table first and then sets each channel, with type 0 for those beyond the given list,
// so nothing remains from an earlier test.
void SetChannels(const std::vector<int>& types) {
    InitSpeakerTypeTable();
    for (int c = 0; c < kSpeakerChannelCount; ++c)
        SetChannelSpeakerType(c, c < static_cast<int>(types.size()) ? types[c] : 0);
}

// A member list is indexed by channel: entry k holds k for a member and -1 otherwise. The check
// inside catches a list that was packed to the front instead.
std::vector<int> Members(const int* list) {
    std::vector<int> out;
    for (int k = 0; k < kGroupChannels; ++k) {
        if (list[k] != -1) {
            EXPECT_EQ(list[k], k);
            out.push_back(k);
        }
    }
    return out;
}

const COutputGroupLayout& L = OutputGroupLayout;

}  // namespace

// Type 6 on channel 2 joins no group, so the front-left group has two members and its third type
// entry stays -1.
TEST(OutputGroupLayout, TweeterAndWooferOnTheLeft) {
    SetChannels({1, 3, 6});
    OutputGroupLayout.Build();
    EXPECT_EQ(L.frontLeftFlag, 0);
    EXPECT_EQ(L.frontLeftMode, 2);
    EXPECT_EQ(std::vector<int>(L.frontLeftTypes, L.frontLeftTypes + 3),
              (std::vector<int>{1, 3, -1}));
    EXPECT_EQ(Members(L.frontLeftList), (std::vector<int>{0, 1}));
    for (int flag : {L.centreFlag, L.frontRightFlag, L.frontRightMode, L.rearLeftFlag,
                     L.rearRightFlag, L.minusFlag})
        EXPECT_EQ(flag, -1);
    for (const int* list :
         {L.centreList, L.frontRightList, L.rearLeftList, L.rearRightList, L.minusList})
        EXPECT_TRUE(Members(list).empty());
}

TEST(OutputGroupLayout, FrontModesByMembers) {
    struct Case {
        std::vector<int> types;
        int leftFlag, leftMode, rightFlag, rightMode;
    };
    const Case cases[] = {
        {{2, 1}, 0, 1, -1, -1},        // tweeter, no woofer
        {{2, 4}, 0, 3, -1, -1},        // no tweeter
        {{5, 0, 2, 1}, 0, 4, -1, -1},  // three members
        {{7, 9, 3}, -1, -1, 0, 2},     // right tweeter and woofer
        {{11, 9}, -1, -1, 0, 3},         {{8, 7}, -1, -1, 0, 1},
        {{0, 0, 0, 10}, -1, -1, -1, -1},  // one member
    };
    for (const auto& c : cases) {
        SetChannels(c.types);
        OutputGroupLayout.Build();
        EXPECT_EQ(L.frontLeftFlag, c.leftFlag);
        EXPECT_EQ(L.frontLeftMode, c.leftMode);
        EXPECT_EQ(L.frontRightFlag, c.rightFlag);
        EXPECT_EQ(L.frontRightMode, c.rightMode);
    }
}

TEST(OutputGroupLayout, OtherGroupsAndTheirSizes) {
    SetChannels({19, 20, 13, 14, 16, 22, 23, 0, 20, 17, 22, 23});
    OutputGroupLayout.Build();
    EXPECT_EQ(L.centreFlag, 0);
    EXPECT_EQ(Members(L.centreList), (std::vector<int>{0, 1, 8}));
    EXPECT_EQ(L.rearLeftFlag, 0);
    EXPECT_EQ(Members(L.rearLeftList), (std::vector<int>{2, 3}));
    EXPECT_EQ(L.rearRightFlag, 0);
    EXPECT_EQ(Members(L.rearRightList), (std::vector<int>{4, 9}));
    // Four subwoofer channels are too many to link.
    EXPECT_EQ(L.minusFlag, -1);
    EXPECT_EQ(Members(L.minusList), (std::vector<int>{5, 6, 10, 11}));
    // Full-range and whole-subwoofer positions belong to no group.
    SetChannels({6, 12, 15, 18, 21, 24});
    OutputGroupLayout.Build();
    for (const int* list : {L.centreList, L.frontLeftList, L.frontRightList, L.rearLeftList,
                            L.rearRightList, L.minusList})
        EXPECT_TRUE(Members(list).empty());
}

// Channels 8-11 left at 3 by an outputs-only fill, with a woofer on an output as well, make five
// front-left members: the three type entries hold the first three and nothing overflows.
TEST(OutputGroupLayout, MoreMembersThanTypeEntries) {
    InitSpeakerTypeTable();
    for (int c = 0; c < kSpeakerOutputCount; ++c) SetChannelSpeakerType(c, c == 2 ? 1 : 0);
    OutputGroupLayout.frontRightFlag = 1;  // a rebuild resets every state
    OutputGroupLayout.Build();
    EXPECT_EQ(L.frontLeftFlag, -1);
    EXPECT_EQ(L.frontLeftMode, -1);
    // The entries follow channel order: type 1 of channel 2, then type 3 of channels 8 and 9.
    EXPECT_EQ(std::vector<int>(L.frontLeftTypes, L.frontLeftTypes + 3),
              (std::vector<int>{1, 3, 3}));
    EXPECT_EQ(Members(L.frontLeftList), (std::vector<int>{2, 8, 9, 10, 11}));
    EXPECT_EQ(L.frontRightFlag, -1);
}

TEST(OutputGroupLayout, BuildHidesTheGivenWindow) {
    SetChannels({});
    // Qt needs a QApplication before a widget is created, so the test program must have set one
    // up.
    QWidget panel;
    panel.show();
    OutputGroupLayout.Build(&panel);
    EXPECT_FALSE(panel.isVisible());
}

TEST(ChannelSelection, ResetClearsSelectionAndFlags) {
    ChannelSelection.selected = 3;
    for (int& f : ChannelSelection.flags) f = 7;
    ChannelSelection.Reset();
    EXPECT_EQ(ChannelSelection.selected, -1);
    for (int f : ChannelSelection.flags) EXPECT_EQ(f, 0);
}
