#include "app/line_reader.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace veldra {

namespace {

bool IsBlank(uint8_t b) { return b == ' ' || b == '\t' || b == '\r'; }

}  // namespace

CLineReader::CLineReader(std::FILE* in, std::size_t maxBytes)
    : in_(in),
      maxBytes_(maxBytes < 16 ? 16 : maxBytes),
      buffer_(std::make_unique_for_overwrite<char[]>(2 * maxBytes_)),
      capacity_(2 * maxBytes_) {}

bool CLineReader::Fill() {
  if (eof_ || failed_) return false;
  if (begin_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  errno = 0;
  const std::size_t n =
      std::fread(buffer_.get() + end_, 1, capacity_ - end_, in_);
  end_ += n;
  if (n == 0) {
    if (std::ferror(in_)) {
      failed_ = true;
      error_ = errno != 0 ? errno : EIO;
    }
    eof_ = true;
    return false;
  }
  return true;
}

std::size_t CLineReader::Cut() const {
  const auto* s = reinterpret_cast<const uint8_t*>(buffer_.get() + begin_);
  const std::size_t n = maxBytes_;
  // After white space, then after any byte below 0x40 (never the second
  // byte of a GBK character, never part of a UTF-8 one), in the second half.
  for (auto fits : {+[](uint8_t b) { return IsBlank(b); },
                    +[](uint8_t b) { return b < 0x40; }}) {
    for (std::size_t i = n; i > n / 2; --i) {
      if (fits(s[i - 1])) return i;
    }
  }
  // Before a byte that starts a UTF-8 character, where GBK pairs read from
  // the start of the piece end too.
  std::size_t last = 0;
  for (std::size_t i = 0; i < n;) {
    if ((s[i] & 0xC0) != 0x80 && i > 0) last = i;
    const bool pair = s[i] >= 0x81 && s[i] <= 0xFE && i + 1 < n &&
                      s[i + 1] >= 0x40 && s[i + 1] <= 0xFE && s[i + 1] != 0x7F;
    i += pair ? 2 : 1;
  }
  return last > n / 2 ? last : n;
}

bool CLineReader::Next(std::string_view* piece, bool* lineEnds) {
  std::size_t scanned = 0;  // bytes from begin_ known to hold no line end
  for (;;) {
    const std::size_t have = end_ - begin_;
    const std::size_t look = have < maxBytes_ + 1 ? have : maxBytes_ + 1;
    const void* nl =
        std::memchr(buffer_.get() + begin_ + scanned, '\n', look - scanned);
    if (nl != nullptr) {
      const std::size_t length =
          static_cast<const char*>(nl) - (buffer_.get() + begin_);
      *piece = std::string_view(buffer_.get() + begin_, length);
      *lineEnds = true;
      begin_ += length + 1;
      return true;
    }
    scanned = look;
    if (have > maxBytes_) {
      const std::size_t length = Cut();
      *piece = std::string_view(buffer_.get() + begin_, length);
      *lineEnds = false;
      begin_ += length;
      return true;
    }
    if (!Fill()) {
      if (end_ == begin_) return false;
      // The last line, without a line end.
      *piece = std::string_view(buffer_.get() + begin_, end_ - begin_);
      *lineEnds = true;
      begin_ = end_;
      return true;
    }
  }
}

}  // namespace veldra
