// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "engine/lists.h"

#include <utility>

#include "evaluate/failure.h"
#include "evaluate/host.h"
#include "evaluate/number.h"
#include "evaluate/state.h"

namespace zorvane {

// Cuts texts into pieces and thins or orders piece vectors in place. SplitText leaves its pieces
// as they stand, while ParseFields trims them and can shield delimiters. Both append the rest
// after the last delimiter, so a text that ends in one gives a final empty piece, which Squish can
// drop.
std::vector<Text> SplitText(TextView text, char16_t separator) {
  std::vector<Text> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t p = text.find(separator, start);
    if (p == kNoPos) {
      pieces.emplace_back(text.substr(start));
      return pieces;
    }
    pieces.emplace_back(text.substr(start, p - start));
    start = p + 1;
  }
}

void Squish(std::vector<Text>& pieces) {
  std::vector<Text> kept;
  for (auto& piece : pieces)
    if (!piece.empty()) kept.push_back(std::move(piece));
  // Only non-empty pieces are moved out, so on this failure `pieces` still holds what it held.
  if (kept.empty()) RaiseInvalidCall(u"Subscript out of range");
  pieces = std::move(kept);
}

void SortByValue(std::vector<Text>& pieces) {
  std::vector<double> values;
  values.reserve(pieces.size());
  // Each piece is read once; the swaps below must move both vectors together to keep values[i] the
  // number of pieces[i].
  for (const auto& piece : pieces) values.push_back(ReadNumber(piece));
  const std::size_t n = pieces.size();
  double gap = static_cast<double>(n);
  for (;;) {
    // Ten pieces give the gaps 7, 5, 3, 2, 1.
    gap = static_cast<double>(static_cast<long long>(gap / 1.3));
    if (gap < 1) gap = 1;
    const auto g = static_cast<std::size_t>(gap);
    bool swapped = false;
    for (std::size_t i = 0; i + g < n; ++i) {
      const std::size_t j = i + g;
      if (values[j] < values[i]) {
        std::swap(values[i], values[j]);
        std::swap(pieces[i], pieces[j]);
        swapped = true;
      }
    }
    CurrentHost().Yield();
    // Only a pass at gap 1 without a swap shows that all neighbours are in order.
    if (!swapped && g == 1) return;
  }
}

std::vector<Text> ParseFields(TextView text, TextView delimiters, int flags) {
  std::vector<Text> fields;
  int depth = 0;
  bool quoted = false;
  std::size_t last = 0;  // start of the field being read
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c == u'(') {
      if (flags & kParenthesesNest) ++depth;
    } else if (c == u')') {
      if (flags & kParenthesesNest) --depth;
    } else if (c == u'"') {
      if (flags & kQuotesProtect) quoted = !quoted;
    }
    // With kParenthesesNest and a comma as delimiter, "a(1,2),b" gives "a(1,2)" and "b".
    if (depth == 0 && !quoted && delimiters.find(c) != kNoPos) {
      fields.push_back(Trim(text.substr(last, i - last)));
      last = i + 1;
    }
  }
  fields.push_back(Trim(text.substr(last)));
  return fields;
}

}  // namespace zorvane
