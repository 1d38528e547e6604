// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// zorvane-roll: rolls die values from the command line or standard input as the Roll button
// does, runs scripts, and prints the result label, the long results box or the clipboard
// sentence.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/completion.h"
#include "app/line_editor.h"
#include "app/terminal_host.h"
#include "app/terminal_output.h"
#include "app/terminal_window.h"
#include "engine/calc.h"
#include "engine/definitions.h"
#include "engine/dice.h"
#include "engine/functions.h"
#include "engine/settings.h"
#include "evaluate/failure.h"
#include "evaluate/number.h"
#include "odds/odds.h"
#include "roll_log/roll_log.h"
#include "roll_log/roll_stats.h"
#include "script/roll_request.h"
#include "script/script.h"
#include "script/state.h"
#include "settings/definitions_file.h"
#include "settings/settings_file.h"
#include "version.h"

namespace zorvane::cli {
namespace {

constexpr std::string_view kUsage = "Usage: zorvane-roll [OPTIONS] [DIE_VALUE ...]\n";

// Before the options in --help.
constexpr std::string_view kHelpIntroduction =
    "Rolls each DIE_VALUE as Zorvane's Roll button does and prints one result per roll.\n"
    "Without a DIE_VALUE, die values are read from standard input, one per line (blank\n"
    "lines are skipped); with --script and no DIE_VALUE, the script is rolled.\n"
    "\n"
    "A die value is a dice expression ('3d6+2'), a one-line script ('=2+3', '@best(3,4d6)')\n"
    "or the script in the editor ('<current script>', or any value containing \".die\").\n"
    "An argument that begins with '-' and a letter other than d is an option; put '--'\n"
    "before die values that would read as one.\n";

// After the options in --help.
constexpr std::string_view kHelpClosing =
    "Scripts ask their questions (GET, PICKLIST, PAUSE) and show message boxes and DISPLAY\n"
    "on standard error and read the answers from standard input; output windows print to\n"
    "standard output, each line tagged with the window's caption. Ctrl-C stops a running\n"
    "roll or script with <break>; a second Ctrl-C ends zorvane-roll.\n"
    "\n"
    "At a terminal the roll> prompt has line editing and a history, kept in\n"
    "$XDG_STATE_HOME/zorvane/history (~/.local/state/zorvane/history).\n"
    "\n"
    "Exit status: 0 when every roll gave a result, 1 when any gave a failure marker\n"
    "(<calc error>, <error>, <script error>, <break>) or standard output could not be\n"
    "written, 2 for bad usage (a --script or --defs file that cannot be read included).\n"
    "\n"
    "Examples:\n"
    "  zorvane-roll 3d6 '2d8+4'\n"
    "  zorvane-roll --trace --seed 7 4d6\n"
    "  zorvane-roll --define 'dF = -1 to 1' 4dF\n"
    "  zorvane-roll '=@best(3,4d6)'\n"
    "  zorvane-roll --script stats.die --trace\n"
    "  echo d20 | zorvane-roll --sentence\n";

// Settings sources in the order they were given: --define lines and --defs files both add die
// types, and a later definition of a name replaces an earlier one.
struct DefinitionSource {
  enum class Kind { Line, File } kind;
  std::string text;
};

struct Options {
  bool trace = false;
  bool sentence = false;
  std::optional<std::uint64_t> seed;
  std::uint64_t repeat = 1;
  std::optional<int> longResults;
  std::optional<std::string> dieType;
  std::vector<DefinitionSource> definitions;
  // The file to load into the script editor; kStandardInputName for standard input.
  std::optional<std::string> script;
  std::vector<std::string> dieValues;
  bool noSettings = false;  // the user's zorvane.ini, zorvane.def and zorvane.dat are not read
  std::vector<std::string> allowWrite;  // folders every script may write in, as given
  bool odds = false;
  std::string oddsFormat = "table";
  bool log = false;                     // append each roll to the roll log
  std::optional<std::string> logStats;  // the die value whose logged rolls are judged
  bool help = false;
  bool version = false;
  std::optional<std::string> completion;  // the shell whose completion script is printed
};

// The file name that stands for standard input.
constexpr std::string_view kStandardInputName = "-";

struct UsageError {
  std::string reason;
};

bool ParseUnsigned(std::string_view text, std::uint64_t& value) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// One command-line option. The table below both parses the arguments and prints --help, so an
// option is one row.
struct OptionRow {
  char shortName;             // the letter of "-V", or '\0'
  std::string_view name;      // "--version"
  std::string_view argument;  // shown in --help as the value's name; empty for a flag
  std::string_view help;      // lines separated by '\n', at most 52 columns each
  // Takes the option's value (empty for a flag); throws UsageError for a bad one.
  void (*handle)(Options& options, std::string_view value);
};

constexpr OptionRow kOptions[] = {
    {'\0', "--script", "FILE",
     "load FILE into the script editor; without a\n"
     "DIE_VALUE, roll \"<current script>\". FILE '-' is\n"
     "standard input, read to its end: die values then\n"
     "come only from the arguments, and the script's\n"
     "questions find the end of input",
     [](Options& o, std::string_view v) { o.script = std::string(v); }},
    {'\0', "--trace", "", "print the long results trace before each result",
     [](Options& o, std::string_view) { o.trace = true; }},
    {'\0', "--sentence", "",
     "print the clipboard sentence (' rolls 11 on 3d6')\n"
     "instead of the result",
     [](Options& o, std::string_view) { o.sentence = true; }},
    {'\0', "--seed", "N",
     "seed the generator with N (0 to 2^64-1) and read\n"
     "the clock as midnight; the same seed and input\n"
     "give the same output",
     [](Options& o, std::string_view v) {
       std::uint64_t seed = 0;
       if (!ParseUnsigned(v, seed))
         throw UsageError{"--seed needs a whole number from 0 to 2^64-1, not '" + std::string(v) +
                          "'"};
       o.seed = seed;
     }},
    {'\0', "--repeat", "N", "roll each die value N times (N >= 1)",
     [](Options& o, std::string_view v) {
       if (!ParseUnsigned(v, o.repeat) || o.repeat == 0)
         throw UsageError{"--repeat needs a whole number of at least 1, not '" + std::string(v) +
                          "'"};
     }},
    {'\0', "--long-results", "on|off", "build the long results trace (default on)",
     [](Options& o, std::string_view v) {
       if (v == "on") o.longResults = -1;
       else if (v == "off") o.longResults = 0;
       else throw UsageError{"--long-results needs on or off, not '" + std::string(v) + "'"};
     }},
    {'\0', "--die-type", "T", "default die type for a bare \"d\" (default 6)",
     [](Options& o, std::string_view v) { o.dieType = std::string(v); }},
    {'\0', "--define", "'dF = -1 to 1'", "define a die type, as a define line does;\nrepeatable",
     [](Options& o, std::string_view v) {
       o.definitions.push_back({DefinitionSource::Kind::Line, std::string(v)});
     }},
    {'\0', "--defs", "FILE",
     "read die types from a definitions file (only\n"
     "read); repeatable",
     [](Options& o, std::string_view v) {
       o.definitions.push_back({DefinitionSource::Kind::File, std::string(v)});
     }},
    {'\0', "--no-settings", "", "do not read the user's own settings files",
     [](Options& o, std::string_view) { o.noSettings = true; }},
    {'\0', "--allow-write", "DIR",
     "let the script write files in DIR and below it,\n"
     "as in its own folder; repeatable",
     [](Options& o, std::string_view v) {
       if (v.empty()) throw UsageError{"--allow-write needs a folder"};
       o.allowWrite.emplace_back(v);
     }},
    {'\0', "--odds", "",
     "print the odds of each DIE_VALUE instead of\n"
     "rolling it: exact where they can be computed,\n"
     "else estimated",
     [](Options& o, std::string_view) { o.odds = true; }},
    {'\0', "--odds-format", "F", "the odds as a table (default), csv or json",
     [](Options& o, std::string_view v) {
       if (v != "table" && v != "csv" && v != "json")
         throw UsageError{"--odds-format needs table, csv or json, not '" + std::string(v) + "'"};
       o.oddsFormat = std::string(v);
     }},
    {'\0', "--log", "",
     "append each roll to the roll log of the desktop\n"
     "program ($XDG_STATE_HOME/zorvane/rolls)",
     [](Options& o, std::string_view) { o.log = true; }},
    {'\0', "--log-stats", "DIEVALUE",
     "hold the logged rolls of DIEVALUE against its\n"
     "exact odds (hot or cold) and exit",
     [](Options& o, std::string_view v) { o.logStats = std::string(v); }},
    {'\0', "--completion", "bash|zsh|fish",
     "print the shell's completion script for\n"
     "zorvane-roll and exit",
     [](Options& o, std::string_view v) {
       if (v != "bash" && v != "zsh" && v != "fish")
         throw UsageError{"--completion needs bash, zsh or fish, not '" + std::string(v) + "'"};
       o.completion = std::string(v);
     }},
    {'h', "--help", "", "show this help and exit",
     [](Options& o, std::string_view) { o.help = true; }},
    {'V', "--version", "", "show the version and exit",
     [](Options& o, std::string_view) { o.version = true; }},
};

// "Usage: ..." and the whole help, options from the table.
std::string HelpText() {
  constexpr std::size_t kHelpColumn = 26;
  std::string text(kUsage);
  text.append(kHelpIntroduction).append("\nOptions:\n");
  for (const OptionRow& row : kOptions) {
    std::string left = "  ";
    if (row.shortName != '\0') left.append({'-', row.shortName, ',', ' '});
    left.append(row.name);
    if (!row.argument.empty()) left.append(" ").append(row.argument);
    // A name too long for its column stands on a line of its own, above its help.
    if (left.size() >= kHelpColumn) left.append("\n");
    left.resize(left.back() == '\n' ? left.size() + kHelpColumn : kHelpColumn, ' ');
    text += left;
    for (const char c : row.help) {
      text.push_back(c);
      if (c == '\n') text.append(kHelpColumn, ' ');
    }
    text.push_back('\n');
  }
  return text.append("\n").append(kHelpClosing);
}

// The completion script of SHELL, from the same table.
std::string CompletionText(std::string_view shell) {
  std::vector<CompletedOption> completed;
  for (const OptionRow& row : kOptions)
    completed.push_back({row.shortName, row.name, row.argument, row.help});
  return CompletionScript(shell, completed).value_or("");
}

const OptionRow* FindOption(std::string_view name) {
  for (const OptionRow& row : kOptions)
    if (row.name == name) return &row;
  return nullptr;
}

const OptionRow* FindShortOption(char letter) {
  for (const OptionRow& row : kOptions)
    if (row.shortName != '\0' && row.shortName == letter) return &row;
  return nullptr;
}

// "-" and a letter other than the die letter: an option word, never a die value ('-d6' and
// '-2+d6' are die values).
bool IsShortOptionWord(std::string_view arg) {
  if (arg.size() < 2 || arg[0] != '-') return false;
  const char letter = arg[1];
  const bool isLetter = (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z');
  return isLetter && letter != 'd' && letter != 'D';
}

Options ParseArguments(int argc, char** argv) {
  Options options;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (optionsEnded) {
      options.dieValues.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const OptionRow* row = nullptr;
    std::string_view name = arg;
    std::optional<std::string_view> inlineValue;
    if (arg.starts_with("--")) {
      if (const std::size_t eq = arg.find('='); eq != std::string_view::npos) {
        name = arg.substr(0, eq);
        inlineValue = arg.substr(eq + 1);
      }
      row = FindOption(name);
    } else if (IsShortOptionWord(arg)) {
      if (arg.size() == 2) row = FindShortOption(arg[1]);
    } else {
      options.dieValues.emplace_back(arg);
      continue;
    }
    if (row == nullptr) throw UsageError{"unknown option '" + std::string(name) + "'"};

    std::string_view value;
    if (row->argument.empty()) {
      if (inlineValue) throw UsageError{"option " + std::string(name) + " takes no value"};
    } else if (inlineValue) {
      value = *inlineValue;
    } else {
      if (i + 1 >= argc) throw UsageError{"option " + std::string(name) + " needs a value"};
      value = argv[++i];
    }
    row->handle(options, value);
  }
  return options;
}

void ApplySettings(const Options& options) {
  // The user's own files first (read only: nothing is written or deleted), so that the options
  // given on the command line win over them.
  if (!options.noSettings) {
    const LoadResult loaded = LoadSettingsReadOnly(SettingsDirectory());
    if (!loaded.error.empty()) std::fprintf(stderr, "zorvane-roll: %s\n", loaded.error.c_str());
  }
  Settings& settings = CurrentSettings();
  if (options.longResults) settings.LongResults = *options.longResults;
  if (options.dieType) settings.DieType = FromUtf8(*options.dieType);
  for (const DefinitionSource& source : options.definitions) {
    if (source.kind == DefinitionSource::Kind::Line) {
      Text line = u"define " + FromUtf8(source.text);
      try {
        ParseDefineLine(line);
      } catch (const RunTimeError& failure) {
        throw UsageError{"--define '" + source.text + "': " + ToUtf8(failure.description)};
      }
    } else {
      // Read as it is: a named file that is missing or empty is not probed (nor deleted).
      std::string error;
      if (!ReadExistingDefinitionsFile(source.text, error)) throw UsageError{"--defs: " + error};
    }
  }
}

// A script file as loading it leaves the editor: its lines joined by CR LF, with no line end
// after the last. Standard input (kStandardInputName) is read through its own name. Returns
// false, with "path: reason", when the file cannot be read.
// Where scripts write: beneath the --script file's folder (the current folder for a script
// from standard input, or none) and the --allow-write folders; never the user's settings
// files, read or not.
void SetWriteRules(const Options& options) {
  ScriptWriteRules& rules = CurrentState().scriptWrites;
  std::error_code error;
  if (options.script && *options.script != kStandardInputName) {
    const std::filesystem::path file = std::filesystem::absolute(*options.script, error);
    rules.scriptFolder = file.parent_path();
    rules.scriptName = FromUtf8(file.filename().string());
  }
  const SettingsFolder settings = SettingsDirectory();
  for (const std::string& folder : {settings.directory, settings.fallback})
    if (!folder.empty()) rules.settingsFolders.emplace_back(folder);
  for (const std::string& folder : options.allowWrite) {
    if (!std::filesystem::is_directory(folder, error))
      throw UsageError{"--allow-write: " + folder + ": not a folder"};
    rules.grantedFolders.push_back(std::filesystem::absolute(folder, error));
  }
}

bool LoadScriptFile(const std::string& path, Text& editorText, std::string& error) {
  ScriptLines lines;
  const bool standardInput = path == kStandardInputName;
  if (!ReadScriptFile(standardInput ? "/dev/stdin" : path, lines, error)) {
    error = (standardInput ? std::string("standard input") : path) + ": " + error;
    return false;
  }
  editorText = Join(lines, u"\r\n");
  return true;
}

bool IsFailureMarker(const Text& result) {
  if (result.empty() || result[0] != u'<') return false;  // every marker begins with '<'
  return result == kCalcErrorMarker || result == kErrorMarker || result == kScriptErrorMarker ||
         result == kBreakMarker;
}

class Roller final : public OutcomePresenter {
 public:
  Roller(const Options& options, TerminalWindow& window, StandardOutput& output)
      : options_(options), window_(window), output_(output) {
    window_.PresentTo(this);
  }
  ~Roller() override { window_.PresentTo(nullptr); }
  Roller(const Roller&) = delete;
  Roller& operator=(const Roller&) = delete;

  // Types one die value into the box and presses Roll as often as --repeat says, writing what
  // each roll shows. The box keeps what the roll left in it (the normalised dice expression,
  // "=" before "@") for the next press, as in the window; a box that holds what the roll before
  // read is rolled from the plan that roll kept.
  void RollAll(std::string_view dieValueUtf8) {
    window_.TypeDieValue(dieValueUtf8);
    left_ = options_.repeat;
    bool goOn = true;
    while (goOn && left_ > 0 && !output_.failed()) {
      try {
        RollDieValue(window_);
      } catch (const RunTimeError& failure) {
        Complain("internal error while rolling: " + ToUtf8(failure.description));
        return;
      } catch (const std::exception& e) {
        Complain(std::string("internal error while rolling: ") + e.what());
        return;
      } catch (...) {
        Complain("internal error while rolling");
        return;
      }
      goOn = AfterRoll();
    }
  }

  // Writes what the roll showed, and logs it.
  void Present(const RollOutcome& outcome) override {
    if (IsFailureMarker(outcome.caption)) failed_ = true;
    Write(outcome);
    if (log_) Log(outcome);
  }

  bool failed() const { return failed_; }
  // With a log, each roll is appended to it; a roll the log cannot take is still a roll, and
  // only the first failure is reported.
  void LogTo(rolllog::RollLog* log) { log_ = log; }
  // No roll is worth making once standard output cannot take its result.
  bool stopped() const { return output_.failed(); }

 private:
  // Whether the box is to be rolled again: while the value has rolls left. Ctrl-C stops the
  // repeat with the roll it broke (or, coming after that roll's last chance to break, after
  // it), and so does standard output that cannot take it.
  bool AfterRoll() {
    // Ctrl-C ends the whole repeat, also when it came too late to cut the roll short (it then
    // counts as the break it was meant to be). A break from the pause's Cancel ends only its
    // own run: the next repeat is a fresh run, which starts with the break cleared.
    if (TerminalHost::TakeInterrupt()) {
      failed_ = true;
      return false;
    }
    return !output_.failed() && --left_ > 0;
  }

  void Complain(const std::string& what) {
    failed_ = true;
    output_.Flush();
    std::fprintf(stderr, "zorvane-roll: %s\n", what.c_str());
    std::fflush(stderr);
  }

  void Write(const RollOutcome& outcome) {
    std::string& out = output_.buffer();
    if (options_.trace) AppendLines(out, outcome.results);
    AppendUtf8(out, options_.sentence ? outcome.sentence : outcome.caption);
    out.push_back('\n');
    output_.MaybeFlush();
  }

  // Out of line: its record's texts would otherwise take Present's registers and stack.
  [[gnu::noinline]] void Log(const RollOutcome& outcome) {
    rolllog::RollRecord record;
    record.time = static_cast<std::int64_t>(std::time(nullptr));
    record.dieValue = ToUtf8(window_.dieValue());
    record.result = ToUtf8(outcome.caption);
    record.trace = ToUtf8(outcome.results);
    record.script = rolllog::RunsScript(record.dieValue);
    const std::string error = log_->Append(record);
    if (!error.empty() && !logFailed_) {
      logFailed_ = true;
      output_.Flush();
      std::fprintf(stderr, "zorvane-roll: cannot keep the roll log: %s\n", error.c_str());
      std::fflush(stderr);
    }
  }

  const Options& options_;
  TerminalWindow& window_;
  StandardOutput& output_;
  rolllog::RollLog* log_ = nullptr;
  bool logFailed_ = false;
  bool failed_ = false;
  std::uint64_t left_ = 0;  // rolls of the value being rolled still to make
};

// Spaces and tabs only. A loop, since find_first_not_of(" \t") asks memchr for each character:
// 18 of 874 instructions a line, "1e6 lines of 4d6 on standard input, long results off".
bool IsBlank(std::string_view line) {
  for (const char c : line)
    if (c != ' ' && c != '\t') return false;
  return true;
}

// Die values from standard input, one per line; a line may hold any bytes, and a blank one
// (spaces and tabs only) is skipped. A CR before the LF is the line end of a CR LF file, not
// part of the die value. Scripts read their answers from the same input, so a GET takes the
// line after its die value. At a terminal each die value is typed at the roll> prompt.
void RollStandardInput(Roller& roller, StandardOutput& output) {
  std::optional<LineEditor> editor;
  if (isatty(STDIN_FILENO) != 0 && LineEditor::Available()) editor.emplace(HistoryFilePath());
  std::string edited;
  std::string_view line;  // valid until the next read
  for (;;) {
    if (editor) {
      output.Flush();
      if (!editor->Read("roll> ", edited)) break;
      line = edited;
    } else if (ReadInputLine(line, &output) != InputLine::Read) {
      break;
    }
    if (IsBlank(line)) continue;
    roller.RollAll(line);
    if (roller.stopped()) break;
  }
  if (editor) std::fputs("\n", stderr);
}

// The die value as the box holds it after a roll (and the log keeps it): trimmed, "=" before
// "@", a dice expression expanded ("d20" is "1d20").
std::string LoggedDieValue(const std::string& typed) {
  Text dieValue = FromUtf8(typed);
  TrimInPlace(dieValue);
  if (!dieValue.empty() && dieValue[0] == u'@') dieValue.insert(0, 1, u'=');
  if (!rolllog::RunsScript(ToUtf8(dieValue)) && !dieValue.empty()) ExpandDice(dieValue);
  return ToUtf8(dieValue);
}

// --log-stats: the verdict, then each result with how often it was rolled and how often the
// odds expect it (the outcomes of one roll, all of them when there are few).
int PrintLogStats(const std::string& typed) {
  std::string error;
  const std::vector<rolllog::RollRecord> records =
      rolllog::RollLog(rolllog::DefaultLogPath()).Read(error);
  if (!error.empty()) {
    std::fprintf(stderr, "zorvane-roll: cannot read the roll log: %s\n", error.c_str());
    return 1;
  }
  const rolllog::HotOrCold h = rolllog::JudgeRolls(LoggedDieValue(typed), records);
  StandardOutput output;
  std::string& out = output.buffer();
  out.append(h.verdict).push_back('\n');
  if (h.rolls > 0) {
    constexpr std::size_t kAllOutcomes = 60;
    std::map<double, double> expected;
    for (std::size_t i = 0; i < h.one.size(); ++i)
      if (h.one.size() <= kAllOutcomes || h.counts.count(h.one.values[i]) != 0)
        expected[h.one.values[i]] = h.one.probs[i] * static_cast<double>(h.rolls);
    std::map<double, std::pair<std::size_t, std::optional<double>>> rows;
    for (const auto& [value, count] : h.counts) rows[value].first = count;
    for (const auto& [value, times] : expected) rows[value].second = times;
    out.append(h.one.empty() ? "result  rolled\n" : "result  rolled  expected\n");
    for (const auto& [value, row] : rows) {
      char line[128];
      const std::string valueText = ToUtf8(NumberText(value));
      if (row.second)
        std::snprintf(line, sizeof line, "%-7s %6zu  %8.2f\n", valueText.c_str(), row.first,
                      *row.second);
      else std::snprintf(line, sizeof line, "%-7s %6zu\n", valueText.c_str(), row.first);
      out.append(line);
    }
  }
  output.Flush();
  if (output.failed()) return 1;
  return h.method == rolllog::HotOrCold::Method::None ? 1 : 0;
}

int BadUsage(const UsageError& error) {
  std::fprintf(stderr, "zorvane-roll: %s\n%sTry 'zorvane-roll --help' for more information.\n",
               error.reason.c_str(), kUsage.data());
  return 2;
}

int Main(int argc, char** argv) {
  Options options;
  try {
    options = ParseArguments(argc, argv);
  } catch (const UsageError& error) {
    return BadUsage(error);
  }
  if (options.help || options.version || options.completion) {
    StandardOutput output;
    if (options.help) output.buffer().append(HelpText());
    else if (options.completion) output.buffer().append(CompletionText(*options.completion));
    else output.buffer().append("zorvane-roll " ZORVANE_VERSION "\n");
    output.Flush();
    return output.failed() ? 1 : 0;
  }

  // The state outlives the host and the random source installed in it.
  OwnedState state;
  TerminalHost host(options.seed.has_value());
  GeneratorSource random(options.seed ? *options.seed : EntropySeed());
  const SeamScope seams(host, random);
  try {
    ApplySettings(options);
  } catch (const UsageError& error) {
    return BadUsage(error);
  }

  try {
    SetWriteRules(options);
  } catch (const UsageError& error) {
    SetHost(nullptr);
    return BadUsage(error);
  }

  TerminalWindow window;
  window.KeepClipboardText(options.sentence);
  if (options.script) {
    Text editorText;
    std::string error;
    if (!LoadScriptFile(*options.script, editorText, error)) {
      return BadUsage(UsageError{"--script: " + error});
    }
    window.SetScriptEditorText(std::move(editorText));
    // The script took standard input to its end: from here on it is at its end for the
    // script's questions too, a terminal included.
    if (*options.script == kStandardInputName) {
      const int empty = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
      if (empty >= 0) {
        ::dup2(empty, STDIN_FILENO);
        ::close(empty);
      }
    }
    if (options.dieValues.empty()) options.dieValues.emplace_back(ToUtf8(kCurrentScriptName));
  }

  if (options.odds) {
    // Unseeded, the first estimate reads the clock (and with it the time zone); the die values
    // after it take the same seed, and exact odds never read it.
    std::optional<std::uint64_t> seed = options.seed;
    const auto estimateSeed = [&seed] {
      if (!seed) seed = static_cast<std::uint64_t>(ClockSecondsSinceMidnight() * 1e6);
      return *seed;
    };
    int status = 0;
    StandardOutput output;
    bool first = true;
    const auto printOdds = [&](std::string_view value) {
      const odds::Odds odds =
          odds::ComputeOdds(FromUtf8(value), window.ScriptEditorText(), estimateSeed);
      if (IsFailureMarker(odds.failure) || !odds.refused.empty()) status = 1;
      std::string text = odds::FormatOdds(odds, options.oddsFormat, first);
      if (output.buffer().empty()) {
        output.buffer().swap(text);  // the first table is not copied
      } else {
        output.buffer().append(text);
      }
      first = false;
      output.MaybeFlush();
    };
    // Without a die value they come from standard input, one per line, as for rolling.
    if (options.dieValues.empty()) {
      std::string_view line;
      while (!output.failed() && ReadInputLine(line, &output) == InputLine::Read)
        if (!IsBlank(line)) printOdds(line);
    }
    for (const std::string& value : options.dieValues) printOdds(value);
    output.Flush();
    return output.failed() ? 1 : status;
  }

  if (options.logStats) {
    const int status = PrintLogStats(*options.logStats);
    SetHost(nullptr);
    return status;
  }

  TerminalHost::InstallInterruptHandler();
  int status = 0;
  {
    StandardOutput output;
    host.SetOutput(&output);
    Roller roller(options, window, output);
    std::optional<rolllog::RollLog> log;
    if (options.log) {
      log.emplace(rolllog::DefaultLogPath());
      roller.LogTo(&*log);
    }
    if (options.dieValues.empty()) {
      RollStandardInput(roller, output);
    } else {
      for (const std::string& value : options.dieValues) {
        roller.RollAll(value);
        if (roller.stopped()) break;
      }
    }
    output.Flush();
    host.SetOutput(nullptr);
    status = roller.failed() || output.failed() ? 1 : 0;
  }
  return status;
}

}  // namespace
}  // namespace zorvane::cli

int main(int argc, char** argv) { return zorvane::cli::Main(argc, argv); }
