// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The profile, definitions and legacy data files as start-up and exit read and write them. The
// input is the profile, a NUL byte, the definitions file, a NUL byte, and the data file.
//
// Checked: a read-only load leaves every file byte for byte as it was; once the program has
// saved, a further start and exit write the same lines again, and after that the same bytes.
//
// The legacy data file is read at every start, before the definitions file, and a die type that
// both define keeps the place the data file's definition got (the later one replaces it where it
// stands). So the order of die types of one name length, which no roll can tell apart, may move
// once after the first save; from the second save on the files are a fixed point.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/core_state.h"
#include "fuzz/fuzz_host.h"
#include "fuzz/scratch.h"
#include "settings/settings_file.h"

namespace zorvane::fuzz {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Files {
  std::optional<std::string> profile, definitions, data;
  bool operator==(const Files&) const = default;
};

// The lines of a file, in sorted order: the same lines whatever their order.
std::vector<std::string_view> SortedLines(const std::optional<std::string>& bytes) {
  std::vector<std::string_view> lines;
  if (!bytes) return lines;
  const std::string_view text = *bytes;
  for (std::size_t from = 0; from <= text.size();) {
    std::size_t end = text.find('\n', from);
    if (end == std::string_view::npos) end = text.size();
    lines.push_back(text.substr(from, end - from));
    from = end + 1;
  }
  std::sort(lines.begin(), lines.end());
  return lines;
}

bool SameLines(const Files& a, const Files& b) {
  return a.profile == b.profile && a.data == b.data &&
         a.definitions.has_value() == b.definitions.has_value() &&
         SortedLines(a.definitions) == SortedLines(b.definitions);
}

Files ReadAll(const fs::path& dir) {
  return {ReadBytes(dir / kProfileFileName), ReadBytes(dir / kDefinitionsFileName),
          ReadBytes(dir / kDataFileName)};
}

// One start and exit of the desktop program.
void StartAndExit(const std::string& dir) {
  ResetCoreState();
  ResetSettings();
  ReadDataFile(dir);
  LoadSettings(dir, false);
  SaveSettings(dir, false);
}

}  // namespace
}  // namespace zorvane::fuzz

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zorvane::fuzz::ScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zorvane::OwnedState state;  // a fresh state for this input
  using namespace zorvane;
  using namespace zorvane::fuzz;
  FuzzHost host(1'000'000, 1'000'000);
  const auto [profile, rest] =
      SplitAtNul(std::string_view(reinterpret_cast<const char*>(data), size));
  const auto [definitions, dataFile] = SplitAtNul(rest);
  const fs::path dir = ScratchDirectory() / "settings";
  fs::create_directory(dir);
  WriteBytes(dir / kProfileFileName, profile);
  WriteBytes(dir / kDefinitionsFileName, definitions);
  if (!dataFile.empty()) WriteBytes(dir / kDataFileName, dataFile);
  const std::string directory = dir.string();

  const Files before = ReadAll(dir);
  ResetCoreState();
  ResetSettings();
  LoadSettingsReadOnly(directory);
  if (ReadAll(dir) != before) __builtin_trap();

  StartAndExit(directory);
  const Files first = ReadAll(dir);
  StartAndExit(directory);
  const Files second = ReadAll(dir);
  if (!SameLines(first, second)) __builtin_trap();
  StartAndExit(directory);
  if (ReadAll(dir) != second) __builtin_trap();
  ClearScratch();
  return 0;
}
