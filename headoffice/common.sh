# Shared by the head-office scripts: settings, paths and how to run as the
# cluster's owner.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(cd "$here/.." && pwd)
_env_port=${ZAREL_PGPORT-}; _env_admin=${ZAREL_PGADMIN-}; _env_pw=${ZAREL_PGPASSWORD-}; _env_db=${ZAREL_PGDATABASE-}
_env_till=${ZAREL_PGTILL-}; _env_tillpw=${ZAREL_PGTILLPASSWORD-}
_env_maxconn=${ZAREL_PGMAXCONNECTIONS-}; _env_replicas=${ZAREL_REPLICA_PORTS-}; _env_options=${ZAREL_PGOPTIONS-}
# shellcheck disable=SC1091
. "$here/head-office.conf"
ZAREL_PGPORT=${_env_port:-$ZAREL_PGPORT}
ZAREL_PGADMIN=${_env_admin:-$ZAREL_PGADMIN}
ZAREL_PGPASSWORD=${_env_pw:-$ZAREL_PGPASSWORD}
ZAREL_PGDATABASE=${_env_db:-$ZAREL_PGDATABASE}
ZAREL_PGTILL=${_env_till:-$ZAREL_PGTILL}
ZAREL_PGTILLPASSWORD=${_env_tillpw:-$ZAREL_PGTILLPASSWORD}
ZAREL_PGMAXCONNECTIONS=${_env_maxconn:-$ZAREL_PGMAXCONNECTIONS}
ZAREL_REPLICA_PORTS=${_env_replicas:-$ZAREL_REPLICA_PORTS}
ZAREL_PGOPTIONS=${_env_options:-$ZAREL_PGOPTIONS}
export ZAREL_PGPORT ZAREL_PGADMIN ZAREL_PGPASSWORD ZAREL_PGDATABASE ZAREL_PGTILL ZAREL_PGTILLPASSWORD ZAREL_PGMAXCONNECTIONS ZAREL_REPLICA_PORTS ZAREL_PGOPTIONS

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
    serve_tls "$PGDATA"
    as_owner "$PGBIN/pg_ctl" -D "$PGDATA" -w -t 60 -l "$PGDATA/server.log" \
        -o "-p $ZAREL_PGPORT -c listen_addresses=127.0.0.1 -c unix_socket_directories= -c fsync=on -c max_connections=$ZAREL_PGMAXCONNECTIONS $ZAREL_PGOPTIONS $*" \
        start >/dev/null
}

# The tills' login role (ZAREL_PGTILL): created when missing, its password set
# from head-office.conf. Roles belong to the whole cluster (and reach the
# standbys by replication); their rights are granted book by book.
ensure_till_login() {
    PGOPTIONS="-c client_min_messages=warning" psql_admin -d postgres \
        -v till="$ZAREL_PGTILL" -v tillpassword="$ZAREL_PGTILLPASSWORD" -f "$here/sql/till-login.sql" >/dev/null
}

# Grants the till login its rights (sql/till-rights.sql) in every account book
# of database $1 registered in msdb, after creating what an older book lacks.
grant_till_rights() {
    local db=$1 books book
    books=$(psql_admin -d "$db" -tA -c "SELECT a.DBName FROM msdb.AccountInfo a
                                         JOIN pg_namespace n ON n.nspname = a.DBName ORDER BY 1")
    for book in $books; do
        case $book in *[!A-Za-z0-9_]*|'') echo "skipping account book $book: unexpected name" >&2; continue ;; esac
        PGOPTIONS="-c client_min_messages=warning" psql_admin -d "$db" -1 -v till="$ZAREL_PGTILL" \
            -c "SET search_path TO \"$book\", public" \
            -f "$here/sql/spend-conflict.sql" -f "$here/sql/point-offset.sql" -f "$here/sql/till-rights.sql" >/dev/null
    done
}

# TLS of the head office: a certificate authority of its own and a server
# certificate it signed for 127.0.0.1 and localhost, kept in $ZAREL_TLS_DIR
# (var/tls of the checkout). Tills name ca.crt as [ConnectSet] SslRootCert.
# Made once; a second head office of the checkout (the replicated pair, a
# test's own cluster) serves the same certificate.
ZAREL_TLS_DIR=${ZAREL_TLS_DIR:-$repo/var/tls}
export ZAREL_TLS_DIR
ensure_certificates() {
    [ -s "$ZAREL_TLS_DIR/ca.crt" ] && [ -s "$ZAREL_TLS_DIR/server.crt" ] && [ -s "$ZAREL_TLS_DIR/server.key" ] && return 0
    command -v openssl >/dev/null || { echo "openssl not found (scripts/install-deps installs it)" >&2; return 1; }
    mkdir -p "$ZAREL_TLS_DIR"
    (
        flock 9
        [ -s "$ZAREL_TLS_DIR/server.key" ] && exit 0
        local t
        t=$(mktemp -d "$ZAREL_TLS_DIR/.new.XXXXXX")
        trap 'rm -rf "$t"' EXIT
        openssl req -x509 -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3650 \
            -subj "/CN=Zarel demo head office CA" -keyout "$t/ca.key" -out "$t/ca.crt" \
            -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
        openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
            -subj "/CN=localhost" -keyout "$t/server.key" -out "$t/server.csr" 2>/dev/null
        printf '%s\n' "basicConstraints=CA:FALSE" "keyUsage=critical,digitalSignature" \
            "extendedKeyUsage=serverAuth" "subjectAltName=IP:127.0.0.1,DNS:localhost" > "$t/server.ext"
        openssl x509 -req -in "$t/server.csr" -CA "$t/ca.crt" -CAkey "$t/ca.key" -CAcreateserial -days 3650 \
            -extfile "$t/server.ext" -out "$t/server.crt" 2>/dev/null
        chmod 600 "$t/ca.key" "$t/server.key"
        chmod 644 "$t/ca.crt" "$t/server.crt"
        mv "$t/ca.key" "$t/ca.crt" "$t/server.crt" "$ZAREL_TLS_DIR/"
        mv "$t/server.key" "$ZAREL_TLS_DIR/"
    ) 9>"$ZAREL_TLS_DIR/.lock"
}

# Makes the server of data folder $1 serve TLS with the head office's
# certificate and take the tills' login only over TLS; every other login
# (the administrator's scripts, a standby's replication) as before.
serve_tls() {
    local dir=$1
    ensure_certificates
    cat "$ZAREL_TLS_DIR/server.crt" | as_owner tee "$dir/server.crt" >/dev/null
    as_owner touch "$dir/server.key"; as_owner chmod 600 "$dir/server.key"
    cat "$ZAREL_TLS_DIR/server.key" | as_owner tee "$dir/server.key" >/dev/null
    as_owner tee "$dir/pg_hba.conf" >/dev/null <<HBA
# Written by headoffice/common.sh (serve_tls). First matching line wins.
# The tills' login: only over TLS, password by scram-sha-256.
hostnossl all         $ZAREL_PGTILL  all           reject
hostssl   all         $ZAREL_PGTILL  127.0.0.1/32  scram-sha-256
hostssl   all         $ZAREL_PGTILL  ::1/128       scram-sha-256
# The administrator (head-office scripts) and the standbys' replication.
host      all         all            127.0.0.1/32  scram-sha-256
host      all         all            ::1/128       scram-sha-256
host      replication all            127.0.0.1/32  scram-sha-256
HBA
    if ! as_owner grep -q "^ssl = 'on'" "$dir/postgresql.auto.conf" 2>/dev/null; then
        printf "ssl = 'on'\n" | as_owner tee -a "$dir/postgresql.auto.conf" >/dev/null
    fi
}
