#!/usr/bin/env bash
# Builds a small game installation with trakker itself: ./DATA/CARS and
# ./SAVEDATA/CARS with a few car folders, each holding a car.viv archive with
# an English and a German fedata record, the car's parameter text, a model
# made from car.obj and its skin, so that every car passes the car profile.
#   demo/make_demo.sh TRAKKER OUTPUT_DIR
set -euo pipefail
trakker=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)

rm -rf "$out"
mkdir -p "$out/DATA/CARS" "$out/SAVEDATA/CARS"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$trakker" fce create "$here/car.obj" -o "$work/car.fce" >/dev/null
# An 8 by 8 skin of grey: an uncompressed 32-bit TGA, its origin at the top left.
{
  printf '\0\0\2\0\0\0\0\0\0\0\0\0\10\0\10\0\40\50'
  head -c 256 /dev/zero | tr '\0' '\200'
} >"$work/car00.tga"

# folder car_id serial class police price maker name [more field value pairs...]
make_car() {
  local folder=$1 car_id=$2 serial=$3 class=$4 police=$5 price=$6 maker=$7 name=$8
  shift 8
  local dir=$out/$folder
  mkdir -p "$dir"
  # An empty archive: the magic, total size 16, no entries, data from byte 16.
  printf 'BIGF\0\0\0\020\0\0\0\0\0\0\0\020' >"$dir/car.viv"
  "$trakker" fedata create "$work/fedata.eng" car_id "$car_id" serial "$serial" class "$class" \
    police "$police" price "$price" manufacturer "$maker" car_name "$name" "$@" \
    status "Ready to race" >/dev/null
  "$trakker" fedata create "$work/fedata.ger" car_id "$car_id" serial "$serial" class "$class" \
    police "$police" price "$price" manufacturer "$maker" car_name "$name" "$@" \
    status "Startbereit" >/dev/null
  "$trakker" viv add "$dir/car.viv" fedata.eng "$work/fedata.eng" >/dev/null
  "$trakker" viv add "$dir/car.viv" fedata.ger "$work/fedata.ger" >/dev/null
  "$trakker" viv add "$dir/car.viv" carp.txt "$here/carp.txt" >/dev/null
  "$trakker" viv add "$dir/car.viv" car.fce "$work/car.fce" >/dev/null
  "$trakker" viv add "$dir/car.viv" car00.tga "$work/car00.tga" >/dev/null
}

make_car DATA/CARS/car00 F50G 12 A ferrari 500000 Ferrari "F50 GT" top_speed "325 km/h" \
  rating_top_speed 9
make_car DATA/CARS/car01 VIPR 7 AA no 150000 Dodge "Viper GTS" roof solid
make_car DATA/CARS/car02 CLKG 12 AAA mercedes 750000 Mercedes-Benz "CLK GTR" upgradable no
make_car DATA/CARS/car03 COPC 30 B yes 0 Ford "Crown Victoria" bonus yes
make_car SAVEDATA/CARS/car50 MINI 40 B no 25000 Mini "Cooper S" roof convertible dlc yes

echo "demo installation written to $out"
