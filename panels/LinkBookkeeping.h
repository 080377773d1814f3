#pragma once
// The bookkeeping of the route panels' link button: which link groups are in use, how many active
// members each has, which outputs belong to each (active or stepped out), and per output whether
// it stepped out and of which group. The application object owns one record (the view hands it to
// the panels); the output panel marks an output edited after each band, crossover or level edit,
// which stops a stepped-out output from rejoining its old group by a press.
//
// Entries the link button writes into LinkGroupTable. Outputs with equal entries are linked, and
// the table also holds entries in other forms (the start value of output i is i, the mask model
// writes member masks 1-255), so the link button's values stay clear of all of them: a member of
// group g gets 0x100 | (g + 1) and an output it takes out of every group gets (output + 1) << 8.
// The low byte, which travels to the processor in byte 287 of the output's block, is still the
// group number g + 1, or 0 for no group.
//
// User-interface thread only.
#include <array>

inline constexpr int kLinkGroupCount = 8;
inline constexpr int kLinkOutputCount = 8;

// The entry of a member of link group g (0-7).
constexpr int LinkButtonGroupEntry(int group) {
    return 0x100 | (group + 1);
}
// The entry of an output that the link button took out of every group: unique per output.
constexpr int LinkButtonFreeEntry(int output) {
    return (output + 1) << 8;
}
// The group index (0-7) of a link-button group entry, or -1 for an entry of any other form.
constexpr int LinkButtonGroupOfEntry(int entry) {
    return (entry >= LinkButtonGroupEntry(0) && entry <= LinkButtonGroupEntry(kLinkGroupCount - 1))
               ? (entry & 0xFF) - 1
               : -1;
}

struct CLinkBookkeeping {
    struct LinkChannel {
        int suspended = 0;  // 1 while the output stepped out of its group and may rejoin it
        int group = 0;      // the group it belongs or belonged to
    };

    std::array<int, kLinkGroupCount> m_LinkGroupUsed{};     // 1 while group g is in use
    std::array<int, kLinkGroupCount> m_LinkGroupCount{};    // active members of group g
    std::array<int, kLinkGroupCount> m_LinkGroupMembers{};  // bit i: output i belongs to g
    std::array<LinkChannel, kLinkOutputCount> m_LinkChannel{};
    std::array<int, kLinkOutputCount> m_EditedSinceLink{};  // 1: edited since it stepped out

    // The first group not in use, or 0 when all eight are.
    int FindFreeLinkGroup() const;
};

// 1 while a group started by a link button waits for members.
extern int LinkForming;
// The output that started the last group by its link button; -1 before any.
extern int LinkLeader;
