#!/usr/bin/env bash
# Installs the built program into a throw-away prefix as a user's package manager would, checks
# what landed there with the desktop's own validators, then makes the Debian package, lists
# its contents and dependencies and checks it with lintian. Then runs the installed program on
# an X server of its own through the sign-in to kerlo-local, the demo tree's pictures and a
# preview, and checks that the package depends on or recommends the package of every library
# the program loaded, those it opened at run time (Qt's plugins, libraries opened by name)
# included: dpkg-shlibdeps sees only those it links.
# Usage: install_check.sh <build folder> <kerlo-local>
set -euo pipefail
# shellcheck source=../ui/xvfb_common.sh
. "$(dirname "$0")/../ui/xvfb_common.sh"
require_tools desktop-file-validate appstreamcli dpkg-deb dpkg-shlibdeps dpkg-query cpack python3 lintian
in_private_session "$@"
build=$(cd "$1" && pwd)
begin_test install "" "$2" "$build"
prefix=$work/prefix
lumarin=$prefix/bin/lumarin

cmake --install "$build" --prefix "$prefix" >"$work/install.log"
identifier=$(sed -n 's/^LUMARIN_BUNDLE_IDENTIFIER:STRING=//p' "$build/CMakeCache.txt")
expected=(
    "bin/lumarin"
    "share/applications/$identifier.desktop"
    "share/icons/hicolor/scalable/apps/$identifier.svg"
    "share/metainfo/$identifier.metainfo.xml"
)
for file in "${expected[@]}"; do
    [ -s "$prefix/$file" ] || { echo "FAIL: $file was not installed"; cat "$work/install.log"; exit 1; }
done
[ -x "$prefix/bin/lumarin" ] || { echo "FAIL: bin/lumarin is not executable"; exit 1; }
# Built with shared libraries, the program's own go into a folder of its own.
unexpected=$(cd "$prefix" && find . -type f |
    grep -v -e '^./bin/lumarin$' -e '^./share/' -e '^./lib[^/]*\(/[a-z0-9_-]*\)\?/lumarin/lib[a-z_]*\.so$' || true)
[ -z "$unexpected" ] || { echo "FAIL: more than the program was installed:"; echo "$unexpected"; exit 1; }
missing=$(ldd "$prefix/bin/lumarin" | grep 'not found' || true)
[ -z "$missing" ] || { echo "FAIL: the installed program lacks libraries:"; echo "$missing"; exit 1; }

desktop=$prefix/share/applications/$identifier.desktop
desktop-file-validate "$desktop"
grep -qx 'MimeType=x-scheme-handler/kerlo;' "$desktop" || { echo "FAIL: no kerlo scheme"; exit 1; }
grep -qx "Icon=$identifier" "$desktop" || { echo "FAIL: the entry names another icon"; exit 1; }
appstreamcli validate --no-net --explain "$prefix/share/metainfo/$identifier.metainfo.xml"
echo "Installed and valid: ${expected[*]}"

# The package, made from the same install rules; its dependencies found from the binary.
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log") ||
    { cat "$work/cpack.log"; exit 1; }
deb=$(find "$work/package" -maxdepth 1 -name '*.deb' | head -n 1)
[ -n "$deb" ] || { echo "FAIL: no .deb was made"; cat "$work/cpack.log"; exit 1; }
echo "Package $(basename "$deb"):"
dpkg-deb -c "$deb" | tee "$work/contents"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for file in "${expected[@]}"; do
    grep -q "\./usr/$file\$" "$work/contents" || { echo "FAIL: the package lacks /usr/$file"; exit 1; }
done
# Found by dpkg-shlibdeps from the binary's libraries, beside the declared icon theme.
for package in libqt5widgets5 libsecret-1-0 adwaita-icon-theme; do
    grep -q "$package" <<<"$depends" || { echo "FAIL: $package is not a dependency"; exit 1; }
done
# As Debian's archive checks a package: no error, and none of the warnings CPack's defaults
# bring (a copyright file, a changelog and a description of its own; no ldconfig call for
# libraries the program finds by its RUNPATH).
lintian --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log"
refused=$(grep -E -e '^E: ' -e ': (no-copyright-file|no-changelog|extended-description-is-empty|package-has-unnecessary-activation-of-ldconfig-trigger|maintscript-calls-ldconfig)( |$)' \
    "$work/lintian.log" || true)
[ -z "$refused" ] || { echo "FAIL: lintian refuses the package:"; echo "$refused"; exit 1; }
# A license's "Neither the name of ... nor" clause protects the names of the holders it is
# granted by: one naming someone else is another work's text, not the license of these files.
dpkg-deb --fsys-tarfile "$deb" | tar -xO ./usr/share/doc/lumarin/copyright >"$work/copyright"
python3 - "$work/copyright" <<'PY' || fail "the copyright file carries another work's license"
import re, sys

stanzas = open(sys.argv[1]).read().split("\n\n")
for stanza in stanzas:
    holders = " ".join(re.findall(r"^(?:Copyright|Upstream-Name):(.*(?:\n .*)*)", stanza, re.M))
    for name in re.findall(r"Neither the name of\s+(.+?)\s+nor", stanza, re.S):
        if name != "the copyright holder" and name not in holders:
            print(f"a clause names {name!r}, who holds no copyright here")
            sys.exit(1)
PY

# The installed program as a user starts it: it signs in, shows the pictures of the demo tree
# with their thumbnails and previews one, which loads the plugins of the platform, the SQL
# driver, the icons and the pictures.
start_xvfb
start_kerlo
start_lumarin
sign_in_listed
enter_photos
wait_answered POST '/api/v1/thumbnail' 60 || fail "no thumbnail of Photos was fetched"
select_sunset
xdotool key space
wait_window '^Sunset\.jpg$' 60 >/dev/null || fail "no preview window"
wait_answered GET '/api/v1/object/Photos/Sunset\.jpg' 60 || fail "the preview did not fetch the picture"
wait_drawn
screenshot preview
awk '$6 ~ /^\// {print $6}' "/proc/$lumarin_pid/maps" | sort -u >"$work/mapped"

# Each library mapped, its package, and whether the package brings it: named in Depends or
# Recommends, or a dependency of one named (Depends and Pre-Depends, which every install
# follows). GIO's modules are the desktop's own choice, loaded whatever the program asks.
dpkg-deb -f "$deb" Pre-Depends Depends Recommends >"$work/declared"
python3 - "$work/declared" "$work/mapped" "$prefix" <<'PY' || fail "the package lacks what the program loads"
import os, re, subprocess, sys

declared, mapped, prefix = sys.argv[1:]

def names(relations):
    """The package names a relation field lists, alternatives included."""
    return {re.sub(r"[\s(:].*", "", alternative.strip())
            for relation in relations.split(",") for alternative in relation.split("|")
            if alternative.strip()}

named = names(",".join(line.split(":", 1)[1] for line in open(declared) if ":" in line))
depends, providers = {}, {}
query = subprocess.run(
    ["dpkg-query", "-W", "-f=${Package}\t${Pre-Depends},${Depends}\t${Provides}\n"],
    capture_output=True, text=True, check=True).stdout
for line in query.splitlines():
    package, relations, provides = line.split("\t")
    depends[package] = names(relations)
    for virtual in names(provides):
        providers.setdefault(virtual, set()).add(package)
brought, todo = set(), list(named)
while todo:
    package = todo.pop()
    if package in brought:
        continue
    brought.add(package)
    todo.extend(depends.get(package, ()))
    todo.extend(providers.get(package, ()))

def forms(path):
    """The path as the package database may hold it (merged /usr: /lib is /usr/lib)."""
    found = set()
    for form in {path, os.path.realpath(path)}:
        found.add(form)
        if form.startswith("/usr/"):
            found.add(form[4:])
        elif form.startswith("/lib"):
            found.add("/usr" + form)
    return found

libraries = [line.strip() for line in open(mapped)
             if re.search(r"\.so(\.|$)", line) and not line.startswith(prefix + "/")
             and "/gio/modules/" not in line]
candidates = sorted(set().union(*(forms(path) for path in libraries)))
search = subprocess.run(["dpkg-query", "-S"] + candidates, capture_output=True, text=True)
owners = {}
for line in search.stdout.splitlines():
    if "diversion by" in line:
        continue
    packages, path = line.split(": ", 1)
    owners[path] = {package.strip().split(":")[0] for package in packages.split(",")}
failures = 0
for path in libraries:
    packages = set().union(*(owners.get(form, set()) for form in forms(path)))
    if not packages:
        print("FAIL: no package holds %s, which the program loaded" % path)
        failures += 1
    elif not packages & brought:
        print("FAIL: the program loaded %s of %s, which the package does not bring"
              % (path, ", ".join(sorted(packages))))
        failures += 1
print("%d libraries loaded, each brought by the package" % len(libraries) if not failures
      else "%d of %d libraries loaded are not brought by the package" % (failures, len(libraries)))
sys.exit(1 if failures else 0)
PY
list_screenshots
echo "PASS"
