"""Writes the winget manifest of a Windows build (schema 1.10.0, in three files: version,
installer, default locale) for its setup and its zip, as published under TANDREL_DOWNLOAD_URL.

    python3 scripts/windows/winget-manifest.py BUILD SETUP ZIP OUTDIR

BUILD is the build folder (its tandrel-settings.txt gives the names, the version and the
addresses); SETUP and ZIP the files whose SHA-256 the manifest names. scripts/windows/package.sh
runs it once setup is written (and signed); scripts/windows/check-winget.py checks the result.
Prints the files it wrote."""

import hashlib
import json
import os
import re
import sys
import xml.etree.ElementTree as ET

SCHEMA = "1.10.0"
# The install folder's uninstall key is named after the product (res/windows/installer.nsi).
# Setup's exit codes (docs/PACKAGING.md) as winget tells its user of them; 2 (stopped while at
# work) and 4 (no administrator rights) have no response of their own.
RETURN_CODES = [(1, "cancelledByUser"), (3, "packageInUse"), (5, "systemNotSupported"),
                (6, "invalidParameter"), (7, "downgrade")]


def settings(build):
    with open(os.path.join(build, "tandrel-settings.txt"), encoding="utf-8") as f:
        return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line
                    and not line.startswith("#"))


def sha256(path):
    digest = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            digest.update(block)
    return digest.hexdigest().upper()


def zh_cn_texts(source_dir):
    """The Chinese summary and description of the AppStream metainfo, which software centres
    show: the same words for winget."""
    root = ET.parse(os.path.join(source_dir, "res", "tandrel.metainfo.xml.in")).getroot()
    lang = "{http://www.w3.org/XML/1998/namespace}lang"
    summary = [e.text.strip() for e in root.findall("summary") if e.get(lang) == "zh-CN"]
    paragraphs = [" ".join(e.text.split()) for e in root.findall("description/p")
                  if e.get(lang) == "zh-CN"]
    return summary[0], "\n".join(paragraphs)


def identifier_part(name):
    """A name as one part of a package identifier: no blanks, dots or path characters."""
    return re.sub(r'[\s.\\/:*?"<>|\x01-\x1f]', "", name)[:32]


def scalar(value):
    # Every string quoted (JSON's quoting is YAML's): an all-digit hash or a version like 1.10
    # would otherwise read back as a number.
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, int):
        return str(value)
    return json.dumps(value, ensure_ascii=False)


def emit(value, indent=0):
    """The YAML of value (a dict, list or scalar), block style."""
    pad = " " * indent
    lines = []
    if isinstance(value, dict):
        for key, item in value.items():
            if isinstance(item, (dict, list)):
                lines.append(f"{pad}{key}:")
                lines += emit(item, indent + 2)
            else:
                lines.append(f"{pad}{key}: {scalar(item)}")
    else:
        for item in value:
            if isinstance(item, dict):
                inner = emit(item, indent + 2)
                lines.append(f"{pad}- {inner[0].lstrip()}")
                lines += inner[1:]
            else:
                lines.append(f"{pad}- {scalar(item)}")
    return lines


def main():
    build, setup, zip_file, outdir = sys.argv[1:5]
    s = settings(build)
    source_dir = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    product, release = s["TANDREL_PRODUCT_NAME"], s["TANDREL_RELEASE"]
    package = f"{identifier_part(s['TANDREL_MAKER_NAME'])}.{identifier_part(product)}"
    download = s["TANDREL_DOWNLOAD_URL"]
    summary, description = zh_cn_texts(source_dir)
    common = {"PackageIdentifier": package, "PackageVersion": release}

    version = {**common, "DefaultLocale": "zh-CN", "ManifestType": "version",
               "ManifestVersion": SCHEMA}
    installer = {
        **common,
        "MinimumOSVersion": "10.0.17763.0",
        "ReleaseDate": s["TANDREL_RELEASE_DATE"],
        "Installers": [
            {
                "Architecture": "x64",
                "InstallerType": "nullsoft",
                "Scope": "machine",
                "InstallerUrl": f"{download}/{os.path.basename(setup)}",
                "InstallerSha256": sha256(setup),
                "InstallModes": ["interactive", "silent", "silentWithProgress"],
                "InstallerSwitches": {"Silent": "/S", "SilentWithProgress": "/S",
                                      "InstallLocation": "/D=<INSTALLPATH>"},
                "ElevationRequirement": "elevatesSelf",
                # Setup removes the installed copy itself, with that copy's uninstaller.
                "UpgradeBehavior": "install",
                "ProductCode": product,
                "ExpectedReturnCodes": [{"InstallerReturnCode": code, "ReturnResponse": response}
                                        for code, response in RETURN_CODES],
                "AppsAndFeaturesEntries": [{"DisplayName": product,
                                            "Publisher": s["TANDREL_DEVELOPER_NAME"],
                                            "DisplayVersion": release, "ProductCode": product}],
            },
            {
                # The zip, unpacked where winget keeps portable programs: the tool as
                # tandrel-lookup, the window as tandrel. They load the DLLs beside them, so
                # winget puts their folder on PATH rather than linking to them.
                "Architecture": "x64",
                "InstallerType": "zip",
                "NestedInstallerType": "portable",
                "NestedInstallerFiles": [
                    {"RelativeFilePath": f"{product}\\tandrel-lookup.exe",
                     "PortableCommandAlias": "tandrel-lookup"},
                    {"RelativeFilePath": f"{product}\\tandrel.exe",
                     "PortableCommandAlias": "tandrel"},
                ],
                "ArchiveBinariesDependOnPath": True,
                "Scope": "user",
                "InstallerUrl": f"{download}/{os.path.basename(zip_file)}",
                "InstallerSha256": sha256(zip_file),
            },
        ],
        "ManifestType": "installer",
        "ManifestVersion": SCHEMA,
    }
    locale = {
        **common,
        "PackageLocale": "zh-CN",
        "Publisher": s["TANDREL_DEVELOPER_NAME"],
        "PublisherUrl": s["TANDREL_MAKER_SITE"],
        "Author": s["TANDREL_MAKER_NAME"],
        "PackageName": product,
        "PackageUrl": s["TANDREL_MAKER_SITE"],
        "License": "MIT",
        "Copyright": s["TANDREL_COPYRIGHT"],
        "ShortDescription": summary,
        "Description": description,
        "Moniker": s["TANDREL_PACKAGE_NAME"],
        "Tags": ["热量", "卡路里", "食物", "calories", "food"],
        "ManifestType": "defaultLocale",
        "ManifestVersion": SCHEMA,
    }
    os.makedirs(outdir, exist_ok=True)
    for suffix, kind, manifest in ((".yaml", "version", version),
                                   (".installer.yaml", "installer", installer),
                                   (".locale.zh-CN.yaml", "defaultLocale", locale)):
        path = os.path.join(outdir, package + suffix)
        schema = f"https://aka.ms/winget-manifest.{kind.lower()}.{SCHEMA}.schema.json"
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(f"# yaml-language-server: $schema={schema}\n")
            f.write("\n".join(emit(manifest)) + "\n")
        print(path)


if __name__ == "__main__":
    main()
