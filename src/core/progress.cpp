/*
 * Counts the arrivals at each step and writes the step's text to standard error once gp_reverse
 * arrivals are in. InitProgressLocks zeroes the counts without locking, so it must not overlap
 * ProgressStep.
 */
#include "core/progress.h"

#include <cstdint>
#include <cstdio>
#include <mutex>

#include "core/fail.h"
#include "core/params.h"

// Stage texts of the strand workers; each counter has its own lock.
namespace {

const char* const kProgressText[6] = {
    "\n\n grouping   ....  ", "finished\n", " filtering   ...  ",
    "finished\n",             " sorting   .....  ", "finished\n"};
int32_t progress_counter[6];
std::mutex progress_lock[6];

}  // namespace

void InitProgressLocks() {
  for (int32_t& c : progress_counter) c = 0;
}

void ProgressStep(int k) {
  if (gp_nbs == 0 || gp_quiet) return;
  std::lock_guard<std::mutex> guard(progress_lock[k - 1]);
  progress_counter[k - 1] += 1;
  // With gp_reverse at 2 the second arrival writes; at 1 the first does.
  if (progress_counter[k - 1] >= gp_reverse) {
    std::fputs(kProgressText[k - 1], stderr);
    flush_all();
  }
}

