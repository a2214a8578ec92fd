#include "core/warnings.h"

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <unordered_map>

#include "core/params.h"

namespace {

struct Seen {
  std::string shown;
  uint64_t count;
};

// Warnings are rare (at most one per chunk and strand in a run), so one
// lock serves every thread.
std::mutex g_lock;
std::unordered_map<std::string, size_t> g_index;  // block -> g_seen entry
std::vector<Seen> g_seen;                          // in the order first written

}  // namespace

HeldWarning warning_text(const std::string& text) {
  const std::string shown = "\"" + text + "\"";
  return HeldWarning{"* Warning : " + shown + " \n", shown};
}

void write_warning(const HeldWarning& w) {
  std::lock_guard<std::mutex> guard(g_lock);
  // Texts written before -q was read are remembered too, so that -q
  // silences their later copies.
  auto [it, fresh] = g_index.try_emplace(w.block, g_seen.size());
  if (fresh) g_seen.push_back(Seen{w.shown, 0});
  ++g_seen[it->second].count;
  if (fresh || !gp_quiet) std::fputs(w.block.c_str(), stderr);
}

void write_warning_counts() {
  if (!gp_quiet) return;
  std::lock_guard<std::mutex> guard(g_lock);
  for (const Seen& s : g_seen)
    if (s.count > 1)
      std::fprintf(stderr, "* Warning : %s occurred %llu times, written once \n", s.shown.c_str(),
                   (unsigned long long)s.count);
}
