#!/usr/bin/python3
"""Cuts an edition's own face out of the CJK font: the glyphs of every character beyond ASCII in the edition's
text table, under the family name "K7310 Edition".

  edition_font.py FONT OUT TEXTS...

FONT is the installed CJK font (its first face), OUT the face to write, TEXTS the sources of the edition's texts
(UTF-8; every character above "~" in them is kept). The program carries the result and takes those characters from
it, so that drawing its texts reads a small face in memory instead of pages from all over a 5 MB file. The output
depends on nothing but the inputs (no time stamp), so that a rebuild gives the same bytes.
"""
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

FAMILY = "K7310 Edition"


def main(argv):
    if len(argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    source, out, texts = argv[1], argv[2], argv[3:]
    wanted = set()
    for path in texts:
        with open(path, encoding="utf-8") as f:
            wanted.update(ord(c) for c in f.read() if ord(c) > 0x7E)
    font = TTFont(source, fontNumber=0, recalcTimestamp=False)
    options = subset.Options()
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.layout_features = ["*"]
    options.drop_tables += ["FFTM"]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=wanted)
    subsetter.subset(font)
    missing = sorted(c for c in wanted if c not in font.getBestCmap())
    if missing:
        sys.stderr.write("edition_font.py: %s has no glyph for %s\n" % (source, " ".join("U+%04X" % c for c in missing)))
    # A family of its own: the installed font keeps its name, and the window names this face first.
    for record in font["name"].names:
        if record.nameID in (1, 4, 16):
            record.string = FAMILY
        elif record.nameID == 6:
            record.string = FAMILY.replace(" ", "")
        elif record.nameID in (2, 17):
            record.string = "Regular"
    font.save(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
