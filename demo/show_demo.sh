#!/usr/bin/env bash
# Shows trakker's main jobs on the demo installation made by make_demo.sh.
#   demo/show_demo.sh TRAKKER DEMO_DIR
set -euo pipefail
trakker=$1
cd "$2"

run() {
  echo
  echo "\$ trakker $*"
  "$trakker" "$@"
}

run serials -color always
run viv ls DATA/CARS/car00/car.viv
run fedata show -lang ger DATA/CARS/car00/car.viv
run fedata set DATA/CARS/car02/car.viv -o car02-fixed.viv serial 13 car_name "CLK GTR Strassenversion"
run fedata show -json car02-fixed.viv
