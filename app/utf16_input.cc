#include "app/utf16_input.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace veldra {

// The decoding state behind the stream that fopencookie makes.
struct CUtf16Input::Decoder {
  std::FILE* in = nullptr;
  Utf16Order order = Utf16Order::None;
  std::string raw;       // read, not yet decoded (a cut-off unit)
  std::string decoded;   // decoded, not yet handed out
  std::size_t handedOut = 0;
  std::size_t replaced = 0;
  bool end = false;

  // Reads on to the next line end (the unit 0x000A) or a block, whichever
  // comes first, so that no line waits for more input than it needs.
  bool Fill() {
    constexpr std::size_t kBlock = 1 << 16;
    const std::size_t start = raw.size();
    const char newline[2] = {order == Utf16Order::LittleEndian ? '\n' : '\0',
                             order == Utf16Order::LittleEndian ? '\0' : '\n'};
    while (raw.size() - start < kBlock) {
      const int c = std::getc(in);
      if (c == EOF) {
        if (std::ferror(in)) return false;
        end = true;
        break;
      }
      raw.push_back(static_cast<char>(c));
      if (raw.size() % 2 == 0 && raw[raw.size() - 2] == newline[0] &&
          raw.back() == newline[1]) {
        break;
      }
    }
    decoded.erase(0, handedOut);
    handedOut = 0;
    raw.erase(0, DecodeUtf16(raw, order, end, &decoded, &replaced));
    return true;
  }

  static ssize_t Read(void* cookie, char* buffer, std::size_t size) {
    auto* d = static_cast<Decoder*>(cookie);
    while (d->handedOut == d->decoded.size()) {
      if (d->end) return 0;
      errno = 0;
      if (!d->Fill()) {
        if (errno == 0) errno = EIO;
        return -1;
      }
    }
    const std::size_t n = std::min(size, d->decoded.size() - d->handedOut);
    std::memcpy(buffer, d->decoded.data() + d->handedOut, n);
    d->handedOut += n;
    return static_cast<ssize_t>(n);
  }
};

CUtf16Input::CUtf16Input(std::FILE* in) : in_(in) {
  // The C library here keeps two bytes put back (more than the one the
  // standard promises), so the start can be looked at on a pipe too.
  const int first = std::getc(in);
  if (first == EOF) return;
  const int second = std::getc(in);
  const char start[2] = {static_cast<char>(first),
                         static_cast<char>(second == EOF ? 0 : second)};
  const Utf16Order order =
      second == EOF ? Utf16Order::None
                    : Utf16BomOrder(std::string_view(start, 2));
  if (order == Utf16Order::None) {
    if (second != EOF) std::ungetc(second, in);
    std::ungetc(first, in);
    return;
  }
  decoder_ = std::make_unique<Decoder>();
  decoder_->in = in;
  decoder_->order = order;
  cookie_io_functions_t functions = {};
  functions.read = &Decoder::Read;
  decoded_ = fopencookie(decoder_.get(), "r", functions);
}

CUtf16Input::~CUtf16Input() {
  if (decoded_ != nullptr) std::fclose(decoded_);
}

Utf16Order CUtf16Input::order() const {
  return decoder_ != nullptr ? decoder_->order : Utf16Order::None;
}

std::size_t CUtf16Input::replaced() const {
  return decoder_ != nullptr ? decoder_->replaced : 0;
}

}  // namespace veldra
