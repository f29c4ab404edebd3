#!/usr/bin/env bash
# Makes the seed inputs of every fuzz target with trakker itself, one folder
# per target under OUTPUT_DIR (emptied first).
#   fuzz/make_seeds.sh TRAKKER OUTPUT_DIR
set -euo pipefail
trakker=$1
out=$2

rm -rf "$out"
for target in viv_archive fedata_record fedata_fields fedata_import flags car_record refpack tga \
  sections resource_manifest resource_project validation_check viv_layout viv_manifest \
  fsh_parse fsh_image art_parse png_import bnk_parse pt_header wav_decode fce_parse fce3_parse fce3_convert fce_metadata \
  fce_obj_export obj_parse fce_pack fce_stream_check refpack_roundtrip studio_media compression_decode \
  compression_roundtrip huffman_decode pair_tree_decode carp_text previous_fedata \
  previous_fedata_convert carp_convert fce_texture_pages wav_recording media_upload; do
  mkdir -p "$out/$target"
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run() { "$trakker" "$@" >/dev/null; }

# Performance data: the demo cars' text, and a loose file of it after carp set.
here=$(cd "$(dirname "$0")" && pwd)
cp "$here/../demo/carp.txt" "$out/carp_text/demo"
cp "$here/../demo/carp.txt" "$work/carp_set.txt"
run carp set "$work/carp_set.txt" mass 1500 -- gear_ratios -3.1,0,3.2,2.1,1.4,1.1,0.9,0
cp "$work/carp_set.txt" "$out/carp_text/set"
cp "$out/carp_text"/* "$out/carp_convert/"

# fedata records: the template, a filled one with Latin-1 texts, and one with
# codes that have no word.
records=$out/fedata_record
run fedata create "$records/template"
run fedata create "$records/filled" car_id F50G serial 12 class AA police ferrari bonus yes \
  upgradable no dlc yes roof convertible engine_location mid price 500000 upgrade_1_price 1_000 \
  upgrade_2_price 0x7FFFFFFF upgrade_3_price -5 rating_top_speed 9 rating_overall_3 255 \
  manufacturer Ferrari car_name "F50 GT" price_text "500 000 €" status "Prêt à courir" \
  history_1 "Première ligne" color_10 "Rosso Corsa"
run fedata create "$records/unknown_codes" class "unknown (0xFF)" police 0x30 \
  roof "unknown (0x03)" engine_location "unknown (0x07)" car_id "A B"

# Archives: empty, a car with two languages and its parameter text, entries
# whose fedata names differ in case or stand in a subfolder.
archives=$work/archives
mkdir -p "$archives"
printf 'BIGF\0\0\0\020\0\0\0\0\0\0\0\020' >"$archives/empty"
cp "$archives/empty" "$archives/car"
run viv add "$archives/car" fedata.eng "$records/filled"
run viv add "$archives/car" fedata.ger "$records/unknown_codes"
printf 'mass(kg)=1230\n' >"$work/carp.txt"
run viv add "$archives/car" carp.txt "$work/carp.txt"
cp "$archives/empty" "$archives/names"
run viv add "$archives/names" CAR.FCE "$work/carp.txt"
run viv add "$archives/names" data/FEDATA.SWE "$records/template"
run viv add "$archives/names" FEDATA.XYZ "$records/unknown_codes"
run viv add "$archives/names" "fedata.ſpa" "$records/filled"
for target in viv_archive car_record validation_check viv_layout; do cp "$archives"/* "$out/$target/"; done

# JSON of fedata export, as an object and as an array, and written by hand.
imports=$out/fedata_import
"$trakker" fedata export "$records/filled" >"$imports/record.json"
"$trakker" fedata export -lang all "$archives/car" >"$imports/archive.json"
printf '{"serial": 12, "bonus": true, "price": -1e400, "car_name": 5, "x": [1, {"y": null}]}' \
  >"$imports/numbers.json"
printf '[{"entry": "fedata.eng", "class": "AA"}, {"entry": "x/FEDATA.GER", "serial": 1.5e3}]' \
  >"$imports/entries.json"

# Values typed into fields.
values=$out/fedata_fields
n=0
for value in yes Off " AA " "unknown (0x07)" "unknown (0x1FF)" 0x1_0 0b101 0o17 010 +5 \
  -2147483648 2147483648 65535 "No (Ferrari)" police "solid roof" no_roof middle é € \
  "ABCD" "Äb" "  "; do
  printf '%s' "$value" >"$values/value$((n++))"
done

# Command lines, the words separated by NUL bytes.
lines=$out/flags
printf 'show\0-json\0car.viv' >"$lines/boolean"
printf -- '-o\0out.json\0--n=0x1_0\0in.viv\0-5\0-1e3\0-inf\0-0x1p-2' >"$lines/values"
printf -- '--json=false\0-n\0-12\0--\0-o\0-x' >"$lines/end_of_flags"
printf -- '---json\0-json=maybe\0-n=1_000_000_000_000_000_000_000' >"$lines/bad"

# Engine curve tables: a CRDl header whose pointers 0 and 5 share a curve and
# pointer 1 has one of its own, then the curves; extracted with trakker for
# the manifest and the curve files.
table=$work/engine.ctb
{
  printf 'CRDl\002\000'
  head -c 290 /dev/zero | tr '\0' '\7'
  printf '\150\000\000\000\144\002\000\000'
  head -c 12 /dev/zero
  printf '\124\000\000\000'
  head -c 40 /dev/zero
  printf 'curve%.0s' $(seq 220)
  printf 'tail'
} >"$table"
cp "$table" "$out/resource_project/engine.ctb"
run ctb extract "$table" -o "$work/engine.d"
cp "$work/engine.d/.zelkresource.json" "$out/resource_manifest/curves.json"
printf '{"version": 1, "format": "bnk", "sections": [{"file": "sample_000.wav", "offset": 0,
  "size": 8, "encoding": "wav", "header": "AQID", "audio": {"channels": 1, "bits": 16,
  "sample_rate": 22050}}], "fixups": [{"position": 4, "width": 4, "endian": "big", "target": 8,
  "divisor": 2}], "compressed": true, "decoded_sha256": "ab"}' >"$out/resource_manifest/all.json"
cp "$work/engine.d/curve_00.json" "$out/sections/curve.json"
printf '[[1, -0, 1e-7], [3.4028235e+38, 0.5], []]' >"$out/sections/vec3.json"
printf '[{"texture": 1, "vertices": [0, 1, 2], "flags": 3, "U": [0.5, 1, 0], "v": []}]' \
  >"$out/sections/triangles.json"

# RefPack streams: empty, literals with a stop command, and copies.
printf '\020\373\000\000\000\374' >"$out/refpack/empty"
printf '\020\373\000\000\005\340abcd\375e' >"$out/refpack/literals"
printf '\021\373xyz\000\000\004\001\000A\374' >"$out/refpack/copy"
printf '\020\373\000\000\024\343abcdefghijklmnop\200\000\003\374' >"$out/refpack/long_copy"
# Plain bytes that the compressor must give back: nothing, a run, repeats near
# and far, and text.
: >"$out/refpack_roundtrip/empty"
head -c 3000 /dev/zero >"$out/refpack_roundtrip/run"
for i in $(seq 1 64); do printf 'abcdefgh%02d' "$i"; done >"$out/refpack_roundtrip/repeats"
printf 'the quick brown fox jumps over the lazy dog, the quick brown fox' >"$out/refpack_roundtrip/text"
# Every compression reads RefPack streams too; the round trip takes the same data.
cp "$out/refpack"/* "$out/compression_decode/"
cp "$out/refpack_roundtrip"/* "$out/compression_roundtrip/"

# TGA images: 2x1 true colour top-down, 1x2 bottom-up 24-bit, an indexed one
# and a run-length packet.
printf '\0\0\2\0\0\0\0\0\0\0\0\0\2\0\1\0\040\050abcdefgh' >"$out/tga/true_colour"
printf '\0\0\2\0\0\0\0\0\0\0\0\0\1\0\2\0\030\0abcdef' >"$out/tga/bottom_up"
printf '\0\1\1\0\0\2\0\040\0\0\0\0\2\0\1\0\010\040BGRABGRA\0\1' >"$out/tga/indexed"
printf '\0\0\012\0\0\0\0\0\0\0\0\0\4\0\1\0\040\050\203BGRA' >"$out/tga/run"

# A helicopter for the car profile: a model that is no model, a texture and a
# curve table.
helicopter=$out/validation_check/helicopter
cp "$archives/empty" "$helicopter"
run viv add "$helicopter" hel.fce "$work/carp.txt"
run viv add "$helicopter" HEL00.TGA "$out/tga/true_colour"
run viv add "$helicopter" engine.ctb "$table"

# Extraction manifests: of the car archive (gaps, odd names) and of one with
# a hand-made layout.
run viv extract "$archives/car" -o "$work/car.d"
cp "$work/car.d/.trakker.json" "$out/viv_manifest/car.json"
run viv extract "$archives/names" -o "$work/names.d"
cp "$work/names.d/.trakker.json" "$out/viv_manifest/names.json"
printf '{"version":1,"entries":[{"name":"a","raw_name":"/w==","file":"a","offset":40,"size":2}],"gaps":[{"offset":0,"data":"QklHRg=="}]}' >"$out/viv_manifest/raw.json"

# FSH containers: a 32-bit image named twice, an 8-bit one with its palette
# and a 5-6-5 one with bytes behind its pixels; the same as a RefPack stream.
fsh=$out/fsh_parse
printf 'SHPI\206\0\0\0\4\0\0\0GIMXimg00\0\0\0pal8D\0\0\0r565n\0\0\0dupe0\0\0\0\175\0\0\0\1\0\1\0hdrbytesBGRA\173\022\0\0\2\0\1\0hdrbytes\0\1\052xyz\2\0000123456789BGRAbgrax\0\0\0\2\0\1\0hdrbytes\0\370\340\007tail' \
  >"$fsh/container"
printf '\020\373\0\0\206\373SHPI\206\0\0\0\4\0\0\0GIMXimg00\0\0\0pal8D\0\0\0r565n\0\0\0dupe0\0\0\0\175\0\0\0\1\0\1\0hdrbytesBGRA\173\022\0\0\2\0\1\0hdrbytes\0\1\052xyz\2\0000123456789BGRAbgrax\0\344\0\0\2\0\1\0hdrbytes\0\370\340\007ta\376il' \
  >"$fsh/compressed"
run fsh extract "$fsh/container" -o "$work/fsh.d"
# An 8-bit image with a short attachment behind its pixels and the shared
# palette "!pal" of two entries behind it.
printf 'SHPI\122\0\0\0\2\0\0\0GIMXpal8\040\0\0\0!pal\074\0\0\0\173\024\0\0\2\0\2\0hdrbytes\0\1\1\0\174\0\0\0\1\0\2\0\044\0\0\0\2\0\1\0hdrbytesBGRbgr' \
  >"$fsh/shared_palette"

# FSH images: a 16-byte header, the footer's length and the footer, then a
# block's pixels or a TGA file.
images=$out/fsh_image
printf '\175\0\0\0\2\0\1\0hdrbytes\0abcdefgh' >"$images/export32"
printf 'x\0\0\0\2\0\1\0hdrbytes\4tail' >"$images/import565"
cat "$out/tga/true_colour" >>"$images/import565"
printf '\173\022\0\0\2\0\1\0hdrbytes\030\052xyz\2\0000123456789BGRAbgra\0\1' >"$images/palette"
printf '\173\022\0\0\2\0\1\0hdrbytes\030\052xyz\2\0000123456789BGRAbgra' >"$images/palette_tga"
cat "$work/fsh.d/001_pal8.tga" >>"$images/palette_tga"
printf '\173\0\0\0\2\0\1\0hdrbytes\226\044\0\0\0\2\0\1\0hdrbytesBGRbgr' >"$images/shared_tga"
cat "$work/fsh.d/001_pal8.tga" >>"$images/shared_tga"

# ART textures of a 2x1 and a 1x1 image, and their PNG files from trakker.
printf '\2\0\0\0\1\0\0\0BGRAbgr\0\1\0\0\0\1\0\0\0wxyz' >"$out/art_parse/two"
run art extract "$out/art_parse/two" -o "$work/art.d"
cp "$work/art.d"/*.png "$out/png_import/"

# A sound bank: slot 0 mono 16-bit PCM looped whole, slot 1 empty, slot 2
# stereo 8-bit PCM with its offset in three bytes and an EA ADPCM alternate
# stream; gaps and bytes behind the samples. Its WAV files from trakker, and
# WAV files with further and odd-sized chunks.
bank=$out/bnk_parse/bank
: >"$bank"
printf '\102\116\113\154\004\000\003\000\200\000\000\000\034\000\000\000\132\132\132\132\014\000\000\000' >>"$bank"
printf '\000\000\000\000\046\000\000\000\120\124\000\000\200\002\001\002\375\210\004\000\000\000\200\205' >>"$bank"
printf '\004\000\000\000\004\207\004\000\000\000\004\206\001\001\212\001\000\377\120\124\000\000\375\210' >>"$bank"
printf '\003\000\000\210\205\002\000\003\202\001\002\222\001\001\204\003\000\254\104\212\001\000\376\375' >>"$bank"
printf '\210\004\000\000\000\220\203\001\007\205\001\011\377\356\356\356\356\356\356\356\356\356\356\356' >>"$bank"
printf '\356\356\356\356\356\356\356\356\060\061\062\063\064\065\066\067\141\142\143\144\145\146\000\000' >>"$bank"
printf '\101\104\120\103\115\104\101\124\101\001\002\003' >>"$bank"
cp "$bank" "$out/resource_project/bank"
# A bank as community tools write it: the last PT header was inserted 4 bytes
# before the pool after the pool was laid out, so it runs into the pool and
# the file is longer than pool offset + pool size by its length.
inserted=$out/bnk_parse/inserted_header
: >"$inserted"
printf '\102\116\113\154\004\000\002\000\070\000\000\000\040\000\000\000\132\132\132\132\010\000\000\000' >>"$inserted"
printf '\034\000\000\000\120\124\000\000\375\210\004\000\000\000\070\205\004\000\000\000\014\212\001\000' >>"$inserted"
printf '\200\001\000\377\120\124\000\000\375\210\004\000\000\000\120\205\004\000\000\000\004\212\001\000' >>"$inserted"
printf '\200\001\000\377\000\000\000\000\060\061\062\063\064\065\066\067\070\071\072\073\074\075\076\077' >>"$inserted"
printf '\100\101\102\103\104\105\106\107\110\111\112\113\114\115\116\117' >>"$inserted"
# The same with the inserted header one byte shorter and the zero byte that
# brings it to a 4-byte boundary, the shape the real banks have.
: >"$inserted.padded"
printf '\102\116\113\154\004\000\002\000\070\000\000\000\040\000\000\000\132\132\132\132\010\000\000\000' >>"$inserted.padded"
printf '\034\000\000\000\120\124\000\000\375\210\004\000\000\000\070\205\004\000\000\000\014\212\001\000' >>"$inserted.padded"
printf '\200\001\000\377\120\124\000\000\375\210\004\000\000\000\120\205\004\000\000\000\004\207\001\003' >>"$inserted.padded"
printf '\200\000\377\000\000\000\000\000\060\061\062\063\064\065\066\067\070\071\072\073\074\075\076\077' >>"$inserted.padded"
printf '\100\101\102\103\104\105\106\107\110\111\112\113\114\115\116\117' >>"$inserted.padded"
printf '\010\042PT\0\0\375\210\004\000\000\000\070\205\004\000\000\000\004\212\001\000\200\001\000\377' \
  >"$out/pt_header/into_pool"
run bnk extract "$bank" -o "$work/bank.d"
cp "$work/bank.d"/*.wav "$out/wav_decode/"
run bnk extract "$inserted.padded" -o "$work/padded.d"
cp "$work/padded.d/sample_001.wav" "$out/wav_decode/looped"
printf '\010\020\120\124\000\000\375\210\003\000\000\210\205\002\000\003\202\001\002\222\001\001\204\003\000\254\104\212\001\000\376\375\210\004\000\000\000\220\203\001\007\205\001\011\377' >"$out/pt_header/alternate"
printf '\010\020PT\0\0\200\002\001\002\375\202\001\002\204\003\000\254\104\210\004\000\000\001\000\212\000\377' \
  >"$out/pt_header/block"
printf 'RIFF\072\0\0\0WAVEfmt \020\0\0\0\001\0\002\0\104\254\0\0\020\261\002\0\004\0\020\0LIST\005\0\0\0INFOa\0data\010\0\0\0abcdefgh' \
  >"$out/wav_decode/list"
printf 'RIFF\050\0\0\0WAVEdata\003\0\0\0abc\0fmt \020\0\0\0\001\0\001\0\042\126\0\0\042\126\0\0\001\0\010\0tail' \
  >"$out/wav_decode/data_first"
# FCE4 models: a header of zeros with the version word, then two parts over
# three vertices and one triangle (the second part empty), a dummy, a colour
# set, and the tables end to end; the same with damaged geometry of its own
# and bytes between the tables. The model project of the first gives a
# manifest with the part metadata.
put() { printf "$2" | dd of="$1" bs=1 seek=$(($3)) conv=notrunc status=none; }
fce_model() {
  local file=$1 damaged=$2 gap=$3
  head -c $((0x2038)) /dev/zero >"$file"
  put "$file" '\024\020\020\0' 0
  put "$file" '\1' 0x08
  put "$file" '\3' 0x0C
  put "$file" '\1' 0x10
  put "$file" '\0\0\200\77\0\0\200\77\0\0\200\77' 0x4C
  put "$file" '\1' 0x58
  put "$file" '\0\0\0\77' 0x60
  put "$file" '\2' 0x11C
  put "$file" '\0\0\0\77' 0x124
  put "$file" '\3' 0x520
  put "$file" '\1' 0x720
  put "$file" '\3' 0x424
  put "$file" '\1' 0x624
  put "$file" '\1' 0x820
  put "$file" '\377\0\0\377' 0x824
  put "$file" 'LIGHT' 0xA28
  put "$file" ':HB' 0xE28
  put "$file" 'Wheel FL ' 0xE68
  # Offsets: vertices, normals, triangles, reserved1 to 3, damaged vertices
  # and normals, reserved4, animation, reserved5, reserved6.
  local offset=0 field size
  for pair in 0x14:36 0x18:36 0x1C:56 0x20:96 0x24:36 0x28:36 0x34:36 0x38:36 0x3C:12 \
    0x40:12 0x44:12 0x48:12; do
    field=${pair%%:*} size=${pair##*:}
    put "$file" "\\$(printf '%o' $((offset & 255)))\\$(printf '%o' $((offset >> 8)))" "$field"
    offset=$((offset + size + gap))
  done
  put "$file" '\0\0\0\0' 0x2C
  put "$file" '\044' 0x30
  head -c $offset /dev/zero >>"$file"
  local body=$((0x2038))
  put "$file" '\0\0\200\77' $((body + 0))
  put "$file" '\0\0\200\77' $((body + 16))
  put "$file" '\0\0\200\77' $((body + 36 + gap + 4))
  # The triangle: texture 1, corners 0 1 2, flags 0x105, U 0 1 0, V 0 0 1.
  local triangle=$((body + 72 + 2 * gap))
  put "$file" '\1\0\0\0\0\0\0\0\1\0\0\0\2' "$triangle"
  put "$file" '\5\1' $((triangle + 28))
  put "$file" '\0\0\200\77' $((triangle + 36))
  put "$file" '\0\0\200\77' $((triangle + 52))
  if [ "$damaged" = yes ]; then
    put "$file" '\0\0\100\300' $((body + 296 + 6 * gap + 8))
  fi
}
models=$out/fce_parse
fce_model "$models/car" no 0
fce_model "$models/damaged" yes 4
cp "$models"/* "$out/fce_metadata/"
cp "$models"/* "$out/fce_obj_export/"
cp "$models"/* "$out/fce_stream_check/"
run fce extract "$models/car" -o "$work/car.fce.d"
cp "$work/car.fce.d/.zelkresource.json" "$out/fce_metadata/manifest.json"
# A model of the previous game: one part of three vertices and one triangle,
# one dummy and one colour, its six tables behind the 0x1F04-byte header.
fce3=$out/fce3_parse/car
head -c $((0x1F04 + 296)) /dev/zero >"$fce3"
put "$fce3" '\040\0\154\2' 0
put "$fce3" '\1' 0x04
put "$fce3" '\3' 0x08
put "$fce3" '\1' 0x0C
put "$fce3" '\044' 0x14
put "$fce3" '\110' 0x18
put "$fce3" '\200' 0x1C
put "$fce3" '\340' 0x20
put "$fce3" '\4\1' 0x24
put "$fce3" '\1' 0x34
put "$fce3" 'HFRE' 0xA04
put "$fce3" '\1' 0xF8
put "$fce3" '\3' 0x4FC
put "$fce3" '\1' 0x6FC
put "$fce3" '\1' 0x7FC
put "$fce3" '\100\0\0\0\200' 0x800
put "$fce3" 'S high body' 0xE04
put "$fce3" '\1\0\0\0\2' $((0x1F04 + 72 + 8))
put "$fce3" '\0\0\200\77' $((0x1F04 + 12))
cp "$fce3" "$out/fce3_convert/car"
# Described models: part, vertex and triangle counts, part ranges, then bytes.
printf '\3\6\4\0\6\1\2\2\3\0\0\0\0\0\0' >"$out/fce_obj_export/described"

# OBJ files: both exports of the models above, and a file of the statements
# that editors write besides. The pack target puts its input (behind a first
# byte that chooses model.obj or damaged.obj) into the project of a donor made
# from the same text as here.
for model in car damaged; do
  run fce extract "$models/$model" -o "$work/$model.obj.d"
  cp "$work/$model.obj.d/model.obj" "$out/obj_parse/$model-model.obj"
  cp "$work/$model.obj.d/damaged.obj" "$out/obj_parse/$model-damaged.obj"
done
printf 'mtllib a.mtl\r\no HB\r\ng grp\ns 1\nv 0x1p-1 -1e-3 +2\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 1\nvn 0 0 1\nusemtl fce_t00000001_f00000105\nf -3/-2/1 -2/-1/1 -1/1 # tail\n' \
  >"$out/obj_parse/editor.obj"
donor_obj='o HB
v 0 0 0
v 2 0 0
v 2 1 0
v 0 1 1
vt 0 0
vt 1 0
vt 1 1
vt 0 1
usemtl fce_t00000001_f00000105
f 1/1 2/2 3/3
f 1/1 3/3 4/4
o WHL
v 5 0 0
v 6 0 0
v 5 1 0
usemtl fce_t00000000_f00000001
f 5/1 6/2 7/3'
printf '%s\n' "$donor_obj" >"$work/donor.obj"
run fce create "$work/donor.obj" -o "$work/donor.fce"
run fce extract "$work/donor.fce" -o "$work/donor.d"
{ printf '\0'; cat "$work/donor.d/model.obj"; } >"$out/fce_pack/model"
{ printf '\1'; cat "$work/donor.d/damaged.obj"; } >"$out/fce_pack/damaged"
{ printf '\0'; cat "$work/donor.d/model.obj"; printf 'o SPOILER\nv 9 9 9\nf -1/1 -1/1 -1/1\n'; } \
  >"$out/fce_pack/added_object"

# Car archives for the studio's media: textures of every kind, the models and
# the bank above; and the loose files, which the target makes every entry of.
media=$out/studio_media
cp "$archives/empty" "$media/car"
for entry in car.fsh:"$fsh/container" dash.fsh:"$fsh/compressed" shared.fsh:"$fsh/shared_palette" \
  car00.tga:"$out/tga/true_colour" car01.tga:"$out/tga/indexed" wheel.art:"$out/art_parse/two" \
  car.fce:"$models/car" dash.fce:"$models/damaged" ocar.bnk:"$bank"; do
  run viv add "$media/car" "${entry%%:*}" "${entry#*:}"
done
cp "$fsh/shared_palette" "$out/tga/run" "$models/damaged" "$inserted" "$media/"

# The images of a model's pages: the studio's car archive, and containers
# plain and compressed that the target makes the entries of.
cp "$media/car" "$out/fce_texture_pages/car"
cp "$fsh/container" "$fsh/compressed" "$out/fce_texture_pages/"

# Uploads: the images above (PNG and TGA) and the bank's recordings.
cp "$work/art.d"/*.png "$out/tga/true_colour" "$out/tga/indexed" "$out/tga/run" "$out/media_upload/"
cp "$out/wav_decode"/* "$out/wav_recording/"
