#!/usr/bin/env python3
"""The game's own characters cut out of the game font.

    font_subset.py FONT.ttc OUT.otf SOURCE_DIR...

Every character outside ASCII that the sources under SOURCE_DIR spell (the game's texts live
there), and printable ASCII, are kept from the collection's Simplified Chinese face with all
of its layout features, so that they draw exactly as from the whole font. The game opens
this small face first and the whole font only for a text with a character not in it.
OUT is written only when the characters or the font changed (OUT.chars holds the list).
"""
import os
import sys

FACE = 2  # the collection's Simplified Chinese face
SOURCE_ENDINGS = (".cpp", ".h")


def characters(dirs):
    chars = {chr(c) for c in range(0x20, 0x7F)}
    for top in dirs:
        for root, _, files in os.walk(top):
            for name in sorted(files):
                if name.endswith(SOURCE_ENDINGS):
                    with open(os.path.join(root, name), encoding="utf-8") as f:
                        chars.update(c for c in f.read() if ord(c) > 0x7F)
    return "".join(sorted(chars))


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    font, out, dirs = sys.argv[1], sys.argv[2], sys.argv[3:]
    text = characters(dirs)
    stamp = f"{os.path.getsize(font)} {int(os.path.getmtime(font))}\n{text}"
    try:
        with open(out + ".chars", encoding="utf-8") as f:
            if f.read() == stamp and os.path.exists(out):
                return
    except FileNotFoundError:
        pass
    from fontTools import subset

    options = subset.Options()
    options.font_number = FACE
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    f = subset.load_font(font, options)
    s = subset.Subsetter(options)
    s.populate(text=text)
    s.subset(f)
    tmp = out + ".tmp"
    subset.save_font(f, tmp, options)
    os.replace(tmp, out)
    with open(out + ".chars", "w", encoding="utf-8") as f:
        f.write(stamp)
    print(f"font_subset: {len(text)} characters in {out}")


if __name__ == "__main__":
    main()
