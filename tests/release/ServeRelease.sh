#!/bin/bash
# Serves a release over https, as it is published, for the tests that fetch it as its users do:
# nginx (Debian's nginx-light) on 127.0.0.1, at a free port, with a certificate for that address
# from a CA made for the run, whose certificate the clients are given.
#   ServeRelease.sh start FOLDER STATE
#       serves FOLDER (which may be made or replaced after) at https://127.0.0.1:PORT/primecheck/,
#       a folder by its index.html alone, as nginx does by default (no listing: a link to
#       a folder without one answers 403); the server's files (its settings, keys, logs, and
#       the CA's certificate, ca.pem) go to STATE, a folder of the caller's that must be empty.
#       Once the server answers, prints two lines: the base address, ending in /, and the CA's
#       certificate. Fails with the server's error log if it does not start.
#   ServeRelease.sh stop STATE
#       stops the server started with STATE, and waits until it has ended
set -eu
command=$1
case "$command" in
    start) folder=$(realpath "$2"); state=$(realpath "$3") ;;
    stop) state=$(realpath "$2") ;;
    *) echo "ServeRelease.sh: no command '$command'" >&2; exit 2 ;;
esac

fail() {
    echo "ServeRelease.sh: $*" >&2
    exit 1
}
# Runs a command every tenth of a second until it succeeds, for up to a minute.
wait_until() {
    local deadline=$((SECONDS + 60))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}
server_ended() { ! kill -0 "$(cat "$state/nginx.pid" 2>/dev/null)" 2>/dev/null; }

if [ "$command" = stop ]; then
    [ -s "$state/nginx.pid" ] || exit 0
    kill "$(cat "$state/nginx.pid")" 2>/dev/null || true
    wait_until server_ended || fail "nginx of $state did not end"
    exit 0
fi

[ -d "$state" ] && [ -z "$(ls -A "$state")" ] || fail "STATE $state is not an empty folder"
mkdir "$state/temp"
# The CA and the server's certificate, for 127.0.0.1.
(
    cd "$state"
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key \
        -out ca.pem -days 2 -subj '/CN=primecheck test web CA' \
        -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout server.key \
        -out server.csr -subj '/CN=127.0.0.1'
    printf '%s\n' basicConstraints=CA:FALSE keyUsage=critical,digitalSignature \
        extendedKeyUsage=serverAuth subjectAltName=IP:127.0.0.1,DNS:localhost > server.ext
    openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 \
        -extfile server.ext -out server.pem
    # The server sends the CA's certificate after its own, as servers send their chain: a client
    # that trusts the CA by its key alone (Chromium's list of keys) finds it there.
    cat server.pem ca.pem > chain.pem
    rm ca.key
) > "$state/keys.log" 2>&1 || { cat "$state/keys.log" >&2; fail "making the certificates"; }

# A port that was free a moment ago; should another take it meanwhile, the next one is tried.
free_port() {
    python3 -c 'import socket
with socket.socket() as s:
    s.bind(("127.0.0.1", 0))
    print(s.getsockname()[1])'
}
answers() { curl -sS -o /dev/null --cacert "$state/ca.pem" "$url" 2> "$state/curl.log"; }
for _ in 1 2 3; do
    port=$(free_port)
    url=https://127.0.0.1:$port/primecheck/
    # Root's workers would be nobody's, who cannot read a folder of root's own.
    user=""
    [ "$(id -u)" -ne 0 ] || user="user root root;"
    cat > "$state/nginx.conf" <<CONF
$user
pid $state/nginx.pid;
error_log $state/error.log;
worker_processes 1;
events { worker_connections 64; }
http {
    include /etc/nginx/mime.types;
    default_type application/octet-stream;
    charset utf-8;
    access_log $state/access.log;
    client_body_temp_path $state/temp/body;
    proxy_temp_path $state/temp/proxy;
    fastcgi_temp_path $state/temp/fastcgi;
    uwsgi_temp_path $state/temp/uwsgi;
    scgi_temp_path $state/temp/scgi;
    server {
        listen 127.0.0.1:$port ssl;
        server_name 127.0.0.1;
        ssl_certificate $state/chain.pem;
        ssl_certificate_key $state/server.key;
        location /primecheck/ {
            alias $folder/;
        }
    }
}
CONF
    # nginx makes itself a daemon once it listens; its pid file says which process that is. It is
    # named by its path: a user's PATH has no /usr/sbin.
    /usr/sbin/nginx -p "$state" -e "$state/error.log" -c "$state/nginx.conf" 2>> "$state/error.log" || {
        grep -q 'Address already in use' "$state/error.log" && continue
        cat "$state/error.log" >&2
        fail "nginx did not start"
    }
    if ! wait_until answers; then
        cat "$state/curl.log" "$state/error.log" >&2
        "$0" stop "$state"
        fail "nginx did not answer at $url in 60 s"
    fi
    printf '%s\n%s\n' "$url" "$state/ca.pem"
    exit 0
done
cat "$state/error.log" >&2
fail "no free port for nginx"
