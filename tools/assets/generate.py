"""Entry point of the asset generator: runs the area modules in a fixed order.

Each area module (shell, cpr, sounds, guide, quest) exposes generate(out_dir) and writes
its files below out_dir (the repository's assets/ folder unless --out is given). The
modules are deterministic, so running the generator twice leaves the tree unchanged.
They share two modules that are not areas: style.py (palette, shapes, text, contrast) and
figure.py (the one posable figure model every person in every picture is drawn with).
"""
import argparse
import importlib
import json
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
    import style
    with open(os.path.join(HERE, "manifest.json"), encoding="utf-8") as f:
        manifest = json.load(f)
    style.OUT_ROOT = args.out
    for area in areas:
        try:
            module = importlib.import_module(area)
        except ModuleNotFoundError as err:
            if err.name == area and not args.areas:
                print(f"skip {area}: no module yet")
                continue
            raise
        print(f"generate {area}")
        style.DENSITY, style.WANTED = 1, {}
        module.generate(args.out)
        # The pictures that screens show magnified, again at each density they are wanted at.
        by_density = {}
        for entry in manifest.get(area, []):
            for density in entry.get("scales", []):
                by_density.setdefault(density, {})[entry["path"]] = (entry["width"],
                                                                     entry["height"])
        for density in sorted(by_density):
            print(f"generate {area} at {style.density_name(density)}x: "
                  f"{len(by_density[density])} pictures")
            style.DENSITY, style.WANTED = density, by_density[density]
            style.WRITTEN = set()
            module.generate(args.out)
            missing = sorted(set(style.WANTED) - style.WRITTEN)
            if missing:
                raise SystemExit(f"{area}: the manifest wants {', '.join(missing)} at "
                                 f"{style.density_name(density)}x, which {area}.py does not draw")
        style.DENSITY, style.WANTED = 1, {}
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
