#!/usr/bin/python3
"""Checks JSON5 chart files with an independent JSON5 reader (python3-json5).

Usage:  tools/check_chart_json5.py "x - Chart.chart.json5" [more files ...]

Each file is read as UTF-8 with its byte-order mark and parsed by the json5
package.  A chart made from resources/templateChartJSON5.txt must then hold
four series (observed, calculated, background, shifted residual), each with
a list of {x, y} points; the four lists have the same x values, and no
template token is left in the text.  Prints one line per file and ends with
status 1 when any file fails.
"""

import math
import sys

import json5


def check(path):
    with open(path, encoding="utf-8-sig", newline="") as f:
        text = f.read()
    if "##" in text:
        return "a template token is left"
    chart = json5.loads(text)
    series = chart["series"]
    if len(series) != 4:
        return "expected 4 series, found %d" % len(series)
    xs = None
    for s in series:
        points = s["points"]
        if not all(set(p) == {"x", "y"} for p in points):
            return "a point of %r is not {x, y}" % s["name"]
        if not all(isinstance(p["y"], (int, float)) for p in points):
            return "a value of %r is not a number" % s["name"]
        these = [p["x"] for p in points]
        if xs is not None and these != xs:
            return "the series do not share their x values"
        xs = these
    if not xs or any(math.isnan(x) for x in xs):
        return "no points, or an x that is not a number"
    return None


def main(paths):
    if not paths:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    failed = False
    for path in paths:
        try:
            problem = check(path)
        except Exception as e:  # a parse error of the reader
            problem = "%s: %s" % (type(e).__name__, e)
        print("%s: %s" % (path, problem or "ok"))
        failed |= problem is not None
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
