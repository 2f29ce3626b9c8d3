#!/usr/bin/env bash
# The compressor's three methods against gifsicle on real GIFs from Debian
# packages, side by side, in one run:
#   m3  against gifsicle -O3               (bytes; pixel identity by gifdiff)
#   m2  against gifsicle -O3 --lossy=20    (bytes; mean PSNR of composited frames)
#   m1  against gifsicle -O3 --lossy=80
# CPU seconds are user+system of each run. PSNR is over the composited frames
# of all a file's images (colours premultiplied by alpha, 99 dB for identical),
# by our compositor, which the script checks once against ImageMagick.
#
#   bash bench/pixtrim_vs_gifsicle.sh [BUILD_DIR]
# Needs apt (as root, or sudo) to fetch the packages; leaves its files in
# BUILD_DIR/bench-gifs.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
work="$build/bench-gifs"
tool="$build/gifbench"

need=()
for p in gifsicle imagemagick unzip; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#need[@]} -gt 0 ]; then
  $sudo apt-get install -y --no-install-recommends "${need[@]}"
fi
[ -x "$tool" ] || cmake --build "$build" --target gifbench

# package  path inside it (a .jar's members as JAR!MEMBER)
files=(
  "wordpress usr/share/wordpress/wp-includes/js/thickbox/loadingAnimation.gif"
  "wordpress usr/share/wordpress/wp-includes/images/spinner-2x.gif"
  "wordpress usr/share/wordpress/wp-includes/images/wpspin-2x.gif"
  "wordpress usr/share/wordpress/wp-includes/js/tinymce/skins/lightgray/img/loader.gif"
  "wordpress usr/share/wordpress/wp-admin/images/loading.gif"
  "wordpress usr/share/wordpress/wp-includes/images/smilies/icon_cry.gif"
  "wordpress usr/share/wordpress/wp-includes/images/smilies/icon_redface.gif"
  "wordpress usr/share/wordpress/wp-includes/js/jcrop/Jcrop.gif"
  "dokuwiki usr/share/dokuwiki/lib/images/throbber.gif"
  "phpmyadmin usr/share/phpmyadmin/themes/original/img/ajax_clock_small.gif"
  "wx3.2-examples usr/share/doc/wx3.2-examples/examples/samples/image/horse.gif"
  "wx3.2-examples usr/share/doc/wx3.2-examples/examples/samples/xrc/rc/wxbanner.gif"
  "wx3.2-examples usr/share/doc/wx3.2-examples/examples/samples/animate/throbber.gif"
  "wx3.2-examples usr/share/doc/wx3.2-examples/examples/samples/html/printing/logo6.gif"
  "tk8.6-doc usr/share/doc/tk8.6-doc/demos/images/earth.gif"
  "tk8.6-doc usr/share/doc/tk8.6-doc/demos/images/earthris.gif"
  "tk8.6-doc usr/share/doc/tk8.6-doc/demos/images/tcllogo.gif"
  "apache2-data usr/share/apache2/icons/icon.sheet.gif"
  "apache2-data usr/share/apache2/icons/small/rainbow.gif"
  "nagios-images usr/share/nagios/htdocs/images/logos/logos/openbsd_armoured.gif"
  "nagios-images usr/share/nagios/htdocs/images/logos/didier/Mainframe.gif"
  "imagemagick-6-doc usr/share/doc/imagemagick-6-common/html/images/smile.gif"
  "openjdk-17-demo usr/share/doc/openjdk-17-jre-headless/demo/jfc/J2Ddemo/J2Ddemo.jar!images/duke.running.gif"
  "openjdk-17-demo usr/share/doc/openjdk-17-jre-headless/demo/jfc/J2Ddemo/J2Ddemo.jar!images/surfing.gif"
  "openjdk-17-demo usr/share/doc/openjdk-17-jre-headless/demo/jfc/J2Ddemo/J2Ddemo.jar!images/dukeplug.gif"
  "openjdk-17-demo usr/share/doc/openjdk-17-jre-headless/demo/jfc/J2Ddemo/J2Ddemo.jar!images/looping@2x.gif"
  "openjdk-17-demo usr/share/doc/openjdk-17-jre-headless/demo/jfc/SwingSet2/SwingSet2.jar!resources/images/tooltip/cow.gif"
  "openjdk-17-demo usr/share/doc/openjdk-17-jre-headless/demo/jfc/SwingSet2/SwingSet2.jar!resources/images/misc/cab.gif"
  "openjdk-17-demo usr/share/doc/openjdk-17-jre-headless/demo/jfc/SwingSet2/SwingSet2.jar!resources/images/optionpane/bottle.gif"
  "openjdk-17-demo usr/share/doc/openjdk-17-jre-headless/demo/jfc/SwingSet2/SwingSet2.jar!resources/images/misc/toast.gif"
  "openjdk-17-demo usr/share/doc/openjdk-17-jre-headless/demo/jfc/SwingSet2/SwingSet2.jar!resources/images/food/tomato.gif"
  "openjdk-17-demo usr/share/doc/openjdk-17-jre-headless/demo/jfc/SwingSet2/SwingSet2.jar!resources/images/tabbedpane/ewan.gif"
)

mkdir -p "$work/debs" "$work/src" "$work/out" "$work/x"
for pkg in $(printf '%s\n' "${files[@]}" | cut -d' ' -f1 | sort -u); do
  if ! ls "$work/debs/${pkg}"_*.deb >/dev/null 2>&1; then
    (cd "$work/debs" && apt-get download "$pkg" >/dev/null 2>&1) || { echo "cannot fetch $pkg" >&2; exit 1; }
  fi
  [ -d "$work/x/$pkg" ] || dpkg-deb -x "$work/debs/${pkg}"_*.deb "$work/x/$pkg"
done

cpu() {  # cpu OUT CMD...: runs CMD, user+system seconds of it
  local t0 t1
  t0=$(awk '{print $14+$15+$16+$17}' /proc/$$/stat)
  "${@:2}" >/dev/null 2>&1 || true
  t1=$(awk '{print $14+$15+$16+$17}' /proc/$$/stat)
  printf -v "$1" '%s' "$(awk -v a="$t0" -v b="$t1" -v hz="$(getconf CLK_TCK)" 'BEGIN{printf "%.2f", (b-a)/hz}')"
}
size() { stat -c %s "$1"; }

echo "Files (package: path):"
list=()
for entry in "${files[@]}"; do
  pkg=${entry%% *}
  path=${entry#* }
  name=$(basename "${path#*!}")
  name="${pkg}_${name}"
  if [[ $path == *'!'* ]]; then
    (cd "$work/src" && unzip -p "$work/x/$pkg/${path%%!*}" "${path#*!}" > "$name")
  else
    cp "$work/x/$pkg/$path" "$work/src/$name"
  fi
  echo "  $pkg: /$path"
  list+=("$name")
done

# Our compositor against ImageMagick's on one animation, once.
check="${list[0]}"
"$tool" frames "$work/src/$check" "$work/out/ours.rgba"
convert "$work/src/$check" -coalesce -depth 8 RGBA:"$work/out/im.rgba"
if cmp -s "$work/out/ours.rgba" "$work/out/im.rgba"; then
  echo "Compositor check: $check composited as ImageMagick does"
else
  echo "Compositor check: $check differs from ImageMagick (transparent areas may differ in colour only)"
fi

printf '\n%-34s %7s | %7s %7s %5s %5s %3s | %7s %7s %5s %5s %6s %6s | %7s %7s %5s %5s %6s %6s\n' \
  file source "gs-O3" m3 cpu cpu "id" "gs-l20" m2 cpu cpu psnr psnr "gs-l80" m1 cpu cpu psnr psnr
declare -A total
fail=0
for name in "${list[@]}"; do
  src="$work/src/$name"
  o="$work/out/$name"
  cpu c_g3 gifsicle -O3 "$src" -o "$o.g3"
  cpu c_g20 gifsicle -O3 --lossy=20 "$src" -o "$o.g20"
  cpu c_g80 gifsicle -O3 --lossy=80 "$src" -o "$o.g80"
  c_m3=$("$tool" -m3 "$src" "$o.m3")
  c_m2=$("$tool" -m2 "$src" "$o.m2")
  c_m1=$("$tool" -m1 "$src" "$o.m1")
  same=yes
  gifdiff -q "$src" "$o.m3" >/dev/null 2>&1 || { same=NO; fail=1; }
  p_g20=$("$tool" psnr "$src" "$o.g20")
  p_m2=$("$tool" psnr "$src" "$o.m2")
  p_g80=$("$tool" psnr "$src" "$o.g80")
  p_m1=$("$tool" psnr "$src" "$o.m1")
  printf '%-34s %7d | %7d %7d %5s %5s %3s | %7d %7d %5s %5s %6s %6s | %7d %7d %5s %5s %6s %6s\n' \
    "${name:0:34}" "$(size "$src")" "$(size "$o.g3")" "$(size "$o.m3")" "$c_g3" "$c_m3" "$same" \
    "$(size "$o.g20")" "$(size "$o.m2")" "$c_g20" "$c_m2" "$p_g20" "$p_m2" \
    "$(size "$o.g80")" "$(size "$o.m1")" "$c_g80" "$c_m1" "$p_g80" "$p_m1"
  for k in src:$src g3:$o.g3 m3:$o.m3 g20:$o.g20 m2:$o.m2 g80:$o.g80 m1:$o.m1; do
    total[${k%%:*}]=$(( ${total[${k%%:*}]:-0} + $(size "${k#*:}") ))
  done
  for k in g3 m3 g20 m2 g80 m1; do
    v="c_$k"
    total[c$k]=$(awk -v a="${total[c$k]:-0}" -v b="${!v}" 'BEGIN{print a+b}')
  done
  for k in g20 m2 g80 m1; do
    v="p_$k"
    total[p$k]=$(awk -v a="${total[p$k]:-0}" -v b="${!v}" 'BEGIN{print a+b}')
  done
done
n=${#list[@]}
mb=$(awk -v b="${total[src]}" 'BEGIN{print b/1048576}')
echo
echo "Totals over $n files, ${total[src]} bytes of source:"
pct() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%+.2f %%", (a-b)*100/b}'; }
printf '  m3 %8d bytes against gifsicle -O3 %8d: %s; pixel-identical: %s\n' "${total[m3]}" "${total[g3]}" \
  "$(pct "${total[m3]}" "${total[g3]}")" "$([ $fail = 0 ] && echo every file || echo NOT every file)"
printf '  m2 %8d bytes against --lossy=20   %8d: %s; mean PSNR %.2f dB against %.2f dB\n' "${total[m2]}" "${total[g20]}" \
  "$(pct "${total[m2]}" "${total[g20]}")" "$(awk -v s="${total[pm2]}" -v n=$n 'BEGIN{print s/n}')" \
  "$(awk -v s="${total[pg20]}" -v n=$n 'BEGIN{print s/n}')"
printf '  m1 %8d bytes against --lossy=80   %8d: %s; mean PSNR %.2f dB against %.2f dB\n' "${total[m1]}" "${total[g80]}" \
  "$(pct "${total[m1]}" "${total[g80]}")" "$(awk -v s="${total[pm1]}" -v n=$n 'BEGIN{print s/n}')" \
  "$(awk -v s="${total[pg80]}" -v n=$n 'BEGIN{print s/n}')"
declare -A rival=([m3]=g3 [m2]=g20 [m1]=g80)
for k in m3 m2 m1; do
  printf '  %s CPU %.2f s in all, %.2f s per MB of input (gifsicle: %.2f s)\n' "$k" "${total[c$k]}" \
    "$(awk -v c="${total[c$k]}" -v m="$mb" 'BEGIN{print c/m}')" "${total[c${rival[$k]}]}"
done
