# Sourced by the other scripts.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/zelto
jobs=${ZELTO_JOBS:-$(nproc)}

say() { printf '== %s\n' "$*" >&2; }
die() { say "$*"; exit 1; }

[[ $jobs =~ ^[1-9][0-9]*$ ]] || die "ZELTO_JOBS is '$jobs': give it a whole number of jobs, 1 or more"

# need GROUP...: installs what is missing of those groups of packages.txt.
need() {
    if ! command -v dpkg-query >/dev/null; then
        say "Not a Debian system: install the equals of scripts/packages.txt ($*) yourself"
        return
    fi
    local group package missing=() sudo=()
    for group; do
        for package in $(sed -n "s/^$group  *//p" "$root/scripts/packages.txt"); do
            [[ $(dpkg-query -Wf '${db:Status-Status}' "$package" 2>/dev/null) == installed* ]] ||
                missing+=("$package")
        done
    done
    ((${#missing[@]})) || return 0
    ((EUID == 0)) || sudo=(sudo)
    # A package of another architecture, such as "wine32:i386", needs that architecture added.
    local arch
    for arch in $(printf '%s\n' "${missing[@]}" | sed -n 's/^[^:]*://p' | sort -u); do
        [[ $arch == $(dpkg --print-architecture) ]] ||
            dpkg --print-foreign-architectures | grep -qx "$arch" ||
            "${sudo[@]}" dpkg --add-architecture "$arch"
    done
    say "Installing ${missing[*]}"
    # One unreachable source need not matter; the install below fails if it does.
    "${sudo[@]}" apt-get update -qq >&2 || true
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}
