/*
 * Moves the kept system units between the editor's separate records and one packed array, and
 * hands out a copy of the processor's side. Both directions walk AgreedSystemUnits and pair
 * EditorUnit with Unit by command, holding the mutex over the whole loop so that a writer that
 * also takes it cannot change units halfway.
 */
#include "model/DeviceImage.h"

#include "model/ParameterImage.h"

#include <algorithm>
#include <mutex>

namespace {

// The editor's record of system command `command`.
std::span<std::uint8_t> EditorUnit(int command) {
    // A command added to AgreedSystemUnits needs a case here too: with the empty default,
    // SetCurrentSystemUnits would write through an empty span.
    switch (command) {
        case 2:
            return RecordBytes(SystemUnit2);
        case 5:
            return RecordBytes(SystemUnit5);
        case 6:
            return RecordBytes(SystemUnit6);
        default:
            return {};
    }
}

}  // namespace

std::span<std::uint8_t> SystemUnitsImage::Unit(int command) {
    for (std::size_t i = 0; i < AgreedSystemUnits.size(); ++i)
        if (AgreedSystemUnits[i] == command)
            return std::span<std::uint8_t>(bytes).subspan(i * UnitSize, UnitSize);
    return {};
}

std::span<const std::uint8_t> SystemUnitsImage::Unit(int command) const {
    return const_cast<SystemUnitsImage*>(this)->Unit(command);
}

SystemUnitsImage DeviceSystemUnits;

SystemUnitsImage ProcessorSystemUnits() {
    std::lock_guard lock(ModelMutex());
    return DeviceSystemUnits;
}

SystemUnitsImage CurrentSystemUnits() {
    SystemUnitsImage units;
    std::lock_guard lock(ModelMutex());
    for (int command : AgreedSystemUnits)
        std::ranges::copy(EditorUnit(command), units.Unit(command).begin());
    return units;
}

void SetCurrentSystemUnits(const SystemUnitsImage& units) {
    std::lock_guard lock(ModelMutex());
    for (int command : AgreedSystemUnits)
        std::ranges::copy(units.Unit(command), EditorUnit(command).begin());
}
