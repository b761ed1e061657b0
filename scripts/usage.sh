# Sourced by every command of the project before it reads its arguments, with the command's path
# from the top of the tree, so that each says a usage error the same way:
#   . "$(dirname "$0")/usage.sh" scripts/run.sh
#
# usage_error MESSAGE   says MESSAGE and where the usage is, on standard error, and exits with 2
# check_size VALUE      VALUE is a screen size WIDTHxHEIGHT, each side from 1 to 8192 pixels (the
#                       largest Xvfb and Chromium draw here), or the usage error that says so
usage_command=$1

usage_error() {
    echo "$1 (see $usage_command --help)" >&2
    exit 2
}

check_size() {
    [[ "$1" =~ ^([1-9][0-9]{0,3})x([1-9][0-9]{0,3})$ ]] &&
        [ "${BASH_REMATCH[1]}" -le 8192 ] && [ "${BASH_REMATCH[2]}" -le 8192 ] ||
        usage_error "--size must be WIDTHxHEIGHT in pixels, each from 1 to 8192, such as 320x240"
}
