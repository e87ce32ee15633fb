#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the picker need. Idempotent.
set -euo pipefail
pkgs=(build-essential cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev
      libfreetype-dev libfontconfig-dev libpng-dev libsdl2-dev libldap-dev
      slapd ldap-utils xvfb xauth xdotool imagemagick fonts-dejavu-core clang libclang-rt-14-dev)
missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO=sudo
    # slapd must not build a default database: the tests bring their own configuration.
    echo 'slapd slapd/no_configuration boolean true' | $SUDO debconf-set-selections
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
