#!/usr/bin/env bash
# The compressor's three methods against gifsicle, on two sets of real GIFs from
# Debian packages, plus generated hostile inputs:
#   m3  against gifsicle -O3               (bytes; pixel identity by gifdiff)
#   m2  against gifsicle -O3 --lossy=20    (bytes; PSNR of composited frames)
#   m1  against gifsicle -O3 --lossy=80
# and gifsicle's whole curve, --lossy=10 to 200, bytes against PSNR, with our
# three points on it (bench/pixtrim_curve_A.png, _B.png).
#
# Set A is the set the codec has been developed against. Set B is held out:
# files from other packages that nobody tunes anything on. Its figures are the
# honest ones; keep it that way (add files to A, never move B's files over).
#
# pixtrim runs as users run it (-t -l, with its header), each run alone, under
# bench/gif/runlimited.cpp: CPU is user+system, memory is peak RSS (the
# kernel's figure GNU time's %M shows, with CPU to the microsecond). PSNR is over every
# composited frame of a file, as ImageMagick composites them (-coalesce to
# RGBA), colours premultiplied by alpha (the colour under a clear pixel is no
# part of the picture, a change of alpha is); identical files count 99 dB; the
# mean and median are over files. Our own compositor is checked against
# ImageMagick on every source file.
#
#   bash bench/pixtrim_vs_gifsicle.sh [--quick] [BUILD_DIR]
# --quick takes every tenth file, one run each and short hostile timeouts, to
# try the script.
# Needs apt (as root, or sudo) to fetch the packages; leaves its files in
# BUILD_DIR/bench-gifs and the Markdown tables in BUILD_DIR/pixtrim_vs_gifsicle.md.
# HOSTILE_TIMEOUT (seconds, default 120) and HOSTILE_CAP (bytes of address
# space, default 16 GiB) bound each hostile run.
set -euo pipefail
quick=0
if [ "${1:-}" = --quick ]; then
  quick=1
  shift
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
work="$build/bench-gifs"
report="$build/pixtrim_vs_gifsicle.md"
plots="$root/bench"
[ $quick = 0 ] || plots="$work"
hostile_timeout=${HOSTILE_TIMEOUT:-120}
[ $quick = 0 ] || hostile_timeout=${HOSTILE_TIMEOUT:-10}
# 16 GiB, or half the machine's memory where that is less: a bad case must
# not take a shared machine down.
half_mem=$(($(awk '/^MemTotal/ {print $2}' /proc/meminfo) * 512))
hostile_cap=$((16 << 30))
[ "$half_mem" -ge "$hostile_cap" ] || hostile_cap=$half_mem
hostile_cap=${HOSTILE_CAP:-$hostile_cap}
lossy_levels=(10 20 30 40 60 80 120 160 200)
# Each timed run of a real file is made this many times and the least time
# kept; REPEAT sets it.
repeat=${REPEAT:-3}
[ $quick = 0 ] || repeat=${REPEAT:-1}
# The program's own default is what users get; the thread rows set it.
unset PIXTRIM_THREADS

need=()
for p in gifsicle imagemagick unzip gnuplot-nox; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || need+=("$p")
done
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
if [ ${#need[@]} -gt 0 ]; then
  $sudo apt-get install -y --no-install-recommends "${need[@]}"
fi
for t in pixtrim gifbench rgbapsnr gifhostile runlimited; do
  [ -x "$build/$t" ] || cmake --build "$build" --target "$t"
done
pixtrim="$build/pixtrim"

# package  path inside it (a .jar's members as JAR!MEMBER)
set_a=(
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

# Held out: stills and animations, GIF87a and GIF89a, with and without
# transparency and interlace, two pictures over 2 megapixels.
set_b=(
  "blt-demo usr/share/blt2.5/demos/images/sample.gif"
  "cacti usr/share/cacti/site/images/cacti_logo_new.gif"
  "xmahjongg usr/share/games/xmahjongg/tiles/real.gif"
  "ant-doc usr/share/doc/ant/manual/Tasks/image-classdiagram.gif"
  "xmahjongg usr/share/games/xmahjongg/tiles/dorothys.gif"
  "xmahjongg usr/share/games/xmahjongg/tiles/gnome.gif"
  "scid-data usr/share/scid/img/pieces/Kingdom/Kingdom_80.gif"
  "blt-demo usr/share/blt2.5/demos/images/blt98.gif"
  "analog usr/share/doc/analog/how-to/iis/IISSetup.gif"
  "blt-demo usr/share/blt2.5/demos/images/tan_paper.gif"
  "ant-doc usr/share/doc/ant/manual/Integration/toolmenu.gif"
  "blt-demo usr/share/blt2.5/demos/images/txtrflag.gif"
  "apache2-doc usr/share/doc/apache2-doc/manual/images/caching_fig1.gif"
  "cacti usr/share/cacti/site/images/auth_background.gif"
  "tkcvs usr/share/tkcvs/bitmaps/anglerfish_med.gif"
  "ant-doc usr/share/doc/ant/manual/Integration/remacc.gif"
  "docbook-xsl usr/share/xml/docbook/stylesheet/docbook-xsl/slides/s5/ui/default/bodybg.gif"
  "analog usr/share/doc/analog/how-to/iis/IISConfig2a.gif"
  "perl-tk usr/lib/x86_64-linux-gnu/perl5/5.36/Tk/demos/images/mickey.gif"
  "scid-data usr/share/scid/img/pieces/Bauhaus/Bauhaus_80.gif"
  "scid-data usr/share/scid/img/boards/Stone-d.gif"
  "apache2-doc usr/share/doc/apache2-doc/manual/images/sub.gif"
  "apache2-doc usr/share/doc/apache2-doc/manual/images/ssl_intro_fig1.gif"
  "docbook-xsl usr/share/xml/docbook/stylesheet/docbook-xsl/slides/slidy/graphics/face2.gif"
  "perl-tk usr/lib/x86_64-linux-gnu/perl5/5.36/Tk/Xcamel.gif"
  "tomcat10-docs usr/share/tomcat10-docs/docs/images/tomcat.gif"
  "graphicsmagick usr/share/doc/graphicsmagick/www/images/gm-107x76.gif"
  "nagios4-cgi usr/share/nagios4/htdocs/images/logos/next.gif"
  "ckeditor usr/share/javascript/ckeditor/plugins/smiley/images/angel_smile.gif"
  "tomcat10-examples usr/share/tomcat10-examples/examples/servlets/images/execute.gif"
  "bwidget usr/share/tcltk/bwidget1.9.13/images/dragicon.gif"
  "docbook-xsl usr/share/xml/docbook/stylesheet/docbook-xsl/images/prev.gif"
  "latex2html usr/share/latex2html/icons/blueball.gif"
  "tix usr/share/tcltk/tcl8.6/Tix8.4.3/bitmaps/warning.gif"
  "adminer usr/share/adminer/adminer/static/cross.gif"
  "qtbase5-examples usr/lib/x86_64-linux-gnu/qt5/examples/widgets/widgets/movie/animation.gif"
  "xmahjongg usr/share/games/xmahjongg/tiles/thick.gif"
  "xmahjongg usr/share/games/xmahjongg/tiles/small.gif"
  "libjs-dojo-dijit usr/share/javascript/dijit/themes/soria/images/progressBarAnim.gif"
  "libjs-dojo-dojox usr/share/javascript/dojox/editor/plugins/resources/images/busy.gif"
  "libjs-jquery-colorbox usr/share/doc/libjs-jquery-colorbox/examples/example1/images/loading.gif"
  "libjs-dojo-dojox usr/share/javascript/dojox/editor/plugins/resources/emoticons/emoticonCrying.gif"
  "libjs-dojo-dijit usr/share/javascript/dijit/themes/claro/images/progressBarAnim.gif"
  "libjs-dojo-dojox usr/share/javascript/dojox/widget/Standby/images/loading.gif"
  "ckeditor usr/share/javascript/ckeditor/skins/moono-lisa/images/spinner.gif"
  "libjs-dojo-dijit usr/share/javascript/dijit/themes/a11y/indeterminate_progress.gif"
  "perl-tk usr/lib/x86_64-linux-gnu/perl5/5.36/Tk/anim.gif"
  "nagios4-cgi usr/share/nagios4/htdocs/images/flapping.gif"
  "libjs-dojo-dijit usr/share/javascript/dijit/themes/tundra/images/dijitProgressBarAnim.gif"
)

mkdir -p "$work/debs" "$work/x" "$work/hostile"
: > "$report"
say() { printf '%s\n' "$*" | tee -a "$report"; }

# fetchSet SET ENTRY...: the set's files in $work/src/SET, names unique
# (package_file, or package_folder_file where two would clash).
fetchSet() {
  local set=$1
  shift
  rm -rf "${work:?}/src/$set"
  mkdir -p "$work/src/$set"
  local entry pkg path base name i=0
  for entry in "$@"; do
    pkg=${entry%% *}
    if ! ls "$work/debs/${pkg}"_*.deb >/dev/null 2>&1; then
      (cd "$work/debs" && apt-get download "$pkg" >/dev/null 2>&1) || { echo "cannot fetch $pkg" >&2; exit 1; }
    fi
    [ -d "$work/x/$pkg" ] || dpkg-deb -x "$work/debs/${pkg}"_*.deb "$work/x/$pkg"
  done
  for entry in "$@"; do
    i=$((i + 1))
    [ $quick = 0 ] || [ $(((i - 1) % 10)) = 0 ] || continue
    pkg=${entry%% *}
    path=${entry#* }
    base=$(basename "${path#*!}")
    name="${pkg}_${base}"
    [ ! -e "$work/src/$set/$name" ] || name="${pkg}_$(basename "$(dirname "${path#*!}")")_${base}"
    if [[ $path == *'!'* ]]; then
      unzip -p "$work/x/$pkg/${path%%!*}" "${path#*!}" > "$work/src/$set/$name"
    else
      cp "$work/x/$pkg/$path" "$work/src/$set/$name"
    fi
    [ -s "$work/src/$set/$name" ] || { echo "missing: $pkg /$path" >&2; exit 1; }
  done
}
fetchSet A "${set_a[@]}"
fetchSet B "${set_b[@]}"
# A held-out file that also sits in the development set would hold nothing out.
if [ $quick = 0 ]; then
  dup=$(cd "$work/src" && md5sum A/* B/* | sort | awk '{split($2, p, "/"); if ($1 == h && p[1] != s) print $2; h = $1; s = p[1]}')
  [ -z "$dup" ] || { echo "set B repeats set A: $dup" >&2; exit 1; }
fi

# measure LIMIT CAP CMD...: runs CMD alone under a timeout and an address-space
# cap (bench/gif/runlimited.cpp: GNU time prints CPU to 10 ms, and gifsicle
# often takes 2). Sets R_wall R_cpu (user+system s) R_rss (peak, KB) R_status
# ("ok", "exit N", "timeout", "signal N") and R_err (its first line of stderr).
measure() {
  local limit=$1 cap=$2
  shift 2
  local tf="$work/time.out" ef="$work/stderr.out" u s
  : > "$tf"
  RUNLIMITED_OUT="$tf" "$build/runlimited" "$limit" "$cap" "$@" >/dev/null 2>"$ef" || true
  read -r R_wall u s R_rss R_status <<<"$(cat "$tf")"
  R_cpu=$(awk -v u="$u" -v s="$s" 'BEGIN{printf "%.6f", u + s}')
  R_err=$(head -n1 "$ef" | cut -c1-160)
}
# best LIMIT CAP CMD...: measure, $repeat times; the least CPU and the least
# wall time stand (what other load on the machine added is not the program's).
best() {
  local i cpu wall
  measure "$@"
  cpu=$R_cpu
  wall=$R_wall
  for ((i = 1; i < repeat; i++)); do
    [ "$R_status" = ok ] || break
    measure "$@"
    cpu=$(awk -v a="$cpu" -v b="$R_cpu" 'BEGIN{print (b < a) ? b : a}')
    wall=$(awk -v a="$wall" -v b="$R_wall" 'BEGIN{print (b < a) ? b : a}')
  done
  R_cpu=$cpu
  R_wall=$wall
}
size() { stat -c %s "$1"; }
# WxH of a GIF's logical screen (awk reads on to the end: an early exit would
# break gifsicle's pipe, which pipefail counts as a failure)
screen() { gifsicle --info "$1" 2>/dev/null | awk '/logical screen/ && !s {s = $3} END{print s}'; }
coalesce() { convert "$1" -coalesce -depth 8 RGBA:"$2" 2>/dev/null; }
delays() { identify -format '%T,' "$1" 2>/dev/null; }

threads_read=no
grep -q PIXTRIM_THREADS "$pixtrim" && threads_read=yes
normal_limit=600
normal_cap=$((16 << 30))

# runSet SET: every file of the set through every method; one line per file
# and method in $work/SET.tsv:
#   file key bytes cpu rss_kb psnr status wall1 wall4 same_bytes_at_1_and_4 cpu1 rss1_kb rss4_kb
# and one per file in $work/SET.files.tsv: file bytes width height frames version.
runSet() {
  local set=$1 dir="$work/src/$1" out="$work/out/$1"
  local tsv="$work/$set.tsv" ftsv="$work/$set.files.tsv"
  rm -rf "$out"
  mkdir -p "$out"
  : > "$tsv"
  : > "$ftsv"
  : > "$work/$set.compositor"
  : > "$work/$set.timing"
  local src name o key w h frames p w1 w4 c1 same m n
  for src in "$dir"/*; do
    name=$(basename "$src")
    o="$out/$name"
    read -r w h <<<"$(screen "$src" | tr x ' ')"
    frames=$(gifsicle --info "$src" 2>/dev/null | awk 'NR == 1 {print $3}')
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$(size "$src")" "$w" "$h" "$frames" "$(head -c6 "$src")" >> "$ftsv"
    coalesce "$src" "$o.src.rgba" || echo "$name: ImageMagick cannot composite the source" >> "$work/$set.compositor"
    "$build/gifbench" frames "$src" "$o.ours.rgba" 2>/dev/null || true
    p=$("$build/rgbapsnr" "$o.src.rgba" "$o.ours.rgba" 2>/dev/null || true)
    [ "$p" = 99.00 ] || echo "$name: our compositor differs from ImageMagick (${p:-no frames})" >> "$work/$set.compositor"
    rm -f "$o.ours.rgba"
    local d_src d_out
    d_src=$(delays "$src")

    # keyed gifsicle runs: g3 = -O3, lN = -O3 --lossy=N
    for key in g3 "${lossy_levels[@]/#/l}"; do
      local args=(-O3)
      [ "$key" = g3 ] || args+=(--lossy="${key#l}")
      best $normal_limit $normal_cap gifsicle "${args[@]}" "$src" -o "$o.$key"
      p=-
      if [ "$R_status" = ok ] && coalesce "$o.$key" "$o.rgba"; then
        p=$("$build/rgbapsnr" "$o.src.rgba" "$o.rgba" "$d_src" "$(delays "$o.$key")" || true)
      fi
      printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t-\t-\t-\t-\t-\t-\n' "$name" "$key" "$(size "$o.$key" 2>/dev/null || echo 0)" \
        "$R_cpu" "$R_rss" "$p" "$R_status" >> "$tsv"
    done
    for m in 1 2 3; do
      key=m$m
      # Without the header, which holds the time of the run: the two
      # outputs must then be the same bytes whatever the threads.
      best $normal_limit $normal_cap env PIXTRIM_THREADS=1 "$pixtrim" -m$m -h -t -l -o "$src" "$o.$key.t1"
      w1=$R_wall
      c1=$R_cpu
      local r1=$R_rss
      best $normal_limit $normal_cap env PIXTRIM_THREADS=4 "$pixtrim" -m$m -h -t -l -o "$src" "$o.$key.t4"
      w4=$R_wall
      local r4=$R_rss
      same=yes
      cmp -s "$o.$key.t1" "$o.$key.t4" || same=no
      best $normal_limit $normal_cap "$pixtrim" -m$m -t -l -o "$src" "$o.$key"
      p=-
      if [ "$R_status" = ok ] && coalesce "$o.$key" "$o.rgba"; then
        d_out=$(delays "$o.$key")
        p=$("$build/rgbapsnr" "$o.src.rgba" "$o.rgba" "$d_src" "$d_out" || true)
        [ "$d_out" = "$d_src" ] || echo "$name $key (${d_src%,} cs became ${d_out%,})" >> "$work/$set.timing"
      fi
      [ "$R_status" = ok ] || R_status="$R_status: $R_err"
      printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$key" "$(size "$o.$key" 2>/dev/null || echo 0)" \
        "$R_cpu" "$R_rss" "$p" "$R_status" "$w1" "$w4" "$same" "$c1" "$r1" "$r4" >> "$tsv"
      rm -f "$o.$key.t1" "$o.$key.t4"
    done
    n=ok
    gifdiff -q "$src" "$o.m3" >/dev/null 2>&1 || n=differs
    printf '%s\tgifdiff\t%s\n' "$name" "$n" >> "$tsv"
    rm -f "$o.rgba" "$o.src.rgba"
  done
}

# col TSV KEY FIELD: the field (1-based, as in the tsv) of every line of KEY
col() { awk -F'\t' -v k="$2" -v f="$3" '$2 == k {print $f}' "$1"; }
sum() { awk '{s += $1} END{printf "%.2f", s}'; }
mean() { awk '$1 != "-" && $1 != "" && $1 != "size" {s += $1; n++} END{if (n) printf "%.2f", s / n; else print "-"}'; }
median() {
  grep -vE '^(-|size|)$' | sort -g | awk '{a[NR] = $1} END{if (!NR) print "-"; else if (NR % 2) printf "%.2f", a[(NR + 1) / 2]; else printf "%.2f", (a[NR / 2] + a[NR / 2 + 1]) / 2}'
}
pct() { awk -v a="$1" -v b="$2" 'BEGIN{printf "%+.2f %%", (a - b) * 100 / b}'; }
per_mb() { awk -v v="$1" -v m="$2" 'BEGIN{printf "%.3f", v / m}'; }

# interpolate DAT BYTES: gifsicle's PSNR at BYTES, linear between the two
# --lossy points either side; prints "PSNR a b" or "- reason".
interpolate() {
  sort -n "$1" | awk -v t="$2" '
    {b[NR] = $1; p[NR] = $2; l[NR] = $3}
    END {
      if (t < b[1]) { print "- below --lossy=" l[1] "'"'"'s bytes"; exit }
      if (t > b[NR]) { print "- above --lossy=" l[NR] "'"'"'s bytes"; exit }
      for (i = 1; i < NR; i++)
        if (t >= b[i] && t <= b[i + 1]) {
          v = (b[i + 1] == b[i]) ? p[i] : p[i] + (t - b[i]) * (p[i + 1] - p[i]) / (b[i + 1] - b[i])
          printf "%.2f %s %s\n", v, l[i], l[i + 1]; exit
        }
    }'
}

# rssPerPixel KB PIXELS: "12.3 MB (5.7 B/px)"
rssPerPixel() {
  awk -v r="$1" -v p="$2" 'BEGIN{if (r == "" || r == "-" || p == 0) print "-"; else printf "%.1f MB (%.1f B/px)", r / 1024, r * 1024 / p}'
}

reportSet() {
  local set=$1 tsv="$work/$1.tsv" ftsv="$work/$1.files.tsv"
  local n srcb mb stills anims v87 big k
  n=$(wc -l < "$ftsv")
  srcb=$(cut -f2 "$ftsv" | sum | cut -d. -f1)
  mb=$(awk -v b="$srcb" 'BEGIN{print b / 1048576}')
  anims=$(awk -F'\t' '$5 > 1' "$ftsv" | wc -l)
  stills=$((n - anims))
  v87=$(awk -F'\t' '$6 == "GIF87a"' "$ftsv" | wc -l)
  big=$(awk -F'\t' '$3 * $4 > 1000000' "$ftsv" | wc -l)
  declare -A bytes cpu psnr_mean psnr_med rss_max
  for k in g3 "${lossy_levels[@]/#/l}" m1 m2 m3; do
    bytes[$k]=$(col "$tsv" $k 3 | sum | cut -d. -f1)
    cpu[$k]=$(col "$tsv" $k 4 | sum)
    psnr_mean[$k]=$(col "$tsv" $k 6 | mean)
    psnr_med[$k]=$(col "$tsv" $k 6 | median)
    rss_max[$k]=$(col "$tsv" $k 5 | sort -n | tail -n1)
  done
  local same fail
  same=$(col "$tsv" gifdiff 3 | grep -c '^ok$' || true)

  say ""
  if [ "$set" = A ]; then
    say "### Set A (development set): $n files, $srcb bytes"
  else
    say "### Set B (held out, nothing tuned on it): $n files, $srcb bytes"
  fi
  say ""
  say "$stills stills, $anims animations; $v87 GIF87a; $big over 1 megapixel. pixtrim reads PIXTRIM_THREADS: $threads_read."
  say ""
  say "| | pixtrim | gifsicle | bytes | mean PSNR (ours / gifsicle) | median PSNR (ours / gifsicle) | CPU per MB (ours / gifsicle) |"
  say "|---|---|---|---|---|---|---|"
  local pair ours theirs label
  for pair in "m3 g3 -O3" "m2 l20 -O3 --lossy=20" "m1 l80 -O3 --lossy=80"; do
    ours=${pair%% *}
    theirs=$(echo "$pair" | cut -d' ' -f2)
    label="$ours vs ${pair#* * }"
    local qual="${psnr_mean[$ours]} / ${psnr_mean[$theirs]} dB"
    local qmed="${psnr_med[$ours]} / ${psnr_med[$theirs]} dB"
    if [ "$ours" = m3 ]; then
      qual="identical on $same of $n files (gifdiff)"
    fi
    say "| $label | ${bytes[$ours]} | ${bytes[$theirs]} | $(pct "${bytes[$ours]}" "${bytes[$theirs]}") | $qual | $qmed | $(per_mb "${cpu[$ours]}" "$mb") s / $(per_mb "${cpu[$theirs]}" "$mb") s |"
  done

  # The curve: gifsicle's points, ours marked, interpolated at our bytes.
  local dat="$work/curve_$set.dat" ourdat="$work/ours_$set.dat"
  : > "$dat"
  for k in "${lossy_levels[@]}"; do
    [ "${psnr_mean[l$k]}" = - ] || printf '%s %s %s\n' "${bytes[l$k]}" "${psnr_mean[l$k]}" "$k" >> "$dat"
  done
  printf '%s %s m%s\n' "${bytes[m1]}" "${psnr_mean[m1]}" 1 "${bytes[m2]}" "${psnr_mean[m2]}" 2 "${bytes[m3]}" "${psnr_mean[m3]}" 3 > "$ourdat"
  say ""
  say "| gifsicle -O3 | total bytes | mean PSNR | median PSNR | CPU per MB |"
  say "|---|---|---|---|---|"
  say "| lossless | ${bytes[g3]} | ${psnr_mean[g3]} | ${psnr_med[g3]} | $(per_mb "${cpu[g3]}" "$mb") s |"
  for k in "${lossy_levels[@]}"; do
    say "| --lossy=$k | ${bytes[l$k]} | ${psnr_mean[l$k]} | ${psnr_med[l$k]} | $(per_mb "${cpu[l$k]}" "$mb") s |"
  done
  say ""
  say "| ours | total bytes | mean PSNR | gifsicle's mean PSNR at those bytes | ours minus gifsicle |"
  say "|---|---|---|---|---|"
  local r ip
  for k in m2 m1; do
    r=$(interpolate "$dat" "${bytes[$k]}")
    if [ "${r%% *}" = - ]; then
      say "| $k | ${bytes[$k]} | ${psnr_mean[$k]} | none: ${r#- } | - |"
    else
      read -r ip a b <<<"$r"
      say "| $k | ${bytes[$k]} | ${psnr_mean[$k]} | $ip (between --lossy=$b and $a) | $(awk -v x="${psnr_mean[$k]}" -v y="$ip" 'BEGIN{printf "%+.2f dB", x - y}') |"
    fi
  done
  say ""
  for pair in "m2 l20 20" "m1 l80 80"; do
    read -r ours theirs label <<<"$pair"
    say "- $ours mean PSNR >= that of --lossy=$label: $(awk -v x="${psnr_mean[$ours]}" -v y="${psnr_mean[$theirs]}" 'BEGIN{print (x >= y) ? "yes" : "NO"}') (${psnr_mean[$ours]} against ${psnr_mean[$theirs]} dB)"
  done

  # Per-file checks.
  local order ids fails comp nondet
  order=$(awk -F'\t' '$2 ~ /^m[123]$/ {b[$1, $2] = $3; f[$1] = 1}
    END {for (x in f) if (!(b[x, "m1"] <= b[x, "m2"] && b[x, "m2"] <= b[x, "m3"])) printf "%s (m1 %d, m2 %d, m3 %d); ", x, b[x, "m1"], b[x, "m2"], b[x, "m3"]}' "$tsv")
  ids=$(awk -F'\t' '$2 == "gifdiff" && $3 != "ok" {printf "%s; ", $1}' "$tsv")
  fails=$(awk -F'\t' '$2 ~ /^m[123]$/ && $7 != "ok" {printf "%s %s: %s; ", $1, $2, $7}' "$tsv")
  nondet=$(awk -F'\t' '$2 ~ /^m[123]$/ && $10 == "no" {printf "%s %s; ", $1, $2}' "$tsv")
  comp=$(tr '\n' ';' < "$work/$set.compositor")
  say "- bytes(m1) <= bytes(m2) <= bytes(m3) on every file: ${order:+NO: }${order:-yes}"
  say "- m3 pixel-identical by gifdiff on every file: ${ids:+NO: }${ids:-yes}"
  say "- pixtrim failures: ${fails:-none}"
  say "- pixtrim output the same at PIXTRIM_THREADS=1 and =4: ${nondet:+NO: }${nondet:-yes}"
  say "- our compositor as ImageMagick's on every source file: ${comp:+NO: }${comp:-yes}"
  local unmeasured timing
  timing=$(tr '\n' ';' < "$work/$set.timing")
  say "- frame delays kept by m1, m2 and m3 on every file: ${timing:+NO: }${timing:-yes}"
  unmeasured=$(awk -F'\t' '$2 ~ /^(g3|l[0-9]+|m[123])$/ && $7 ~ /^ok/ && ($6 == "-" || $6 == "size") {printf "%s %s; ", $1, $2}' "$tsv")
  say "- PSNR measured on every output (same frames, same screen): ${unmeasured:+NO: }${unmeasured:-yes}"

  # Speed and memory.
  local big_name big_px
  read -r big_name big_px <<<"$(awk -F'\t' '{print $1, $3 * $4}' "$ftsv" | sort -k2 -n | tail -n1)"
  say ""
  say "| | CPU per MB | CPU per MB, PIXTRIM_THREADS=1 | wall per MB, PIXTRIM_THREADS=1 | wall per MB, =4 | peak RSS, largest | peak RSS, median | RSS bytes per canvas pixel on $big_name ($big_px px) |"
  say "|---|---|---|---|---|---|---|---|"
  for k in m3 m2 m1 g3 l20 l80; do
    local c1 w1 w4 rss_big label
    label=$k
    case $k in g3) label="gifsicle -O3" ;; l20) label="gifsicle --lossy=20" ;; l80) label="gifsicle --lossy=80" ;; esac
    if [[ $k == m* ]]; then
      c1="$(per_mb "$(col "$tsv" $k 11 | sum)" "$mb") s"
      w1="$(per_mb "$(col "$tsv" $k 8 | sum)" "$mb") s"
      w4="$(per_mb "$(col "$tsv" $k 9 | sum)" "$mb") s"
    else
      c1="-"
      w1="-"
      w4="-"
    fi
    rss_big=$(awk -F'\t' -v k="$k" -v f="$big_name" '$1 == f && $2 == k {print $5}' "$tsv")
    say "| $label | $(per_mb "${cpu[$k]}" "$mb") s | $c1 | $w1 | $w4 | $(awk -v r="${rss_max[$k]}" 'BEGIN{printf "%.1f MB", r / 1024}') | $(col "$tsv" $k 5 | median | awk '{printf "%.1f MB", $1 / 1024}') | $(awk -v r="$rss_big" -v p="$big_px" 'BEGIN{printf "%.1f", r * 1024 / p}') |"
  done
  # Memory on the largest pictures, where the process's own baseline no
  # longer hides what the compressor holds per pixel.
  say ""
  say "Peak RSS on the largest files of the set, and bytes of it per canvas pixel, at PIXTRIM_THREADS=1, =4 and the default (every core):"
  say ""
  say "| file (canvas pixels) | method | threads 1 | threads 4 | default | gifsicle at that loss | most of ours / gifsicle |"
  say "|---|---|---|---|---|---|---|"
  local bf bp theirs r1 r4 rd rg
  while read -r bf bp; do
    for pair in "m3 g3" "m2 l20" "m1 l80"; do
      read -r k theirs <<<"$pair"
      read -r r1 r4 rd <<<"$(awk -F'\t' -v k="$k" -v f="$bf" '$1 == f && $2 == k {print $12, $13, $5}' "$tsv")"
      rg=$(awk -F'\t' -v k="$theirs" -v f="$bf" '$1 == f && $2 == k {print $5}' "$tsv")
      say "| $bf ($bp) | $k | $(rssPerPixel "$r1" "$bp") | $(rssPerPixel "$r4" "$bp") | $(rssPerPixel "$rd" "$bp") | $(rssPerPixel "$rg" "$bp") | $(awk -v a="$r1" -v b="$r4" -v c="$rd" -v g="$rg" 'BEGIN{m = a; if (b > m) m = b; if (c > m) m = c; printf (g > 0 ? "%.2f" : "-"), (g > 0 ? m / g : 0)}') |"
    done
  done <<<"$(awk -F'\t' '{print $1, $3 * $4}' "$ftsv" | sort -k2 -n | tail -n2 | sort -k2 -nr)"
  say ""
  say "Files of set $set (package: path):"
  local -n entries="set_$(echo "$set" | tr AB ab)"
  local i=0
  for k in "${entries[@]}"; do
    i=$((i + 1))
    [ $quick = 0 ] || [ $(((i - 1) % 10)) = 0 ] || continue
    say "  ${k%% *}: /${k#* }"
  done

  if command -v gnuplot >/dev/null; then
    gnuplot <<EOF
set terminal pngcairo size 900,600
set output "$plots/pixtrim_curve_$set.png"
set title "Set $set: total bytes against mean PSNR (gifsicle -O3 --lossy=N; our methods)"
set xlabel "total bytes"
set format x "%.0f"
set ylabel "mean PSNR of composited frames, dB (99 = identical)"
set key bottom right
set grid
plot "$dat" using 1:2 with linespoints lw 2 pt 7 title "gifsicle --lossy=N", \
     "$dat" using 1:2:3 with labels offset 1.5,0.7 notitle, \
     "$ourdat" using 1:2 with points pt 5 ps 2 title "pixtrim -m1, -m2, -m3", \
     "$ourdat" using 1:2:3 with labels offset -1.5,-0.9 notitle, \
     "<echo '${bytes[g3]} ${psnr_mean[g3]}'" using 1:2 with points pt 9 ps 2 title "gifsicle -O3 (lossless)"
EOF
    say ""
    say "Curve: $plots/pixtrim_curve_$set.png"
  fi
}

# hostile: generated inputs, each program under the timeout and memory cap.
reportHostile() {
  "$build/gifhostile" "$work/hostile" >/dev/null
  say ""
  say "### Hostile inputs (generated; timeout $hostile_timeout s, address space capped at $(awk -v c="$hostile_cap" 'BEGIN{printf "%.1f", c / 2^30}') GiB)"
  say ""
  say "| file | bytes | screen | program | status | CPU s | wall s | peak RSS |"
  say "|---|---|---|---|---|---|---|---|"
  local f src dims prog
  for f in huge_frame lzw_bomb many_frames; do
    src="$work/hostile/$f.gif"
    dims=$(screen "$src")
    for prog in m3 m2 m1 gifsicle; do
      rm -f "$work/hostile/$f.out"
      if [ $prog = gifsicle ]; then
        measure "$hostile_timeout" "$hostile_cap" gifsicle -O3 "$src" -o "$work/hostile/$f.out"
      else
        measure "$hostile_timeout" "$hostile_cap" "$pixtrim" -${prog} -t -l -o "$src" "$work/hostile/$f.out"
      fi
      local st=$R_status
      [ "$st" != timeout ] || st="timeout (over $hostile_timeout s)"
      # Over the cap: the program says it ran out, or failed with its peak
      # within a tenth of the cap (its next allocation did not fit).
      if [ "$st" != ok ] && { grep -qi 'out of memory\|bad_alloc\|cannot allocate' "$work/stderr.out" ||
        [ "$((R_rss * 1024 * 10))" -ge "$((hostile_cap * 9))" ]; }; then
        st="over the cap ($st)"
      fi
      [ -z "$R_err" ] || [ "$R_status" = ok ] || st="$st: $R_err"
      local label=$prog
      [ $prog = gifsicle ] && label="gifsicle -O3" || label="pixtrim -$prog"
      say "| $f | $(size "$src") | $dims | $label | $st | $(printf '%.2f' "$R_cpu") | $(printf '%.2f' "$R_wall") | $(awk -v r="$R_rss" 'BEGIN{printf "%.1f MB", r / 1024}') |"
    done
  done
  rm -f "$work/hostile/"*.out
}

say "## pixtrim against gifsicle $(gifsicle --version | awk 'NR == 1 {print $NF}'), $(date -u '+%Y-%m-%d %H:%M UTC')$([ $quick = 0 ] || echo ' (quick: every tenth file)')"
say ""
say "pixtrim: $(cd "$root" && git log -1 --format='%h %s' 2>/dev/null | cut -c1-80)"
say ""
say "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) at the start; each timed run the least of $repeat."
for set in A B; do
  runSet $set
  reportSet $set
done
reportHostile
say ""
say "Load average $(cut -d' ' -f1-3 /proc/loadavg) at the end."
echo
echo "Tables written to $report"
