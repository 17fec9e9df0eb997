// One JSON object on one line, built field by field in the order given: the form of the
// journal's lines and of batch mode's --json result. Written by nlohmann-json, so the text
// is always valid JSON in UTF-8: in a string that is not valid UTF-8 (a file name may hold
// any bytes) each invalid byte shows as U+FFFD; the exact bytes go in a field of their own
// where they matter (see AddName).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

class JsonObject {
 public:
  void Add(std::string_view key, std::string_view text);
  void Add(std::string_view key, const char* text) { Add(key, std::string_view(text)); }
  void Add(std::string_view key, int64_t number);
  void Add(std::string_view key, bool value);
  // A number rounded to `decimals` digits after the point.
  void AddFixed(std::string_view key, double number, int decimals);
  // A name as `key`; when it is not valid UTF-8, also `key`_hex: its bytes as upper-case
  // hexadecimal digits, two for each byte, so that the exact name can be told.
  void AddName(std::string_view key, std::string_view name);
  // Every field of `other` after these (a key already here keeps its place and value).
  void Append(const JsonObject& other);
  std::string Text() const;

 private:
  nlohmann::ordered_json object_ = nlohmann::ordered_json::object();
};

// Whether `text` is valid UTF-8.
bool IsUtf8(std::string_view text);
