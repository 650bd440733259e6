#!/usr/bin/python3
"""Part-of-speech accuracy on the correctly segmented words.

    tools/pos_accuracy.py GOLD TAGGED

GOLD is heldout.gold.txt of `veldra train --holdout` (word/tag separated by
two spaces, one paragraph a line), TAGGED the output of `veldra segment
--internal-tags` for heldout.raw.txt. A word counts when both its edges
match the annotation; its tag is right when it equals the annotated tag.
Both files are GBK.
"""
import sys


def spans(line):
    out, pos = [], 0
    for token in line.split():
        word, _, tag = token.rpartition('/')
        if not word:
            word, tag = token, ''
        if word.startswith('[') and len(word) > 1:
            word = word[1:]
        out.append((pos, pos + len(word), tag))
        pos += len(word)
    return out


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], encoding='gbk', errors='replace') as f:
        gold = f.read().split('\n')
    with open(sys.argv[2], encoding='gbk', errors='replace') as f:
        tagged = f.read().split('\n')
    words = right = 0
    for g, t in zip(gold, tagged):
        expected = {(s, e): tag for s, e, tag in spans(g)}
        for s, e, tag in spans(t):
            if (s, e) in expected:
                words += 1
                right += tag == expected[(s, e)]
    print('tag accuracy %.4f (%d of %d correctly segmented words)'
          % (right / max(words, 1), right, words))


main()
