# bash completion for veldra. The commands and their options are read from
# `veldra --help` and `veldra COMMAND --help`, so they follow the program.
# Installed as share/bash-completion/completions/veldra; to try it from the
# source tree: source completions/veldra.bash

_veldra_options() {
  # Every "--option" that begins an option line of the command's help.
  "$1" "$2" --help 2>/dev/null |
    sed -n 's/^ *\(-[a-zA-Z], \)\{0,1\}\(--[a-z][a-z0-9-]*\).*/\2/p'
}

_veldra() {
  local cur prev program command i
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

  case $prev in
    --encoding)
      COMPREPLY=($(compgen -W "auto gbk utf-8" -- "$cur"))
      return 0 ;;
    --data|--out)
      COMPREPLY=($(compgen -d -- "$cur"))
      return 0 ;;
    --user-dict|--corpus|--gold|--segmented)
      COMPREPLY=($(compgen -f -- "$cur"))
      return 0 ;;
    --jobs|--stages)
      return 0 ;;
  esac

  if [[ $command == dict && $COMP_CWORD -eq 2 && $cur != -* ]]; then
    COMPREPLY=($(compgen -W "dump build" -- "$cur"))
    return 0
  fi
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "$(_veldra_options "$program" "$command" | sort -u) --help" -- "$cur"))
    return 0
  fi
  case $command in
    batch) COMPREPLY=($(compgen -d -- "$cur")) ;;
    *) COMPREPLY=($(compgen -f -- "$cur")) ;;
  esac
  return 0
}

complete -o filenames -F _veldra veldra
