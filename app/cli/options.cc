#include "app/cli/options.h"

#include <sched.h>

#include <thread>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace veldra {

bool COptionReader::Value(const std::string& arg, const std::string& name,
                          std::string* value, std::string* error) {
  if (arg == name) {
    if (Done()) {
      *error = "option " + name + " needs a value";
      value->clear();
      return true;
    }
    *value = Next();
    return true;
  }
  if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
      arg[name.size()] == '=') {
    *value = arg.substr(name.size() + 1);
    return true;
  }
  return false;
}

bool ParseEncoding(const std::string& text, bool* detect,
                   TextEncoding* encoding) {
  if (text == "auto") {
    *detect = true;
    return true;
  }
  if (!ParseTextEncoding(text, encoding)) return false;
  *detect = false;
  return true;
}

std::string EncodingError(const std::string& text) {
  return "option --encoding takes auto, gbk or utf-8, not '" + text + "'";
}

TextEncoding UserDictEncoding(bool detect, TextEncoding encoding) {
  return !detect && encoding == TextEncoding::Gbk ? TextEncoding::Gbk
                                                  : TextEncoding::Utf8;
}

bool ParseInt(const std::string& text, int low, int high, int* value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const bool hex = text.size() > 2 && text[0] == '0' &&
                   (text[1] == 'x' || text[1] == 'X');
  const long v = std::strtol(text.c_str(), &end, hex ? 16 : 10);
  if (!hex && (text[0] < '0' || text[0] > '9')) return false;
  if (errno != 0 || *end != '\0' || v < low || v > high) return false;
  *value = static_cast<int>(v);
  return true;
}

int CoreCount() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

bool ParseStages(const std::string& text, int* stages, std::string* error) {
  constexpr int kAllStages = STAGE_POS_TAG | STAGE_PLACE | STAGE_PERSON |
                             STAGE_TRANSLIT | STAGE_UNKNOWN;
  if (ParseInt(text, 0, kAllStages, stages)) return true;
  *error = "option --stages needs a mask from 0 to " +
           std::to_string(kAllStages) + ", not '" + text + "'";
  return false;
}

}  // namespace veldra
