#!/usr/bin/python3
"""Reads the Windows executable's resources and imports back and checks them.

Usage:
  /usr/bin/python3 tests/windows/check_pe.py EXE ICONS_DIR [DEFAULT_ICON_RGBA]

EXE                the cross-built quillabront.exe
ICONS_DIR          the icons/ folder; the icon images must be byte-identical
                   to its NNxNN.png files
DEFAULT_ICON_RGBA  optional: the compiled-in 16 x 16 window icon as raw RGBA
                   (1,024 bytes); icon image 1 must decode to exactly these

Needs Debian's python3-pefile (run with /usr/bin/python3).
"""

import os
import struct
import sys
import unittest
import xml.etree.ElementTree as ElementTree
import zlib

import pefile

MANIFEST_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, os.pardir,
                             "resources", "app.manifest")

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
LANG_EN_US = 1033
ICON_GROUP_ID = 32512
ICON_SIZES = {1: 16, 2: 32, 3: 48, 4: 64, 5: 128, 6: 256}

EXPECTED_RESOURCES = sorted(
    [(RT_ICON, image_id, LANG_EN_US) for image_id in ICON_SIZES]
    + [(RT_GROUP_ICON, ICON_GROUP_ID, LANG_EN_US), (RT_VERSION, 1, LANG_EN_US), (RT_MANIFEST, 1, LANG_EN_US)])

EXPECTED_FIXED_VERSION = {
    "signature": 0xFEEF04BD,
    "struct_version": 0x00010000,
    "file_version_ms": 0x00000007,
    "file_version_ls": 0x00060000,
    "product_version_ms": 0x00000007,
    "product_version_ls": 0x00060000,
    "flags_mask": 0x3F,
    "flags": 0,
    "os": 0x00040004,
    "file_type": 1,
    "file_subtype": 0,
    "date_ms": 0,
    "date_ls": 0,
}
EXPECTED_STRING_TABLE = "000004b0"
EXPECTED_STRINGS = [
    ("CompanyName", "quillabront"),
    ("FileDescription", "Quillabront"),
    ("FileVersion", "0.7.6"),
    ("ProductName", "Quillabront"),
    ("ProductVersion", "0.7.6"),
]
EXPECTED_TRANSLATION = struct.pack("<HH", 0x0000, 0x04B0)

ASM_V1 = "{urn:schemas-microsoft-com:asm.v1}"
EXPECTED_IDENTITY = {
    "type": "win32",
    "name": "Microsoft.Windows.Common-Controls",
    "version": "6.0.0.0",
    "processorArchitecture": "*",
    "publicKeyToken": "6595b64144ccf1df",
    "language": "*",
}

# Loading icon resources is the window shell's business only through
# CreateIcon from compiled-in pixels; none of these may be imported.
FORBIDDEN_IMPORTS = {
    "LoadIconW", "LoadIconA", "LoadImageW", "LoadImageA",
    "FindResourceW", "FindResourceA", "FindResourceExW", "FindResourceExA",
}

# Filled from the command line in main().
EXE_PATH = None
ICONS_DIR = None
DEFAULT_ICON_PATH = None


# ----------------------------------------------------------------- helpers

def png_chunks(data):
    """(type, body, crc ok) for each chunk; raises ValueError when malformed."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG (bad signature)")
    chunks, pos = [], 8
    while pos < len(data):
        if pos + 12 > len(data):
            raise ValueError("truncated chunk at %d" % pos)
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]
        if pos + 12 + length > len(data):
            raise ValueError("truncated %r chunk" % kind)
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        chunks.append((kind, body, zlib.crc32(kind + body) & 0xFFFFFFFF == crc))
        pos += 12 + length
    return chunks


def decode_rgba(data):
    """Straight RGBA bytes of an 8-bit RGBA, non-interlaced PNG."""
    chunks = png_chunks(data)
    width, height = struct.unpack(">II", chunks[0][1][:8])
    raw = zlib.decompress(b"".join(body for kind, body, _ in chunks if kind == b"IDAT"))
    stride = width * 4
    if len(raw) != height * (stride + 1):
        raise ValueError("image data has %d bytes, expected %d" % (len(raw), height * (stride + 1)))
    out, previous = bytearray(), bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 4] if i >= 4 else 0
            b = previous[i]
            c = previous[i - 4] if i >= 4 else 0
            if kind == 0:
                predictor = 0
            elif kind == 1:
                predictor = a
            elif kind == 2:
                predictor = b
            elif kind == 3:
                predictor = (a + b) // 2
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                predictor = a if pa <= pb and pa <= pc else b if pb <= pc else c
            else:
                raise ValueError("row %d: unknown filter type %d" % (y, kind))
            line[i] = (line[i] + predictor) & 0xFF
        out += line
        previous = line
    return bytes(out)


def parse_version_node(data, offset):
    """One node of a version resource: (key, type, value bytes, children, end offset).

    Layout: wLength, wValueLength, wType, a NUL-terminated UTF-16 key, padding
    to 32 bits, the value, padding, then the children up to wLength.
    """
    def align(n):
        return (n + 3) & ~3

    length, value_length, value_type = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    if length < 6 or end > len(data):
        raise ValueError("version node at %d has a bad length %d" % (offset, length))
    pos = offset + 6
    key_end = pos
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
        if key_end >= end:
            raise ValueError("version node at %d has an unterminated key" % offset)
    key = data[pos:key_end].decode("utf-16-le")
    pos = align(key_end + 2)
    # A text value's length counts UTF-16 units; a binary one counts bytes.
    value_size = value_length * 2 if value_type == 1 else value_length
    value = data[pos:pos + value_size]
    if pos + value_size > end:
        raise ValueError("version node %r: value runs past its end" % key)
    pos = align(pos + value_size)
    children = []
    while pos < end:
        child = parse_version_node(data, pos)
        children.append(child)
        pos = align(child[4])
    return key, value_type, value, children, end


def text_value(node):
    key, value_type, value, children, _ = node
    if value_type != 1:
        raise ValueError("%r is not a text value" % key)
    text = value.decode("utf-16-le")
    return text[:-1] if text.endswith("\0") else text


# ------------------------------------------------------------------- tests

class ExecutableTest(unittest.TestCase):
    pe = None
    found = {}   # {(type, id, language): bytes}
    named = []   # descriptions of resources named by text instead of a number

    @classmethod
    def setUpClass(cls):
        cls.pe = pefile.PE(EXE_PATH)
        cls.found, cls.named = {}, []
        root = getattr(cls.pe, "DIRECTORY_ENTRY_RESOURCE", None)
        for type_entry in root.entries if root else []:
            if type_entry.name is not None:
                cls.named.append(str(type_entry.name))
                continue
            for id_entry in type_entry.directory.entries:
                if id_entry.name is not None:
                    cls.named.append("%d/%s" % (type_entry.id, id_entry.name))
                    continue
                for lang_entry in id_entry.directory.entries:
                    if lang_entry.name is not None:
                        cls.named.append("%d/%d/%s" % (type_entry.id, id_entry.id, lang_entry.name))
                        continue
                    entry = lang_entry.data.struct
                    cls.found[(type_entry.id, id_entry.id, lang_entry.id)] = cls.pe.get_data(
                        entry.OffsetToData, entry.Size)

    def resource(self, kind, number):
        key = (kind, number, LANG_EN_US)
        if key not in self.found:
            self.fail("no resource of type %d, id %d in language %d" % key)
        return self.found[key]


class Header(ExecutableTest):
    def test_is_a_64_bit_gui_program(self):
        self.assertEqual(self.pe.FILE_HEADER.Machine, 0x8664, "machine is x86-64")
        self.assertEqual(self.pe.OPTIONAL_HEADER.Magic, 0x20B, "PE32+")
        self.assertEqual(self.pe.OPTIONAL_HEADER.Subsystem, 2, "Windows GUI subsystem")

    def test_ships_stripped(self):
        # MinGW keeps symbols in a COFF symbol table and DWARF in sections whose long
        # names (".debug_info" and the like) it writes as "/<offset>".
        self.assertEqual(self.pe.FILE_HEADER.PointerToSymbolTable, 0, "COFF symbol table")
        self.assertEqual(self.pe.FILE_HEADER.NumberOfSymbols, 0, "COFF symbols")
        names = [s.Name.rstrip(b"\0").decode("ascii", "replace") for s in self.pe.sections]
        self.assertEqual([n for n in names if n.startswith(("/", ".debug"))], [], "debug sections")


class ResourceInventory(ExecutableTest):
    def test_exactly_the_expected_resources_with_numeric_ids_in_english(self):
        self.assertEqual(self.named, [], "named resources")
        self.assertEqual(sorted(self.found), EXPECTED_RESOURCES)


class Icons(ExecutableTest):
    def test_each_icon_image_is_the_plain_png_from_the_icons_folder(self):
        for image_id, size in ICON_SIZES.items():
            with self.subTest(image=image_id, size=size):
                data = self.resource(RT_ICON, image_id)
                chunks = png_chunks(data)
                self.assertEqual([kind for kind, _, _ in chunks], [b"IHDR", b"IDAT", b"IEND"])
                self.assertTrue(all(ok for _, _, ok in chunks), "chunk CRCs")
                width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
                self.assertEqual((width, height), (size, size))
                self.assertEqual((depth, colour, interlace), (8, 6, 0), "8-bit RGBA, not interlaced")
                with open(os.path.join(ICONS_DIR, "%dx%d.png" % (size, size)), "rb") as f:
                    self.assertEqual(data, f.read(), "differs from icons/%dx%d.png" % (size, size))

    def test_group_directory_lists_the_six_images_smallest_first(self):
        expected = struct.pack("<HHH", 0, 1, len(ICON_SIZES))
        for image_id, size in sorted(ICON_SIZES.items()):
            image_bytes = os.path.getsize(os.path.join(ICONS_DIR, "%dx%d.png" % (size, size)))
            expected += struct.pack("<BBBBHHIH", size % 256, size % 256, 0, 0, 1, 32, image_bytes, image_id)
        self.assertEqual(self.resource(RT_GROUP_ICON, ICON_GROUP_ID), expected)

    def test_first_image_has_the_default_window_icon_pixels(self):
        if DEFAULT_ICON_PATH is None:
            self.skipTest("no default icon file given")
        with open(DEFAULT_ICON_PATH, "rb") as f:
            default_icon = f.read()
        self.assertEqual(len(default_icon), 16 * 16 * 4, "the default icon file holds 16 x 16 RGBA pixels")
        self.assertEqual(decode_rgba(self.resource(RT_ICON, 1)), default_icon)


class VersionInfo(ExecutableTest):
    def version_root(self):
        data = self.resource(RT_VERSION, 1)
        root = parse_version_node(data, 0)
        self.assertEqual(root[0], "VS_VERSION_INFO")
        self.assertEqual(root[4], len(data), "the block fills the resource")
        return root

    def test_fixed_part(self):
        key, value_type, value, _, _ = self.version_root()
        self.assertEqual((value_type, len(value)), (0, 52), "a binary 52-byte fixed part")
        fields = dict(zip(EXPECTED_FIXED_VERSION, struct.unpack("<13I", value)))
        for name, expected in EXPECTED_FIXED_VERSION.items():
            with self.subTest(field=name):
                self.assertEqual(fields[name], expected, "%s is 0x%08X" % (name, fields[name]))

    def test_string_table_holds_exactly_the_expected_strings_in_order(self):
        children = self.version_root()[3]
        string_infos = [c for c in children if c[0] == "StringFileInfo"]
        self.assertEqual(len(string_infos), 1)
        tables = string_infos[0][3]
        self.assertEqual([t[0] for t in tables], [EXPECTED_STRING_TABLE])
        strings = [(node[0], text_value(node)) for node in tables[0][3]]
        self.assertEqual(strings, EXPECTED_STRINGS)
        self.assertTrue(all(node[3] == [] for node in tables[0][3]), "strings have no children")

    def test_translation_and_nothing_else(self):
        children = self.version_root()[3]
        self.assertEqual(sorted(c[0] for c in children), ["StringFileInfo", "VarFileInfo"])
        var_info = [c for c in children if c[0] == "VarFileInfo"][0]
        self.assertEqual([v[0] for v in var_info[3]], ["Translation"])
        translation = var_info[3][0]
        self.assertEqual(translation[1], 0, "binary value")
        self.assertEqual(translation[2], EXPECTED_TRANSLATION)


class Manifest(ExecutableTest):
    def test_manifest_is_the_resources_file_byte_for_byte(self):
        with open(MANIFEST_FILE, "rb") as f:
            self.assertEqual(self.resource(RT_MANIFEST, 1), f.read())

    def test_manifest_declares_only_the_common_controls_6_dependency(self):
        data = self.resource(RT_MANIFEST, 1)
        self.assertFalse(data.startswith(b"\xef\xbb\xbf"), "no byte-order mark")
        self.assertFalse(data.lstrip().startswith(b"<?xml"), "no XML declaration")
        root = ElementTree.fromstring(data.decode("utf-8"))
        self.assertEqual(root.tag, ASM_V1 + "assembly")
        self.assertEqual(root.attrib, {"manifestVersion": "1.0"})
        self.assertEqual([e.tag for e in root.iter()], [
            ASM_V1 + "assembly", ASM_V1 + "dependency", ASM_V1 + "dependentAssembly",
            ASM_V1 + "assemblyIdentity"], "exactly one chain of elements, nothing else")
        self.assertEqual(root.find(ASM_V1 + "dependency/" + ASM_V1 + "dependentAssembly/"
                                   + ASM_V1 + "assemblyIdentity").attrib, EXPECTED_IDENTITY)
        self.assertTrue(all((e.text or "").strip() == "" for e in root.iter()), "no text content")


class Imports(ExecutableTest):
    def imports(self):
        """{dll name in lower case: set of imported function names}, delay imports included."""
        found = {}
        for attribute in ("DIRECTORY_ENTRY_IMPORT", "DIRECTORY_ENTRY_DELAY_IMPORT"):
            for dll in getattr(self.pe, attribute, []):
                names = found.setdefault(dll.dll.decode("ascii").lower(), set())
                names.update(i.name.decode("ascii") for i in dll.imports if i.name)
        return found

    def test_task_dialog_comes_from_comctl32(self):
        self.assertIn("TaskDialogIndirect", self.imports().get("comctl32.dll", set()))

    def test_nothing_loads_icon_resources(self):
        for dll, names in self.imports().items():
            with self.subTest(dll=dll):
                self.assertEqual(names & FORBIDDEN_IMPORTS, set())


def main(argv):
    global EXE_PATH, ICONS_DIR, DEFAULT_ICON_PATH
    options = [a for a in argv[1:] if a.startswith("-")]
    paths = [a for a in argv[1:] if not a.startswith("-")]
    if len(paths) not in (2, 3):
        sys.stderr.write(__doc__)
        return 2
    EXE_PATH, ICONS_DIR = paths[0], paths[1]
    DEFAULT_ICON_PATH = paths[2] if len(paths) == 3 else None
    program = unittest.main(argv=[argv[0]] + options, exit=False)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
