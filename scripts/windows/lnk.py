#!/usr/bin/env python3
"""Reads a Windows shortcut (.lnk, the shell link format) and prints what starting it does: its target's path
on the first line, its working folder on the second (empty when it has none), its arguments on the third.
Used by scripts/windows.sh to start the installed program as its Start-menu shortcut does."""
import struct
import sys

HAS_ID_LIST, HAS_LINK_INFO, HAS_NAME, HAS_RELATIVE_PATH = 0x1, 0x2, 0x4, 0x8
HAS_WORKING_DIR, HAS_ARGUMENTS, HAS_ICON_LOCATION, IS_UNICODE = 0x10, 0x20, 0x40, 0x80


def c_string(data, at, wide):
    if wide:
        end = at
        while data[end:end + 2] != b"\0\0":
            end += 2
        return data[at:end].decode("utf-16-le")
    return data[at:data.index(b"\0", at)].decode("mbcs" if sys.platform == "win32" else "cp1252")


def read(data):
    if len(data) < 76 or struct.unpack_from("<I", data, 0)[0] != 0x4C:
        raise ValueError("not a shell link")
    flags = struct.unpack_from("<I", data, 20)[0]
    at = 76
    if flags & HAS_ID_LIST:
        at += 2 + struct.unpack_from("<H", data, at)[0]
    target = ""
    if flags & HAS_LINK_INFO:
        size, header, info_flags, _volume, base = struct.unpack_from("<5I", data, at)
        if info_flags & 1:  # a local path: the Unicode one where the header has it
            if header >= 0x24:
                target = c_string(data, at + struct.unpack_from("<I", data, at + 28)[0], True)
            if not target:
                target = c_string(data, at + base, False)
        at += size
    strings = {}
    wide = bool(flags & IS_UNICODE)
    for flag in (HAS_NAME, HAS_RELATIVE_PATH, HAS_WORKING_DIR, HAS_ARGUMENTS, HAS_ICON_LOCATION):
        if flags & flag:
            count = struct.unpack_from("<H", data, at)[0]
            size = count * (2 if wide else 1)
            raw = data[at + 2:at + 2 + size]
            strings[flag] = raw.decode("utf-16-le") if wide else raw.decode("cp1252")
            at += 2 + size
    if not target:
        target = strings.get(HAS_RELATIVE_PATH, "")
    return target, strings.get(HAS_WORKING_DIR, ""), strings.get(HAS_ARGUMENTS, "")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: lnk.py FILE.lnk")
    try:
        with open(sys.argv[1], "rb") as f:
            target, folder, arguments = read(f.read())
    except (OSError, ValueError, struct.error, UnicodeDecodeError) as e:
        sys.exit(f"lnk.py: {sys.argv[1]}: {e}")
    if not target:
        sys.exit(f"lnk.py: {sys.argv[1]}: names no target")
    print(target, folder, arguments, sep="\n")


if __name__ == "__main__":
    main()
