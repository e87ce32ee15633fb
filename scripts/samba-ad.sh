#!/usr/bin/env bash
# A private Active Directory domain controller (Samba) for the tests, all in one folder.
#   samba-ad.sh start DIR    provisions and seeds a domain in DIR, serves it on localhost
#                            (ldap 389, ldaps 636, Kerberos 88) and writes DIR/env
#   samba-ad.sh stop DIR     stops it and waits until it is gone
#   samba-ad.sh kinit DIR    a ticket for the administrator in DIR/ccache
# Realm EXAMPLE.TEST, base DC=example,DC=test. Passwords (random): DIR/admin.pw for
# CN=Administrator,CN=Users, DIR/alice.pw and DIR/bob.pw for the users of OU=Sales.
# OU=Refused holds users whose binds the domain refuses for their accounts, all with the
# password in DIR/refused.pw: disabled, mustchange, pwexpired, acctexpired, lockedout.
# OU=Support holds a unit and a group both named Helpdesk.
# CA of the server certificate: DIR/ca.pem; DIR/other-ca.pem did not sign it.
# The ports are the standard ones, so one such server runs per machine.
set -euo pipefail
PATH=$PATH:/usr/sbin:/sbin
REALM=EXAMPLE.TEST
BASE=DC=example,DC=test
DC=VESDC
BULK=${VES_AD_BULK_USERS:-5000}
PORTS=(389 636 88 464 3268 3269)

die() { echo "samba-ad.sh: $*" >&2; exit 1; }

# AD refuses passwords without upper case, lower case and a digit. No line feed: ldapsearch -y
# takes the whole file.
secret() {
    local s=""
    until [[ $s =~ [A-Z] && $s =~ [a-z] && $s =~ [0-9] ]]; do
        s=$(head -c 18 /dev/urandom | base64 | tr -d '/+=')
    done
    printf '%s' "$s"
}

# unicodePwd: the password in quotes, UTF-16LE, base64.
unicode_pwd() {
    { printf '"'; tr -d '\n' < "$1"; printf '"'; } | iconv -f UTF-8 -t UTF-16LE | base64 -w0
}

listeners() {
    local filter="" p
    for p in "${PORTS[@]}"; do filter+="${filter:+ or }sport = :$p"; done
    ss -Hltunp "( $filter )" 2>/dev/null
}

ports_free() {
    local held
    held=$(listeners)
    [ -z "$held" ] && return 0
    local ports pid msg
    ports=$(awk '{ n = split($5, a, ":"); print a[n] }' <<<"$held" | sort -nu | tr '\n' ' ')
    msg="ports busy (${ports% }): the domain controller cannot start."
    for pid in $(grep -o 'pid=[0-9]*' <<<"$held" | cut -d= -f2 | sort -u); do
        # samba renames its process: its database tells which folder it serves.
        local db other
        db=$(find "/proc/$pid/fd" -lname '*/private/sam.ldb' -printf '%l\n' 2>/dev/null | head -1)
        other=${db%/private/sam.ldb}
        if [ -n "$db" ] && [ "$(cat "$other/samba.pid" 2>/dev/null)" = "$pid" ]; then
            msg+=$'\n'"  pid $pid is the test domain controller of $other: $0 stop $other"
        else
            msg+=$'\n'"  pid $pid: $(cat "/proc/$pid/comm" 2>/dev/null) ${db:+(serving ${db%/private/sam.ldb})}"
        fi
    done
    die "$msg"
}

make_certs() {
    local dir=$1 t=$1/tls
    mkdir -p "$t"
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 30 \
        -subj "/CN=vesdir AD test CA" -keyout "$t/ca.key" -out "$dir/ca.pem" >/dev/null 2>&1
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=localhost" \
        -keyout "$t/server.key" -out "$t/server.csr" >/dev/null 2>&1
    # libldap checks a certificate for "localhost" against the machine's own name instead.
    local san="DNS:localhost,IP:127.0.0.1" n
    for n in $(hostname) $(hostname -f 2>/dev/null); do
        [[ $n = localhost || ,$san, = *,DNS:$n,* ]] || san+=",DNS:$n"
    done
    printf 'subjectAltName=%s\n' "$san" > "$t/server.ext"
    openssl x509 -req -in "$t/server.csr" -CA "$dir/ca.pem" -CAkey "$t/ca.key" -CAcreateserial \
        -days 30 -extfile "$t/server.ext" -out "$t/server.pem" >/dev/null 2>&1
    # Samba refuses a key that others may read.
    chmod 600 "$t/server.key" "$t/ca.key"
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 30 \
        -subj "/CN=unrelated CA" -keyout /dev/null -out "$dir/other-ca.pem" >/dev/null 2>&1
}

provision() {
    local dir=$1
    # samba-tool takes the password only as an argument: called in-process, it stays off
    # every command line.
    /usr/bin/python3 - "$dir" >"$dir/provision.log" 2>&1 <<'PY' || die "provision failed: $(tail -5 "$dir/provision.log")"
import sys
from samba.netcmd.main import cmd_sambatool
d = sys.argv[1]
with open(d + "/admin.pw") as f:
    pw = f.read().strip()
sys.exit(cmd_sambatool()._run(
    "samba-tool", "domain", "provision", "--realm=EXAMPLE.TEST", "--domain=EXAMPLE",
    "--server-role=dc", "--dns-backend=NONE", "--host-name=vesdc", "--adminpass=" + pw,
    "--targetdir=" + d,
    "--option=netbios name=VESDC",
    "--option=interfaces=lo", "--option=bind interfaces only=yes",
    "--option=server services=ldap, kdc",
    "--option=pid directory=" + d + "/run", "--option=log file=" + d + "/log.%m",
    "--option=tls enabled=yes", "--option=tls certfile=" + d + "/tls/server.pem",
    "--option=tls keyfile=" + d + "/tls/server.key", "--option=tls cafile=" + d + "/ca.pem"))
PY
}

user() {  # user CN PARENT SAM GIVEN SURNAME UAC
    printf '\ndn: CN=%s,%s\nchangetype: add\nobjectClass: user\nsAMAccountName: %s\n' "$1" "$2" "$3"
    printf 'userPrincipalName: %s@example.test\ngivenName: %s\nsn: %s\ndisplayName: %s\nuserAccountControl: %s\n' \
        "$3" "$4" "$5" "$1" "$6"
}

computer() {  # computer NAME PARENT
    printf '\ndn: CN=%s,%s\nchangetype: add\nobjectClass: computer\nsAMAccountName: %s$\n' "$1" "$2" "$1"
    printf 'dNSHostName: %s.example.test\nuserAccountControl: 4096\n' "${1,,}"
}

ou() {
    printf '\ndn: %s\nchangetype: add\nobjectClass: organizationalUnit\n' "$1"
}

# The accounts of OU=Refused (sAMAccountName:userAccountControl) and what each gets after its
# password; pwexpired's password is set 100 days back (its limit is 42).
REFUSED=(disabled:514 mustchange:512 pwexpired:512 acctexpired:512 lockedout:512)
declare -A REFUSED_AFTER=([mustchange]="pwdLastSet: 0" [acctexpired]="accountExpires: 1")

write_seed() {
    local sales=OU=Sales,$BASE eng=OU=Engineering,$BASE refused=OU=Refused,$BASE
    # 512: a normal account (these get passwords); 514: a disabled one, which needs none.
    ou "$sales"
    user "Alice Test" "$sales" alice Alice Test 512
    user "Bob Builder" "$sales" bob Bob Builder 512
    printf '\ndn: CN=Sales Team,%s\nchangetype: add\nobjectClass: group\nsAMAccountName: Sales Team\n' "$sales"
    printf 'description: Everyone in sales\nmember: CN=Alice Test,%s\nmember: CN=Bob Builder,%s\n' "$sales" "$sales"
    computer SALES-PC01 "$sales"
    ou "$eng"
    ou "OU=Tools,$eng"
    user "Carol Engineer" "$eng" carol Carol Engineer 514
    user "Dave Hacker" "$eng" dave Dave Hacker 514
    user "Tom Toolsmith" "OU=Tools,$eng" tom Tom Toolsmith 514
    user "Erin Office" "CN=Users,$BASE" erin Erin Office 514
    user "Frank Desk" "CN=Users,$BASE" frank Frank Desk 514
    user "Grace Front" "CN=Users,$BASE" grace Grace Front 514
    computer WS01 "CN=Computers,$BASE"
    printf '\ndn: OU=Bulk,%s\nchangetype: add\nobjectClass: organizationalUnit\n' "$BASE"
    printf 'description: %d users in one container\n' "$BULK"
    awk -v n="$BULK" -v base="$BASE" 'BEGIN {
        for (i = 1; i <= n; i++)
            printf "\ndn: CN=user%05d,OU=Bulk,%s\nchangetype: add\nobjectClass: user\nsAMAccountName: user%05d\nuserAccountControl: 514\n", i, base, i
    }'
    # In a unit of their own (OU=Bulk holds users alone): a group of more members than the
    # domain sends at once (1,500), and groups that hold each other three deep, made first and
    # filled once all exist.
    local groups=OU=Groups,$BASE
    ou "$groups"
    printf '\ndn: CN=Bulk Members,%s\nchangetype: add\nobjectClass: group\nsAMAccountName: Bulk Members\n' "$groups"
    awk -v base="$BASE" 'BEGIN { for (i = 1; i <= 3000; i++) printf "member: CN=user%05d,OU=Bulk,%s\n", i, base }'
    local ring
    for ring in One Two Three; do
        printf '\ndn: CN=Ring %s,%s\nchangetype: add\nobjectClass: group\nsAMAccountName: Ring %s\n' "$ring" "$groups" "$ring"
    done
    printf '\ndn: CN=Ring One,%s\nchangetype: modify\nadd: member\nmember: CN=Alice Test,%s\nmember: CN=Ring Two,%s\n' "$groups" "$sales" "$groups"
    printf '\ndn: CN=Ring Two,%s\nchangetype: modify\nadd: member\nmember: CN=Bob Builder,%s\nmember: CN=Ring Three,%s\n' "$groups" "$sales" "$groups"
    printf '\ndn: CN=Ring Three,%s\nchangetype: modify\nadd: member\nmember: CN=Tom Toolsmith,%s\nmember: CN=Ring One,%s\n' "$groups" "OU=Tools,$eng" "$groups"
    ou "OU=Support,$BASE"
    ou "OU=Helpdesk,OU=Support,$BASE"
    printf '\ndn: CN=Helpdesk,OU=Support,%s\nchangetype: add\nobjectClass: group\nsAMAccountName: Helpdesk\n' "$BASE"
    ou "$refused"
    local a sam
    for a in "${REFUSED[@]}"; do
        sam=${a%%:*}
        printf '\ndn: CN=%s,%s\nchangetype: add\nobjectClass: user\nsAMAccountName: %s\n' "$sam" "$refused" "$sam"
        printf 'userPrincipalName: %s@example.test\nuserAccountControl: %s\n' "$sam" "${a#*:}"
    done
    # Two wrong passwords lock lockedout for a day (serve makes them); nobody else locks.
    printf '\ndn: CN=lock after two,CN=Password Settings Container,CN=System,%s\nchangetype: add\n' "$BASE"
    printf 'objectClass: msDS-PasswordSettings\nmsDS-PasswordSettingsPrecedence: 1\n'
    printf 'msDS-PasswordReversibleEncryptionEnabled: FALSE\nmsDS-PasswordHistoryLength: 0\n'
    printf 'msDS-PasswordComplexityEnabled: TRUE\nmsDS-MinimumPasswordLength: 7\nmsDS-MinimumPasswordAge: 0\n'
    printf 'msDS-MaximumPasswordAge: -36288000000000\nmsDS-LockoutThreshold: 2\n'
    printf 'msDS-LockoutObservationWindow: -864000000000\nmsDS-LockoutDuration: -864000000000\n'
    printf 'msDS-PSOAppliesTo: CN=lockedout,%s\n' "$refused"
    printf '\ndn: CN=%s,OU=Domain Controllers,%s\nchangetype: modify\nadd: servicePrincipalName\n' "$DC" "$BASE"
    printf 'servicePrincipalName: ldap/localhost\n'
}

seed() {
    local dir=$1
    write_seed > "$dir/seed.ldif"
    # batch_mode: one transaction without a sub-transaction per entry; otherwise each add
    # copies the growing objectClass indexes and 5,000 users take most of a minute.
    {
        cat "$dir/seed.ldif"
        local u
        for u in "alice:Alice Test" "bob:Bob Builder"; do
            printf '\ndn: CN=%s,OU=Sales,%s\nchangetype: modify\nreplace: unicodePwd\n' "${u#*:}" "$BASE"
            printf 'unicodePwd:: %s\n' "$(unicode_pwd "$dir/${u%%:*}.pw")"
        done
        local a sam
        for a in "${REFUSED[@]}"; do
            sam=${a%%:*}
            [ "$sam" = pwexpired ] && continue
            printf '\ndn: CN=%s,OU=Refused,%s\nchangetype: modify\nreplace: unicodePwd\n' "$sam" "$BASE"
            printf 'unicodePwd:: %s\n' "$(unicode_pwd "$dir/refused.pw")"
            [ -n "${REFUSED_AFTER[$sam]:-}" ] || continue
            printf '\ndn: CN=%s,OU=Refused,%s\nchangetype: modify\nreplace: %s\n%s\n' "$sam" "$BASE" \
                "${REFUSED_AFTER[$sam]%%:*}" "${REFUSED_AFTER[$sam]}"
        done
    } | ldbmodify -o batch_mode:1 --configfile="$dir/etc/smb.conf" -H "$dir/private/sam.ldb" \
        >"$dir/seed.log" 2>&1 || die "seeding failed: $(tail -5 "$dir/seed.log")"
    # A password set long ago, as an upgrade imports one (the domain takes no other time).
    local ago=$(( ($(date +%s) - 100 * 86400 + 11644473600) * 10000000 ))
    printf 'dn: CN=pwexpired,OU=Refused,%s\nchangetype: modify\nreplace: unicodePwd\nunicodePwd:: %s\nreplace: pwdLastSet\npwdLastSet: %s\n' \
        "$BASE" "$(unicode_pwd "$dir/refused.pw")" "$ago" |
        ldbmodify --controls=local_oid:1.3.6.1.4.1.7165.4.3.20:0 --configfile="$dir/etc/smb.conf" \
            -H "$dir/private/sam.ldb" >>"$dir/seed.log" 2>&1 ||
        die "seeding pwexpired failed: $(tail -5 "$dir/seed.log")"
}

# Locks lockedout out: two wrong passwords (over TLS: a simple bind without it is refused
# before its password is looked at).
lock_out() {
    local dir=$1 _
    for _ in 1 2; do
        LDAPTLS_CACERT=$dir/ca.pem ldapsearch -x -H ldaps://localhost -D "CN=lockedout,OU=Refused,$BASE" -w not-the-password \
            -b "" -s base >/dev/null 2>&1 || true
    done
}

write_env() {
    local dir=$1
    printf '[libdefaults]\n default_realm = %s\n dns_lookup_kdc = false\n dns_lookup_realm = false\n rdns = false\n' \
        "$REALM" > "$dir/krb5.conf"
    printf '[realms]\n %s = {\n  kdc = 127.0.0.1\n }\n' "$REALM" >> "$dir/krb5.conf"
    cat > "$dir/env" <<ENV
VES_AD_URI=ldap://localhost
VES_AD_LDAPS=ldaps://localhost
VES_AD_BASE=$BASE
VES_AD_BINDDN=CN=Administrator,CN=Users,$BASE
VES_AD_PASSWORD_FILE=$dir/admin.pw
VES_AD_USER=alice@example.test
VES_AD_USER_PASSWORD_FILE=$dir/alice.pw
VES_AD_REFUSED=OU=Refused,$BASE
VES_AD_REFUSED_PASSWORD_FILE=$dir/refused.pw
VES_AD_CACERT=$dir/ca.pem
VES_AD_OTHER_CA=$dir/other-ca.pem
KRB5_CONFIG=$dir/krb5.conf
KRB5CCNAME=FILE:$dir/ccache
ENV
}

serve() {
    local dir=$1
    setsid samba -s "$dir/etc/smb.conf" -i -M single </dev/null >"$dir/samba.log" 2>&1 &
    local pid=$!
    echo "$pid" > "$dir/samba.pid"
    local p
    for _ in $(seq 600); do
        kill -0 "$pid" 2>/dev/null || die "samba exited: $(tail -5 "$dir/samba.log")"
        # ldap first; the KDC and ldaps come up in the same process, a little later or earlier.
        if ldapsearch -x -H ldap://localhost -b "" -s base namingContexts >/dev/null 2>&1; then
            local up=1
            for p in 636 88; do
                [ -n "$(ss -Hltn "sport = :$p")" ] || up=0
            done
            [ $up = 1 ] && return 0
        fi
        sleep 0.1
    done
    die "samba does not answer on ldap://localhost (see $dir/samba.log)"
}

halt() {
    local dir=$1
    [ -f "$dir/samba.pid" ] || return 0
    local pid
    pid=$(cat "$dir/samba.pid")
    # A pid of an earlier boot may name another program by now.
    if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" != samba ] || ! kill -TERM "$pid" 2>/dev/null; then
        rm -f "$dir/samba.pid"
        return 0
    fi
    for _ in $(seq 200); do
        kill -0 "$pid" 2>/dev/null || { rm -f "$dir/samba.pid"; return 0; }
        sleep 0.05
    done
    die "samba $pid did not stop"
}

cmd=${1:-}
dir=${2:-}
[ -n "$dir" ] || die "usage: samba-ad.sh start|stop|kinit DIR"
[ "$cmd" = start ] && mkdir -p "$dir"
[ "$cmd" = stop ] && [ ! -d "$dir" ] && exit 0
[ -d "$dir" ] || die "no folder $dir"
dir=$(cd "$dir" && pwd)
# DIR/env is read line by line as NAME=VALUE, so its paths must need no quoting.
[[ $dir =~ ^[A-Za-z0-9_./+-]+$ ]] || die "DIR may hold only letters, digits and _ . / + -"
case $cmd in
start)
    [ "$(id -u)" -eq 0 ] || die "needs root (ports 389, 636 and 88)"
    halt "$dir"
    ports_free
    # The folder is the domain's and starts afresh, but only if it is one of ours.
    if [ -n "$(ls -A "$dir")" ] && [ ! -f "$dir/provision.log" ]; then
        die "$dir is neither empty nor a domain of this script"
    fi
    find "$dir" -mindepth 1 -delete
    umask 077
    secret > "$dir/admin.pw"
    secret > "$dir/alice.pw"
    secret > "$dir/bob.pw"
    secret > "$dir/refused.pw"
    umask 022
    make_certs "$dir"
    provision "$dir"
    seed "$dir"
    write_env "$dir"
    serve "$dir"
    lock_out "$dir"
    ;;
stop)
    halt "$dir"
    rm -f "$dir/ccache"
    ;;
kinit)
    [ -f "$dir/env" ] || die "no domain in $dir (samba-ad.sh start $dir)"
    KRB5_CONFIG=$dir/krb5.conf KRB5CCNAME=FILE:$dir/ccache \
        kinit "administrator@$REALM" < "$dir/admin.pw" >/dev/null ||
        die "kinit for administrator@$REALM failed"
    ;;
*)
    die "unknown command '$cmd'"
    ;;
esac
