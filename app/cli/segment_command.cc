#include <cstdio>

#include "app/cli/commands.h"

namespace veldra {

int RunSegmentCommand(int, char**) {
  std::fprintf(stderr, "veldra: not built yet\n");
  return 1;
}

}  // namespace veldra
