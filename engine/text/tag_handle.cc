/*
 * Converts integer tags to their printed names and back. Any value TagName prints reads back
 * through ParseTagName as the same int: letter handles travel as one or two letters, everything
 * else, negative class handles included, as decimal.
 */
#include "engine/text/tag_handle.h"

#include <cstdlib>
#include <climits>

namespace veldra {

namespace {

bool IsAsciiLetter(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::string TagName(int tag) {
  if (tag > 0 && tag <= 0xFFFF) {
    int first = tag >> 8;
    int second = tag & 0xFF;
    // 0x6E72 splits into 'n' and 'r' and prints "nr"; 0x6E31 has the digit '1' as its low byte, so
    // it prints as "28209".
    if (IsAsciiLetter(first) && (second == 0 || IsAsciiLetter(second))) {
      std::string name(1, static_cast<char>(first));
      if (second != 0) name += static_cast<char>(second);
      return name;
    }
  }
  return std::to_string(tag);
}

bool ParseTagName(const std::string& name, int* tag) {
  if (name.empty()) return false;
  if (IsAsciiLetter(static_cast<unsigned char>(name[0]))) {
    if (name.size() > 2) return false;
    if (name.size() == 2 && !IsAsciiLetter(static_cast<unsigned char>(name[1]))) {
      return false;
    }
    *tag = TagHandle(name[0], name.size() == 2 ? name[1] : 0);
    return true;
  }
  // A decimal number, possibly negative, that fits in 32 bits.
  size_t start = name[0] == '-' ? 1 : 0;
  if (start == name.size()) return false;
  for (size_t i = start; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  // Eleven digits cannot overflow long long, so the range check below sees the true value; leading
  // zeros count towards the eleven.
  if (name.size() - start > 11) return false;
  long long value = std::strtoll(name.c_str(), nullptr, 10);
  if (value < INT_MIN || value > INT_MAX) return false;
  *tag = static_cast<int>(value);
  return true;
}

}  // namespace veldra
