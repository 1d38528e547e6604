// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The profile, definitions and legacy data files as start-up and exit read and write them. The
// input is the profile, a NUL byte, the definitions file, a NUL byte, and the data file.
//
// Checked: a read-only load leaves every file byte for byte as it was, and once the program has
// saved, a further start and exit write the same bytes again.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "settings/settings_file.h"
#include "fuzz/core_state.h"
#include "fuzz/fuzz_host.h"
#include "fuzz/scratch.h"

namespace zorvane::fuzz {
namespace {

namespace fs = std::filesystem;

std::optional<std::string> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Files {
  std::optional<std::string> profile, definitions, data;
  bool operator==(const Files&) const = default;
};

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
  const auto [profile, rest] = SplitAtNul(std::string_view(reinterpret_cast<const char*>(data), size));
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
  const Files saved = ReadAll(dir);
  StartAndExit(directory);
  if (ReadAll(dir) != saved) __builtin_trap();
  ClearScratch();
  return 0;
}
