"""Checks the winget manifest that scripts/windows/package.sh wrote, offline: each file against
the required fields, types, enumerations, patterns and lengths of winget's published schema
1.10.0 (manifest.version, manifest.installer and manifest.defaultLocale, for the fields they
define; a field they do not define is refused too, as a misspelt one would be ignored), and the
installers' SHA-256 and addresses against the setup and the zip themselves.

    python3 scripts/windows/check-winget.py BUILD

BUILD is the Windows build folder; the manifest is in BUILD/dist/winget/. Needs python3-yaml."""

import hashlib
import os
import re
import sys

import yaml

VERSION = r"^(0|[1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])"
MANIFEST_VERSION = VERSION + r"(\.(0|[1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])){2}$"
OS_VERSION = VERSION + r"(\.(0|[1-9][0-9]{0,3}|[1-5][0-9]{4}|6[0-4][0-9]{3}|65[0-4][0-9]{2}|655[0-2][0-9]|6553[0-5])){0,3}$"
IDENTIFIER = r'^[^.\s\\/:*?"<>|\x01-\x1f]{1,32}(\.[^.\s\\/:*?"<>|\x01-\x1f]{1,32}){1,7}$'
PACKAGE_VERSION = r'^[^\\/:*?"<>|\x01-\x1f]+$'
LOCALE = r"^([a-zA-Z]{2,3}|[iI]-[a-zA-Z]+|[xX]-[a-zA-Z]{1,8})(-[a-zA-Z]{1,8})*$"
URL = r"^([Hh][Tt][Tt][Pp][Ss]?)://.+$"
SHA256 = r"^[A-Fa-f0-9]{64}$"


def string(pattern=None, min_length=0, max_length=None, enum=None, const=None, nullable=False):
    return {"type": "string", "pattern": pattern, "min": min_length, "max": max_length,
            "enum": enum, "const": const, "nullable": nullable}


def array(items, max_items=None, unique=False, min_items=0):
    return {"type": "array", "items": items, "max": max_items, "unique": unique,
            "min": min_items, "nullable": True}


def obj(properties, required=()):
    return {"type": "object", "properties": properties, "required": list(required)}


URL_FIELD = string(URL, max_length=2048, nullable=True)
TAG = string(min_length=1, max_length=40, nullable=True)
RETURN_CODE = {"type": "integer", "not": [0], "min": -2147483648, "max": 4294967295}
PRODUCT_CODE = string(min_length=1, max_length=255, nullable=True)
INSTALLER_TYPES = ["msix", "msi", "appx", "exe", "zip", "inno", "nullsoft", "wix", "burn", "pwa",
                   "portable", "advancedInstaller"]
RESPONSES = ["packageInUse", "packageInUseByApplication", "installInProgress", "fileInUse",
             "missingDependency", "diskFull", "insufficientMemory", "invalidParameter",
             "noNetwork", "contactSupport", "rebootRequiredToFinish", "rebootRequiredForInstall",
             "rebootInitiated", "cancelledByUser", "alreadyInstalled", "downgrade",
             "blockedByPolicy", "systemNotSupported", "custom"]
# The fields of an installer that may also stand at the installer manifest's top.
INSTALLER_FIELDS = {
    "InstallerLocale": string(LOCALE, max_length=20, nullable=True),
    "MinimumOSVersion": string(OS_VERSION, nullable=True),
    "InstallerType": string(enum=INSTALLER_TYPES, nullable=True),
    "NestedInstallerType": string(enum=[t for t in INSTALLER_TYPES if t not in ("zip", "pwa")],
                                  nullable=True),
    "NestedInstallerFiles": array(obj({"RelativeFilePath": string(min_length=1, max_length=512),
                                       "PortableCommandAlias": string(min_length=1, max_length=40,
                                                                      nullable=True)},
                                      ["RelativeFilePath"]), max_items=1024),
    "Scope": string(enum=["user", "machine"], nullable=True),
    "InstallModes": array(string(enum=["interactive", "silent", "silentWithProgress"]),
                          max_items=3, unique=True),
    "InstallerSwitches": obj({k: string(min_length=1, max_length=2048 if k == "Custom" else 512,
                                        nullable=True)
                              for k in ("Silent", "SilentWithProgress", "Interactive",
                                        "InstallLocation", "Log", "Upgrade", "Custom", "Repair")}),
    "InstallerSuccessCodes": array(RETURN_CODE, max_items=16, unique=True),
    "ExpectedReturnCodes": array(obj({"InstallerReturnCode": RETURN_CODE,
                                      "ReturnResponse": string(enum=RESPONSES),
                                      "ReturnResponseUrl": URL_FIELD},
                                     ["InstallerReturnCode", "ReturnResponse"]), max_items=128),
    "UpgradeBehavior": string(enum=["install", "uninstallPrevious", "deny"], nullable=True),
    "Commands": array(string(min_length=1, max_length=40), max_items=16, unique=True),
    "ProductCode": PRODUCT_CODE,
    "ReleaseDate": string(r"^\d{4}-\d{2}-\d{2}$", nullable=True),
    "ElevationRequirement": string(enum=["elevationRequired", "elevationProhibited",
                                         "elevatesSelf"], nullable=True),
    "ArchiveBinariesDependOnPath": {"type": "boolean", "nullable": True},
    "AppsAndFeaturesEntries": array(obj({
        "DisplayName": string(min_length=1, max_length=256, nullable=True),
        "Publisher": string(min_length=1, max_length=256, nullable=True),
        "DisplayVersion": string(min_length=1, max_length=128, nullable=True),
        "ProductCode": PRODUCT_CODE, "UpgradeCode": PRODUCT_CODE,
        "InstallerType": string(enum=INSTALLER_TYPES, nullable=True)}), max_items=128,
        unique=True),
}
COMMON = {"PackageIdentifier": string(IDENTIFIER, max_length=128),
          "PackageVersion": string(PACKAGE_VERSION, max_length=128)}
SCHEMAS = {
    "version": obj({**COMMON, "DefaultLocale": string(LOCALE, max_length=20),
                    "ManifestType": string(const="version"),
                    "ManifestVersion": string(MANIFEST_VERSION)},
                   ["PackageIdentifier", "PackageVersion", "DefaultLocale", "ManifestType",
                    "ManifestVersion"]),
    "installer": obj({**COMMON, **INSTALLER_FIELDS,
                      "Installers": array(obj({**INSTALLER_FIELDS,
                                               "Architecture": string(enum=["x86", "x64", "arm",
                                                                            "arm64", "neutral"]),
                                               "InstallerUrl": string(URL, max_length=2048),
                                               "InstallerSha256": string(SHA256)},
                                              ["Architecture", "InstallerUrl", "InstallerSha256"]),
                                          min_items=1, max_items=1024),
                      "ManifestType": string(const="installer"),
                      "ManifestVersion": string(MANIFEST_VERSION)},
                     ["PackageIdentifier", "PackageVersion", "Installers", "ManifestType",
                      "ManifestVersion"]),
    "defaultLocale": obj({**COMMON, "PackageLocale": string(LOCALE, max_length=20),
                          "Publisher": string(min_length=2, max_length=256),
                          "PublisherUrl": URL_FIELD, "PublisherSupportUrl": URL_FIELD,
                          "PrivacyUrl": URL_FIELD,
                          "Author": string(min_length=2, max_length=256, nullable=True),
                          "PackageName": string(min_length=2, max_length=256),
                          "PackageUrl": URL_FIELD,
                          "License": string(min_length=3, max_length=512),
                          "LicenseUrl": URL_FIELD,
                          "Copyright": string(min_length=3, max_length=512, nullable=True),
                          "CopyrightUrl": URL_FIELD,
                          "ShortDescription": string(min_length=3, max_length=256),
                          "Description": string(min_length=3, max_length=10000, nullable=True),
                          "Moniker": TAG,
                          "Tags": array(TAG, max_items=16, unique=True),
                          "ReleaseNotes": string(min_length=1, max_length=10000, nullable=True),
                          "ReleaseNotesUrl": URL_FIELD,
                          "ManifestType": string(const="defaultLocale"),
                          "ManifestVersion": string(MANIFEST_VERSION)},
                         ["PackageIdentifier", "PackageVersion", "PackageLocale", "Publisher",
                          "PackageName", "License", "ShortDescription", "ManifestType",
                          "ManifestVersion"]),
}


def check(value, spec, where, faults):
    kind = spec["type"]
    if value is None:
        if not spec.get("nullable"):
            faults.append(f"{where}: null")
        return
    if kind == "string":
        if not isinstance(value, str):
            faults.append(f"{where}: {value!r} is a {type(value).__name__}, not a string")
            return
        if spec["const"] is not None and value != spec["const"]:
            faults.append(f"{where}: {value!r} is not {spec['const']!r}")
        if spec["enum"] is not None and value not in spec["enum"]:
            faults.append(f"{where}: {value!r} is none of {spec['enum']}")
        if spec["pattern"] and not re.search(spec["pattern"], value):
            faults.append(f"{where}: {value!r} does not match {spec['pattern']}")
        if len(value) < spec["min"] or (spec["max"] is not None and len(value) > spec["max"]):
            faults.append(f"{where}: {len(value)} characters")
    elif kind == "integer":
        if not isinstance(value, int) or isinstance(value, bool):
            faults.append(f"{where}: {value!r} is not an integer")
        elif value in spec["not"] or not spec["min"] <= value <= spec["max"]:
            faults.append(f"{where}: {value} is out of range")
    elif kind == "boolean":
        if not isinstance(value, bool):
            faults.append(f"{where}: {value!r} is not a boolean")
    elif kind == "array":
        if not isinstance(value, list):
            faults.append(f"{where}: not a list")
            return
        if len(value) < spec["min"] or (spec["max"] is not None and len(value) > spec["max"]):
            faults.append(f"{where}: {len(value)} items")
        if spec["unique"] and len({repr(v) for v in value}) != len(value):
            faults.append(f"{where}: items repeat")
        for n, item in enumerate(value):
            check(item, spec["items"], f"{where}[{n}]", faults)
    elif kind == "object":
        if not isinstance(value, dict):
            faults.append(f"{where}: not a mapping")
            return
        for key in spec["required"]:
            if key not in value:
                faults.append(f"{where}: {key} is missing")
        for key, item in value.items():
            if key not in spec["properties"]:
                faults.append(f"{where}: {key} is no field of the schema")
            else:
                check(item, spec["properties"][key], f"{where}.{key}", faults)


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def main():
    build = sys.argv[1]
    with open(os.path.join(build, "tandrel-settings.txt"), encoding="utf-8") as f:
        s = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line
                 and not line.startswith("#"))
    dist = os.path.join(build, "dist")
    folder = os.path.join(dist, "winget")
    names = sorted(os.listdir(folder))
    faults = []
    manifests = {}
    for name in names:
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            text = f.read()
        manifest = yaml.safe_load(text)
        kind = manifest.get("ManifestType") if isinstance(manifest, dict) else None
        if kind not in SCHEMAS or kind in manifests:
            faults.append(f"{name}: ManifestType {kind!r}")
            continue
        manifests[kind] = manifest
        check(manifest, SCHEMAS[kind], name, faults)
        if f"winget-manifest.{kind.lower()}.1.10.0.schema.json" not in text.split("\n", 1)[0]:
            faults.append(f"{name}: the first line names no schema 1.10.0")
    if sorted(manifests) != sorted(SCHEMAS):
        faults.append(f"{folder} holds the manifests {sorted(manifests)}, not {sorted(SCHEMAS)}")
    if not faults:
        ids = {(m["PackageIdentifier"], m["PackageVersion"], m["ManifestVersion"])
               for m in manifests.values()}
        if len(ids) != 1:
            faults.append(f"the files name different packages, versions or schemas: {ids}")
        package, version, schema = ids.pop()
        if (version != s["TANDREL_RELEASE"]
                or tuple(int(n) for n in schema.split(".")) < (1, 10, 0)):
            faults.append(f"version {version}, schema {schema}")
        for kind, suffix in (("version", ".yaml"), ("installer", ".installer.yaml"),
                             ("defaultLocale", f".locale.{manifests['version']['DefaultLocale']}.yaml")):
            if package + suffix not in names:
                faults.append(f"no {package + suffix} for the {kind} manifest")
        if manifests["defaultLocale"]["PackageLocale"] != manifests["version"]["DefaultLocale"]:
            faults.append("the default locale's file is not of the version's DefaultLocale")
        product = s["TANDREL_PRODUCT_NAME"]
        files = {"nullsoft": f"{product}-{version}-setup.exe", "zip": f"{product}-{version}-win64.zip"}
        for installer in manifests["installer"]["Installers"]:
            file = files.pop(installer.get("InstallerType"), None)
            if file is None:
                faults.append(f"an installer of type {installer.get('InstallerType')!r}")
                continue
            if installer["InstallerUrl"] != f"{s['TANDREL_DOWNLOAD_URL']}/{file}":
                faults.append(f"{installer['InstallerUrl']} is not {file} under TANDREL_DOWNLOAD_URL")
            if installer["InstallerSha256"].lower() != sha256(os.path.join(dist, file)):
                faults.append(f"InstallerSha256 {installer['InstallerSha256']} is not that of {file}")
            print(f"check-winget: {file}: {installer['InstallerUrl']}, SHA-256 matches")
        if files:
            faults.append(f"no installer for {sorted(files.values())}")
    if faults:
        sys.exit("check-winget: " + "\ncheck-winget: ".join(faults))
    print(f"check-winget: {', '.join(names)}: every field of schema 1.10.0's kinds and types")


if __name__ == "__main__":
    main()
