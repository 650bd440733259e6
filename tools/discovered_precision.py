#!/usr/bin/python3
"""Precision of the words a corpus-adaptive run discovered.

    tools/discovered_precision.py GOLD WORDS

GOLD is heldout.gold.txt of `veldra train --holdout` (GBK, word/tag tokens,
one paragraph a line), WORDS the discovered-words list of `veldra segment
--adapt --discovered-words` (UTF-8). A discovered word is right when the
annotation has it as one word at least half of the places its characters
occur in the raw text. Prints the share of right words, and the share of
their occurrences that are annotated words.
"""
import sys


def gold_lines(path):
    """Per paragraph: its raw text and the set of (begin, end) of its words."""
    out = []
    with open(path, encoding="gbk", errors="replace") as f:
        for line in f:
            text, spans, pos = [], set(), 0
            for token in line.split():
                word = token.rpartition("/")[0] or token
                if word.startswith("[") and len(word) > 1:
                    word = word[1:]
                text.append(word)
                spans.add((pos, pos + len(word)))
                pos += len(word)
            out.append(("".join(text), spans))
    return out


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    gold = gold_lines(sys.argv[1])
    words = []
    with open(sys.argv[2], encoding="utf-8") as f:
        for line in f:
            fields = line.split("#", 1)[0].split()
            if fields:
                words.append(fields[0])
    right = occurrences = right_occurrences = 0
    wrong = []
    for word in words:
        seen = hits = 0
        for text, spans in gold:
            at = text.find(word)
            while at >= 0:
                seen += 1
                hits += (at, at + len(word)) in spans
                at = text.find(word, at + len(word))
        occurrences += seen
        right_occurrences += hits
        if seen and 2 * hits >= seen:
            right += 1
        else:
            wrong.append("%s %d/%d" % (word, hits, seen))
    print("%d words, %d right (%.1f %%); %d occurrences, %d annotated words "
          "(%.1f %%)" % (len(words), right, 100.0 * right / max(len(words), 1),
                         occurrences, right_occurrences,
                         100.0 * right_occurrences / max(occurrences, 1)))
    if wrong:
        print("wrong: " + "  ".join(wrong))


if __name__ == "__main__":
    main()
