# shellcheck shell=bash
# The round-trip family of bench/run: what the catalogue costs a run at the least, against the
# fresh catalogue of the last version measured:
# - one statement: the median of a one-row query by path (odbc-round-trip), back to back and
#   with a pause of 30 µs before each (about the file work a run does between statements);
# - one connection: a whole process that connects as a run does and runs that query once,
#   the median of 9 (what a short run pays before its first statement, whatever it files);
# - the station's stored total, which a run asks once at its first flush, in the 1,000,000-row
#   catalogue where that catalogue is measured: the first execution in a fresh process (as a
#   run meets it), the median of 9 processes.
# Sets round_trips to the lines the result's description shows.

round_trip_measure() {
    local catalogue label odbc_dir connect base
    round_trips=
    for catalogue in sqlite pg sqlite-1m pg-1m; do
        needs "$catalogue" || continue
        label=${labels[-1]}
        base=${catalogue%-1m}
        fresh_catalogue "$catalogue" "$label" >/dev/null
        [[ $catalogue == pg* ]] && pg_durability pg
        odbc_dir=$(odbc_dir_of "$catalogue" "$label") connect=$(connect_of "$catalogue")
        trip() { ODBCSYSINI=$odbc_dir ODBCINI=$odbc_dir/odbc.ini "$build/odbc-round-trip" "$connect" "$@"; }
        if [ "$base" = "$catalogue" ]; then
            local connected
            connected=$(for _ in 1 2 3 4 5 6 7 8 9; do
                ODBCSYSINI=$odbc_dir ODBCINI=$odbc_dir/odbc.ini "$timer" "$work/connect.time" \
                    "$build/odbc-round-trip" "$connect" 1 >/dev/null
                awk '{printf "%.1f\n", $1 * 1000}' "$work/connect.time"
            done | median)
            round_trips+="${round_trips:+$'\n'}$catalogue: one-row query by path $(trip 5000) µs back to"
            round_trips+=" back, $(trip 5000 30) µs after a pause; a process that connects and runs it once $connected ms"
        else
            local total
            total=$(for _ in 1 2 3 4 5 6 7 8 9; do trip 1 0 "$station"; done | median)
            round_trips+="${round_trips:+$'\n'}$catalogue: the station's stored total ($station, its first"
            round_trips+=" execution in a process) $(awk -v u="$total" 'BEGIN {printf "%.1f", u / 1000}') ms"
        fi
    done
}
