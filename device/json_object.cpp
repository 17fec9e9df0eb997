/*
 * Builds a JSON object field by field, in order of insertion, and prints it on one line. Strings
 * are stored with their bytes unchanged; invalid UTF-8 is replaced only when Text prints them,
 * which is why AddName stores the exact bytes in hexadecimal beside such a name.
 */
#include "device/json_object.h"

#include <cmath>

namespace {

std::string HexBytes(std::string_view bytes) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string text;
  for (const char c : bytes) {
    // Without the cast a char above 7Fh could be negative and index outside Digits; E9h gives
    // "E9".
    const auto byte = static_cast<unsigned char>(c);
    text += Digits[byte >> 4];
    text += Digits[byte & 15];
  }
  return text;
}

}  // namespace

bool IsUtf8(std::string_view text) {
  // With its default error handling, dump throws type_error on invalid UTF-8; the printed text
  // itself is discarded.
  try {
    (void)nlohmann::json(std::string(text)).dump();
    return true;
  } catch (const nlohmann::json::type_error&) {
    return false;
  }
}

void JsonObject::Add(std::string_view key, std::string_view text) {
  object_[std::string(key)] = std::string(text);
}

void JsonObject::Add(std::string_view key, int64_t number) { object_[std::string(key)] = number; }

void JsonObject::Add(std::string_view key, bool value) { object_[std::string(key)] = value; }

void JsonObject::AddFixed(std::string_view key, double number, int decimals) {
  // With 3 decimals, 1.23456 becomes 1234.56, rounds to 1235 and is stored as 1.235.
  const double scale = std::pow(10.0, decimals);
  object_[std::string(key)] = std::round(number * scale) / scale;
}

void JsonObject::AddName(std::string_view key, std::string_view name) {
  Add(key, name);
  if (!IsUtf8(name)) Add(std::string(key) + "_hex", HexBytes(name));
}

void JsonObject::Append(const JsonObject& other) {
  for (const auto& [key, value] : other.object_.items())
    if (!object_.contains(key)) object_[key] = value;
}

std::string JsonObject::Text() const {
  return object_.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
