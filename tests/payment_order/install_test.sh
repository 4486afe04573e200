#!/usr/bin/env bash
# The install a packager makes: `cmake --install` of the build into a prefix of
# this test's own. The prefix holds the two programs in bin/, beside the report
# files and toolbar bitmaps that the program reads from its own folder, the
# schema and the demo company in share/mvpagos/, and nothing else (no test
# program, tool or library). The demo database is then made from the prefix
# alone, as scripts/run makes it, in the program's folder, and the installed
# program started on it: it opens that database (the access row it writes at
# start-up) with that folder as its application folder (the lookups'
# definition file it makes there), where its reports and bitmaps are.
#
# Usage: install_test.sh CMAKE BUILD_DIR SOURCE_DIR
set -euo pipefail
cmake=$1 build=$2 source=$3

work=$(mktemp -d)
program=
finish() {
  if [ -n "$program" ]; then
    kill "$program" 2>/dev/null || true
    wait "$program" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap finish EXIT
fail() {
  echo "install_test: $*" >&2
  exit 1
}

prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log" >&2; fail "the install failed"; }

expected=$(
  {
    printf '%s\n' bin/MvPagos bin/mvpagos-db share/mvpagos/schema.sql share/mvpagos/demo.sql \
      bin/ABM2021.bmp bin/ABM2021B.bmp bin/ABM2021M.bmp bin/ABM2021V.bmp bin/ABM2021i.bmp
    for report in "$source"/reports/*.rpt; do echo "bin/${report##*/}"; done
  } | LC_ALL=C sort
)
installed=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
if [ "$installed" != "$expected" ]; then
  diff <(echo "$expected") <(echo "$installed") >&2 || true
  fail "the prefix does not hold what the programs need and that alone (< needed, > installed)"
fi
for report in "$source"/reports/*.rpt; do
  cmp -s "$report" "$prefix/bin/${report##*/}" || fail "bin/${report##*/} is not the project's report file"
done
for script in schema.sql demo.sql; do
  cmp -s "$source/db/$script" "$prefix/share/mvpagos/$script" || fail "share/mvpagos/$script is not db/$script"
done
[ -x "$prefix/bin/MvPagos" ] && [ -x "$prefix/bin/mvpagos-db" ] || fail "the programs cannot be run"

# The demo database, from the prefix alone.
tool=$prefix/bin/mvpagos-db
database=$prefix/bin/demo.db
password=Demo$$Clave
"$tool" create "$database"
"$tool" sql "$database" <"$prefix/share/mvpagos/demo.sql" >/dev/null
printf '%s\n' "$password" | "$tool" login "$database" mvdemo

# The installed program, started as scripts/run starts it, in a session of a
# user of its own, with no application folder named: its own folder is.
mkdir -p -m 700 "$work/home" "$work/run"
export HOME=$work/home XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=offscreen
unset MVPAGOS_HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME
MVPAGOS_PARAMETROS=" ; @server=(localdb); @dbname=demo; @usuario=mvdemo; @Password=$password; @ParametroAdicional=; @UsuarioLogeado = mvdemo; @Caja=1;" \
  "$prefix/bin/MvPagos" >"$work/program.log" 2>&1 &
program=$!
accesses() { echo "SELECT COUNT(*) AS n FROM Control_Acceso WHERE Formulario = 'MVPAGOS'" | "$tool" sql "$database" | tail -n 1; }
# Until the program has written its access row (the test's time-out ends a
# start that never gets there).
until [ "$(accesses)" = 1 ]; do
  kill -0 "$program" 2>/dev/null || { cat "$work/program.log" >&2; fail "the installed program ended during its start"; }
  sleep 0.1
done
kill -0 "$program" 2>/dev/null || fail "the installed program ended after its start"
[ -s "$prefix/bin/consultas.vkl" ] || fail "the installed program's application folder is not its own folder"
echo "install_test: the prefix holds the programs and what they read, and the program starts on the demo database"
