#!/usr/bin/env bash
# `cmake --install` into a prefix: exactly the programs, schema files, manual pages (one for
# each program) and documents of the installed set, and nothing of the tests or benchmarks; the installed
# korvane-init-catalogue finds the installed schema relative to itself, also after the whole
# tree has moved; man finds the pages below the prefix.
#   install_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$(cd "$1" && pwd)
build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$work/prefix" >/dev/null
actual=$(cd "$work/prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
expected=$(
    printf '%s\n' bin/korvane bin/korvane-archive bin/korvane-make-recording \
        bin/korvane-init-catalogue bin/korvane-sqlite-dsn \
        share/doc/korvane/korvane.ini share/doc/korvane/copyright share/doc/korvane/changelog.gz \
        lib/systemd/system/korvane-archive-serve.service
    (cd "$src/schema" && ls -- *.sql) | sed 's|^|share/korvane/schema/|'
    (cd "$src/doc" && ls -- *.1) | sed 's|^\(.*\)$|share/man/man1/\1.gz|'
)
expected=$(sort <<<"$expected")
[ "$actual" = "$expected" ] || fail "installed files differ:$(diff <(echo "$expected") <(echo "$actual") | sed 's/^/ /')"
for program in "$work"/prefix/bin/*; do
    [ -x "$program" ] || fail "$program is not executable"
done
for program in "$work"/prefix/bin/*; do
    [ -f "$work/prefix/share/man/man1/$(basename "$program").1.gz" ] ||
        fail "no manual page for $(basename "$program")"
done
for page in "$src"/doc/*.1; do
    cmp -s "$page" <(gzip -dc "$work/prefix/share/man/man1/$(basename "$page").gz") ||
        fail "installed $(basename "$page") differs from the tree's"
done

# The tree moved elsewhere after installation still finds its schema: it is looked up
# relative to the program, not at the prefix it was installed to.
mv "$work/prefix" "$work/moved"
bin=$work/moved/bin
"$bin/korvane-make-recording" --help | grep '^Usage: korvane-make-recording ' >/dev/null ||
    fail "korvane-make-recording does not name itself"
eval "$("$bin/korvane-sqlite-dsn" "$work/odbc" KROINSTALL "$work/kro.db")"
"$bin/korvane-init-catalogue" KROINSTALL >/dev/null || fail "korvane-init-catalogue of the moved tree"
[ "$(sqlite3 "$work/kro.db" "select count(*) from sqlite_master where name = 'FILELIST'")" = 1 ] ||
    fail "no FILELIST made by the installed korvane-init-catalogue"

MANPATH=$work/moved/share/man man -w korvane-archive >/dev/null || fail "man does not find korvane-archive(1)"
echo "install: $(wc -l <<<"$actual") files, the schema found relative to the installed program"
