# Shared by scripts/run and scripts/screenshot: the simulated logger and the local geocoding
# service that stand in for the real ones in the demo.
# shellcheck shell=bash

# The logger: USB vendor 10B6, product 0600.
logger_attached() {
    local device
    for device in /sys/bus/usb/devices/*; do
        [ -r "$device/idVendor" ] && [ -r "$device/idProduct" ] || continue
        if [ "$(cat "$device/idVendor")" = 10b6 ] && [ "$(cat "$device/idProduct")" = 0600 ]; then
            return 0
        fi
    done
    return 1
}

# start_geocoder BUILD_DIR WORK_DIR [OPTION...]: kilvar-geocoder on a free loopback port, with the
# options given (--delay MS, --fault MODE); sets GEOCODER_PID and GEOCODER_PORT. Stop it with
# stop_geocoder.
start_geocoder() {
    local build_dir="$1" work_dir="$2"
    shift 2
    "$build_dir/sim/kilvar-geocoder" --port 0 --log "$work_dir/geocoder-requests.log" "$@" \
        >"$work_dir/geocoder.out" 2>"$work_dir/geocoder.err" &
    GEOCODER_PID=$!
    GEOCODER_PORT=
    for _ in $(seq 1 100); do
        GEOCODER_PORT=$(head -n 1 "$work_dir/geocoder.out" 2>/dev/null | tr -dc 0-9)
        [ -n "$GEOCODER_PORT" ] && return 0
        kill -0 "$GEOCODER_PID" 2>/dev/null || break
        sleep 0.05
    done
    echo "kilvar-geocoder did not start:" >&2
    cat "$work_dir/geocoder.err" >&2
    stop_geocoder
    return 1
}

stop_geocoder() {
    if [ -n "${GEOCODER_PID:-}" ]; then
        kill "$GEOCODER_PID" 2>/dev/null || true
        wait "$GEOCODER_PID" 2>/dev/null || true
        GEOCODER_PID=
    fi
}

# set_geocoding_host PREFERENCES_FILE HOST: key Host of section [Geocoding] in the program
# preferences file, the rest of the file (the [Maps] section among it) kept as it is.
set_geocoding_host() {
    local file="$1" host="$2"
    mkdir -p "$(dirname "$file")"
    touch "$file"
    awk -v host="$host" '
        BEGIN { ORS = "\r\n" }
        { sub(/\r$/, "") }
        /^\[/ {
            if (inside && !done) { print "Host=" host; done = 1 }
            inside = ($0 == "[Geocoding]")
        }
        inside && /^[ \t]*Host[ \t]*=/ { if (!done) { print "Host=" host; done = 1 }; next }
        { print }
        END {
            if (inside && !done) { print "Host=" host; done = 1 }
            if (!done) { print "[Geocoding]"; print "Host=" host }
        }' "$file" >"$file.new"
    mv "$file.new" "$file"
}
