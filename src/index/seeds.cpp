// Seed table: the defaults, the -p option, normalisation and span order.
#include "index/seeds.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "core/fail.h"

namespace {

char* copy_text(const char* text, size_t len) {
  char* s = static_cast<char*>(xmalloc(len + 1, "gp_motif", "ParsePatternOption()"));
  std::memcpy(s, text, len);
  s[len] = '\0';
  return s;
}

void set_seed(int32_t i, const char* pattern, size_t len) {
  std::free(gp_motif[i]);
  gp_motif[i] = copy_text(pattern, len);
}

std::string quoted(const char* s) { return std::string("\"") + s + "\""; }

}  // namespace

void SetDefaultSeeds() {
  static const char* const kDefault[2] = {"###-#@-##@##", "###--#-#--#-###"};
  for (int32_t i = 0; i < 2; ++i) set_seed(i, kDefault[i], std::strlen(kDefault[i]));
  gp_seed_weight[0] = 18;
  gp_seed_weight[1] = 18;
  gp_seed_span[0] = 12;
  gp_seed_span[1] = 15;
  gp_seed_count = 2;
  gp_span_min = 12;
}

std::string ParsePatternOption(const char* option, const char* value) {
  if (!value) return quoted(option) + " found without motif";
  // auto: the default pair stands until the files are read, and a later -p
  // with patterns replaces the choice.
  gp_seeds_auto = std::strcmp(value, "auto") == 0;
  if (gp_seeds_auto) {
    for (int32_t i = 2; i < gp_seed_count; ++i) {
      std::free(gp_motif[i]);
      gp_motif[i] = nullptr;
    }
    SetDefaultSeeds();
    return "";
  }
  if (!std::strpbrk(value, "#@"))
    return " pattern " + quoted(value) + "  doesn't have any \"#\" or \"@\" symbol";

  // The count restarts from 0 and grows as pieces are taken, so a usage
  // screen written by the error below lists the pieces taken so far.
  const int32_t old_count = gp_seed_count;
  gp_seed_count = 0;
  const char* piece = value;
  for (;;) {
    if (gp_seed_count == KELP_MAX_SEEDS) return " pattern " + quoted(option) + " has too many seeds";
    const char* comma = std::strchr(piece, ',');
    const size_t len = comma ? (size_t)(comma - piece) : std::strlen(piece);
    set_seed(gp_seed_count, piece, len);
    ++gp_seed_count;
    if (!comma) break;
    piece = comma + 1;
  }
  // Entries of an earlier, longer -p are no longer part of the table.
  for (int32_t i = gp_seed_count; i < old_count; ++i) {
    std::free(gp_motif[i]);
    gp_motif[i] = nullptr;
  }
  PrepareSeeds();

  // Keys are 32-bit words, so heavier seeds are refused here rather than
  // failing mid-run. A seed without care position would match everywhere
  // and index nothing useful, so it is refused too.
  for (int32_t i = 0; i < gp_seed_count; ++i) {
    if (gp_seed_span[i] == 0) return " pattern " + quoted(value) + " has an empty seed";
    if (gp_seed_weight[i] == 0)
      return " pattern " + quoted(value) + " has a seed without \"#\" or \"@\" symbol: " +
             quoted(gp_motif[i]);
    if (gp_seed_weight[i] > KELP_MAX_SEED_WEIGHT)
      return " pattern " + quoted(value) + " has a seed of weight " +
             std::to_string(gp_seed_weight[i]) + " bits: " + quoted(gp_motif[i]) + ", at most " +
             std::to_string(KELP_MAX_SEED_WEIGHT) + " bits are allowed";
  }
  return "";
}

void PrepareSeeds() {
  for (int32_t i = 0; i < gp_seed_count; ++i) {
    int32_t weight = 0;
    int32_t span = 0;
    for (char* c = gp_motif[i]; *c; ++c, ++span) {
      if (*c == '#')
        weight += 2;
      else if (*c == '@')
        weight += 1;
      else
        *c = '-';
    }
    gp_seed_weight[i] = weight;
    gp_seed_span[i] = span;
  }
  gp_span_min = gp_seed_count > 0 ? gp_seed_span[0] : 0;
  for (int32_t i = 1; i < gp_seed_count; ++i)
    if (gp_seed_span[i] < gp_span_min) gp_span_min = gp_seed_span[i];

  // This exact exchange order decides the order of equal spans, which the
  // summary and the scanners expose.
  for (int32_t i = 1; i < gp_seed_count; ++i)
    for (int32_t k = 0; k < i; ++k)
      if (gp_seed_span[k] > gp_seed_span[i]) {
        std::swap(gp_motif[k], gp_motif[i]);
        std::swap(gp_seed_weight[k], gp_seed_weight[i]);
        std::swap(gp_seed_span[k], gp_seed_span[i]);
      }
}
