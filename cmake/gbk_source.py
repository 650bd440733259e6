#!/usr/bin/env python3
"""Writes a copy of a UTF-8 C++ source whose ordinary string and character
literals hold GBK bytes, for compilers that cannot compile literals to GBK
themselves (clang only knows UTF-8 as the execution character set).

Usage: gbk_source.py SOURCE OUTPUT

Every non-ASCII character inside an ordinary "..." or '...' literal becomes
its GBK bytes as three-digit octal escapes, which gives the program the same
bytes as GCC's -fexec-charset=GBK. Prefixed literals (u8, u, U, L), which
that option leaves alone, and comments are copied as they are; a '#line'
directive keeps diagnostics and debug information on the original file.
Non-ASCII text in an ordinary raw literal or outside literals and comments,
and characters GBK cannot hold, are errors.
"""
import os
import sys

ENCODED_PREFIXES = {"u8", "u", "U", "L"}


def fail(path, text, pos, why):
    line = text.count("\n", 0, pos) + 1
    sys.exit(f"{path}:{line}: {why}")


def escape(char, path, text, pos):
    try:
        data = char.encode("gbk")
    except UnicodeEncodeError:
        fail(path, text, pos, f"U+{ord(char):04X} has no GBK form")
    return "".join(f"\\{b:03o}" for b in data)


def identifier_before(text, pos):
    """The identifier characters just before text[pos]."""
    i = pos
    while i > 0 and text[i - 1].isascii() and (
            text[i - 1].isalnum() or text[i - 1] == "_"):
        i -= 1
    return text[i:pos]


def convert(path, text):
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(text[i:end])
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(text[i:end])
            i = end
        elif c == '"' or c == "'":
            prefix = identifier_before(text, i)
            if c == "'" and prefix and prefix not in ENCODED_PREFIXES:
                out.append(c)  # a digit separator: 1'000
                i += 1
                continue
            if c == '"' and prefix.endswith("R") and (
                    prefix == "R" or prefix[:-1] in ENCODED_PREFIXES):
                open_end = text.find("(", i)
                closing = ")" + text[i + 1:open_end] + '"'
                end = text.find(closing, open_end)
                if open_end < 0 or end < 0:
                    fail(path, text, i, "unterminated raw string literal")
                end += len(closing)
                if not text[i:end].isascii():
                    fail(path, text, i, "non-ASCII text in a raw string literal")
                out.append(text[i:end])
                i = end
                continue
            plain = prefix not in ENCODED_PREFIXES
            out.append(c)
            i += 1
            while i < n and text[i] != c:
                if text[i] == "\\":
                    out.append(text[i:i + 2])
                    i += 2
                    continue
                if text[i] == "\n":
                    fail(path, text, i, "unterminated literal")
                if text[i].isascii():
                    out.append(text[i])
                elif plain:
                    out.append(escape(text[i], path, text, i))
                else:
                    out.append(text[i])  # u8, u, U, L: not GBK with GCC either
                i += 1
            out.append(c)
            i += 1
        elif not c.isascii():
            fail(path, text, i, "non-ASCII text outside literals and comments")
        else:
            out.append(c)
            i += 1
    return "".join(out)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: gbk_source.py SOURCE OUTPUT")
    source, output = sys.argv[1], sys.argv[2]
    with open(source, encoding="utf-8") as f:
        text = f.read()
    quoted = source.replace("\\", "\\\\").replace('"', '\\"')
    result = f'#line 1 "{quoted}"\n' + convert(source, text)
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    with open(output, "w", encoding="utf-8") as f:
        f.write(result)


if __name__ == "__main__":
    main()
