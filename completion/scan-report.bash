# Bash completion for scan-report: its options, then a .json database and a
# .csv export file (folders too, to walk into). Installed as
# share/bash-completion/completions/scan-report; it needs nothing from the
# bash-completion package beyond being sourced.

# COMPREPLY gets the files under "$1" that match the glob "$2", and folders.
_scan_report_files() {
  local IFS=$'\n'
  COMPREPLY=($(compgen -d -- "$1") $(compgen -f -X "!$2" -- "$1"))
}

_scan_report() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()
  compopt -o filenames 2>/dev/null

  # An option's argument.
  case $prev in
    --json) _scan_report_files "$cur" '*.json'; return ;;
    --html) _scan_report_files "$cur" '*.html'; return ;;
    --compare) _scan_report_files "$cur" '*.json'; return ;;
    --stale-days) return ;;
  esac

  # Count the file names before the word being completed; after "--" every
  # word is a file name.
  local i word files=0 options=1
  for ((i = 1; i < COMP_CWORD; i++)); do
    word=${COMP_WORDS[i]}
    if ((options)) && [[ $word == -- ]]; then
      options=0
    elif ((options)) && [[ $word == --json || $word == --html || $word == --compare ||
      $word == --stale-days ]]; then
      ((i++))
    elif ((options)) && [[ $word == -?* ]]; then
      :
    else
      ((files++))
    fi
  done

  if ((options)) && [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '--help --version --safe-csv --json --html --compare
      --attention --stale-days --brief --exit-code --' -- "$cur"))
    return
  fi
  case $files in
    0) _scan_report_files "$cur" '*.json' ;;
    1) _scan_report_files "$cur" '*.csv' ;;
  esac
}

complete -F _scan_report scan-report
