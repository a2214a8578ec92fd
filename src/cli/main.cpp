/*
 * Sets the defaults, lets the arguments override them, then runs the driver.
 */
#include "cli/driver.h"
#include "cli/options.h"
#include "seq/instream.h"

int main(int argc, char** argv) {
  instream_guard_stdin();
  InitParameters();
  ParseArguments(argc, argv);
  return RunDriver();
}
