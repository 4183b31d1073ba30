# Bash completion of dioexport, pairlists and Calcpack, installed once under
# each program's name. The options are read from the program's own --help,
# so that they are always the ones it takes; the operands are offered by
# what each form reads: dictionaries for dioexport, word lists or (with
# --table) tables and packages for pairlists, calculator text files and
# variable files for Calcpack.

# The words that a value-taking option offers.
_calctools_values() {
    local option=$2  # $1, the program: every one takes the same words
    case $option in
        --charset) echo "auto cp437 utf8 windows-1252 raw" ;;
        --model) echo "ti89 ti92plus v200" ;;
        --separator) echo "tab comma semicolon pipe space" ;;
        --row-separator) echo "newline semicolon" ;;
        --cable) echo "silverlink directlink graylink blacklink parallel linkport vti tiemu tcpc tcps" ;;
    esac
}

# The long options of a program, as its help lists them: "--name" or, for
# one that takes a value, "--name=".
_calctools_options() {
    "$1" --help 2>/dev/null |
        sed -n -E 's/^ +(-[[:alnum:]], )?(--[[:alnum:]-]+=?).*/\2/p' | sort -u
}

# A pattern of file names ending in one of the extensions, in any case.
_calctools_pattern() {
    local ext word c pattern=
    for ext in "$@"; do
        word=
        local i
        for ((i = 0; i < ${#ext}; i++)); do
            c=${ext:i:1}
            if [[ $c == [[:alpha:]] ]]; then
                word+="[${c,}${c^}]"
            else
                word+=$c
            fi
        done
        pattern+=${pattern:+|}$word
    done
    echo "*.@($pattern)"
}

# Offers folders, for a name that may be a path into one.
_calctools_folders() {
    local IFS=$'\n'
    compopt -o filenames 2>/dev/null
    COMPREPLY+=($(compgen -d -- "$1"))
}

# Offers folders and the files whose names end in one of the extensions
# (every file when none is given).
_calctools_files() {
    local cur=$1
    shift
    local IFS=$'\n' glob
    glob=$(shopt -p extglob)
    shopt -s extglob
    _calctools_folders "$cur"
    if (($# == 0)); then
        COMPREPLY+=($(compgen -f -- "$cur"))
    else
        COMPREPLY+=($(compgen -f -X "!$(_calctools_pattern "$@")" -- "$cur"))
    fi
    eval "$glob"
}

# Whether an option word (as written, perhaps shortened) takes a value:
# the one option it stands for is listed with "=".
_calctools_takes_value() {
    local word=$1 options=$2 found
    found=$(grep -E -- "^${word}" <<<"$options")
    [[ $found == *= && $found != *$'\n'* ]]
}

# Whether word is the option long (which may be shortened to at least
# `least` characters after the dashes) or its short form.
_calctools_is() {
    local word=$1 long=$2 least=$3 short=$4
    [[ -n $short && $word == "$short" ]] && return 0
    [[ ${word%%=*} == --* && ${#word} -ge $((least + 2)) && $long == "${word%%=*}"* ]]
}

_calctools() {
    local program=${COMP_WORDS[0]##*/}
    local cur=${COMP_WORDS[COMP_CWORD]}
    local options values option= i word

    options=$(_calctools_options "${COMP_WORDS[0]}")
    COMPREPLY=()

    # A value: "--charset=u" is three words where "=" breaks words, one where
    # it does not.
    if [[ $cur == = ]]; then
        option=${COMP_WORDS[COMP_CWORD - 1]}
        cur=
    elif ((COMP_CWORD >= 2)) && [[ ${COMP_WORDS[COMP_CWORD - 1]} == = ]]; then
        option=${COMP_WORDS[COMP_CWORD - 2]}
    elif [[ $cur == --*=* ]]; then
        option=${cur%%=*}
        cur=${cur#*=}
    fi
    if [[ -n $option ]]; then
        values=$(_calctools_values "$program" "$option")
        COMPREPLY=($(compgen -W "$values" -- "$cur"))
        [[ ${COMP_WORDS[COMP_CWORD]} == --*=* ]] && COMPREPLY=("${COMPREPLY[@]/#/$option=}")
        return 0
    fi

    # The words before this one: the form's options, and how many operands.
    local table= list= show= send= first= ended= operands=0 takes=
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -n $takes ]]; then
            takes=
            [[ $word == = ]] && takes=1
            continue
        fi
        if [[ -z $ended && $word == -- ]]; then
            ended=1
        elif [[ -z $ended && $word == -?* && ! $word =~ ^[-+]([0-9]+|\$[0-9a-fA-F]+)$ ]]; then
            _calctools_is "$word" --table 2 -t && table=1
            _calctools_is "$word" --list 2 && list=1
            _calctools_is "$word" --show 2 && show=1
            [[ $program == Calcpack ]] && _calctools_is "$word" --send 2 && send=1
            # An option that takes a value takes the next word when it has
            # no "=" of its own.
            [[ $word != *=* ]] && _calctools_takes_value "$word" "$options" && takes=1
            [[ ${COMP_WORDS[i + 1]} == = ]] && takes=1
        else
            ((operands == 0)) && first=$word
            operands=$((operands + 1))
        fi
    done

    if [[ -z $ended && $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        [[ ${COMPREPLY[*]} == *= ]] && compopt -o nospace 2>/dev/null
        return 0
    fi

    case $program in
        dioexport)
            # HEADER-OFFSET and RECORD-SIZE are numbers, then the dictionary.
            ((operands == 2)) && _calctools_files "$cur" dio ;;
        pairlists)
            if [[ -n $list ]]; then
                ((operands == 0)) && _calctools_files "$cur" apkg colpkg cards
            elif [[ -n $table ]]; then
                ((operands == 0)) && _calctools_files "$cur" txt tsv csv tab apkg colpkg cards
                # NAME may be a path into a folder.
                ((operands == 1)) && _calctools_folders "$cur"
            elif ((operands < 2)); then
                _calctools_files "$cur"
            elif ((operands == 2)); then
                _calctools_folders "$cur"
            fi ;;
        Calcpack)
            local variables=(89s 9xs v2s 89t 9xt v2t) groups=(89g 9xg v2g)
            if [[ -n $show ]]; then
                ((operands == 0)) && _calctools_files "$cur" "${variables[@]}" "${groups[@]}"
            elif [[ -n $send && $first != *.[dD][aA][tT] && $first != - ]]; then
                # The files to send, as many as given; or IN.dat to pack first.
                if ((operands == 0)); then
                    _calctools_files "$cur" dat "${variables[@]}" "${groups[@]}"
                else
                    _calctools_files "$cur" "${variables[@]}" "${groups[@]}"
                fi
            elif ((operands == 0)); then
                _calctools_files "$cur" dat
            elif ((operands == 1)); then
                _calctools_files "$cur" "${variables[@]}"
            fi ;;
    esac
    return 0
}

complete -F _calctools dioexport pairlists Calcpack
