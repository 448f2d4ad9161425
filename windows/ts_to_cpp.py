#!/usr/bin/env python3
"""Turns a Qt .ts translation file into a C++ table for the Win32 windows, which have no Qt:
one source of truth for translated texts.

    ts_to_cpp.py TS_FILE OUTPUT_CPP VARIABLE
"""
import sys
import xml.etree.ElementTree as ElementTree


def text_of(element):
    """The element's text with Qt's <byte value="xd"/> escapes put back."""
    if element is None:
        return ""
    parts = [element.text or ""]
    for child in element:
        if child.tag == "byte":
            parts.append(chr(int(child.get("value").lstrip("x"), 16)))
        parts.append(child.tail or "")
    return "".join(parts)


def literal(text):
    out = ['"']
    for byte in text.encode("utf-8"):
        char = chr(byte)
        if 0x20 <= byte < 0x7F and char not in '\\"?':
            out.append(char)
        else:
            out.append("\\%03o" % byte)
    out.append('"')
    return "".join(out)


def main():
    ts_file, output, variable = sys.argv[1:4]
    root = ElementTree.parse(ts_file).getroot()
    entries = []
    for context in root.iter("context"):
        name = text_of(context.find("name"))
        for message in context.iter("message"):
            translation = message.find("translation")
            if translation is None or translation.get("type") in ("vanished", "obsolete"):
                continue
            text = text_of(translation)
            if text:
                entries.append((name, text_of(message.find("source")), text))
    lines = [
        "// Generated from %s by ts_to_cpp.py; edit the .ts file instead." % ts_file.split("/")[-1],
        '#include "common/translations.h"',
        "",
        "namespace {",
        "const common::Translation entries[] = {",
    ]
    for name, source, text in entries:
        lines.append("    {%s,\n     %s,\n     %s}," % (literal(name), literal(source), literal(text)))
    lines += [
        "};",
        "} // namespace",
        "",
        "extern const std::span<const common::Translation> %s;" % variable,
        "const std::span<const common::Translation> %s = entries;" % variable,
        "",
    ]
    with open(output, "w", encoding="utf-8") as out:
        out.write("\n".join(lines))


if __name__ == "__main__":
    main()
