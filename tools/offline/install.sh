#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Устанавливает «Тест по механике» @VERSION@ (@ARCHITECTURE@) из этой папки, без сети:
#   sudo sh install.sh
# Installs the program from this folder alone, with no network: apt reads this folder as its
# only repository, through a list and a state of its own, so that the computer's own apt
# sources and lists are neither read nor changed. The packages' checksums are checked first.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
say() { echo "install.sh: $*" >&2; }

if [ "$(id -u)" -ne 0 ]; then
  say "нужны права администратора: sudo sh $0"
  exit 1
fi
architecture=$(dpkg --print-architecture)
if [ "$architecture" != @ARCHITECTURE@ ]; then
  say "эта папка для компьютеров @ARCHITECTURE@, а этот компьютер — $architecture"
  exit 1
fi
if ! (cd "$here" && sha256sum --quiet --strict -c SHA256SUMS); then
  say "файлы папки повреждены или неполны (проверка SHA256SUMS): скопируйте папку заново"
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A path without spaces for apt's list, whatever the stick's folder is called.
ln -s "$here" "$work/bundle"
mkdir -p "$work/lists/partial" "$work/parts"
echo "deb [trusted=yes] file:$work/bundle ./" >"$work/sources.list"
offline_apt() {
  apt-get -q -o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts="$work/parts" \
    -o Dir::State::Lists="$work/lists" -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= \
    -o APT::Sandbox::User=root -o DPkg::Lock::Timeout=300 "$@"
}
export DEBIAN_FRONTEND=noninteractive
offline_apt update
offline_apt install -y mechanics-test

installed=$(dpkg-query -W -f='${db:Status-Abbrev}${Version}' mechanics-test 2>/dev/null || true)
if [ "$installed" != "ii @VERSION@" ]; then
  # apt never downgrades: a newer version already installed stays.
  if [ "${installed%% *}" = ii ] && dpkg --compare-versions "${installed#ii }" gt @VERSION@; then
    say "уже установлена более новая версия ${installed#ii }; версия @VERSION@ не установлена"
  else
    say "mechanics-test @VERSION@ не установлен (dpkg: ${installed:-нет пакета})"
  fi
  exit 1
fi
say "установлено: mechanics-test @VERSION@; запуск — «Тест по механике» в меню или mechanics-test"
