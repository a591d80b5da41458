#!/usr/bin/python3
"""Checks the manifests of version VERSION in the home in folder HOME, published at PUBLIC_URL:
winget's, Scoop's and the apt source (tools/release/release-manifests writes them), validated
against the schemas in SCHEMAS (winget/, scoop/), and what the schemas cannot say: the same
identifier and version in every file of winget's, its folder and file names, the sums against the
zip and .msi of the version's folder, the .msi's codes and names and its entry in Settings → Apps
in the user's hive, each locale's release notes (tools/release/news) and the address of their
page, the zip's program at its root, every address https and under PUBLIC_URL, the
installers' in the version's folder, Scoop's checkver and autoupdate. Each fault is printed,
naming the file and what it found, and then the check fails. With --addresses FILE, it writes
there every address that the manifests name. --scoop FILE checks that Scoop manifest instead of
the home's (an earlier version's, kept from its release). Against the home served at PUBLIC_URL
(trusting the certificate --certificate PEM):
--autoupdate-from FILE  applies the autoupdate of the Scoop manifest FILE (an earlier version's)
                        to VERSION as Scoop does (its lib/autoupdate.ps1): the variables put into
                        the url, the hash found in the hash file by the file's name; the result
                        must be the Scoop manifest checked, value for value
--checkver              Scoop's checkver must find VERSION on the page it names, the first match
                        of its regex, as Scoop's checkver takes it
    CheckManifests.py HOME PUBLIC_URL VERSION SCHEMAS [--addresses FILE] [--scoop FILE]
        [--certificate PEM] [--autoupdate-from FILE] [--checkver]
"""
import argparse
import hashlib
import json
import re
import ssl
import subprocess
import sys
import urllib.parse
import urllib.request
import zipfile
from pathlib import Path

import jsonschema
import yaml

MANIFEST_VERSION = "1.12.0"
NEWS = Path(__file__).resolve().parents[2] / "tools" / "release" / "news"
SHORTCUT_NAME = "Простое или нет число"
faults = []


def fault(file, what):
    faults.append(f"{file}: {what}")


def sha256(path):
    return hashlib.sha256(path.read_bytes()).hexdigest()


def msi_table(msi, table):
    """The rows of a table of the .msi, as lists of its columns."""
    text = subprocess.run(["msiinfo", "export", str(msi), table], check=True,
                          capture_output=True, text=True).stdout
    return [line.rstrip("\r").split("\t") for line in text.splitlines()[3:]]


def msi_properties(msi):
    return {row[0]: row[1] for row in msi_table(msi, "Property") if len(row) == 2}


def check_apps_entry(msi, properties):
    """winget takes the scope from the hive of the entry that Settings → Apps lists. Windows
    Installer writes its own into the machine's even for a package for the user alone: the
    package marks that one a system component, which neither lists, and writes its own into the
    user's, with the names and the version that the manifest gives."""
    if properties.get("ALLUSERS"):
        fault(msi.name, f"sets ALLUSERS {properties['ALLUSERS']}: not for the user alone")
    if properties.get("ARPSYSTEMCOMPONENT") != "1":
        fault(msi.name, "does not mark Windows Installer's entry in the machine's hive as a "
                        "system component (ARPSYSTEMCOMPONENT)")
    key = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\[ProductCode]"
    # The Registry table's columns: Registry, Root (1: HKEY_CURRENT_USER), Key, Name, Value.
    entry = {row[3]: row[4] for row in msi_table(msi, "Registry")
             if len(row) > 4 and row[1] == "1" and row[2] == key}
    expected = {"DisplayName": "[ProductName]", "DisplayVersion": "[ProductVersion]",
                "Publisher": "[Manufacturer]"}
    found = {name: entry.get(name) for name in expected}
    if found != expected:
        fault(msi.name, f"its entry in the user's hive, HKCU\\{key}, holds {found}, not "
                        f"{expected}")


def addresses(value):
    """Every string in the parsed manifest that is an address, but autoupdate's templates."""
    if isinstance(value, dict):
        for item in value.values():
            yield from addresses(item)
    elif isinstance(value, list):
        for item in value:
            yield from addresses(item)
    elif isinstance(value, str) and re.match(r"^[a-z]+://", value, re.I) and "$" not in value:
        yield value


def validate(schema_file, manifest, name):
    schema = json.loads(schema_file.read_text())
    for error in jsonschema.Draft7Validator(schema).iter_errors(manifest):
        where = "/".join(str(part) for part in error.absolute_path) or "the manifest"
        fault(name, f"{schema_file.name} refuses {where}: {error.message}")


def check_winget(release, url, version, schemas, zip_path, msi_path, properties):
    """Returns the manifests read, by the name of their file."""
    folders = sorted({path.parent for path in (release / "winget").rglob("*.yaml")
                      if path.parent.name == version})
    if not folders:
        fault("winget/", f"no manifest of {version}")
        return {}
    folder = folders[0]
    if len(folders) > 1:
        fault("winget/", f"manifests of {version} in more than one folder: "
                         f"{sorted(map(str, folders))}")
    relative = folder.relative_to(release)
    manifests = {}
    for path in sorted(folder.glob("*.yaml")):
        name = str(path.relative_to(release))
        text = path.read_text(encoding="utf-8")
        # winget reads every scalar as a string: a version such as 1.10, a date, stay as written.
        manifest = yaml.load(text, Loader=yaml.BaseLoader)
        if not isinstance(manifest, dict):
            fault(name, "not a mapping")
            continue
        manifests[path.name] = manifest
        kind = manifest.get("ManifestType", "")
        schema = schemas / "winget" / f"manifest.{kind}.{MANIFEST_VERSION}.json"
        header = ("# yaml-language-server: $schema=https://aka.ms/winget-manifest."
                  f"{kind}.{MANIFEST_VERSION}.schema.json")
        if text.splitlines()[0] != header:
            fault(name, f"begins '{text.splitlines()[0]}', not '{header}'")
        if manifest.get("ManifestVersion") != MANIFEST_VERSION:
            fault(name, f"ManifestVersion {manifest.get('ManifestVersion')}, not "
                        f"{MANIFEST_VERSION}")
        if schema.is_file():
            validate(schema, manifest, name)
        else:
            fault(name, f"ManifestType '{kind}' has no schema {schema.name}")
        for field, expected in (("PackageVersion", version),):
            if manifest.get(field) != expected:
                fault(name, f"{field} {manifest.get(field)}, not {expected}")

    identifiers = {manifest.get("PackageIdentifier") for manifest in manifests.values()}
    if len(identifiers) != 1:
        fault(str(relative), f"PackageIdentifier differs between the files: {identifiers}")
    identifier = sorted(map(str, identifiers))[0]
    publisher, _, package = identifier.partition(".")
    expected_folder = Path("winget/manifests", publisher[:1].lower(), publisher, package, version)
    if relative != expected_folder:
        fault(str(relative), f"not in {expected_folder}, as {identifier} {version} is")
    default_locale = manifests.get(f"{identifier}.yaml", {}).get("DefaultLocale")
    expected_files = {f"{identifier}.yaml": "version",
                      f"{identifier}.installer.yaml": "installer",
                      f"{identifier}.locale.{default_locale}.yaml": "defaultLocale",
                      f"{identifier}.locale.ru-RU.yaml": "locale"}
    for file, kind in expected_files.items():
        if file not in manifests:
            fault(str(relative), f"no {file}")
        elif manifests[file].get("ManifestType") != kind:
            fault(file, f"ManifestType {manifests[file].get('ManifestType')}, not {kind}")
    for file in sorted(set(manifests) - set(expected_files)):
        fault(str(relative / file), "not a file of the manifest")
    for file, manifest in manifests.items():
        locale = re.match(rf"^{re.escape(identifier)}\.locale\.(.*)\.yaml$", file)
        if locale and manifest.get("PackageLocale") != locale.group(1):
            fault(file, f"PackageLocale {manifest.get('PackageLocale')}, not {locale.group(1)}")

    installer = manifests.get(f"{identifier}.installer.yaml", {})
    by_type = {entry.get("InstallerType"): entry for entry in installer.get("Installers", [])}
    msi = by_type.get("msi", {})
    portable = by_type.get("zip", {})
    checks = [
        ("the .msi's Architecture", msi.get("Architecture"), "x86"),
        ("the .msi's Scope", msi.get("Scope"), "user"),
        ("the .msi's InstallerUrl", msi.get("InstallerUrl"), f"{url}{version}/{msi_path.name}"),
        ("the .msi's InstallerSha256", str(msi.get("InstallerSha256")).lower(),
         sha256(msi_path)),
        ("the .msi's ProductCode", msi.get("ProductCode", installer.get("ProductCode")),
         properties.get("ProductCode")),
        ("UpgradeBehavior", msi.get("UpgradeBehavior", installer.get("UpgradeBehavior")),
         "install"),
        ("the zip's Architecture", portable.get("Architecture"), "x86"),
        ("the zip's NestedInstallerType", portable.get("NestedInstallerType"), "portable"),
        ("the zip's InstallerUrl", portable.get("InstallerUrl"),
         f"{url}{version}/{zip_path.name}"),
        ("the zip's InstallerSha256", str(portable.get("InstallerSha256")).lower(),
         sha256(zip_path)),
    ]
    entries = msi.get("AppsAndFeaturesEntries") or [{}]
    for field, msi_property in (("DisplayName", "ProductName"), ("Publisher", "Manufacturer"),
                                ("DisplayVersion", "ProductVersion"),
                                ("UpgradeCode", "UpgradeCode")):
        checks.append((f"AppsAndFeaturesEntries' {field}", entries[0].get(field),
                       properties.get(msi_property)))
    # winget upgrades in a loop a package whose Apps entry shows another version than its own.
    checks.append(("AppsAndFeaturesEntries' DisplayVersion", entries[0].get("DisplayVersion"),
                   version))
    if not msi.get("InstallModes", installer.get("InstallModes")):
        fault(f"{identifier}.installer.yaml", "no InstallModes")
    nested = [entry.get("RelativeFilePath") for entry in portable.get("NestedInstallerFiles", [])]
    checks.append(("the zip's NestedInstallerFiles", nested, ["primecheck.exe"]))
    for what, found, expected in checks:
        if found != expected:
            fault(f"{identifier}.installer.yaml", f"{what} is {found}, not {expected}")

    for file, manifest in manifests.items():
        if manifest.get("ManifestType") not in ("defaultLocale", "locale"):
            continue
        if manifest.get("Publisher") != properties.get("Manufacturer"):
            fault(file, f"Publisher {manifest.get('Publisher')}, not the .msi's "
                        f"{properties.get('Manufacturer')}")
        if manifest.get("License") != "MIT":
            fault(file, f"License {manifest.get('License')}, not MIT")
        if not manifest.get("Tags"):
            fault(file, "no Tags")
        russian = re.search("[а-яё]", str(manifest.get("ShortDescription")), re.I)
        if (manifest.get("PackageLocale") == "ru-RU") != bool(russian):
            fault(file, f"ShortDescription '{manifest.get('ShortDescription')}' is in another "
                        "language than the locale's")
        # The release's notes in the locale's language, and the address of the page in it.
        language = str(manifest.get("PackageLocale")).split("-")[0]
        notes = subprocess.run([NEWS, "notes", version, language, "text"], check=True,
                               capture_output=True, text=True).stdout.rstrip("\n")
        if manifest.get("ReleaseNotes") != notes:
            fault(file, f"ReleaseNotes are not {version}'s notes in {language} "
                        "(tools/release/news)")
        page = f"{url}#{version}" if language == "ru" else f"{url}{language}/#{version}"
        if manifest.get("ReleaseNotesUrl") != page:
            fault(file, f"ReleaseNotesUrl {manifest.get('ReleaseNotesUrl')}, not {page}")
    return manifests


def check_scoop(scoop, url, version, schemas, zip_path):
    name = "scoop/primecheck.json"
    try:
        manifest = json.loads(scoop.read_text(encoding="utf-8"))
    except (OSError, ValueError) as error:
        fault(name, f"cannot be read: {error}")
        return {}
    validate(schemas / "scoop" / "schema.json", manifest, name)
    persist = manifest.get("persist")
    checkver = manifest.get("checkver") if isinstance(manifest.get("checkver"), dict) else {}
    autoupdate = manifest.get("autoupdate", {})
    checks = [
        ("version", manifest.get("version"), version),
        ("homepage", manifest.get("homepage"), url),
        ("license", manifest.get("license"), "MIT"),
        ("url", manifest.get("url"), f"{url}{version}/{zip_path.name}"),
        ("hash", str(manifest.get("hash")).lower().removeprefix("sha256:"), sha256(zip_path)),
        ("shortcuts", manifest.get("shortcuts"), [["primecheck.exe", SHORTCUT_NAME]]),
        ("persist", "in.txt" in (persist if isinstance(persist, list) else [persist]), True),
        ("checkver's url", checkver.get("url"), url),
        ("autoupdate's url", autoupdate.get("url"),
         f"{url}$version/primecheck-$version-win32.zip"),
        ("autoupdate's hash", autoupdate.get("hash"), {"url": "$baseurl/SHA256SUMS"}),
    ]
    for what, found, expected in checks:
        if found != expected:
            fault(name, f"{what} is {found}, not {expected}")
    if not manifest.get("description"):
        fault(name, "no description")
    return manifest


def fetcher(certificate):
    """A function that fetches an https address as text, trusting the certificate."""
    context = ssl.create_default_context(cafile=certificate)

    def fetch(address):
        with urllib.request.urlopen(address, context=context, timeout=60) as answer:
            return answer.read().decode("utf-8")
    return fetch


def substitute(text, variables):
    # Longest first, so that no variable is taken for the beginning of a longer one.
    for name in sorted(variables, key=len, reverse=True):
        text = text.replace(name, variables[name])
    return text


def scoop_autoupdate(manifest, version, fetch):
    """The manifest that Scoop's autoupdate makes of MANIFEST for VERSION (lib/autoupdate.ps1:
    Get-VersionSubstitution, Update-ManifestProperty, get_hash_for_app, find_hash_in_textfile):
    the properties that autoupdate names, the url's hash with them, and the version."""
    head = version.split("-")[0].split(".")
    variables = {
        "$version": version, "$dotVersion": re.sub(r"[._-]", ".", version),
        "$underscoreVersion": re.sub(r"[._-]", "_", version),
        "$dashVersion": re.sub(r"[._-]", "-", version),
        "$cleanVersion": re.sub(r"[._-]", "", version),
        "$majorVersion": head[0], "$minorVersion": (head[1:2] or [""])[0],
        "$patchVersion": (head[2:3] or [""])[0], "$buildVersion": (head[3:4] or [""])[0],
        "$preReleaseVersion": version.split("-")[-1],
    }
    updated = json.loads(json.dumps(manifest))
    rules = manifest["autoupdate"]
    for name, rule in rules.items():
        if name not in ("hash", "architecture") and name in updated:
            updated[name] = substitute(rule, variables)
    address = updated["url"]
    basename = urllib.parse.unquote(urllib.parse.urlsplit(address).path.rsplit("/", 1)[1])
    hash_variables = dict(variables, **{
        "$url": address, "$baseurl": address.rsplit("/", 1)[0].rstrip("/"),
        "$basename": basename, "$urlNoExt": address.rsplit(".", 1)[0],
        "$basenameNoExt": basename.rsplit(".", 1)[0]})
    text = fetch(substitute(rules["hash"]["url"], hash_variables))
    # With no regex given, the whole file as one hash; then the hash beside the file's name.
    found = re.search(r"^\s*([a-fA-F0-9]+)\s*$", text, re.I)
    digest = found.group(1) if found else None
    if not digest:
        name = re.escape(basename)
        found = re.search(rf"([a-fA-F0-9]{{32,128}})[\x20\t]+.*{name}(?:\s|$)|"
                          rf"{name}[\x20\t]+.*?([a-fA-F0-9]{{32,128}})", text, re.I)
        digest = found.group(1) if found else None
    updated["hash"] = digest.lower() if digest and len(digest) == 64 else None
    updated["version"] = version
    return updated


def check_scoop_updates(manifest, arguments, fetch):
    name = "scoop/primecheck.json"
    try:
        check_scoop_fetched(manifest, arguments, fetch)
    except (OSError, ValueError) as error:
        fault(name, f"Scoop's updates cannot fetch what they need: {error}")


def check_scoop_fetched(manifest, arguments, fetch):
    name = "scoop/primecheck.json"
    if arguments.autoupdate_from:
        earlier = json.loads(arguments.autoupdate_from.read_text(encoding="utf-8"))
        made = scoop_autoupdate(earlier, arguments.version, fetch)
        if made != manifest:
            differ = sorted(key for key in set(made) | set(manifest)
                            if made.get(key) != manifest.get(key))
            fault(name, f"the autoupdate of {earlier.get('version')}, applied to "
                        f"{arguments.version}, gives another manifest: "
                        + ", ".join(f"{key} {made.get(key)!r}, not {manifest.get(key)!r}"
                                    for key in differ))
    if arguments.checkver:
        checkver = manifest.get("checkver", {})
        page = fetch(checkver.get("url", ""))
        found = re.search(checkver.get("regex", "(?!)"), page)
        if not found or found.group(1) != arguments.version:
            fault(name, f"checkver finds {found.group(1) if found else 'nothing'} on "
                        f"{checkver.get('url')}, not {arguments.version}")


def check_sources(release, url, codename):
    name = "primecheck.sources"
    try:
        lines = (release / name).read_text(encoding="utf-8").splitlines()
    except OSError as error:
        fault(name, f"cannot be read: {error}")
        return []
    fields = dict(line.split(": ", 1) for line in lines if line and not line.startswith("#"))
    expected = {"Types": "deb", "URIs": url + "debian", "Suites": codename,
                "Components": "main",
                "Signed-By": "/etc/apt/keyrings/primecheck-archive-keyring.pgp"}
    if fields != expected:
        fault(name, f"holds {fields}, not {expected}")
    return [fields.get("URIs", "")]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("release", type=Path)
    parser.add_argument("url")
    parser.add_argument("version")
    parser.add_argument("schemas", type=Path)
    parser.add_argument("--codename", default="bookworm")
    parser.add_argument("--addresses", type=Path)
    parser.add_argument("--scoop", type=Path)
    parser.add_argument("--certificate")
    parser.add_argument("--autoupdate-from", type=Path)
    parser.add_argument("--checkver", action="store_true")
    arguments = parser.parse_args()
    release, url, version = arguments.release, arguments.url, arguments.version
    zip_path = release / version / f"primecheck-{version}-win32.zip"
    msi_path = release / version / f"primecheck-{version}-win32.msi"
    properties = msi_properties(msi_path)
    check_apps_entry(msi_path, properties)
    with zipfile.ZipFile(zip_path) as archive:
        for file in ("primecheck.exe", "in.txt"):
            if file not in archive.namelist():
                fault(zip_path.name, f"no {file} at its root")

    named = {}
    for file, manifest in check_winget(release, url, version, arguments.schemas, zip_path,
                                       msi_path, properties).items():
        named[file] = list(addresses(manifest))
    scoop = check_scoop(arguments.scoop or release / "scoop" / "primecheck.json", url, version,
                        arguments.schemas, zip_path)
    named["scoop/primecheck.json"] = list(addresses(scoop))
    if arguments.autoupdate_from or arguments.checkver:
        check_scoop_updates(scoop, arguments, fetcher(arguments.certificate))
    named["primecheck.sources"] = check_sources(release, url, arguments.codename)
    for file, found in named.items():
        for address in found:
            if not address.startswith("https://"):
                fault(file, f"address {address} is not https")
            elif not address.startswith(url):
                fault(file, f"address {address} is not under {url}")
    if arguments.addresses:
        every = sorted({address for found in named.values() for address in found})
        arguments.addresses.write_text("".join(f"{address}\n" for address in every))

    for line in faults:
        print(f"manifests: {line}")
    if faults:
        return 1
    print(f"manifests: winget's, Scoop's and primecheck.sources are valid, and name the release's "
          f"files at {url} ({sum(map(len, named.values()))} addresses)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
