#!/usr/bin/env python3
"""Builds the text tables (common/ui_texts_table.cpp) from texts.txt.

    python3 tools/ui_texts/make_texts.py

English texts become narrow literals; Russian texts become UTF-16 literals
written with \\u escapes, so the source stays plain ASCII.
"""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SOURCE = os.path.join(HERE, "texts.txt")
OUTPUT = os.path.join(ROOT, "common", "ui_texts_table.cpp")
IDS = list(range(0, 137)) + [10000, 10001]


def read_texts():
    texts = {}
    for number, line in enumerate(open(SOURCE, encoding="utf-8").read().splitlines(), 1):
        if not line or line.startswith("#"):
            continue
        fields = line.split("|")
        if len(fields) != 3:
            sys.exit("texts.txt:%d: expected id|English|Russian" % number)
        key = int(fields[0])
        if key in texts:
            sys.exit("texts.txt:%d: id %d given twice" % (number, key))
        english, russian = fields[1], fields[2]
        if any(ord(c) > 126 or (ord(c) < 32) for c in english):
            sys.exit("texts.txt:%d: the English text must be plain ASCII" % number)
        texts[key] = (english, None if russian == "=" else russian)
    if sorted(texts) != IDS:
        sys.exit("texts.txt: the ids must be 0 to 136, 10000 and 10001")
    return texts


def escape_common(c):
    if c == '"':
        return '\\"'
    return c


def narrow(text):
    # \t stays the C escape it already is.
    return '"' + "".join(escape_common(c) for c in text) + '"'


def wide(text):
    out = []
    for c in text:
        if ord(c) > 126:
            if ord(c) > 0xFFFF:
                sys.exit("texts.txt: %r is outside the 16-bit range" % c)
            out.append("\\u%04X" % ord(c))
        else:
            out.append(escape_common(c))
    return 'u"' + "".join(out) + '"'


def main():
    texts = read_texts()
    lines = [
        "// The user-interface texts of both languages, by text id.",
        "// Made by tools/ui_texts/make_texts.py from tools/ui_texts/texts.txt.",
        "// Do not edit by hand; change texts.txt and run the script again.",
        '#include "common/ui_texts.h"',
        "",
        "namespace emu {",
        "namespace detail {",
        "",
        "// In id order: 0 to 136, then 10000 and 10001. A null Russian text shows",
        "// the English one.",
        "const UiText kUiTexts[kUiTextCount] = {",
    ]
    for key in IDS:
        english, russian = texts[key]
        lines.append("    {%d, %s," % (key, narrow(english)))
        lines.append("     %s}," % ("nullptr" if russian is None else wide(russian)))
    lines += ["};", "", "}  // namespace detail", "}  // namespace emu", ""]
    with open(OUTPUT, "w", encoding="ascii", newline="\n") as out:
        out.write("\n".join(lines))


if __name__ == "__main__":
    main()
