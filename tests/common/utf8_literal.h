// UTF-8 text in tests whose plain literals are compiled to GBK: U8(u8"...")
// gives the UTF-8 bytes as a std::string. Stateless; thread-safe.
#ifndef VELDRA_TESTS_COMMON_UTF8_LITERAL_H_
#define VELDRA_TESTS_COMMON_UTF8_LITERAL_H_

#include <string>

namespace veldra::test {

inline std::string U8(const char8_t* text) {
  return std::string(reinterpret_cast<const char*>(text));
}

}  // namespace veldra::test

#endif  // VELDRA_TESTS_COMMON_UTF8_LITERAL_H_
