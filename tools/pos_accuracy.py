#!/usr/bin/python3
"""Part-of-speech accuracy on the correctly segmented words.

    tools/pos_accuracy.py [--confusion N] GOLD TAGGED

GOLD is heldout.gold.txt of `veldra train --holdout` (word/tag separated by
two spaces, one paragraph a line), TAGGED the output of `veldra segment
--internal-tags` for heldout.raw.txt. A word counts when both its edges
match the annotation; its tag is right when it equals the annotated tag.
Both files are GBK. --confusion N adds, for the N most frequent annotated
tags, each one's accuracy and the tags it was most often given instead.
"""
import collections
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
    args = sys.argv[1:]
    confusion = 0
    if len(args) == 4 and args[0] == '--confusion' and args[1].isdigit():
        confusion = int(args[1])
        args = args[2:]
    if len(args) != 2:
        sys.exit(__doc__)
    with open(args[0], encoding='gbk', errors='replace') as f:
        gold = f.read().split('\n')
    with open(args[1], encoding='gbk', errors='replace') as f:
        tagged = f.read().split('\n')
    words = right = 0
    given = collections.defaultdict(collections.Counter)
    for g, t in zip(gold, tagged):
        expected = {(s, e): tag for s, e, tag in spans(g)}
        for s, e, tag in spans(t):
            if (s, e) in expected:
                words += 1
                right += tag == expected[(s, e)]
                given[expected[(s, e)]][tag] += 1
    print('tag accuracy %.4f (%d of %d correctly segmented words)'
          % (right / max(words, 1), right, words))
    if confusion:
        print('| Tag | Words | Right | Most often given instead |')
        print('|---|---|---|---|')
        frequent = sorted(given, key=lambda t: -sum(given[t].values()))
        for tag in frequent[:confusion]:
            counts = given[tag]
            total = sum(counts.values())
            wrong = [(n, other) for other, n in counts.items() if other != tag]
            wrong.sort(key=lambda x: (-x[0], x[1]))
            instead = ', '.join('%s %d' % (other, n) for n, other in wrong[:3])
            print('| %s | %d | %.3f | %s |'
                  % (tag, total, counts[tag] / total, instead or '-'))


main()
