/*
 * Turns a seed's pattern into the shift-and-mask runs with which gather_key packs a window's care
 * bits.
 */
#include "index/keygather.h"

#include "core/params.h"

KeyGather key_gather(int s) {
  KeyGather g;
  g.span = gp_seed_span[s];
  g.windowed = g.span >= 1 && g.span <= 32;
  if (!g.windowed) return g;
  uint64_t bits = 0;
  for (int32_t j = 0; j < g.span; ++j) {
    const int at = 2 * (g.span - 1 - j);
    if (gp_motif[s][j] == '#') bits |= (uint64_t)3 << at;
    else if (gp_motif[s][j] == '@') bits |= (uint64_t)1 << at;
  }
  g.care = bits;
  int dst = 0;
  // Pattern ##-# has care bits 11110011: two bits stay at 0, four move from 4 to 2.
  for (int b = 0; b < 64;) {
    if (!((bits >> b) & 1)) {
      ++b;
      continue;
    }
    int e = b;
    while (e < 64 && ((bits >> e) & 1)) ++e;
    g.from[g.runs] = (uint8_t)b;
    g.to[g.runs] = (uint8_t)dst;
    // A shift by 64 is undefined, so 32 '#' in a row need their own case.
    g.mask[g.runs] = (e - b == 64 ? ~(uint64_t)0 : ((uint64_t)1 << (e - b)) - 1);
    g.runs += 1;
    dst += e - b;
    b = e;
  }
  return g;
}

