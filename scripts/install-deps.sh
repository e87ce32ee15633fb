#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the picker need. Idempotent.
set -euo pipefail
pkgs=(build-essential cmake pkg-config dpkg-dev groff-base libgtest-dev libgmock-dev libbenchmark-dev
      libfreetype-dev libfontconfig-dev libharfbuzz-dev libfribidi-dev libicu-dev libpng-dev
      libsdl2-dev libldap-dev libsasl2-dev libgnutls28-dev
      libatk1.0-dev libatk-bridge2.0-dev at-spi2-core dbus python3-pyatspi
      slapd ldap-utils xvfb xauth xdotool imagemagick fonts-dejavu-core fonts-wqy-zenhei
      fonts-noto-core fonts-noto-color-emoji locales clang libclang-rt-14-dev
      samba-ad-dc samba winbind krb5-user ldb-tools libsasl2-modules-gssapi-mit iproute2)
missing=()
for p in "${pkgs[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO=sudo
    # slapd must not build a default database: the tests bring their own configuration.
    echo 'slapd slapd/no_configuration boolean true' | $SUDO debconf-set-selections
    # No daemon may start during the install (smbd, nmbd, winbind, samba): the tests run their
    # own servers, Samba's on ports 389, 636 and 88. Where init scripts would run (a known
    # runlevel and no policy of the machine's own), a policy-rc.d denies them meanwhile.
    policy=/usr/sbin/policy-rc.d
    if [ ! -e "$policy" ]; then
        printf '#!/bin/sh\nexit 101\n' | $SUDO tee "$policy" >/dev/null
        $SUDO chmod 755 "$policy"
        trap '$SUDO rm -f "$policy"' EXIT
    fi
    $SUDO apt-get update -qq
    # Non-interactive: krb5-config asks for a default realm; the tests bring their own krb5.conf.
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi
