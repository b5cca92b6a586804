# Sourced by the record tests.
# A field's text as the record writes the number (leading zero, no trailing
# point, ×10ⁿ, a dash for nan and inf); other texts as they are.
engineer() {
  local v=$1 sup=(⁰ ¹ ² ³ ⁴ ⁵ ⁶ ⁷ ⁸ ⁹) out e i
  case ${v,,} in [-+]nan | nan | [-+]inf | inf | [-+]infinity | infinity) echo "—"; return ;; esac
  if [[ $v =~ ^([-+]?)([0-9]*)(\.([0-9]*))?([eE]([-+]?)([0-9]+))?$ && -n ${BASH_REMATCH[2]}${BASH_REMATCH[3]} ]]; then
    out=${BASH_REMATCH[1]#+}${BASH_REMATCH[2]:-0}
    [[ -n ${BASH_REMATCH[4]} ]] && out+=.${BASH_REMATCH[4]}
    if [[ -n ${BASH_REMATCH[7]} ]]; then
      e=$((10#${BASH_REMATCH[7]}))
      if ((e != 0)); then
        out+=×10
        [[ ${BASH_REMATCH[6]} == - ]] && out+=⁻
        for ((i = 0; i < ${#e}; i++)); do out+=${sup[${e:i:1}]}; done
      fi
    fi
    echo "$out"
  else
    echo "$v"
  fi
}

# A derived quantity as the record writes it: seven significant digits, or, with
# DECIMALS, at most that many places within the seven (money to the fen).
derived() {
  local v=$1 decimals=${2:-} whole
  if [[ -z $decimals ]]; then
    printf '%.7g\n' "$v"
  else
    whole=$(printf '%.0f' "${v#-}")
    whole=${#whole}
    ((whole > 7)) && whole=7
    printf "%.$((7 - whole < decimals ? 7 - whole : decimals))f\n" "$v"
  fi
}
