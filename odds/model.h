// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
// A die value read the way the roller reads it, as a tree whose parts know both their exact
// distribution and how to take one roll from a stream of uniform values.
//
// The tree only covers what it models with certainty; everything else is refused with a
// reason, and the caller estimates instead.
#pragma once

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "evaluate/text.h"
#include "odds/distribution.h"

namespace zorvane::odds {

// Where one roll's uniform values come from: each Next() is the k of u = k / 2^24, in the
// order the roller draws them.
class UniformStream {
 public:
  virtual ~UniformStream() = default;
  virtual std::int64_t Next() = 0;
};

// The least and greatest value a part can give, whatever the floating point of its
// distribution's tails keeps.
struct Extent {
  double lo, hi;
};

class Part {
 public:
  virtual ~Part() = default;
  // The distribution; `beyond` grows by the mass left out at re-roll bounds. nullopt when the
  // work would be too large, or when some outcome fails in the program.
  virtual std::optional<Distribution> Exact(double& beyond) const = 0;
  // One roll; nullopt when the roll fails in the program.
  virtual std::optional<double> Sample(UniformStream& stream) const = 0;
  // The true least and greatest value; nullopt where the part cannot tell them without its
  // distribution (whose surviving outcomes then stand for them).
  virtual std::optional<Extent> Range() const = 0;
  // The true least and greatest value where the part can tell one without the other (a part
  // that explodes may know its least value and not its greatest); Range's ends by default.
  virtual std::optional<double> Least() const {
    const std::optional<Extent> e = Range();
    return e ? std::optional<double>(e->lo) : std::nullopt;
  }
  virtual std::optional<double> Greatest() const {
    const std::optional<Extent> e = Range();
    return e ? std::optional<double>(e->hi) : std::nullopt;
  }
  // True for a part whose every outcome changes with every one of its dice, with no branch
  // that only some rolls take (a threshold, a bound, an explosion, a failure at 0): a misread
  // of such a part shows on nearly every roll.
  virtual bool Plain() const = 0;
  // The most faces of any one of a plain part's dice (1 for a part without dice): stepping
  // through that many equal slots of the uniform range rolls every face of every one of them.
  // A part that cannot tell gives more than any die has.
  virtual std::int64_t MostFaces() const { return std::numeric_limits<std::int64_t>::max(); }

  // A dice function's outcome as the roller writes it into its line ("+6+5+3": the kept values
  // in the rules' order, signs folded), for a line where other arithmetic binds to its first or
  // last value. Every outcome text with its probability; nullopt where the part writes no such
  // text or there are too many rolls to go through.
  virtual std::optional<std::vector<std::pair<Text, double>>> Texts() const { return std::nullopt; }
  // One roll's outcome text; nullopt where Texts() is.
  virtual std::optional<Text> SampleText(UniformStream&) const { return std::nullopt; }
  // The text of the outcome sampled last, for a part that stands for a written text.
  virtual const Text* WrittenText() const { return nullptr; }
};

// A die value's tree. Sampling draws in the roller's order: a script line's function calls
// first, left to right, then the rest of the line's dice terms, left to right.
struct Model {
  std::unique_ptr<Part> root;
};

// Reads a die value as the Roll button does (the default die type and the die type tables
// are read now; the model keeps what it needs). nullopt with `why` when it is not covered.
std::optional<Model> ReadDieValue(const Text& dieValue, Text& why);

// One roll of the whole die value.
std::optional<double> SampleModel(const Model& model, UniformStream& stream);

// 15 significant digits, as every value the roller writes back into a text.
double Canonical(double value);

}  // namespace zorvane::odds
