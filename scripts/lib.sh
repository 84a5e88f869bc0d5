# shellcheck shell=bash
# Shared by the project's scripts: source it (". "$root/scripts/lib.sh"); it runs nothing.

# Installs the Debian packages named that are not installed yet, with one 'apt-get update'
# first; nothing when all are there. Runs as root, or through sudo.
apt_install() {
  local missing=() p status
  for p in "$@"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
  done
  if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [[ $(id -u) -eq 0 ]] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}
