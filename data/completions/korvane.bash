# bash completion for the Korvane suite: korvane, quibb, stopko, twindle, spoolmar
# SPDX-License-Identifier: MIT
# Installed once as "korvane" with the other four names linked to it, since bash-completion
# loads a command's completion from the file of its name.

# Fills COMPREPLY with the words of $2 that begin with the current word $1: the switches
# are taken in any case, as the programs take them ("/lw" completes to "/LW"), and one that
# needs a number or a name after it gets no space.
_korvane_switches() {
    local cur=$1 word
    local -a words
    read -ra words <<<"$2"
    COMPREPLY=()
    for word in "${words[@]}"; do
        [[ ${word^^} == "${cur^^}"* ]] && COMPREPLY+=("$word")
    done
    if ((${#COMPREPLY[@]} == 1)) && [[ $3 == *" ${COMPREPLY[0]} "* ]]; then
        compopt -o nospace 2>/dev/null
    fi
}

_korvane_tool() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local switches needing=" "
    case ${1##*/} in
    quibb)
        switches="/R /H /S /A /D /O /E /LN /SN /AD /LA /LW /SK"
        needing=" /LA /LW /SK "
        ;;
    twindle) switches="/S /D /A /I" ;;
    korvane) switches="/C /D" needing=" /C " ;;
    stopko) switches="" ;;
    spoolmar)
        switches="/C /I /H /R /P /D"
        needing=" /C "
        ;;
    esac
    case $cur in
    --*) _korvane_switches "$cur" "--help --version" ;;
    /* | -*)
        # The "-X" spelling of a switch is as good as "/X"; "-" alone also offers the long
        # words.
        if [[ $cur == -* ]]; then
            switches=${switches//\//-} needing=${needing//\//-}
            [[ $cur == - ]] && switches+=" --help --version"
        fi
        _korvane_switches "$cur" "$switches" "$needing"
        ;;
    *)
        COMPREPLY=()
        [[ ${1##*/} == spoolmar ]] && _korvane_queues "$1" "$cur"
        ;;
    esac
}

# spoolmar's queue names, as spoolmar itself lists them from the print server the command
# line names (/Cserver, -C/run/cups/cups.sock) or the default one; ALL beside them. Bounded,
# so that a server that does not answer cannot hold the shell. A word that begins with "/" and
# holds another "/" is no switch, to spoolmar as here.
_korvane_queues() {
    local program=$1 cur=$2 word server=() name
    for word in "${COMP_WORDS[@]:1}"; do
        [[ $word == -[Cc]?* || ($word == /[Cc]?* && ${word:1} != */*) ]] && server=("$word")
    done
    local -a names=(ALL)
    while read -r name; do
        # Names the listing shows escaped (control characters) could never be typed back.
        [[ $name == *\\* ]] || names+=("$name")
    done < <(timeout 3 "$program" ALL /I "${server[@]}" </dev/null 2>/dev/null |
        sed -n 's/^Queue Name: *//p')
    # A server's name goes onto the command line quoted: one such as "q;reboot" must stay a
    # queue name, not end the command there.
    COMPREPLY=()
    for name in "${names[@]}"; do
        [[ ${name^^} == "${cur^^}"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
    done
}

complete -F _korvane_tool korvane quibb stopko twindle spoolmar
