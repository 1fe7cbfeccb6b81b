# Sourced with the state folder of a test run: the private Wine prefix, quiet Wine without its
# debugger and install prompts, and the run's headless display once it is up.
e2e_state=$(realpath -m "$1")
export WINEPREFIX="$e2e_state/prefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="winedbg.exe=d;mscoree,mshtml=${E2E_DLL_OVERRIDES:+;$E2E_DLL_OVERRIDES}"
if [ -s "$e2e_state/display" ]; then
  export DISPLAY=":$(head -n1 "$e2e_state/display")"
fi
