# shellcheck shell=bash
# The filing family of bench/run: whole runs of korvane (each version given) from a fresh
# catalogue into an empty archive, each round ended by io-floor: one read of the recording
# and a write of as many bytes as the run wrote, in pieces of one channel buffer of the writer.

# Cases: name, catalogue, recording. A catalogue is sqlite, sqlite-1m, pg, pg-1m or
# pg-durable (the cluster with fsync and synchronous commit on).
filing_all_cases=(
    "sqlite/1h-3x200 sqlite 1h-3x200"
    "sqlite/24h-3x200 sqlite 24h-3x200"
    "sqlite/1h-6x1000 sqlite 1h-6x1000"
    "sqlite-1m/1h-3x200 sqlite-1m 1h-3x200"
    "sqlite-1m/24h-3x200 sqlite-1m 24h-3x200"
    "pg/1h-3x200 pg 1h-3x200"
    "pg/24h-3x200 pg 24h-3x200"
    "pg/1h-6x1000 pg 1h-6x1000"
    "pg-1m/1h-3x200 pg-1m 1h-3x200"
    "pg-1m/24h-3x200 pg-1m 24h-3x200"
    "pg-durable/1h-3x200 pg-durable 1h-3x200"
)

# Recordings of the filing cases (they have a floor row each).
filing_recordings() {
    local entry recording
    for entry in "${filing_cases[@]}"; do read -r _ _ recording <<<"$entry"; echo "$recording"; done | sort -u
}

# Sample block, one channel's series and 16 MiB: the peak memory a run should stay within.
memory_budget_kib() {
    local recording=$1 block channels=${rec_channels[$1]}
    block=$(($(stat -c %s "$work/$recording.dat") - 120 - 72 * channels))
    echo $(((block + block / channels) / 1024 + 16 * 1024))
}

# Path and content digest of the whole archive, and its size in bytes (the lock file left out).
archive_summary() {
    (cd "$work/archive" && find . -type f ! -name .korvane.lock -printf '%P\n' | LC_ALL=C sort |
        while read -r file; do echo "$file $(sha256sum <"$file" | cut -c1-64)"; done) | digest
    find "$work/archive" -type f ! -name .korvane.lock -printf '%s\n' | awk '{s += $1} END {print s + 0}'
}

# The rows the run wrote (those of its station from the recordings' start on), LDDATE left
# out, in a fixed order.
run_rows() {
    catalogue_query "$1" "select sta, sps, gain, cpath, datatype, ch, creater, tbegin, tqty, foff
        from filelist where sta = '$station' and tbegin >= $first_second order by cpath" "$2"
}

# One run of one version in one case; the first run of each also records what it left.
run_once() {
    local case=$1 catalogue=$2 recording=$3 label=$4 first=$5
    local case_dir
    case_dir=$(case_folder "$case")/$label
    fresh_catalogue "$catalogue" "$label" >/dev/null
    rm -rf "$work/archive" && mkdir -p "$work/archive"
    sync  # the previous run's files reach the disk before this run starts
    : >"$case_dir/count"
    local status=0
    timed_counted "$case_dir" "$(odbc_dir_of "$catalogue" "$label")" "$case_dir/time" \
        "${korvane[$label]}" "$work/$recording.dat" "$station" >"$case_dir/transcript" ||
        status=$?
    if [ "$status" -ne 0 ] || ! grep -qx 'Done!' "$case_dir/transcript"; then
        echo "$case ($label): a run failed (status $status):" >&2
        cat "$case_dir/transcript" >&2
        exit 1
    fi
    cat "$case_dir/time" >>"$case_dir/times"
    count_totals "$case_dir/count" >>"$case_dir/counts"
    if [ "$first" = yes ]; then
        # What the run left, to compare between cases and between versions of korvane.
        local archive_digest archive_bytes rows
        { read -r archive_digest; read -r archive_bytes; } < <(archive_summary)
        rows=$(run_rows "$catalogue" "$label")
        echo "$archive_digest $archive_bytes $(wc -l <<<"$rows") $(digest <<<"$rows")" \
            "$(sed -e 's/^Connect to DB:.*/Connect to DB/' -e "s|$work/|WORK/|g" \
                "$case_dir/transcript" | digest)" >"$case_dir/result"
        echo "$archive_bytes" >"$work/bytes-$recording"
    fi
}

# The floor of a recording, once.
floor_once() {
    local recording=$1
    rm -f "$work/floor.out"
    sync
    "$timer" "$work/floor.time" "$build/io-floor" "$work/$recording.dat" "$work/floor.out" \
        "$(cat "$work/bytes-$recording")"
    cat "$work/floor.time" >>"$work/floor-$recording"
    rm -f "$work/floor.out"
}

# Within a case the versions take turns, and each round ends with a run of the floor, so
# that all of them meet the same load.
filing_measure() {
    local entry case catalogue recording label n i first
    for entry in "${filing_cases[@]}"; do
        read -r case catalogue recording <<<"$entry"
        for label in "${labels[@]}"; do
            mkdir -p "$(case_folder "$case")/$label"
            write_config "$catalogue" "$(case_folder "$case")/$label"
        done
        durability_for "$catalogue"
        n=$reps
        [ "$recording" = 1h-3x200 ] || n=$big_reps
        say "$case: $n round(s) of ${#labels[@]} version(s) and the floor"
        for ((i = 1; i <= n; i++)); do
            first=no
            [ "$i" -eq 1 ] && first=yes
            for label in "${labels[@]}"; do
                run_once "$case" "$catalogue" "$recording" "$label" "$first"
            done
            floor_once "$recording"
        done
    done
}

# The CSV lines: the floor of each recording, then each case of each version.
filing_csv() {
    local recording f entry case catalogue floor label case_dir t c wall
    local archive_digest archive_bytes rows rows_digest transcript_digest
    for recording in $(filing_recordings); do
        f=$work/floor-$recording
        printf 'floor/%s,-,none,%s,%d,%s,%s,%s,%.1f,%.1f,0,0,0,%s,1.00,%s,0,,,\n' "$recording" \
            "$recording" "$(wc -l <"$f")" "$(column_median 1 "$f")" "$(column_median 2 "$f")" \
            "$(column_median 3 "$f")" "$(rss_median_mib "$f")" \
            "$(kib_as_mib "$(memory_budget_kib "$recording")")" \
            "$(column_median 1 "$f")" "$(cat "$work/bytes-$recording")"
    done
    for entry in "${filing_cases[@]}"; do
        read -r case catalogue recording <<<"$entry"
        floor=$(column_median 1 "$work/floor-$recording")
        for label in "${labels[@]}"; do
            case_dir=$(case_folder "$case")/$label
            t=$case_dir/times c=$case_dir/counts
            wall=$(column_median 1 "$t")
            read -r archive_digest archive_bytes rows rows_digest transcript_digest <"$case_dir/result"
            printf '%s,%s,%s,%s,%d,%s,%s,%s,%.1f,%.1f,%s,%s,%s,%s,%.2f,%s,%s,%s,%s,%s\n' "$case" \
                "$label" "$catalogue" "$recording" "$(wc -l <"$t")" "$wall" \
                "$(column_median 2 "$t")" "$(column_median 3 "$t")" "$(rss_median_mib "$t")" \
                "$(kib_as_mib "$(memory_budget_kib "$recording")")" \
                "$(column_median 1 "$c")" "$(column_median 2 "$c")" "$(column_median 3 "$c")" \
                "$floor" "$(floor_ratio "$wall" "$floor")" \
                "$archive_bytes" "$rows" "$archive_digest" "$rows_digest" "$transcript_digest"
        done
    done
}
