// Warnings on standard error, and under -q each text written once: a
// repeated warning is only counted, and the counts close the run.
#pragma once
#include <string>
#include <vector>

// A warning as standard error shows it (`block`, every line of it) and the
// name the closing count gives it (`shown`, its quoted text).
struct HeldWarning {
  std::string block;
  std::string shown;
};

// The warning of `text` as standard error shows it: * Warning : "text"
HeldWarning warning_text(const std::string& text);
// Writes the block, unless -q is in force and the same block was written
// before: then it is counted only. Safe from any thread.
void write_warning(const HeldWarning& w);
// Under -q: one line per warning that occurred more than once, in the
// order the texts were first written.
void write_warning_counts();
