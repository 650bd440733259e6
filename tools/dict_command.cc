#include <cstdio>

#include "tools/commands.h"

namespace veldra {

int RunDictCommand(int, char**) {
  std::fprintf(stderr, "veldra: not built yet\n");
  return 1;
}

}  // namespace veldra
