# shellcheck shell=bash
# The availability family of bench/run (this checkout's programs): korvane-archive availability
# of every station, of one station, and of every station with a picture, out of the
# 1,000,000-row catalogues, its output written to a file. Its floor is span-rows-floor: the
# rows of the same query read and dropped. The catalogue is only read: each case starts from a
# fresh copy once, then its runs and the floor's take turns.

# Cases: name, catalogue, the command's arguments (run in the case's folder).
avail_all_cases=(
    "sqlite-1m/avail sqlite-1m"
    "sqlite-1m/avail-ABC sqlite-1m ABC"
    "sqlite-1m/avail-plot sqlite-1m --extent --plot all.png"
    "pg-1m/avail pg-1m"
    "pg-1m/avail-ABC pg-1m ABC"
    "pg-1m/avail-plot pg-1m --extent --plot all.png"
)

# The series (station, channel and rate) a case reads: 64 KiB of memory each is its share of
# the budget, beside what the driver takes to read the rows (the floor's peak) and 8 MiB.
avail_series() {
    local catalogue=$1 one=$2
    catalogue_query "$catalogue" "select count(*) from (select distinct sta, ch, sps from filelist
        where creater = 'Korvane_c'${one:+ and sta = '$one'}) as series"
}

avail_once() {
    local case=$1 catalogue=$2 args=$3 first=$4
    local case_dir
    case_dir=$(case_folder "$case")/current
    : >"$case_dir/count"
    local status=0
    # shellcheck disable=SC2086
    timed_counted "$case_dir" "$(odbc_dir_of "$catalogue")" "$case_dir/time" \
        "$build/korvane-archive" availability $args >"$case_dir/out" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "$case: a run failed (status $status)" >&2
        exit 1
    fi
    cat "$case_dir/time" >>"$case_dir/times"
    count_totals "$case_dir/count" >>"$case_dir/counts"
    if [ "$first" = yes ]; then
        echo "$(digest <"$case_dir/out") $(stat -c %s "$case_dir/out") $(wc -l <"$case_dir/out")" \
            >"$case_dir/result"
    fi
}

avail_floor_once() {
    local case=$1 catalogue=$2 one=$3
    local case_dir odbc_dir
    case_dir=$(case_folder "$case")/current
    odbc_dir=$(odbc_dir_of "$catalogue")
    # shellcheck disable=SC2086
    ODBCSYSINI=$odbc_dir ODBCINI=$odbc_dir/odbc.ini "$timer" "$case_dir/floor.time" \
        "$build/span-rows-floor" "$(connect_of "$catalogue")" $one >/dev/null
    cat "$case_dir/floor.time" >>"$case_dir/floor"
}

avail_measure() {
    local entry case catalogue args case_dir one_station series budget i first
    for entry in "${avail_cases[@]}"; do
        read -r case catalogue args <<<"$entry"
        case_dir=$(case_folder "$case")/current
        mkdir -p "$case_dir"
        write_config "$catalogue" "$case_dir"
        fresh_catalogue "$catalogue" current >/dev/null
        one_station=
        [[ $args =~ ^[A-Z] ]] && one_station=${args%% *}
        series=$(avail_series "$catalogue" "$one_station")
        budget=$((8 * 1024 + 64 * series))
        # The picture's pixels, 4 bytes each: 1200 wide, 40 + 24 a row + 56 high.
        [[ $args == *--plot* ]] && budget=$((budget + 1200 * (96 + 24 * series) * 4 / 1024))
        say "$case: $reps round(s) of the command and the floor"
        for ((i = 1; i <= reps; i++)); do
            first=no
            [ "$i" -eq 1 ] && first=yes
            avail_once "$case" "$catalogue" "$args" "$first"
            avail_floor_once "$case" "$catalogue" "$one_station"
        done
        echo $((budget + $(awk '{print $4}' "$case_dir/floor" | median | cut -d. -f1))) \
            >"$case_dir/budget"
    done
}

# The output's bytes, lines and digest in place of the archive's.
avail_csv() {
    local entry case catalogue case_dir t c wall floor out_digest out_bytes out_lines
    for entry in "${avail_cases[@]}"; do
        read -r case catalogue _ <<<"$entry"
        case_dir=$(case_folder "$case")/current
        t=$case_dir/times c=$case_dir/counts
        wall=$(column_median 1 "$t")
        floor=$(column_median 1 "$case_dir/floor")
        read -r out_digest out_bytes out_lines <"$case_dir/result"
        printf '%s,current,%s,availability,%d,%s,%s,%s,%.1f,%.1f,%s,%s,%s,%s,%.2f,%s,%s,%s,,\n' \
            "$case" "$catalogue" "$(wc -l <"$t")" "$wall" "$(column_median 2 "$t")" \
            "$(column_median 3 "$t")" "$(rss_median_mib "$t")" \
            "$(kib_as_mib "$(cat "$case_dir/budget")")" \
            "$(column_median 1 "$c")" "$(column_median 2 "$c")" "$(column_median 3 "$c")" \
            "$floor" "$(floor_ratio "$wall" "$floor")" "$out_bytes" "$out_lines" "$out_digest"
    done
}

avail_notes() {
    [ ${#avail_cases[@]} -eq 0 ] || echo "avail: korvane-archive availability on the" \
        "1,000,000-row catalogue (all stations; ABC: one station, 26,316 rows; plot: --extent" \
        "with a PNG of 114 channels), output to a file; floor: span-rows-floor, the same rows" \
        "read and dropped; budget: the floor's peak, 8 MiB, 64 KiB a series and the picture's pixels"
}
