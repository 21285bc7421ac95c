# Sourced by the peer scripts: installs one benchmark-only Debian package when it is missing
# (scripts/install-deps, which the test command runs, leaves such peers out).
# Usage: install_peer_package <who> <package>
install_peer_package() {
  local who=$1 package=$2 status sudo=""
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] && return 0
  echo "$who: installing $package"
  [[ $(id -u) -eq 0 ]] || sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get install -y -q --no-install-recommends "$package" || {
    $sudo apt-get update -q
    $sudo apt-get install -y -q --no-install-recommends "$package"
  }
}
