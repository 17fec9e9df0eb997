#include "platform/pins/vcd_writer.h"

namespace {

// Identifiers from the printable characters, leaving out `#` and `$`, which readers take for
// a time or a keyword when they begin a token.
std::string IdentifierOf(size_t index) {
  static constexpr std::string_view Alphabet =
      "!\"%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
  std::string id;
  do {
    id += Alphabet[index % Alphabet.size()];
    index /= Alphabet.size();
  } while (index > 0);
  return id;
}

}  // namespace

void VcdWriter::BeginScope(std::string_view name) {
  if (text_.empty()) text_ = "$timescale 1 us $end\n";
  if (scopeOpen_) text_ += "$upscope $end\n";
  text_ += "$scope module ";
  text_ += name;
  text_ += " $end\n";
  scopeOpen_ = true;
}

int VcdWriter::AddVariable(std::string_view name, int width) {
  Variable variable;
  variable.id = IdentifierOf(variables_.size());
  variable.width = width;
  text_ += width == 1 ? "$var wire 1 " : "$var real 64 ";
  text_ += variable.id + " ";
  text_ += name;
  text_ += " $end\n";
  variables_.push_back(variable);
  return static_cast<int>(variables_.size()) - 1;
}

void VcdWriter::EndHeader() {
  if (headerDone_) return;
  if (scopeOpen_) text_ += "$upscope $end\n";
  text_ += "$enddefinitions $end\n";
  headerDone_ = true;
  // Every variable starts unknown at time 0.
  text_ += "#0\n";
  time_ = 0;
  for (const Variable& variable : variables_) {
    if (variable.width == 1) {
      text_ += 'x';
    } else {
      text_ += "rnan ";
    }
    text_ += variable.id;
    text_ += '\n';
  }
}

void VcdWriter::Change(int variable, int64_t value, int64_t microseconds) {
  EndHeader();
  Variable& target = variables_[variable];
  if (target.value == value) return;
  target.value = value;
  if (microseconds > time_) {
    time_ = microseconds;
    AppendTime();
  }
  if (target.width == 1) {
    text_ += value == Unknown ? 'x' : (value != 0 ? '1' : '0');
  } else {
    text_ += 'r';
    text_ += value == Unknown ? "nan" : std::to_string(value & ((int64_t{1} << target.width) - 1));
    text_ += ' ';
  }
  text_ += target.id;
  text_ += '\n';
}

void VcdWriter::Finish(int64_t microseconds) {
  EndHeader();
  if (microseconds <= time_) return;
  time_ = microseconds;
  AppendTime();
}

// Appended piece by piece: GCC 12's -Wrestrict misreads "#" + ... in Release builds.
void VcdWriter::AppendTime() {
  text_ += '#';
  text_ += std::to_string(time_);
  text_ += '\n';
}

std::string VcdWriter::TakeText() {
  EndHeader();
  std::string taken;
  taken.swap(text_);
  return taken;
}
