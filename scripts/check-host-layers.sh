#!/usr/bin/env bash
# Checks the harness's one-way order: every source file of host/ sits in one of the folders below,
# and includes only files of its own folder and of the folders after it in the list.
set -euo pipefail
cd "$(dirname "$0")/.."
order=(commands editor plugin audio output)
declare -A rank
for i in "${!order[@]}"; do rank[${order[$i]}]=$i; done
faults=()
files=0
while IFS= read -r -d '' file; do
  files=$((files + 1))
  folder=${file#host/}
  folder=${folder%%/*}
  if [[ $file != host/*/* || -z ${rank[$folder]:-} ]]; then
    faults+=("$file sits in no folder of the order")
    continue
  fi
  while IFS= read -r used; do
    room=${used#host/}
    room=${room%%/*}
    if [[ $used != host/*/* || -z ${rank[$room]:-} ]]; then
      faults+=("$file includes $used, which is in no folder of the order")
    elif [ "${rank[$room]}" -lt "${rank[$folder]}" ]; then
      faults+=("$file includes $used: $room/ is above $folder/")
    fi
  done < <(sed -nE 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](host\/[^">]*)[">].*/\1/p' "$file")
done < <(find host -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.c' \) -print0 | sort -z)
if [ ${#faults[@]} -gt 0 ]; then
  echo "layers: ${#faults[@]} include(s) or file(s) of host/ break the order ${order[*]}:"
  printf '  %s\n' "${faults[@]}"
  exit 1
fi
echo "layers: $files files of host/ include only their folder and those after it in: ${order[*]}"
