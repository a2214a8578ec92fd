/*
 * Tests each alignment of a worker's list against the two thresholds, relinking the survivors in
 * their old order and freeing the rest.
 */
#include "report/thresholds.h"

#include "core/feature.h"
#include "core/params.h"
#include "hits/records.h"
#include "report/derived.h"

bool identity_reaches(const MA* ma, double percent) {
  const int64_t c2 = twice_columns(ma);
  // Both counts are doubled, so the factor cancels: 9 matches in 10 columns at 90 percent compares
  // 1800 with 1800 and passes.
  const int64_t m2 = twice_matches(ma);
  // matches / columns >= percent / 100, without dividing: exact at the boundary.
  return 100.0 * (double)m2 >= percent * (double)c2;
}

bool length_reaches(const MA* ma, int32_t columns) {
  return twice_columns(ma) / 2 >= (int64_t)columns;
}

void filter_identity_length_MA(Feature* f) {
  MA** link = &f->ma_head;
  MA* tail = nullptr;
  for (MA* ma = f->ma_head; ma;) {
    MA* next = ma->next;
    bool drop = false;
    // A threshold of zero or less switches its test off. An alignment failing both is counted only
    // under identity.
    if (gp_min_identity > 0 && !identity_reaches(ma, gp_min_identity)) {
      ++f->aligns_low_identity;
      drop = true;
    } else if (gp_min_length > 0 && !length_reaches(ma, gp_min_length)) {
      ++f->aligns_too_short;
      drop = true;
    }
    if (drop) {
      FreeMA(ma);
    } else {
      *link = ma;
      link = &ma->next;
      tail = ma;
    }
    ma = next;
  }
  *link = nullptr;
  f->ma_tail = tail;
}
