/*
 * Turns option values shared by the batch and segment commands into settings and supplies the
 * default number of jobs, keeping no state between calls.
 */
#include "app/cli/options.h"

#include <sched.h>

#include <string>
#include <thread>

#include "tools/option_parser.h"

namespace veldra {

bool ParseEncoding(const std::string& text, bool* detect,
                   TextEncoding* encoding) {
  if (text == "auto") {
    *detect = true;
    // *encoding is left alone, so the caller's default stands.
    return true;
  }
  if (!ParseTextEncoding(text, encoding)) return false;
  *detect = false;
  return true;
}

TextEncoding UserDictEncoding(bool detect, TextEncoding encoding) {
  return !detect && encoding == TextEncoding::Gbk ? TextEncoding::Gbk
                                                  : TextEncoding::Utf8;
}

int CoreCount() {
  cpu_set_t set;
  // The affinity mask comes first: a process bound to 2 of 16 cores gets 2.
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

bool ParseStages(const std::string& text, int* stages) {
  return ParseInt(text, 0, kAllStages, stages);
}

}  // namespace veldra
