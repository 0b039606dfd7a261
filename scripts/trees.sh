# shellcheck shell=bash
# The trees the two commands build, each configured here alone: run.sh builds `build` as test.sh
# does, so that whichever command comes second has nothing to compile, and a fresh clone finds
# what either compiled in the compiler cache.
# Sourced by both: build_tree build|build-asan [targets...] (all of the tree without targets)
build_tree() {
    local root
    root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    # The libraries are shared objects in both trees, so that the hundred suites do not each
    # carry a copy of them: with archives the two trees took some 28 GB, more than some machines
    # have. A compiler warning fails the build.
    local options=(-DLUMARIN_WARNINGS_AS_ERRORS=ON -DLUMARIN_SHARED_LIBS=ON)
    case $1 in
    build) options+=(-DCMAKE_BUILD_TYPE=RelWithDebInfo) ;;
    build-asan) options+=(-DCMAKE_BUILD_TYPE=Debug -DLUMARIN_SANITIZE=ON -DLUMARIN_BUILD_BENCH=OFF) ;;
    *)
        echo "build_tree: no tree named $1" >&2
        return 1
        ;;
    esac
    "$root/scripts/build.sh" "$root/$1" "${options[@]}" -- "${@:2}"
}

# What the run command needs of the `build` tree: the program and the service, not the suites.
build_program() {
    build_tree build lumarin kerlo-local
}
