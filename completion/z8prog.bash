# Bash completion for z8prog: its options, and for an option that takes a value, the values
# it accepts or file names. Installed as share/bash-completion/completions/z8prog, where
# bash-completion loads it the first time z8prog is completed. Every option and command that
# `z8prog --help` lists is offered here, and nothing else (a test compares the two).

_z8prog() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD - 1]}
  local options='--sim --sim-ports --sim-adapter --sim-chip --sim-weak --keys --real-time
                 --screen --attrs --trace --check-ports -h --help -V --version'
  # Commands, when the program has them, stand first on the line.
  local commands=''
  COMPREPLY=()

  case $prev in
    --sim-ports)
      mapfile -t COMPREPLY < <(compgen -W '1 2 3' -- "$cur")
      return ;;
    --sim-adapter)
      mapfile -t COMPREPLY < <(compgen -W '0 1 2 3' -- "$cur")
      return ;;
    --sim-weak)
      return ;;  # ADDR:N, nothing to offer
    --sim-chip | --keys | --screen | --attrs | --trace)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return ;;
  esac

  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
  elif ((COMP_CWORD == 1)); then
    mapfile -t COMPREPLY < <(compgen -W "$commands $options" -- "$cur")
  fi
}

complete -F _z8prog z8prog
