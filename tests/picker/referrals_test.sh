#!/usr/bin/env bash
# --referrals on two servers with referrals between them (tests/client/referral_servers.sh):
# finds, the start container and every format through a referral, and what is said of it.
set -eu
picker=$1
servers=$2
port=$3
home="ldap://127.0.0.1:$port/"
lab="ldap://127.0.0.1:$((port + 1))/"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_STATE_HOME=$work/state
fail() { echo "FAIL: $*" >&2; exit 1; }
# expect STATUS WANT-STDOUT WANT-ON-STDERR picker-args...
expect() {
    local want_status=$1 want=$2 said=$3 status=0
    shift 3
    env -u DISPLAY "$picker" --ldap "$home" --base o=Home --no-remember "$@" >"$work/out" \
        2>"$work/err" || status=$?
    [ "$status" = "$want_status" ] || fail "$*: status $status, expected $want_status: $(cat "$work/err")"
    diff -u <(printf '%s' "$want") "$work/out" || fail "$*: output differs"
    [ -z "$said" ] || grep -qF -- "vesdir client: $said" "$work/err" ||
        fail "$*: stderr is $(cat "$work/err"), expected $said"
}
bind=(--bind cn=reader,o=Readers --password-file "$servers/reader.pw")
remote="ou=Remote,o=Home is a referral to ${lab}ou=Remote,o=Lab"
expect 0 $'Bob.Remote\n' "" --find bob
expect 0 $'Bob.Remote\n' "" --find bob --referrals follow
expect 0 $'CN=Bob.OU=Remote\n' "" --find bob --format typed
expect 0 $'cn=Bob,ou=Remote,o=Home\n' "" --find bob --format dn
expect 0 $'Secret.Private\n' "" --find secret "${bind[@]}"
expect 1 "" "ou=Private,o=Home: the referral to ${lab}ou=Private,o=Lab is not followed" --find secret
expect 1 "" "$remote; not followed (referrals = report)" --find bob --referrals report
expect 1 "" "ou=Remote,o=Home, a referral to ${lab}ou=Remote,o=Lab, is left out (referrals = ignore)" \
    --find remote --referrals ignore
expect 0 $'[Root]\n  Remote  *\n    Deeper\n    Bob\n' "" --context Remote --snapshot "$work/s.png"
expect 0 $'[Root]\n  Remote  *\n' "$remote and does not open (referrals = report)" \
    --context Remote --referrals report --snapshot "$work/s.png"
expect 0 $'[Root]\n  Loop  *\n' "ou=Loop,o=Home: the referral to ${lab}ou=Loop,o=Lab is not followed (it leads back to ${home}ou=Loop,o=Home)" \
    --context Loop --snapshot "$work/s.png"
echo "referrals are followed, reported and left out as asked"
