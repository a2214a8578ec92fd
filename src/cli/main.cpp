#include "cli/driver.h"
#include "cli/options.h"

int main(int argc, char** argv) {
  InitParameters();
  ParseArguments(argc, argv);
  return RunDriver();
}
