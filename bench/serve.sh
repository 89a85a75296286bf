# shellcheck shell=bash
# The serving family of bench/run (this checkout's programs): korvane-archive serve started by
# the bench on a free loopback port, each case beside its floor in the same run.
#
# dataselect-24h: the case's recording filed by korvane into a fresh catalogue and an empty
#   archive (hourly segments), then rounds, taking turns, of korvane-archive extract of 24 hours
#   of one channel (-o a file) and of curl asking dataselect for the same window (to a file).
#   The floor is extract's time; both outputs must be the same bytes (cmp), or the bench fails.
#   The served figures are curl's wall time and the server's user and system time and peak
#   memory (VmHWM) over the request.
# wrk-32x1h: a fresh server over the same archive and wrk with 32 connections, each request a
#   random one-hour window of one of the channels (bench/lib/serve-hours.lua, fixed seeds), for
#   10 s (3 s with --quick). Its floor is the time extract takes for the same bytes, at the rate
#   of dataselect-24h's extract. Any answer with an error status, or a connection refused,
#   fails the bench.
# serve-avail: availability of the 1,000,000-row catalogue (every station, text) through the
#   server against the command korvane-archive availability; both must write the same bytes.
#
# The memory budget of the server is 64 MiB and 1 MiB per connection its clients hold.

# Cases: name, catalogue, recording filed (- for none), kind.
serve_all_cases=(
    "serve-sqlite/dataselect-24h sqlite 24h-3x200 dataselect"
    "serve-sqlite/wrk-32x1h sqlite 24h-3x200 wrk"
    "serve-pg/dataselect-24h pg 24h-3x200 dataselect"
    "serve-pg/wrk-32x1h pg 24h-3x200 wrk"
    "sqlite-1m/serve-avail sqlite-1m - avail"
    "pg-1m/serve-avail pg-1m - avail"
)
readonly serve_channels=BHZ,BHN,BHE serve_wrk_connections=32

# The running server: its process and its URL.
serve_pid=
serve_url=

# Starts korvane-archive serve in folder $1 over catalogue $2 with the options that follow,
# its ODBC calls counted into $1/count, and waits for the address it listens on.
serve_start() {
    local case_dir=$1 catalogue=$2
    shift 2
    local odbc_dir
    odbc_dir=$(odbc_dir_of "$catalogue")
    : >"$case_dir/count"
    (
        cd "$case_dir"
        export ODBCSYSINI=$odbc_dir ODBCINI=$odbc_dir/odbc.ini LD_PRELOAD=$counter \
            ODBC_CALL_COUNT_FILE=$case_dir/count
        exec "$build/korvane-archive" serve --listen 127.0.0.1:0 "$@" 2>"$case_dir/serve.log"
    ) &
    serve_pid=$!
    local port=
    for _ in $(seq 300); do
        port=$(sed -n 's|.*listening on http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' \
            "$case_dir/serve.log" 2>/dev/null)
        [ -z "$port" ] || break
        kill -0 "$serve_pid" 2>/dev/null || break
        sleep 0.1
    done
    if [ -z "$port" ]; then
        echo "${case_dir##*/}: the server did not start:" >&2
        cat "$case_dir/serve.log" >&2
        exit 1
    fi
    serve_url=http://127.0.0.1:$port
}

# The server's peak resident memory so far, KiB.
serve_peak_kib() { awk '/^VmHWM:/ {print $2}' "/proc/$serve_pid/status"; }

# The server's user and system time so far, seconds.
serve_cpu() {
    awk -v tick="$(getconf CLK_TCK)" '{print $14 / tick, $15 / tick}' "/proc/$serve_pid/stat"
}

# Stops the server (SIGTERM) and checks that it ended with status 0.
serve_stop() {
    local status=0
    kill -TERM "$serve_pid"
    wait "$serve_pid" || status=$?
    serve_pid=
    if [ "$status" -ne 0 ]; then
        echo "the server ended with status $status" >&2
        exit 1
    fi
}

# Ends a server left running by a failure (bench/run's exit).
serve_cleanup() {
    [ -z "$serve_pid" ] || kill -TERM "$serve_pid" 2>/dev/null || true
}

# GET $2 to file $3 with curl, timed: appends to $1/times curl's wall time and the server's
# user time, system time and peak memory over the request. Fails the bench on any status but 200.
serve_fetch() {
    local case_dir=$1 url=$2 out=$3
    local before after status=0 code
    before=$(serve_cpu)
    "$timer" "$case_dir/fetch.time" curl -sS -o "$out" -w '%{http_code}' "$url" \
        >"$case_dir/code" || status=$?
    after=$(serve_cpu)
    code=$(cat "$case_dir/code")
    if [ "$status" -ne 0 ] || [ "$code" != 200 ]; then
        echo "${case_dir##*/}: $url: curl status $status, HTTP status $code" >&2
        exit 1
    fi
    echo "$(cut -d' ' -f1 "$case_dir/fetch.time") $before $after $(serve_peak_kib)" |
        awk '{print $1, $4 - $2, $5 - $3, $6}' >>"$case_dir/times"
}

# Fails the bench unless files $2 and $3 hold the same bytes ($1 names the case).
serve_same_bytes() {
    cmp -s "$2" "$3" || {
        echo "$1: the server's answer differs from the command's output" >&2
        cmp "$2" "$3" >&2 || true
        exit 1
    }
}

# The server's statements per request: the counted total over $2 requests.
serve_statements() {
    count_totals "$1/count" | awk -v n="$2" '{printf "%.0f %.0f %.0f\n", $1 / n, $2 / n, $3 / n}'
}

# dataselect-24h of catalogue $1 in folder $2: rounds of extract and of the same window served.
serve_dataselect_rounds() {
    local catalogue=$1 case_dir=$2
    local extracted=$work/serve-extract.mseed served=$work/serve-dataselect.mseed i status
    local url
    serve_start "$case_dir" "$catalogue"
    url="$serve_url/fdsnws/dataselect/1/query?sta=$station&cha=BHZ"
    url+="&start=2003-02-01T00:00:00&end=2003-02-02T00:00:00"
    for ((i = 1; i <= big_reps; i++)); do
        sync
        status=0
        (cd "$case_dir" && ODBCSYSINI=$(odbc_dir_of "$catalogue") \
            ODBCINI=$(odbc_dir_of "$catalogue")/odbc.ini "$timer" "$case_dir/extract.time" \
            "$build/korvane-archive" extract "$station" BHZ 2003-02-01 2003-02-02 \
            -o "$extracted" 2>"$case_dir/stderr") || status=$?
        if [ "$status" -ne 0 ] || [ -s "$case_dir/stderr" ]; then
            echo "${case_dir##*/}: extract failed (status $status):" >&2
            cat "$case_dir/stderr" >&2
            exit 1
        fi
        cat "$case_dir/extract.time" >>"$case_dir/floor"
        sync
        serve_fetch "$case_dir" "$url" "$served"
        serve_same_bytes "${case_dir##*/}" "$extracted" "$served"
    done
    echo "$(stat -c %s "$served") $(channel_segments BHZ | wc -l) $(digest <"$served")" \
        "$(((64 + 1) * 1024))" >"$case_dir/result"
    rm -f "$extracted" "$served"
    serve_stop
    serve_statements "$case_dir" "$big_reps" >"$case_dir/counts"
}

# wrk-32x1h of catalogue $1 in folder $2, the extract rate taken from folder $3 (its
# dataselect-24h): one run of wrk against a fresh server.
serve_wrk_run() {
    local catalogue=$1 case_dir=$2 rate_dir=$3
    local seconds=10 before after
    [ "$reps" -gt 1 ] || seconds=3
    # Each address may hold half of --max-connections: room for all of wrk's.
    serve_start "$case_dir" "$catalogue" --max-connections $((4 * serve_wrk_connections))
    sync
    before=$(serve_cpu)
    wrk -t2 -c"$serve_wrk_connections" -d"${seconds}s" --timeout 30s \
        -s "$bench/lib/serve-hours.lua" "$serve_url" -- "$station" "$first_second" 86400 \
        "$serve_channels" >"$case_dir/wrk.out"
    after=$(serve_cpu)
    local summary
    summary=$(sed -n 's/^serve-hours //p' "$case_dir/wrk.out")
    [ -n "$summary" ] || { cat "$case_dir/wrk.out" >&2; exit 1; }
    local requests bytes wall status_errors connect_errors read_errors write_errors timeouts
    eval "$(tr ' ' '\n' <<<"$summary" | sed 's/^seconds=/wall=/')"
    echo "$summary" >"$case_dir/summary"
    if [ "$status_errors" -ne 0 ] || [ "$connect_errors" -ne 0 ]; then
        echo "${case_dir##*/}: $status_errors answers with an error status, $connect_errors" \
            "connections refused:" >&2
        cat "$case_dir/wrk.out" >&2
        grep -v '" 200 ' "$case_dir/serve.log" | head -n 20 >&2
        exit 1
    fi
    echo "$wall $before $after $(serve_peak_kib)" | awk '{print $1, $4 - $2, $5 - $3, $6}' \
        >"$case_dir/times"
    serve_stop
    serve_statements "$case_dir" "$requests" >"$case_dir/counts"
    # The floor: extract's time for as many bytes, at the median rate of its rounds.
    local extract_wall extract_bytes
    extract_wall=$(column_median 1 "$rate_dir/floor")
    read -r extract_bytes _ <"$rate_dir/result"
    awk -v b="$bytes" -v w="$extract_wall" -v e="$extract_bytes" 'BEGIN {print b * w / e}' \
        >"$case_dir/floor"
    echo "$bytes $requests - $(((64 + serve_wrk_connections) * 1024))" >"$case_dir/result"
}

# serve-avail of catalogue $1 in folder $2: rounds of the command and of the server's answer.
serve_avail_rounds() {
    local catalogue=$1 case_dir=$2
    local listed=$work/serve-availability.txt served=$work/serve-availability-served.txt i
    write_config "$catalogue" "$case_dir"
    fresh_catalogue "$catalogue" current >/dev/null
    serve_start "$case_dir" "$catalogue"
    for ((i = 1; i <= reps; i++)); do
        (cd "$case_dir" && ODBCSYSINI=$(odbc_dir_of "$catalogue") \
            ODBCINI=$(odbc_dir_of "$catalogue")/odbc.ini "$timer" "$case_dir/cli.time" \
            "$build/korvane-archive" availability >"$listed") ||
            { echo "${case_dir##*/}: availability failed" >&2; exit 1; }
        cat "$case_dir/cli.time" >>"$case_dir/floor"
        serve_fetch "$case_dir" "$serve_url/fdsnws/availability/1/query" "$served"
        serve_same_bytes "${case_dir##*/}" "$listed" "$served"
    done
    echo "$(stat -c %s "$served") $(wc -l <"$served") $(digest <"$served")" \
        "$(((64 + 1) * 1024))" >"$case_dir/result"
    rm -f "$listed" "$served"
    serve_stop
    serve_statements "$case_dir" "$reps" >"$case_dir/counts"
}

serve_measure() {
    local entry case catalogue recording kind case_dir
    local -A filed=()
    for entry in "${serve_cases[@]}"; do
        read -r case catalogue recording kind <<<"$entry"
        case_dir=$(case_folder "$case")
        rm -rf "$case_dir" && mkdir -p "$case_dir"
        case $kind in
        dataselect | wrk)
            # dataselect-24h's extract rounds are wrk-32x1h's floor: run whenever either is.
            local rate_dir
            rate_dir=$(case_folder "serve-$catalogue/dataselect-24h")
            if [ -z "${filed[$catalogue]:-}" ]; then
                say "serve-$catalogue: filing $recording, then $big_reps round(s) of extract" \
                    "and dataselect"
                mkdir -p "$rate_dir"
                file_archive "$catalogue" "$recording" "$rate_dir"
                serve_dataselect_rounds "$catalogue" "$rate_dir"
                filed[$catalogue]=yes
            fi
            if [ "$kind" = wrk ]; then
                say "$case: wrk, $serve_wrk_connections connections"
                cp "$rate_dir/korvane.ini" "$case_dir/"
                serve_wrk_run "$catalogue" "$case_dir" "$rate_dir"
            fi
            ;;
        avail)
            say "$case: $reps round(s) of availability and the server's answer"
            serve_avail_rounds "$catalogue" "$case_dir"
            ;;
        esac
    done
}

# In the CSV, archive_bytes, rows and archive_digest are the bytes served, the segment files
# read (dataselect), requests (wrk) or lines (avail), and the digest of what was served.
serve_csv() {
    local entry case catalogue recording kind case_dir t wall floor
    local bytes rows out_digest budget_kib
    for entry in "${serve_cases[@]}"; do
        read -r case catalogue recording kind <<<"$entry"
        case_dir=$(case_folder "$case")
        t=$case_dir/times
        wall=$(column_median 1 "$t") floor=$(column_median 1 "$case_dir/floor")
        read -r bytes rows out_digest budget_kib <"$case_dir/result"
        [ "$out_digest" != - ] || out_digest=
        [ "$recording" != - ] || recording=availability
        printf '%s,current,%s,%s,%d,%s,%s,%s,%.1f,%.1f,%s,%s,%s,%s,%.2f,%s,%s,%s,,\n' "$case" \
            "$catalogue" "$recording" "$(wc -l <"$t")" "$wall" "$(column_median 2 "$t")" \
            "$(column_median 3 "$t")" "$(rss_median_mib "$t")" "$(kib_as_mib "$budget_kib")" \
            "$(column_median 1 "$case_dir/counts")" "$(column_median 2 "$case_dir/counts")" \
            "$(column_median 3 "$case_dir/counts")" "$floor" "$(floor_ratio "$wall" "$floor")" \
            "$bytes" "$rows" "$out_digest"
    done
}

serve_notes() {
    [ ${#serve_cases[@]} -gt 0 ] || return 0
    echo "serve-*: korvane-archive serve on a loopback port; wall: curl's (wrk: the run's);" \
        "user, sys, RSS: the server's over the requests (RSS: its peak, VmHWM); stmts: the" \
        "server's statements per request; budget: 64 MiB and 1 MiB per client connection"
    echo "serve-*/dataselect-24h: 24 h of one channel (curl to a file) against extract -o of" \
        "the same window, taking turns; floor: extract's time (target: at most 1.2x); the same" \
        "bytes (cmp) in every round"
    local entry case kind case_dir
    for entry in "${serve_cases[@]}"; do
        read -r case _ _ kind <<<"$entry"
        [ "$kind" = wrk ] || continue
        case_dir=$(case_folder "$case")
        local requests bytes wall status_errors connect_errors read_errors write_errors timeouts
        eval "$(tr ' ' '\n' <"$case_dir/summary" | sed 's/^seconds=/wall=/')"
        awk -v c="$case" -v n="$requests" -v b="$bytes" -v w="$wall" -v r="$read_errors" \
            -v t="$timeouts" -v k="$serve_wrk_connections" 'BEGIN {
                printf "%s: wrk, %d connections, random one-hour windows of 3 channels: %d " \
                    "requests in %.1f s, %.1f requests/s, %.1f MB/s (bodies and headers); no " \
                    "error status; %d read errors, %d timeouts; floor: extract'"'"'s time for " \
                    "the same bytes at dataselect-24h'"'"'s rate\n", c, k, n, w, n / w,
                    b / w / 1e6, r, t }'
    done
    [[ " ${serve_cases[*]} " != *" avail "* ]] || echo "*/serve-avail: the availability query of every station (text) through the server" \
        "against korvane-archive availability; floor: the command's time; the same bytes (cmp)"
}
