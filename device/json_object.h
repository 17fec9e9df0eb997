// One JSON object on one line, built field by field in the order given: the form of the
// journal's lines and of batch mode's --json result.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

class JsonObject {
 public:
  void Add(std::string_view key, std::string_view text);
  void Add(std::string_view key, const char* text) { Add(key, std::string_view(text)); }
  void Add(std::string_view key, int64_t number);
  void Add(std::string_view key, bool value);
  // A number with `decimals` digits after the point.
  void AddFixed(std::string_view key, double number, int decimals);
  std::string Text() const { return text_ + "}"; }

 private:
  void Key(std::string_view key);
  std::string text_ = "{";
};

// `text` as a JSON string literal, quotes included.
std::string JsonString(std::string_view text);
