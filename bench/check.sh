# shellcheck shell=bash
# The check family of bench/run (this checkout's programs): korvane-archive check of an archive
# of 100,000 or 1,000,000 segment files and rows of one station (make-archive: 12 channels, hourly, 10
# samples each; rows loaded in bulk into a fresh catalogue), consistent and with 1% of its
# segments damaged, in rounds of a check and the floor (a check changes nothing); a damaged
# case then has one repair timed (its own line, .../repair), and a check after it must find
# the archive consistent. The floor is check-floor: one query of all the rows, and a walk of
# the directories with a stat and a 512-byte read of every file.

# Cases: name, catalogue, every how many segments one is damaged (0: none), segments.
# A check's memory must not grow with the segments of a station: 1m beside 100k.
readonly check_budget_mib=32
check_all_cases=(
    "check-sqlite/100k sqlite 0 100000"
    "check-sqlite/100k-1pct sqlite 100 100000"
    "check-sqlite/1m sqlite 0 1000000"
    "check-pg/100k pg 0 100000"
    "check-pg/100k-1pct pg 100 100000"
    "check-pg/1m pg 0 1000000"
)

# Loads the rows make-archive wrote into the fresh catalogue of a case.
load_check_rows() {
    local catalogue=$1 rows=$2
    case $catalogue in
    sqlite) sqlite3 "$work/sqlite-current/kro.db" ".import --csv $rows filelist" ;;
    pg)
        pg_psql -d "$KORVANE_PG_DATABASE" -c "SET ROLE $KORVANE_PG_UID" \
            -c "\\copy filelist (sta, sps, gain, cpath, datatype, ch, creater, lddate, tbegin, tqty, foff) from '$rows' with (format csv)" \
            -c "VACUUM ANALYZE filelist" >/dev/null
        ;;
    esac
}

# Runs korvane-archive check with the arguments after the first four, timed into $3, its
# standard error into the case's file err; prints the status (standard output is the caller's).
check_timed() {
    local case_dir=$1 catalogue=$2 time_file=$3 status=0
    shift 3
    timed_counted "$case_dir" "$(odbc_dir_of "$catalogue")" "$time_file" \
        "$build/korvane-archive" check "$@" 2>"$case_dir/err" >&3 || status=$?
    echo "$status"
}

check_measure() {
    local entry case catalogue damage_every check_segments case_dir check_root expected_status i status
    local damage_args
    check_root=$work/check-archive
    for entry in "${check_cases[@]}"; do
        read -r case catalogue damage_every check_segments <<<"$entry"
        case_dir=$(case_folder "$case")
        mkdir -p "$case_dir"
        write_config "$catalogue" "$case_dir" "$check_root"
        durability_for "$catalogue"
        say "$case: $check_segments segment files and rows, then $reps round(s) of check and the floor"
        rm -rf "$check_root"
        damage_args=()
        [ "$damage_every" -eq 0 ] || damage_args=("$damage_every")
        "$build/make-archive" "$check_root" "$work/check-rows.csv" "$check_segments" "${damage_args[@]}"
        fresh_catalogue "$catalogue" current >/dev/null
        load_check_rows "$catalogue" "$work/check-rows.csv"
        expected_status=0
        [ "$damage_every" -eq 0 ] || expected_status=4
        : >"$case_dir/times" && : >"$case_dir/floor" && : >"$case_dir/counts"
        for ((i = 1; i <= reps; i++)); do
            : >"$case_dir/count"
            sync
            status=$(check_timed "$case_dir" "$catalogue" "$case_dir/time" 3>"$case_dir/out")
            if [ "$status" -ne "$expected_status" ] || [ -s "$case_dir/err" ]; then
                echo "$case: check gave status $status, not $expected_status:" >&2
                cat "$case_dir/err" >&2
                exit 1
            fi
            cat "$case_dir/time" >>"$case_dir/times"
            count_totals "$case_dir/count" >>"$case_dir/counts"
            sync
            timed_counted "$case_dir" "$(odbc_dir_of "$catalogue")" "$case_dir/time" \
                "$build/check-floor" "$(connect_of "$catalogue")" "$check_root" >/dev/null
            cat "$case_dir/time" >>"$case_dir/floor"
        done
        # What was checked: the archive's bytes, the rows, the findings and the output's digest.
        echo "$(du -sb "$check_root" | cut -f1) $(wc -l <"$work/check-rows.csv")" \
            "$(grep -vc '^summary' "$case_dir/out")" "$(digest <"$case_dir/out")" >"$case_dir/result"
        if [ "$damage_every" -ne 0 ]; then
            : >"$case_dir/count"
            sync
            status=$(check_timed "$case_dir" "$catalogue" "$case_dir/repair-time" --repair \
                3>"$case_dir/repair-out")
            [ "$status" -eq 1 ] || { echo "$case: the repair gave status $status" >&2; cat "$case_dir/err" >&2; exit 1; }
            count_totals "$case_dir/count" >"$case_dir/repair-counts"
            status=$(check_timed "$case_dir" "$catalogue" "$case_dir/time" 3>/dev/null)
            [ "$status" -eq 0 ] || { echo "$case: a check after the repair gave status $status" >&2; exit 1; }
            echo "$(du -sb "$check_root" | cut -f1) $(grep -c '^repair' "$case_dir/repair-out")" \
                "$(digest <"$case_dir/repair-out")" >"$case_dir/repair-result"
        fi
    done
    rm -rf "$work/check-archive" "$work/check-rows.csv"
}

check_csv() {
    local entry case catalogue damage_every check_segments case_dir t c f wall floor recording
    local archive_bytes rows findings out_digest user sys rss statements prepares transactions
    local actions
    for entry in "${check_cases[@]}"; do
        read -r case catalogue damage_every check_segments <<<"$entry"
        case_dir=$(case_folder "$case")
        t=$case_dir/times c=$case_dir/counts f=$case_dir/floor
        wall=$(column_median 1 "$t") floor=$(column_median 1 "$f")
        read -r archive_bytes rows findings out_digest <"$case_dir/result"
        recording="${check_segments}-segments"
        [ "$damage_every" -eq 0 ] || recording+="-1-in-$damage_every-damaged"
        printf '%s,current,%s,%s,%d,%s,%s,%s,%.1f,%s,%s,%s,%s,%s,%.2f,%s,%s,,,%s\n' \
            "$case" "$catalogue" "$recording" "$(wc -l <"$t")" "$wall" "$(column_median 2 "$t")" \
            "$(column_median 3 "$t")" "$(rss_median_mib "$t")" "$check_budget_mib" \
            "$(column_median 1 "$c")" "$(column_median 2 "$c")" "$(column_median 3 "$c")" \
            "$floor" "$(floor_ratio "$wall" "$floor")" "$archive_bytes" "$rows" "$out_digest"
        if [ "$damage_every" -ne 0 ]; then
            read -r wall user sys rss <"$case_dir/repair-time"
            read -r statements prepares transactions <"$case_dir/repair-counts"
            read -r archive_bytes actions out_digest <"$case_dir/repair-result"
            printf '%s/repair,current,%s,%s,1,%s,%s,%s,%.1f,%s,%s,%s,%s,%s,%.2f,%s,%s,,,%s\n' \
                "$case" "$catalogue" "$recording" "$wall" "$user" "$sys" "$(kib_as_mib "$rss")" \
                "$check_budget_mib" "$statements" "$prepares" "$transactions" "$floor" "$(floor_ratio "$wall" "$floor")" \
                "$archive_bytes" "$rows" "$out_digest"
        fi
    done
}

check_notes() {
    local entry case damage_every findings actions line
    [ ${#check_cases[@]} -eq 0 ] || echo "check-*: korvane-archive check of 100k or 1m" \
        "segment files and rows of one station (make-archive), consistent and with 1 in 100" \
        "segments damaged; .../repair: one check --repair of the damaged archive; floor:" \
        "check-floor (one query of all rows; a walk with a stat and a 512-byte read of every file)"
    for entry in "${check_cases[@]}"; do
        read -r case _ damage_every _ <<<"$entry"
        read -r _ _ findings _ <"$(case_folder "$case")/result"
        line="$case: $findings finding lines"
        if [ "$damage_every" -ne 0 ]; then
            read -r _ actions _ <"$(case_folder "$case")/repair-result"
            line+=", $actions repair actions"
        fi
        echo "$line"
    done
}
