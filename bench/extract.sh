# shellcheck shell=bash
# The extraction family of bench/run (this checkout's programs): each case's recording filed by
# korvane into a fresh catalogue and an empty archive (hourly segments), then rounds of one
# korvane-archive extract per channel and the floor of the same channels: extract-floor reads
# the same segment files and writes as many bytes as the extraction wrote. A round's wall, user
# and system times and statements are the sums over its channels, its peak memory the
# largest; the case's figures are the medians of its rounds.

# Cases: name, catalogue, recording filed, channels extracted (one run each).
extract_all_cases=(
    "extract-sqlite/24h-1x200 sqlite 24h-3x200 BHZ"
    "extract-sqlite/1h-6x1000 sqlite 1h-6x1000 BHZ,BHN,BHE,HHZ,HHN,HHE"
    "extract-pg/24h-1x200 pg 24h-3x200 BHZ"
    "extract-pg/1h-6x1000 pg 1h-6x1000 BHZ,BHN,BHE,HHZ,HHN,HHE"
)

# The segment files of one channel of the archive.
channel_segments() { find "$work/archive/$station" -type f -name "*-$1.$station" | LC_ALL=C sort; }

# Sums the result lines of one round's runs: wall, user, sys summed, peak memory the largest.
sum_round() { awk '{w += $1; u += $2; s += $3; if ($4 > m) m = $4} END {print w, u, s, m}' "$1"; }

# One round of a case: an extraction of each channel, then the floor of each.
extract_round() {
    local case_dir=$1 catalogue=$2 channels=$3 first=$4
    local channel status segments
    : >"$case_dir/round" && : >"$case_dir/count" && : >"$case_dir/floor-round"
    for channel in ${channels//,/ }; do
        sync
        status=0
        timed_counted "$case_dir" "$(odbc_dir_of "$catalogue")" "$case_dir/time" \
            "$build/korvane-archive" extract "$station" "$channel" 2003-02-01 2003-02-02 \
            -o "$work/extract-$channel.mseed" 2>"$case_dir/stderr" || status=$?
        if [ "$status" -ne 0 ] || [ -s "$case_dir/stderr" ]; then
            echo "${case_dir##*/}: extracting $channel failed (status $status):" >&2
            cat "$case_dir/stderr" >&2
            exit 1
        fi
        cat "$case_dir/time" >>"$case_dir/round"
    done
    for channel in ${channels//,/ }; do
        sync
        mapfile -t segments < <(channel_segments "$channel")
        "$timer" "$work/floor.time" "$build/extract-floor" "$work/floor.mseed" \
            "$(stat -c %s "$work/extract-$channel.mseed")" "${segments[@]}"
        cat "$work/floor.time" >>"$case_dir/floor-round"
    done
    sum_round "$case_dir/round" >>"$case_dir/times"
    sum_round "$case_dir/floor-round" >>"$case_dir/floor"
    count_totals "$case_dir/count" >>"$case_dir/counts"
    if [ "$first" = yes ]; then
        # What was written (its bytes and digest), the rows read, and the memory allowed: the
        # largest segment file's samples and 16 MiB.
        local bytes=0 segments_read=0 largest=0
        for channel in ${channels//,/ }; do
            bytes=$((bytes + $(stat -c %s "$work/extract-$channel.mseed")))
            segments_read=$((segments_read + $(channel_segments "$channel" | wc -l)))
        done
        largest=$(find "$work/archive/$station" -type f -name "*.$station" -printf '%s\n' | sort -n | tail -n1)
        echo "$bytes $segments_read $(cat "$work"/extract-*.mseed | digest)" \
            "$(((largest - 512) / 1024 + 16 * 1024))" >"$case_dir/result"
    fi
    rm -f "$work"/extract-*.mseed "$work/floor.mseed"
}

extract_measure() {
    local entry case catalogue recording channels case_dir i first
    for entry in "${extract_cases[@]}"; do
        read -r case catalogue recording channels <<<"$entry"
        case_dir=$(case_folder "$case")
        mkdir -p "$case_dir"
        say "$case: filing $recording, then $big_reps round(s) of extraction and the floor"
        file_archive "$catalogue" "$recording" "$case_dir"
        for ((i = 1; i <= big_reps; i++)); do
            first=no
            [ "$i" -eq 1 ] && first=yes
            extract_round "$case_dir" "$catalogue" "$channels" "$first"
        done
    done
}

# In the CSV, archive_bytes, rows and archive_digest are the miniSEED bytes written, the
# segment files read and the digest of what was written.
extract_csv() {
    local entry case catalogue recording channels case_dir t c f wall floor
    local out_bytes segments_read out_digest budget_kib
    for entry in "${extract_cases[@]}"; do
        read -r case catalogue recording channels <<<"$entry"
        case_dir=$(case_folder "$case")
        t=$case_dir/times c=$case_dir/counts f=$case_dir/floor
        wall=$(column_median 1 "$t") floor=$(column_median 1 "$f")
        read -r out_bytes segments_read out_digest budget_kib <"$case_dir/result"
        printf '%s,current,%s,%s,%d,%s,%s,%s,%.1f,%.1f,%s,%s,%s,%s,%.2f,%s,%s,%s,,\n' "$case" \
            "$catalogue" "$recording" "$(wc -l <"$t")" "$wall" "$(column_median 2 "$t")" \
            "$(column_median 3 "$t")" "$(rss_median_mib "$t")" "$(kib_as_mib "$budget_kib")" \
            "$(column_median 1 "$c")" "$(column_median 2 "$c")" "$(column_median 3 "$c")" \
            "$floor" "$(floor_ratio "$wall" "$floor")" "$out_bytes" "$segments_read" "$out_digest"
    done
}

extract_notes() {
    [ ${#extract_cases[@]} -eq 0 ] || echo "extract-*: korvane-archive extract, one run per" \
        "channel; each figure is per round (all channels); floor: extract-floor over the same" \
        "segment files; budget: the largest segment file's samples and 16 MiB"
}
