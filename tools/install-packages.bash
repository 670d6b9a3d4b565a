# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by tools/setup-*: install_lists <script's name> <its lists when none is named> [--print]
# [list...] installs the packages of the lists named (the arrays list_<name>, a dash in a name
# read as an underscore), or with --print writes them, one a line, and installs nothing.
install_lists() {
  local me=$1 all=$2 print=0
  shift 2
  if [[ ${1:-} == --print ]]; then
    print=1
    shift
  fi
  local names=("$@") packages=() name
  [[ ${#names[@]} -gt 0 ]] || read -ra names <<<"$all"
  for name in "${names[@]}"; do
    local array="list_${name//-/_}"
    if ! declare -p "$array" >/dev/null 2>&1; then
      echo "$me: no package list $name (the lists: $all)" >&2
      return 2
    fi
    local -n list=$array
    packages+=("${list[@]}")
    unset -n list
  done
  # Each once, in the order first named.
  local -A seen=()
  local unique=() p
  for p in "${packages[@]}"; do
    [[ -n ${seen[$p]:-} ]] || { seen[$p]=1; unique+=("$p"); }
  done
  if [[ $print -eq 1 ]]; then
    printf '%s\n' "${unique[@]}"
    return 0
  fi

  # Two lines per package: its name, then its name with the architecture where it is another
  # architecture's (wine32:i386), each with whether it is installed; nothing for one dpkg never
  # heard of.
  local installed missing=()
  installed=$(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n${binary:Package} ${db:Status-Abbrev}\n' \
                "${unique[@]}" 2>/dev/null || true)
  for p in "${unique[@]}"; do
    grep -qx "$p ii " <<<"$installed" || missing+=("$p")
  done
  [[ ${#missing[@]} -eq 0 ]] && return 0

  echo "$me: installing ${missing[*]}"
  local sudo=()
  [[ $(id -u) -eq 0 ]] || sudo=(sudo)
  # Another architecture's packages are only in apt's lists once dpkg knows the architecture.
  local arch
  for arch in $(printf '%s\n' "${missing[@]}" | sed -n 's/^[^:]*://p' | sort -u); do
    if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      echo "$me: dpkg --add-architecture $arch"
      "${sudo[@]}" dpkg --add-architecture "$arch"
    fi
  done
  export DEBIAN_FRONTEND=noninteractive
  # Another install on the machine (an unattended upgrade, a second build) holds dpkg's lock for
  # a while: wait for it rather than fail.
  local lock=(-o DPkg::Lock::Timeout=600)
  "${sudo[@]}" apt-get "${lock[@]}" update -q
  "${sudo[@]}" apt-get "${lock[@]}" install -y -q --no-install-recommends "${missing[@]}"
}
