"""Checks maps as XML: an SVG 1.1 root, and sector cells s0 to s(n-1), each
once and inside the picture."""
import re
import sys
import xml.etree.ElementTree as ElementTree

SVG = "{http://www.w3.org/2000/svg}"


def check(path):
    root = ElementTree.parse(path).getroot()
    if root.tag != SVG + "svg" or root.get("version") != "1.1":
        return "not an SVG 1.1 document"
    width, height = int(root.get("width")), int(root.get("height"))
    cells = {}
    for rect in root.iter(SVG + "rect"):
        match = re.fullmatch(r"s(\d+)", rect.get("id", ""))
        if not match:
            continue
        index = int(match.group(1))
        if index in cells:
            return "sector %d drawn twice" % index
        x, y = int(rect.get("x")), int(rect.get("y"))
        if not (0 <= x and x + int(rect.get("width")) <= width and
                0 <= y and y + int(rect.get("height")) <= height):
            return "sector %d outside the picture" % index
        cells[index] = rect
    if sorted(cells) != list(range(len(cells))):
        return "sector cells are not numbered from 0 without gaps"
    return None


def main(paths):
    if not paths:
        print("no maps given")
        return 1
    failed = 0
    for path in paths:
        try:
            problem = check(path)
        except ElementTree.ParseError as error:
            problem = "not XML: %s" % error
        if problem:
            print("%s: %s" % (path, problem))
            failed = 1
    return failed


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
