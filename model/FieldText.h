#pragma once
// Fixed text fields of the image (preset and channel names): GB2312 bytes, at most size - 1 bytes
// of text, zero padded.
#include <QString>

#include <cstdint>
#include <span>

// The text up to the first zero byte (or the whole field).
QString FieldText(std::span<const std::uint8_t> field);

// Writes the text zero padded and returns true; returns false and leaves the field unchanged when
// the text needs more than size - 1 bytes (an over-long name is refused, never cut).
bool SetFieldText(std::span<std::uint8_t> field, const QString& text);
