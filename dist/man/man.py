#!/usr/bin/python3
"""Writes a man page from the manual's own text (docs/manual.md) with pandoc.

    man.py PAGE MANUAL VERSION PANDOC OUTPUT

zelkora(1) is the manual without the part about zelkora-pack; zelkora-pack(1) is that part
("### Making a calculator file (`zelkora-pack`)"). The manual's sections become the page's
sections; the examples' markers, the pictures and the links into other documents are left out.
"""

import re
import subprocess
import sys

PAGES = {
    "zelkora": ("emulator of the TI-82, TI-83, TI-85 and TI-86 graphing calculators",
                "**zelkora** *calc* [*options*]\n\n**zelkora** *calc* **-rom free** [*options*]"),
    "zelkora-pack": ("make a calculator file of an assembled Z80 program",
                     "**zelkora-pack** *MODEL* *NAME* *BINARY* [**-o** *FILE*] [**-protected**]"),
}
PACK = "`zelkora-pack`"


def sections(lines):
    """The manual's lines in sections: (level, heading, lines), outside code blocks."""
    out, fence = [(0, "", [])], False
    for line in lines:
        if line.lstrip().startswith(("```", "~~~")):
            fence = not fence
        m = None if fence else re.match(r"^(#+) (.*)$", line)
        if m:
            out.append((len(m.group(1)), m.group(2), []))
        else:
            out[-1][2].append(line)
    return out


def cleaned(lines):
    keep = []
    for line in lines:
        if re.match(r"^\s*<!--.*-->\s*$", line) or re.match(r"^!\[.*\]\(.*\)\s*$", line):
            continue
        # A link into another document is its text alone.
        keep.append(re.sub(r"\[([^\]]+)\]\((?!https?:)[^)]+\)", r"\1", line))
    return keep


def widths(lines):
    """A table's separator line with dashes in proportion to its columns' contents (each at
    most 40 characters counted), so that pandoc gives the short columns less of the page."""
    out, i = [], 0
    while i < len(lines):
        if (i + 1 < len(lines) and lines[i].startswith("|")
                and re.match(r"^\|(\s*:?-+:?\s*\|)+\s*$", lines[i + 1])):
            j = i + 2
            while j < len(lines) and lines[j].startswith("|"):
                j += 1
            rows = [r.strip().strip("|").split("|") for r in [lines[i]] + lines[i + 2:j]]
            n = len(rows[0])
            longest = [max([min(40, len(r[k].strip())) if k < len(r) else 0 for r in rows] + [3])
                       for k in range(n)]
            out += [lines[i], "|" + "|".join("-" * w for w in longest) + "|"] + lines[i + 2:j]
            i = j
        else:
            out.append(lines[i])
            i += 1
    return out


def main():
    page, manual, version, pandoc, output = sys.argv[1:6]
    name, synopsis = PAGES[page]
    parts = sections(open(manual, encoding="utf-8").read().split("\n"))
    body, inside = [], None
    for level, heading, lines in parts:
        if level == 1 or level == 0:
            continue  # the manual's title and its opening words about the manual itself
        if inside is not None and level <= inside:
            inside = None
        if PACK in heading:
            inside = level
        if (inside is not None) != (page == "zelkora-pack"):
            continue
        shift = 1 if page == "zelkora" else 2
        body.append("#" * max(1, level - shift) + " " + heading.upper() if level - shift <= 1
                    else "#" * (level - shift) + " " + heading)
        body += cleaned(lines)
    if page == "zelkora-pack":
        body[0] = "# DESCRIPTION"
    body = widths(body)
    text = "\n".join(["# NAME", "", page + " - " + name, "", "# SYNOPSIS", "", synopsis, ""] + body
                     + ["", "# SEE ALSO", "",
                        ("**zelkora-pack**(1)" if page == "zelkora" else "**zelkora**(1)")
                        + "; the manual, /usr/share/doc/zelkora/docs/manual.md", ""])
    subprocess.run([pandoc, "-f", "markdown-smart", "-t", "man", "-s",
                    "-M", "title=" + page.upper(), "-M", "section=1",
                    "-M", "header=Zelkora " + version, "-M", "footer=zelkora " + version,
                    "-o", output], input=text, text=True, check=True)
    # pandoc's table columns fill 70 ens; with the gaps between them they would be wider than
    # an 80-column terminal's text: narrowed to fit.
    roff = open(output, encoding="utf-8").read()
    roff = re.sub(r"lw\(([0-9.]+)n\)", lambda m: "lw(%.1fn)" % (float(m.group(1)) * 0.88), roff)
    open(output, "w", encoding="utf-8").write(roff)


if __name__ == "__main__":
    main()
