#!/usr/bin/env bash
# Builds ZimvaroConfig for 64-bit Windows on Debian: MinGW-w64 cross compiler, Qt 6.4.2 for Windows built
# from Debian's own qtbase source and Qt SVG's source of the same release into a cache that later runs reuse,
# the program, its tests (run under Wine), a zip to unpack on Windows and an installer, tried under Wine.
# Not part of CI: a first run builds Qt, which takes an hour or more on two cores.
#
#   scripts/windows.sh [step...]     steps: deps qt qtsvg devdeps app package installer test run transport
#                                    (default: deps qt qtsvg app package installer)
#                                    app runs devdeps first: OpenSSL, libqrencode, cpp-httplib for Windows, built once;
#                                    installer, test, run and transport need the Linux development service
#                                    (BUILD_DIR=build scripts/build.sh, or LINUX_BUILD_DIR)
#
# Environment:
#   ZIMVARO_WIN_CACHE   cache for Qt's sources, build and prefix   (default /var/cache/zimvaro-windows)
#   ZIMVARO_WIN_QT      Qt for Windows prefix                      (default $ZIMVARO_WIN_CACHE/qt-6.4.2)
#   ZIMVARO_QTSVG_SOURCE  Qt SVG 6.4.2's source: a tarball (git archive of the tag v6.4.2, or Qt's release
#                       tarball) or a folder; without it the tag is cloned from ZIMVARO_QTSVG_REPO
#                       (default Qt's public repository). A source that names its commit must name the tag's.
#   ZIMVARO_WIN_DEPS    the development service's libraries for Windows (default $ZIMVARO_WIN_CACHE/deps)
#   WIN_BUILD_DIR       the program's Windows build tree           (default build-windows)
#   JOBS                parallel jobs                              (default 2)
#   WINEPREFIX          Wine prefix for the test step              (default $ZIMVARO_WIN_CACHE/wine)
#   WINE_RUN_PREFIX     Wine prefix for the run step               (default $ZIMVARO_WIN_CACHE/wine-desktop)
#   LINUX_BUILD_DIR     the Linux build with the development service (default build)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cache="${ZIMVARO_WIN_CACHE:-/var/cache/zimvaro-windows}"
qt="${ZIMVARO_WIN_QT:-$cache/qt-6.4.2}"
deps="${ZIMVARO_WIN_DEPS:-$cache/deps}"
build="${WIN_BUILD_DIR:-$root/build-windows}"
jobs="${JOBS:-2}"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"
triple=x86_64-w64-mingw32
qt_version=6.4.2
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

log() { printf 'windows: %s\n' "$*" >&2; }
stamp() { date +%s; }
took() { local s=$(( $(stamp) - $1 )); printf '%dm%02ds' $((s / 60)) $((s % 60)); }

step_deps() {
    "$root/scripts/setup.sh"
    local pkgs=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools mingw-w64-x86-64-dev
                binutils-mingw-w64-x86-64 wine64 xvfb xauth imagemagick zip unzip dpkg-dev xz-utils git nsis
                fonts-dejavu-core)
    local missing=() p
    for p in "${pkgs[@]}"; do dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p"); done
    if [ ${#missing[@]} -gt 0 ]; then
        log "installing ${missing[*]}"
        export DEBIAN_FRONTEND=noninteractive
        $SUDO apt-get update -q
        $SUDO apt-get install -y -q -o DPkg::Lock::Timeout=900 --no-install-recommends "${missing[@]}"
    fi
}

# Debian's source package of qtbase, for the suite the machine's binary packages come from.
fetch_sources() {
    local src="$cache/src"
    mkdir -p "$src"
    if [ ! -f "$src/.sources-ready" ]; then
        if ! apt-get source --download-only --print-uris qt6-base >/dev/null 2>&1; then
            local list=/etc/apt/sources.list.d/zimvaro-qt-src.sources uri suite
            uri=$(awk '/^URIs:/ {print $2; exit}' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
            suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
            log "adding a deb-src entry for $suite ($list)"
            printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
                "${uri:-http://deb.debian.org/debian}" "$suite" | $SUDO tee "$list" >/dev/null
            $SUDO apt-get update -q
        fi
        (cd "$src" && apt-get source --download-only qt6-base)
        touch "$src/.sources-ready"
    fi
    if [ ! -d "$src/qtbase" ]; then
        log "unpacking qt6-base"
        rm -rf "$src/qtbase.tmp"; mkdir -p "$src/qtbase.tmp"
        tar -xJf "$(ls "$src"/qt6-base_${qt_version}*.orig.tar.xz | head -n1)" -C "$src/qtbase.tmp" --strip-components=1
        mv "$src/qtbase.tmp" "$src/qtbase"
    fi
}

# Qt for Windows: qtbase (without what this source cannot build for Windows or the program does not use),
# with the Linux Qt of the same version as host tools (moc, rcc, uic). Marked complete when installed.
step_qt() {
    if [ -f "$qt/.zimvaro-complete" ]; then
        log "Qt for Windows: cached in $qt"
        return
    fi
    fetch_sources
    local t0; t0=$(stamp)
    local common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$qt"
                  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
                  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF)
    log "configuring qtbase"
    cmake -S "$cache/src/qtbase" -B "$cache/build-qtbase" "${common[@]}" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DFEATURE_tabletevent=OFF \
        -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF \
        -DFEATURE_system_freetype=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
        -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_concurrent=OFF
    # Only what the program and its tests use: a quarter less to compile than the whole of qtbase (Qt Network
    # and its plugins, OpenGL widgets, the minimal platform and others stay unbuilt), installed directory by
    # directory, since `cmake --install` of the whole tree wants every target built.
    local b="$cache/build-qtbase"
    log "building qtbase's modules for the program (log: this output)"
    cmake --build "$b" -j "$jobs" --target Core Gui Widgets PrintSupport Test EntryPointImplementation \
        QWindowsIntegrationPlugin QOffscreenIntegrationPlugin QWindowsVistaStylePlugin QGifPlugin QICOPlugin QJpegPlugin
    cmake -DCMAKE_INSTALL_LOCAL_ONLY=ON -P "$b/cmake_install.cmake"
    cmake -DCMAKE_INSTALL_LOCAL_ONLY=ON -P "$b/src/cmake_install.cmake"
    local d
    for d in src/entrypoint src/3rdparty/pcre2 src/3rdparty/zlib src/3rdparty src/corelib src/gui src/opengl src/widgets src/testlib src/printsupport \
             src/plugins/platforms/windows src/plugins/platforms/offscreen src/plugins/styles/windowsvista \
             src/plugins/imageformats/gif src/plugins/imageformats/ico src/plugins/imageformats/jpeg; do
        [ -f "$b/$d/cmake_install.cmake" ] && cmake -P "$b/$d/cmake_install.cmake" >/dev/null
    done
    touch "$qt/.zimvaro-complete"
    log "qtbase for Windows built in $(took "$t0"): $qt"
}

# Qt SVG (QSvgRenderer, the svg icon engine) built with the Windows Qt's qt-cmake into the same prefix, from
# Qt's own source of the release (Debian's archive does not serve qt6-svg's source). Recognised when the
# prefix holds it already, whichever step put it there.
qtsvg_tag=v$qt_version
qtsvg_commit=54066fe644f2c9f7789c61b4fcb4d513eb3f775c
qtsvg_repo="${ZIMVARO_QTSVG_REPO:-https://code.qt.io/qt/qtsvg.git}"
qtsvg_installed() {
    [ -f "$qt/bin/Qt6Svg.dll" ] && [ -f "$qt/plugins/iconengines/qsvgicon.dll" ] &&
        grep -qs "PACKAGE_VERSION \"$qt_version\"" "$qt"/lib/cmake/Qt6Svg/Qt6SvgConfigVersion*.cmake
}
# The commit a source names, or nothing: a tarball made by git archive carries it in its header, a clone has it.
source_commit() {
    local from="$1"
    if [ -d "$from" ]; then
        [ -e "$from/.git" ] && git -C "$from" rev-parse HEAD 2>/dev/null || true
        return
    fi
    local unpack
    case "$from" in
        *.tar.xz|*.txz) unpack="xz -dc" ;; *.tar.gz|*.tgz) unpack="gzip -dc" ;; *.tar.bz2) unpack="bzip2 -dc" ;;
        *) unpack="cat" ;;
    esac
    ($unpack "$from" 2>/dev/null | git get-tar-commit-id 2>/dev/null) || true
}
check_commit() {
    local what="$1" commit="$2"
    if [ -z "$commit" ]; then
        log "Qt SVG: $what names no commit (not a git archive or clone): taken as given, unchecked"
    elif [ "$commit" != "$qtsvg_commit" ]; then
        log "Qt SVG: $what is commit $commit, not $qtsvg_commit ($qtsvg_tag): refused"
        exit 1
    else
        log "Qt SVG: $what is commit $commit ($qtsvg_tag)"
    fi
}
# Sets the named variable (not one of its own locals) to the folder holding Qt SVG's source: the folder given, or $cache/src/qtsvg
# (unpacked from the tarball given, cloned from Qt's repository, or left there by an earlier run or by hand).
qtsvg_source() {
    local var="$1" given="${ZIMVARO_QTSVG_SOURCE:-}" src="$cache/src/qtsvg" tmp="$cache/src/qtsvg.tmp" sum commit
    mkdir -p "$cache/src"
    if [ -n "$given" ] && [ -d "$given" ]; then
        check_commit "$given" "$(source_commit "$given")"
        printf -v "$var" '%s' "$(cd "$given" && pwd)"
        return
    elif [ -n "$given" ] && [ -f "$given" ]; then
        sum=$(sha256sum "$given" | cut -d' ' -f1)
        if ! grep -qs "sha256 $sum" "$src/.zimvaro-source"; then
            commit=$(source_commit "$given")
            check_commit "$given" "$commit"
            log "unpacking $given"
            rm -rf "$tmp"; mkdir -p "$tmp"
            tar -xf "$given" -C "$tmp" --strip-components=1
            printf 'from %s\nsha256 %s\ncommit %s\n' "$given" "$sum" "${commit:-unknown}" > "$tmp/.zimvaro-source"
            rm -rf "$src"; mv "$tmp" "$src"
        fi
    elif [ -n "$given" ]; then
        log "ZIMVARO_QTSVG_SOURCE: no such file or folder: $given"
        exit 1
    elif [ -d "$src" ]; then
        if [ -f "$src/.zimvaro-source" ]; then
            log "Qt SVG: the source in $src, from $(sed -n 's/^from //p' "$src/.zimvaro-source")"
        else
            log "Qt SVG: the source in $src, put there by hand (unchecked)"
        fi
    else
        log "Qt SVG: cloning $qtsvg_tag from $qtsvg_repo"
        rm -rf "$tmp"
        git -c advice.detachedHead=false clone -q --depth 1 --branch "$qtsvg_tag" "$qtsvg_repo" "$tmp" ||
            { log "Qt SVG: no source (set ZIMVARO_QTSVG_SOURCE to its tarball or folder)"; exit 1; }
        check_commit "$qtsvg_repo $qtsvg_tag" "$(git -C "$tmp" rev-parse HEAD)"
        printf 'from %s %s\ncommit %s\n' "$qtsvg_repo" "$qtsvg_tag" "$qtsvg_commit" > "$tmp/.zimvaro-source"
        mv "$tmp" "$src"
    fi
    printf -v "$var" '%s' "$src"
}
step_qtsvg() {
    [ -f "$qt/.zimvaro-complete" ] || { log "no Qt for Windows in $qt: run the qt step first"; exit 1; }
    if qtsvg_installed; then
        log "Qt SVG for Windows: installed in $qt"
        return
    fi
    local svg_src t0; t0=$(stamp)
    qtsvg_source svg_src
    "$qt/bin/qt-cmake" -S "$svg_src" -B "$cache/build-qtsvg" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF >/dev/null
    cmake --build "$cache/build-qtsvg" -j "$jobs"
    cmake --install "$cache/build-qtsvg" >/dev/null
    qtsvg_installed || { log "Qt SVG: installed, but $qt lacks Qt6Svg.dll or the svg icon engine"; exit 1; }
    log "Qt SVG for Windows built in $(took "$t0"): $qt"
}

# The development service's libraries for Windows, from Debian's source packages: cpp-httplib's single header
# (the Linux package splits it into a shared library), libqrencode and OpenSSL built static with the MinGW
# toolchain at the lowest priority, into $deps, marked complete like the Qt prefix and reused by later runs.
step_devdeps() {
    if [ -f "$deps/.zimvaro-complete" ]; then
        log "development service's libraries for Windows: cached in $deps"
        return
    fi
    local src="$cache/src" b="$cache/build-devdeps" t0 t pkg
    t0=$(stamp)
    mkdir -p "$src" "$b" "$deps/include" "$deps/lib"
    orig() { ls "$src/$1"_*.orig.tar.gz "$src/$1"_*.orig.tar.xz "$src/$1"_*.orig.tar.bz2 2>/dev/null | head -n1; }
    for pkg in cpp-httplib qrencode openssl; do
        # qrencode's debian.tar.xz has answered 404 while its orig tarball came: the orig is all this needs.
        [ -n "$(orig $pkg)" ] || (cd "$src" && apt-get source --download-only "$pkg") || true
        [ -n "$(orig $pkg)" ] || { log "$pkg: no source (is there a deb-src entry? the qt step adds one)"; exit 1; }
    done
    for pkg in cpp-httplib qrencode openssl; do
        rm -rf "${b:?}/$pkg"; mkdir -p "$b/$pkg"
        tar -xf "$(orig $pkg)" -C "$b/$pkg" --strip-components=1
    done
    # The header as the Linux package has it: with Debian's patches (a security fix of Debian 12's update).
    local dt p; dt=$(ls "$src"/cpp-httplib_*.debian.tar.xz 2>/dev/null | head -n1)
    if [ -n "$dt" ]; then
        tar -xJf "$dt" -C "$b/cpp-httplib"
        while read -r p; do
            case "$p" in ''|'#'*) continue ;; esac
            patch -d "$b/cpp-httplib" -p1 -s < "$b/cpp-httplib/debian/patches/$p"
        done < "$b/cpp-httplib/debian/patches/series"
    fi
    install -m 644 "$b/cpp-httplib/httplib.h" "$deps/include/httplib.h"

    # Each build's output goes to its log beside it, shown when it fails.
    t=$(stamp)
    log "building libqrencode (log: $b/qrencode.log)"
    (cd "$b/qrencode" && nice -n 19 ./configure --host=$triple --prefix="$deps" CC=$triple-gcc-posix \
         --enable-static --disable-shared --without-tools \
     && nice -n 19 make -j "$jobs" && make install) > "$b/qrencode.log" 2>&1 \
        || { tail -n 30 "$b/qrencode.log" >&2; log "libqrencode failed"; exit 1; }
    log "libqrencode: $(took "$t")"

    # OpenSSL 3.0 has no no-docs option; install_dev installs no documentation anyway.
    t=$(stamp)
    log "building OpenSSL (static, libraries only; log: $b/openssl.log)"
    (cd "$b/openssl" && nice -n 19 ./Configure mingw64 --cross-compile-prefix=$triple- CC=gcc-posix \
         no-shared no-tests --prefix="$deps" --libdir=lib \
     && nice -n 19 make -j "$jobs" build_libs && make install_dev) > "$b/openssl.log" 2>&1 \
        || { tail -n 30 "$b/openssl.log" >&2; log "OpenSSL failed"; exit 1; }
    log "OpenSSL: $(took "$t")"
    touch "$deps/.zimvaro-complete"
    log "development service's libraries for Windows built in $(took "$t0"): $deps"
}

# The program for Windows, with warnings as errors, against the Qt above.
step_app() {
    [ -f "$qt/.zimvaro-complete" ] || { log "no Qt for Windows in $qt: run the qt step first"; exit 1; }
    qtsvg_installed || { log "no Qt SVG for Windows in $qt: run the qtsvg step first"; exit 1; }
    mkdir -p "$cache/include"
    ln -sfn /usr/include/rapidjson "$cache/include/rapidjson" # header-only: the Linux package serves
    local extra=()
    step_devdeps # the development service's libraries for Windows, built on the first run
    extra+=(-DZIMVARO_WINDOWS_DEPS="$deps")
    if command -v ccache >/dev/null; then
        extra+=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
        export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
    fi
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_PREFIX_PATH="$qt" -DCMAKE_FIND_ROOT_PATH="$qt;$cache" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
        -DRAPIDJSON_INCLUDE_DIR="$cache/include" -DZIMVARO_WERROR=ON -DZIMVARO_DEV_TOOLS=OFF \
        -DZIMVARO_WINDOWS_TESTS=ON "${extra[@]}" \
        -DCMAKE_AUTORCC_OPTIONS=--no-zstd >/dev/null # the Linux rcc compresses with zstd, which this Qt lacks
    cmake --build "$build" -j "$jobs"
}

# The DLLs a Windows binary imports that come with Qt or MinGW, transitively.
dll_dirs() {
    echo "$qt/bin" /usr/lib/gcc/$triple/*-posix /usr/$triple/lib
}
copy_dlls() {
    local dest="$1"; shift
    local queue=("$@") seen=" " f dll dir
    while [ ${#queue[@]} -gt 0 ]; do
        f="${queue[0]}"; queue=("${queue[@]:1}")
        for dll in $($triple-objdump -p "$f" | awk '/DLL Name:/ {print $3}'); do
            case "$seen" in *" ${dll,,} "*) continue ;; esac
            seen+="${dll,,} "
            for dir in $(dll_dirs); do
                if [ -f "$dir/$dll" ]; then
                    cp -u "$dir/$dll" "$dest/"
                    queue+=("$dir/$dll")
                    break
                fi
            done
        done
    done
}

project_version() { sed -n 's/^project(ZimvaroConfig VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt"; }

# The folder a Windows user unpacks: the program, its HTTP module, Qt's DLLs and plugins, MinGW's runtime.
step_package() {
    local stage="$build/package/ZimvaroConfig" version
    rm -rf "$build/package"
    cmake --install "$build" --prefix "$stage" >/dev/null
    deploy_into "$stage/bin" "$stage"/bin/*.exe "$stage"/bin/*.dll
    version=$(project_version)
    (cd "$build/package" && rm -f "ZimvaroConfig-$version-win64.zip" && zip -qr9 "ZimvaroConfig-$version-win64.zip" ZimvaroConfig)
    log "package: $build/package/ZimvaroConfig-$version-win64.zip ($(du -h "$build/package/ZimvaroConfig-$version-win64.zip" | cut -f1); unpacked $(du -sh "$stage" | cut -f1))"
}

# The installer, ZimvaroConfig-<version>-setup.exe beside the zip, made with NSIS (scripts/windows/*.nsi) from
# the package step's folder, then tried under a clean Wine prefix (installer_check).
step_installer() {
    local stage="$build/package/ZimvaroConfig" files="$build/installer" version setup
    [ -f "$stage/bin/ZimvaroConfig.exe" ] || { log "no package in $stage: run the package step first"; exit 1; }
    command -v makensis >/dev/null || { log "no makensis: run the deps step (Debian's nsis)"; exit 1; }
    version=$(project_version)
    setup="$build/package/ZimvaroConfig-$version-setup.exe"
    rm -rf "$files"; mkdir -p "$files"
    nsis_file_lists "$stage" "$files"
    local nsis=(makensis -V2 -WX -INPUTCHARSET UTF8 -DVERSION="$version" -DICON="$root/resources/zimvaroconfig.ico")
    "${nsis[@]}" -DOUTFILE="$files/StartZimvaroConfig.exe" "$root/scripts/windows/StartZimvaroConfig.nsi"
    "${nsis[@]}" -DFILES="$files" -DOUTFILE="$setup" "$root/scripts/windows/ZimvaroConfig.nsi"
    log "installer: $setup ($(du -h "$setup" | cut -f1))"
    installer_check "$setup" "$version"
}

# NSIS lines for every file of a folder: install-files.nsh (SetOutPath, File) and uninstall-files.nsh (Delete
# each file, then RMDir each folder, deepest first), so that the uninstaller removes only what was installed.
nsis_file_lists() {
    local stage="$1" out="$2" dir rel win name
    nsis_text() { local t="${1//\$/\$\$}"; printf '%s' "${t//\//\\}"; } # NSIS's $ doubled, / to \
    : > "$out/install-files.nsh"
    : > "$out/uninstall-files.nsh"
    while IFS= read -r dir; do
        rel="${dir#.}"; win=$(nsis_text "$rel")
        printf 'SetOutPath "$INSTDIR%s"\n' "$win" >> "$out/install-files.nsh"
        while IFS= read -r name; do
            printf 'File "%s"\n' "$stage$rel/$name" >> "$out/install-files.nsh" # a source path: no $ escapes
            printf 'Delete "$INSTDIR%s\\%s"\n' "$win" "$(nsis_text "$name")" >> "$out/uninstall-files.nsh"
        done < <(find "$stage$rel" -maxdepth 1 -type f -printf '%f\n' | sort)
    done < <(cd "$stage" && find . -type d | sort)
    (cd "$stage" && find . -mindepth 1 -type d | sort -r) | while IFS= read -r dir; do
        printf 'RMDir "$INSTDIR%s"\n' "$(nsis_text "${dir#.}")" >> "$out/uninstall-files.nsh"
    done
}

# The installer under a clean Wine prefix on a virtual display, against the Linux development service:
#  1. a silent install with the desktop shortcut; the files, the uninstall key (name, version, publisher,
#     icon) and both shortcuts checked;
#  2. the program started as the Start-menu shortcut starts it (its target in its working folder): its
#     first-start settings file must appear in %APPDATA%\Zimvaro, as the Linux program writes it; a picture;
#  3. the Wine session (connect, list, ticket, receipt) from the installed folder, started in that folder;
#  4. a silent uninstall: of all the install and the runs added to the prefix, only the settings folder is
#     left, and the uninstall key is gone;
#  5. installed again and uninstalled with /REMOVESETTINGS: the prefix as it was before.
# Logs, the file lists compared and the pictures go to $build/installer-check/.
installer_check() {
    local setup="$1" version="$2" out="$build/installer-check" rc=0
    [ -f "$build/wine_session.exe" ] || { log "no wine_session.exe: run the app step first"; exit 1; }
    rm -rf "$out"; mkdir -p "$out"
    # A clean prefix; no menu entries on the Linux side for the shortcuts the installer makes.
    export WINEPREFIX="$out/prefix" WINEDLLOVERRIDES="winemenubuilder.exe=d"
    wine_env
    local c="$WINEPREFIX/drive_c" inst key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\ZimvaroConfig'
    inst="$c/Program Files/ZimvaroConfig"
    local appdata="$c/users/${USER:-$(id -un)}/AppData/Roaming" name="Zimvaro - Конфигуратор"
    local display xvfb http
    fail() { log "installer check: $*"; rc=1; }
    # What is in the prefix, less the temporary folders.
    snapshot() {
        (cd "$c" && find . \( -path './users/*/Temp' -o -path './users/*/AppData/Local/Temp' -o -path './windows/temp' \) -prune -o -print |
         sort) > "$1"
    }
    display=$((90 + RANDOM % 100))
    Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    trap 'stop_services; kill "$xvfb" 2>/dev/null || true' EXIT
    start_service http
    export DISPLAY=":$display"
    snapshot "$out/before.txt"

    # 1. Silent install.
    timeout 300 "$wine" "$setup" /S /DESKTOPSHORTCUT > "$out/install.log" 2>&1 || fail "setup.exe /S failed"
    "$wineserver" -w
    [ -f "$inst/Uninstall.exe" ] && [ -f "$inst/bin/StartZimvaroConfig.exe" ] || fail "no uninstaller or starter"
    diff -r "$build/package/ZimvaroConfig" "$inst" > "$out/install-diff.txt" || true
    grep -v -e '^Only in .*ZimvaroConfig: Uninstall.exe$' -e '^Only in .*bin: StartZimvaroConfig.exe$' \
        "$out/install-diff.txt" >/dev/null && fail "installed files differ from the package: $out/install-diff.txt"
    "$wine" reg export "$key" "Z:$out/uninstall-key.reg" /y >/dev/null 2>&1 || fail "no uninstall key"
    iconv -f UTF-16 -t UTF-8 "$out/uninstall-key.reg" 2>/dev/null | tr -d '\r' > "$out/uninstall-key.txt" || true
    local want
    for want in "\"DisplayName\"=\"$name\"" "\"DisplayVersion\"=\"$version\"" '"Publisher"="Zimvaro"' \
                '"DisplayIcon"="C:\\Program Files\\ZimvaroConfig\\bin\\ZimvaroConfig.exe,0"' \
                '"QuietUninstallString"="\"C:\\Program Files\\ZimvaroConfig\\Uninstall.exe\" /S"'; do
        grep -qxF "$want" "$out/uninstall-key.txt" || fail "uninstall key: no $want"
    done
    local menu="$c/ProgramData/Microsoft/Windows/Start Menu/Programs/$name.lnk" desktop="$c/users/Public/Desktop/$name.lnk"
    [ -f "$desktop" ] || fail "no desktop shortcut"
    if [ -f "$menu" ]; then
        # 2. The program as the Start-menu shortcut starts it.
        local lnk target folder
        mapfile -t lnk < <(python3 "$root/scripts/windows/lnk.py" "$menu")
        target="${lnk[0]:-}" folder="${lnk[1]:-}"
        log "Start-menu shortcut: $target, working folder ${folder:-(none)}"
        [ "$target" = 'C:\Program Files\ZimvaroConfig\bin\StartZimvaroConfig.exe' ] || fail "shortcut target: $target"
        folder="$c$(printf '%s' "$folder" | sed -e 's|^[Cc]:||' -e 's|\\|/|g')" # C:\x\y to drive_c/x/y
        (cd "$folder" && timeout 60 "$wine" "$target" > "$out/start.log" 2>&1) || fail "the shortcut's target failed"
        local i
        for i in $(seq 1 60); do [ -f "$appdata/Zimvaro/ZimvaroConfig.conf" ] && break; sleep 1; done
        sleep "${WINE_RUN_START:-15}"
        import -window root "$out/installed-first-start.png"
        "$wineserver" -k; "$wineserver" -w
        if [ -f "$appdata/Zimvaro/ZimvaroConfig.conf" ]; then
            local linux_work="$out/linux-first-start"
            mkdir -p "$linux_work"
            (cd "$linux_work" && QT_QPA_PLATFORM=offscreen timeout 5 "$linux_build/app/ZimvaroConfig" >/dev/null 2>&1 || true)
            cmp -s "$linux_work/ZimvaroConfig.conf" "$appdata/Zimvaro/ZimvaroConfig.conf" ||
                fail "first-start settings file differs from the Linux program's"
        else
            fail "no ZimvaroConfig.conf in %APPDATA%\\Zimvaro after the start"
        fi
        [ -e "$inst/bin/ZimvaroConfig.conf" ] && fail "a settings file in the program's folder"
    else
        fail "no Start-menu shortcut"
    fi

    # 3. The session from the installed folder (the installed Qt and plugins), started in the settings folder.
    cp "$build/wine_session.exe" "$qt/bin/Qt6Test.dll" "$inst/bin/"
    mkdir -p "$appdata/Zimvaro"
    if (cd "$appdata/Zimvaro" && ZIMVARO_SCHEME=http ZIMVARO_PORT=$http ZIMVARO_SHOTS="Z:$out/session" \
            timeout 300 "$wine" "$inst/bin/wine_session.exe" -o "Z:$out/session.txt,txt" > "$out/session.log" 2>&1); then
        log "installer check: session from the installed program passed"
    else
        fail "session from the installed program FAILED (log: $out/session.txt)"
    fi
    "$wineserver" -w
    rm -f "$inst/bin/wine_session.exe" "$inst/bin/Qt6Test.dll"

    # 4. Silent uninstall: only the settings folder stays.
    timeout 300 "$wine" "$inst/Uninstall.exe" /S > "$out/uninstall.log" 2>&1 || fail "Uninstall.exe /S failed"
    "$wineserver" -w
    snapshot "$out/after-uninstall.txt"
    comm -13 "$out/before.txt" "$out/after-uninstall.txt" > "$out/left.txt"
    comm -23 "$out/before.txt" "$out/after-uninstall.txt" > "$out/gone.txt"
    grep -v -e "^\./users/[^/]*/AppData/Roaming/Zimvaro\$" -e "^\./users/[^/]*/AppData/Roaming/Zimvaro/" "$out/left.txt" \
        > "$out/left-unexpected.txt" && fail "left after uninstalling: $(tr '\n' ' ' < "$out/left-unexpected.txt")"
    [ -s "$out/gone.txt" ] && fail "gone after uninstalling: $(tr '\n' ' ' < "$out/gone.txt")"
    [ -f "$appdata/Zimvaro/ZimvaroConfig.conf" ] || fail "the uninstall took the settings folder"
    "$wine" reg query "$key" >/dev/null 2>&1 && fail "the uninstall key is still there"
    log "installer check: left after uninstalling: $(sed 's|^\./||' "$out/left.txt" | tr '\n' ' ')"

    # 5. Again, removing the settings too.
    timeout 300 "$wine" "$setup" /S > "$out/install-2.log" 2>&1 || fail "setup.exe /S (second) failed"
    "$wineserver" -w
    timeout 300 "$wine" "$inst/Uninstall.exe" /S /REMOVESETTINGS > "$out/uninstall-2.log" 2>&1 ||
        fail "Uninstall.exe /S /REMOVESETTINGS failed"
    "$wineserver" -w
    snapshot "$out/after-remove-settings.txt"
    cmp -s "$out/before.txt" "$out/after-remove-settings.txt" ||
        fail "after /REMOVESETTINGS the prefix differs: $(comm -3 "$out/before.txt" "$out/after-remove-settings.txt" | tr '\n' ' ')"

    stop_services
    kill "$xvfb" 2>/dev/null || true
    trap - EXIT
    [ $rc -eq 0 ] && log "installer check: passed (pictures in $out)"
    return $rc
}

# Wine for the run and check steps: its own prefix in the cache, made once, with a stand-in for the program's
# font. Every form of the program asks for "Consolas", a monospaced face without serifs that Windows has and
# Wine has not (Wine drew the forms in a serif face instead); DejaVu Sans Mono (fonts-dejavu-core, the face
# fontconfig gives the Linux program for that family) goes into the prefix's Fonts folder and answers to the
# name Consolas through Wine's font replacements.
wine=/usr/lib/wine/wine64 # the "wine" wrapper wants the 32-bit part, which is not installed
wineserver=/usr/lib/wine/wineserver
wine_env() {
    export WINEPREFIX="${WINEPREFIX:-$cache/wine}" WINEDEBUG="${WINEDEBUG:--all}"
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
        log "making the Wine prefix $WINEPREFIX"
        "$wine" wineboot -i >/dev/null 2>&1 || true
        "$wineserver" -w
    fi
    if [ ! -f "$WINEPREFIX/.zimvaro-fonts" ]; then
        mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
        cp /usr/share/fonts/truetype/dejavu/DejaVuSansMono*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
        "$wine" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v Consolas /t REG_SZ /d 'DejaVu Sans Mono' /f \
            >/dev/null 2>&1
        "$wineserver" -w
        touch "$WINEPREFIX/.zimvaro-fonts"
    fi
}

# The Linux development service (from the Linux build, $LINUX_BUILD_DIR or build/) on a free loopback port,
# over HTTP or, with a certificate, HTTPS; its port goes to the named variable.
linux_build="${LINUX_BUILD_DIR:-$root/build}"
service_pids=()
stop_services() {
    local p
    for p in "${service_pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${service_pids[@]}"; do wait "$p" 2>/dev/null || true; done
    service_pids=()
}
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
start_service() {
    local var="$1"; shift
    local exe="$linux_build/devservice/zimvaro-devservice" port
    [ -x "$exe" ] || { log "no Linux development service in $linux_build: BUILD_DIR=build scripts/build.sh"; exit 1; }
    port=$(free_port)
    "$exe" --host 127.0.0.1 --port "$port" --quiet "$@" &
    service_pids+=($!)
    for _ in $(seq 1 100); do
        (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
        sleep 0.1
    done
    printf -v "$var" '%s' "$port"
}
# A self-signed certificate for dev.zimvaro.local, as the tests' HTTPS service presents.
make_cert() {
    local dir="$1"
    [ -f "$dir/cert.pem" ] && return
    mkdir -p "$dir"
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$dir/key.pem" -out "$dir/cert.pem" -days 3650 \
        -subj /CN=dev.zimvaro.local -addext subjectAltName=DNS:dev.zimvaro.local 2>/dev/null
}

# The WinHTTP module alone, built straight from its source and driven under Wine against the Linux
# development service (HTTP, and HTTPS with a self-signed certificate): no Qt needed.
step_transport() {
    local out="$build/transport-check"
    mkdir -p "$out" "$cache/include"
    ln -sfn /usr/include/rapidjson "$cache/include/rapidjson"
    local flags=(-std=c++20 -O2 -Wall -Wextra -Wpedantic -Werror -Wno-restrict -DNOMINMAX -DWIN32_LEAN_AND_MEAN
                 -I"$root/service" -I"$root/records" -isystem "$cache/include")
    $triple-g++-posix "${flags[@]}" -shared -static -o "$out/zimvaro_transport.dll" \
        "$root/service/HttpTransportWinHttp.cpp" -lwinhttp -lcrypt32
    $triple-g++-posix "${flags[@]}" -static -o "$out/transport_check.exe" "$root/tests/windows/transport_check.cpp"
    wine_env
    make_cert "$out/tls"
    local http https
    trap stop_services EXIT
    start_service http --test-hooks
    start_service https --cert "$out/tls/cert.pem" --key "$out/tls/key.pem"
    # A server that offers TLS 1.1 and nothing newer: the module must refuse it.
    local tls11
    tls11=$(free_port)
    openssl s_server -quiet -accept "$tls11" -cert "$out/tls/cert.pem" -key "$out/tls/key.pem" -tls1_1 \
        -cipher 'DEFAULT:@SECLEVEL=0' -www >/dev/null 2>&1 &
    service_pids+=($!)
    for _ in $(seq 1 50); do (exec 3<>"/dev/tcp/127.0.0.1/$tls11") 2>/dev/null && break; sleep 0.1; done
    # A proxy that wants credentials, and a port that never completes a connection.
    local peers="$out/peers.ports" proxy silent
    rm -f "$peers"
    python3 "$root/scripts/windows/peers.py" > "$peers" &
    service_pids+=($!)
    for _ in $(seq 1 50); do [ -s "$peers" ] && break; sleep 0.1; done
    read -r proxy silent < "$peers"
    # That proxy is also the system's, as Wine's WinHTTP reads it: the module must not use it unasked.
    (cd "$out" && http_proxy="http://127.0.0.1:$proxy" \
        "$wine" transport_check.exe zimvaro_transport.dll "$http" "$https" "$tls11" "$proxy" "$silent")
    stop_services
    trap - EXIT
}

# Qt's DLLs and the plugins a run needs, with qt.conf pointing at them, into a folder beside the executables.
# The svg icon engine draws the icons given as SVG files (QIcon, the style sheet's images); Qt SVG's image
# format plugin (qsvg) stays out: the program reads no SVG image through QImage (the service's documents
# come as PNG).
deploy_into() {
    local dir="$1"; shift
    local p
    mkdir -p "$dir/plugins"
    for p in platforms/qwindows platforms/qoffscreen styles/qwindowsvistastyle imageformats/qgif \
             imageformats/qico imageformats/qjpeg iconengines/qsvgicon; do
        [ -f "$qt/plugins/$p.dll" ] || { log "no $p.dll in $qt/plugins (the qt and qtsvg steps build it)"; exit 1; }
        mkdir -p "$dir/plugins/$(dirname "$p")"
        cp -u "$qt/plugins/$p.dll" "$dir/plugins/$p.dll"
    done
    printf '[Paths]\nPlugins = plugins\n' > "$dir/qt.conf"
    copy_dlls "$dir" "$@" $(find "$dir/plugins" -name '*.dll')
}

# The Windows test executables under Wine (offscreen), then the HTTP module's check against the Linux
# development service. Ends with one "N passed, N failed" line over the executables.
step_test() {
    local dir="$build/wine-tests" t passed=0 failed=0 failures=()
    rm -rf "$dir"
    mkdir -p "$dir"
    cp "$build"/tst_*.exe "$build/app/ZimvaroConfig.exe" "$build/service/zimvaro_transport.dll" "$dir/"
    deploy_into "$dir" "$dir"/*.exe "$dir"/*.dll
    wine_env
    for t in "$dir"/tst_*.exe; do
        local name work
        name=$(basename "$t" .exe)
        work=$(mktemp -d)
        # QtTest's own output file: what a program without a console writes to stdout is lost under Wine.
        # Wine leaves Linux's QT_* variables out of a Windows program's environment and passes WINEQT_* on as
        # QT_*: the offscreen platform, fonts for it (it reads no system fonts on Windows), and no regular-
        # expression JIT (the development service's worker threads crashed freeing its stack under Wine).
        # Wine's own time zone follows the Linux TZ: the records test wants one with summer time.
        if (cd "$work" && TZ=Europe/Berlin WINEQT_QPA_PLATFORM=offscreen \
                WINEQT_QPA_FONTDIR="Z:/usr/share/fonts/truetype/dejavu" WINEQT_ENABLE_REGEXP_JIT=0 \
                timeout 900 "$wine" "$t" -o "Z:$dir/$name.log,txt" \
                > "$dir/$name.out" 2>&1); then
            passed=$((passed + 1)); log "$name: passed ($(tr -d '\r' < "$dir/$name.log" | grep -m1 '^Totals'))"
        else
            failed=$((failed + 1)); failures+=("$name"); log "$name: FAILED (log: $dir/$name.log)"
        fi
        rm -rf "$work"
    done
    step_transport && passed=$((passed + 1)) || { failed=$((failed + 1)); failures+=(transport_check); }
    [ ${#failures[@]} -gt 0 ] && log "failed: ${failures[*]}"
    echo "windows tests: $passed passed, $failed failed"
    [ "$failed" -eq 0 ]
}

# The Windows program under Wine on a virtual display (the windows platform, as on a desktop), against the
# Linux development service over HTTP and over HTTPS (a self-signed certificate trusted by its suffix):
# wine_session connects with the PIN, lists the cash boxes, sends a ticket and shows its receipt, saving
# pictures of each step; then the unpacked zip starts under a fresh Wine prefix. Pictures: $build/wine-run/.
step_run() {
    local out="$build/wine-run" dir="$build/wine-tests" display xvfb scheme rc=0
    [ -f "$build/wine_session.exe" ] || { log "no wine_session.exe: run the app step first"; exit 1; }
    rm -rf "$out"; mkdir -p "$out" "$dir"
    cp "$build/wine_session.exe" "$build/service/zimvaro_transport.dll" "$dir/"
    deploy_into "$dir" "$dir"/*.exe "$dir"/*.dll
    # A prefix of its own: programs of one prefix share one Wine server and desktop, and a test run elsewhere
    # (started without this display) would leave the session without windows, and this step waiting for it.
    WINEPREFIX="${WINE_RUN_PREFIX:-$cache/wine-desktop}"
    wine_env
    make_cert "$build/tls"
    local http https
    display=$((90 + RANDOM % 100))
    Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    trap 'stop_services; kill "$xvfb" 2>/dev/null || true' EXIT
    start_service http
    start_service https --cert "$build/tls/cert.pem" --key "$build/tls/key.pem"
    sleep 1
    for scheme in http https; do
        local port; [ "$scheme" = http ] && port=$http || port=$https
        if (cd "$dir" && DISPLAY=":$display" ZIMVARO_SCHEME=$scheme ZIMVARO_PORT=$port ZIMVARO_SHOTS="Z:$out" \
                timeout 300 "$wine" wine_session.exe -o "Z:$out/$scheme.txt,txt" > "$out/$scheme.log" 2>&1); then
            log "$scheme: session passed"
        else
            log "$scheme: session FAILED (log: $out/$scheme.txt)"; rc=1
        fi
        "$wineserver" -w
    done
    # The same steps by the Linux program on the same display, each picture laid beside Wine's (Wine left, Linux
    # right): since both draw with Qt's own code (Qt SVG included), what differs is the fonts and the platform.
    if [ -x "$linux_build/wine_session" ]; then
        local side="$out/side-by-side" shot
        mkdir -p "$side"
        if (cd "$out" && DISPLAY=":$display" QT_QPA_PLATFORM=xcb ZIMVARO_SCHEME=http ZIMVARO_PORT=$http \
                ZIMVARO_SHOTS="$out/linux" timeout 300 "$linux_build/wine_session" -o "$out/linux.txt,txt" \
                > "$out/linux.log" 2>&1); then
            for shot in "$out"/http-*-window.png; do
                [ -f "$out/linux/$(basename "$shot")" ] &&
                    convert "$shot" "$out/linux/$(basename "$shot")" -background white -splice 8x0 +append \
                        "$side/$(basename "$shot")"
            done
            log "Linux beside Wine: $side"
        else
            log "the Linux session FAILED (log: $out/linux.txt)"; rc=1
        fi
    fi
    # The zip as a Windows user gets it: unpacked, under a prefix of its own, the program started.
    local zip; zip=$(ls "$build"/package/ZimvaroConfig-*-win64.zip 2>/dev/null | head -n1)
    if [ -n "$zip" ]; then
        # Unpacked under a folder whose name is Cyrillic with a space, and started in another such folder.
        local clean="$out/clean"
        local unpacked="$clean/Программы Зимваро" work="$clean/Рабочая папка"
        mkdir -p "$unpacked" "$work"
        unzip -q "$zip" -d "$unpacked"
        (export WINEPREFIX="$clean/prefix"; wine_env
         cd "$work" && DISPLAY=":$display" "$wine" "$unpacked/ZimvaroConfig/bin/ZimvaroConfig.exe" \
             > "$clean/wine.log" 2>&1 & app=$!
         sleep "${WINE_RUN_START:-20}"
         DISPLAY=":$display" import -window root "$out/zip-clean-prefix.png"
         "$wine" "$unpacked/ZimvaroConfig/bin/ZimvaroConfig.exe" --version > "$out/zip-version.txt" 2>&1 || true
         "$wineserver" -k; wait "$app" 2>/dev/null || true)
        log "zip under a fresh prefix: $out/zip-clean-prefix.png, --version: $(tr -d '\r' < "$out/zip-version.txt")"
        # The session once more from the unpacked folder (the HTTP module loaded from the Cyrillic path).
        cp "$build/wine_session.exe" "$qt/bin/Qt6Test.dll" "$unpacked/ZimvaroConfig/bin/"
        if (export WINEPREFIX="$clean/prefix"; cd "$unpacked/ZimvaroConfig/bin" && DISPLAY=":$display" \
                ZIMVARO_SCHEME=http ZIMVARO_PORT=$http ZIMVARO_SHOTS="Z:$out/zip" timeout 300 "$wine" wine_session.exe \
                > "$out/zip-session.log" 2>&1); then
            log "session from the unpacked zip under a fresh prefix: passed"
        else
            log "session from the unpacked zip: FAILED (log: $out/zip-session.log)"; rc=1
        fi
        rm -f "$unpacked/ZimvaroConfig/bin/wine_session.exe" "$unpacked/ZimvaroConfig/bin/Qt6Test.dll"
        # The settings file of a first start, byte for byte as the Linux program writes it.
        local linux_work="$out/linux-first-start"
        mkdir -p "$linux_work"
        (cd "$linux_work" && QT_QPA_PLATFORM=offscreen timeout 5 "$linux_build/app/ZimvaroConfig" >/dev/null 2>&1 || true)
        if cmp "$linux_work/ZimvaroConfig.conf" "$work/ZimvaroConfig.conf"; then
            log "first-start settings file: the same bytes as on Linux"
        else
            log "first-start settings file differs from Linux's"; rc=1
        fi
    fi
    stop_services
    kill "$xvfb" 2>/dev/null || true
    trap - EXIT
    return $rc
}

case "${1:-}" in -h|--help) sed -n '2,/^set /{/^#/p}' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
steps=("$@")
[ ${#steps[@]} -eq 0 ] && steps=(deps qt qtsvg app package installer)
for s in "${steps[@]}"; do
    declare -F "step_$s" >/dev/null || { log "unknown step: $s"; exit 2; }
done
# Each step in a subshell of its own: what one exports (a Wine prefix, a display) does not reach the next.
for s in "${steps[@]}"; do
    t=$(stamp)
    ("step_$s")
    log "step $s: $(took "$t")"
done
