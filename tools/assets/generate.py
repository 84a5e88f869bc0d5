"""Entry point of the asset generator: runs the area modules in a fixed order.

Each area module (shell, cpr, sounds, guide, quest) exposes generate(out_dir) and writes
its files below out_dir (the repository's assets/ folder unless --out is given). The
modules are deterministic, so running the generator twice leaves the tree unchanged.
They share two modules that are not areas: style.py (palette, shapes, text, contrast) and
figure.py (the one posable figure model every person in every picture is drawn with).
"""
import argparse
import importlib
import os
import sys

AREAS = ["shell", "cpr", "sounds", "guide", "quest"]

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("areas", nargs="*", help="areas to generate (default: all)")
    parser.add_argument("--out", default=os.path.join(REPO, "assets"),
                        help="output folder (default: the repository's assets/)")
    args = parser.parse_args(argv)
    areas = args.areas or AREAS
    unknown = [a for a in areas if a not in AREAS]
    if unknown:
        parser.error("unknown area(s): " + ", ".join(unknown))
    sys.path.insert(0, HERE)
    for area in areas:
        try:
            module = importlib.import_module(area)
        except ModuleNotFoundError as err:
            if err.name == area and not args.areas:
                print(f"skip {area}: no module yet")
                continue
            raise
        print(f"generate {area}")
        module.generate(args.out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
