// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// The definitions file reader over arbitrary file contents.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "fuzz/core_state.h"
#include "fuzz/fuzz_host.h"
#include "fuzz/scratch.h"
#include "settings/definitions_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zorvane::fuzz::ScratchDirectory();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zorvane::OwnedState state;  // a fresh state for this input
  using namespace zorvane;
  fuzz::FuzzHost host(1'000'000, 1'000'000);
  const std::string path = (fuzz::ScratchDirectory() / "zorvane.def").string();
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  std::string error;
  if (!ReadDefinitionsFile(path, error)) __builtin_trap();  // the file is there and readable
  fuzz::ClearScratch();
  return 0;
}
