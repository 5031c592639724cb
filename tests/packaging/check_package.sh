#!/usr/bin/env bash
# What a user installs: the desktop entry and AppStream metadata validate,
# cmake --install lays out bin/ and share/, and the Debian package holds the
# program and declares the Qt and font packages it needs.
#   check_package.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source=$1
build=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/fas-package-XXXXXX")
trap 'rm -rf "$work"' EXIT
id=org.formautosize.FormAutoSize
passed=0
failed=0
check() {
    local what=$1
    shift
    if "$@" >"$work/out.txt" 2>&1; then
        passed=$((passed + 1))
    else
        echo "FAILED: $what"
        cat "$work/out.txt"
        failed=$((failed + 1))
    fi
}

check "desktop entry validates" desktop-file-validate "$source/data/$id.desktop"
check "AppStream metadata validates" appstreamcli validate --no-net "$source/data/$id.metainfo.xml"

cmake --install "$build" --prefix "$work/usr" >/dev/null
for file in bin/formautosize bin/formautosize-reg share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
    share/icons/hicolor/scalable/apps/$id.svg; do
    check "installs $file" test -e "$work/usr/$file"
done

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/*.deb)
depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libqt6gui6 libsqlite3-0 qt6-qpa-plugins fonts-dejavu-core fonts-arphic-ukai fonts-arphic-uming; do
    check "the package depends on $package" grep -q "$package" <<<"$depends"
done
contents=$(dpkg-deb -c "$deb")
for file in ./usr/bin/formautosize ./usr/bin/formautosize-reg ./usr/share/applications/$id.desktop; do
    check "the package holds $file" grep -q " $file\$" <<<"$contents"
done
echo "$passed passed, $failed failed"
((failed == 0))
