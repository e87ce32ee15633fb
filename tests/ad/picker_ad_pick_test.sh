#!/usr/bin/env bash
# The unit and the group Helpdesk of OU=Support picked in the picker's window (Xvfb, xdotool),
# each alone and both together: each pick prints its own object, as the find prints it (whose
# names and identifiers picker_ad_find_test.sh checks against the domain).
#   picker_ad_pick_test.sh PICKER DIR E2E_SCRIPT ARTIFACTS
set -eu
# shellcheck source=tests/ad/picker_common.sh
. "$(dirname "$0")/picker_common.sh"
e2e=$3
artifacts=$4
export XDG_STATE_HOME=$work/state
domain=(--ldap "$VES_AD_LDAPS" --base "$VES_AD_BASE" --bind "$VES_AD_BINDDN"
    --password-file "$VES_AD_PASSWORD_FILE")
# The unit's line comes first: units before groups.
found=$(env -u DISPLAY "$picker" "${domain[@]}" --find helpdesk --format json 2>"$work/err") ||
    { echo "the find of the two Helpdesks failed: $found"; cat "$work/err"; exit 1; }
{ grep -F '"class":"Organizational Unit"' <<<"$found"; grep -F '"class":"Group"' <<<"$found"; } \
    >"$work/want"
check "the find of the two Helpdesks" 2 "$(sort -u "$work/want" | wc -l)"
VES_E2E_WANT=$work/want bash "$e2e" "$picker" "$artifacts" two_lines "${domain[@]}" \
    --context Support --format json --no-remember
