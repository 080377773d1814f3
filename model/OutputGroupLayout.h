#pragma once
// The channels grouped by speaker position, for the level-and-delay panel's group links. Every
// member is a public int that the panel reads and switches (a flag of 1 means linked).

class QWidget;

constexpr int kGroupChannels = 12;
constexpr int kFrontGroupTypes = 3;

class COutputGroupLayout {
public:
    // Rebuilds the record from the twelve channel types of the speaker type table; hides the
    // given window, if any.
    void Build(QWidget* window = nullptr);
    // Every flag, mode, type entry and list entry := -1.
    void Reset();

    // Members in this order. A flag is 0 when its group holds 2 or 3 channels, else -1; list entry
    // k is k when channel k belongs to the group, else -1.
    int centreFlag;  // types 19, 20
    int centreList[kGroupChannels];
    int frontLeftFlag;                     // types 1-5
    int frontLeftMode;                     // 1-4 for 2 or 3 members, else -1
    int frontLeftTypes[kFrontGroupTypes];  // member types in channel order, -1 where unfilled
    int frontLeftList[kGroupChannels];
    int frontRightFlag;  // types 7-11
    int frontRightMode;
    int frontRightTypes[kFrontGroupTypes];
    int frontRightList[kGroupChannels];
    int rearLeftFlag;  // types 13, 14
    int rearLeftList[kGroupChannels];
    int rearRightFlag;  // types 16, 17
    int rearRightList[kGroupChannels];
    int minusFlag;  // types 22, 23
    int minusList[kGroupChannels];

private:
    static void SetGroupFlag(int* flag, int count);
    static void SetFrontMode(int* flag, int* mode, const int* types, int count, int tweeter,
                             int woofer);
};

// The one instance; its only reader is the level-and-delay panel.
extern COutputGroupLayout OutputGroupLayout;
