# shellcheck shell=bash
# The round-trip family of bench/run: what one statement costs at the least, the median of a
# one-row query by path (odbc-round-trip), back to back and with a pause of 30 µs before each
# (about the file work a run does between statements), against the fresh catalogue of the last
# version measured. Sets round_trips to the line the result's description shows.

round_trip_measure() {
    local catalogue label odbc_dir connect
    round_trips=
    for catalogue in sqlite pg; do
        needs "$catalogue" || continue
        label=${labels[-1]}
        fresh_catalogue "$catalogue" "$label" >/dev/null
        [ "$catalogue" = pg ] && pg_durability pg
        odbc_dir=$(odbc_dir_of "$catalogue" "$label") connect=$(connect_of "$catalogue")
        trip() { ODBCSYSINI=$odbc_dir ODBCINI=$odbc_dir/odbc.ini "$build/odbc-round-trip" "$connect" "$@"; }
        round_trips+="${round_trips:+; }$catalogue $(trip 5000) µs back to back, $(trip 5000 30) µs after a pause"
    done
}
