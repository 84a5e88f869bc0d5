#!/usr/bin/python3
"""Merge a content file into the app's language tables.

Usage: tools/content/merge.py CONTENT.json [ASSETS_DIR]

CONTENT.json maps each key to {"en": ..., "zh-Hant": ..., "zh-Hans": ...}; an
entry is a text or a list of texts. Each table assets/Localization/<lang>.json
is re-read right before it is written, so keys that other content files put
there survive. A key already present keeps its place and takes the new text; a
new key is appended. Tables are written as UTF-8 with a 2-space indent. A table
with a "list" member (the language-table form with "name" and "list") receives
the keys in "list"; a flat table receives them at the top level.
"""
import json
import os
import sys
import tempfile

LANGUAGES = ("en", "zh-Hant", "zh-Hans")


def load_content(path):
    with open(path, encoding="utf-8") as f:
        content = json.load(f)
    for key, entry in content.items():
        missing = [lang for lang in LANGUAGES if lang not in entry]
        if missing:
            sys.exit(f"{path}: key {key} lacks {', '.join(missing)}")
    return content


def write_atomically(path, table):
    directory = os.path.dirname(path)
    fd, tmp = tempfile.mkstemp(dir=directory, prefix=".merge-", suffix=".json")
    with os.fdopen(fd, "w", encoding="utf-8") as f:
        json.dump(table, f, ensure_ascii=False, indent=2)
        f.write("\n")
    os.replace(tmp, path)


def merge_language(table_path, content, lang):
    with open(table_path, encoding="utf-8") as f:
        table = json.load(f)
    entries = table["list"] if isinstance(table.get("list"), dict) else table
    changed = 0
    for key, entry in content.items():
        if entries.get(key) != entry[lang]:
            entries[key] = entry[lang]
            changed += 1
    if changed:
        write_atomically(table_path, table)
    return changed


def main(argv):
    if len(argv) < 2:
        sys.exit(__doc__)
    content = load_content(argv[1])
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    assets = argv[2] if len(argv) > 2 else os.path.join(root, "assets")
    for lang in LANGUAGES:
        path = os.path.join(assets, "Localization", lang + ".json")
        if not os.path.exists(path):
            sys.exit(f"{path} does not exist yet; create the language tables first")
        print(f"{path}: {merge_language(path, content, lang)} entries updated")


if __name__ == "__main__":
    main(sys.argv)
