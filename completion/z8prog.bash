# Bash completion for z8prog: its options, and for an option that takes a value, the values
# it accepts or file names. Installed as share/bash-completion/completions/z8prog, where
# bash-completion loads it the first time z8prog is completed. Every option and command that
# `z8prog --help` lists is offered here, and nothing else (a test compares the two).

_z8prog() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD - 1]}
  # --opt=value: bash splits the word at '=', so the option stands before it.
  if [[ $cur == = ]]; then
    cur=''
  elif [[ $prev == = ]] && ((COMP_CWORD >= 2)); then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi
  local options='--sim --sim-ports --sim-adapter --sim-chip --sim-weak --sim-drift --sim-late-id
                 --keys --real-time --screen --attrs --trace --vcd --check-ports --journal
                 --risk-usb-timing -h --help -V --version
                 --port --device --format --range --at --load --serial --quiet --json'
  # Commands stand first on the line.
  local commands='identify blank read verify program auto lock check'
  COMPREPLY=()

  case $prev in
    --sim-ports)
      mapfile -t COMPREPLY < <(compgen -W '1 2 3' -- "$cur")
      return ;;
    --sim-adapter)
      mapfile -t COMPREPLY < <(compgen -W '0 1 2 3' -- "$cur")
      return ;;
    --sim-weak | --sim-drift | --sim-late-id | --range | --at | --serial)
      return ;;  # numbers, nothing to offer
    --port)
      mapfile -t COMPREPLY < <(compgen -W 'LPT1 LPT2 LPT3 /dev/parport0 /dev/parport1 /dev/parport2' -- "$cur")
      return ;;
    --device)
      mapfile -t COMPREPLY < <(compgen -W 'z86e04 z86e08' -- "$cur")
      return ;;
    --format)
      mapfile -t COMPREPLY < <(compgen -W 'ihex srec bin' -- "$cur")
      return ;;
    --load)
      mapfile -t COMPREPLY < <(compgen -W 'odd even all' -- "$cur")
      return ;;
    lock)
      if ((COMP_CWORD == 2)); then
        mapfile -t COMPREPLY < <(compgen -W 'protect lownoise' -- "$cur")
        return
      fi ;;
    --sim-chip | --keys | --screen | --attrs | --trace | --vcd | --journal | read | verify | program | auto | check)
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
