#!/usr/bin/python3
"""Checks a Windows program built from the tree SOURCE for what Windows' own checks of a binary ask
of it, without running it: ASLR, with relocations; DEP; for x86-64, high-entropy ASLR; no section
both writable and executable; the stack protector, its handler linked in from libssp rather than
imported; and a version resource that names the program, its company, copyright and VERSION as the
tree does (LICENSE, and the Start-menu shortcut and manufacturer of the Windows Installer package).
Prints each property that is missing or wrong, as EXECUTABLE: PROPERTY: WHAT IS WRONG, and fails
when there is one.
    CheckHardenedExecutable.py EXECUTABLE VERSION SOURCE
"""

import re
import struct
import sys
import xml.etree.ElementTree as ElementTree
from pathlib import Path

import pefile

# libssp's __stack_chk_fail hands this text to its report: where it is, the handler is.
STACK_SMASHING = b"*** stack smashing detected ***"
# A handler's code takes its text within this many bytes of its start.
HANDLER_SIZE = 32
WIX = "{http://schemas.microsoft.com/wix/2006/wi}"


def expected_texts(source, version):
    """The version resource's texts, as the tree has them elsewhere."""
    copyright_line = next(
        line for line in (source / "LICENSE").read_text(encoding="utf-8").splitlines()
        if line.startswith("Copyright "))
    holder = re.sub(r"^Copyright \(c\) [-0-9, ]+ ", "", copyright_line)
    wxs = ElementTree.parse(source / "ui" / "primecheck.wxs").getroot()
    # Settings → Apps shows the package's manufacturer as the publisher: the program's company.
    manufacturers = {element.get("Manufacturer") for element in wxs.iter()
                     if element.get("Manufacturer")}
    if manufacturers != {holder}:
        sys.exit(f"the package's manufacturer {sorted(manufacturers)} is not LICENSE's {holder!r}")
    shortcut = next(element for element in wxs.iter(WIX + "Shortcut")
                    if element.get("Directory") == "ProgramMenuFolder")
    return {
        "CompanyName": holder,
        "FileDescription": shortcut.get("Name"),
        "LegalCopyright": copyright_line,
        "ProductName": "primecheck",
        "FileVersion": version,
        "ProductVersion": version,
    }


def version_strings(pe):
    """The version resource's strings, by name."""
    strings = {}
    for info in getattr(pe, "FileInfo", []):
        for entry in info:
            for table in getattr(entry, "StringTable", []):
                for key, value in table.entries.items():
                    strings[key.decode("utf-8")] = value.decode("utf-8")
    return strings


def stack_protector_calls(pe):
    """How many places of the code call libssp's __stack_chk_fail; None where it is not in."""
    image = pe.get_memory_mapped_image()
    message = image.find(STACK_SMASHING)
    if message < 0:
        return None
    wide = pe.OPTIONAL_HEADER.Magic == pefile.OPTIONAL_HEADER_MAGIC_PE_PLUS
    base = pe.OPTIONAL_HEADER.ImageBase
    texts = [section for section in pe.sections
             if section.Characteristics & pefile.SECTION_CHARACTERISTICS["IMAGE_SCN_MEM_EXECUTE"]]
    # Where the code takes the text's address: on x86-64 relative to the next instruction, on
    # i386 as the address itself.
    references = []
    for section in texts:
        start = section.VirtualAddress
        code = image[start:start + section.Misc_VirtualSize]
        if wide:
            references += [start + at for at in range(len(code) - 3)
                           if start + at + 4 + struct.unpack_from("<i", code, at)[0] == message]
        else:
            needle = struct.pack("<I", base + message)
            at = code.find(needle)
            while at >= 0:
                references.append(start + at)
                at = code.find(needle, at + 1)
    # The calls (call rel32) to a handler that starts just before such a reference.
    calls = {}
    for section in texts:
        start = section.VirtualAddress
        code = image[start:start + section.Misc_VirtualSize]
        at = code.find(b"\xe8")
        while 0 <= at < len(code) - 4:
            target = start + at + 5 + struct.unpack_from("<i", code, at + 1)[0]
            if any(0 <= reference - target < HANDLER_SIZE for reference in references):
                calls[target] = calls.get(target, 0) + 1
            at = code.find(b"\xe8", at + 1)
    return max(calls.values(), default=0)


def problems(pe, expected, calls):
    """Each property missing or wrong, as (property, what is wrong), CALLS being how many places
    call the stack protector's handler."""
    found = []
    header = pe.OPTIONAL_HEADER
    characteristics = header.DllCharacteristics
    flags = pefile.DLL_CHARACTERISTICS
    relocations = header.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_BASERELOC"]]
    if not characteristics & flags["IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE"]:
        found.append(("ASLR", "not marked for a random base (DYNAMIC_BASE)"))
    if (pe.FILE_HEADER.Characteristics & pefile.IMAGE_CHARACTERISTICS["IMAGE_FILE_RELOCS_STRIPPED"]
            or relocations.Size == 0):
        found.append(("ASLR", "no relocations, so Windows cannot move it"))
    if not characteristics & flags["IMAGE_DLLCHARACTERISTICS_NX_COMPAT"]:
        found.append(("DEP", "not marked compatible with DEP (NX_COMPAT)"))
    if (header.Magic == pefile.OPTIONAL_HEADER_MAGIC_PE_PLUS
            and not characteristics & flags["IMAGE_DLLCHARACTERISTICS_HIGH_ENTROPY_VA"]):
        found.append(("high-entropy ASLR", "a 64-bit program without HIGH_ENTROPY_VA"))
    write = pefile.SECTION_CHARACTERISTICS["IMAGE_SCN_MEM_WRITE"]
    execute = pefile.SECTION_CHARACTERISTICS["IMAGE_SCN_MEM_EXECUTE"]
    for section in pe.sections:
        if section.Characteristics & write and section.Characteristics & execute:
            name = section.Name.rstrip(b"\0").decode("ascii", "replace")
            found.append(("no writable code", f"section {name} is writable and executable"))
    imports = [entry.dll.decode("ascii").lower()
               for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])]
    for dll in imports:
        if dll.startswith("libssp"):
            found.append(("stack protector", f"libssp not linked in: imports {dll}"))
    if calls is None:
        found.append(("stack protector", "libssp's handler __stack_chk_fail is not in the program"))
    elif calls < 2:
        # __stack_chk_fail_local, libssp's own, calls it once.
        found.append(("stack protector", f"__stack_chk_fail is called from {calls} place(s) only"))
    strings = version_strings(pe)
    if not strings:
        found.append(("version resource", "none"))
        return found
    for name, value in expected.items():
        if name not in strings:
            found.append(("version resource", f"no {name}"))
        elif strings[name] != value:
            found.append(("version resource", f"{name} is {strings[name]!r}, not {value!r}"))
    fixed = getattr(pe, "VS_FIXEDFILEINFO", [])
    numbers = tuple(int(part) for part in expected["FileVersion"].split(".")) + (0,)
    for name in ("FileVersion", "ProductVersion"):
        if not fixed:
            break
        high, low = getattr(fixed[0], name + "MS"), getattr(fixed[0], name + "LS")
        given = (high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF)
        if given != numbers:
            found.append(("version resource", f"the numbers of {name} are {given}, not {numbers}"))
    return found


def main():
    executable, version, source = sys.argv[1], sys.argv[2], Path(sys.argv[3])
    expected = expected_texts(source, version)
    pe = pefile.PE(executable)
    calls = stack_protector_calls(pe)
    found = problems(pe, expected, calls)
    for what, wrong in found:
        print(f"{executable}: {what}: {wrong}", file=sys.stderr)
    if found:
        return 1
    width = "64" if pe.OPTIONAL_HEADER.Magic == pefile.OPTIONAL_HEADER_MAGIC_PE_PLUS else "32"
    print(f"{executable}: {width}-bit, ASLR with relocations, DEP, no writable code, stack "
          f"protector in {calls} places, version resource "
          f"«{expected['FileDescription']}» {version}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
