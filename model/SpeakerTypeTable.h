#pragma once
// Speaker positions in the car: which position type each channel drives and, for every type,
// whether it may still be chosen for another channel. All of it is touched only on the
// user-interface thread.
#include <array>
#include <cstddef>
#include <cstdint>

#include "model/Conversions.h"

// Position types 0 (none) to 24. Front sides: roles T, M, W, MT, MW, F as left types 1-6 and
// right types 7-12; rear sides: T, W, F as 13-15 and 16-18; centre 19-21; subwoofers 22-24.
constexpr int kSpeakerTypeCount = 25;
constexpr int kMaxSpeakerType = 24;

// Availability states of a position type.
constexpr std::uint8_t kSpeakerBlocked = 1;
constexpr std::uint8_t kSpeakerTaken = 2;
constexpr std::uint8_t kSpeakerFree = 3;

// Record layout (kSpeakerTypeTableSize = 38 bytes): byte 0 the state of type 0, bytes 1-24 the
// states of types 1-24, byte 25 unused, bytes 26-37 (from kSpeakerTypeChannelOffset) the position
// types of channels 0-11: 0-7 the outputs, 8-11 four channels whose device copy is bytes 0-3 of
// system unit 7.
constexpr int kSpeakerChannelCount = 12;
constexpr int kSpeakerOutputCount = 8;

using SpeakerTypeRecord = std::array<std::uint8_t, kSpeakerTypeTableSize>;

extern SpeakerTypeRecord SpeakerTypeTable;
// Copy of the table taken at start-up right after the default channel types were stored; the
// restore-default-positions command reads its channel bytes.
extern SpeakerTypeRecord SpeakerTypeDefaults;

// Channel byte access; a channel outside 0-11 reads as type 0 and is never written.
int GetChannelSpeakerType(int channel);
void SetChannelSpeakerType(int channel, int type);

// All 38 bytes := free (the channel bytes included); the caller stores the channel types next.
void InitSpeakerTypeTable();
// Takes the type of outputs 0-7 in order; expects a table just initialised and filled.
void ApplySpeakerTypeRules();
// Every type's state from the outputs' positions alone, as InitSpeakerTypeTable with the channel
// bytes stored again and ApplySpeakerTypeRules make it; the channel bytes stay as they are.
void RebuildSpeakerTypeStates();
// Marks the type taken (or free) and re-evaluates the entries it affects. Types outside 0-24 are
// ignored. TakeSpeakerType does not use the channel; ReleaseSpeakerType uses it for type 0 only.
void TakeSpeakerType(int type, int channel);
void ReleaseSpeakerType(int type, int channel);

// 1 when any output 0-7 has a position other than 0.
int AnySpeakerTypeAssigned();
// Keeps the lowest channel of a repeated non-zero type among all twelve channel bytes and sets
// the later ones to 0; returns 1 when it cleared anything.
int RemoveDuplicateSpeakerTypes();

// Side of a position type: 0 left, 1 right, -1 none (centre, full subwoofer, 0, invalid).
int SpeakerTypeSide(int type);
// Mirror-image partner of a position type, -1 when it has none.
int SpeakerTypePartner(int type);
// Side of the type that the channel carries.
int GetSpeakerSide(int channel);
// 1 when both channels' types lie in the same one of the groups 1-5, 7-11, 13-14, 16-17, 19-20.
int IsSameSpeakerGroup(int channel, int other);
