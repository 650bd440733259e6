#include <cstdio>

#include "app/cli/commands.h"

namespace veldra {

int RunBatchCommand(int, char**) {
  std::fprintf(stderr, "veldra: not built yet\n");
  return 1;
}

}  // namespace veldra
