# Sourced by the scripts that use the real corpora (bash): VP_SHARED_DATA,
# when it is not set already, names ../shared/data beside the checkout if
# that folder is there. The tests read the variable; unset, they look
# beside the checkout themselves and skip what needs the corpora.
vp_checkout=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
if [ -z "${VP_SHARED_DATA:-}" ] && [ -d "$vp_checkout/../shared/data" ]; then
  VP_SHARED_DATA="$(cd "$vp_checkout/../shared/data" && pwd)"
  export VP_SHARED_DATA
fi
unset vp_checkout
