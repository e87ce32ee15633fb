#!/usr/bin/env bash
# Two small OpenLDAP servers with referrals between them, for the client's referral tests.
#   referral_servers.sh start DIR PORT   o=Home on ldap://127.0.0.1:PORT/, o=Lab on PORT+1
#   referral_servers.sh stop DIR
# o=Home refers ou=Remote and ou=Private to o=Lab, and ou=Loop to o=Lab's ou=Loop, which refers
# back. ou=Private,o=Lab is readable by cn=reader,o=Readers alone (password DIR/reader.pw), a
# name both servers know (and the only one: o=Lab does not hold o=Home); in o=Lab,
# ou=Deeper,ou=Remote refers back to o=Home's ou=Local.
set -euo pipefail
PATH=$PATH:/usr/sbin
die() { echo "referral_servers.sh: $*" >&2; exit 1; }

conf() { # name suffix... -> DIR/name.conf
    local name=$1; shift
    {
        echo "include /etc/ldap/schema/core.schema"
        echo "include /etc/ldap/schema/cosine.schema"
        echo "include /etc/ldap/schema/inetorgperson.schema"
        echo "pidfile $dir/$name.pid"
        echo "modulepath /usr/lib/ldap"
        echo "moduleload back_mdb"
        echo "access to attrs=userPassword by anonymous auth by * none"
        echo "access to dn.subtree=\"ou=Private,o=Lab\" by dn.exact=\"cn=reader,o=Readers\" read by * none"
        echo "access to * by * read"
        for suffix in "$@"; do
            local db=$dir/$name-${suffix#o=}
            mkdir -p "$db"
            printf 'database mdb\nmaxsize 10485760\nsuffix "%s"\ndirectory %s\n' "$suffix" "$db"
        done
    } > "$dir/$name.conf"
}

ou() { printf 'dn: %s\nobjectClass: organizationalUnit\nou: %s\n\n' "$1" "$2"; }
person() { printf 'dn: cn=%s,%s\nobjectClass: inetOrgPerson\ncn: %s\nsn: %s\n\n' "$1" "$2" "$1" "$1"; }
referral() { printf 'dn: %s\nobjectClass: referral\nobjectClass: extensibleObject\nou: %s\nref: %s\n\n' "$1" "$2" "$3"; }
readers() {
    printf 'dn: o=Readers\nobjectClass: organization\no: Readers\n\n'
    printf 'dn: cn=reader,o=Readers\nobjectClass: organizationalRole\nobjectClass: simpleSecurityObject\n'
    printf 'cn: reader\nuserPassword: %s\n\n' "$hash"
}

serve() { # name port
    slapd -h "ldap://127.0.0.1:$2/" -f "$dir/$1.conf" || die "slapd $1 did not start (port $2 busy?)"
    for _ in $(seq 100); do
        ldapsearch -x -H "ldap://127.0.0.1:$2/" -b "" -s base >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    die "slapd $1 on port $2 does not answer"
}

halt() { # name
    local pidfile=$dir/$1.pid
    [ -f "$pidfile" ] || return 0
    local pid
    pid=$(cat "$pidfile")
    kill -TERM "$pid" 2>/dev/null || { rm -f "$pidfile"; return 0; }
    for _ in $(seq 200); do
        kill -0 "$pid" 2>/dev/null || { rm -f "$pidfile"; return 0; }
        sleep 0.05
    done
    die "slapd $pid did not stop"
}

cmd=${1:-}
dir=${2:?usage: referral_servers.sh start|stop DIR [PORT]}
case $cmd in
start)
    port=${3:?port}
    lab="ldap://127.0.0.1:$((port + 1))"
    halt home; halt lab
    rm -rf "$dir" && mkdir -p "$dir"
    umask 077
    head -c 18 /dev/urandom | base64 | tr -d '/+=' > "$dir/reader.pw"
    umask 022
    hash=$(slappasswd -s "$(cat "$dir/reader.pw")")
    conf home o=Home o=Readers
    conf lab o=Lab o=Readers
    {
        printf 'dn: o=Home\nobjectClass: organization\no: Home\n\n'
        ou "ou=Local,o=Home" Local
        person Alice "ou=Local,o=Home"
        referral "ou=Remote,o=Home" Remote "$lab/ou=Remote,o=Lab"
        referral "ou=Private,o=Home" Private "$lab/ou=Private,o=Lab"
        referral "ou=Loop,o=Home" Loop "$lab/ou=Loop,o=Lab"
    } > "$dir/home.ldif"
    {
        printf 'dn: o=Lab\nobjectClass: organization\no: Lab\n\n'
        ou "ou=Remote,o=Lab" Remote
        person Bob "ou=Remote,o=Lab"
        referral "ou=Deeper,ou=Remote,o=Lab" Deeper "ldap://127.0.0.1:$port/ou=Local,o=Home"
        ou "ou=Private,o=Lab" Private
        person Secret "ou=Private,o=Lab"
        referral "ou=Loop,o=Lab" Loop "ldap://127.0.0.1:$port/ou=Loop,o=Home"
    } > "$dir/lab.ldif"
    readers > "$dir/readers.ldif"
    slapadd -q -f "$dir/home.conf" -b o=Home -l "$dir/home.ldif"
    slapadd -q -f "$dir/home.conf" -b o=Readers -l "$dir/readers.ldif"
    slapadd -q -f "$dir/lab.conf" -b o=Lab -l "$dir/lab.ldif"
    slapadd -q -f "$dir/lab.conf" -b o=Readers -l "$dir/readers.ldif"
    serve home "$port"
    serve lab "$((port + 1))"
    ;;
stop)
    halt home; halt lab
    rm -rf "$dir"
    ;;
*)
    die "unknown command '$cmd'"
    ;;
esac
