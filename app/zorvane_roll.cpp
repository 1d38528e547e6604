// zorvane-roll: rolls die values from the command line or standard input as the Roll button
// does, runs scripts, and prints the result label, the long results box or the clipboard
// sentence.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/terminal_host.h"
#include "app/terminal_output.h"
#include "app/terminal_window.h"
#include "engine/calc.h"
#include "engine/dice.h"
#include "engine/definitions.h"
#include "engine/definitions_file.h"
#include "engine/settings.h"
#include "engine/settings_file.h"
#include "engine/functions.h"
#include "evaluate/failure.h"
#include "odds/odds.h"
#include "script/roll_request.h"
#include "script/script.h"
#include "script/state.h"

namespace zorvane::cli {
namespace {

constexpr std::string_view kUsage = "Usage: zorvane-roll [OPTIONS] [DIE_VALUE ...]\n";

constexpr std::string_view kHelp =
    "Rolls each DIE_VALUE as Zorvane's Roll button does and prints one result per roll.\n"
    "Without a DIE_VALUE, die values are read from standard input, one per line; with\n"
    "--script and no DIE_VALUE, the script is rolled.\n"
    "\n"
    "A die value is a dice expression ('3d6+2'), a one-line script ('=2+3', '@best(3,4d6)')\n"
    "or the script in the editor ('<current script>', or any value containing \".die\").\n"
    "\n"
    "Options:\n"
    "  --script FILE           load FILE into the script editor; without a DIE_VALUE,\n"
    "                          roll \"<current script>\"\n"
    "  --trace                 print the long results trace before each result\n"
    "  --sentence              print the clipboard sentence (' rolls 11 on 3d6') instead\n"
    "                          of the result\n"
    "  --seed N                seed the generator with N (0 to 2^64-1) and read the clock\n"
    "                          as midnight; the same seed and input give the same output\n"
    "  --repeat N              roll each die value N times (N >= 1)\n"
    "  --long-results on|off   build the long results trace (default on)\n"
    "  --die-type T            default die type for a bare \"d\" (default 6)\n"
    "  --define 'dF = -1 to 1' define a die type, as a define line does; repeatable\n"
    "  --defs FILE             read die types from a definitions file (only read);\n"
    "                          repeatable\n"
    "  --no-settings           do not read the user's own settings files\n"
    "  --odds                  print the odds of each DIE_VALUE instead of rolling it:\n"
    "                          exact where they can be computed, else estimated\n"
    "  --odds-format F         the odds as a table (default), csv or json\n"
    "  -h, --help              show this help and exit\n"
    "  --version               show the version and exit\n"
    "\n"
    "Scripts ask their questions (GET, PICKLIST, PAUSE) and show message boxes and DISPLAY\n"
    "on standard error and read the answers from standard input; output windows print to\n"
    "standard output, each line tagged with the window's caption. Ctrl-C stops a running\n"
    "script with <break>; a second Ctrl-C ends zorvane-roll.\n"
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
  std::optional<std::string> script;  // the file to load into the script editor
  std::vector<std::string> dieValues;
  bool noSettings = false;  // the user's zorvane.ini, zorvane.def and zorvane.dat are not read
  bool odds = false;
  std::string oddsFormat = "table";
  bool help = false;
  bool version = false;
};

struct UsageError {
  std::string reason;
};

bool ParseUnsigned(std::string_view text, std::uint64_t& value) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

Options ParseArguments(int argc, char** argv) {
  Options options;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // A die value may begin with a single "-" ('-2+d6'); only "--" words are options.
    if (optionsEnded || !arg.starts_with("--")) {
      if (!optionsEnded && arg == "-h") {
        options.help = true;
        continue;
      }
      options.dieValues.emplace_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::string_view name = arg;
    std::optional<std::string_view> inlineValue;
    if (const std::size_t eq = arg.find('='); eq != std::string_view::npos) {
      name = arg.substr(0, eq);
      inlineValue = arg.substr(eq + 1);
    }
    auto value = [&]() -> std::string_view {
      if (inlineValue) return *inlineValue;
      if (i + 1 >= argc) throw UsageError{"option " + std::string(name) + " needs a value"};
      return argv[++i];
    };
    auto flag = [&](bool& target) {
      if (inlineValue) throw UsageError{"option " + std::string(name) + " takes no value"};
      target = true;
    };

    if (name == "--trace") {
      flag(options.trace);
    } else if (name == "--sentence") {
      flag(options.sentence);
    } else if (name == "--no-settings") {
      flag(options.noSettings);
    } else if (name == "--odds") {
      flag(options.odds);
    } else if (name == "--odds-format") {
      options.oddsFormat = std::string(value());
      if (options.oddsFormat != "table" && options.oddsFormat != "csv" &&
          options.oddsFormat != "json")
        throw UsageError{"--odds-format needs table, csv or json, not '" + options.oddsFormat +
                         "'"};
    } else if (name == "--help") {
      flag(options.help);
    } else if (name == "--version") {
      flag(options.version);
    } else if (name == "--seed") {
      const std::string_view v = value();
      std::uint64_t seed = 0;
      if (!ParseUnsigned(v, seed))
        throw UsageError{"--seed needs a whole number from 0 to 2^64-1, not '" + std::string(v) +
                         "'"};
      options.seed = seed;
    } else if (name == "--repeat") {
      const std::string_view v = value();
      if (!ParseUnsigned(v, options.repeat) || options.repeat == 0)
        throw UsageError{"--repeat needs a whole number of at least 1, not '" + std::string(v) +
                         "'"};
    } else if (name == "--long-results") {
      const std::string_view v = value();
      if (v == "on") options.longResults = -1;
      else if (v == "off") options.longResults = 0;
      else throw UsageError{"--long-results needs on or off, not '" + std::string(v) + "'"};
    } else if (name == "--die-type") {
      options.dieType = std::string(value());
    } else if (name == "--define") {
      options.definitions.push_back({DefinitionSource::Kind::Line, std::string(value())});
    } else if (name == "--script") {
      options.script = std::string(value());
    } else if (name == "--defs") {
      options.definitions.push_back({DefinitionSource::Kind::File, std::string(value())});
    } else {
      throw UsageError{"unknown option '" + std::string(name) + "'"};
    }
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
      Text line = T("define ") + FromUtf8(source.text);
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

// All bytes of the file. Returns false, with "path: reason" in `error`, when the path is
// missing, a directory or cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = path + ": " + std::strerror(errno);
    return false;
  }
  char chunk[1 << 16];
  for (;;) {
    const ssize_t length = ::read(fd, chunk, sizeof chunk);
    if (length > 0) {
      bytes.append(chunk, static_cast<std::size_t>(length));
    } else if (length == 0) {
      break;
    } else if (errno != EINTR) {
      error = path + ": " + std::strerror(errno);  // a directory fails here, with EISDIR
      ::close(fd);
      return false;
    }
  }
  ::close(fd);
  return true;
}

// A script file as loading it leaves the editor: its lines (a line ends at LF, a CR before the
// LF belongs to the line end) joined by CR LF, with no line end after the last. The bytes are
// read as UTF-8. Returns false, with "path: reason", when the file cannot be read.
bool LoadScriptFile(const std::string& path, Text& editorText, std::string& error) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes, error)) return false;
  std::string joined;
  joined.reserve(bytes.size() + bytes.size() / 16);
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    const bool lastLine = end == std::string::npos;
    if (lastLine) end = bytes.size();
    std::string_view line(bytes.data() + start, end - start);
    if (!lastLine && line.ends_with('\r')) line.remove_suffix(1);
    if (start > 0) joined += "\r\n";
    joined += line;
    start = end + 1;
  }
  editorText = FromUtf8(joined);
  return true;
}

bool IsFailureMarker(const Text& result) {
  return result == kCalcErrorMarker || result == kErrorMarker || result == kScriptErrorMarker ||
         result == kBreakMarker;
}

class Roller {
 public:
  Roller(const Options& options, TerminalWindow& window, StandardOutput& output)
      : options_(options), window_(window), output_(output) {}

  // Types one die value into the box and presses Roll as often as --repeat says, writing what
  // each roll shows. The box keeps what the roll left in it (the normalised dice expression,
  // "=" before "@") for the next press, as in the window.
  void RollAll(std::string_view dieValueUtf8) {
    window_.TypeDieValue(FromUtf8(dieValueUtf8));
    for (std::uint64_t n = 0; n < options_.repeat && !output_.failed(); ++n) {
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
      if (IsFailureMarker(window_.result())) failed_ = true;
      Write();
    }
  }

  bool failed() const { return failed_; }
  // No roll is worth making once standard output cannot take its result.
  bool stopped() const { return output_.failed(); }

 private:
  void Complain(const std::string& what) {
    failed_ = true;
    output_.Flush();
    std::fprintf(stderr, "zorvane-roll: %s\n", what.c_str());
    std::fflush(stderr);
  }

  void Write() {
    std::string& out = output_.buffer();
    if (options_.trace) AppendLines(out, window_.results());
    AppendUtf8(out, options_.sentence ? window_.clipboard() : window_.result());
    out.push_back('\n');
    output_.MaybeFlush();
  }

  const Options& options_;
  TerminalWindow& window_;
  StandardOutput& output_;
  bool failed_ = false;
};

// Die values from standard input, one per line; a line may hold any bytes. A CR before the LF is
// the line end of a CR LF file, not part of the die value. Scripts read their answers from the
// same input, so a GET takes the line after its die value.
void RollStandardInput(Roller& roller, StandardOutput& output) {
  const bool interactive = isatty(STDIN_FILENO) != 0;
  std::string line;
  for (;;) {
    if (interactive) {
      output.Flush();
      std::fputs("roll> ", stderr);
      std::fflush(stderr);
    }
    if (ReadInputLine(line, &output) != InputLine::Read) break;
    roller.RollAll(line);
    if (roller.stopped()) break;
  }
  if (interactive) std::fputs("\n", stderr);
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
  if (options.help || options.version) {
    StandardOutput output;
    if (options.help) output.buffer().append(kUsage).append(kHelp);
    else output.buffer().append("zorvane-roll " ZORVANE_VERSION "\n");
    output.Flush();
    return output.failed() ? 1 : 0;
  }

  OwnedState state;
  TerminalHost host(options.seed);
  SetHost(&host);
  try {
    ApplySettings(options);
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
      SetHost(nullptr);
      return BadUsage(UsageError{"--script: " + error});
    }
    window.SetScriptEditorText(std::move(editorText));
    if (options.dieValues.empty()) options.dieValues.emplace_back(ToUtf8(kCurrentScriptName));
  }

  if (options.odds) {
    const std::uint64_t seed = options.seed.value_or(
        static_cast<std::uint64_t>(ClockSecondsSinceMidnight() * 1e6));
    for (const std::string& value : options.dieValues)
      std::fputs(odds::FormatOdds(odds::ComputeOdds(FromUtf8(value), window.ScriptEditorText(), seed),
                                  options.oddsFormat).c_str(), stdout);
    SetHost(nullptr);
    return 0;
  }

  TerminalHost::InstallInterruptHandler();
  int status = 0;
  {
    StandardOutput output;
    host.SetOutput(&output);
    Roller roller(options, window, output);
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
  SetHost(nullptr);
  return status;
}

}  // namespace
}  // namespace zorvane::cli

int main(int argc, char** argv) { return zorvane::cli::Main(argc, argv); }
