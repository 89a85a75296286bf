# shellcheck shell=bash
# Helpers of every family of bench/run: messages, digests, medians, timed runs with their
# catalogue statements counted. Sourced by bench/run; uses its globals work, timer and counter.

say() { echo "== $*" >&2; }

digest() { sha256sum | cut -c1-12; }

# Median of the numbers on standard input.
median() {
    sort -g | awk '{v[NR] = $1} END {
        if (NR == 0) { print "nan"; exit }
        if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Median of column $1 of file $2.
column_median() { awk -v c="$1" '{print $c}' "$2" | median; }

# Median of the peak memory (column 4, KiB) of a times file, in MiB.
rss_median_mib() { awk '{print $4 / 1024}' "$1" | median; }

# KiB as MiB.
kib_as_mib() { awk -v b="$1" 'BEGIN {print b / 1024}'; }

# Wall time over floor time.
floor_ratio() { awk -v w="$1" -v f="$2" 'BEGIN {print w / f}'; }

# The folder of a case's files: its name with the slashes made underscores.
case_folder() { echo "$work/case/${1//\//_}"; }

# The statements, prepares and transactions of a count file written by the ODBC call counter
# (one line per process that loaded it; the timer's own has no calls), summed.
count_totals() {
    awk '{for (f = 1; f <= NF; f++) {split($f, kv, "="); s[kv[1]] += kv[2]}}
         END {print s["executions"] + 0, s["prepares"] + 0, s["transactions"] + 0}' "$1"
}

# Runs a command in folder $1 with the ODBC settings of folder $2, timed into file $3, its ODBC
# calls counted into $1/count; the rest is the command.
timed_counted() {
    local case_dir=$1 odbc_dir=$2 time_file=$3
    shift 3
    (cd "$case_dir" && ODBCSYSINI=$odbc_dir ODBCINI=$odbc_dir/odbc.ini LD_PRELOAD=$counter \
        ODBC_CALL_COUNT_FILE=$case_dir/count "$timer" "$time_file" "$@")
}
