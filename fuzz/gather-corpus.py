#!/usr/bin/env python3
"""Gathers the seed corpora of the fuzz targets into OUT/<target>/.

Seeds come from the game's content (scenes, prefabs, animator controllers, timelines), from the JSON
documents and console lines the engine's tests feed in, from the small hand-written seeds checked in under
fuzz/corpus/<target>/, and, for the settings target, from a few settings files written here with the
store's own schema. Usage: fuzz/gather-corpus.py OUT
"""
import hashlib
import pathlib
import re
import shutil
import sqlite3
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
CONTENT = ROOT / "content"
TESTS = ROOT / "tests"

# The raw string literals of the tests, e.g. R"({ "objects": [] })".
RAW = re.compile(r'R"\((.*?)\)"', re.S)
# Console lines the tests run: Do("..."), Execute("...").
LINE = re.compile(r'(?:Do|Execute)\("((?:[^"\\]|\\.)*)"\)')


def add(out, target, data):
    if isinstance(data, str):
        data = data.encode()
    folder = out / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / hashlib.sha1(data).hexdigest()).write_bytes(data)


def raw_literals(files):
    for f in files:
        yield from RAW.findall(f.read_text(errors="replace"))


def settings_file(path, rows, application_id=0x53434844, version=1):
    db = sqlite3.connect(path)
    # The store's own statement, word for word: the store takes no other schema.
    db.execute("CREATE TABLE settings ( key TEXT PRIMARY KEY NOT NULL, value ANY NOT NULL"
               " CHECK (typeof(value) IN ('integer', 'text'))) STRICT, WITHOUT ROWID")
    db.execute(f"PRAGMA application_id = {application_id}")
    db.execute(f"PRAGMA user_version = {version}")
    db.executemany("INSERT INTO settings VALUES (?, ?)", rows)
    db.commit()
    db.close()


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = pathlib.Path(sys.argv[1])
    out.mkdir(parents=True, exist_ok=True)

    for f in sorted((CONTENT / "scenes").rglob("*.json")):
        add(out, "scene", f.read_bytes())
    for f in sorted((CONTENT / "prefabs").rglob("*.json")):
        add(out, "prefab", f.read_bytes())
        add(out, "scene", '{ "objects": [ { "prefab": "%s" } ] }' % f.stem)
    for f in sorted((CONTENT / "animators").glob("*.json")):
        add(out, "animator", f.read_bytes())
    for f in sorted((CONTENT / "timelines").glob("*.json")):
        add(out, "timeline", f.read_bytes())
    # The content target: a first byte choosing the reader (odd: animator), then the file.
    for f in sorted((CONTENT / "animators").glob("*.json")):
        add(out, "content", b"\x01" + f.read_bytes())
    for f in sorted((CONTENT / "timelines").glob("*.json")):
        add(out, "content", b"\x00" + f.read_bytes())
    # The font target: the fonts the UI draws with, whole and cut short.
    for name in ("DejaVuSans-ExtraLight.ttf", "DejaVuSans.ttf"):
        font = pathlib.Path("/usr/share/fonts/truetype/dejavu") / name
        if font.exists():
            data = font.read_bytes()
            add(out, "font", data)
            add(out, "font", data[: len(data) // 3])
    add(out, "font", b"\x00\x01\x00\x00")
    # The shapes target builds its documents from any bytes: a few runs of each kind of step to start from.
    for seed in range(16):
        add(out, "shapes", bytes((seed * 37 + i * (seed + 3)) % 256 for i in range(64 + 48 * seed)))

    engine_tests = sorted((TESTS / "engine").rglob("*.cpp"))
    for text in raw_literals(engine_tests):
        if '"objects"' in text:
            add(out, "scene", text)
        elif '"layers"' in text or '"parameters"' in text:
            add(out, "animator", text)
            add(out, "content", "\x01" + text)
        elif '"camera"' in text or '"activation"' in text or '"animation"' in text:
            add(out, "timeline", text)
            add(out, "content", "\x00" + text)
        elif text.lstrip().startswith("{") and '"name"' in text:
            add(out, "prefab", text)
    lines = [m.encode().decode("unicode_escape") for f in sorted(TESTS.rglob("*.cpp"))
             for m in LINE.findall(f.read_text(errors="replace"))]
    for i in range(0, len(lines), 6):
        add(out, "console", "\n".join(lines[i:i + 6]) + "\n")

    scratch = out / ".settings-scratch"
    shutil.rmtree(scratch, ignore_errors=True)
    scratch.mkdir()
    samples = {
        "empty": [],
        "progress": [("Level", 4), ("SavedQuest", 4), ("TotalScore", 3000), ("car1", 1), ("PlayerName", "Tina")],
        "odd-values": [("Level", -7), ("TotalScore", 2**40), ("PlayerName", ""), ("\u00e9t\u00e9", "x" * 300)],
    }
    for name, rows in samples.items():
        settings_file(scratch / name, rows)
    settings_file(scratch / "foreign", [("Level", 1)], application_id=0x1234, version=9)
    for f in sorted(scratch.iterdir()):
        add(out, "settings", f.read_bytes())
    shutil.rmtree(scratch)
    add(out, "settings", b"")
    add(out, "settings", b"SQLite format 3\x00" + b"\x00" * 84)
    # The schema target reads its input as choices: a few spreads of bytes reach each kind of change.
    add(out, "settings_schema", b"")
    add(out, "settings_schema", bytes(range(256)))
    for change in range(0, 256, 9):
        add(out, "settings_schema", bytes([3, 1, 7, 5]) + b"level4" + bytes([change, 1, change, 2]) * 8)

    for folder in sorted((ROOT / "fuzz" / "corpus").iterdir()):
        for f in sorted(folder.iterdir()):
            add(out, folder.name, f.read_bytes())

    for target in sorted(p.name for p in out.iterdir() if p.is_dir() and not p.name.startswith(".")):
        print(f"{target}: {len(list((out / target).iterdir()))} seeds")


if __name__ == "__main__":
    main()
