// A Value Change Dump as text: the header with its scopes and variables, then value changes
// in time order. Times are microseconds (`$timescale 1 us`). A one-bit variable is a `wire`
// (0, 1, or x when Unknown); a wider one is a `real` holding its unsigned value as a number
// (`r12`, or `rnan` when Unknown): sigrok's VCD reader (libsigrok 0.5) skips real values
// but stops reading a block at a binary vector, and GTKWave shows a real as a number. The text gathers in memory; the owner
// takes it out (TakeText) and writes it where and when it may.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class VcdWriter {
 public:
  static constexpr int64_t Unknown = -1;

  // Declarations, before the first change: a scope, then its variables.
  void BeginScope(std::string_view name);
  // The variable's handle; width 1 is a `wire`, wider ones (in bits) a `real`. Starts Unknown.
  int AddVariable(std::string_view name, int width);

  // The value of `variable` from `microseconds` on. Times never go back: an earlier time is
  // taken as the latest one. Equal values write nothing.
  void Change(int variable, int64_t value, int64_t microseconds);
  int64_t Value(int variable) const { return variables_[variable].value; }

  // The end of the recording: one last time line, so that the last values have a length.
  void Finish(int64_t microseconds);

  // The text written since the last call (the header comes with the first change or call).
  std::string TakeText();
  size_t PendingSize() const { return text_.size(); }

 private:
  void AppendTime();  // "#time_" and a line end
  struct Variable {
    std::string id;
    int width = 1;
    int64_t value = Unknown;
  };
  void EndHeader();

  std::string text_;
  std::vector<Variable> variables_;
  bool scopeOpen_ = false;
  bool headerDone_ = false;
  int64_t time_ = -1;  // the time of the last `#` line; -1 before the first
};
