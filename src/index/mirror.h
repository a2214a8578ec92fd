// One key index for both strands when every seed reads the same backwards.
//
// For such a seed the window that starts at i on the reverse complement of
// a stretch of L letters holds, at pattern position m, the complement of
// the letter at position span - 1 - m of the window starting at L - span - i
// on the stretch itself. Its key is therefore mirror_key(k) of that
// window's key k: the care fields in reverse order, each complemented
// (a '#' field XOR 3, a '@' field XOR 1). The map is its own inverse, maps
// the excluded words onto themselves and the occurrences one to one, so the
// counts, the trimming and the removed keys are those of the reverse copy's
// own index: its occurrences of key k are the stretch's occurrences of
// mirror_key(k), end q read as L + span - q, in reverse order.
#pragma once
#include <cstdint>

// Seed s reads the same from both ends ('#', '@' and '-' alike).
bool seed_is_palindrome(int s);
// Every seed of the table does (and there is at least one).
bool all_seeds_palindromes();

// mirror_key as four byte tables: the fields of a byte never straddle in a
// way that matters, since each input bit has one output place.
struct KeyMirror {
  uint32_t byte[4][256];
  uint32_t flip;  // every care field complemented
};
void MakeKeyMirror(int s, KeyMirror* m);
inline uint32_t mirror_key(const KeyMirror& m, uint32_t k) {
  return (m.byte[0][k & 255] | m.byte[1][(k >> 8) & 255] | m.byte[2][(k >> 16) & 255] |
          m.byte[3][k >> 24]) ^
         m.flip;
}

// True when the reverse copy's keys of the `L` letters starting at
// `letters` are exactly the mirrored keys of the letters' own: every letter
// the seeds read (-l and the -R mask count) has a complement that is
// indexable exactly when it is, and, where it is, reads as its value XOR 3
// (R and Y do not: they read as A and C, their complements as C and A).
bool MirrorKeysExact(const uint8_t* letters, int32_t L);
