/*
 * Matches a subcommand's arguments, in one pass from left to right, against a list of option specs
 * declared beforehand. The typed declarations (text, list, whole number, decimal) all become one
 * generic option whose callback checks and stores the value, so the pass itself knows just flags
 * and options with a value. Results go straight through the caller's pointers as each argument is
 * read. These targets must therefore outlive the parse, and some may already be changed when a
 * later argument is refused. The first error prints one message and ends the pass.
 */
#include "tools/option_parser.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <utility>

namespace veldra {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A bound as it is written in a message: 0.01, 100.
std::string Shown(double value) {
  char text[32];
  std::snprintf(text, sizeof(text), "%g", value);
  return text;
}

}  // namespace

bool ParseInt(std::string_view text, int low, int high, int* value) {
  int base = 10;
  // The size test keeps a bare "0x" in base 10, where from_chars stops at the 'x' and the end
  // check below refuses it. "0x1F" loses its prefix and is read as "1F" in base 16, giving 31.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // from_chars takes no sign but '-', and no white space; the first
  // character must be a digit of the base, so "-1" and "0x-1" are refused.
  if (text.empty() || text[0] == '-') return false;
  int v = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, v, base);
  // A number too large for int comes back as an error, and "12a" leaves stop short of end. *value
  // stays as it was on each refusal.
  if (error != std::errc() || stop != end || v < low || v > high) return false;
  *value = v;
  return true;
}

bool ParseReal(std::string_view text, double low, double high, double* value) {
  bool digits = false;
  bool point = false;
  // from_chars alone would also take a minus sign, "inf" and "nan", so this scan first lets
  // through nothing but digits and one point.
  for (char c : text) {
    if (IsDigit(c)) {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (!digits) return false;
  double v = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] =
      std::from_chars(text.data(), end, v, std::chars_format::fixed);
  if (error != std::errc() || stop != end || !(v >= low && v <= high)) {
    return false;
  }
  *value = v;
  return true;
}

COptionParser::COptionParser(std::string command, const char* help)
    : command_(std::move(command)), help_(help) {}

void COptionParser::Flag(std::string name, bool* on, std::string shortName) {
  Spec spec;
  spec.name = std::move(name);
  spec.shortName = std::move(shortName);
  spec.flag = on;
  specs_.push_back(std::move(spec));
}

void COptionParser::Option(std::string name, std::string wants,
                           Accept accept) {
  Spec spec;
  spec.name = std::move(name);
  spec.takesValue = true;
  spec.wants = std::move(wants);
  spec.accept = std::move(accept);
  specs_.push_back(std::move(spec));
}

void COptionParser::Text(std::string name, std::string wants,
                         std::string* value) {
  Option(std::move(name), std::move(wants), [value](const std::string& v) {
    *value = v;
    return true;
  });
}

void COptionParser::Texts(std::string name, std::string wants,
                          std::vector<std::string>* values) {
  Option(std::move(name), std::move(wants), [values](const std::string& v) {
    values->push_back(v);
    return true;
  });
}

void COptionParser::Int(std::string name, int low, int high, int* value) {
  // The callback runs later, inside Parse, so it copies the bounds and the pointer instead of
  // referring to the parameters of this call.
  Option(std::move(name),
         "a number from " + std::to_string(low) + " to " +
             std::to_string(high),
         [=](const std::string& v) { return ParseInt(v, low, high, value); });
}

void COptionParser::Real(std::string name, double low, double high,
                         double* value) {
  Option(std::move(name), "a number from " + Shown(low) + " to " + Shown(high),
         [=](const std::string& v) { return ParseReal(v, low, high, value); });
}

void COptionParser::Positionals(std::vector<std::string>* arguments) {
  positionals_ = arguments;
}

const COptionParser::Spec* COptionParser::Find(std::string_view name) const {
  for (const Spec& spec : specs_) {
    // Flags without a short name hold an empty one, which must not count as a match. If a name is
    // declared twice, the first declaration wins.
    if (spec.name == name ||
        (!spec.shortName.empty() && spec.shortName == name)) {
      return &spec;
    }
  }
  return nullptr;
}

int COptionParser::UsageError(const std::string& message) const {
  std::fprintf(stderr,
               "veldra %s: %s\nRun 'veldra %s --help' for the options.\n",
               command_.c_str(), message.c_str(), command_.c_str());
  return 2;
}

bool COptionParser::Parse(int argc, char** argv, int* status) {
  auto fail = [&](const std::string& message) {
    *status = UsageError(message);
    return false;
  };
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (optionsEnded || arg.empty() || arg[0] != '-' || arg == "-") {
      if (positionals_ == nullptr) {
        return fail("unexpected argument '" + arg + "'");
      }
      positionals_->push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    // "--name=value"; short names take no value.
    std::string name = arg;
    std::optional<std::string> value;
    // Only the first '=' splits, so "--out=a=b" has the value "a=b". "-q=1" is not split and is
    // looked up whole.
    const size_t equals = arg.find('=');
    if (arg.compare(0, 2, "--") == 0 && equals != std::string::npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    }
    const Spec* spec = Find(name);
    const bool help = name == "-h" || name == "--help";
    // Help needs no declaration: it is tested before spec, which may be null here. Past this
    // branch, spec is null or takes a value.
    if (help || (spec != nullptr && !spec->takesValue)) {
      if (value) return fail("option " + name + " takes no value");
      if (help) {
        std::fputs(help_, stdout);
        *status = 0;
        return false;
      }
      *spec->flag = true;
      continue;
    }
    if (spec == nullptr) return fail("unknown option '" + name + "'");
    if (!value) {
      if (i + 1 >= argc) {
        return fail("option " + name + " needs " + spec->wants);
      }
      // The next argument is taken whatever it looks like: in "--data --quiet" the folder is
      // "--quiet".
      value = argv[++i];
    }
    if (value->empty()) return fail("option " + name + " needs " + spec->wants);
    if (!spec->accept(*value)) {
      return fail("option " + name + " needs " + spec->wants + ", not '" +
                  *value + "'");
    }
  }
  return true;
}

}  // namespace veldra
