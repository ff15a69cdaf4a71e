#!/usr/bin/env python3
"""Sets [Printer] Model in a profile file when the profile names no printer model.

Usage: seed_printer_model.py PROFILE MODEL. Section and key names compare without
regard to case, as the program reads them; every other line is kept as it is,
and the file is replaced in one rename.
"""
import os
import re
import sys
import tempfile


def main():
    path, model = sys.argv[1], sys.argv[2]
    lines = []
    if os.path.exists(path):
        with open(path, "rb") as f:
            lines = f.read().decode("utf-8", "surrogateescape").splitlines(keepends=True)
    newline = "\r\n" if lines and lines[0].endswith("\r\n") else "\n"
    section = None
    printer_at = None
    for i, line in enumerate(lines):
        text = line.strip()
        header = re.match(r"^\[(.*)\]$", text)
        if header:
            section = header.group(1).strip().lower()
            if section == "printer" and printer_at is None:
                printer_at = i
            continue
        if section == "printer" and "=" in text:
            key, value = text.split("=", 1)
            if key.strip().lower() == "model" and value.strip() != "":
                return 0  # a model is named: leave the profile alone
    entry = "Model=" + model + newline
    if printer_at is not None:
        lines.insert(printer_at + 1, entry)
    else:
        if lines and not lines[-1].endswith("\n"):
            lines[-1] += newline
        lines += ["[Printer]" + newline, entry]
    folder = os.path.dirname(os.path.abspath(path))
    os.makedirs(folder, exist_ok=True)
    fd, temporary = tempfile.mkstemp(dir=folder, prefix=".Corvale.INI.")
    with os.fdopen(fd, "wb") as f:
        f.write("".join(lines).encode("utf-8", "surrogateescape"))
        f.flush()
        os.fsync(f.fileno())
    os.replace(temporary, path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
