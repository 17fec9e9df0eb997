// The manual page and the bash completion against what `z8prog --help` prints: the same
// options and the same commands in all three, so that none of them can drift from the others.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "tests/headless_run.h"

namespace {

using Words = std::set<std::string>;

struct Listed {
  Words options;
  Words commands;
};

std::string Joined(const Words& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// The words of `a` that `b` lacks.
Words Missing(const Words& a, const Words& b) {
  Words missing;
  for (const std::string& word : a)
    if (!b.contains(word)) missing.insert(word);
  return missing;
}

// What --help lists. An option is every -x or --word that follows a blank, '[', '|' or '('.
// A command is a lower-case word that follows "z8prog " on a usage line, or a lower-case word
// that begins a line indented by two to four blanks and is followed by two blanks or more
// (the form of a list of commands with their descriptions beside them).
Listed ParseHelp(const std::string& help) {
  Listed listed;
  static const std::regex option(R"((?:^|[\s\[|(])(--?[A-Za-z][A-Za-z0-9-]*))");
  for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator();
       ++it)
    listed.options.insert((*it)[1]);
  static const std::regex usage(R"(\bz8prog ([a-z][a-z-]*)\b)");
  static const std::regex entry(R"(^ {2,4}([a-z][a-z-]*) {2,})");
  std::istringstream lines(help);
  std::smatch match;
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_search(line, match, usage) || std::regex_search(line, match, entry))
      listed.commands.insert(match[1]);
  }
  return listed;
}

// Unescapes an mdoc word: "\-" is '-', "\&" is nothing.
std::string Unescaped(const std::string& word) {
  std::string plain;
  for (size_t i = 0; i < word.size(); ++i) {
    if (word[i] == '\\' && i + 1 < word.size()) {
      if (word[i + 1] == '-') plain += '-';
      ++i;
      continue;
    }
    plain += word[i];
  }
  return plain;
}

// What the manual page describes: each `Fl` on an .It line is an option item (mdoc puts the
// '-' before its argument), the first `Cm` on an .It line a command item.
Listed ParseManPage(const std::string& page) {
  Listed listed;
  std::istringstream lines(page);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string word;
    if (!(words >> word) || word != ".It") continue;
    bool commandSeen = false;
    for (std::string macro; words >> macro;) {
      if (macro != "Fl" && macro != "Cm") continue;
      if (!(words >> word)) break;
      if (macro == "Fl") {
        listed.options.insert(std::string("-").append(Unescaped(word)));
      } else if (!commandSeen) {
        listed.commands.insert(Unescaped(word));
        commandSeen = true;
      }
    }
  }
  return listed;
}

// The words the completion offers for `z8prog WORD`, WORD being `word`.
Words Completions(const std::string& word) {
  const std::string script = std::string("source '") + Z8_SOURCE_DIR +
                             "/completion/z8prog.bash' && COMP_WORDS=(z8prog '" + word +
                             "') && COMP_CWORD=1 && _z8prog && printf '%s\\n' \"${COMPREPLY[@]}\"";
  const ProcessRun run = RunProcess({"/bin/bash", "--noprofile", "--norc", "-c", script});
  EXPECT_EQ(run.status, 0) << run.err;
  Words offered;
  std::istringstream lines(run.out);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) offered.insert(line);
  return offered;
}

Listed Help() {
  const ProcessRun run = RunBinary({"--help"});
  EXPECT_EQ(run.status, 0);
  Listed help = ParseHelp(run.out);
  // The rules above must find what --help holds: its own options, and its commands once it
  // speaks of them.
  EXPECT_TRUE(help.options.contains("--help") && help.options.contains("--sim")) << run.out;
  if (run.out.find("COMMAND") != std::string::npos) {
    EXPECT_FALSE(help.commands.empty()) << "--help speaks of commands, but none was found:\n"
                                        << run.out;
  }
  return help;
}

TEST(HelpDrift, ParsingFindsOptionsAndCommandsInEitherForm) {
  const Listed help = ParseHelp(
      "usage: z8prog [--sim [SIM OPTIONS]] [--keys FILE]\n"
      "       z8prog identify [OPTIONS]\n"
      "       z8prog -h | --version\n"
      "  blank               blank check of the whole device\n"
      "  --real-time         with --keys: real waits (- is standard input, 1-3)\n"
      "                      continued text  with blanks\n");
  EXPECT_EQ(Joined(help.options), "--keys --real-time --sim --version -h");
  EXPECT_EQ(Joined(help.commands), "blank identify");
  const Listed page = ParseManPage(
      ".It Fl h , Fl \\-help\n.It Fl \\-sim\\-ports Ar n\n.It Cm lock Cm protect\n"
      ".Fl \\-not\\-an\\-item\n.It Cm read Ar out\n");
  EXPECT_EQ(Joined(page.options), "--help --sim-ports -h");
  EXPECT_EQ(Joined(page.commands), "lock read");
}

TEST(HelpDrift, ManPageDescribesExactlyTheOptionsAndCommandsOfHelp) {
  const Listed help = Help();
  const Listed page = ParseManPage(ReadWholeFile(std::string(Z8_SOURCE_DIR) + "/doc/z8prog.1"));
  EXPECT_EQ(Joined(Missing(help.options, page.options)), "") << "options --help lists, the manual page lacks";
  EXPECT_EQ(Joined(Missing(page.options, help.options)), "") << "options the manual page describes, --help lacks";
  EXPECT_EQ(Joined(Missing(help.commands, page.commands)), "") << "commands --help lists, the manual page lacks";
  EXPECT_EQ(Joined(Missing(page.commands, help.commands)), "") << "commands the manual page describes, --help lacks";
}

TEST(HelpDrift, CompletionOffersExactlyTheOptionsAndCommandsOfHelp) {
  const Listed help = Help();
  const Words options = Completions("-");
  EXPECT_EQ(Joined(options), Joined(help.options));
  // An empty first word is offered the commands and the options.
  const Words commands = Missing(Completions(""), options);
  EXPECT_EQ(Joined(commands), Joined(help.commands));
}

}  // namespace
