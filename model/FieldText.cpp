/*
 * Converts fixed-size image fields to and from QString through the platform text helpers, checking
 * the encoded length before writing.
 */
#include "model/FieldText.h"

#include "platform/Text.h"

QString FieldText(std::span<const std::uint8_t> field) {
    return platform::fieldText(field.data(), field.size());
}

bool SetFieldText(std::span<std::uint8_t> field, const QString& text) {
    if (field.empty() || platform::gbLength(text) >= field.size()) return false;
    return platform::copyToField(text, field.data(), field.size());
}
