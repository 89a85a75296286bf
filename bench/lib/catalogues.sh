# shellcheck shell=bash
# The catalogues of bench/run: SQLite data sources and PostgreSQL templates of each version's
# schema, fresh copies for every run, the korvane.ini that points a case at one, and an archive
# filed into one. Sourced by bench/run; uses its globals repo, work, build, pg_dir, station,
# labels and version_dir.

pg_psql() {
    psql -X -q -v ON_ERROR_STOP=1 -h "$pg_server" -p "$KORVANE_PG_PORT" -U postgres "$@"
}

# The ODBC settings folder of catalogue $1 for version $2 (default current).
odbc_dir_of() {
    if [[ $1 == pg* ]]; then echo "$pg_dir"; else echo "$work/sqlite-${2:-current}"; fi
}

# The connect string of a catalogue.
connect_of() {
    if [[ $1 == pg* ]]; then
        echo "DSN=$KORVANE_PG_DSN;UID=$KORVANE_PG_UID;PWD=$KORVANE_PG_PWD;"
    else
        echo "DSN=KRO;UID=KRO;PWD=PLQ;"
    fi
}

# Each version gets its own SQLite data source (its DSN settings) and seeds (its schema);
# $1 is yes when the 1,000,000-row seed is needed too.
make_sqlite_catalogues() {
    local with_1m=$1 label source_dir dir
    for label in "${labels[@]}"; do
        source_dir=${version_dir[$label]}
        dir=$work/sqlite-$label
        say "SQLite catalogues of $label (its scripts/odbc-sqlite-dsn and schema)"
        mkdir -p "$dir"
        "$source_dir/scripts/odbc-sqlite-dsn" "$dir" KRO "$dir/kro.db" >/dev/null
        ODBCSYSINI=$dir ODBCINI=$dir/odbc.ini "$source_dir/scripts/init-catalogue" KRO >/dev/null
        # One file each, nothing left in a write-ahead log.
        sqlite3 "$dir/kro.db" 'pragma wal_checkpoint(truncate);' >/dev/null
        cp "$dir/kro.db" "$dir/seed-sqlite.db"
        if [ "$with_1m" = yes ]; then
            cp "$dir/kro.db" "$dir/seed-sqlite-1m.db"
            sqlite3 "$dir/seed-sqlite-1m.db" <"$repo/bench/fill-catalogue.sqlite.sql"
            sqlite3 "$dir/seed-sqlite-1m.db" 'pragma wal_checkpoint(truncate);' >/dev/null
        fi
    done
}

# Starts the private cluster and makes templates of the starting states, one set per version
# (its schema); each run gets a new database copied from one. $1 is yes when the
# 1,000,000-row template is needed too.
make_pg_catalogues() {
    local with_1m=$1 label seed unmarked
    say "PostgreSQL cluster (scripts/pg-test-cluster)"
    "$repo/scripts/pg-test-cluster" start "$pg_dir" >/dev/null
    # shellcheck disable=SC1091
    . "$pg_dir/env"
    pg_server=$(sed -n 's/^SERVER_DIR=//p' "$pg_dir/cluster")
    for label in "${labels[@]}"; do
        say "PostgreSQL catalogues of $label"
        pg_psql -d postgres -c "CREATE DATABASE seed_${label} OWNER $KORVANE_PG_UID"
        pg_psql -d "seed_${label}" -c "SET ROLE $KORVANE_PG_UID" \
            -f "${version_dir[$label]}/schema/filelist.postgres.sql" >/dev/null
        if [ "$with_1m" = yes ]; then
            seed=seed_${label}_1m
            pg_psql -d postgres -c "CREATE DATABASE $seed TEMPLATE seed_${label} STRATEGY FILE_COPY"
            pg_psql -d "$seed" -f "$repo/bench/fill-catalogue.postgres.sql"
            # A catalogue in use has been vacuumed and analysed by autovacuum long since, and
            # its pages are all-visible, which index-only scans need. One pass right after the
            # load can leave pages unmarked, so vacuum until none is left (at most three more).
            pg_psql -d "$seed" -c "VACUUM (FREEZE, ANALYZE) filelist"
            for _ in 1 2 3; do
                unmarked=$(pg_psql -d "$seed" -A -t -c \
                    "SELECT relpages - relallvisible FROM pg_class WHERE relname = 'filelist'")
                [ "$unmarked" -gt 0 ] || break
                pg_psql -d "$seed" -c "VACUUM filelist"
            done
        fi
    done
}

# The server's durability for a catalogue: the test cluster's (fsync, synchronous commit and
# full-page writes off), or all three on (the server's defaults) for pg-durable.
pg_durability() {
    local setting=off
    [ "$1" = pg-durable ] && setting=on
    pg_psql -d postgres -c "ALTER SYSTEM SET fsync = $setting" \
        -c "ALTER SYSTEM SET synchronous_commit = $setting" \
        -c "ALTER SYSTEM SET full_page_writes = $setting" -c "SELECT pg_reload_conf()" >/dev/null
}

# Sets the durability of a PostgreSQL catalogue unless the last case had set it already.
current_durability=
durability_for() {
    if [[ $1 == pg* ]] && [ "$current_durability" != "$1" ]; then
        pg_durability "$1"
        current_durability=$1
    fi
}

# Puts the catalogue of a case into its starting state for a version.
fresh_catalogue() {
    local catalogue=$1 label=$2
    case $catalogue in
    sqlite | sqlite-1m)
        local dir=$work/sqlite-$label
        rm -f "$dir/kro.db" "$dir/kro.db-wal" "$dir/kro.db-shm"
        cp "$dir/seed-$catalogue.db" "$dir/kro.db"
        ;;
    pg | pg-durable | pg-1m)
        local seed=seed_${label}
        [ "$catalogue" = pg-1m ] && seed=seed_${label}_1m
        pg_psql -d postgres -c "DROP DATABASE IF EXISTS $KORVANE_PG_DATABASE WITH (FORCE)" \
            -c "CREATE DATABASE $KORVANE_PG_DATABASE TEMPLATE $seed OWNER $KORVANE_PG_UID STRATEGY FILE_COPY"
        ;;
    esac
}

# Runs a query on the catalogue of a case (of the current version when none is given): CSV
# lines, or one bare value.
catalogue_query() {
    local catalogue=$1 query=$2 label=${3:-current}
    case $catalogue in
    sqlite*) sqlite3 -csv "$work/sqlite-$label/kro.db" "$query" ;;
    pg*) pg_psql -d "$KORVANE_PG_DATABASE" -A -t -F, -c "$query" ;;
    esac
}

# korvane.ini of a case: its data source, the archive, and a storage limit far above what
# the catalogue holds, so that every flush runs the storage check and none deletes.
write_config() {
    local catalogue=$1 dir=$2 data_root=${3:-$work/archive}
    local odbc=KRO user=KRO password=PLQ
    if [[ $catalogue == pg* ]]; then
        odbc=$KORVANE_PG_DSN user=$KORVANE_PG_UID password=$KORVANE_PG_PWD
    fi
    cat >"$dir/korvane.ini" <<INI
[DATABASE]
ODBC=$odbc
USER=$user
PASSWORD=$password

[DATA]
DIR=$data_root

[SYSTEM]
NSTA=1

[STA0]
NAME=$station
MAXFILETIME=60
SIZEMB=100000000
INI
}

# Files recording $2 with korvane into a fresh catalogue $1 and an empty archive
# ($work/archive), with the korvane.ini it writes in folder $3.
file_archive() {
    local catalogue=$1 recording=$2 case_dir=$3
    write_config "$catalogue" "$case_dir"
    durability_for "$catalogue"
    fresh_catalogue "$catalogue" current >/dev/null
    rm -rf "$work/archive" && mkdir -p "$work/archive"
    (cd "$case_dir" && ODBCSYSINI=$(odbc_dir_of "$catalogue") \
        ODBCINI=$(odbc_dir_of "$catalogue")/odbc.ini "$build/korvane" \
        "$work/$recording.dat" "$station" >"$case_dir/filing") || true
    grep -qx 'Done!' "$case_dir/filing" || { cat "$case_dir/filing" >&2; exit 1; }
}
