#pragma once
// What the joint-debug dialog needs of the main view that opens it: the link masks of the view's
// eight route panels (bit j set for every output j of the panel's link group; the one mask table
// of the program) and the notice to the output panel that a group changed. The view lives above
// the dialogs, so it implements this interface and hands it to the dialog.
//
// User-interface thread only.
class CJointDebugHost {
public:
    // The link mask of output `output`'s route panel (0-7).
    virtual int RouteLinkMask(int output) = 0;
    virtual void SetRouteLinkMask(int output, int mask) = 0;
    // Posts WM_LINK_GROUPS_CHANGED to the output panel: wParam `output` (an output of the changed
    // group), lParam `join` (0 a new group was formed, 1 outputs joined an existing group). The
    // output panel then copies the masks into LinkGroupTable and the output's settings to the
    // other members.
    virtual void PostLinkGroupsChanged(int output, int join) = 0;

protected:
    ~CJointDebugHost() = default;
};
