// SPDX-FileCopyrightText: 2026 The Zorvane developers
// SPDX-License-Identifier: MIT
#include "app/completion.h"

namespace zorvane::cli {
namespace {

// The help up to its first ';' or ':', on one line: what a shell shows beside the option.
std::string Summary(std::string_view help) {
  std::string summary;
  for (const char c : help) {
    if (c == ';' || c == ':') break;
    // A line break inside the help becomes a blank, because each zsh and fish entry must stay on
    // one line of the script.
    summary.push_back(c == '\n' ? ' ' : c);
  }
  while (!summary.empty() && summary.back() == ' ') summary.pop_back();
  return summary;
}

// The words of "a|b|c", separated by blanks.
std::string Words(std::string_view argument) {
  std::string words(argument);
  for (char& c : words)
    if (c == '|') c = ' ';
  return words;
}

// TEXT inside '...' of a POSIX shell (bash and zsh): each ' becomes '\''.
std::string ShellQuoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') quoted.append("'\\''");
    else quoted.push_back(c);
  }
  return quoted.append("'");
}

// One pass sorts the options by what their value completes to, and the script is put together
// afterwards. File, directory and free-value options each share one case arm, so their spellings
// are joined with '|'; a word list differs per option and gets its own arm.
std::string Bash(std::span<const CompletedOption> options) {
  std::string names, files, directories, own, words;
  for (const CompletedOption& option : options) {
    std::string spellings(option.name);
    // Both spellings form one case pattern: 'o' and "--output" give "-o|--output".
    if (option.shortName != '\0') spellings = std::string{'-', option.shortName} + "|" + spellings;
    names.append(names.empty() ? "" : " ").append(option.name);
    if (option.shortName != '\0') names.append(" -").push_back(option.shortName);
    // A flag takes no value, so it gets no arm: the word after it completes like any other.
    if (option.argument.empty()) continue;
    switch (KindOfValue(option.argument)) {
      case ValueKind::File: files.append(files.empty() ? "" : "|").append(spellings); break;
      case ValueKind::Directory:
        directories.append(directories.empty() ? "" : "|").append(spellings);
        break;
      case ValueKind::Words:
        // The quotes hand compgen the whole list as one argument, which it splits at the blanks
        // itself.
        words.append("    ").append(spellings).append(") mapfile -t COMPREPLY < <(compgen -W ");
        words.append(ShellQuoted(Words(option.argument))).append(" -- \"$cur\"); return ;;\n");
        break;
      case ValueKind::None: own.append(own.empty() ? "" : "|").append(spellings); break;
    }
  }
  std::string script = "# bash completion for zorvane-roll, written from its options table.\n";
  script += "_zorvane_roll() {\n";
  script += "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} i\n";
  script += "  COMPREPLY=()\n";
  // The loop stops before the word being typed, so a "--" under the cursor still completes to
  // option names, while an earlier one ends completion.
  script +=
      "  for ((i = 1; i < COMP_CWORD; i++)); do [[ ${COMP_WORDS[i]} == -- ]] && return; done\n";
  script += "  case $prev in\n";
  // An arm without a pattern is a syntax error in bash, so an empty group must write no arm at
  // all.
  if (!files.empty())
    script +=
        "    " + files +
        ") compopt -o filenames; mapfile -t COMPREPLY < <(compgen -f -- \"$cur\"); return ;;\n";
  if (!directories.empty())
    script +=
        "    " + directories +
        ") compopt -o filenames; mapfile -t COMPREPLY < <(compgen -d -- \"$cur\"); return ;;\n";
  script += words;
  // Returning with COMPREPLY empty keeps option names from being offered as the value, even when
  // it starts with a dash.
  if (!own.empty()) script += "    " + own + ") return ;;\n";
  script += "  esac\n";
  script += "  [[ $cur == -* ]] && mapfile -t COMPREPLY < <(compgen -W " + ShellQuoted(names) +
            " -- \"$cur\")\n";
  script += "}\n";
  script += "complete -F _zorvane_roll zorvane-roll\n";
  return script;
}

// TEXT inside [...] of an _arguments option form, which itself stands inside '...'.
std::string ZshDescription(std::string_view text) {
  std::string escaped;
  for (const char c : text) {
    // An unescaped ']' would end the description and ':' would start the next field. Single quotes
    // are left to ShellQuoted, which has to run after this.
    if (c == '[' || c == ']' || c == ':' || c == '\\') escaped.push_back('\\');
    escaped.push_back(c);
  }
  return escaped;
}

std::string Zsh(std::span<const CompletedOption> options) {
  std::string script = "#compdef zorvane-roll\n";
  script += "# zsh completion for zorvane-roll, written from its options table.\n";
  // Every option line ends in a backslash to continue this one command; the last line, for the die
  // value, has none and so ends it. -S offers no options after "--".
  script += "_arguments -S \\\n";
  for (const CompletedOption& option : options) {
    std::string form = "[" + ZshDescription(Summary(option.help)) + "]";
    if (!option.argument.empty()) {
      form += ":" + ZshDescription(std::string(option.argument)) + ":";
      switch (KindOfValue(option.argument)) {
        case ValueKind::File: form += "_files"; break;
        case ValueKind::Directory: form += "_files -/"; break;
        case ValueKind::Words: form += "(" + Words(option.argument) + ")"; break;
        // A blank action makes zsh show the value's name and offer no candidates.
        case ValueKind::None: form += " "; break;
      }
    }
    const std::string name(option.name);
    // An option given again replaces or adds to the earlier one: the repeatable ones are
    // offered again, the others once.
    const bool repeatable = option.help.find("repeatable") != std::string_view::npos;
    const std::string star = repeatable ? "*" : "";
    if (option.shortName != '\0') {
      const std::string letter{'-', option.shortName};
      // The braces stay outside the quotes so that zsh expands them into one form per spelling;
      // the list in parentheses stops either spelling from being offered once one is present.
      script += "  " + ShellQuoted("(" + letter + " " + name + ")") + "{" + letter + "," + name +
                "}" + ShellQuoted(form) + " \\\n";
    } else {
      script += "  " + ShellQuoted(star + name + form) + " \\\n";
    }
  }
  script += "  '*:die value: '\n";
  return script;
}

// TEXT inside '...' of fish, where \ and ' are escaped with a backslash.
std::string FishQuoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'' || c == '\\') quoted.push_back('\\');
    quoted.push_back(c);
  }
  return quoted.append("'");
}

std::string Fish(std::span<const CompletedOption> options) {
  std::string script = "# fish completion for zorvane-roll, written from its options table.\n";
  for (const CompletedOption& option : options) {
    script += "complete -c zorvane-roll";
    if (option.shortName != '\0') script.append(" -s ").push_back(option.shortName);
    // fish wants the long name without its dashes. The name must have at least two characters, or
    // substr throws.
    script += " -l " + std::string(option.name.substr(2));
    if (!option.argument.empty()) {
      switch (KindOfValue(option.argument)) {
        case ValueKind::File: script += " -r -F"; break;
        case ValueKind::Directory:
          // -x demands a value and turns off fish's own file names. The substitution sits in
          // single quotes so that it runs at each completion, not when the script is loaded.
          script += " -x -a '(__fish_complete_directories (commandline -ct))'";
          break;
        case ValueKind::Words: script += " -x -a " + FishQuoted(Words(option.argument)); break;
        case ValueKind::None: script += " -x"; break;
      }
    }
    script += " -d " + FishQuoted(Summary(option.help)) + "\n";
  }
  return script;
}

}  // namespace

// The match is exact and case-sensitive, and FILE and DIR are tested before '|': "FILE|none" is a
// word list. An empty argument also gives None, so callers check for a flag first.
ValueKind KindOfValue(std::string_view argument) {
  if (argument == "FILE") return ValueKind::File;
  if (argument == "DIR") return ValueKind::Directory;
  if (argument.find('|') != std::string_view::npos) return ValueKind::Words;
  return ValueKind::None;
}

std::optional<std::string> CompletionScript(std::string_view shell,
                                            std::span<const CompletedOption> options) {
  if (shell == "bash") return Bash(options);
  if (shell == "zsh") return Zsh(options);
  if (shell == "fish") return Fish(options);
  return std::nullopt;
}

}  // namespace zorvane::cli
