// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// How the cost of each kind of large input grows: the cost of an input of size 2n over the cost
// of size n (for dice letters: n + 2 letters over n), both measured in one run, side by side,
// five times (the median ratio is printed).
// A ratio near 2 is linear growth, near 4 quadratic, near 8 cubic. The memory rows count the
// peak of bytes held through operator new instead of time. "per unit" is cost(2n) / 2n. A row
// with a peer also times the peer's work on the input of size n, in turn with its own, and
// prints the median of (row's cost / peer's cost).
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "bench/bench_host.h"
#include "engine/calc.h"
#include "engine/functions.h"
#include "engine/settings.h"
#include "fuzz/core_state.h"
#include "script/script.h"
#include "settings/definitions_file.h"
#include "settings/profile.h"
#include "settings/settings_file.h"

namespace {

std::size_t gHeld = 0;
std::size_t gPeak = 0;

}  // namespace

// Every allocation records its size in front of the block, so that the bytes held are known.
// Never inlined: GCC's bounds and pairing checks would read the header as a fault at the call.
[[gnu::noinline]] void* operator new(std::size_t size) {
  auto* block = static_cast<std::size_t*>(std::malloc(size + sizeof(std::max_align_t)));
  if (!block) throw std::bad_alloc();
  *block = size;
  gHeld += size;
  gPeak = std::max(gPeak, gHeld);
  return reinterpret_cast<char*>(block) + sizeof(std::max_align_t);
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
  if (!p) return;
  auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(p) - sizeof(std::max_align_t));
  gHeld -= *block;
  std::free(block);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace zorvane::bench {
namespace {

namespace fs = std::filesystem;

const fs::path& Scratch() {
  static const fs::path dir = [] {
    std::string pattern = (fs::temp_directory_path() / "zorvane-growth-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    return fs::path(pattern);
  }();
  return dir;
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

double Seconds(const std::function<void()>& work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Row {
  const char* name;
  long n;
  const char* unit;
  // Prepares the input of size n outside the measurement, returns the measured work.
  std::function<std::function<void()>(long)> prepare;
  bool memory = false;
  long step = 0;  // the larger input is n + step; 0 doubles n
  const char* peerName = nullptr;
  std::function<std::function<void()>(long)> peer{};
};

double Measure(const Row& row, long n, bool peer = false) {
  fuzz::ResetCoreState();
  const auto work = peer ? row.peer(n) : row.prepare(n);
  if (!row.memory) return Seconds(work);
  gPeak = gHeld;
  const std::size_t base = gHeld;
  work();
  return static_cast<double>(gPeak - base);
}

// Returns the script's result, so that a run that failed early can be seen.
Text RunScriptText(const Text& text) {
  ScriptLines lines = SplitScriptText(text);
  Text result, log;
  TokenizeScript(lines, result);
  RunScript(lines, result, log);
  return result;
}

// zorvane.ini with one value of n bytes; the load reads it as a start does.
std::function<void()> LongProfileValue(long n) {
  fs::create_directories(Scratch() / "ini");
  WriteFile(Scratch() / "ini" / kProfileFileName,
            "[Settings]\r\nDieType=" + std::string(static_cast<std::size_t>(n), '7') + "\r\n");
  return [] { LoadSettingsReadOnly((Scratch() / "ini").string()); };
}

// The floor of any load of that file: its bytes read into memory.
std::function<void()> ReadLongProfileValue(long n) {
  LongProfileValue(n);
  return [] {
    std::string bytes;
    int error = 0;
    ReadFileBytes((Scratch() / "ini" / kProfileFileName).string(), bytes, error);
  };
}

// A zorvane.def of n Always Add items, read as a start reads it.
std::function<void()> AlwaysAddItems(long n) {
  std::string file;
  for (long i = 0; i < n; ++i) file += std::to_string(i) + "d6\r\n";
  WriteFile(Scratch() / "items.def", file);
  return [] {
    std::string error;
    ReadDefinitionsFile((Scratch() / "items.def").string(), error);
  };
}

// The same work in its plainest form: the file's lines kept in a vector, each one's lower case
// in a hash set for the duplicate test. Its growth is what memory and caches give any reader.
std::function<void()> PlainAlwaysAddItems(long n) {
  AlwaysAddItems(n);
  return [] {
    std::string bytes;
    int error = 0;
    ReadFileBytes((Scratch() / "items.def").string(), bytes, error);
    std::vector<std::string> items;
    std::unordered_set<std::string> listed;
    for (std::size_t from = 0; from < bytes.size();) {
      std::size_t end = bytes.find("\r\n", from);
      if (end == std::string::npos) end = bytes.size();
      std::string line = bytes.substr(from, end - from);
      std::string lower = line;
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (listed.insert(std::move(lower)).second) items.push_back(std::move(line));
      from = end + 2;
    }
  };
}

// One dice function call (`head` up to its dice) over Nd6, through ProcFunc alone: what the
// function holds, without the statement that takes its outcome.
std::function<std::function<void()>(long)> DiceCall(const std::string& head, bool trace) {
  return [head, trace](long n) {
    CurrentSettings().LongResults = trace ? -1 : 0;
    const Text call = FromAscii(head + std::to_string(n) + "d6)");
    return [call] {
      Text line = call, results;
      ProcFunc(line, results, VariableTables{});
    };
  };
}

std::vector<Row> Rows() {
  return {
      {"quoted parts on one script line", 20'000, "parts",
       [](long n) {
         std::string line = "logoff\nresult = ";
         for (long i = 0; i < n; ++i) line += "\"ab\" ";
         const Text script = FromAscii(line + "\n");
         return [script] { RunScriptText(script); };
       }},
      {"list references on one script line", 20'000, "refs",
       [](long n) {
         std::string line = "list w\nlistbegin w\nitem 1\nlistend\nlogoff\nresult = w(1)";
         for (long i = 1; i < n; ++i) line += "+w(1)";
         const Text script = FromAscii(line + "\n");
         return [script] { RunScriptText(script); };
       }},
      {"variable references on one script line", 20'000, "refs",
       [](long n) {
         std::string line = "var x\nx = 1\nlogoff\nresult = x";
         for (long i = 1; i < n; ++i) line += "+x";
         const Text script = FromAscii(line + "\n");
         return [script] { RunScriptText(script); };
       }},
      {"a list of n items filled and read item by item", 4'000, "items",
       [](long n) {
         const std::string count = std::to_string(n);
         std::string text = "var n\nvar total\nlist w\nlistbegin w\nfor n = 1 to ";
         text += count;
         text += "\nitem n\nnext\nlistend\nlogoff\nfor n = 1 to ";
         text += count;
         text += "\ntotal = total + w(n)\nnext\nresult = total\n";
         const Text script = FromAscii(text);
         return [script] { RunScriptText(script); };
       }},
      {"n variables made in a loop: var v(i), v(i) = i", 8'000, "names",
       [](long n) {
         const Text script =
             FromAscii("logoff\nvar i\nfor i = 1 to " + std::to_string(n) +
                       "\nvar v(i)\nv(i) = i\nnext\nresult = v(" + std::to_string(n) + ")\n");
         return [script] { RunScriptText(script); };
       },
       false, 0, "the same loop making no new name",
       [](long n) {
         const Text script = FromAscii("logoff\nvar i\nvar w\nfor i = 1 to " + std::to_string(n) +
                                       "\nvar v(w)\nv(w) = i\nnext\nresult = v(0)\n");
         return [script] { RunScriptText(script); };
       }},
      {"n lists made in a loop: list l(i), an item each", 8'000, "lists",
       [](long n) {
         const Text script = FromAscii("logoff\nvar i\nfor i = 1 to " + std::to_string(n) +
                                       "\nlist l(i)\nlistbegin l(i)\nitem i\nlistend\nnext\n");
         return [script] { RunScriptText(script); };
       },
       false, 0, "the same loop making no new list",
       [](long n) {
         const Text script = FromAscii("logoff\nvar i\nfor i = 1 to " + std::to_string(n) +
                                       "\nlist l(0)\nlistbegin l(0)\nitem i\nlistend\nnext\n");
         return [script] { RunScriptText(script); };
       }},
      {"1,000 lines without \"(\" among n lists", 20'000, "lists",
       [](long n) {
         VariableTables tables;
         for (long i = 0; i < n; ++i) {
           tables.ListNames.push_back(FromAscii("l" + std::to_string(i)));
           tables.ListItems.push_back({u"1"});
         }
         return [tables] {
           for (int i = 0; i < 1'000; ++i) {
             Text line = u"n + 1";
             ReplaceVars(line, tables);
           }
         };
       }},
      {"@bestlist(3, w) over a list of n items +1d6", 32'000, "items",
       [](long n) {
         CurrentSettings().LongResults = 0;
         VariableTables tables;
         tables.ListNames.push_back(u"w");
         tables.ListItems.push_back(ItemList(static_cast<std::size_t>(n), u"+1d6"));
         return [tables] {
           Text line = u"@bestlist(3, w)", results;
           ProcFunc(line, results, tables);
         };
       }},
      {"side-by-side dice function calls on one line", 1'000, "calls",
       [](long n) {
         CurrentSettings().LongResults = 0;
         std::string line = "logoff\nresult = ";
         for (long i = 0; i < n; ++i) line += "@best(1,1d6) + ";
         const Text script = FromAscii(line + "1\n");
         return [script] { RunScriptText(script); };
       }},
      {"PRINTNL into an output window", 4'000, "lines",
       [](long n) {
         const Text script = FromAscii("logoff\nvar i\nopen window w\nfor i = 1 to " +
                                       std::to_string(n) + "\nprintnl w, i\nnext\n");
         return [script] { RunScriptText(script); };
       }},
      {"OPEN WINDOW of n new names", 8'000, "windows",
       [](long n) {
         const Text script = FromAscii("logoff\nvar i\nfor i = 1 to " + std::to_string(n) +
                                       "\nopen window @best(1,i)\nnext\n");
         return [script] { RunScriptText(script); };
       },
       false, 0, "the same loop opening one window",
       [](long n) {
         const Text script = FromAscii("logoff\nvar i\nfor i = 1 to " + std::to_string(n) +
                                       "\nopen window @best(1,1)\nnext\n");
         return [script] { RunScriptText(script); };
       }},
      {"die types in the definitions file", 2'000, "types",
       [](long n) {
         std::string file;
         for (long i = 0; i < n; ++i) file += "define dT" + std::to_string(i) + " = 1 to 6\r\n";
         WriteFile(Scratch() / "types.def", file);
         return [] {
           std::string error;
           ReadDefinitionsFile((Scratch() / "types.def").string(), error);
         };
       }},
      {"Always Add items in the definitions file", 100'000, "items", AlwaysAddItems, false, 0,
       "the plainest read into a vector and a hash set", PlainAlwaysAddItems},
      {"one long value in zorvane.ini (read-only load)", 4'000'000, "bytes", LongProfileValue,
       false, 0, "reading the file's bytes", ReadLongProfileValue},
      {"the same, peak bytes held", 4'000'000, "bytes", LongProfileValue, true},
      {"@best(1,Nd6) with the trace off, peak bytes held", 200'000, "dice",
       [](long n) {
         CurrentSettings().LongResults = 0;
         const Text script = FromAscii("logoff\nresult = @best(1," + std::to_string(n) + "d6)\n");
         return [script] { RunScriptText(script); };
       },
       true},
      {"@best(1,Nd6) alone, trace off, peak bytes held", 200'000, "dice",
       DiceCall("@best(1,", false), true},
      {"@best(1,Nd6) alone, trace on, peak bytes held", 200'000, "dice", DiceCall("@best(1,", true),
       true},
      {"@cap(2,5,Nd6) alone, trace off, peak bytes held", 200'000, "dice",
       DiceCall("@cap(2,5,", false), true},
      {"@limit(2,5,Nd6) alone, trace off, peak bytes held", 200'000, "dice",
       DiceCall("@limit(2,5,", false), true},
      {"@wilddice(Nd6) alone, trace off, peak bytes held", 200'000, "dice",
       DiceCall("@wilddice(", false), true},
      {"@swwild(Nd6) alone, trace off, peak bytes held", 200'000, "dice",
       DiceCall("@swwild(", false), true},
      {"Nd6 with the trace off, peak bytes held", 1'000'000, "dice",
       [](long n) {
         CurrentSettings().LongResults = 0;
         const Text expression = FromAscii(std::to_string(n) + "d6");
         return [expression] {
           Text t = expression, results;
           Calc(t, results);
         };
       },
       true},
      // The size here is the number of letters, and the larger input has two more.
      {"chained dice letters dd...d (n + 2 letters over n)", 14, "letters",
       [](long n) {
         CurrentSettings().LongResults = 0;
         Text expression(static_cast<std::size_t>(n), u'd');
         ExpandDice(expression);
         return [expression] {
           Text t = expression, results;
           Calc(t, results);
         };
       },
       false, 2},
  };
}

}  // namespace
}  // namespace zorvane::bench

// With an argument, only the rows whose name contains it are measured.
int main(int argc, char** argv) {
  using namespace zorvane::bench;
  const std::string only = argc > 1 ? argv[1] : "";
  BenchHost host;
  std::printf("%-52s %10s %12s %12s %7s %10s\n", "input", "n", "cost(n)", "cost(2n)", "ratio",
              "per unit");
  for (const Row& row : Rows()) {
    if (std::string(row.name).find(only) == std::string::npos) continue;
    const long large_n = row.step ? row.n + row.step : 2 * row.n;
    std::vector<double> ratios, small, large, versus, peerRatios;
    for (int repeat = 0; repeat < 5; ++repeat) {
      small.push_back(Measure(row, row.n));
      large.push_back(Measure(row, large_n));
      ratios.push_back(large.back() / small.back());
      if (row.peer) {
        const double peerSmall = Measure(row, row.n, true);
        versus.push_back(small.back() / peerSmall);
        peerRatios.push_back(Measure(row, large_n, true) / peerSmall);
      }
    }
    std::sort(ratios.begin(), ratios.end());
    std::sort(small.begin(), small.end());
    std::sort(large.begin(), large.end());
    std::printf("%-52s %8ld %-5s %12.4g %12.4g %7.2f %10.3g\n", row.name, row.n, row.unit, small[2],
                large[2], ratios[2], large[2] / static_cast<double>(large_n));
    if (row.peer) {
      std::sort(versus.begin(), versus.end());
      std::sort(peerRatios.begin(), peerRatios.end());
      std::printf("  at n, over %-40s %44.2f (%.2f-%.2f); its own ratio %.2f\n", row.peerName,
                  versus[2], versus[0], versus[4], peerRatios[2]);
    }
  }
  std::filesystem::remove_all(Scratch());
}
