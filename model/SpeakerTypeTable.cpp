/*
 * Works out which speaker positions can still be chosen as outputs gain and lose them.
 * TakeSpeakerType and ReleaseSpeakerType split the type number into side and role, or into a group
 * member, and pass it to the front, rear or group rules. The front and rear rules edit their own
 * side and then carry the result to the other through MirrorSide. Each call builds on the states
 * left by earlier calls, so the table has to be initialised first. The channel bytes sit in the
 * same array, but the state rules never write them.
 */
#include "model/SpeakerTypeTable.h"

#include <algorithm>
#include <cstddef>

SpeakerTypeRecord SpeakerTypeTable{};
SpeakerTypeRecord SpeakerTypeDefaults{};

namespace {

// Front roles (left type = role + 1, right type = role + 7) and rear roles (13 + 3 x side + role).
enum FrontRole { kT, kM, kW, kMT, kMW, kF, kFrontRoles };
enum RearRole { kRearT, kRearW, kRearF, kRearRoles };

constexpr int kFirstRear = 13;
constexpr int kFirstCentre = 19;
constexpr int kFirstSub = 22;

// Not range-checked: the public functions admit only 0-24, and an index from 26 on would land in
// the channel bytes.
std::uint8_t& State(int type) {
    return SpeakerTypeTable[static_cast<std::size_t>(type)];
}
bool IsTaken(int type) {
    return State(type) == kSpeakerTaken;
}
// A taken entry stays taken, any other becomes free.
void Keep(int type) {
    if (!IsTaken(type)) State(type) = kSpeakerFree;
}
void Block(int type) {
    State(type) = kSpeakerBlocked;
}
void Free(int type) {
    State(type) = kSpeakerFree;
}

// Side 1 with role kMW gives 1 + 4 + 6 = 11.
int FrontType(int side, int role) {
    return 1 + role + 6 * side;
}
int RearType(int side, int role) {
    return kFirstRear + role + 3 * side;
}
// Needed because mirroring can show a role as free on one side while the other side has it taken.
bool FrontTakenEither(int role) {
    return IsTaken(FrontType(0, role)) || IsTaken(FrontType(1, role));
}

// Each entry of the other side that is not taken follows side: free where side has the role
// taken (so the mirror position stays choosable), else side's own state.
template <typename TypeOf>
void MirrorSide(int side, int roles, TypeOf typeOf) {
    const int other = 1 - side;
    for (int role = 0; role < roles; ++role) {
        const int here = typeOf(side, role);
        const int there = typeOf(other, role);
        // An output may hold this position, and copying over it would lose that claim.
        if (IsTaken(there)) continue;
        State(there) = IsTaken(here) ? kSpeakerFree : State(here);
    }
}

// Blocks the roles that cannot stand beside the new one. On a fresh table, taking type 1 blocks 4
// and 6 and leaves 2, 3 and 5 free; mirroring then blocks 10 and 12 and leaves 7 free, so the
// partner can follow.
void TakeFront(int side, int role) {
    auto t = [side](int r) { return FrontType(side, r); };
    State(t(role)) = kSpeakerTaken;
    switch (role) {
        case kT: {
            // Both sides count: with 11 taken, taking 1 must leave 2 and 3 blocked, where Keep
            // would free them.
            const bool mwTaken = FrontTakenEither(kMW);
            const bool mOrWTaken = FrontTakenEither(kM) || FrontTakenEither(kW);
            mwTaken ? Block(t(kM)) : Keep(t(kM));
            mwTaken ? Block(t(kW)) : Keep(t(kW));
            Block(t(kMT));
            mOrWTaken ? Block(t(kMW)) : Keep(t(kMW));
            Block(t(kF));
            break;
        }
        case kM:
            Keep(t(kT));
            Keep(t(kW));
            Block(t(kMT));
            Block(t(kMW));
            Block(t(kF));
            break;
        case kW: {
            const bool mtTaken = FrontTakenEither(kMT);
            const bool mOrTTaken = FrontTakenEither(kM) || FrontTakenEither(kT);
            mtTaken ? Block(t(kT)) : Keep(t(kT));
            mtTaken ? Block(t(kM)) : Keep(t(kM));
            mOrTTaken ? Block(t(kMT)) : Keep(t(kMT));
            Block(t(kMW));
            Block(t(kF));
            break;
        }
        case kMT:
            Block(t(kT));
            Block(t(kM));
            Keep(t(kW));
            Block(t(kMW));
            Block(t(kF));
            break;
        case kMW:
            Keep(t(kT));
            Block(t(kM));
            Block(t(kW));
            Block(t(kMT));
            Block(t(kF));
            break;
        case kF:
            for (int r = kT; r <= kMW; ++r) Block(t(r));
            break;
    }
    MirrorSide(side, kFrontRoles, FrontType);
}

// Full range on a side is choosable only while no partial front role is taken anywhere.
void ApplyFullRule(int side) {
    // Types 1-5 and 7-11 are the partial roles of both sides; 6 is skipped as a full-range type.
    bool anyTaken = false;
    for (int type = 1; type <= 11; ++type) {
        if (type != 6 && IsTaken(type)) anyTaken = true;
    }
    State(FrontType(side, kF)) = anyTaken ? kSpeakerBlocked : kSpeakerFree;
}

void ReleaseFront(int side, int role) {
    auto t = [side](int r) { return FrontType(side, r); };
    // Freed first, so that a later FrontTakenEither(role) answers for the other side alone.
    Free(t(role));
    switch (role) {
        case kT:
            // MT cannot stand beside any of these three. Releasing 1 while 7 is taken keeps 4
            // blocked, since 7 still holds the role.
            if (!FrontTakenEither(kM) && !FrontTakenEither(kT) && !FrontTakenEither(kMW))
                Free(t(kMT));
            ApplyFullRule(side);
            break;
        case kM:
            // A role taken on the other side shows as free here (mirroring); it still blocks the
            // bands that overlap it, so only a role taken nowhere frees them.
            if (!FrontTakenEither(kM)) {
                // With 2 and 7 taken, releasing 2 finds 1 free but 7 taken, so 4 stays blocked; no
                // W is taken, so 5 is freed.
                if (State(t(kT)) == kSpeakerFree && !FrontTakenEither(kT)) Free(t(kMT));
                if (State(t(kW)) == kSpeakerFree && !FrontTakenEither(kW)) Free(t(kMW));
            }
            ApplyFullRule(side);
            break;
        case kW:
            if (!FrontTakenEither(kM) && !FrontTakenEither(kW) && !FrontTakenEither(kMT))
                Free(t(kMW));
            ApplyFullRule(side);
            break;
        case kMT:
            // While the other side still has MT, T and M stay blocked.
            if (!FrontTakenEither(kMT)) {
                Free(t(kT));
                Free(t(kM));
            }
            if (!FrontTakenEither(kMT) && !FrontTakenEither(kW)) Free(t(kMW));
            ApplyFullRule(side);
            break;
        case kMW:
            if (!FrontTakenEither(kMW)) {
                Free(t(kM));
                Free(t(kW));
            }
            if (!FrontTakenEither(kMW) && !FrontTakenEither(kT)) Free(t(kMT));
            ApplyFullRule(side);
            break;
        case kF:
            // While the other side keeps its full range the partial roles stay blocked here.
            if (!IsTaken(FrontType(1 - side, kF))) {
                for (int r = kT; r <= kMW; ++r) Free(t(r));
            }
            break;
    }
    MirrorSide(side, kFrontRoles, FrontType);
}

// T and W may stand together on a side; F excludes both.
void TakeRear(int side, int role) {
    auto t = [side](int r) { return RearType(side, r); };
    State(t(role)) = kSpeakerTaken;
    switch (role) {
        case kRearT:
            Keep(t(kRearW));
            Block(t(kRearF));
            break;
        case kRearW:
            Keep(t(kRearT));
            Block(t(kRearF));
            break;
        case kRearF:
            Block(t(kRearT));
            Block(t(kRearW));
            break;
    }
    MirrorSide(side, kRearRoles, RearType);
}

void ReleaseRear(int side, int role) {
    auto t = [side](int r) { return RearType(side, r); };
    Free(t(role));
    if (role == kRearF) {
        if (!IsTaken(RearType(1 - side, kRearF))) {
            Free(t(kRearT));
            Free(t(kRearW));
        }
    } else {
        // These are the T and W types of both rear sides. Releasing 13 while 17 is taken keeps 15
        // blocked, and mirroring does the same to 18.
        const bool anyTaken = IsTaken(13) || IsTaken(14) || IsTaken(16) || IsTaken(17);
        State(t(kRearF)) = anyTaken ? kSpeakerBlocked : kSpeakerFree;
    }
    MirrorSide(side, kRearRoles, RearType);
}

// Centre and subwoofers: a first and a second position that may stand together, and a whole one
// that excludes both. No sides, no mirroring.
void TakeInGroup(int first, int member) {
    const int second = first + 1;
    const int whole = first + 2;
    State(member) = kSpeakerTaken;
    if (member == whole) {
        Block(first);
        Block(second);
    } else {
        Keep(member == first ? second : first);
        Block(whole);
    }
}

void ReleaseInGroup(int first, int member) {
    const int second = first + 1;
    const int whole = first + 2;
    Free(member);
    if (member == whole) {
        Free(first);
        Free(second);
    } else {
        const int mate = member == first ? second : first;
        // Releasing 22 while 23 is taken keeps 24 blocked; releasing 23 afterwards frees it.
        State(whole) = IsTaken(mate) ? kSpeakerBlocked : kSpeakerFree;
    }
}

bool AnotherOutputHasNoType(int channel) {
    for (int i = 0; i < kSpeakerOutputCount; ++i) {
        // The channel's own byte is skipped, so the answer does not depend on whether the caller
        // has already changed it.
        if (i != channel && GetChannelSpeakerType(i) == 0) return true;
    }
    return false;
}

}  // namespace

int GetChannelSpeakerType(int channel) {
    if (channel < 0 || channel >= kSpeakerChannelCount) return 0;
    return SpeakerTypeTable[kSpeakerTypeChannelOffset + static_cast<std::size_t>(channel)];
}

void SetChannelSpeakerType(int channel, int type) {
    if (channel < 0 || channel >= kSpeakerChannelCount) return;
    SpeakerTypeTable[kSpeakerTypeChannelOffset + static_cast<std::size_t>(channel)] =
        static_cast<std::uint8_t>(type);
}

void InitSpeakerTypeTable() {
    // The channel bytes get the value 3 as well and would read as type 3 until the real ones are
    // stored.
    SpeakerTypeTable.fill(kSpeakerFree);
}

void ApplySpeakerTypeRules() {
    // Order matters, as each take reads the states left by earlier outputs. A byte above 24 is
    // passed over.
    for (int i = 0; i < kSpeakerOutputCount; ++i) {
        const int type = GetChannelSpeakerType(i);
        if (type <= kMaxSpeakerType) TakeSpeakerType(type, i);
    }
}

void RebuildSpeakerTypeStates() {
    // Copied first because the initialisation overwrites the channel bytes; bytes 26-37 are then
    // put back before the rules read them.
    const SpeakerTypeRecord kept = SpeakerTypeTable;
    InitSpeakerTypeTable();
    const auto channels = static_cast<std::ptrdiff_t>(kSpeakerTypeChannelOffset);
    std::copy(kept.begin() + channels, kept.end(), SpeakerTypeTable.begin() + channels);
    ApplySpeakerTypeRules();
}

void TakeSpeakerType(int type, int /*channel*/) {
    if (type < 0 || type > kMaxSpeakerType) return;
    if (type == 0) {
        State(0) = kSpeakerTaken;
    } else if (type < kFirstRear) {
        // Type 9 gives 8 / 6 = 1 and 8 % 6 = 2: right side, role kW.
        TakeFront((type - 1) / 6, (type - 1) % 6);
    } else if (type < kFirstCentre) {
        TakeRear((type - kFirstRear) / 3, (type - kFirstRear) % 3);
    } else {
        TakeInGroup(type < kFirstSub ? kFirstCentre : kFirstSub, type);
    }
}

void ReleaseSpeakerType(int type, int channel) {
    if (type < 0 || type > kMaxSpeakerType) return;
    if (type == 0) {
        // Several outputs can be without a position at once, so type 0 stays taken while another
        // one has none.
        State(0) = AnotherOutputHasNoType(channel) ? kSpeakerTaken : kSpeakerFree;
    } else if (type < kFirstRear) {
        ReleaseFront((type - 1) / 6, (type - 1) % 6);
    } else if (type < kFirstCentre) {
        ReleaseRear((type - kFirstRear) / 3, (type - kFirstRear) % 3);
    } else {
        ReleaseInGroup(type < kFirstSub ? kFirstCentre : kFirstSub, type);
    }
}

int AnySpeakerTypeAssigned() {
    for (int i = 0; i < kSpeakerOutputCount; ++i) {
        if (GetChannelSpeakerType(i) != 0) return 1;
    }
    return 0;
}

int RemoveDuplicateSpeakerTypes() {
    int cleared = 0;
    for (int i = 0; i < kSpeakerChannelCount - 1; ++i) {
        const int type = GetChannelSpeakerType(i);
        if (type == 0) continue;
        // Runs on after a hit, so channel bytes 3, 5, 3, 3 become 3, 5, 0, 0. The type states are
        // not updated here.
        for (int j = i + 1; j < kSpeakerChannelCount; ++j) {
            if (GetChannelSpeakerType(j) == type) {
                SetChannelSpeakerType(j, 0);
                cleared = 1;
            }
        }
    }
    return cleared;
}

int SpeakerTypeSide(int type) {
    if ((type >= 1 && type <= 6) || (type >= 13 && type <= 15) || type == 22) return 0;
    if ((type >= 7 && type <= 12) || (type >= 16 && type <= 18) || type == 23) return 1;
    return -1;
}

// Front sides lie 6 apart and rear sides 3, so the partner of a partner is the type itself.
int SpeakerTypePartner(int type) {
    if (type >= 1 && type <= 6) return type + 6;
    if (type >= 7 && type <= 12) return type - 6;
    if (type >= 13 && type <= 15) return type + 3;
    if (type >= 16 && type <= 18) return type - 3;
    if (type == 22) return 23;
    if (type == 23) return 22;
    return -1;
}

int GetSpeakerSide(int channel) {
    return SpeakerTypeSide(GetChannelSpeakerType(channel));
}

int IsSameSpeakerGroup(int channel, int other) {
    static constexpr int kGroups[][2] = {{1, 5}, {7, 11}, {13, 14}, {16, 17}, {19, 20}};
    const int a = GetChannelSpeakerType(channel);
    const int b = GetChannelSpeakerType(other);
    for (const auto& g : kGroups) {
        // The groups do not overlap, so the one holding the first type decides. Types 1 and 5 give
        // 1, types 1 and 7 give 0, and a full-range type such as 6 matches no group.
        if (a >= g[0] && a <= g[1]) return (b >= g[0] && b <= g[1]) ? 1 : 0;
    }
    return 0;
}
