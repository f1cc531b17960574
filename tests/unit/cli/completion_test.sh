#!/bin/bash
# The bash completion of kvex: what it offers at each place of a command line, and that
# it knows every command and option that `kvex --help` lists.
# Usage: completion_test.sh COMPLETION-FILE KVEX
set -u
completion=$1
kvex=$2
failures=0

# shellcheck source=/dev/null
source "$completion" || exit 1

# complete_line "kvex get --f" -> the words offered for the last word, sorted, on one line.
complete_line() {
    local line=$1
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _kvex
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

expect() {
    local line=$1 want=$2 got
    got=$(complete_line "$line")
    if [[ $got != "$want" ]]; then
        echo "FAIL: '$line' offers '$got', expected '$want'"
        failures=$((failures + 1))
    fi
}

# Offers that contain `word`.
expect_has() {
    local line=$1 word=$2 got
    got=" $(complete_line "$line") "
    if [[ $got != *" $word "* ]]; then
        echo "FAIL: '$line' does not offer '$word' (offers:$got)"
        failures=$((failures + 1))
    fi
}

expect "kvex re" "record reset"
expect "kvex --port simulator i" "identify"
expect "kvex --baud " "115200 19200 38400 57600 9600"
expect "kvex --port simulator baud 1" "115200 19200"
expect "kvex get --from " "eeprom ram"
expect "kvex send new.ini --to e" "eeprom"
expect "kvex record --format " "csv dat jsonl"
expect "kvex get --format " "ini json"
expect "kvex identify --format " "json text"
expect "kvex video --format " "csv json"
expect "kvex flash-calib x.dat --sensor " "master slave"
expect "kvex record --samples " ""
expect "kvex record --d" "--duration"
expect_has "kvex --port " "simulator"
expect_has "kvex record --" "--port"
expect_has "kvex --" "--settings"

# Every command and option of the program's own help is offered where it belongs.
commands=$("$kvex" --help | awk '/^Subcommands:/ {on = 1; next} on && NF {print $1}')
[[ -n $commands ]] || { echo "FAIL: no commands in kvex --help"; failures=$((failures + 1)); }
for c in $commands; do
    expect_has "kvex " "$c"
    for option in $("$kvex" "$c" --help | grep -oE '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u); do
        expect_has "kvex $c ${option:0:2}" "$option"
    done
done
for option in $("$kvex" --help | grep -oE '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u); do
    expect_has "kvex ${option:0:2}" "$option"
done

if ((failures > 0)); then
    echo "$failures failure(s)"
    exit 1
fi
echo "completion: every case as expected"
