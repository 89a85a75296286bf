#!/usr/bin/env bash
# The manual pages doc/*.1 render without a warning, and name what the programs accept, as the
# programs' own usage and --help texts list it, so that the pages follow the programs:
#   korvane, korvane-init-catalogue, korvane-sqlite-dsn
#                    every word of the usage line printed for a wrong command line, in SYNOPSIS;
#   korvane-make-recording
#                    every option of its --help under OPTIONS;
#   korvane-archive  its own options under OPTIONS; every command a subsection under COMMANDS
#                    and no subsection there for a command it lacks; every option of a command
#                    in that command's subsection or under OPTIONS (the options all commands
#                    share), every argument in the command's subsection.
#   manual_pages_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
bin=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
problem() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# What man reports while formatting the page, as lintian asks it.
render_warnings() {
    LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$1" 2>&1 >/dev/null
}

# The page's text, one line per source line, as "SECTION|SUBSECTION|text": macro names, font
# changes and quotes removed, \- as -, so that an option reads as it is typed.
page_lines() {
    awk '
        /^\.\\"/ { next }
        /^\.SH/ { sub(/^\.SH[ \t]*/, ""); gsub(/"/, ""); section = $0; subsection = ""; next }
        /^\.SS/ { sub(/^\.SS[ \t]*/, ""); gsub(/"/, ""); subsection = $0; next }
        {
            line = $0
            sub(/^\.[A-Za-z]+[ \t]*/, "", line)
            gsub(/\\f(\[[^]]*\]|\([A-Za-z][A-Za-z]|[A-Za-z])/, "", line)
            gsub(/\\-/, "-", line)
            gsub(/\\[c&]/, "", line)
            gsub(/"/, "", line)
            print section "|" subsection "|" line
        }' "$1"
}

# True when a line of LINES that begins with PREFIX names WORD as a whole word. (grep reads
# all its input: with -q it could leave awk to a broken pipe, which pipefail would count.)
mentions() {
    awk -v prefix="$2" 'index($0, prefix) == 1' "$1" |
        grep -E -- "(^|[^-[:alnum:]_])$3([^-[:alnum:]_]|\$)" >/dev/null
}

# The options in the first column of the "Options:" list of a CLI11 help text (stdin), or with
# "all" of every line that begins with blanks and a dash.
help_options() {
    awk -v all="${1:-}" '/^$/ { listing = 0 } /^[A-Za-z].*:$/ { listing = ($0 == "Options:"); next }
         (listing || all) && /^  +-/ { sub(/^ +/, ""); split($0, column, /  +/); print column[1] }' |
        grep -oE -- '(^|,)-{1,2}[[:alnum:]][-[:alnum:]]*' | tr -d , || true
}

# The first words of the entries of the list TITLE ("Subcommands", "Positionals") of a CLI11
# help text (stdin): the commands, the positional arguments.
help_entries() {
    awk -v title="$1:" '/^$/ { listing = 0 } /^[A-Za-z].*:$/ { listing = ($0 == title); next }
         listing && /^  +[[:alnum:]]/ { print $1 }'
}

# Checks that SYNOPSIS of PAGE names every word of the usage line that PROGRAM prints (on
# either stream) when run with no arguments, ending with STATUS.
check_usage() {
    local page=$1 status=$2 program=$3 got=0 words
    page_lines "$src/doc/$page" >"$work/lines"
    "$program" >"$work/usage" 2>&1 || got=$?
    [ "$got" -eq "$status" ] || problem "$program without arguments: status $got, not $status"
    # The words after "usage:" and the program's name.
    words=$(grep -m1 -i '^usage:' "$work/usage" | cut -d' ' -f3- | grep -oE -- '-*[[:alnum:]_]+') || true
    [ -n "$words" ] || problem "$program printed no usage line: $(cat "$work/usage")"
    for word in $words; do
        mentions "$work/lines" "SYNOPSIS|" "$word" || problem "$page: SYNOPSIS lacks $word"
    done
}

for page in "$src"/doc/*.1; do
    warnings=$(render_warnings "$page")
    [ -z "$warnings" ] || problem "$(basename "$page") renders with warnings: $warnings"
done

check_usage korvane.1 255 "$bin/korvane"
check_usage korvane-init-catalogue.1 2 "$src/scripts/init-catalogue"
check_usage korvane-sqlite-dsn.1 2 "$src/scripts/odbc-sqlite-dsn"

page_lines "$src/doc/korvane-make-recording.1" >"$work/make-recording"
mapfile -t options < <("$bin/make-recording" --help | help_options all)
[ ${#options[@]} -gt 0 ] || problem "no options found in 'make-recording --help'"
for option in "${options[@]}"; do
    mentions "$work/make-recording" "OPTIONS|" "$option" ||
        problem "korvane-make-recording(1): OPTIONS lacks $option"
done

# korvane-archive: its options, its commands and theirs.
page_lines "$src/doc/korvane-archive.1" >"$work/archive"
archive=$bin/korvane-archive
"$archive" --help >"$work/help"
mapfile -t options < <(help_options <"$work/help")
mapfile -t commands < <(help_entries Subcommands <"$work/help")
[ ${#options[@]} -gt 0 ] || problem "no options found in 'korvane-archive --help'"
[ ${#commands[@]} -gt 0 ] || problem "no commands found in 'korvane-archive --help'"
for option in "${options[@]}"; do
    mentions "$work/archive" "OPTIONS|" "$option" || problem "korvane-archive(1): OPTIONS lacks $option"
done
for command in "${commands[@]}"; do
    if ! grep -q "^COMMANDS|$command|" "$work/archive"; then
        problem "korvane-archive(1): COMMANDS has no subsection '$command'"
        continue
    fi
    "$archive" "$command" --help >"$work/help-$command"
    mapfile -t command_options < <(help_options <"$work/help-$command")
    [ ${#command_options[@]} -gt 0 ] || problem "no options found in 'korvane-archive $command --help'"
    for option in "${command_options[@]}"; do
        mentions "$work/archive" "COMMANDS|$command|" "$option" ||
            mentions "$work/archive" "OPTIONS|" "$option" ||
            problem "korvane-archive(1): neither COMMANDS/$command nor OPTIONS has $option"
    done
    for argument in $(help_entries Positionals <"$work/help-$command"); do
        mentions "$work/archive" "COMMANDS|$command|" "$argument" ||
            problem "korvane-archive(1): COMMANDS/$command lacks its argument $argument"
    done
done
while IFS= read -r documented; do
    printf '%s\n' "${commands[@]}" | grep -xF -- "$documented" >/dev/null ||
        problem "korvane-archive(1) documents '$documented', which korvane-archive --help does not list"
done < <(awk -F'|' '$1 == "COMMANDS" && $2 != "" { print $2 }' "$work/archive" | sort -u)

if [ "$failures" -gt 0 ]; then
    echo "$failures problem(s) in the manual pages" >&2
    exit 1
fi
echo "manual pages: every option and argument of the five programs, and the ${#commands[@]} command(s) of korvane-archive, documented"
