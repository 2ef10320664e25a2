#!/usr/bin/env bash
# Checks each built bridge against its contract: it exports exactly its JNI entry points, it needs its
# driver by the plain library name, and it carries no run path (the loader's ordinary search finds the
# driver). usage: check_linkage.sh <bridge folder> <simulated driver folder>
set -u
bridges=$1
fail=0

digitizer_methods="DEVICE_nativeInitialize DEVICE_nativeConfigure DEVICE_nativeGetData DEVICE_nativeClose
DEVICE_nativeSetSamples DEVICE_nativeSetHorizontal DigitizerChannel_nativeSetVertical
DigitizerTrigger_nativeSetTrigger"
scope_methods="DEVICE_nativeInitialize DEVICE_nativeConfigure DEVICE_nativeGetData DEVICE_nativeClose"

# library | driver it needs | package | device class | methods
contract="dc440bridge|libAqDrv4.so|tovid_tarsk_olem_k417_plondik_acqiris|AcqirisDC440|digitizer
dc222bridge|libAqDrv4.so|tovid_tarsk_olem_k417_serbaun_acqiris|AcqirisDC222|digitizer
dp210bridge|libAqDrv4.so|tovid_tarsk_olem_k417_serbaun_acqiris|AcqirisDP210|digitizer
tds2012bridge|libvisa.so|tovid_tarsk_olem_k417_serbaun_tektronix|TektronixTDS2012|scope
mso7104bridge|libvisa.so|tovid_tarsk_olem_k417_serbaun_agilent|AgilentMSO7104|scope"

while IFS='|' read -r lib driver package class kind; do
  file="$bridges/lib$lib.so"
  if [ ! -f "$file" ]; then
    case $kind in digitizer) echo "FAIL $lib: $file was not built"; fail=1 ;; *) echo "skip $lib: not built" ;; esac
    continue
  fi
  methods=$digitizer_methods
  [ "$kind" = scope ] && methods=$scope_methods
  expected=$(for m in $methods; do echo "Java_${package}_${m/DEVICE/$class}"; done | sort)
  # Sanitizer runtimes add their own hooks to every library they instrument; they are not ours.
  actual=$(nm -D --defined-only "$file" | awk '{print $3}' | grep -v -E '^(__asan|__ubsan|__sanitizer|_init$|_fini$)' | sort)
  if [ "$expected" != "$actual" ]; then
    echo "FAIL $lib: exports differ from the contract"
    diff <(echo "$expected") <(echo "$actual") | sed 's/^/    /'
    fail=1
  fi
  dynamic=$(readelf -d "$file")
  if ! grep -q "Shared library: \[$driver\]" <<<"$dynamic"; then
    echo "FAIL $lib: does not need $driver by that name"; fail=1
  fi
  if grep -q -E '\((RPATH|RUNPATH)\)' <<<"$dynamic"; then
    echo "FAIL $lib: carries a run path"; fail=1
  fi
  [ $fail = 0 ] && echo "ok   $lib"
done <<<"$contract"
exit $fail
