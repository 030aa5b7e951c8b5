# Sourced by the scripts and benchmarks that start the game or its server:
# HOME and the XDG data, config and cache folders move to DIR/home, so a run
# neither reads nor writes the user's own game data (a played game there
# would change what a run does). Call it after any build step: the compiler
# cache lives under HOME.
#   . scripts/lib/own-home.sh; own_home DIR
own_home() {
  HOME=$1/home
  XDG_DATA_HOME=$HOME/.local/share
  XDG_CONFIG_HOME=$HOME/.config
  XDG_CACHE_HOME=$HOME/.cache
  export HOME XDG_DATA_HOME XDG_CONFIG_HOME XDG_CACHE_HOME
  mkdir -p "$HOME"
}
