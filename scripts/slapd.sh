#!/usr/bin/env bash
# A private OpenLDAP server for the tests, with its own configuration and data in one folder.
#   slapd.sh data DIR            sample directory + 30,000 users + accounts -> DIR/data.ldif
#   slapd.sh start DIR PORT      loads DIR/data.ldif, serves ldap://127.0.0.1:PORT/ (StartTLS),
#                                ldaps://127.0.0.1:PORT+2/ and ldapi:// on the socket DIR/ldapi
#   slapd.sh stop DIR            stops it and waits until it is gone
#   slapd.sh pause DIR | resume DIR   stops/starts the server of DIR keeping its data
# Base: dc=vesdir,dc=test. Bind names: cn=manager,dc=vesdir,dc=test (DIR/manager.pw) and
# cn=nopage,ou=Accounts,dc=vesdir,dc=test (DIR/nopage.pw, may not page). CA: DIR/ca.pem.
# ou=Vault,ou=Accounts is readable by the manager only (others are told they may not).
# SASL EXTERNAL binds as the manager over ldapi:// (root or the user who started the server) and
# with the client certificate DIR/client.pem (key DIR/client.key). DIR/other-ca.pem is a CA that
# signed nothing here. cn=manager,dc=strict,dc=test (password DIR/manager.pw) may bind only over
# TLS.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/.." && pwd)
BASE="dc=vesdir,dc=test"
USERS=${VES_SLAPD_USERS:-30000}
PATH=$PATH:/usr/sbin

die() { echo "slapd.sh: $*" >&2; exit 1; }

secret() { head -c 18 /dev/urandom | base64 | tr -d '/+='; }

make_data() {
    local dir=$1
    mkdir -p "$dir"
    umask 077
    secret > "$dir/manager.pw"
    secret > "$dir/nopage.pw"
    umask 022
    {
        echo "dn: $BASE"
        echo "objectClass: top"
        echo "objectClass: dcObject"
        echo "objectClass: organization"
        echo "dc: vesdir"
        echo "o: VESDIR test directory"
        echo
        # The sample, moved under the base: unfold, then extend every dn.
        awk -v base="$BASE" '
            function flush() {
                if (cur == "") return
                if (cur ~ /^dn:: /) {
                    cmd = "printf %s \"" substr(cur, 6) "\" | base64 -d"
                    dn = ""; while ((cmd | getline l) > 0) dn = dn l; close(cmd)
                    cmd = "printf %s \"" dn "," base "\" | base64 -w0"
                    cmd | getline enc; close(cmd)
                    print "dn:: " enc
                } else if (cur ~ /^dn: /) {
                    print cur "," base
                } else if (cur !~ /^version:/) {
                    print cur
                }
                cur = ""
            }
            /^#/ { next }
            /^ / { cur = cur substr($0, 2); next }
            { flush(); cur = $0; if ($0 == "") { print ""; cur = "" } }
            END { flush() }
        ' "$src/examples/acme.ldif"
        echo
        echo "dn: ou=Accounts,$BASE"
        echo "objectClass: organizationalUnit"
        echo "ou: Accounts"
        echo
        echo "dn: cn=nopage,ou=Accounts,$BASE"
        echo "objectClass: organizationalRole"
        echo "objectClass: simpleSecurityObject"
        echo "cn: nopage"
        echo "userPassword: $(slappasswd -s "$(cat "$dir/nopage.pw")")"
        echo
        echo "dn: ou=Vault,ou=Accounts,$BASE"
        echo "objectClass: organizationalUnit"
        echo "ou: Vault"
        echo
        echo "dn: ou=Big,$BASE"
        echo "objectClass: organizationalUnit"
        echo "ou: Big"
        echo "description: $USERS users in one container"
        awk -v n="$USERS" -v base="$BASE" 'BEGIN {
            for (i = 1; i <= n; i++) {
                printf "\ndn: cn=user%05d,ou=Big,%s\nobjectClass: inetOrgPerson\ncn: user%05d\nsn: User %d\n", i, base, i, i
            }
        }'
        echo
        # Shapes of other directories, written under the base already.
        grep -v '^version:' "$src/tests/client/data/shapes.ldif"
        echo
        grep -v '^version:' "$src/tests/client/data/lookalikes.ldif"
        echo
        grep -v '^version:' "$src/tests/client/data/siblings.ldif"
        echo
        grep -v '^version:' "$src/tests/browser/data/world_names.ldif"
        echo
        grep -v '^version:' "$src/tests/picker/data/scripts.ldif"
    } > "$dir/data.ldif"
    # A CA and a server certificate for 127.0.0.1, so that TLS can be checked for real.
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 30 -subj "/CN=vesdir test CA" \
        -keyout "$dir/ca.key" -out "$dir/ca.pem" >/dev/null 2>&1
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=127.0.0.1" \
        -keyout "$dir/server.key" -out "$dir/server.csr" >/dev/null 2>&1
    printf 'subjectAltName=IP:127.0.0.1\n' > "$dir/server.ext"
    openssl x509 -req -in "$dir/server.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" \
        -CAcreateserial -days 30 -extfile "$dir/server.ext" -out "$dir/server.pem" >/dev/null 2>&1
    chmod 644 "$dir/server.key"
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=vesdir client" \
        -keyout "$dir/client.key" -out "$dir/client.csr" >/dev/null 2>&1
    printf 'extendedKeyUsage=clientAuth\n' > "$dir/client.ext"
    openssl x509 -req -in "$dir/client.csr" -CA "$dir/ca.pem" -CAkey "$dir/ca.key" \
        -CAcreateserial -days 30 -extfile "$dir/client.ext" -out "$dir/client.pem" >/dev/null 2>&1
    chmod 600 "$dir/client.key"
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 30 \
        -subj "/CN=vesdir other CA" -keyout "$dir/other-ca.key" -out "$dir/other-ca.pem" >/dev/null 2>&1
}

write_conf() {
    local dir=$1
    cat > "$dir/slapd.conf" <<CONF
include /etc/ldap/schema/core.schema
include /etc/ldap/schema/cosine.schema
include /etc/ldap/schema/inetorgperson.schema
include $src/scripts/vesdir.schema
pidfile $dir/slapd.pid
argsfile $dir/slapd.args
modulepath /usr/lib/ldap
moduleload back_mdb
TLSCACertificateFile $dir/ca.pem
TLSCertificateFile $dir/server.pem
TLSCertificateKeyFile $dir/server.key
TLSVerifyClient try
authz-regexp "^gidNumber=[0-9]+[+]uidNumber=(0|$(id -u)),cn=peercred,cn=external,cn=auth\$" "cn=manager,$BASE"
authz-regexp "^cn=vesdir client\$" "cn=manager,$BASE"
database mdb
maxsize 1073741824
suffix "$BASE"
rootdn "cn=manager,$BASE"
rootpw $(slappasswd -s "$(cat "$dir/manager.pw")")
directory $dir/db
sizelimit size.soft=500 size.hard=500 size.prtotal=unlimited
limits dn.exact="cn=nopage,ou=Accounts,$BASE" size.soft=500 size.hard=500 size.prtotal=disabled
access to attrs=userPassword by anonymous auth by * none
access to dn.subtree="ou=Vault,ou=Accounts,$BASE" by dn.exact="cn=manager,$BASE" read by * disclose
access to * by * read
database mdb
maxsize 10485760
suffix "dc=strict,dc=test"
rootdn "cn=manager,dc=strict,dc=test"
rootpw $(slappasswd -s "$(cat "$dir/manager.pw")")
directory $dir/db-strict
security simple_bind=128
CONF
}

serve() {
    local dir=$1 port=$2
    echo "$port" > "$dir/port"
    local socket
    socket=$(printf %s "$dir/ldapi" | sed 's|/|%2F|g')
    slapd -h "ldap://127.0.0.1:$port/ ldaps://127.0.0.1:$((port + 2))/ ldapi://$socket" -f "$dir/slapd.conf" ||
        die "slapd did not start (port $port busy? run slapd -d 1 -f $dir/slapd.conf to see why)"
    for _ in $(seq 100); do
        if ldapsearch -x -H "ldap://127.0.0.1:$port/" -b "$BASE" -s base dn >/dev/null 2>&1; then
            return 0
        fi
        sleep 0.05
    done
    die "slapd on port $port does not answer"
}

halt() {
    local dir=$1
    [ -f "$dir/slapd.pid" ] || return 0
    local pid
    pid=$(cat "$dir/slapd.pid")
    kill -TERM "$pid" 2>/dev/null || { rm -f "$dir/slapd.pid"; return 0; }
    for _ in $(seq 200); do
        [ -f "$dir/slapd.pid" ] || return 0
        kill -0 "$pid" 2>/dev/null || { rm -f "$dir/slapd.pid"; return 0; }
        sleep 0.05
    done
    die "slapd $pid did not stop"
}

cmd=${1:-}
dir=${2:-}
[ -n "$dir" ] || die "usage: slapd.sh data|start|stop|pause|resume DIR [PORT]"
case $cmd in
data)
    make_data "$dir"
    ;;
start)
    port=${3:?port}
    halt "$dir"
    [ -f "$dir/data.ldif" ] || make_data "$dir"
    write_conf "$dir"
    rm -rf "$dir/db" "$dir/db-strict" && mkdir -p "$dir/db" "$dir/db-strict"
    slapadd -q -f "$dir/slapd.conf" -l "$dir/data.ldif" >/dev/null 2>"$dir/slapadd.log" ||
        die "slapadd failed: $(tail -5 "$dir/slapadd.log")"
    serve "$dir" "$port"
    ;;
pause)
    halt "$dir"
    ;;
resume)
    serve "$dir" "$(cat "$dir/port")"
    ;;
stop)
    halt "$dir"
    rm -rf "$dir/db" "$dir/db-strict"
    ;;
*)
    die "unknown command '$cmd'"
    ;;
esac
