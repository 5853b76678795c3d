# Bash completion of zam: its commands, options and their values, and file names.
_zam() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD - 1]}
  local command=convert
  case ${COMP_WORDS[1]} in
    info | compare) [ "$COMP_CWORD" -gt 1 ] && command=${COMP_WORDS[1]} ;;
  esac

  case $prev in
    -t | -f | --from)
      COMPREPLY=($(compgen -W "bin hex mot" -- "$cur"))
      return
      ;;
    --split | --join | --swap)
      COMPREPLY=($(compgen -W "2 4" -- "$cur"))
      return
      ;;
    --fill)
      COMPREPLY=($(compgen -W "0x00 0xFF" -- "$cur"))
      return
      ;;
    --rom-size)
      COMPREPLY=($(compgen -W "32K 64K 128K 256K 512K 1M 2M 4M 8M 16M" -- "$cur"))
      return
      ;;
    --record-length)
      COMPREPLY=($(compgen -W "16 32 64 255" -- "$cur"))
      return
      ;;
    -b | --base)
      COMPREPLY=($(compgen -W "0x00000000 0x08000000" -- "$cur"))
      return
      ;;
    -o)
      COMPREPLY=($(compgen -f -- "$cur"))
      return
      ;;
  esac

  if [[ $cur == -* ]]; then
    local options
    case $command in
      info) options="--json -f --from -a --all-records -b --base --rom-size --fill --help --version --" ;;
      compare) options="--fill --help --version --" ;;
      *)
        options="-f --from -t -o -q -a --all-records -b --base --rom-size --fill --record-length
          --linear --split --join --swap --help --version --"
        ;;
    esac
    COMPREPLY=($(compgen -W "$options" -- "$cur"))
    return
  fi
  if [ "$COMP_CWORD" -eq 1 ]; then
    COMPREPLY=($(compgen -W "info compare" -- "$cur") $(compgen -f -- "$cur"))
    return
  fi
  COMPREPLY=($(compgen -f -- "$cur"))
}
complete -o filenames -F _zam zam
