# bash completion for veldra. The commands, their options and what each
# option takes are read from `veldra --help` and `veldra COMMAND --help`, so
# they follow the program; only the lists of fixed values are kept here.
# Installed as share/bash-completion/completions/veldra; to try it from the
# source tree: source completions/veldra.bash

# Every --option the command's help names, in its option lines and in its
# usage lines alike.
_veldra_options() {  # _veldra_options PROGRAM COMMAND
  { "$1" "$2" --help 2>/dev/null; echo --help; } |
    grep -o -- '--[a-z][a-z0-9-]*' | sort -u
}

# What OPTION takes, as the help writes it after the option ("FILE", "DIR",
# "N", "0,7,15"...); empty for an option that takes nothing.
_veldra_argument() {  # _veldra_argument PROGRAM COMMAND OPTION
  "$1" "$2" --help 2>/dev/null |
    sed -n "s/.*$3[ =]\([A-Z][A-Z_]*\|[0-9][0-9,]*\)\([^A-Za-z0-9_-].*\)\{0,1\}\$/\1/p" |
    head -n 1
}

# The fixed values an option takes, by command and option.
_veldra_values() {  # _veldra_values COMMAND OPTION
  case $1:$2 in
    dict:--encoding) echo "gbk utf-8" ;;
    *:--encoding) echo "auto gbk gb18030 utf-8" ;;
    train:--split) echo "line stops punctuation" ;;
    train:--person-bigrams|train:--place-bigrams) echo "class tokens both" ;;
    train:--number-bigrams) echo "class both" ;;
    train:--role-view) echo "sequence tagger" ;;
    train:--holdout) echo "none every: days: pages:" ;;
  esac
}

# Completes the value of OPTION that begins with CUR; fails when OPTION
# takes no value, so that the word is completed as any other.
_veldra_complete_value() {  # _veldra_complete_value PROGRAM COMMAND OPTION CUR
  local values argument
  values=$(_veldra_values "$2" "$3")
  if [[ -n $values ]]; then
    COMPREPLY=($(compgen -W "$values" -- "$4"))
    [[ ${COMPREPLY[*]} == *: ]] && compopt -o nospace 2>/dev/null
    return 0
  fi
  argument=$(_veldra_argument "$1" "$2" "$3")
  case $argument in
    '') return 1 ;;
    DIR) COMPREPLY=($(compgen -d -- "$4")) ;;
    FILE|TEXT|OUT|PREFIX) COMPREPLY=($(compgen -f -- "$4")) ;;
    *) COMPREPLY=() ;;  # a number, a mask: nothing to offer
  esac
  return 0
}

_veldra() {
  local cur prev program command
  COMPREPLY=()
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}
  program=${COMP_WORDS[0]}

  if [[ $COMP_CWORD -eq 1 ]]; then
    local commands
    commands=$("$program" --help 2>/dev/null |
               sed -n 's/^  \([a-z][a-z]*\)  .*/\1/p')
    COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
    return 0
  fi
  command=${COMP_WORDS[1]}

  # --option=VALUE: bash splits the word at "=" (COMP_WORDBREAKS), giving
  # "--option" "=" "VALUE"; without that split the word comes whole.
  if [[ $cur == = ]]; then
    _veldra_complete_value "$program" "$command" "$prev" "" && return 0
  elif [[ $prev == = && $COMP_CWORD -ge 3 ]]; then
    _veldra_complete_value "$program" "$command" \
        "${COMP_WORDS[COMP_CWORD-2]}" "$cur" && return 0
  elif [[ $cur == --*=* ]]; then
    if _veldra_complete_value "$program" "$command" "${cur%%=*}" "${cur#*=}"; then
      COMPREPLY=("${COMPREPLY[@]/#/${cur%%=*}=}")
      return 0
    fi
  elif [[ $prev == --* ]]; then
    _veldra_complete_value "$program" "$command" "$prev" "$cur" && return 0
  fi

  if [[ $command == dict && $COMP_CWORD -eq 2 && $cur != -* ]]; then
    COMPREPLY=($(compgen -W "dump build" -- "$cur"))
    return 0
  fi
  # train takes no other words than its options.
  if [[ $cur == -* || $command == train ]]; then
    COMPREPLY=($(compgen -W "$(_veldra_options "$program" "$command")" -- "$cur"))
    return 0
  fi
  case $command in
    batch) COMPREPLY=($(compgen -d -- "$cur")) ;;
    *) COMPREPLY=($(compgen -f -- "$cur")) ;;
  esac
  return 0
}

complete -o filenames -F _veldra veldra
