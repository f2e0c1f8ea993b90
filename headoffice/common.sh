# Shared by the head-office scripts: settings, paths and how to run as the
# cluster's owner.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/.." && pwd)
_env_port=${ZAREL_PGPORT-}; _env_admin=${ZAREL_PGADMIN-}; _env_pw=${ZAREL_PGPASSWORD-}; _env_db=${ZAREL_PGDATABASE-}
_env_maxconn=${ZAREL_PGMAXCONNECTIONS-}; _env_replicas=${ZAREL_REPLICA_PORTS-}; _env_options=${ZAREL_PGOPTIONS-}
# shellcheck disable=SC1091
. "$here/head-office.conf"
ZAREL_PGPORT=${_env_port:-$ZAREL_PGPORT}
ZAREL_PGADMIN=${_env_admin:-$ZAREL_PGADMIN}
ZAREL_PGPASSWORD=${_env_pw:-$ZAREL_PGPASSWORD}
ZAREL_PGDATABASE=${_env_db:-$ZAREL_PGDATABASE}
ZAREL_PGMAXCONNECTIONS=${_env_maxconn:-$ZAREL_PGMAXCONNECTIONS}
ZAREL_REPLICA_PORTS=${_env_replicas:-$ZAREL_REPLICA_PORTS}
ZAREL_PGOPTIONS=${_env_options:-$ZAREL_PGOPTIONS}
export ZAREL_PGPORT ZAREL_PGADMIN ZAREL_PGPASSWORD ZAREL_PGDATABASE ZAREL_PGMAXCONNECTIONS ZAREL_REPLICA_PORTS ZAREL_PGOPTIONS

PGBIN=${PGBIN:-$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)}
[ -x "$PGBIN/pg_ctl" ] || { echo "PostgreSQL server binaries not found (install postgresql)" >&2; exit 1; }

# The cluster lives under var/ of the checkout. When the server's owner cannot
# reach that folder (a checkout under a private home), it lives under
# /var/tmp instead, in a folder named after the checkout.
pick_var() {
    local v=${ZAREL_VAR:-$repo/var}
    mkdir -p "$v"
    if [ "$(id -u)" = 0 ] && ! runuser -u postgres -- test -w "$v" 2>/dev/null; then
        chown postgres: "$v" 2>/dev/null || true
        if ! runuser -u postgres -- test -w "$v" 2>/dev/null; then
            v=/var/tmp/zarel-pg-$(printf '%s' "$repo" | md5sum | cut -c1-12)
            mkdir -p "$v"; chown postgres: "$v"
        fi
    fi
    printf '%s' "$v"
}
ZAREL_VAR=$(pick_var)
PGDATA=$ZAREL_VAR/pg
export PGDATA

as_owner() {
    if [ "$(id -u)" = 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi
}

psql_admin() {
    PGPASSWORD=$ZAREL_PGPASSWORD "$PGBIN/psql" -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$ZAREL_PGPORT" -U "$ZAREL_PGADMIN" "$@"
}

# Starts the cluster in $PGDATA on 127.0.0.1:$ZAREL_PGPORT and waits until it
# accepts connections. Extra arguments are further server options ("-c x=y").
pg_start() {
    as_owner "$PGBIN/pg_ctl" -D "$PGDATA" -w -t 60 -l "$PGDATA/server.log" \
        -o "-p $ZAREL_PGPORT -c listen_addresses=127.0.0.1 -c unix_socket_directories= -c fsync=on -c max_connections=$ZAREL_PGMAXCONNECTIONS $ZAREL_PGOPTIONS $*" \
        start >/dev/null
}
